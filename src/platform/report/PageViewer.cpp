/*
 * Shows one page of a TPageSource at a time in a scroll area, placing the sheet from the zoom, the
 * dead space and the two scroll positions, and painting it through the source. `PixelsPerMm` is
 * the one scale everything uses: `updateScrollBars` sizes the scroll ranges from it, `sheetRect`
 * places the sheet with it, `PagePointAt` turns viewport pixels back into millimetres, and
 * `paintEvent` scales the painter by it. Page moves all go through `setPage`, which emits
 * PageChange and, when the text differs, StatusChange. The found match is kept in `m_match` until
 * new pages come or a search fails. The highlight and the row lookups both read it.
 */
#include "PageViewer.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace report {

namespace {
// The paper assumed while no pages are shown, so the zoom and the scroll ranges still have a size
// to work from.
constexpr QSizeF kA4{210.0, 297.0};
}

int TViewerScrollBar::Position() const { return m_bar->value(); }
void TViewerScrollBar::SetPosition(int position) { m_bar->setValue(position); }
// `updateScrollBars` sets the page step to the visible size and the maximum to the content less
// that size. This sum is therefore the content size, and never less than the visible part. For
// example, content 1200 and visible 500 give a maximum of 700 and a range of 1200.
int TViewerScrollBar::Range() const { return m_bar->maximum() + m_bar->pageStep(); }
int TViewerScrollBar::Increment() const { return m_bar->singleStep(); }

TPageViewer::TPageViewer(QWidget *parent)
    : QAbstractScrollArea(parent), m_background(palette().color(QPalette::Dark)),
      m_pageColor(palette().color(QPalette::Base))
{
    // The viewer never takes the focus: the host's page field keeps it.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    // `paintEvent` fills the whole viewport with the background before anything else, so Qt need
    // not erase it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

TPageViewer::~TPageViewer() = default;

void TPageViewer::ShowPages(std::shared_ptr<const TPageSource> pages)
{
    m_pages = std::move(pages);
    // A match belongs to the pages it was found in.
    m_match.reset();
    // The new source may have another page size, so the ranges are set before scrolling to the
    // top.
    updateScrollBars();
    if (!m_pages) {
        m_page = 0;
        setStatus(QString());
        viewport()->update();
        return;
    }
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    // Zeroing first makes `setPage` see a change and repaint, even when the new source also starts
    // at page 1.
    m_page = 0;
    setPage(m_pages->PageCount() > 0 ? 1 : 0);
}

void TPageViewer::ClearPages()
{
    m_pages.reset();
    m_match.reset();
    m_page = 0;
    viewport()->update();
}

void TPageViewer::FirstPage() { GotoPage(1); }
void TPageViewer::PriorPage() { GotoPage(m_page - 1); }
void TPageViewer::NextPage() { GotoPage(m_page + 1); }
void TPageViewer::LastPage() { GotoPage(PageCount()); }

void TPageViewer::GotoPage(int pageNo)
{
    if (!m_pages)
        return;
    // The upper bound is at least 1, so on page 1 `PriorPage` stays on page 1.
    setPage(std::clamp(pageNo, 1, std::max(1, PageCount())));
}

void TPageViewer::setPage(int pageNo)
{
    const bool changed = pageNo != m_page;
    m_page = pageNo;
    if (changed)
        viewport()->update();
    // PageChange is emitted even when the page stays the same. StatusChange is emitted only when
    // its text changes.
    emit PageChange();
    setStatus(pageStatus());
}

bool TPageViewer::FindText(const QString &text)
{
    if (!m_pages)
        return false;
    // The search continues after the last match only when the text is the same after
    // `FoldForSearch`. Otherwise it starts on the current page, with index -1 for the page's first
    // text.
    const bool again = m_match && FoldForSearch(text) == FoldForSearch(m_findText);
    m_findText = text;
    std::optional<TTextMatch> found =
        again ? report::FindText(*m_pages, text, m_match->Page, m_match->Index) : report::FindText(*m_pages, text, m_page, -1);
    m_match = found;
    if (found) {
        setPage(found->Page);
        // Scrolled so that the match shows, a third down the visible part.
        const double top = m_deadSpace + found->Box.top() * PixelsPerMm();
        // For example, dead space 30, a box top of 100 mm at 3 px/mm and a 600 px viewport give
        // 330 − 200 = 130. A negative value is held at 0 by the scroll bar.
        verticalScrollBar()->setValue(int(top - viewport()->height() / 3.0));
    }
    viewport()->update();
    return found.has_value();
}

QString TPageViewer::pageStatus() const
{
    return m_pages && m_page > 0 ? PageDescription(m_page, PageCount()) : QString();
}

void TPageViewer::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit StatusChange();
}

void TPageViewer::SetZoomSetting(TZoomSetting setting)
{
    m_zoomSetting = setting;
    // `zsPercentage` keeps the last percentage set. `zs100Percent` always means 100.
    if (setting == zs100Percent)
        m_zoomPercentage = 100;
    updateScrollBars();
    viewport()->update();
}

void TPageViewer::SetZoomPercentage(int percentage)
{
    m_zoomPercentage = std::clamp(percentage, 1, 1000);
    m_zoomSetting = zsPercentage;
    updateScrollBars();
    viewport()->update();
}

QSizeF TPageViewer::pageSizeMm() const
{
    return m_pages ? m_pages->PageSizeMm() : kA4;
}

double TPageViewer::PixelsPerMm() const
{
    const QSizeF page = pageSizeMm();
    const double room = 2.0 * m_deadSpace;
    // The fitting settings leave the dead space on both sides. The `max` keeps the scale positive
    // when the viewport is narrower than that margin.
    const double width = std::max(1.0, viewport()->width() - room) / page.width();
    switch (m_zoomSetting) {
    case zsPageWidth:
        return width;
    case zsWholePage:
        return std::min(width, std::max(1.0, viewport()->height() - room) / page.height());
    case zs100Percent:
    case zsPercentage:
        break;
    }
    // At 96 dpi and 100 %, this is 96 / 25.4 ≈ 3.78 px/mm.
    return m_zoomPercentage / 100.0 * logicalDpiX() / 25.4;
}

int TPageViewer::ZoomPercentage() const
{
    // Inverts `PixelsPerMm`: page width in an 800 px viewport with 30 px dead space gives 740 /
    // 210 ≈ 3.52 px/mm, which at 96 dpi is ≈ 93 %.
    return int(std::lround(PixelsPerMm() * 25.4 / logicalDpiX() * 100.0));
}

QRectF HighlightBox(const TTextMatch &match, const QPaintDevice *device)
{
    if (match.Text.isEmpty())
        return match.Box;
    // measured as the page paints it on this device (Drawing.cpp), which the screen's font sizes
    // make wider than the layout's own measure
    QFont font = match.Font;
    font.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(font, device);
    double widest = 0;
    for (const QString &line : match.Text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // Converts device pixels to millimetres. The box never becomes narrower than the layout's.
    const double width = std::max(match.Box.width(), widest * 25.4 / device->logicalDpiX());
    QRectF box = match.Box;
    // A right-aligned text grows to the left, a centred one grows both ways, and any other text
    // grows to the right. For example, a 20 mm right-aligned box measured at 22 mm moves its left
    // edge 2 mm to the left.
    if (match.Alignment & Qt::AlignRight)
        box.setLeft(box.right() - width);
    else if (match.Alignment & Qt::AlignHCenter)
        box.setLeft(box.center().x() - width / 2);
    box.setWidth(width);
    return box;
}

TViewerScrollBar TPageViewer::VertScrollBar() const { return TViewerScrollBar(verticalScrollBar()); }
TViewerScrollBar TPageViewer::HorzScrollBar() const { return TViewerScrollBar(horizontalScrollBar()); }
int TPageViewer::ClientHeight() const { return viewport()->height(); }

void TPageViewer::SetBackgroundColor(const QColor &color)
{
    m_background = color;
    viewport()->update();
}

void TPageViewer::SetPageColor(const QColor &color)
{
    m_pageColor = color;
    viewport()->update();
}

void TPageViewer::SetDeadSpace(int pixels)
{
    m_deadSpace = std::max(0, pixels);
    updateScrollBars();
    viewport()->update();
}

void TPageViewer::updateScrollBars()
{
    const QSizeF page = pageSizeMm();
    const double scale = PixelsPerMm();
    // The sheet's pixels are rounded up, with dead space on both sides.
    const int width = int(std::ceil(page.width() * scale)) + 2 * m_deadSpace;
    const int height = int(std::ceil(page.height() * scale)) + 2 * m_deadSpace;
    const QSize visible = viewport()->size();
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    // Page steps equal the visible size, which is what `TViewerScrollBar::Range` relies on.
    h->setPageStep(visible.width());
    h->setRange(0, std::max(0, width - visible.width()));
    v->setPageStep(visible.height());
    v->setRange(0, std::max(0, height - visible.height()));
}

void TPageViewer::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The fitting zooms change the scale with the viewport's size, so the ranges must follow.
    updateScrollBars();
}

void TPageViewer::wheelEvent(QWheelEvent *event)
{
    const int dy = event->angleDelta().y();
    QScrollBar *v = verticalScrollBar();
    // Only a plain vertical turn of the wheel, without Ctrl, crosses pages. A negative `dy`
    // scrolls down.
    if (m_pages && dy != 0 && event->angleDelta().x() == 0 && !(event->modifiers() & Qt::ControlModifier)) {
        if (dy < 0 && v->value() >= v->maximum() && m_page < PageCount()) {
            NextPage();
            v->setValue(0);
            event->accept();
            return;
        }
        if (dy > 0 && v->value() <= v->minimum() && m_page > 1) {
            PriorPage();
            // The previous page has the same size, so the maximum read here is already that page's
            // bottom.
            v->setValue(v->maximum());
            event->accept();
            return;
        }
    }
    QAbstractScrollArea::wheelEvent(event);
}

void TPageViewer::scrollContentsBy(int, int)
{
    // `sheetRect` places the sheet from the scroll values themselves, so a repaint is all that is
    // needed.
    viewport()->update();
}

QRectF TPageViewer::sheetRect() const
{
    const QSizeF page = pageSizeMm();
    const double scale = PixelsPerMm();
    const QSizeF size(page.width() * scale, page.height() * scale);
    double x = m_deadSpace - horizontalScrollBar()->value();
    // a sheet narrower than the view stands in its middle, where no scroll bar moves it
    if (size.width() + 2 * m_deadSpace < viewport()->width())
        x = (viewport()->width() - size.width()) / 2;
    // Vertically, the sheet always starts at the dead space and moves with the scroll bar; it is
    // never centred.
    return QRectF(QPointF(x, m_deadSpace - verticalScrollBar()->value()), size);
}

std::optional<QPointF> TPageViewer::PagePointAt(QPointF viewportPoint) const
{
    if (!m_pages || m_page < 1)
        return std::nullopt;
    const QRectF sheet = sheetRect();
    if (!sheet.contains(viewportPoint))
        return std::nullopt;
    // For example, a point 300 px right of the sheet's left edge at 3 px/mm is 100 mm from the
    // paper's left.
    return (viewportPoint - sheet.topLeft()) / PixelsPerMm();
}

std::optional<int> TPageViewer::RowAt(QPointF viewportPoint) const
{
    const std::optional<QPointF> mm = PagePointAt(viewportPoint);
    // A point on the sheet implies `m_pages` is set.
    return mm ? m_pages->RowAt(m_page, *mm) : std::nullopt;
}

std::optional<int> TPageViewer::HighlightedRow() const
{
    if (!m_pages || !m_match)
        return std::nullopt;
    // The row is looked up at the centre of the match's layout box.
    return m_pages->RowAt(m_match->Page, m_match->Box.center());
}

bool TPageViewer::ActivateHighlightedRow()
{
    const std::optional<int> row = HighlightedRow();
    if (row)
        emit RowActivated(*row);
    return row.has_value();
}

void TPageViewer::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (const std::optional<int> row = RowAt(event->position())) {
            event->accept();
            emit RowActivated(*row);
            return;
        }
    }
    QAbstractScrollArea::mouseDoubleClickEvent(event);
}

void TPageViewer::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter counts as plain; any other modifier, or no highlighted row, leaves the
    // key to the scroll area.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && ActivateHighlightedRow()) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void TPageViewer::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), m_background);
    if (!m_pages || m_page < 1)
        return;
    const double scale = PixelsPerMm();
    const QRectF sheet = sheetRect();
    // A translucent shadow 3 px down and to the right, drawn before the sheet covers all but its
    // edge.
    painter.fillRect(sheet.translated(3, 3), QColor(0, 0, 0, 90));
    painter.fillRect(sheet, m_pageColor);
    painter.setClipRect(sheet);
    painter.translate(sheet.topLeft());
    // `paintPage` paints in device units at the logical resolution. This factor rescales that to
    // the zoom, and is 1 at 100 %.
    painter.scale(scale / (logicalDpiX() / 25.4), scale / (logicalDpiY() / 25.4));
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    m_pages->paintPage(m_page, painter);
    if (m_match && m_match->Page == m_page) {
        // The highlight is in millimetres, so it is turned into the same device units the page was
        // painted in.
        const double mx = logicalDpiX() / 25.4, my = logicalDpiY() / 25.4;
        const QRectF box = HighlightBox(*m_match, viewport());
        // The box is widened by 0.5 mm and heightened by 0.3 mm on each side. It is drawn after
        // the page in translucent yellow, so the text shows through it.
        painter.fillRect(QRectF(box.left() * mx, box.top() * my, box.width() * mx, box.height() * my)
                             .adjusted(-0.5 * mx, -0.3 * my, 0.5 * mx, 0.3 * my),
                         QColor(255, 210, 0, 110));
    }
}

} // namespace report
