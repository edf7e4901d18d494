#pragma once
// Laying out: rows and bands into pages and positions. The result is plain data, known in
// full (page count included) before any page is painted; painting a page only reads it, as
// the page's drawing (Drawing.h), so the screen, the printer and PDF files share one paintPage.

#include "Drawing.h"
#include "Measure.h"
#include "OutputTypes.h"
#include "PageSource.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace report {

class TBand;
class TElement;
class TReportDesign;
class TSystemVariable;
struct TCellValue;

struct TPlacedBand {
    const TBand *Band = nullptr;
    double Top = 0;    // mm from the top edge of the paper
    double Height = 0; // mm
    int Row = -1;      // the data row the band printed for; -1 when none
    // A later part of a stretching band that did not fit on the previous page: only its
    // stretching texts print, from the top of the part.
    bool Continued = false;
    // What painting cannot work out again, per element of the band: group sums as they stood
    // and word-wrapped texts as their lines (joined by '\n'). Empty for a band without such.
    std::vector<QString> Texts;
    // Per element, the group sums as numbers (NaN for a sum printed as its NullText); empty
    // for a band without sums.
    std::vector<double> Sums;
};

struct TPage {
    std::vector<TPlacedBand> Bands;
};

// A produced report: its pages, and what painting them needs.
class TDocument : public TPageSource {
public:
    TDocument(const TReportDesign &design, QDateTime producedAt);

    const TReportDesign &Design() const { return *m_design; }
    QDateTime ProducedAt() const { return m_producedAt; }
    const std::vector<TPage> &Pages() const { return m_pages; }
    std::vector<TPage> &Pages() { return m_pages; }

    int PageCount() const override { return int(m_pages.size()); }
    QSizeF PageSizeMm() const override { return m_pageSize; }
    // Pages count from 1. The painter's device decides the resolution; a transform set on the
    // painter (a zoom) applies to everything drawn.
    void paintPage(int pageNo, QPainter &painter) const override;
    std::vector<TPageText> PageTexts(int pageNo) const override;
    std::vector<TOutlineNode> Outline() const override;
    // The row of the detail band (or of a continued part of it) whose box on the page holds
    // the point: the printable width, from the band's top to its bottom.
    std::optional<int> RowAt(int pageNo, QPointF mm) const override;

    // The data sheets the bands gave while laid out, in their order.
    const std::vector<TDataSheet> &DataSheets() const { return m_dataSheets; }
    void AddDataSheet(TDataSheet sheet) { m_dataSheets.push_back(std::move(sheet)); }

    // The text of a system variable on a page.
    QString SystemVariableText(const TSystemVariable &variable, int pageNo) const;
    // The text an element of a placed band shows on a page; empty for one that prints no text
    // there (as the elements of a continued part other than its stretching texts).
    QString TextOf(const TPlacedBand &placed, size_t element, int pageNo) const;
    // What an element of a placed band gives the report's table on a page; none for no cell.
    std::optional<TCellValue> CellOf(const TPlacedBand &placed, size_t element, int pageNo) const;
    // The value of an element's field in a row, from the values kept while laying out (null
    // when the element reads no field or the row is none).
    QVariant FieldValue(const TElement &element, int row) const;

    // Used while laying out.
    void SetFields(const QHash<const TElement *, int> &fieldSlots, int fieldCount);
    // Keeps a row's values (one per field, in the order of the slots); where they are now kept,
    // valid until the next row is added.
    const QVariant *AddRow(std::vector<QVariant> &&values);
    static bool KeepsTexts(const TBand &band);
    // A band with a BeforePrint keeps its labels' captions as they stood when it was laid out,
    // so that each placement prints what its BeforePrint wrote.
    static bool KeepsCaptions(const TBand &band);

private:
    const TReportDesign *m_design;
    QDateTime m_producedAt;
    QSizeF m_pageSize;
    double m_printableWidth;
    std::vector<TPage> m_pages;
    // The values of the fields the report uses, row after row.
    QList<QVariant> m_values; // a Qt list moves its values in memory as it grows
    int m_fieldCount = 0;
    QHash<const TElement *, int> m_slotOf;
    std::vector<TDataSheet> m_dataSheets;
};

// What page pageNo (from 1) of a produced report draws; empty outside the report.
TPageDrawing DrawingOf(const TDocument &document, int pageNo);

// The outline: a node per page ("Página n"), holding a node per group that starts on it,
// titled by the texts of the group header's first line ("Curva A").
std::vector<TOutlineNode> Outline(const TDocument &document);

// Lays the report's rows out into pages. Reads the pipeline from its first row; progress is
// told the page count each time a page is begun.
std::shared_ptr<TDocument> LayOut(const TReportDesign &design, const QDateTime &producedAt,
                                  const std::function<void(int pages)> &progress = {});

} // namespace report
