#pragma once
// A produced report as a table, for the outputs that are not pages (spreadsheet, rich text).
// The detail band's texts are the columns, left to right; every printed line of a group
// header, a detail, a group footer or the summary becomes a row, each text in the column it
// sits over (most horizontal overlap, else the nearest); texts that fall into one column on
// one line are joined; the headings of a header line of several columns take their columns'
// alignments. The first page's header comes first, one row per line: a line of three or more
// texts over as many columns is a heading row by columns, any other line one text.
// Page footers and a closing page are left out, and so are the header's repetitions on later
// pages.

#include "Elements.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace report {

class TDocument;

enum class TTableRowKind { PageHeader, GroupHeader, Detail, GroupFooter, Summary };

struct TTableCell {
    // The value as the report holds it (a number stays a number, a date a date); for a label
    // or a system variable, its text.
    QVariant Value;
    // What the report prints.
    QString Text;
    // The report's number picture ("#,0.00;-#,0.00"), empty when none.
    QString DisplayFormat;
    TAlignment Alignment = TAlignment::Left;
    bool Bold = false;
    bool Italic = false;
    double PointSize = 0; // 0: no text in the cell

    bool IsEmpty() const { return Text.isEmpty(); }
};

struct TTableRow {
    TTableRowKind Kind = TTableRowKind::Detail;
    // A line of the page header that is one text: only the first cell holds it.
    bool Spans = false;
    std::vector<TTableCell> Cells; // one per column
};

struct TTableColumn {
    QString Field; // the detail text's field, empty for a label
    double Left = 0;
    double Width = 0; // mm
    // The detail text's alignment, which the column's headings take too: a heading stands
    // over its data as in the report, whatever width the column gets.
    TAlignment Alignment = TAlignment::Left;
};

struct TReportTable {
    std::vector<TTableColumn> Columns;
    std::vector<TTableRow> Rows;
};

TReportTable TableOf(const TDocument &document);

// The table's columns, as TableOf gives them.
std::vector<TTableColumn> ColumnsOf(const TDocument &document);
// The table's rows, built a few pages at a time on a thread of their own beside the caller and
// handed to take() on the caller's thread, batch after batch in their order; a batch is freed
// beside the caller once take() returns. What take() throws stops the building and comes out
// here; what the building throws comes out here once the rows built before it were taken.
void TakeRowsOf(const TDocument &document, const std::vector<TTableColumn> &columns,
                const std::function<void(std::vector<TTableRow> &rows)> &take);

} // namespace report
