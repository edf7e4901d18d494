#pragma once
// Number pictures of report texts, such as "#,0.00;-#,0.00": sections for positive, negative
// and zero values; '0' a digit always shown, '#' a digit shown when significant, ',' grouping
// of the whole part, '.' the decimal point; anything else (or text in quotes) is copied.
// The separators printed are those of the locale, whatever the picture uses.

#include <QLocale>
#include <QString>
#include <QVariant>

namespace report {

QString FormatFloat(const QString &picture, double value, const QLocale &locale = QLocale());

// A field's value as a data text shows it: through the number picture when there is one;
// dates in the module's short date format.
QString DisplayText(const QVariant &value, const QString &format);

} // namespace report
