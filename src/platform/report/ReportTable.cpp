#include "ReportTable.h"

#include "Layout.h"
#include "Design.h"
#include "platform/app/Parallel.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <iterator>
#include <optional>
#include <cmath>

namespace report {

namespace {

// Texts whose tops lie closer than this print on one line.
constexpr double kSameLineMm = 1.0;

struct Piece {
    double Left = 0;
    double Width = 0;
    double Top = 0;
    bool IsCheckBox = false;
    TTableCell Cell;
};

// The visible pieces of a placed band, into `out` (its room kept from band to band).
void piecesOf(const TDocument &document, const TPlacedBand &placed, int pageNo, double printableWidth, std::vector<Piece> &out)
{
    out.clear();
    const auto &elements = placed.Band->Elements();
    for (size_t i = 0; i < elements.size(); ++i) {
        const TElement &e = *elements[i];
        if (!e.Visible)
            continue;
        std::optional<TCellValue> value = document.CellOf(placed, i, pageNo);
        if (!value)
            continue;
        Piece &piece = out.emplace_back();
        piece.Left = e.Left;
        piece.Width = e.Width == kFullWidth ? printableWidth : e.Width;
        piece.Top = e.Top;
        piece.IsCheckBox = value->Answer;
        TTableCell &cell = piece.Cell;
        if (const TTextElement *text = e.AsText()) {
            cell.Alignment = text->Alignment;
            cell.Bold = text->Font.bold();
            cell.Italic = text->Font.italic();
            cell.PointSize = text->Font.pointSizeF();
        }
        cell.Value = std::move(value->Value);
        cell.Text = std::move(value->Text);
        cell.DisplayFormat = std::move(value->DisplayFormat);
    }
}

// A band's pieces are few: sorted in place by insertion, which keeps equal ones in their order
// (as a stable sort) without the buffer a library sort asks for each time.
template <typename Less>
void sortStable(std::vector<Piece>::iterator first, std::vector<Piece>::iterator last, Less less)
{
    for (auto i = first; i != last; ++i)
        for (auto j = i; j != first && less(*j, *(j - 1)); --j)
            std::iter_swap(j, j - 1);
}

// The pieces put in order of their lines, top to bottom, and left to right within a line; the
// end of each line (an index into pieces) into `ends`.
void linesOf(std::vector<Piece> &pieces, std::vector<size_t> &ends)
{
    sortStable(pieces.begin(), pieces.end(), [](const Piece &a, const Piece &b) { return a.Top < b.Top; });
    ends.clear();
    double lineTop = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i == 0 || pieces[i].Top > lineTop + kSameLineMm) {
            if (i > 0)
                ends.push_back(i);
            lineTop = pieces[i].Top;
        }
    }
    if (!pieces.empty())
        ends.push_back(pieces.size());
    size_t begin = 0;
    for (const size_t end : ends) {
        sortStable(pieces.begin() + qsizetype(begin), pieces.begin() + qsizetype(end),
                   [](const Piece &a, const Piece &b) { return a.Left < b.Left; });
        begin = end;
    }
}

size_t columnOf(const std::vector<TTableColumn> &columns, double left, double width)
{
    size_t best = 0;
    double bestOverlap = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        const double overlap = std::min(left + width, columns[c].Left + columns[c].Width) - std::max(left, columns[c].Left);
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = c;
        }
    }
    if (bestOverlap > 0)
        return best;
    double nearest = INFINITY;
    for (size_t c = 0; c < columns.size(); ++c) {
        const double distance = std::abs(left + width / 2 - (columns[c].Left + columns[c].Width / 2));
        if (distance < nearest) {
            nearest = distance;
            best = c;
        }
    }
    return best;
}

void joinInto(TTableCell &cell, TTableCell &&more, const QString &separator = QStringLiteral(" "))
{
    if (more.Text.isEmpty())
        return;
    if (cell.Text.isEmpty()) {
        cell = std::move(more);
        return;
    }
    cell.Text += separator + more.Text;
    cell.Value = cell.Text; // two texts in one cell are text
    cell.DisplayFormat.clear();
    cell.Bold = cell.Bold || more.Bold;
    cell.PointSize = std::max(cell.PointSize, more.PointSize);
}

TTableRowKind kindOf(TBandKind band)
{
    switch (band) {
    case TBandKind::PageHeader: return TTableRowKind::PageHeader;
    case TBandKind::GroupHeader: return TTableRowKind::GroupHeader;
    case TBandKind::GroupFooter: return TTableRowKind::GroupFooter;
    case TBandKind::Summary: return TTableRowKind::Summary;
    case TBandKind::Detail:
    case TBandKind::ClosingPage:
    case TBandKind::PageFooter: break;
    }
    return TTableRowKind::Detail;
}

// The rows of pages first..last (from 1), in their order.
std::vector<TTableRow> rowsOf(const TDocument &document, const std::vector<TTableColumn> &tableColumns, int first, int last)
{
    const double printableWidth = document.Design().PrintableWidth();
    std::vector<TTableRow> rows;
    // kept from band to band: their room is made once
    std::vector<Piece> pieces;
    std::vector<size_t> lineEnds, columns, distinct;
    for (int pageNo = first; pageNo <= last; ++pageNo) {
        for (const TPlacedBand &placed : document.Pages()[size_t(pageNo - 1)].Bands) {
            const TBandKind band = placed.Band->Kind;
            // the closing page is a page of its own, not rows of the list
            if (placed.Continued || band == TBandKind::PageFooter || band == TBandKind::ClosingPage
                || (band == TBandKind::PageHeader && pageNo > 1))
                continue;
            piecesOf(document, placed, pageNo, printableWidth, pieces);
            linesOf(pieces, lineEnds);
            size_t lineBegin = 0;
            for (const size_t lineEnd : lineEnds) {
                const auto line = pieces.begin() + qsizetype(lineBegin);
                const size_t count = lineEnd - lineBegin;
                lineBegin = lineEnd;
                if (std::all_of(line, line + qsizetype(count), [](const Piece &p) { return p.Cell.IsEmpty(); }))
                    continue;
                TTableRow row;
                row.Kind = kindOf(band);
                row.Cells.resize(tableColumns.size());
                columns.clear();
                for (size_t i = 0; i < count; ++i)
                    columns.push_back(columnOf(tableColumns, line[qsizetype(i)].Left, line[qsizetype(i)].Width));
                distinct = columns;
                std::sort(distinct.begin(), distinct.end());
                distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
                const bool byColumns = band != TBandKind::PageHeader || (count >= 3 && distinct.size() == count);
                if (byColumns) {
                    for (size_t i = 0; i < count; ++i)
                        joinInto(row.Cells[columns[i]], std::move(line[qsizetype(i)].Cell));
                    // a line of headings, not a group's title alone
                    if ((band == TBandKind::PageHeader || band == TBandKind::GroupHeader) && distinct.size() > 1)
                        for (size_t c = 0; c < row.Cells.size(); ++c)
                            row.Cells[c].Alignment = tableColumns[c].Alignment;
                } else {
                    // one text, a check box's answer after the words it belongs to
                    row.Spans = true;
                    TTableCell &cell = row.Cells[0];
                    for (size_t i = 0; i < count; ++i)
                        if (!line[qsizetype(i)].IsCheckBox)
                            joinInto(cell, std::move(line[qsizetype(i)].Cell));
                    for (size_t i = 0; i < count; ++i)
                        if (line[qsizetype(i)].IsCheckBox)
                            joinInto(cell, std::move(line[qsizetype(i)].Cell), QStringLiteral(": "));
                    cell.Alignment = TAlignment::Left;
                }
                rows.push_back(std::move(row));
            }
        }
    }
    return rows;
}

} // namespace

std::vector<TTableColumn> ColumnsOf(const TDocument &document)
{
    const TReportDesign &report = document.Design();
    const double printableWidth = report.PrintableWidth();
    std::vector<TTableColumn> columns;
    for (const auto &e : report.Detail().Elements()) {
        const TTextElement *text = e->AsText();
        if (!text || !text->Visible)
            continue;
        TTableColumn column;
        column.Left = text->Left;
        column.Width = text->Width == kFullWidth ? printableWidth : text->Width;
        column.Alignment = text->Alignment;
        column.Field = text->ShownField();
        columns.push_back(column);
    }
    std::stable_sort(columns.begin(), columns.end(), [](const TTableColumn &a, const TTableColumn &b) { return a.Left < b.Left; });
    if (columns.empty())
        columns.push_back(TTableColumn{QString(), 0, printableWidth});
    return columns;
}

TReportTable TableOf(const TDocument &document)
{
    TReportTable table;
    table.Columns = ColumnsOf(document);
    // the pages in two halves, the later beside the earlier, joined in their order
    const int pages = document.PageCount();
    const int half = (pages + 1) / 2;
    std::vector<TTableRow> later;
    app::InTwo([&] { table.Rows = rowsOf(document, table.Columns, 1, half); },
          [&] { later = rowsOf(document, table.Columns, half + 1, pages); });
    table.Rows.reserve(table.Rows.size() + later.size());
    std::move(later.begin(), later.end(), std::back_inserter(table.Rows));
    return table;
}

void TakeRowsOf(const TDocument &document, const std::vector<TTableColumn> &columns,
                const std::function<void(std::vector<TTableRow> &rows)> &take)
{
    constexpr int kPagesPerBatch = 8;
    struct Batches {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<std::vector<TTableRow>> queue;
        // Batches taken, handed back to be freed on the thread that built them: the taking
        // thread is the busier one, and the memory goes back where it came from.
        std::vector<std::vector<TTableRow>> spent;
        bool built = false; // no batch comes after those queued
        bool stop = false;  // the taking is over (or failed): no more batches are wanted
        bool beside = true; // the building runs beside the taking, not before it
    } batches;
    auto freeSpent = [&batches] {
        std::vector<std::vector<TTableRow>> spent;
        {
            const std::lock_guard lock(batches.mutex);
            spent.swap(batches.spent);
        }
        // freed here, outside the lock
    };
    const int pages = document.PageCount();
    app::TBackground builder([&] {
        {
            // however the building ends, the taking is told
            struct Built {
                Batches &b;
                ~Built()
                {
                    const std::lock_guard lock(b.mutex);
                    b.built = true;
                    b.ready.notify_all();
                }
            } built{batches};
            for (int first = 1; first <= pages; first += kPagesPerBatch) {
                {
                    const std::lock_guard lock(batches.mutex);
                    if (batches.stop)
                        return;
                }
                freeSpent();
                std::vector<TTableRow> rows = rowsOf(document, columns, first, std::min(pages, first + kPagesPerBatch - 1));
                const std::lock_guard lock(batches.mutex);
                batches.queue.push_back(std::move(rows));
                batches.ready.notify_all();
            }
        }
        // all built: what is handed back is freed here until the taking is over
        for (;;) {
            std::unique_lock lock(batches.mutex);
            batches.ready.wait(lock, [&] { return !batches.spent.empty() || batches.stop || !batches.beside; });
            if (batches.spent.empty())
                return;
            lock.unlock();
            freeSpent();
        }
    });
    // the taking, however it ends, stops the building and the freeing before they are waited for
    struct Stop {
        Batches &b;
        void now()
        {
            const std::lock_guard lock(b.mutex);
            b.stop = true;
            b.ready.notify_all();
        }
        ~Stop() { now(); }
    } stop{batches};
    const bool handBack = builder.Running();
    if (!handBack) {
        // built here, taken after; nothing is freed beside the taking
        {
            const std::lock_guard lock(batches.mutex);
            batches.beside = false;
        }
        builder.Wait();
    }
    for (;;) {
        std::vector<TTableRow> rows;
        {
            std::unique_lock lock(batches.mutex);
            batches.ready.wait(lock, [&] { return !batches.queue.empty() || batches.built; });
            if (batches.queue.empty())
                break;
            rows = std::move(batches.queue.front());
            batches.queue.pop_front();
        }
        take(rows);
        if (handBack) {
            const std::lock_guard lock(batches.mutex);
            batches.spent.push_back(std::move(rows));
            batches.ready.notify_all();
        }
    }
    stop.now();
    builder.Wait();
}

} // namespace report
