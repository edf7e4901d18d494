#pragma once
// A page as what is drawn on it: texts, lines, pictures and check boxes at their places on the
// paper, with nothing left to look up in the report or its data. Painting a produced page goes
// through its drawing, and an archive keeps the drawings, so that an archived page paints
// exactly as it printed.

#include "Chart.h"
#include "Elements.h"
#include "PageSource.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

namespace report {

class TDocument;

enum class TDrawnKind { Text, Line, Image, CheckBox, Chart };

struct TDrawnItem {
    TDrawnKind Kind = TDrawnKind::Text;
    QRectF Box; // mm from the paper's top-left corner
    QColor Color = Qt::black;
    // Text: lines separated by '\n', each placed by the alignment.
    QString Text;
    QFont Font;
    TAlignment Alignment = TAlignment::Left;
    // Sized to its text when painted, on the device's own measures: the right edge stays with
    // KeepRightEdge, else the left edge, and the box stays within the printable area (mm from
    // the paper's left edge). Without AutoSize, a text wider than its box keeps only the
    // glyphs that fit.
    bool AutoSize = false;
    bool KeepRightEdge = false;
    double AreaLeft = 0;
    double AreaWidth = 0;
    // Line
    TLinePosition Position = TLinePosition::Top;
    double Weight = 0.75; // points
    // Image
    QImage Picture;
    bool Stretch = true;
    bool MaintainAspectRatio = false;
    bool Center = true;
    // Check box
    bool Checked = false;
    bool Transparent = true;
    // Chart: its data, laid out into the box when painted (with Font for its texts)
    TParetoData Chart;
};

using TPageDrawing = std::vector<TDrawnItem>;

// What page pageNo (from 1) of a produced report draws; empty outside the report.
TPageDrawing DrawingOf(const TDocument &document, int pageNo);

// Paints a drawing in the painter's device units at its resolution; a transform set on the
// painter (a zoom) applies to everything drawn.
void PaintDrawing(const TPageDrawing &drawing, QPainter &painter);

// The texts of a drawing in the order they print.
std::vector<TPageText> TextsOf(const TPageDrawing &drawing);

} // namespace report
