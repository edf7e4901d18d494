#pragma once
// The module's own format settings: how dates and numbers turn into text and back wherever
// the module formats or parses with its defaults. They belong to the module; neither Qt's
// default locale nor the process's C locale, which the host may rely on, is changed.

#include <QChar>
#include <QDate>
#include <QString>

namespace app {

struct TFormatSettings {
    // Day, month and year letters: "dd/mm/yyyy" (m is the month).
    QString ShortDateFormat;
    QChar DateSeparator;
    QChar DecimalSeparator;
    QChar ThousandSeparator;
};

// The module's settings; the separators start as those of the user's locale.
TFormatSettings &FormatSettings();
// Back to the user's locale (for tests).
void ResetFormatSettings();

// The short date format in Qt's notation ("dd/MM/yyyy").
QString QtDateFormat(const QString &shortDateFormat);

QString DateToStr(const QDate &date);
// An invalid date when the text does not follow the short date format.
QDate StrToDate(const QString &text);

// Decimal text with the module's decimal separator; optional sign and exponent, blanks
// around it allowed, no thousands separators.
bool TryStrToFloat(const QString &text, double &value);
bool TryStrToInt(const QString &text, int &value);
// Integer text, or the default when it is missing, empty or not an integer.
int StrToIntDef(const QString &text, int def);
QString FloatToStr(double value);
// A whole number's digits with the thousands grouped by the module's thousands separator, and
// a minus before a negative one.
QString GroupedInteger(qint64 value);

} // namespace app
