/*
 * Formats numbers by picture strings of up to three ';'-separated sections (positive, negative,
 * zero), each a digit run of '0', '#', '.' and ',' with literal text before and after it.
 * FormatFloat parses a picture once into Sections and keeps them per thread. It rounds the
 * magnitude in decimal with roundedDigits, picks the section that applies, and applySection writes
 * the text with the locale's separators. DisplayText is the entry for any value: numbers with a
 * format go through FormatFloat, and other values get fixed date forms or locale text.
 */
#include "NumberFormat.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace report {

namespace {

// minInt counts the '0's before the point, maxDec the '0's and '#'s after it (the places rounded
// to), and minDec the place of the last '0' after it (the decimals kept when trailing zeros are
// trimmed); "#,##0.0#" gives grouping, minInt 1, maxDec 2, minDec 1.
struct Section {
    QString prefix;
    QString suffix;
    int minInt = 0;
    int minDec = 0;
    int maxDec = 0;
    bool grouping = false;
    bool hasDigits = false;
};

// A ';' inside quotes does not split, and the quotes stay in the text. There is at least one
// entry; a trailing ';' gives an empty last section, which FormatFloat treats as absent.
QStringList splitSections(const QString &picture)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : picture) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            current += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            current += c;
        } else if (c == u';') {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    return sections;
}

// Only the first run of digit characters is parsed; literals before it go to the prefix and
// everything after it to the suffix. Quoted text is taken without its quotes, and a quote ends the
// digit run.
Section parseSection(const QString &text)
{
    Section s;
    bool inDigits = false;
    bool afterDigits = false;
    bool afterPoint = false;
    QChar quote;
    for (QChar c : text) {
        QString *literal = afterDigits ? &s.suffix : &s.prefix;
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                *literal += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            if (inDigits) {
                inDigits = false;
                afterDigits = true;
            }
            continue;
        }
        // A ',' counts as grouping only once the digit run has begun; before that it is prefix
        // text.
        const bool digitChar = c == u'0' || c == u'#' || c == u'.' || (c == u',' && inDigits);
        if (digitChar && !afterDigits) {
            inDigits = true;
            s.hasDigits = true;
            if (c == u'.') {
                afterPoint = true;
            } else if (c == u',') {
                s.grouping = true;
            } else if (afterPoint) {
                ++s.maxDec;
                if (c == u'0')
                    s.minDec = s.maxDec;
            } else if (c == u'0') {
                ++s.minInt;
            }
            continue;
        }
        if (inDigits) {
            inDigits = false;
            afterDigits = true;
            literal = &s.suffix;
        }
        *literal += c;
    }
    return s;
}

// The magnitude's decimal form (the shortest digits that read back as the same double, as the
// database gives the value) rounded at `decimals` places, halves away from zero, as people round
// money: 0.125 gives 0.13. Scaling in binary instead put the last digit off from about 10^12
// upwards (3756415863992.6147 printed ",62"). `digits` gets the whole part's digits and then
// exactly `decimals` more, without a point; the count of whole digits is returned.
size_t roundedDigits(double magnitude, int decimals, std::string &digits)
{
    // (The shortest fixed form of a finite double has at most about 330 characters.)
    char buffer[512];
    std::string_view text;
    std::string longer;
    if (const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed);
        error == std::errc()) {
        text = std::string_view(buffer, size_t(end - buffer));
    } else {
        // The buffer was too small, so the string grows fourfold until to_chars fits.
        longer.resize(4 * sizeof buffer);
        for (;;) {
            const auto [longEnd, longError] =
                std::to_chars(longer.data(), longer.data() + longer.size(), magnitude, std::chars_format::fixed);
            if (longError == std::errc()) {
                longer.resize(size_t(longEnd - longer.data()));
                break;
            }
            longer.resize(longer.size() * 4);
        }
        text = longer;
    }
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const size_t wanted = size_t(decimals);
    const size_t kept = std::min(wanted, fraction.size());
    digits.assign(whole);
    digits.append(fraction.substr(0, kept));
    // Pads with zeros when the shortest form has fewer decimals: 1.5 at 3 places gives "1500".
    digits.append(wanted - kept, '0');
    size_t wholeDigits = whole.size();
    // Only the first dropped digit decides. 9.996 at 2 places gives "999" with '6' dropped; the
    // nines carry to "000", a '1' is put in front, giving "1000" with 2 whole digits, that is
    // 10.00.
    if (fraction.size() > wanted && fraction[wanted] >= '5') {
        size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0) {
            digits.insert(digits.begin(), '1');
            ++wholeDigits;
        } else {
            ++digits[i - 1];
        }
    }
    return wholeDigits;
}

bool isZero(const std::string &digits)
{
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });
}

// The locale's separators, looked up once for a run of numbers in one locale.
struct Separators {
    QLocale locale;
    QString group;
    QString point;
};

const Separators &separatorsOf(const QLocale &locale)
{
    // One locale is cached per thread; the returned reference holds until the same thread asks for
    // another locale.
    thread_local Separators cached{QLocale::c(), QStringLiteral(","), QStringLiteral(".")};
    if (!(cached.locale == locale))
        cached = Separators{locale, locale.groupSeparator(), locale.decimalPoint()};
    return cached;
}

// The section applied to digits from roundedDigits (`whole` of them before the point), with a
// minus in front when asked.
QString applySection(const Section &s, const std::string &digits, size_t whole, bool minus, const Separators &separators)
{
    if (!s.hasDigits)
        return minus ? u'-' + s.prefix + s.suffix : s.prefix + s.suffix;
    size_t fraction = digits.size() - whole;
    // Trailing zeros are dropped down to minDec: 12.50 under "0.0#" prints "12.5", and with minDec
    // 0 and no decimals left the point is not written.
    while (fraction > size_t(s.minDec) && digits[whole + fraction - 1] == '0')
        --fraction;
    size_t shown = whole; // of the whole digits
    // A lone zero whole digit is hidden when the section has no '0' before the point: 0.5 under
    // "#.##" prints ".5".
    if (whole == 1 && digits[0] == '0' && s.minInt == 0)
        shown = 0;
    const size_t padding = size_t(s.minInt) > shown ? size_t(s.minInt) - shown : 0;
    const size_t wholeWidth = padding + shown;
    // A width of 7 digits gives (7 - 1) / 3 = 2 separators.
    const size_t groups = s.grouping && wholeWidth > 3 ? (wholeWidth - 1) / 3 : 0;
    const qsizetype size = qsizetype(minus) + s.prefix.size() + qsizetype(wholeWidth) + qsizetype(groups) * separators.group.size() +
                           (fraction ? separators.point.size() + qsizetype(fraction) : 0) + s.suffix.size();
    // The size is computed exactly above, so the writes below fill every character.
    QString out(size, Qt::Uninitialized);
    QChar *at = out.data();
    const auto put = [&at](const QString &text) { at = std::copy(text.cbegin(), text.cend(), at); };
    if (minus)
        *at++ = u'-';
    put(s.prefix);
    const char *wholeDigits = digits.data() + (whole - shown);
    for (size_t i = 0; i < wholeWidth; ++i) {
        // A separator goes before digit i when the digits left are a multiple of 3: with width 7,
        // at i = 1 and i = 4, giving 1,234,567.
        if (groups && i > 0 && (wholeWidth - i) % 3 == 0)
            put(separators.group);
        *at++ = QLatin1Char(i < padding ? '0' : wholeDigits[i - padding]);
    }
    if (fraction) {
        put(separators.point);
        for (size_t i = 0; i < fraction; ++i)
            *at++ = QLatin1Char(digits[whole + i]);
    }
    put(s.suffix);
    return out;
}

} // namespace

QString FormatFloat(const QString &picture, double value, const QLocale &locale)
{
    if (picture.isEmpty())
        return locale.toString(value, 'g', 15);
    if (!std::isfinite(value))
        return locale.toString(value);
    // Pictures are few and used for every row: parsed once, the last one at hand.
    struct Parsed {
        QStringList texts;
        std::vector<Section> sections;
    };
    // Parsed pictures are kept per thread; `last` skips the hash lookup while the same picture
    // repeats, and it is set again whenever the picture changes, after any clear or insert.
    thread_local QHash<QString, Parsed> cache;
    thread_local QString lastPicture;
    thread_local const Parsed *last = nullptr;
    if (!last || picture != lastPicture) {
        auto it = cache.find(picture);
        if (it == cache.end()) {
            // a report has a handful of pictures; anything beyond that is not worth keeping
            if (cache.size() >= 64)
                cache.clear();
            Parsed parsed;
            parsed.texts = splitSections(picture);
            for (const QString &t : parsed.texts)
                parsed.sections.push_back(parseSection(t));
            it = cache.insert(picture, std::move(parsed));
        }
        last = &*it;
        lastPicture = picture;
    }
    const QStringList &texts = last->texts;
    const std::vector<Section> &sections = last->sections;
    const Separators &separators = separatorsOf(locale);

    thread_local std::string digits;
    const Section &positive = sections[0];
    // Rounding uses the positive section's places, and that result decides the zero case below.
    const size_t whole = roundedDigits(std::fabs(value), positive.maxDec, digits);
    // A value that rounds to zero under the first section prints as zero: no "-0,00".
    if (isZero(digits)) {
        // The zero section is used only when a third section exists and is not empty; it is
        // applied to 0.0, so -0.004 under "0.00" prints "0.00".
        const Section &zero = sections.size() >= 3 && !texts[2].isEmpty() ? sections[2] : positive;
        const size_t zeroWhole = roundedDigits(0.0, zero.maxDec, digits);
        return applySection(zero, digits, zeroWhole, false, separators);
    }
    if (value < 0 && sections.size() >= 2 && !texts[1].isEmpty()) {
        const Section &negative = sections[1];
        // No minus is added for a negative section; its own literals show the sign, as
        // "0.00;(0.00)" gives "(1.50)" for -1.5. The digits are rounded again only when its places
        // differ.
        const size_t negativeWhole = negative.maxDec == positive.maxDec ? whole : roundedDigits(-value, negative.maxDec, digits);
        return applySection(negative, digits, negativeWhole, false, separators);
    }
    // Without a negative section, a minus goes in front of the positive section's prefix.
    return applySection(positive, digits, whole, value < 0, separators);
}

QString DisplayText(const QVariant &value, const QString &format)
{
    if (value.isNull() || !value.isValid())
        return QString();
    // Any value that converts to a double, a numeric string included, is formatted by the picture.
    if (!format.isEmpty()) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (ok)
            return FormatFloat(format, number);
    }
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QLocale().toString(value.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A date-time at midnight prints as its date alone.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd/MM/yyyy"))
                                        : dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    default:
        return value.toString();
    }
}

} // namespace report
