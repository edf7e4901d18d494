// Laying out rows into pages, without any painter; and the number pictures.

#include "ReportFixture.h"

#include "platform/report/NumberFormat.h"
#include "platform/report/ReportTable.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <thread>

using namespace report;

// Each test here builds the small report from fixture::BuildSmallReport, feeds it rows through a
// pipeline and compares page descriptions, band positions, printed texts or formatted numbers;
// nothing is painted.
class TestLayout : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function. With Brazilian Portuguese as the default, a decimal comma
    // and a dot between thousands are expected everywhere, so 1000.25 prints as "1.000,25".
    void init() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void pages_data();
    void pages();
    void groupSumRestartsPerGroup();
    void stretchingDetailCrossesPageEnd();
    void bandsFollowWhatBeforePrintChanged_data();
    void bandsFollowWhatBeforePrintChanged();
    void rowAtPoint_data();
    void rowAtPoint();
    void pageDescription_data();
    void pageDescription();
    void numberFormat_data();
    void numberFormat();
    void unknownFieldIsAnError();
    void elementKindOfItsOwn();
    void rowsArrivingFromAnotherThread_data();
    void rowsArrivingFromAnotherThread();
};

namespace {
// Builds one row per character: the character is the row's group and the value is its 1-based
// position, so "AAB" gives (A,1), (A,2), (B,3). An empty string gives a pipeline with both fields
// but no rows.
TMemoryPipeline rowsOf(const QString &groups)
{
    TMemoryPipeline p;
    p.Fields = QStringList{QStringLiteral("GRP"), QStringLiteral("VAL")};
    for (int i = 0; i < groups.size(); ++i)
        p.Rows.push_back({QString(groups[i]), double(i + 1)});
    return p;
}

// The report keeps only a pointer to the pipeline, so the pipeline must outlive the layout. The
// fixed moment passed here is what the print-date variable shows, which pageDescription compares.
std::shared_ptr<TDocument> layOut(TReport &r, TDataPipeline &pipeline)
{
    r.DataPipeline = &pipeline;
    return LayOut(r, QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
}

// Each page as Describe gives it, then the group sums as printed.
QStringList pagesAndSums(const TDocument &doc)
{
    QStringList out;
    for (const TPage &page : doc.Pages())
        out << fixture::Describe(page);
    // Footer texts follow the page descriptions, in page order. at(0) takes a footer's first text,
    // the group sum, and throws if the footer printed none.
    for (const TPage &page : doc.Pages())
        for (const TPlacedBand &b : page.Bands)
            if (b.Band->Kind == TBandKind::GroupFooter)
                out << b.Texts.at(0);
    return out;
}

// A kind of element the engine knows nothing of, as a module would add one: a field's value
// stamped in red capitals, which the report's table takes as its text.
class TStamp : public TElement {
public:
    using TElement::TElement;
    // The pipeline field this element prints. Register reports it to the layout, which is how its
    // value reaches scope.FieldValue row by row.
    QString DataField;

    void Register(TLayoutRegistry &registry) const override { registry.ReadsField(*this, DataField); }
    // The printed text is the field's value in capitals, so the lower-case rows "ab" in
    // elementKindOfItsOwn print as "A" and "B".
    QString PrintedText(const TPrintScope &scope) const override { return scope.FieldValue(*this).toString().toUpper(); }
    // Draws scope.Text(), the text already printed for this element, in red. The test picks the
    // stamp out of the drawing by that colour.
    std::optional<TDrawnItem> Drawn(const QRectF &box, const TPrintScope &scope) const override
    {
        TDrawnText stamp;
        stamp.Box = box;
        stamp.Text = scope.Text();
        stamp.Color = Qt::red;
        return stamp;
    }
    // Gives the table the same printed text as the drawing; the remaining members are left as
    // shown.
    std::optional<TCellValue> CellValue(const TPrintScope &scope) const override
    {
        return TCellValue{scope.Text(), scope.Text(), QString(), false};
    }
};
} // namespace

void TestLayout::pages_data()
{
    // Each expected string names one page's bands as fixture::Describe does, a trailing number
    // being the row index. For ten rows of group A, page 1 holds GH0 and D0 to D5, seven bands in
    // the body. Page 2 holds D6 to D9, GF9 and S under the repeated header.
    QTest::addColumn<QString>("groups"); // one letter per row: its group
    QTest::addColumn<QStringList>("expected");
    // Body 35 mm: seven 5 mm bands per page.
    QTest::newRow("page break repeats header and footer, summary on the last page")
        << QStringLiteral("AAAAAAAAAA")
        << QStringList{QStringLiteral("PH GH0 D0 D1 D2 D3 D4 D5 PF"), QStringLiteral("PH D6 D7 D8 D9 GF9 S PF")};
    QTest::newRow("group change in the middle of a page needs no page break")
        << QStringLiteral("AABB")
        << QStringList{QStringLiteral("PH GH0 D0 D1 GF1 GH2 D2 D3 PF"), QStringLiteral("PH GF3 S PF")};
    // A one-row group prints its header, detail and footer around the same row, so GF0 carries
    // index 0 like D0.
    QTest::newRow("group footer after a one-row group")
        << QStringLiteral("AB")
        << QStringList{QStringLiteral("PH GH0 D0 GF0 GH1 D1 GF1 S PF")};
    // The group header, five details and the group footer fill the seven slots exactly. That
    // leaves no room for S, which moves alone to page 2 under a repeated header.
    QTest::newRow("summary that does not fit starts a page of its own")
        << QStringLiteral("AAAAA")
        << QStringList{QStringLiteral("PH GH0 D0 D1 D2 D3 D4 GF4 PF"), QStringLiteral("PH S PF")};
    // Without rows neither group bands nor a summary are placed; only the page header and footer
    // remain.
    QTest::newRow("no rows: one page with header and footer")
        << QString() << QStringList{QStringLiteral("PH PF")};
}

void TestLayout::pages()
{
    QFETCH(QString, groups);
    QFETCH(QStringList, expected);
    TReport r;
    fixture::BuildSmallReport(r);
    TMemoryPipeline rows = rowsOf(groups);
    auto doc = layOut(r, rows);
    QStringList actual;
    for (const TPage &page : doc->Pages())
        actual << fixture::Describe(page);
    QCOMPARE(actual, expected);
    // Header at the top margin, footer against the bottom margin, on every page.
    for (const TPage &page : doc->Pages()) {
        // front() and back() are the page header and footer in every expected description. The
        // header sits at 5 mm, and the footer's top is at 50 mm, where the 35 mm body below the 10
        // mm header ends.
        QCOMPARE(page.Bands.front().Top, 5.0);
        QCOMPARE(page.Bands.back().Top, 50.0);
    }
}

void TestLayout::groupSumRestartsPerGroup()
{
    TReport r;
    fixture::BuildSmallReport(r);
    TMemoryPipeline rows = rowsOf(QStringLiteral("AAB"));
    // Group A's sum is 1000.5 + (-0.25) = 1000.25, shown as "1.000,25". Group B starts again from
    // zero and shows only its own 7; a running total would have shown 1007.25.
    rows.Rows[0][1] = 1000.5;
    rows.Rows[1][1] = -0.25;
    rows.Rows[2][1] = 7.0;
    auto doc = layOut(r, rows);
    QStringList sums;
    for (const TPage &page : doc->Pages())
        for (const TPlacedBand &b : page.Bands)
            if (b.Band->Kind == TBandKind::GroupFooter)
                sums << b.Texts[0];
    QCOMPARE(sums, (QStringList{QStringLiteral("1.000,25"), QStringLiteral("7,00")}));
}

void TestLayout::stretchingDetailCrossesPageEnd()
{
    TReport r;
    fixture::BuildSmallReport(r);
    // Added after the detail's existing element, so the memo is read below at index 1 of each
    // placed detail's Texts.
    auto &memo = r.Detail().Add<TDBText>(QStringLiteral("dbMemo"));
    memo.DataField = QStringLiteral("MEMO");
    memo.Left = 0, memo.Top = 0.5, memo.Width = 38, memo.Height = 4;
    // WordWrap and Stretch together let the band grow with the memo's lines. A short memo's 4 mm
    // box, 0.5 mm down, still fits the 5 mm band.
    memo.WordWrap = memo.Stretch = true;
    TMemoryPipeline rows;
    rows.Fields = QStringList{QStringLiteral("GRP"), QStringLiteral("VAL"), QStringLiteral("MEMO")};
    QStringList lines;
    // Twelve lines, the fourth empty: long enough that row 1's detail cannot end on page 1, and
    // the empty line checks that a split keeps blank lines.
    for (int i = 1; i <= 12; ++i)
        lines << (i == 4 ? QString() : QStringLiteral("linha %1").arg(i));
    // Row 0's one-line memo keeps D0 a plain 5 mm band, so row 1 starts on page 1 after GH0 and
    // D0.
    rows.Rows.push_back({QStringLiteral("A"), 1.0, QStringLiteral("curta")});
    rows.Rows.push_back({QStringLiteral("A"), 2.0, lines.join(u'\n')});
    auto doc = layOut(r, rows);

    QCOMPARE(doc->PageCount(), 2);
    const TPage &first = doc->Pages()[0];
    const TPage &second = doc->Pages()[1];
    QCOMPARE(fixture::Describe(first), QStringLiteral("PH GH0 D0 D1 PF"));
    QCOMPARE(fixture::Describe(second), QStringLiteral("PH D1+ GF1 S PF"));
    // The split part fills the page body to its end; nothing is lost, nothing repeated, the
    // empty line stays.
    const TPlacedBand &part1 = first.Bands[3];
    const TPlacedBand &part2 = second.Bands[1];
    // The first part is cut exactly where the body ends, at the footer's top of 50 mm.
    QCOMPARE(part1.Top + part1.Height, 50.0);
    const int memoIndex = 1;
    QVERIFY(!part1.Texts[memoIndex].isEmpty());
    // Joining the two parts with a newline must rebuild the memo exactly. A line dropped at the
    // cut, or printed on both sides of it, breaks the equality.
    QCOMPARE(part1.Texts[memoIndex] + u'\n' + part2.Texts[memoIndex], lines.join(u'\n'));
    // The amount prints with the first part only.
    QCOMPARE(doc->TextOf(part1, 0, 1), QStringLiteral("2,00"));
    QCOMPARE(doc->TextOf(part2, 0, 2), QString());
    // The continued part starts right under the repeated page header: 5 + 10 = 15 mm.
    QCOMPARE(part2.Top, 15.0);
    // Long words in a narrow box are wrapped within the width.
    for (const QString &line : WrapText(memo.Font, QStringLiteral("uma frase bastante longa para a caixa estreita"), 15))
        QVERIFY2(TextWidthMm(memo.Font, line) <= 15.0 + 1e-6, qPrintable(line));
}

// A band's BeforePrint may show, hide or change the elements of any band: the bands placed
// after it are laid out as they now are, also when the same band was placed before.
void TestLayout::bandsFollowWhatBeforePrintChanged_data()
{
    QTest::addColumn<QString>("groups");     // one letter per row: its group
    QTest::addColumn<QString>("stretching"); // the groups whose header shows the rows' memo
    QTest::addColumn<QString>("wrapping");   // the groups whose header wraps the memo, else it is cut
    QTest::newRow("the memo shown from the second group on") << "AB" << "B" << "AB";
    QTest::newRow("the memo hidden again in the third group") << "ABC" << "B" << "ABC";
    QTest::newRow("the memo shown in every group") << "AAB" << "AB" << "AB";
    QTest::newRow("the memo wrapped only in the second group") << "AB" << "AB" << "B";
    QTest::newRow("no group shows the memo") << "AB" << "" << "AB";
}

void TestLayout::bandsFollowWhatBeforePrintChanged()
{
    QFETCH(QString, groups);
    QFETCH(QString, stretching);
    QFETCH(QString, wrapping);
    TReport r;
    fixture::BuildSmallReport(r);
    // A 120 mm tall paper fits every case on one page, so band heights compare without any splits.
    r.PaperSize = QSizeF(100, 120); // every band on the first page
    auto &memo = r.Detail().Add<TDBText>(QStringLiteral("dbMemo"));
    memo.DataField = QStringLiteral("MEMO");
    memo.Left = 0, memo.Top = 0.5, memo.Width = 38, memo.Height = 4;
    // Stretch is set without WordWrap; each group's header decides the wrapping in BeforePrint.
    memo.Stretch = true;
    TMemoryPipeline rows;
    rows.Fields = QStringList{QStringLiteral("GRP"), QStringLiteral("VAL"), QStringLiteral("MEMO")};
    for (int i = 0; i < groups.size(); ++i)
        rows.Rows.push_back({QString(groups[i]), double(i + 1), QStringLiteral("um\ndois")});
    // Runs before each group's rows and reads field 0, GRP, of the current row. What it sets holds
    // for the details until the next group's header changes it. That is why a hidden or unwrapped
    // later group must shrink its bands back to 5 mm.
    r.Groups().front()->Header.BeforePrint = [&] {
        const QString group = rows.Value(0).toString();
        memo.Visible = stretching.contains(group);
        memo.WordWrap = wrapping.contains(group);
    };
    auto doc = layOut(r, rows);
    QCOMPARE(doc->PageCount(), 1);
    const double twoLines = memo.Top + 2 * LineHeightMm(memo.Font) + (5.0 - memo.Top - memo.Height);
    for (const TPage &page : doc->Pages())
        for (const TPlacedBand &b : page.Bands) {
            if (b.Band->Kind != TBandKind::Detail)
                continue;
            // b.Row is the detail's row index, which also indexes the groups string, since one
            // letter is one row.
            const QString group = groups[b.Row];
            // A memo stretches its band only when it is both visible and wrapped. Unwrapped, it is
            // cut to its box and the band stays 5 mm.
            const bool stretched = stretching.contains(group) && wrapping.contains(group);
            QCOMPARE(b.Height, stretched ? twoLines : 5.0);
        }
}

void TestLayout::rowAtPoint_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("band"); // as fixture::Describe names it on that page
    QTest::addColumn<double>("down");  // how far down the band, as a share of its height
    QTest::addColumn<double>("x");     // mm from the paper's left edge
    QTest::addColumn<int>("row");      // -1 for none
    QTest::newRow("middle of the first detail") << 1 << "D0" << 0.5 << 50.0 << 0;
    QTest::newRow("a detail's top edge is its own") << 1 << "D1" << 0.0 << 50.0 << 1;
    QTest::newRow("a detail's bottom edge is the next band's") << 1 << "D0" << 1.0 << 50.0 << 1;
    QTest::newRow("low in a stretched detail, below its amount") << 1 << "D1" << 0.9 << 20.0 << 1;
    QTest::newRow("the detail after a group change") << 1 << "D2" << 0.5 << 10.0 << 2;
    QTest::newRow("just inside the left margin's edge") << 1 << "D2" << 0.5 << 5.0 << 2;
    QTest::newRow("left margin beside a detail") << 1 << "D0" << 0.5 << 4.9 << -1;
    QTest::newRow("right margin beside a detail") << 1 << "D0" << 0.5 << 95.0 << -1;
    QTest::newRow("page header's title") << 1 << "PH" << 0.5 << 10.0 << -1;
    QTest::newRow("group header") << 1 << "GH0" << 0.5 << 10.0 << -1;
    QTest::newRow("group header of the next group") << 1 << "GH2" << 0.5 << 10.0 << -1;
    QTest::newRow("group footer") << 1 << "GF1" << 0.5 << 50.0 << -1;
    QTest::newRow("page footer") << 1 << "PF" << 0.5 << 60.0 << -1;
    QTest::newRow("above the page header, in the top margin") << 1 << "PH" << -0.2 << 10.0 << -1;
    QTest::newRow("first part of a detail split at the page's end") << 1 << "D2" << 0.9 << 50.0 << 2;
    QTest::newRow("continued part of a split detail on the next page") << 2 << "D2+" << 0.5 << 10.0 << 2;
    QTest::newRow("a row of the second page") << 2 << "D3" << 0.5 << 50.0 << 3;
    QTest::newRow("summary") << 2 << "S" << 0.5 << 10.0 << -1;
    QTest::newRow("gap between the summary and the page footer") << 2 << "S" << 1.5 << 10.0 << -1;
    QTest::newRow("a page before the first") << 0 << "D0" << 0.5 << 50.0 << -1;
    QTest::newRow("a page after the last") << 3 << "D3" << 0.5 << 50.0 << -1;
}

// A point of a page falls on the row of the detail band that printed there; headers,
// footers, the summary, margins and gaps belong to no row.
void TestLayout::rowAtPoint()
{
    QFETCH(int, page);
    QFETCH(QString, band);
    QFETCH(double, down);
    QFETCH(double, x);
    QFETCH(int, row);
    TReport r;
    fixture::BuildSmallReport(r);
    auto &memo = r.Detail().Add<TDBText>(QStringLiteral("dbMemo"));
    memo.DataField = QStringLiteral("MEMO");
    memo.Left = 0, memo.Top = 0.5, memo.Width = 38, memo.Height = 4;
    // Row 1's two-line memo stretches D1; the "low in a stretched detail" case probes below its
    // amount.
    memo.WordWrap = memo.Stretch = true;
    TMemoryPipeline rows;
    rows.Fields = QStringList{QStringLiteral("GRP"), QStringLiteral("VAL"), QStringLiteral("MEMO")};
    // Row 2's six-line memo is too tall for what remains of page 1, so D2 splits and continues as
    // D2+ on page 2.
    QStringList many;
    for (int i = 1; i <= 6; ++i)
        many << QStringLiteral("linha %1").arg(i);
    rows.Rows.push_back({QStringLiteral("A"), 1.0, QStringLiteral("curta")});
    rows.Rows.push_back({QStringLiteral("A"), 2.0, QStringLiteral("uma\nduas")});
    rows.Rows.push_back({QStringLiteral("B"), 3.0, many.join(u'\n')});
    rows.Rows.push_back({QStringLiteral("B"), 4.0, QStringLiteral("curta")});
    auto doc = layOut(r, rows);
    QCOMPARE(doc->PageCount(), 2);
    QCOMPARE(fixture::Describe(doc->Pages()[0]), QStringLiteral("PH GH0 D0 D1 GF1 GH2 D2 PF"));
    QCOMPARE(fixture::Describe(doc->Pages()[1]), QStringLiteral("PH D2+ D3 GF3 S PF"));

    // the band named on its page (on the nearest page for one outside the report)
    const TPage &onPage = doc->Pages()[size_t(std::clamp(page, 1, doc->PageCount()) - 1)];
    const TPlacedBand *placed = nullptr;
    for (const TPlacedBand &b : onPage.Bands)
        if (fixture::Describe(TPage{{b}}) == band)
            placed = &b;
    QVERIFY2(placed, qPrintable(band));
    // down scales the band's height: 0 is its top edge and 1 its bottom edge, which is the next
    // band's top. A negative value such as -0.2 lies above the band.
    const QPointF point(x, placed->Top + down * placed->Height);
    const std::optional<int> found = doc->RowAt(page, point);
    // value_or maps "no row" to -1, the marker the data uses.
    QCOMPARE(found.value_or(-1), row);
}

void TestLayout::pageDescription_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first page") << 1 << QStringLiteral("Página 1 de 3");
    QTest::newRow("middle page") << 2 << QStringLiteral("Página 2 de 3");
    QTest::newRow("last page") << 3 << QStringLiteral("Página 3 de 3");
}

void TestLayout::pageDescription()
{
    QFETCH(int, page);
    QFETCH(QString, expected);
    TReport r;
    fixture::BuildSmallReport(r);
    // Twelve rows in two groups need three pages with the seven-band body: GH0 and D0 to D5; then
    // GF5, GH6 and D6 to D10; then D11, GF11 and S. Hence "de 3" in every expected text.
    TMemoryPipeline rows = rowsOf(QStringLiteral("AAAAAABBBBBB"));
    auto doc = layOut(r, rows);
    QCOMPARE(doc->PageCount(), 3);
    // The fixture's report holds an element named svPage; the cast relies on it being a system
    // variable.
    auto *variable = static_cast<const TSystemVariable *>(r.FindElement(QStringLiteral("svPage")));
    QCOMPARE(doc->SystemVariableText(*variable, page), expected);
    // An element made here and never placed in the report still gets its text from the document.
    // It shows the moment fixed in layOut, formatted with the pt_BR default.
    TSystemVariable when(QStringLiteral("svWhen"));
    when.VarType = TVarType::PrintDateTime;
    QCOMPARE(doc->SystemVariableText(when, page), QStringLiteral("05/03/2024 14:30"));
}

void TestLayout::numberFormat_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    // Sections are split by ';': the first for positives, the second for negatives and an optional
    // third for zero. The section is chosen after rounding, so -0.001 and 0.004 count as zero.
    const QString money = QStringLiteral("#,0.00;-#,0.00");
    QTest::newRow("three decimals print with two") << money << 33.333 << "pt_BR" << "33,33";
    QTest::newRow("thousands grouped with the locale's dot") << money << 1234567.891 << "pt_BR" << "1.234.567,89";
    QTest::newRow("negative with a leading minus") << money << -1234.5 << "pt_BR" << "-1.234,50";
    QTest::newRow("zero keeps its decimals") << money << 0.0 << "pt_BR" << "0,00";
    QTest::newRow("a negative that rounds to zero has no minus") << money << -0.001 << "pt_BR" << "0,00";
    // 0.125 is an exact binary half and rounds up to 0,13. The 1.005 below is stored just under
    // its decimal value, yet it must still round as written, to 1,01.
    QTest::newRow("an exact half rounds away from zero") << money << 0.125 << "pt_BR" << "0,13";
    QTest::newRow("a negative half rounds away from zero") << money << -12.125 << "pt_BR" << "-12,13";
    QTest::newRow("other locale, other separators") << money << 1234.5 << "en_US" << "1,234.50";
    QTest::newRow("one section: minus in front") << QStringLiteral("0.0") << -2.25 << "pt_BR" << "-2,3";
    QTest::newRow("optional decimals dropped") << QStringLiteral("#,##0.##") << 1500.0 << "pt_BR" << "1.500";
    QTest::newRow("literal text around the digits") << QStringLiteral("0.00 %") << 12.5 << "pt_BR" << "12,50 %";
    QTest::newRow("the last digit of a large amount") << money << 3756415863992.6147 << "pt_BR" << "3.756.415.863.992,61";
    QTest::newRow("a half that binary scaling would lose") << money << 1.005 << "pt_BR" << "1,01";
    QTest::newRow("beyond 64-bit integers") << money << 1e20 << "pt_BR" << "100.000.000.000.000.000.000,00";
    // 999999.995 carries through every digit, so 999.999 becomes 1.000.000 and gains a group.
    QTest::newRow("a carry that adds a digit and a group") << money << 999999.995 << "pt_BR" << "1.000.000,00";
    QTest::newRow("a negative carry") << money << -9.999 << "pt_BR" << "-10,00";
    QTest::newRow("no decimals, half rounded up") << QStringLiteral("#,0") << 1234.5 << "pt_BR" << "1.235";
    QTest::newRow("no decimals, negative grouped") << QStringLiteral("#,0;(#,0)") << -1234567.0 << "pt_BR" << "(1.234.567)";
    QTest::newRow("the zero section") << QStringLiteral("0.00;-0.00;\"nada\"") << 0.004 << "pt_BR" << "nada";
    // An empty third section is not used for zero: -0.004 rounds to zero and prints with the first
    // section, without a minus.
    QTest::newRow("an empty zero section keeps the first") << QStringLiteral("0.00;-0.00;") << -0.004 << "pt_BR" << "0,00";
    QTest::newRow("whole digits padded") << QStringLiteral("000.0") << 5.0 << "pt_BR" << "005,0";
    // With no '0' before the point, a value below one prints no whole digit.
    QTest::newRow("no whole digit asked for") << QStringLiteral("#.00") << 0.5 << "pt_BR" << ",50";
    QTest::newRow("a huge value, every group") << money << std::ldexp(1.0, 100) << "pt_BR"
                                              << "1.267.650.600.228.229.401.496.703.205.376,00";
    QTest::newRow("a tiny value") << money << 1e-300 << "pt_BR" << "0,00";
    // Forty decimals exceed a double's precision. The digits beyond what 0.1 is written as come
    // out as zeros, not as its binary expansion.
    QTest::newRow("more decimals than a double has") << QStringLiteral("0.") + QStringLiteral("0").repeated(40) << 0.1 << "pt_BR"
                                                    << QStringLiteral("0,1") + QStringLiteral("0").repeated(39);
    // The Swiss German group separator is a typographic apostrophe and is taken whole from the
    // locale.
    QTest::newRow("a separator of two characters") << money << 1234567.5 << "de_CH" << "1’234’567.50";
}

void TestLayout::numberFormat()
{
    QFETCH(QString, picture);
    QFETCH(double, value);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QCOMPARE(FormatFloat(picture, value, QLocale(locale)), expected);
}

void TestLayout::unknownFieldIsAnError()
{
    TReport r;
    fixture::BuildSmallReport(r);
    TMemoryPipeline rows;
    // The pipeline offers only GRP, so a field the report reads is absent, and Produce must throw
    // EReportError.
    rows.Fields = QStringList{QStringLiteral("GRP")};
    rows.Rows.push_back({QStringLiteral("A")});
    r.DataPipeline = &rows;
    QVERIFY_THROWS_EXCEPTION(EReportError, r.Produce());
}

void TestLayout::elementKindOfItsOwn()
{
    TReport r;
    fixture::BuildSmallReport(r);
    auto &stamp = r.Detail().Add<TStamp>(QStringLiteral("stamp"));
    stamp.DataField = QStringLiteral("GRP");
    stamp.Width = 20, stamp.Height = 4;
    // Lower-case groups show that what prints comes from PrintedText, not from the raw field
    // value.
    TMemoryPipeline rows = rowsOf(QStringLiteral("ab"));
    auto doc = layOut(r, rows);
    // its field is read for it, row by row, and it draws what it prints
    QStringList drawn;
    // DrawingOf gives page 1's drawn items. Only the stamp draws in red, so the list holds exactly
    // its texts, one per detail.
    for (const TDrawnItem &item : DrawingOf(*doc, 1))
        if (const auto *text = std::get_if<TDrawnText>(&item); text && text->Color == Qt::red)
            drawn << text->Text;
    QCOMPARE(drawn, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // and the table has its text on the detail's lines, before the value to its right
    QStringList tabled;
    for (const TTableRow &row : TableOf(*doc).Rows)
        if (row.Kind == TTableRowKind::Detail)
            tabled << row.Cells[0].Text;
    // A detail's table line joins its texts left to right, separated by a space: the stamp first,
    // then the amount formatted in pt_BR.
    QCOMPARE(tabled, (QStringList{QStringLiteral("A 1,00"), QStringLiteral("B 2,00")}));
}

// Rows handed over by a reading thread while the report is laid out: the same pages and sums as
// the rows held in memory, however they are split into chunks; what the reader kept beside the
// rows is complete when the summary band runs; every row can be taken afterwards, in order. A
// failure of the reading, wherever it comes, fails the layout with the reading's own message.
void TestLayout::rowsArrivingFromAnotherThread_data()
{
    QTest::addColumn<QString>("groups");
    QTest::addColumn<int>("chunk");
    // the reading fails before the row of this index is handed over (0: before the fields are
    // known); -1: it does not fail
    QTest::addColumn<int>("failAt");
    QTest::newRow("one row at a time across a page break") << "AAAAAAAAAA" << 1 << -1;
    QTest::newRow("chunks that split groups") << "AABBBCCCD" << 4 << -1;
    QTest::newRow("every row in one chunk") << "AABB" << 100 << -1;
    QTest::newRow("no rows") << "" << 1 << -1;
    QTest::newRow("a failure mid-reading") << "AAAAAAAAAA" << 2 << 5;
    QTest::newRow("a failure after the fields, before any row") << "AAAA" << 2 << 1000;
    QTest::newRow("a failure before the fields are known") << "AAAA" << 2 << 0;
}

void TestLayout::rowsArrivingFromAnotherThread()
{
    QFETCH(QString, groups);
    QFETCH(int, chunk);
    QFETCH(int, failAt);
    TReport r;
    fixture::BuildSmallReport(r);
    // Written by the reader thread. The summary's BeforePrint records its size, which shows
    // whether every row was handed over before the summary printed.
    std::vector<double> kept; // what the reader keeps beside the rows, as the summary's rows
    qsizetype keptAtSummary = -1;
    // The in-memory layout below also runs this, which is why kept and keptAtSummary are reset
    // before the reader starts.
    r.Summary().BeforePrint = [&] { keptAtSummary = qsizetype(kept.size()); };
    const TMemoryPipeline all = rowsOf(groups);
    TMemoryPipeline inMemory = all;
    // The same report laid out from memory gives the pages and sums the threaded run must
    // reproduce.
    const QStringList expected = pagesAndSums(*layOut(r, inMemory));

    TIncomingPipeline incoming;
    // failAt 1000 means "after the fields, before any row": it becomes index 0, while the failAt >
    // 0 test below still takes the failing path. With failAt 5 and chunk 2, rows 0 to 3 arrive in
    // two chunks. Row 4 is kept but never handed over, and the failure comes before row 5.
    const qsizetype failBefore = failAt == 1000 ? 0 : failAt; // the row the failure comes before
    kept.clear();
    keptAtSummary = -1;
    // The reader runs while layOut below reads from incoming on this thread. Every path ends
    // either in Fail or in Add followed by Finish.
    std::thread reader([&] {
        const auto failure = std::make_exception_ptr(EReportError(QStringLiteral("A leitura falhou.")));
        if (failAt == 0)
            return incoming.Fail(failure);
        incoming.SetFields(all.Fields);
        std::vector<std::vector<QVariant>> rows;
        for (size_t i = 0; i < all.Rows.size(); ++i) {
            if (failAt > 0 && qsizetype(i) == failBefore)
                return incoming.Fail(failure);
            kept.push_back(all.Rows[i][1].toDouble());
            rows.push_back(all.Rows[i]);
            // A full chunk is handed over and a fresh vector started. yield gives the layout
            // thread a chance to consume between chunks, so reading and layout interleave.
            if (rows.size() == size_t(chunk)) {
                incoming.Add(std::move(rows));
                rows = {};
                std::this_thread::yield();
            }
        }
        // Reached only when failAt lies beyond the last row: the reading fails after every row was
        // read.
        if (failAt > 0)
            return incoming.Fail(failure);
        // The last, partly filled chunk goes over, possibly empty, before Finish marks the end.
        incoming.Add(std::move(rows));
        incoming.Finish();
    });
    QString failed;
    QStringList actual;
    try {
        actual = pagesAndSums(*layOut(r, incoming));
    } catch (const EReportError &e) {
        failed = e.Message();
    }
    // Joined before any check, so neither kept nor the pipeline is still being written when
    // compared.
    reader.join();
    if (failAt >= 0) {
        QCOMPARE(failed, QStringLiteral("A leitura falhou."));
        // On failure the summary never ran, and the rows cannot be taken afterwards either.
        QCOMPARE(keptAtSummary, -1);
        QVERIFY_THROWS_EXCEPTION(EReportError, incoming.TakeAll());
        return;
    }
    QCOMPARE(failed, QString());
    QCOMPARE(actual, expected);
    QCOMPARE(keptAtSummary, all.Rows.empty() ? -1 : qsizetype(all.Rows.size())); // no rows: no summary
    const TMemoryPipeline taken = incoming.TakeAll();
    QCOMPARE(taken.Fields, all.Fields);
    QVERIFY(taken.Rows == all.Rows);
    // taken out: the pipeline reads as empty now
    incoming.First();
    QVERIFY(incoming.Eof());
}

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
