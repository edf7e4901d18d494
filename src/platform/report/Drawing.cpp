// One painting of a page for every device: screen, printer and PDF.

#include "Drawing.h"

#include "Chart.h"
#include "Measure.h"
#include "PdfEngine.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <optional>

namespace report {

namespace {

// A text may pass its box by this much (mm) before glyphs are left out: the side bearings of
// the outer glyphs are blank, and the layouts' boxes are drawn to the advances of their texts.
constexpr double kFitSlackMm = 0.35;

class PagePainter {
public:
    explicit PagePainter(QPainter &painter) : m_p(painter)
    {
        const QPaintDevice *device = painter.device();
        m_sx = device->logicalDpiX() / 25.4;
        m_sy = device->logicalDpiY() / 25.4;
        m_pdf = dynamic_cast<TPdfEngine *>(painter.paintEngine());
    }

    QRectF rect(const QRectF &mm) const
    {
        return QRectF(mm.left() * m_sx, mm.top() * m_sy, mm.width() * m_sx, mm.height() * m_sy);
    }

    // The width of the text on this device, in device units.
    double textWidth(const TDrawnText &e, const QString &text)
    {
        if (m_pdf)
            return m_pdf->TextWidth(e.Font, text);
        return metricsFor(e).horizontalAdvance(text);
    }

    void text(const TDrawnText &e, const QRectF &box, const QString &text)
    {
        if (text.isEmpty())
            return;
        const QFontMetricsF &fm = metricsFor(e);
        // (A font or pen set again as it is changes nothing: the painter's own checks of that
        // cost more than a line of text on the PDF.)
        if (!m_textState || m_textState->font != m_index) {
            m_p.setFont(m_font);
            m_textState = TextState{m_index, {}};
        }
        if (m_textState->color != e.Color) {
            m_p.setPen(e.Color);
            m_textState->color = e.Color;
        }
        const auto draw = [this](const QPointF &at, const QString &line) { drawText(at, line); };
        if (m_pdf) {
            // Here the fit is measured exactly as the text is drawn: the file's own glyph widths.
            const auto width = [this, &e](const QString &line) { return m_pdf->TextWidth(e.Font, line); };
            eachLine(e, box, text, m_pdf->Ascent(e.Font), m_pdf->LineSpacing(e.Font), width, width, draw);
            return;
        }
        // Which glyphs fit is decided on the layout's own measure, the same for every such
        // device: a screen's whole-pixel font sizes must not cut a text that fits on paper.
        eachLine(e, box, text, fm.ascent(), fm.lineSpacing(),
                 [&fm](const QString &line) { return fm.horizontalAdvance(line); },
                 [this, &e](const QString &part) { return TextWidthMm(e.Font, part) * m_sx; }, draw);
    }

    // The box of an item sized to its text: the right edge stays when the item keeps it, else
    // the left edge; either way the box stays within the item's printable area.
    QRectF sizedToText(const TDrawnText &e, const QRectF &box, const QString &text)
    {
        double widest = 0;
        // wide enough on this device and on the layout's own measure, by which glyphs are kept
        for (const QString &line : text.split(u'\n'))
            widest = std::max({widest, textWidth(e, line), TextWidthMm(e.Font, line) * m_sx});
        QRectF sized = box;
        if (e.KeepRightEdge)
            sized.setLeft(box.right() - widest);
        else
            sized.setWidth(widest);
        const double areaLeft = e.AreaLeft * m_sx;
        const double areaRight = (e.AreaLeft + e.AreaWidth) * m_sx;
        if (sized.right() > areaRight)
            sized.moveRight(areaRight);
        if (sized.left() < areaLeft)
            sized.moveLeft(areaLeft);
        // Wider than the whole printable width: it is cut there.
        if (sized.right() > areaRight)
            sized.setRight(areaRight);
        return sized;
    }

    void line(const TDrawnLine &e, const QRectF &box)
    {
        m_textState.reset();
        const double weight = e.Weight / 72.0 * 25.4 * m_sy;
        m_p.setPen(QPen(e.Color, weight, Qt::SolidLine, Qt::FlatCap));
        const double half = weight / 2;
        switch (e.Position) {
        case TLinePosition::Top:
            m_p.drawLine(QPointF(box.left(), box.top() + half), QPointF(box.right(), box.top() + half));
            break;
        case TLinePosition::Bottom:
            m_p.drawLine(QPointF(box.left(), box.bottom() - half), QPointF(box.right(), box.bottom() - half));
            break;
        case TLinePosition::Left:
            m_p.drawLine(QPointF(box.left() + half, box.top()), QPointF(box.left() + half, box.bottom()));
            break;
        case TLinePosition::Right:
            m_p.drawLine(QPointF(box.right() - half, box.top()), QPointF(box.right() - half, box.bottom()));
            break;
        }
    }

    void image(const TDrawnImage &e, const QRectF &box)
    {
        if (e.Picture.isNull())
            return;
        QRectF target = box;
        if (!e.Stretch || e.MaintainAspectRatio) {
            QSizeF size = e.Picture.size();
            size = e.Stretch ? size.scaled(box.size(), Qt::KeepAspectRatio)
                             : QSizeF(size.width() / e.Picture.dotsPerMeterX() * 1000 * m_sx,
                                      size.height() / e.Picture.dotsPerMeterY() * 1000 * m_sy);
            target = QRectF(box.topLeft(), size);
            if (e.Center)
                target.moveCenter(box.center());
        }
        m_p.save();
        m_p.setClipRect(box, Qt::IntersectClip);
        m_p.setRenderHint(QPainter::SmoothPixmapTransform);
        m_p.drawImage(target, e.Picture);
        m_p.restore();
    }

    void checkBox(const TDrawnCheckBox &e, const QRectF &box)
    {
        m_textState.reset();
        const double side = std::min(box.width(), box.height());
        QRectF square(0, 0, side, side);
        square.moveCenter(box.center());
        m_p.setPen(QPen(e.Color, 0.2 * m_sx));
        m_p.setBrush(e.Transparent ? QBrush(Qt::NoBrush) : QBrush(Qt::white));
        m_p.drawRect(square);
        m_p.setBrush(Qt::NoBrush);
        if (e.Checked) {
            QPainterPath tick;
            tick.moveTo(square.left() + side * 0.2, square.top() + side * 0.52);
            tick.lineTo(square.left() + side * 0.42, square.top() + side * 0.75);
            tick.lineTo(square.left() + side * 0.8, square.top() + side * 0.25);
            m_p.setPen(QPen(e.Color, 0.35 * m_sx, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            m_p.drawPath(tick);
        }
    }

    void chart(const TDrawnChart &e, const QRectF &box)
    {
        m_textState.reset();
        const TChartGeometry geometry =
            ChartGeometry(e.Chart, QRectF(box.left() / m_sx, box.top() / m_sy, box.width() / m_sx, box.height() / m_sy), e.Font);
        PaintChart(geometry, m_p, m_sx, m_sy, e.Font, [this](const QPointF &at, const QString &line, const QFont &font) {
            QFont unhinted = font;
            unhinted.setHintingPreference(QFont::PreferNoHinting);
            m_p.setFont(unhinted);
            m_p.setPen(Qt::black);
            drawText(at, line);
        });
    }

private:
    // The painter puts a text's start on whole 64ths of a unit. A screen shows no such
    // difference; the PDF writes the place down, so there the text is drawn at the origin of
    // coordinates moved to its baseline, which keeps its exact place.
    void drawText(const QPointF &at, const QString &line)
    {
        if (!m_pdf) {
            m_p.drawText(at, line);
            return;
        }
        if (m_pdf->DrawsAlone(m_p, line)) {
            // An empty path draws nothing but hands the painter's state to the device. (The
            // device maps the place as exactly as the painter's transform moved to it would.)
            m_p.drawPath(QPainterPath());
            m_pdf->DrawText(at, line, m_p.font());
            return;
        }
        const QTransform world = m_p.worldTransform();
        m_p.setWorldTransform(QTransform(world).translate(at.x(), at.y()));
        m_p.drawText(QPointF(), line);
        m_p.setWorldTransform(world);
    }

    // Places each line of the text in the box by the element's alignment, one line spacing
    // below the other. A line wider than the box keeps only the glyphs that fit (the start of
    // the text, or its end when right-aligned), so no text runs over its neighbours; wrapped
    // lines already fit. `width` is the device's advance of a line, `fitWidth` the measure
    // (in device units) that decides which glyphs fit.
    template <class Width, class FitWidth, class Draw>
    void eachLine(const TDrawnText &e, const QRectF &box, const QString &text, double ascent, double spacing,
                  Width width, FitWidth fitWidth, Draw draw) const
    {
        const double slack = kFitSlackMm * m_sx;
        double baseline = box.top() + ascent;
        qsizetype start = 0;
        while (start <= text.size()) {
            qsizetype end = text.indexOf(u'\n', start);
            if (end < 0)
                end = text.size();
            QString line = text.mid(start, end - start);
            double advance = width(line);
            // (The device's measure only spares the fitting measure for a line far inside its box.)
            const double available = box.width() + slack;
            if (advance > available * 0.9 && fitWidth(line) > available) {
                line = fitted(line, available, e.Alignment == TAlignment::Right, fitWidth);
                advance = width(line);
            }
            double x = box.left();
            if (e.Alignment == TAlignment::Right)
                x = box.right() - advance;
            else if (e.Alignment == TAlignment::Center)
                x = box.left() + (box.width() - advance) / 2;
            draw(QPointF(x, baseline), line);
            baseline += spacing;
            start = end + 1;
        }
    }

    // The longest start (or end) of the line whose glyphs fit into the width.
    template <class Width>
    static QString fitted(const QString &line, double available, bool keepEnd, Width width)
    {
        qsizetype low = 0, high = line.size();
        while (low < high) {
            const qsizetype mid = (low + high + 1) / 2;
            const QString part = keepEnd ? line.right(mid) : line.left(mid);
            if (width(part) <= available)
                low = mid;
            else
                high = mid - 1;
        }
        QString part = keepEnd ? line.right(low) : line.left(low);
        // Never split a surrogate pair.
        if (!part.isEmpty() && (keepEnd ? part.front().isLowSurrogate() : part.back().isHighSurrogate()))
            part = keepEnd ? part.mid(1) : part.chopped(1);
        return part;
    }

    // Fonts are set up once per font and page: metrics of the painter's own device, so that
    // right alignment meets the right edge at any resolution.
    const QFontMetricsF &metricsFor(const TDrawnText &e)
    {
        if (m_index >= m_cache.size() || !(m_cache[m_index].key == e.Font)) {
            auto it = std::find_if(m_cache.begin(), m_cache.end(), [&](const auto &c) { return c.key == e.Font; });
            if (it == m_cache.end()) {
                QFont font = e.Font;
                font.setHintingPreference(QFont::PreferNoHinting);
                m_cache.push_back({e.Font, font, QFontMetricsF(font, m_p.device())});
                it = m_cache.end() - 1;
            }
            m_index = size_t(it - m_cache.begin());
            m_font = it->font;
        }
        return m_cache[m_index].metrics;
    }

    struct Cached {
        QFont key;
        QFont font;
        QFontMetricsF metrics;
    };

    QPainter &m_p;
    TPdfEngine *m_pdf = nullptr;
    double m_sx = 1;
    double m_sy = 1;
    std::vector<Cached> m_cache;
    QFont m_font;
    size_t m_index = size_t(-1);
    // The font (m_cache's index) and pen colour last set for a text, as long as nothing else
    // has set another.
    struct TextState {
        size_t font;
        std::optional<QColor> color;
    };
    std::optional<TextState> m_textState;
};

} // namespace

void PaintDrawing(const TPageDrawing &drawing, QPainter &painter)
{
    painter.save();
    PagePainter out(painter);
    for (const TDrawnItem &item : drawing) {
        const QRectF box = out.rect(BoxOf(item));
        std::visit(Overloaded{[&](const TDrawnText &text) {
                                  out.text(text, text.AutoSize && !text.Text.isEmpty() ? out.sizedToText(text, box, text.Text) : box,
                                           text.Text);
                              },
                              [&](const TDrawnLine &line) { out.line(line, box); },
                              [&](const TDrawnImage &image) { out.image(image, box); },
                              [&](const TDrawnCheckBox &check) { out.checkBox(check, box); },
                              [&](const TDrawnChart &chart) { out.chart(chart, box); }},
                   item);
    }
    painter.restore();
}

std::vector<TPageText> TextsOf(const TPageDrawing &drawing)
{
    std::vector<TPageText> out;
    for (const TDrawnItem &drawn : drawing) {
        const auto *text = std::get_if<TDrawnText>(&drawn);
        if (!text)
            continue;
        const TDrawnText &item = *text;
        // The box of the printed text itself, within the element's, by its alignment.
        QRectF box = item.Box;
        const double width = box.width();
        double textWidth = 0;
        const QStringList lines = item.Text.split(u'\n');
        for (const QString &line : lines)
            textWidth = std::max(textWidth, TextWidthMm(item.Font, line));
        textWidth = std::min(textWidth, width);
        if (item.Alignment == TAlignment::Right)
            box.setLeft(box.right() - textWidth);
        else if (item.Alignment == TAlignment::Center)
            box.setLeft(box.left() + (width - textWidth) / 2);
        box.setWidth(textWidth);
        box.setHeight(std::max(box.height(), lines.size() * LineHeightMm(item.Font)));
        const Qt::Alignment alignment = item.Alignment == TAlignment::Right    ? Qt::AlignRight
                                        : item.Alignment == TAlignment::Center ? Qt::AlignHCenter
                                                                               : Qt::AlignLeft;
        out.push_back({item.Text, box, item.Font, alignment});
    }
    return out;
}

} // namespace report
