/*
 * Lays out a Pareto chart in millimetres and paints it, either into any painter or into a
 * standalone SVG or PNG file. ChartGeometry turns the ranked points and the two thresholds into a
 * TChartGeometry of rectangles, lines, a curve, ticks and placed texts. PaintChart only scales
 * that geometry to device units and draws it, handing every text to a caller-supplied callback.
 * WriteChartPicture uses both: it lays the chart out below an optional title, then paints once
 * into either an SVG generator or an image, behind a QSaveFile.
 */
#include "Chart.h"

#include "ReportError.h"

#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

// Shades that stay apart on a black-and-white printer: the class with most value darkest.
int regionGrey(const QString &cls)
{
    if (cls == QLatin1String("A"))
        return 196;
    if (cls == QLatin1String("B"))
        return 222;
    return 244;
}

constexpr int kBarGrey = 96;

// 1, 2 or 5 times a power of ten, so that at most `most` steps cover `span`.
int niceStep(int span, int most)
{
    // A span of 0 also lands here and yields 1. For span 37 and most 8: raw is 4.625 and power is
    // 1, so 1 and 2 fail and 5 is returned. For span 250: raw is 31.25 and power is 10, which
    // gives 50.
    if (span <= most)
        return 1;
    const double raw = double(span) / most;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (;;) {
        for (int m : {1, 2, 5})
            if (m * power >= raw)
                return std::max(1, int(std::lround(m * power)));
        // None of 1, 2 or 5 reached raw, so the search moves up a decade.
        power *= 10;
    }
}

QString percentText(double v)
{
    // Whole values get no decimals ("80 %"); others get one decimal with the locale's separator.
    return QLocale().toString(v, 'f', std::floor(v) == v ? 0 : 1) + QStringLiteral(" %");
}

} // namespace

TChartGeometry ChartGeometry(const TParetoData &data, const QRectF &box, const QFont &font)
{
    TChartGeometry g;
    const double line = LineHeightMm(font);
    const double ascent = AscentMm(font);
    QFont bold = font;
    bold.setBold(true);
    const double labelWidth = TextWidthMm(font, QStringLiteral("100 %")) + 1.5;
    const double thresholdWidth = TextWidthMm(bold, QStringLiteral("B 100,0 %")) + 2.0;
    // The left margin holds the widest y label, "100 %". The right margin holds the widest bold
    // threshold label. Above the plot are 1.6 lines for the title and class letters; below it are
    // 2.4 lines for the x labels and the x title.
    g.Plot = QRectF(box.left() + labelWidth, box.top() + 1.6 * line, box.width() - labelWidth - thresholdWidth,
                    box.height() - 1.6 * line - 2.4 * line);
    const QRectF &plot = g.Plot;
    const int n = int(data.Points.size());
    // Item i occupies the slot from i/n to (i+1)/n of the width. The n == 0 case avoids dividing
    // by zero.
    auto xOf = [&](double i) { return n == 0 ? plot.left() : plot.left() + i / n * plot.width(); };
    auto yOf = [&](double percent) { return plot.bottom() - percent / 100.0 * plot.height(); };

    g.Curve.reserve(n + 1);
    // The curve starts at the origin, and each item's point sits at the right end of its slot, at
    // its cumulative percent.
    g.Curve << QPointF(plot.left(), plot.bottom());
    for (int i = 0; i < n; ++i)
        g.Curve << QPointF(xOf(i + 1), yOf(data.Points[size_t(i)].Cumulative));

    // The rows come in ranking order, so each class is one run of items.
    for (const QString &cls : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
        int first = -1, last = -1;
        for (int i = 0; i < n; ++i) {
            if (data.Points[size_t(i)].Class == cls) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        if (first < 0)
            continue;
        // A class's region spans the slots from its first to its last item. If its items were
        // scattered, it would cover the items in between too.
        const QRectF area(QPointF(xOf(first), plot.top()), QPointF(xOf(last + 1), plot.bottom()));
        g.Regions.push_back({cls, area, regionGrey(cls)});
        const double width = TextWidthMm(bold, cls);
        // The letter is drawn only when the region is at least 0.5 mm wider than the letter.
        if (area.width() >= width + 0.5)
            g.Texts.push_back({QPointF(area.center().x() - width / 2, plot.top() - 0.4 * line), cls, true});
    }

    // This is ceil(n / kMaxChartBars). With 300 items, (300 + 119) / 120 = 3, so there are 100
    // bars, each covering 3 slots.
    g.ItemsPerBar = std::max(1, (n + kMaxChartBars - 1) / kMaxChartBars);
    const int k = g.ItemsPerBar;
    for (int i = 0; i < n; i += k) {
        const double left = xOf(i), right = xOf(std::min(n, i + k));
        const double gap = (right - left) * 0.15;
        // A bar stands for a whole run but shows only the share of the run's first item. A 15 %
        // gap on each side leaves the bar 70 % of the run's width.
        const double share = std::clamp(data.Points[size_t(i)].Share, 0.0, 100.0);
        g.Bars.push_back({QRectF(QPointF(left + gap, yOf(share)), QPointF(right - gap, plot.bottom())), kBarGrey});
    }

    g.LineA = QLineF(plot.left(), yOf(data.ThresholdA), plot.right(), yOf(data.ThresholdA));
    g.LineB = QLineF(plot.left(), yOf(data.ThresholdB), plot.right(), yOf(data.ThresholdB));
    // Labels at the right end; when the two lines lie too close, B's label goes above its line
    // and A's below.
    const double labelA = g.LineA.y1() + ascent / 2, labelB = g.LineB.y1() + ascent / 2;
    // Each label's baseline lies half an ascent below its line, which roughly centres the text on
    // it. "Close" means the two baselines are less than one line height apart.
    const bool close = std::abs(labelA - labelB) < line;
    g.Texts.push_back({QPointF(plot.right() + 1.0, close ? labelA + line / 2 : labelA),
                       QStringLiteral("A ") + percentText(data.ThresholdA), true});
    g.Texts.push_back({QPointF(plot.right() + 1.0, close ? labelB - line / 2 : labelB),
                       QStringLiteral("B ") + percentText(data.ThresholdB), true});

    // Six fixed ticks: 0, 20, …, 100 %. Each label is right-aligned 1 mm left of the plot.
    for (int v = 0; v <= 100; v += 20) {
        const QString text = QStringLiteral("%1 %").arg(v);
        g.YTicks.push_back({yOf(v), text});
        g.Texts.push_back({QPointF(plot.left() - 1.0 - TextWidthMm(font, text), yOf(v) + ascent / 2), text, false});
    }
    const int step = niceStep(n, 8);
    const QLocale locale;
    // The last tick may fall short of n (with 37 items and step 5 it is 35). When there are no
    // items, only "0" is drawn.
    for (int i = 0; i <= n; i += step) {
        const QString text = locale.toString(i);
        g.XTicks.push_back({xOf(i), text});
        g.Texts.push_back({QPointF(xOf(i) - TextWidthMm(font, text) / 2, plot.bottom() + 1.0 + ascent), text, false});
    }
    const QString xTitle = QStringLiteral("Fornecedores em ordem decrescente de valor (%1)").arg(locale.toString(n));
    g.Texts.push_back(
        {QPointF(plot.center().x() - TextWidthMm(font, xTitle) / 2, plot.bottom() + 1.2 + line + ascent), xTitle, false});
    g.Texts.push_back({QPointF(box.left(), box.top() + ascent), QStringLiteral("Curva acumulada (%)"), false});
    return g;
}

void PaintChart(const TChartGeometry &chart, QPainter &p, double sx, double sy, const QFont &font,
                const std::function<void(const QPointF &, const QString &, const QFont &)> &text)
{
    // Maps millimetres to device units. Pen widths are scaled by sy alone.
    auto at = [sx, sy](const QPointF &mm) { return QPointF(mm.x() * sx, mm.y() * sy); };
    auto rect = [&](const QRectF &mm) { return QRectF(at(mm.topLeft()), at(mm.bottomRight())); };
    auto pen = [sy](int grey, double widthMm) {
        return QPen(QColor(grey, grey, grey), widthMm * sy, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    };
    p.save();
    p.setPen(Qt::NoPen);
    // Regions are painted first and bars over them; the axes, the thresholds and the curve follow,
    // so each later layer stays visible.
    for (const TChartRegion &region : chart.Regions) {
        p.setBrush(QColor(region.Grey, region.Grey, region.Grey));
        p.drawRect(rect(region.Area));
    }
    for (const TChartBar &bar : chart.Bars) {
        // A zero share gives a bar of no height, which is skipped.
        if (bar.Area.height() <= 0)
            continue;
        p.setBrush(QColor(bar.Grey, bar.Grey, bar.Grey));
        p.drawRect(rect(bar.Area));
    }
    p.setBrush(Qt::NoBrush);

    // Ticks and axes.
    p.setPen(pen(0, 0.2));
    std::vector<QLineF> ticks;
    for (const TChartTick &t : chart.YTicks)
        ticks.emplace_back(at({chart.Plot.left() - 0.8, t.Position}), at({chart.Plot.left(), t.Position}));
    for (const TChartTick &t : chart.XTicks)
        ticks.emplace_back(at({t.Position, chart.Plot.bottom()}), at({t.Position, chart.Plot.bottom() + 0.8}));
    p.drawLines(ticks.data(), int(ticks.size()));
    p.drawLine(at(chart.Plot.bottomLeft()), at(chart.Plot.topLeft()));
    p.drawLine(at(chart.Plot.bottomLeft()), at(chart.Plot.bottomRight()));

    // Threshold lines dashed: 1.5 mm dashes 1 mm apart from the plot's left edge (a pen's
    // dashes count in its widths).
    QPen dashed = pen(0, 0.3);
    const double width = 0.3 * sy;
    // Qt measures dash lengths in pen widths. With sx equal to sy, this gives 5 widths of dash and
    // about 3.33 widths of gap.
    dashed.setDashPattern({1.5 * sx / width, 1.0 * sx / width});
    p.setPen(dashed);
    for (const QLineF &l : {chart.LineA, chart.LineB})
        p.drawLine(at(l.p1()), at(l.p2()));

    QPolygonF curve;
    curve.reserve(chart.Curve.size());
    for (const QPointF &point : chart.Curve)
        curve << at(point);
    p.setPen(QPen(Qt::black, 0.5 * sy, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(curve);
    // Texts go through the callback after the restore, on top of everything. The callback sets its
    // own font and pen.
    p.restore();

    QFont bold = font;
    bold.setBold(true);
    for (const TChartText &t : chart.Texts)
        text(at(t.Baseline), t.Text, t.Bold ? bold : font);
}

void WriteChartPicture(const TParetoData &data, const QString &fileName, const QString &title,
                       const QByteArray &format)
{
    // With a title, the chart's box starts a title line plus 1 mm lower. The box is inset 4 mm at
    // each side and 2 mm at the bottom.
    const QSizeF sizeMm(180.0, 110.0);
    const QFont font = ArialFont(7);
    const QFont titleFont = ArialFont(10, true);
    const double top = title.isEmpty() ? 2.0 : 2.0 + LineHeightMm(titleFont) + 1.0;
    const TChartGeometry chart = ChartGeometry(data, QRectF(4.0, top, sizeMm.width() - 8.0, sizeMm.height() - top - 2.0), font);
    auto paint = [&](QPainter &p, double scale) {
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        auto text = [&p](const QPointF &at, const QString &s, const QFont &f) {
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(at, s);
        };
        // The background is filled with white first; a fresh RGB32 image has no defined content.
        p.fillRect(QRectF(QPointF(0, 0), sizeMm * scale), Qt::white);
        if (!title.isEmpty())
            text(QPointF(4.0 * scale, (2.0 + AscentMm(titleFont)) * scale), title, titleFont);
        PaintChart(chart, p, scale, scale, font, text);
    };

    // An explicit format wins. Otherwise only a ".svg" suffix, in any case, gives SVG; every other
    // name gives PNG.
    const bool svg = format.isEmpty() ? QFileInfo(fileName).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0
                                      : format.compare("svg", Qt::CaseInsensitive) == 0;
    QSaveFile file(fileName);
    // errno is cleared so that FailFile sees only what this open set.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        FailFile(app::TFileAccess::Write, fileName, file, errno);
    if (svg) {
        // 90 dots per inch; the fonts' point sizes follow the generator's resolution.
        constexpr int dpi = 90;
        // That is about 3.54 units per mm, so the page is 638 × 390 units.
        const double scale = dpi / 25.4;
        QSvgGenerator generator;
        generator.setOutputDevice(&file);
        generator.setResolution(dpi);
        generator.setSize((sizeMm * scale).toSize());
        generator.setViewBox(QRectF(QPointF(0, 0), sizeMm * scale));
        generator.setTitle(title);
        QPainter p;
        if (!p.begin(&generator))
            throw EReportError(QStringLiteral("Não foi possível gravar %1.").arg(fileName));
        paint(p, scale);
        p.end();
    } else {
        constexpr double dpi = 200;
        // That is about 7.87 pixels per mm: a 1417 × 866 image tagged with 7874 dots per metre.
        const double scale = dpi / 25.4;
        QImage image((sizeMm * scale).toSize(), QImage::Format_RGB32);
        const int dotsPerMeter = qRound(dpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        {
            // The painter is scoped so that it finishes before the image is saved.
            QPainter p(&image);
            paint(p, scale);
        }
        // A throw before commit leaves the QSaveFile uncommitted, so the target file is not
        // replaced.
        if (!image.save(&file, "PNG"))
            throw EReportError(QStringLiteral("Não foi possível gravar %1.").arg(fileName));
    }
    errno = 0;
    // QSaveFile writes the target file only on commit.
    if (!file.commit())
        FailFile(app::TFileAccess::Write, fileName, file, errno);
}

} // namespace report
