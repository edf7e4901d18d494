#include "RtfWriter.h"

#include "Layout.h"
#include "Report.h"
#include "ReportError.h"
#include "ReportTable.h"

#include <QSaveFile>

#include <QFont>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace report {

namespace {

int twips(double mm) { return int(std::lround(mm / 25.4 * 1440.0)); }

// RTF is 7-bit: Latin-1 letters as \'hh of the ANSI code page (the same codes there), the
// rest of Unicode as \uN with '?' for readers that do not know it.
QByteArray escaped(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c == u'\n') {
            out += "\\line ";
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c < 0x20 || c == 0x7f) {
            continue;
        } else if (c < 0x80) {
            out += char(c);
        } else if (c >= 0xa0 && c <= 0xff) {
            out += "\\'" + QByteArray::number(int(c), 16).rightJustified(2, '0');
        } else {
            out += "\\u" + QByteArray::number(int(qint16(c))) + '?';
        }
    }
    return out;
}

QByteArray alignment(TAlignment a)
{
    switch (a) {
    case TAlignment::Right: return "\\qr";
    case TAlignment::Center: return "\\qc";
    case TAlignment::Left: break;
    }
    return "\\ql";
}

QByteArray styled(const TTableCell &cell, int defaultHalfPoints)
{
    QByteArray out = "\\f0\\fs" + QByteArray::number(cell.PointSize > 10.5 ? int(std::lround(cell.PointSize * 2)) : defaultHalfPoints);
    if (cell.Bold)
        out += "\\b";
    if (cell.Italic)
        out += "\\i";
    return out + ' ' + escaped(cell.Text);
}

// A row whose only text is its first cell (a group's heading) runs across the table.
bool runsAcross(const TTableRow &row)
{
    if (row.Cells.empty() || row.Cells[0].IsEmpty())
        return false;
    for (size_t c = 1; c < row.Cells.size(); ++c)
        if (!row.Cells[c].IsEmpty())
            return false;
    return true;
}

// The right edge of each column (twips from the left margin). A column is as wide as its
// widest text in the document's font (as in the report when it has none); a table wider than
// the printable width gives up the excess from its widest column first (down to half its
// width, its texts then wrap), then from all columns alike.
std::vector<int> rightEdges(const TReportTable &table, const TRtfSettings &settings, double printableWidth)
{
    const auto &columns = table.Columns;
    std::vector<double> widths;
    for (size_t c = 0; c < columns.size(); ++c)
        widths.push_back((c + 1 < columns.size() ? columns[c + 1].Left : columns[c].Left + columns[c].Width) - columns[c].Left);
    // the longest text of each column stands for its widest: one measure per column
    std::vector<const TTableCell *> longest(columns.size(), nullptr);
    for (const TTableRow &row : table.Rows) {
        if (row.Spans || runsAcross(row))
            continue;
        for (size_t c = 0; c < row.Cells.size() && c < longest.size(); ++c)
            if (!longest[c] || row.Cells[c].Text.size() > longest[c]->Text.size())
                longest[c] = &row.Cells[c];
    }
    constexpr double kGapsMm = 2 * 57 / 1440.0 * 25.4 + 0.5; // \trgaph57 on either side, and a little
    std::vector<double> wanted = widths;
    for (size_t c = 0; c < columns.size(); ++c) {
        if (!longest[c])
            continue;
        QFont font(settings.DefaultFont);
        font.setPointSizeF(longest[c]->PointSize > 10.5 ? longest[c]->PointSize : settings.DefaultFontSize);
        font.setBold(longest[c]->Bold);
        double widest = 0;
        for (const QString &line : longest[c]->Text.split(u'\n'))
            widest = std::max(widest, TextWidthMm(font, line));
        wanted[c] = widest + kGapsMm;
    }
    double total = std::accumulate(wanted.begin(), wanted.end(), 0.0);
    if (total > printableWidth && !wanted.empty()) {
        const size_t widest = size_t(std::max_element(wanted.begin(), wanted.end()) - wanted.begin());
        const double given = std::min(total - printableWidth, wanted[widest] / 2);
        wanted[widest] -= given;
        total -= given;
        if (total > printableWidth)
            for (double &w : wanted)
                w *= printableWidth / total;
    }
    std::vector<int> edges;
    double right = columns.empty() ? 0.0 : columns[0].Left;
    for (double w : wanted)
        edges.push_back(twips(right += w));
    return edges;
}

} // namespace

QByteArray RtfOf(const TDocument &document, const TRtfSettings &settings)
{
    const TReport &report = document.Report();
    const TReportTable table = TableOf(document);
    const int halfPoints = int(std::lround(settings.DefaultFontSize * 2));
    QByteArray out;
    out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n";
    out += "{\\fonttbl{\\f0\\fswiss\\fcharset0 " + escaped(settings.DefaultFont) + ";}}\n";
    out += "{\\info{\\title " + escaped(report.DocumentName) + "}}\n";
    const QSizeF page = report.PageSizeMm();
    out += "\\paperw" + QByteArray::number(twips(page.width())) + "\\paperh" + QByteArray::number(twips(page.height()))
           + "\\margl" + QByteArray::number(twips(report.Margins.left())) + "\\margr"
           + QByteArray::number(twips(report.Margins.right())) + "\\margt" + QByteArray::number(twips(report.Margins.top()))
           + "\\margb" + QByteArray::number(twips(report.Margins.bottom()));
    if (report.Orientation == QPageLayout::Landscape)
        out += "\\landscape";
    out += "\n\\pard\\plain\\f0\\fs" + QByteArray::number(halfPoints) + "\n";

    const auto &columns = table.Columns;
    const std::vector<int> edges = rightEdges(table, settings, report.PrintableWidth());

    for (const TTableRow &row : table.Rows) {
        if (row.Spans) {
            out += "\\pard\\plain\\ql" + styled(row.Cells[0], halfPoints) + "\\par\n";
            continue;
        }
        const bool across = runsAcross(row) && columns.size() > 1;
        out += "\\trowd\\trgaph57\\trleft0";
        for (size_t c = 0; c < columns.size(); ++c) {
            if (across)
                out += c == 0 ? "\\clmgf" : "\\clmrg";
            out += "\\cellx" + QByteArray::number(edges[c]);
        }
        out += '\n';
        // a heading across the table starts at its left, wherever it stood in the report
        for (const TTableCell &cell : row.Cells)
            out += "\\pard\\plain\\intbl" + alignment(across ? TAlignment::Left : cell.Alignment) + styled(cell, halfPoints)
                   + "\\cell\n";
        out += "\\row\n";
    }
    out += "\\pard\\plain\\par\n}\n";
    return out;
}

void WriteRtf(const TDocument &document, const QString &fileName, const TRtfSettings &settings)
{
    const QByteArray rtf = RtfOf(document, settings);
    QSaveFile file(fileName);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly) || file.write(rtf) != rtf.size() || !file.commit())
        FailFile(app::TFileAccess::Write, fileName, file, errno);
}

} // namespace report
