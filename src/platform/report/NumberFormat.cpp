#include "NumberFormat.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace report {

namespace {

struct Section {
    QString prefix;
    QString suffix;
    int minInt = 0;
    int minDec = 0;
    int maxDec = 0;
    bool grouping = false;
    bool hasDigits = false;
};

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
// upwards (3756415863992.6147 printed ",62").
QString roundedDigits(double magnitude, int decimals)
{
    std::string text(64, '\0');
    for (;;) {
        const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), magnitude, std::chars_format::fixed);
        if (error == std::errc()) {
            text.resize(static_cast<size_t>(end - text.data()));
            break;
        }
        text.resize(text.size() * 4);
    }
    const size_t point = text.find('.');
    std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    const size_t wanted = static_cast<size_t>(decimals);
    bool roundUp = false;
    if (fraction.size() > wanted) {
        roundUp = fraction[wanted] >= '5';
        fraction.resize(wanted);
    }
    fraction.append(wanted - fraction.size(), '0');
    std::string digits = whole + fraction;
    if (roundUp) {
        long i = static_cast<long>(digits.size()) - 1;
        while (i >= 0 && digits[static_cast<size_t>(i)] == '9')
            digits[static_cast<size_t>(i--)] = '0';
        if (i < 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[static_cast<size_t>(i)];
    }
    if (wanted > 0)
        digits.insert(digits.size() - wanted, 1, '.');
    return QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size()));
}

bool isZero(const QString &digits)
{
    return std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == u'0' || c == u'.'; });
}

QString applySection(const Section &s, double magnitude, const QLocale &locale)
{
    if (!s.hasDigits)
        return s.prefix + s.suffix;
    const QString digits = roundedDigits(magnitude, s.maxDec);
    QString whole = digits;
    QString fraction;
    const qsizetype point = digits.indexOf(u'.');
    if (point >= 0) {
        whole = digits.left(point);
        fraction = digits.mid(point + 1);
    }
    while (fraction.size() > s.minDec && fraction.endsWith(u'0'))
        fraction.chop(1);
    if (whole == u"0" && s.minInt == 0)
        whole.clear();
    while (whole.size() < s.minInt)
        whole.prepend(u'0');
    if (s.grouping && whole.size() > 3) {
        const QString separator = locale.groupSeparator();
        QString grouped;
        for (qsizetype i = 0; i < whole.size(); ++i) {
            if (i > 0 && (whole.size() - i) % 3 == 0)
                grouped += separator;
            grouped += whole[i];
        }
        whole = grouped;
    }
    QString out = s.prefix + whole;
    if (!fraction.isEmpty())
        out += locale.decimalPoint() + fraction;
    return out + s.suffix;
}

} // namespace

QString FormatFloat(const QString &picture, double value, const QLocale &locale)
{
    if (picture.isEmpty())
        return locale.toString(value, 'g', 15);
    if (!std::isfinite(value))
        return locale.toString(value);
    // Pictures are few and used for every row: parsed once.
    struct Parsed {
        QStringList texts;
        std::vector<Section> sections;
    };
    static QHash<QString, Parsed> cache;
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
    const QStringList &texts = it->texts;
    const std::vector<Section> &sections = it->sections;

    const Section &positive = sections[0];
    // A value that rounds to zero under the first section prints as zero: no "-0,00".
    if (isZero(roundedDigits(std::fabs(value), positive.maxDec))) {
        if (sections.size() >= 3 && !texts[2].isEmpty())
            return applySection(sections[2], 0.0, locale);
        return applySection(positive, 0.0, locale);
    }
    if (value < 0) {
        if (sections.size() >= 2 && !texts[1].isEmpty())
            return applySection(sections[1], -value, locale);
        return u'-' + applySection(positive, -value, locale);
    }
    return applySection(positive, value, locale);
}

QString DisplayText(const QVariant &value, const QString &format)
{
    if (value.isNull() || !value.isValid())
        return QString();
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
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd/MM/yyyy"))
                                        : dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    default:
        return value.toString();
    }
}

} // namespace report
