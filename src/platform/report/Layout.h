#pragma once
// Laying out: rows and bands into pages and positions. The result is plain data, known in
// full (page count included) before any page is painted; painting a page (Paint.cpp) only
// reads it, so the screen, the printer and PDF files share one paintPage.

#include "PageSource.h"
#include "XlsxWriter.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QVariant>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace report {

class TBand;
class TDBText;
class TReport;
class TSystemVariable;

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
    TDocument(const TReport &report, QDateTime producedAt);

    const TReport &Report() const { return *m_report; }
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

    // The data sheets the bands gave while laid out, in their order.
    const std::vector<TDataSheet> &DataSheets() const { return m_dataSheets; }
    void AddDataSheet(TDataSheet sheet) { m_dataSheets.push_back(std::move(sheet)); }

    // The text of a system variable on a page.
    QString SystemVariableText(const TSystemVariable &variable, int pageNo) const;
    // The text an element of a placed band shows on a page; empty for one that prints no text
    // there (as the elements of a continued part other than its stretching texts).
    QString TextOf(const TPlacedBand &placed, size_t element, int pageNo) const;
    // The text of a data element for a row, from the values kept while laying out.
    QString DataText(const TDBText &element, int row) const;
    // The value itself (null when the element has no field or the row is none).
    QVariant FieldValue(const TDBText &element, int row) const;

    // Used while laying out.
    void SetFields(const QHash<const TDBText *, int> &fieldSlots, int fieldCount);
    void AddRow(const std::vector<QVariant> &values);
    static bool KeepsTexts(const TBand &band);
    // A band with a BeforePrint keeps its labels' captions as they stood when it was laid out,
    // so that each placement prints what its BeforePrint wrote.
    static bool KeepsCaptions(const TBand &band);

private:
    const TReport *m_report;
    QDateTime m_producedAt;
    QSizeF m_pageSize;
    double m_printableWidth;
    std::vector<TPage> m_pages;
    // The values of the fields the report uses, row after row.
    QList<QVariant> m_values; // a Qt list moves its values in memory as it grows
    int m_fieldCount = 0;
    QHash<const TDBText *, int> m_slotOf;
    std::vector<TDataSheet> m_dataSheets;
};

// A field's value as a data text shows it: through the number picture when there is one;
// dates in the module's short date format.
QString DisplayText(const QVariant &value, const QString &format);

// "Página n de m".
QString PageDescription(int pageNo, int pageCount);

// The outline: a node per page ("Página n"), holding a node per group that starts on it,
// titled by the texts of the group header's first line ("Curva A").
std::vector<TOutlineNode> Outline(const TDocument &document);

// Lays the report's rows out into pages. Reads the pipeline from its first row; progress is
// told the page count each time a page is begun.
std::shared_ptr<TDocument> LayOut(const TReport &report, const QDateTime &producedAt,
                                  const std::function<void(int pages)> &progress = {});

// Text measurement in millimetres, independent of any screen or printer.
double TextWidthMm(const QFont &font, const QString &text);
double LineHeightMm(const QFont &font);
double AscentMm(const QFont &font);
// Word wrap into a width: each paragraph on its own lines, empty lines kept, a word longer
// than the width broken where it must.
QStringList WrapText(const QFont &font, const QString &text, double widthMm);

} // namespace report
