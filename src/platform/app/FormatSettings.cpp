#include "FormatSettings.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace app {

namespace {

TFormatSettings FromUserLocale()
{
    const QLocale user = QLocale::system();
    TFormatSettings s;
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    s.DateSeparator = u'/';
    const QString decimal = user.decimalPoint();
    const QString group = user.groupSeparator();
    s.DecimalSeparator = decimal.isEmpty() ? QChar(u'.') : decimal.front();
    s.ThousandSeparator = group.isEmpty() ? QChar(u',') : group.front();
    // a locale whose grouping is a no-break space still groups with a plain blank on screen
    if (s.ThousandSeparator == QChar(0x202F) || s.ThousandSeparator == QChar(0x00A0))
        s.ThousandSeparator = u' ';
    return s;
}

} // namespace

TFormatSettings &FormatSettings()
{
    static TFormatSettings settings = FromUserLocale();
    return settings;
}

void ResetFormatSettings()
{
    FormatSettings() = FromUserLocale();
}

QString QtDateFormat(const QString &shortDateFormat)
{
    QString out = shortDateFormat;
    out.replace(u'm', u'M');
    return out;
}

QString DateToStr(const QDate &date)
{
    return date.toString(QtDateFormat(FormatSettings().ShortDateFormat));
}

QDate StrToDate(const QString &text)
{
    return QDate::fromString(text.trimmed(), QtDateFormat(FormatSettings().ShortDateFormat));
}

bool TryStrToFloat(const QString &text, double &value)
{
    const QChar sep = FormatSettings().DecimalSeparator;
    const QString t = text.trimmed();
    static const QRegularExpression shape(QStringLiteral("^[+-]?(\\d+(#\\d*)?|#\\d+)([eE][+-]?\\d+)?$"));
    if (t.contains(u'#'))
        return false;
    QString probe = t;
    probe.replace(sep, u'#');
    if (!shape.match(probe).hasMatch())
        return false;
    probe.replace(u'#', u'.');
    bool ok = false;
    const double v = probe.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool TryStrToInt(const QString &text, int &value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        value = v;
    return ok;
}

int StrToIntDef(const QString &text, int def)
{
    int v = def;
    return TryStrToInt(text, v) ? v : def;
}

QString FloatToStr(double value)
{
    QString s = QString::number(value, 'g', 15);
    s.replace(u'.', FormatSettings().DecimalSeparator);
    return s;
}

QString GroupedInteger(qint64 value)
{
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    QString digits = QString::number(magnitude);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, FormatSettings().ThousandSeparator);
    return value < 0 ? u'-' + digits : digits;
}

} // namespace app
