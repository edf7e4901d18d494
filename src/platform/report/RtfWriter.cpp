#include "RtfWriter.h"

#include "Layout.h"
#include "Report.h"
#include "ReportError.h"
#include "ReportTable.h"

#include <QSaveFile>

#include <cmath>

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

    // cell boundaries: each column reaches to where the next begins
    const auto &columns = table.Columns;
    std::vector<int> rightEdges;
    for (size_t c = 0; c < columns.size(); ++c)
        rightEdges.push_back(twips(c + 1 < columns.size() ? columns[c + 1].Left : columns[c].Left + columns[c].Width));

    for (const TTableRow &row : table.Rows) {
        if (row.Spans) {
            out += "\\pard\\plain\\ql" + styled(row.Cells[0], halfPoints) + "\\par\n";
            continue;
        }
        // a row whose only text is its first cell (a group's heading) runs across the table
        bool onlyFirst = !row.Cells.empty() && !row.Cells[0].IsEmpty();
        for (size_t c = 1; c < row.Cells.size() && onlyFirst; ++c)
            onlyFirst = row.Cells[c].IsEmpty();
        out += "\\trowd\\trgaph57\\trleft0";
        for (size_t c = 0; c < columns.size(); ++c) {
            if (onlyFirst && columns.size() > 1)
                out += c == 0 ? "\\clmgf" : "\\clmrg";
            out += "\\cellx" + QByteArray::number(rightEdges[c]);
        }
        out += '\n';
        for (const TTableCell &cell : row.Cells)
            out += "\\pard\\plain\\intbl" + alignment(cell.Alignment) + styled(cell, halfPoints) + "\\cell\n";
        out += "\\row\n";
    }
    out += "\\pard\\plain\\par\n}\n";
    return out;
}

void WriteRtf(const TDocument &document, const QString &fileName, const TRtfSettings &settings)
{
    const QByteArray rtf = RtfOf(document, settings);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(rtf) != rtf.size() || !file.commit())
        throw EReportError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(fileName, file.errorString()));
}

} // namespace report
