#pragma once
// The design of a report, as laying it out reads it: the paper and its margins, the data
// pipeline, and the bands (page header and footer on every page, groups that break on a
// field, a detail band per row, a summary after the last row, a closing page) with what they
// hold.

#include "Elements.h"
#include "OutputTypes.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace report {

class TDataPipeline;

enum class TBandKind { PageHeader, GroupHeader, Detail, GroupFooter, Summary, ClosingPage, PageFooter };

class TBand {
public:
    TBand(TBandKind kind, QString name) : Kind(kind), Name(std::move(name)) {}
    TBand(const TBand &) = delete;
    TBand &operator=(const TBand &) = delete;

    const TBandKind Kind;
    QString Name;
    double Height = 0; // mm
    bool Visible = true;
    const TGroup *Group = nullptr; // for group headers and footers
    // Runs each time the band is about to be laid out, after the rows read so far.
    std::function<void()> BeforePrint;
    // The band's figures as a worksheet of their own for the spreadsheet output, asked for
    // right after BeforePrint each time the band is laid out; unset for none.
    std::function<TDataSheet()> DataSheet;

    template <class T>
    T &Add(const QString &name)
    {
        auto element = std::make_unique<T>(name);
        T &ref = *element;
        m_elements.push_back(std::move(element));
        return ref;
    }
    const std::vector<std::unique_ptr<TElement>> &Elements() const { return m_elements; }
    TElement *FindElement(const QString &name) const;

private:
    std::vector<std::unique_ptr<TElement>> m_elements;
};

// A new group starts when the value of BreakName changes from one row to the next.
class TGroup {
public:
    TGroup(QString name, QString breakName);
    QString Name;
    QString BreakName;
    TBand Header;
    TBand Footer;
};

class TReportDesign {
public:
    TReportDesign();
    TReportDesign(const TReportDesign &) = delete;
    TReportDesign &operator=(const TReportDesign &) = delete;

    QString DocumentName = QStringLiteral("Report");
    // The title and author of the document information of the files written from it (the
    // document name when there is no title).
    QString Title;
    QString Author;
    QSizeF PaperSize{210.0, 297.0}; // mm, portrait
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    QMarginsF Margins{6.35, 6.35, 6.35, 6.35}; // mm: left, top, right, bottom
    TDataPipeline *DataPipeline = nullptr;

    TBand &PageHeader() { return m_pageHeader; }
    TBand &Detail() { return m_detail; }
    TBand &Summary() { return m_summary; }
    // Printed after the summary on a page of its own (with the page header and footer), when
    // it is visible and has a height; hidden by default.
    TBand &ClosingPage() { return m_closingPage; }
    TBand &PageFooter() { return m_pageFooter; }
    const TBand &PageHeader() const { return m_pageHeader; }
    const TBand &Detail() const { return m_detail; }
    const TBand &Summary() const { return m_summary; }
    const TBand &ClosingPage() const { return m_closingPage; }
    const TBand &PageFooter() const { return m_pageFooter; }
    // Groups nest in the order they are added: the first is the outermost.
    TGroup &AddGroup(const QString &name, const QString &breakName);
    const std::vector<std::unique_ptr<TGroup>> &Groups() const { return m_groups; }
    TElement *FindElement(const QString &name) const;

    // Page size as oriented, and the printable width between the side margins (mm).
    QSizeF PageSizeMm() const;
    double PrintableWidth() const;

private:
    TBand m_pageHeader;
    TBand m_detail;
    TBand m_summary;
    TBand m_closingPage;
    TBand m_pageFooter;
    std::vector<std::unique_ptr<TGroup>> m_groups;
};

// The fonts the design's texts and charts are in, each once (by QFont::key), in band order.
std::vector<QFont> DesignFonts(const TReportDesign &design);

// Loads every font the design's texts and charts are measured and drawn in, with the glyphs of
// Portuguese text, so that laying out its first rows does not pay for finding and opening them.
// The fonts belong to the thread that calls it: the one that lays the report out.
void LoadFonts(const TReportDesign &design);

} // namespace report
