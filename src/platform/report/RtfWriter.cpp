#include "RtfWriter.h"

#include "Layout.h"
#include "Design.h"
#include "platform/app/Parallel.h"
#include "ReportError.h"
#include "ReportTable.h"
#include "SavedFile.h"

#include <QFont>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>

namespace report {

namespace {

int twips(double mm) { return int(std::lround(mm / 25.4 * 1440.0)); }

// The longest escape of one character ("\u-32768?").
constexpr qsizetype kLongestEscape = 9;

// RTF is 7-bit: Latin-1 letters as \'hh of the ANSI code page (the same codes there), the
// rest of Unicode as \uN with '?' for readers that do not know it. Written from `o` on, into
// room for the longest escape of every character; returns the end.
char *escapeInto(char *o, QStringView text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    auto put = [&o](const char *literal, size_t n) {
        std::memcpy(o, literal, n);
        o += n;
    };
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c >= 0x20 && c < 0x7f && c != u'\\' && c != u'{' && c != u'}') {
            *o++ = char(c);
        } else if (c == u'\\' || c == u'{' || c == u'}') {
            *o++ = '\\';
            *o++ = char(c);
        } else if (c == u'\n') {
            put("\\line ", 6);
        } else if (c == u'\t') {
            put("\\tab ", 5);
        } else if (c < 0x20 || c == 0x7f) {
            continue;
        } else if (c < 0x80) {
            *o++ = char(c);
        } else if (c >= 0xa0 && c <= 0xff) {
            put("\\'", 2);
            *o++ = kHex[c >> 4];
            *o++ = kHex[c & 0xf];
        } else {
            put("\\u", 2);
            o = std::to_chars(o, o + 6, int(qint16(c))).ptr;
            *o++ = '?';
        }
    }
    return o;
}

void appendEscaped(QByteArray &out, const QString &text)
{
    // written in place, the unused end cut off after
    const qsizetype at = out.size();
    out.resize(at + text.size() * kLongestEscape);
    out.resize(escapeInto(out.data() + at, text) - out.constData());
}

// Writes into room made ahead: each piece is copied in without a check of its own.
class Cursor {
public:
    explicit Cursor(char *at) : m_p(at) {}
    template <size_t N>
    Cursor &operator<<(const char (&literal)[N])
    {
        std::memcpy(m_p, literal, N - 1);
        m_p += N - 1;
        return *this;
    }
    Cursor &operator<<(const QByteArray &bytes)
    {
        std::memcpy(m_p, bytes.constData(), size_t(bytes.size()));
        m_p += bytes.size();
        return *this;
    }
    void control(const char *word) // the three characters of an alignment's control word
    {
        std::memcpy(m_p, word, 3);
        m_p += 3;
    }
    void number(int n) { m_p = std::to_chars(m_p, m_p + 11, n).ptr; }
    void escaped(QStringView text) { m_p = escapeInto(m_p, text); }
    char *end() const { return m_p; }

private:
    char *m_p;
};

QByteArray escaped(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    appendEscaped(out, text);
    return out;
}

void appendNumber(QByteArray &out, int n)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end - digits);
}

const char *alignment(TAlignment a)
{
    switch (a) {
    case TAlignment::Right: return "\\qr";
    case TAlignment::Center: return "\\qc";
    case TAlignment::Left: break;
    }
    return "\\ql";
}

// Room enough for a cell written by writeStyled.
qsizetype styledRoom(const TTableCell &cell) { return 32 + cell.Text.size() * kLongestEscape; }

void writeStyled(Cursor &o, const TTableCell &cell, int defaultHalfPoints)
{
    o << "\\f0\\fs";
    o.number(cell.PointSize > 10.5 ? int(std::lround(cell.PointSize * 2)) : defaultHalfPoints);
    if (cell.Bold)
        o << "\\b";
    if (cell.Italic)
        o << "\\i";
    o << " ";
    o.escaped(cell.Text);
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

// A data text that is words, not a number, a date or a code: its column may wrap.
bool isWords(const TTableCell &cell)
{
    if (cell.IsEmpty() || cell.Value.typeId() != QMetaType::QString)
        return false;
    return std::any_of(cell.Text.begin(), cell.Text.end(), [](QChar c) { return c.isLetter(); });
}

// The right edge of each column (twips from the left margin). A column is as wide as its
// widest text in the document's font (as in the report when it has none). A table wider than
// the printable width takes the excess from its columns of words alone, the widest first, each
// down to no less than its headings, and their texts wrap; numbers, dates, codes and headings
// keep their width, and only a table that cannot fit so is narrowed as a whole.
std::vector<int> rightEdges(const TReportTable &table, const TRtfSettings &settings, double printableWidth)
{
    const auto &columns = table.Columns;
    const size_t count = columns.size();
    std::vector<double> widths;
    for (size_t c = 0; c < count; ++c)
        widths.push_back((c + 1 < count ? columns[c + 1].Left : columns[c].Left + columns[c].Width) - columns[c].Left);
    constexpr double kGapsMm = 2 * 57 / 1440.0 * 25.4 + 0.5; // \trgaph57 on either side, and a little
    auto measure = [&settings](const TTableCell &cell) {
        QFont font(settings.DefaultFont);
        font.setPointSizeF(cell.PointSize > 10.5 ? cell.PointSize : settings.DefaultFontSize);
        font.setBold(cell.Bold);
        font.setItalic(cell.Italic);
        double widest = 0;
        for (const QString &line : cell.Text.split(u'\n'))
            widest = std::max(widest, TextWidthMm(font, line));
        return widest + kGapsMm;
    };
    // Details are many: the longest text of each column stands for its widest, one measure per
    // column. Headings, totals and the like are few and measured each.
    std::vector<const TTableCell *> longest(count, nullptr);
    std::vector<bool> words(count, false);
    std::vector<double> natural(count, -1.0), least(count, 0.0);
    for (const TTableRow &row : table.Rows) {
        if (row.Spans || runsAcross(row))
            continue;
        const bool detail = row.Kind == TTableRowKind::Detail;
        const bool heading = row.Kind == TTableRowKind::PageHeader || row.Kind == TTableRowKind::GroupHeader;
        for (size_t c = 0; c < row.Cells.size() && c < count; ++c) {
            const TTableCell &cell = row.Cells[c];
            if (cell.IsEmpty())
                continue;
            if (detail) {
                words[c] = words[c] || isWords(cell);
                if (!longest[c] || cell.Text.size() > longest[c]->Text.size())
                    longest[c] = &cell;
                continue;
            }
            const double width = measure(cell);
            natural[c] = std::max(natural[c], width);
            if (heading)
                least[c] = std::max(least[c], width);
        }
    }
    for (size_t c = 0; c < count; ++c) {
        if (longest[c])
            natural[c] = std::max(natural[c], measure(*longest[c]));
        if (natural[c] < 0)
            natural[c] = widths[c];
        // a column of words that wraps still holds its headings whole and a few words a line;
        // any other column holds its texts whole
        constexpr double kFewWordsMm = 15;
        least[c] = words[c] ? std::min(std::max(least[c], kFewWordsMm), natural[c]) : natural[c];
    }
    auto total = [](const std::vector<double> &w) { return std::accumulate(w.begin(), w.end(), 0.0); };
    const double available = printableWidth - (columns.empty() ? 0.0 : columns[0].Left);
    std::vector<double> wanted = natural;
    if (total(wanted) > available) {
        // The columns of words give way down to a common width, none below its least.
        auto capped = [&](double cap) {
            std::vector<double> w = natural;
            for (size_t c = 0; c < count; ++c)
                if (words[c])
                    w[c] = std::max(least[c], std::min(natural[c], cap));
            return w;
        };
        double low = 0, high = *std::max_element(natural.begin(), natural.end());
        for (int i = 0; i < 50; ++i) {
            const double mid = (low + high) / 2;
            (total(capped(mid)) > available ? high : low) = mid;
        }
        wanted = capped(low);
        const double sum = total(wanted);
        if (sum > available)
            for (double &w : wanted)
                w *= available / sum;
    }
    std::vector<int> edges;
    double right = columns.empty() ? 0.0 : columns[0].Left;
    for (double w : wanted)
        edges.push_back(twips(right += w));
    return edges;
}

} // namespace

namespace {

// The RTF in two parts, in their order, written to a file one after the other without joining.
std::array<QByteArray, 2> rtfParts(const TDocument &document, const TReportTable &table, const TRtfSettings &settings)
{
    const TReportDesign &report = document.Design();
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

    // the cell boundaries of a row, the same for every row that does not run across
    QByteArray boundaries;
    for (size_t c = 0; c < columns.size(); ++c) {
        boundaries += "\\cellx";
        appendNumber(boundaries, edges[c]);
    }
    // each row goes straight into room made for its longest escapes, the unused end cut off after
    const qsizetype acrossRoom = qsizetype(columns.size()) * 24;
    auto appendRows = [&](QByteArray &out, size_t first, size_t end) {
        out.reserve(out.size() + qsizetype(end - first) * qsizetype(64 + 80 * columns.size()));
        for (size_t r = first; r < end; ++r) {
            const TTableRow &row = table.Rows[r];
            qsizetype room = 64 + std::max(boundaries.size(), acrossRoom);
            for (const TTableCell &cell : row.Cells)
                room += 32 + styledRoom(cell);
            const qsizetype at = out.size();
            if (out.capacity() < at + room)
                out.reserve(std::max(out.capacity() * 2, at + room));
            out.resize(at + room);
            Cursor o(out.data() + at);
            if (row.Spans) {
                o << "\\pard\\plain\\ql";
                writeStyled(o, row.Cells[0], halfPoints);
                o << "\\par\n";
            } else {
                const bool across = runsAcross(row) && columns.size() > 1;
                o << "\\trowd\\trgaph57\\trleft0";
                if (across) {
                    for (size_t c = 0; c < columns.size(); ++c) {
                        if (c == 0)
                            o << "\\clmgf";
                        else
                            o << "\\clmrg";
                        o << "\\cellx";
                        o.number(edges[c]);
                    }
                } else {
                    o << boundaries;
                }
                o << "\n";
                // a heading across the table starts at its left, wherever it stood in the report
                for (const TTableCell &cell : row.Cells) {
                    o << "\\pard\\plain\\intbl";
                    o.control(alignment(across ? TAlignment::Left : cell.Alignment));
                    writeStyled(o, cell, halfPoints);
                    o << "\\cell\n";
                }
                o << "\\row\n";
            }
            out.resize(o.end() - out.constData());
        }
    };
    // the rows in two halves, the later beside the earlier, joined in their order
    const size_t rows = table.Rows.size();
    QByteArray later;
    app::InTwo([&] { appendRows(out, 0, rows / 2); }, [&] { appendRows(later, rows / 2, rows); });
    later += "\\pard\\plain\\par\n}\n";
    return {out, later};
}

} // namespace

QByteArray RtfOf(const TDocument &document, const TRtfSettings &settings)
{
    std::array<QByteArray, 2> parts = rtfParts(document, TableOf(document), settings);
    parts[0].reserve(parts[0].size() + parts[1].size());
    parts[0] += parts[1];
    return parts[0];
}

void WriteRtf(const TDocument &document, const QString &fileName, const TRtfSettings &settings)
{
    auto table = std::make_unique<TReportTable>(TableOf(document));
    const std::array<QByteArray, 2> rtf = rtfParts(document, *table, settings);
    // the table, of no more use, is freed beside the writing
    app::InTwo(
        [&] {
            SaveFile(fileName, {rtf[0], rtf[1]});
        },
        [&table] { table.reset(); });
}

} // namespace report
