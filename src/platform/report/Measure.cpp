#include "Measure.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>

namespace report {

namespace {

constexpr double kEpsilon = 1e-6;
// Text is measured at a fine resolution of its own, so that a layout does not depend on
// the screen or printer that later shows it.
constexpr double kMeasureDpi = 1200.0;

const QFontMetricsF &metrics(const QFont &font)
{
    // (One of each per thread: the PDF's pages are painted on two at once.)
    thread_local QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = qRound(kMeasureDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    thread_local QHash<QString, QFontMetricsF> cache;
    const QString key = font.key();
    auto it = cache.find(key);
    if (it == cache.end()) {
        QFont unhinted = font;
        unhinted.setHintingPreference(QFont::PreferNoHinting);
        it = cache.insert(key, QFontMetricsF(unhinted, &device));
    }
    return *it;
}

constexpr double pxToMm(double px) { return px * 25.4 / kMeasureDpi; }

} // namespace

void InstallFontSubstitutes()
{
    static const bool done = [] {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        return true;
    }();
    (void)done;
}

double TextWidthMm(const QFont &font, const QString &text)
{
    return pxToMm(metrics(font).horizontalAdvance(text));
}

double LineHeightMm(const QFont &font)
{
    return pxToMm(metrics(font).lineSpacing());
}

double AscentMm(const QFont &font)
{
    return pxToMm(metrics(font).ascent());
}

QStringList WrapText(const QFont &font, const QString &text, double widthMm)
{
    const QFontMetricsF &fm = metrics(font);
    const double width = widthMm * kMeasureDpi / 25.4 + kEpsilon;
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList out;
    for (const QString &paragraph : normalised.split(u'\n')) {
        QString line;
        const QStringList words = paragraph.split(u' ');
        for (int w = 0; w < words.size(); ++w) {
            QString word = words[w];
            const QString candidate = w == 0 ? word : line + u' ' + word;
            if (fm.horizontalAdvance(candidate) <= width) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                out << line;
            // A word wider than the box is broken where it must.
            while (fm.horizontalAdvance(word) > width && word.size() > 1) {
                int n = 1;
                while (n < word.size() && fm.horizontalAdvance(word.left(n + 1)) <= width)
                    ++n;
                out << word.left(n);
                word = word.mid(n);
            }
            line = word;
        }
        out << line;
    }
    return out;
}

} // namespace report
