#pragma once
// The Pareto chart of a ranking: suppliers (or any items) in ranking order along the
// horizontal axis, the cumulative share from 0 to 100 % up the vertical one, the class
// thresholds as lines, the class regions shaded and each item's own share as a bar while the
// bars stay wide enough to see. The geometry is computed apart from painting, in millimetres,
// so that it can be checked without a painter; painting draws vectors only.

#include "Measure.h"

#include <QFont>
#include <QLineF>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <functional>
#include <vector>

class QPainter;

namespace report {

// One item of the ranking: its share and the running sum of shares up to and including it,
// both in percent, and its class ("A", "B", "C").
struct TParetoPoint {
    double Share = 0;
    double Cumulative = 0;
    QString Class;
};

struct TParetoData {
    std::vector<TParetoPoint> Points;
    double ThresholdA = 0;
    double ThresholdB = 0;
};


struct TChartTick {
    double Position = 0; // mm along its axis (x for the horizontal axis, y for the vertical)
    QString Label;
};

struct TChartRegion {
    QString Class;
    QRectF Area; // mm
    int Grey = 255; // 0 black .. 255 white
};

struct TChartBar {
    QRectF Area;
    int Grey = 0;
};

struct TChartText {
    QPointF Baseline; // mm: the left end of the text's baseline
    QString Text;
    bool Bold = false;
};

struct TChartGeometry {
    QRectF Plot;
    QPolygonF Curve; // from the origin, one point per item
    std::vector<TChartRegion> Regions;
    std::vector<TChartBar> Bars;
    int ItemsPerBar = 1; // bars are thinned to one per this many items
    QLineF LineA;
    QLineF LineB;
    std::vector<TChartTick> XTicks;
    std::vector<TChartTick> YTicks;
    std::vector<TChartText> Texts; // threshold labels, class letters, axis titles
};

// At most this many bars are drawn; beyond it one bar stands for each run of items.
inline constexpr int kMaxChartBars = 120;

// The chart laid out in a box (mm). Text sizes come from the font.
TChartGeometry ChartGeometry(const TParetoData &data, const QRectF &box, const QFont &font);

// Paints a laid-out chart; the painter's unit is the millimetre scaled by `scale` (device
// units per mm). `text` draws one line of text at a baseline point in device units.
void PaintChart(const TChartGeometry &chart, QPainter &painter, double scaleX, double scaleY, const QFont &font,
                const std::function<void(const QPointF &baseline, const QString &text, const QFont &font)> &text);

// Writes the chart alone to a picture, in `format` "svg" or "png" (by default the name's
// ending decides). Throws EReportError when the file cannot be written.
void WriteChartPicture(const TParetoData &data, const QString &fileName, const QString &title,
                       const QByteArray &format = QByteArray());

} // namespace report
