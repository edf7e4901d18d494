#pragma once
// The page viewer a preview window hosts: shows one page at a time, pages, zooms, scrolls and
// finds texts, and tells its host when the page or its status text changed, or when the user
// opened a data row (a double click on it, or Enter on the found text). It knows pages only as
// a TPageSource (a produced report, pages read back from an archive, ...).

#include "Find.h"
#include "PageSource.h"

#include <QAbstractScrollArea>
#include <QColor>

#include <memory>

class QScrollBar;

namespace report {

enum TZoomSetting { zsWholePage, zsPageWidth, zs100Percent, zsPercentage };

// A scroll bar as the host steers it: positions, range and increment in whole pixels. The
// range is the size of what scrolls (never less than the visible part), so the last
// position is the range less the visible size; a position set outside is kept within.
class TViewerScrollBar {
public:
    explicit TViewerScrollBar(QScrollBar *bar) : m_bar(bar) {}
    int Position() const;
    void SetPosition(int position);
    int Range() const;
    int Increment() const;

private:
    QScrollBar *m_bar;
};

// The box (mm) a match's highlight covers on a device: its whole text as painted there, which
// may take more room than the layout measured.
QRectF HighlightBox(const TTextMatch &match, const QPaintDevice *device);

class TPageViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TPageViewer(QWidget *parent = nullptr);
    ~TPageViewer() override;

    // Shows the pages from the first one (nothing for none), scrolled to the page's top left.
    void ShowPages(std::shared_ptr<const TPageSource> pages);
    // Shows nothing until pages are shown again; the page number and status stay as they were.
    void ClearPages();

    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    // Pages count from 1; a number outside the report goes to the nearest page.
    void GotoPage(int pageNo);
    // Finds a text in the pages, without regard to case or accents: a new text from the
    // current page on, the same text again after its last match (round to the first page
    // after the last). Goes to the match's page and highlights it; false when no page holds it.
    bool FindText(const QString &text);
    // The highlighted match, if any.
    std::optional<TTextMatch> Highlight() const { return m_match; }

    // The point of the page shown under a point of the viewport (pixels), in millimetres from
    // the paper's top-left corner; none off the sheet or with no page shown.
    std::optional<QPointF> PagePointAt(QPointF viewportPoint) const;
    // The data row printed under a point of the viewport; none where no row printed.
    std::optional<int> RowAt(QPointF viewportPoint) const;
    // The data row of the highlighted match; none without a match or where it is no row's text.
    std::optional<int> HighlightedRow() const;
    // Tells the host that the highlighted match's row was opened (RowActivated); false, and
    // nothing told, when there is no such row.
    bool ActivateHighlightedRow();

    int AbsolutePageNo() const { return m_page; }
    int PageCount() const { return m_pages ? m_pages->PageCount() : 0; }
    // The pages shown (none before the first production).
    std::shared_ptr<const TPageSource> Pages() const { return m_pages; }
    QString Status() const { return m_status; }

    TZoomSetting ZoomSetting() const { return m_zoomSetting; }
    void SetZoomSetting(TZoomSetting setting);
    // For zsPercentage and zs100Percent the percentage set; otherwise the one the setting gives.
    int ZoomPercentage() const;
    void SetZoomPercentage(int percentage);
    // Screen pixels per millimetre of paper at the current zoom.
    double PixelsPerMm() const;

    TViewerScrollBar VertScrollBar() const;
    TViewerScrollBar HorzScrollBar() const;
    int ClientHeight() const;

    QColor BackgroundColor() const { return m_background; }
    void SetBackgroundColor(const QColor &color);
    QColor PageColor() const { return m_pageColor; }
    void SetPageColor(const QColor &color);
    int DeadSpace() const { return m_deadSpace; }
    void SetDeadSpace(int pixels);

signals:
    void PageChange();
    void StatusChange();
    // The user opened a data row (from 0, as TPageSource::RowAt counts them): a double click
    // on it, or Enter (the viewer having the focus) while the highlighted match is its text.
    void RowActivated(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    // The wheel scrolls the page and goes on into the next page at its bottom, or back into
    // the previous one at its top, as Page Down and Page Up do in the preview's page field.
    void wheelEvent(QWheelEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    // Goes to the page (0 for none) and tells the host, page and status.
    void setPage(int pageNo);
    void setStatus(const QString &status);
    // "Página n de m" for the page shown; empty for none.
    QString pageStatus() const;

private:
    void updateScrollBars();
    QSizeF pageSizeMm() const;
    // Where the sheet lies in the viewport (pixels), at the zoom and scroll positions.
    QRectF sheetRect() const;

    std::shared_ptr<const TPageSource> m_pages;
    int m_page = 0;
    QString m_status;
    TZoomSetting m_zoomSetting = zsPageWidth;
    int m_zoomPercentage = 100;
    QColor m_background;
    QColor m_pageColor;
    int m_deadSpace = 30;
    QString m_findText;
    std::optional<TTextMatch> m_match;
};

} // namespace report
