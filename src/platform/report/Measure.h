#pragma once
// Text measured in millimetres, independent of any screen or printer: at a fine resolution of
// its own, so that a layout does not depend on the device that later shows it.

#include <QFont>
#include <QString>
#include <QStringList>

namespace report {

// The printed layouts use Arial; the toolkit maps it to the metric-compatible Liberation Sans
// once this has run (every report design runs it).
void InstallFontSubstitutes();

inline QFont ArialFont(double points, bool bold = false, bool italic = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

double TextWidthMm(const QFont &font, const QString &text);
double LineHeightMm(const QFont &font);
double AscentMm(const QFont &font);
// Word wrap into a width: each paragraph on its own lines, empty lines kept, a word longer
// than the width broken where it must.
QStringList WrapText(const QFont &font, const QString &text, double widthMm);

} // namespace report
