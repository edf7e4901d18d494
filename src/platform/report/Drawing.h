#pragma once
// A page as what is drawn on it: texts, lines, pictures, check boxes and charts at their places
// on the paper, with nothing left to look up in the report or its data. Painting a produced
// page goes through its drawing, and an archive keeps the drawings, so that an archived page
// paints exactly as it printed.

#include "Chart.h"
#include "PageSource.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

#include <variant>
#include <vector>

class QPainter;

namespace report {

enum class TAlignment { Left, Center, Right };

enum class TLinePosition { Top, Bottom, Left, Right };

// Every drawn item has its box in mm from the paper's top-left corner.

// Lines separated by '\n', each placed by the alignment. Sized to its text when painted, on
// the device's own measures: the right edge stays with KeepRightEdge, else the left edge, and
// the box stays within the printable area (mm from the paper's left edge). Without AutoSize, a
// text wider than its box keeps only the glyphs that fit.
struct TDrawnText {
    QRectF Box;
    QColor Color = Qt::black;
    QString Text;
    QFont Font;
    TAlignment Alignment = TAlignment::Left;
    bool AutoSize = false;
    bool KeepRightEdge = false;
    double AreaLeft = 0;
    double AreaWidth = 0;
};

// A line along one side of its box.
struct TDrawnLine {
    QRectF Box;
    QColor Color = Qt::black;
    TLinePosition Position = TLinePosition::Top;
    double Weight = 0.75; // points
};

struct TDrawnImage {
    QRectF Box;
    QImage Picture;
    bool Stretch = true;
    bool MaintainAspectRatio = false;
    bool Center = true;
};

struct TDrawnCheckBox {
    QRectF Box;
    QColor Color = Qt::black;
    bool Checked = false;
    bool Transparent = true;
};

// A chart's data, laid out into the box when painted (with Font for its texts).
struct TDrawnChart {
    QRectF Box;
    TParetoData Chart;
    QFont Font;
};

using TDrawnItem = std::variant<TDrawnText, TDrawnLine, TDrawnImage, TDrawnCheckBox, TDrawnChart>;

// For visiting a drawn item with one lambda per kind.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

inline const QRectF &BoxOf(const TDrawnItem &item)
{
    return std::visit([](const auto &drawn) -> const QRectF & { return drawn.Box; }, item);
}

using TPageDrawing = std::vector<TDrawnItem>;

// Paints a drawing in the painter's device units at its resolution; a transform set on the
// painter (a zoom) applies to everything drawn.
void PaintDrawing(const TPageDrawing &drawing, QPainter &painter);

// The texts of a drawing in the order they print.
std::vector<TPageText> TextsOf(const TPageDrawing &drawing);

} // namespace report
