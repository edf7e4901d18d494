// The outputs besides the printer and PDF: the spreadsheet read back by an independent reader,
// the rich text parsed, the archive written, reopened and compared page by page with what the
// report drew, and each of them chosen through the print dialog's seam.

#include "ReportFixture.h"
#include "TestSupport.h"

#include "platform/report/Archive.h"
#include "platform/report/Drawing.h"
#include "platform/report/Printing.h"
#include "platform/report/ReportTable.h"
#include "platform/report/RtfWriter.h"
#include "platform/report/Viewer.h"
#include "platform/report/XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

using namespace report;

// Every test starts from the report and rows init builds; m_dir lives as long as the object, so
// all written files share one temporary folder.
class TestFormats : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void spreadsheetKeepsNumbersAndDates();
    void spreadsheetTextsAsWritten_data();
    void spreadsheetTextsAsWritten();
    void richTextHasTablesFontsAndAccents();
    void richTextColumnsOfWordsGiveWay_data();
    void richTextColumnsOfWordsGiveWay();
    void richTextEscapesEachText_data();
    void richTextEscapesEachText();
    void tableLinesAndColumns_data();
    void tableLinesAndColumns();
    void manyPagesKeepTheirOrder_data();
    void manyPagesKeepTheirOrder();
    void archiveReopensAsDrawn();
    void damagedArchives_data();
    void damagedArchives();
    void archiveWriterRefusesTextsNoPageHolds_data();
    void archiveWriterRefusesTextsNoPageHolds();
    void archiveKeepsEachTextsFont_data();
    void archiveKeepsEachTextsFont();
    void printDialogOutputs_data();
    void printDialogOutputs();
    void printDialogFileFailures_data();
    void printDialogFileFailures();

private:
    static QByteArray withLongText(const QByteArray &archive);

    QTemporaryDir m_dir;
    // The report's DataPipeline points at these rows, so they must outlive m_report; cleanup
    // resets them in that order.
    std::unique_ptr<TMemoryPipeline> m_rows;
    std::unique_ptr<TReport> m_report;
};

void TestFormats::init()
{
    testsupport::UseBrazilianLocale();
    m_rows = std::make_unique<TMemoryPipeline>();
    // Fields by position: 0 GRP, 1 VAL, 2 NOME, 3 COD, 4 DT; tests change a cell by index, as
    // Rows[0][2] for the first name.
    m_rows->Fields = {QStringLiteral("GRP"), QStringLiteral("VAL"), QStringLiteral("NOME"), QStringLiteral("COD"),
                      QStringLiteral("DT")};
    // Group A has two rows summing to 33.333 - 1234.5 = -1201.167, group B four summing to 100;
    // "Épsilon" carries a letter beyond ASCII.
    const struct {
        const char *grp;
        double val;
        const char *nome;
        int cod;
        QDate dt;
    } rows[] = {{"A", 33.333, "Alfa", 101, QDate(2024, 3, 5)},     {"A", -1234.5, "Beta", 102, QDate(2024, 3, 6)},
                {"B", 10, "Gama", 103, QDate(2024, 3, 7)},          {"B", 20, "Delta", 104, QDate(2024, 3, 8)},
                {"B", 30, "Épsilon", 105, QDate(2024, 3, 9)},       {"B", 40, "Zeta", 106, QDate(2024, 3, 10)}};
    m_rows->Rows.clear();
    for (const auto &r : rows)
        m_rows->Rows.push_back({QString::fromUtf8(r.grp), r.val, QString::fromUtf8(r.nome), qlonglong(r.cod), r.dt});
    m_report = std::make_unique<TReport>();
    fixture::BuildSmallReport(*m_report);
    m_report->DataPipeline = m_rows.get();
    // Besides the fixture's value, the detail gets code (0 to 10 mm), name (11 to 39) and date (72
    // to 90), so the table's columns come out as code, name, value, date.
    auto &code = m_report->Detail().Add<TDBText>(QStringLiteral("dbCod"));
    code.DataField = QStringLiteral("COD");
    code.Width = 10, code.Height = 4, code.Alignment = TAlignment::Right;
    auto &name = m_report->Detail().Add<TDBText>(QStringLiteral("dbNome"));
    name.DataField = QStringLiteral("NOME");
    name.Left = 11, name.Width = 28, name.Height = 4;
    auto &date = m_report->Detail().Add<TDBText>(QStringLiteral("dbData"));
    date.DataField = QStringLiteral("DT");
    date.Left = 72, date.Width = 18, date.Height = 4;
    // The group's key is bold, which the rich text's group heading shows.
    static_cast<TDBText *>(m_report->FindElement(QStringLiteral("dbGroup")))->Font.setBold(true);
    // the header also draws a picture and a check box, which the archive must keep
    auto &logo = m_report->PageHeader().Add<TImage>(QStringLiteral("imgLogo"));
    logo.Left = 70, logo.Width = 10, logo.Height = 5;
    logo.Picture = QImage(8, 4, QImage::Format_RGB32);
    logo.Picture.fill(QColor(200, 30, 30));
    auto &box = m_report->PageHeader().Add<TCheckBox>(QStringLiteral("ckRede"));
    box.Left = 82, box.Width = 4, box.Height = 4, box.Checked = true;
}

void TestFormats::cleanup()
{
    // Cleared so a later test's printing never reaches this test's seam and the references it
    // captured.
    SetPrintSetupSeam({});
    m_report.reset();
    m_rows.reset();
    // Printing must leave no top-level window open.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestFormats::spreadsheetKeepsNumbersAndDates()
{
    const QString file = m_dir.filePath(QStringLiteral("lista.xlsx"));
    TSpreadsheetSettings settings;
    settings.Author = QStringLiteral("Curva ABC");
    settings.Title = QStringLiteral("Lista");
    settings.WorksheetName = QStringLiteral("Lista: março/2024"); // ':' and '/' cannot name a sheet
    // a band's figures as a sheet of their own, under a name the first sheet already has
    m_report->Summary().DataSheet = [] {
        // The data sheet asks for the very name the main sheet ends up with, so the reader below
        // finds it as "Lista_ março_2024 (2)"; the empty QVariant gives an empty cell, read as
        // nothing after the tab.
        return TDataSheet{QStringLiteral("Lista_ março_2024"),
                          {QStringLiteral("Grupo"), QStringLiteral("Participação no total das listas")},
                          {{{QStringLiteral("A"), {}}, {0.125, QStringLiteral("0.0%")}},
                           {{QStringLiteral("Sem grupo"), {}}, {QVariant(), QStringLiteral("0.0%")}}}};
    };
    WriteXlsx(*m_report->Produce(), file, settings);
    const QStringList lines = testsupport::ReadXlsx(file);
    // The reader's first line starts with "error" when it could not read the file.
    QVERIFY2(!lines.isEmpty() && !lines[0].startsWith(QStringLiteral("error")), qPrintable(lines.join(u'\n')));
    // The sheet name, with ':' and '/' replaced by '_'.
    QVERIFY(lines.contains(QStringLiteral("sheet\tLista_ março_2024")));
    QVERIFY(lines.contains(QStringLiteral("title\tLista")));
    // The settings give no subject; "Report" is what the writer puts there unasked.
    QVERIFY(lines.contains(QStringLiteral("subject\tReport")));
    QVERIFY(lines.contains(QStringLiteral("creator\tCurva ABC")));

    // Each cell the reader gives is type|value|format, with s for text, n for number and d for
    // date.
    std::vector<QStringList> rows;
    for (const QString &line : lines)
        if (line.startsWith(QStringLiteral("row\t")))
            rows.push_back(line.mid(4).split(u'\t'));
    // A row the reader ends early gives an empty cell instead of an out-of-range read.
    auto cell = [&](size_t row, int column) { return column < rows[row].size() ? rows[row][column] : QString(); };
    // the header line, per group a heading, its rows and its sum, then the summary
    QCOMPARE(rows.size(), size_t(1 + 2 + 6 + 2 + 1));
    QCOMPARE(cell(0, 0), QStringLiteral("s|Lista de teste: Sim|General"));
    QCOMPARE(cell(1, 0), QStringLiteral("s|A|General"));
    // The report's "#,0.00;-#,0.00" as the spreadsheet writes it, checked directly at the end. In
    // the first detail row the code is a number with format 0, the value the number itself rather
    // than its shown text, and the date a date-time with a day-first format.
    const QString amount = QStringLiteral("#,##0.00;-#,##0.00");
    // columns: code, name, value, date
    QCOMPARE(rows[2], (QStringList{QStringLiteral("n|101|0"), QStringLiteral("s|Alfa|General"),
                                   QStringLiteral("n|33.333|") + amount, QStringLiteral("d|2024-03-05 00:00:00|dd/mm/yyyy")}));
    QCOMPARE(cell(3, 2), QStringLiteral("n|-1234.5|") + amount);
    const QStringList sumA = cell(4, 2).split(u'|');
    QCOMPARE(sumA.value(0), QStringLiteral("n"));
    // 33.333 + (-1234.5) = -1201.167, compared loosely since the sum is a floating-point result.
    QVERIFY(qFuzzyCompare(sumA.value(1).toDouble(), -1201.167));
    QCOMPARE(sumA.value(2), amount);
    QCOMPARE(cell(5, 0), QStringLiteral("s|B|General"));
    QCOMPARE(cell(8, 1), QStringLiteral("s|Épsilon|General"));
    // Group B's sum, 10 + 20 + 30 + 40 = 100.
    QCOMPARE(cell(10, 2), QStringLiteral("n|100|") + amount);
    QCOMPARE(cell(11, 0), QStringLiteral("s|Fim|General"));

    // every column is as wide as its widest text; the header's line of one text runs on over
    // the empty cells beside it instead of widening the first column
    QMap<QString, double> width;
    for (const QString &line : lines)
        if (line.startsWith(QStringLiteral("width\t")))
            width[line.section(u'\t', 1, 1)] = line.section(u'\t', 2, 2).toDouble();
    const QString letters = QStringLiteral("ABCD");
    // Row 0, the header line, is left out because its text may run past column A.
    for (size_t r = 1; r < rows.size(); ++r)
        for (int c = 0; c < 4; ++c)
            if (cell(r, c).startsWith(QStringLiteral("s|")))
                QVERIFY2(width.value(letters[c]) >= cell(r, c).section(u'|', 1, 1).size(), qPrintable(rows[r].join(u' ')));
    // Column A stays narrower than the header's 19 characters.
    QVERIFY(width.value(QStringLiteral("A")) < QStringLiteral("Lista de teste: Sim").size());
    // Widths are checked against the texts as shown in Brazilian form: nine characters for the
    // amount, ten for the date.
    QVERIFY(width.value(QStringLiteral("C")) >= QStringLiteral("-1.234,50").size());
    QVERIFY(width.value(QStringLiteral("D")) >= QStringLiteral("05/03/2024").size());

    // The second sheet, opened by name; the reader also lists both sheet names in order.
    const QStringList figures = testsupport::ReadXlsx(file, QStringLiteral("Lista_ março_2024 (2)"));
    QVERIFY2(figures.contains(QStringLiteral("sheets\tLista_ março_2024\tLista_ março_2024 (2)")), qPrintable(figures.join(u'\n')));
    QCOMPARE(figures.filter(QRegularExpression(QStringLiteral("^row\t"))),
             (QStringList{QStringLiteral("row\ts|Grupo|General\ts|Participação no total das listas|General"),
                          QStringLiteral("row\ts|A|General\tn|0.125|0.0%"), QStringLiteral("row\ts|Sem grupo|General\t")}));
    // Exactly one width line for column B, at least as wide as its 33-character heading.
    const QStringList widthB = figures.filter(QRegularExpression(QStringLiteral("^width\tB\t")));
    QVERIFY(widthB.size() == 1
            && widthB[0].section(u'\t', 2, 2).toDouble() >= QStringLiteral("Participação no total das listas").size());

    QCOMPARE(SpreadsheetNumberFormat(QStringLiteral("#,0.00;-#,0.00")), amount);
    // A format with no thousands grouping passes through unchanged.
    QCOMPARE(SpreadsheetNumberFormat(QStringLiteral("0.000")), QStringLiteral("0.000"));
    // A missing folder makes the write fail, and no file appears there.
    QVERIFY_THROWS_EXCEPTION(EReportError, WriteXlsx(*m_report->Produce(), m_dir.filePath(QStringLiteral("no/such/x.xlsx")), settings));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("no/such/x.xlsx"))));
}

// Each text goes into the sheet as its own UTF-8, whatever the text before it held.
void TestFormats::spreadsheetTextsAsWritten_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("read");
    QTest::newRow("Latin-1 letters") << QStringLiteral("Razão É ü ÿ") << QStringLiteral("Razão É ü ÿ");
    QTest::newRow("beyond Latin-1") << QStringLiteral("€ → ✓ Ωmega") << QStringLiteral("€ → ✓ Ωmega");
    QTest::newRow("a character of two UTF-16 units") << QStringLiteral("x\U0001F600y") << QStringLiteral("x\U0001F600y");
    // a lone surrogate is the replacement character, and the next text starts afresh
    QTest::newRow("a lone surrogate at the end") << QStringLiteral("Alfa") + QChar(0xD83D) << QStringLiteral("Alfa\uFFFD");
    QTest::newRow("a lone low surrogate first") << QChar(0xDE00) + QStringLiteral("Alfa") << QStringLiteral("\uFFFDAlfa");
    QTest::newRow("markup characters") << QStringLiteral("<a & \"b\">") << QStringLiteral("<a & \"b\">");
    // 40,000 characters are cut to 32,767: all 20,000 é and 12,767 x, counted in characters, not
    // in UTF-8 bytes.
    QTest::newRow("longer than a cell holds, cut")
        << QString(20000, u'é') + QString(20000, u'x') << QString(20000, u'é') + QString(12767, u'x');
}

void TestFormats::spreadsheetTextsAsWritten()
{
    QFETCH(QString, name);
    QFETCH(QString, read);
    // The first row's name gets the row's text, and the second row's a fixed text checked after
    // it.
    m_rows->Rows[0][2] = name;
    m_rows->Rows[1][2] = QStringLiteral("Beta ✓");
    const QString file = m_dir.filePath(QStringLiteral("textos.xlsx"));
    WriteXlsx(*m_report->Produce(), file, TSpreadsheetSettings{});
    const QStringList lines = testsupport::ReadXlsx(file);
    QStringList names;
    // Field 2 of a row line is its second cell, the name.
    for (const QString &line : lines)
        if (line.startsWith(QStringLiteral("row\t")))
            names << line.section(u'\t', 2, 2);
    QVERIFY2(names.size() > 3, qPrintable(lines.join(u'\n').left(2000)));
    // The reader's rows are the header line, group A's heading, then the first detail row, so
    // index 2 is the first name and 3 the second.
    QCOMPARE(names[2], QStringLiteral("s|%1|General").arg(read));
    QCOMPARE(names[3], QStringLiteral("s|Beta ✓|General"));
}

void TestFormats::richTextHasTablesFontsAndAccents()
{
    // headings under each group's title, each aligned in the report its own way
    TBand &groupHeader = m_report->Groups()[0]->Header;
    // A taller group header, its headings 5 mm below the group key.
    groupHeader.Height = 10;
    auto &codeHeading = groupHeader.Add<TLabel>(QStringLiteral("lbCod"));
    codeHeading.Caption = QStringLiteral("Código");
    codeHeading.Top = 5, codeHeading.Width = 10, codeHeading.Height = 4;
    auto &nameHeading = groupHeader.Add<TLabel>(QStringLiteral("lbNome"));
    nameHeading.Caption = QStringLiteral("Nome");
    nameHeading.Left = 11, nameHeading.Top = 5, nameHeading.Width = 28, nameHeading.Height = 4;
    // Right-aligned in the report, yet the RTF below aligns it left like the names beneath it.
    nameHeading.Alignment = TAlignment::Right;
    const QByteArray rtf = RtfOf(*m_report->Produce(), TRtfSettings{});
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0"));
    QVERIFY(rtf.contains("{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"));
    // braces balance outside escapes
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
            continue;
        }
        depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
        QVERIFY(depth >= 0);
    }
    QCOMPARE(depth, 0);
    for (char c : rtf)
        QVERIFY2(uchar(c) < 0x80, "RTF is 7-bit");
    // the header line as a paragraph, then a table row per printed line
    QVERIFY(rtf.contains("\\pard\\plain\\ql\\f0\\fs20 Lista de teste: Sim\\par"));
    // Per group a heading row and a row of column headings, then 6 details, 2 sums and 1 summary:
    // 13 rows, each opened by \trowd and closed by \row.
    QCOMPARE(rtf.count("\\row"), 2 * 2 + 6 + 2 + 1);
    QCOMPARE(rtf.count("\\trowd"), 2 * 2 + 6 + 2 + 1);
    // a heading stands as its column's data: the codes' to the right, the names' to the left
    QVERIFY(rtf.contains("\\intbl\\qr\\f0\\fs20 C\\'f3digo\\cell"));
    QVERIFY(rtf.contains("\\intbl\\ql\\f0\\fs20 Nome\\cell"));
    // columns widen to their texts ("Código" at 10 points is wider than the 11 mm the codes
    // have in the report) and the table stays within the printable width of 90 mm
    QList<int> edges;
    // \cellx values are right edges in twips, 1440 to the inch: 12 mm is about 680 twips, and 90
    // mm rounds to 5102.
    for (const QRegularExpressionMatch &m : QRegularExpression(QStringLiteral("\\\\cellx(\\d+)")).globalMatch(QString::fromLatin1(rtf)))
        edges << m.captured(1).toInt();
    QVERIFY(!edges.isEmpty());
    QVERIFY2(edges.first() > 12 * 1440 / 25.4, qPrintable(QString::number(edges.first())));
    QVERIFY(*std::max_element(edges.begin(), edges.end()) <= std::lround(90 * 1440 / 25.4));
    // a group's heading runs across its row, in bold, in the default font
    QVERIFY(rtf.contains("\\clmgf\\cellx"));
    QVERIFY(rtf.contains("\\intbl\\ql\\f0\\fs20\\b A\\cell"));
    QVERIFY(rtf.contains("\\intbl\\qr\\f0\\fs20 -1.234,50\\cell"));
    QVERIFY(rtf.contains("\\intbl\\ql\\f0\\fs20 05/03/2024\\cell"));
    QVERIFY(rtf.contains("\\'c9psilon")); // É in the ANSI code page
    // The size is given in points and written in half points, so 12 becomes \fs24.
    const QByteArray bigger = RtfOf(*m_report->Produce(), TRtfSettings{QStringLiteral("Times New Roman"), 12});
    QVERIFY(bigger.contains("{\\f0\\fswiss\\fcharset0 Times New Roman;}") && bigger.contains("\\fs24 "));
}

// A name too long for the page narrows its own column, whose texts wrap; codes, amounts, dates
// and every heading keep the width of their texts, and the table stays within the page.
void TestFormats::richTextColumnsOfWordsGiveWay_data()
{
    QTest::addColumn<int>("nameLength");
    QTest::newRow("a name that fits") << 10;
    QTest::newRow("a name of 140 characters") << 140;
    QTest::newRow("a name of 200 characters") << 200;
    QTest::newRow("a name of 3,000 characters") << 3000;
}

void TestFormats::richTextColumnsOfWordsGiveWay()
{
    QFETCH(int, nameLength);
    // The repeated phrase cut to the row's length, so long names have no natural end.
    m_rows->Rows[0][2] = QStringLiteral("DISTRIBUIDORA DE MATERIAIS ELETRICOS E HIDRAULICOS ").repeated(60).left(nameLength);
    // A seven-digit amount; group A's sum becomes 33.333 + 1320347.66, shown as 1.320.380,99.
    m_rows->Rows[1][1] = 1320347.66;
    TBand &groupHeader = m_report->Groups()[0]->Header;
    groupHeader.Height = 10;
    // The captions double as the labels' names.
    const struct {
        const char *caption;
        double left, width;
    } headings[] = {{"Código", 0, 10}, {"Nome", 11, 28}, {"Valor", 40, 30}, {"Emissão", 72, 18}};
    for (const auto &h : headings) {
        auto &label = groupHeader.Add<TLabel>(QString::fromUtf8(h.caption));
        label.Caption = QString::fromUtf8(h.caption);
        label.Left = h.left, label.Top = 5, label.Width = h.width, label.Height = 4;
    }
    const QByteArray rtf = RtfOf(*m_report->Produce(), TRtfSettings{});
    // The first table row, up to its line end, holds the four \cellx edges.
    const qsizetype rowStart = rtf.indexOf("\\trowd");
    const QByteArray firstRow = rtf.mid(rowStart, rtf.indexOf('\n', rowStart) - rowStart);
    QList<double> widths; // mm
    double left = 0;
    for (const QRegularExpressionMatch &m : QRegularExpression(QStringLiteral("\\\\cellx(\\d+)")).globalMatch(QString::fromLatin1(firstRow))) {
        // Twips to millimetres; each right edge minus the one before is a column's width.
        const double right = m.captured(1).toDouble() * 25.4 / 1440;
        widths << right - left;
        left = right;
    }
    QCOMPARE(widths.size(), 4);
    // The 90 mm printable width, plus a hundredth for rounding.
    QVERIFY2(left <= 90.01, qPrintable(QString::number(left)));
    // what a cell holds without wrapping: its width less the gap of 57 twips on either side
    const double gap = 2 * 57 * 25.4 / 1440;
    const QFont font = ArialFont(10);
    // The texts each column must show unwrapped; the name column only checks its heading.
    const QString whole[4][3] = {{QStringLiteral("Código"), QStringLiteral("101")},
                                 {QStringLiteral("Nome")},
                                 {QStringLiteral("Valor"), QStringLiteral("1.320.347,66"), QStringLiteral("1.320.380,99")},
                                 {QStringLiteral("Emissão"), QStringLiteral("10/03/2024")}};
    for (int c = 0; c < 4; ++c)
        for (const QString &text : whole[c])
            if (!text.isEmpty())
                QVERIFY2(widths[c] - gap >= TextWidthMm(font, text),
                         qPrintable(QStringLiteral("\"%1\" wraps in a column of %2 mm").arg(text).arg(widths[c])));
    // the name wraps only when it must, and then takes the whole rest of the page
    const QString name = m_rows->Rows[0][2].toString();
    const bool fits = TextWidthMm(font, name) + gap <= widths[1];
    // Only the 10-character name fits its column; every longer one wraps.
    QCOMPARE(fits, nameLength == 10);
    // A wrapping name pushes the table out to almost the full 90 mm.
    if (!fits)
        QVERIFY2(left > 89.9, qPrintable(QString::number(left)));
}

// Each text as RTF's 7 bits write it, whatever its length.
void TestFormats::richTextEscapesEachText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("escaped");
    QTest::newRow("plain ASCII") << QStringLiteral("Alfa 12 (x) ~") << QByteArray("Alfa 12 (x) ~");
    QTest::newRow("braces and backslash") << QStringLiteral("a{b}c\\d") << QByteArray("a\\{b\\}c\\\\d");
    QTest::newRow("Latin-1 letters") << QStringLiteral("Razão É ü ÿ") << QByteArray("Raz\\'e3o \\'c9 \\'fc \\'ff");
    QTest::newRow("beyond Latin-1") << QStringLiteral("€ → ✓") << QByteArray("\\u8364? \\u8594? \\u10003?");
    // Code points above 32767 are written less 65536: U+FFFD gives -3 and U+8000 gives -32768.
    QTest::newRow("above U+7FFF, as a negative number") << QStringLiteral("\uFFFD\u8000")
                                                        << QByteArray("\\u-3?\\u-32768?");
    // Each UTF-16 unit of the pair is escaped on its own: 0xD83D is 55357, less 65536 is -10179,
    // and 0xDE00 gives -8704.
    QTest::newRow("a character of two UTF-16 units") << QStringLiteral("x\U0001F600y")
                                                     << QByteArray("x\\u-10179?\\u-8704?y");
    QTest::newRow("C1 controls and the no-break space") << QStringLiteral("\u0080\u009F\u00A0")
                                                        << QByteArray("\\u128?\\u159?\\'a0");
    QTest::newRow("line break and tab") << QStringLiteral("a\nb\tc") << QByteArray("a\\line b\\tab c");
    // Other control characters, carriage return among them, are dropped.
    QTest::newRow("other controls left out") << QStringLiteral("a\x01" "b\x7f" "c\rd") << QByteArray("abcd");
    QTest::newRow("empty") << QString() << QByteArray();
    // 3,000 escapes of nine bytes each, 27,000 bytes in all.
    QTest::newRow("3,000 characters, each of the longest escape")
        << QString(3000, QChar(0x8000)) << QByteArray("\\u-32768?").repeated(3000);
    QTest::newRow("3,000 Latin-1 letters after ASCII")
        << QStringLiteral("x").repeated(3000) + QStringLiteral("é").repeated(3000)
        << QByteArray("x").repeated(3000) + QByteArray("\\'e9").repeated(3000);
}

void TestFormats::richTextEscapesEachText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, escaped);
    m_rows->Rows[0][2] = text; // the first row's name
    // The last row's name with a brace appended shows that each text is escaped the same way
    // wherever it stands.
    m_rows->Rows[5][2] = text + QStringLiteral("{"); // and the last's, written beside it
    const QByteArray rtf = RtfOf(*m_report->Produce(), TRtfSettings{});
    for (char c : rtf)
        QVERIFY2(uchar(c) < 0x80, "RTF is 7-bit");
    // Each name cell must be followed by its own row's value cell, 33,33 for the first and 40,00
    // for the last, which ties the match to that row.
    const QByteArray first = "\\intbl\\ql\\f0\\fs20 " + escaped + "\\cell\n\\pard\\plain\\intbl\\qr\\f0\\fs20 33,33\\cell";
    QVERIFY2(rtf.contains(first), rtf.left(4000).constData());
    QVERIFY(rtf.contains("\\intbl\\ql\\f0\\fs20 " + escaped + "\\{\\cell\n\\pard\\plain\\intbl\\qr\\f0\\fs20 40,00\\cell"));
}

// The summary's texts as table rows: a line per top (within a millimetre), each text in its
// column, texts that share a column joined left to right, in the order declared where they
// start at one place. Columns: code, name, value, date.
struct PlacedText {
    double left;
    double top;
    const char *caption;
};
// Registered so QList<PlacedText> can serve as a data column.
Q_DECLARE_METATYPE(QList<PlacedText>)

void TestFormats::tableLinesAndColumns_data()
{
    QTest::addColumn<QList<PlacedText>>("texts");
    QTest::addColumn<QStringList>("rows");
    // Columns by left edge: 0 code, 11 name, 40 value, 72 date; every row has four cells, empty
    // ones included.
    QTest::newRow("declared right to left") << QList<PlacedText>{{72, 0, "d"}, {40, 0, "c"}, {11, 0, "b"}, {0, 0, "a"}}
                                            << QStringList{"a|b|c|d"};
    QTest::newRow("the lower line declared first") << QList<PlacedText>{{0, 4, "baixo"}, {0, 0, "alto"}}
                                                   << QStringList{"alto|||", "baixo|||"};
    // 0.8 mm apart, under a millimetre, so one line.
    QTest::newRow("tops within a millimetre are one line") << QList<PlacedText>{{11, 0.8, "b"}, {0, 0, "a"}}
                                                           << QStringList{"a|b||"};
    QTest::newRow("a top a millimetre and more below is a line of its own")
        << QList<PlacedText>{{0, 0, "a"}, {11, 1.5, "b"}} << QStringList{"a|||", "|b||"};
    // Left edges 11 and 25 both fall in the name column, which spans 11 to 39 mm.
    QTest::newRow("texts over one column joined left to right") << QList<PlacedText>{{25, 0, "dois"}, {11, 0, "um"}}
                                                                << QStringList{"|um dois||"};
    QTest::newRow("texts at one place joined in the order declared")
        << QList<PlacedText>{{11, 0, "primeiro"}, {11, 0, "segundo"}, {0, 0, "x"}} << QStringList{"x|primeiro segundo||"};
    QTest::newRow("texts at one place on one line joined top first")
        << QList<PlacedText>{{11, 0.5, "baixo"}, {11, 0, "alto"}} << QStringList{"|alto baixo||"};
}

void TestFormats::tableLinesAndColumns()
{
    QFETCH(QList<PlacedText>, texts);
    QFETCH(QStringList, rows);
    // The summary's own "Fim" is hidden, leaving only the placed texts.
    m_report->FindElement(QStringLiteral("lbEnd"))->Visible = false;
    // 10 mm leaves room for texts at different tops.
    m_report->Summary().Height = 10;
    int n = 0;
    for (const PlacedText &t : texts) {
        auto &label = m_report->Summary().Add<TLabel>(QStringLiteral("lbTexto%1").arg(++n));
        label.Caption = QString::fromUtf8(t.caption);
        label.Left = t.left, label.Top = t.top, label.Width = 10, label.Height = 4;
    }
    QStringList summary;
    // Only summary rows are compared; the rest of the table is passed over.
    for (const TTableRow &row : TableOf(*m_report->Produce()).Rows) {
        if (row.Kind != TTableRowKind::Summary)
            continue;
        QStringList cells;
        for (const TTableCell &cell : row.Cells)
            cells << cell.Text;
        summary << cells.join(u'|');
    }
    QCOMPARE(summary, rows);
}

// A report of many pages: its table is built, its RTF written and its archive encoded in two
// halves of its pages, joined in their order; every output keeps the rows in the report's order,
// and the archive numbers the fonts and pictures met first on the later pages after the others.
void TestFormats::manyPagesKeepTheirOrder_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("one row, one page") << 1;
    QTest::newRow("six rows, two pages") << 6;
    QTest::newRow("25 rows, an odd count of pages") << 25;
    QTest::newRow("400 rows") << 400;
}

void TestFormats::manyPagesKeepTheirOrder()
{
    QFETCH(int, rows);
    m_rows->Rows.clear();
    // The group letter changes every seventh row; each name ends in "ção", each code is 1000 plus
    // the row number, each date a day later.
    for (int i = 0; i < rows; ++i)
        m_rows->Rows.push_back({QString(QChar(u'A' + i / 7)), double(i) / 4, QStringLiteral("Nome %1 ção").arg(i),
                                qlonglong(1000 + i), QDate(2024, 1, 1).addDays(i)});
    // on the last page only: a font and a picture no earlier page has
    auto &closing = m_report->Summary().Add<TLabel>(QStringLiteral("lbClosing"));
    closing.Caption = QStringLiteral("Encerrado");
    closing.Left = 30, closing.Width = 30, closing.Height = 4;
    closing.Font = ArialFont(9, false, true);
    auto &stamp = m_report->Summary().Add<TImage>(QStringLiteral("imgStamp"));
    stamp.Left = 70, stamp.Width = 5, stamp.Height = 4;
    stamp.Picture = QImage(3, 3, QImage::Format_RGB32);
    stamp.Picture.fill(QColor(20, 160, 40));
    const std::shared_ptr<const TDocument> document = m_report->Produce();
    // 25 rows and more must fill at least five pages.
    QVERIFY(rows < 25 || document->PageCount() >= 5);
    QList<int> wanted;
    for (int i = 0; i < rows; ++i)
        wanted << 1000 + i;

    const QByteArray rtf = RtfOf(*document, TRtfSettings{});
    QList<int> codes;
    // Matches the right-aligned four-digit codes starting with 1, here 1000 up to 1399 at most.
    for (const QRegularExpressionMatch &m : QRegularExpression(QStringLiteral("\\\\qr\\\\f0\\\\fs20 (1\\d\\d\\d)\\\\cell"))
                                                 .globalMatch(QString::fromLatin1(rtf)))
        codes << m.captured(1).toInt();
    QCOMPARE(codes, wanted);
    // Every name's "ção" as its two hex escapes right before the cell ends.
    QCOMPARE(rtf.count("\\'e7\\'e3o\\cell"), rows);
    // the table's rows handed over as they are built: the table's, in its order
    const TReportTable table = TableOf(*document);
    QCOMPARE(ColumnsOf(*document).size(), table.Columns.size());
    size_t taken = 0;
    // The batches must give the rows TableOf gives in one go, in the same order.
    TakeRowsOf(*document, table.Columns, [&](std::vector<TTableRow> &batch) {
        for (const TTableRow &row : batch) {
            QVERIFY(taken < table.Rows.size());
            const TTableRow &whole = table.Rows[taken++];
            QCOMPARE(row.Kind, whole.Kind);
            QCOMPARE(row.Cells.size(), whole.Cells.size());
            for (size_t c = 0; c < row.Cells.size(); ++c) {
                QCOMPARE(row.Cells[c].Text, whole.Cells[c].Text);
                QCOMPARE(row.Cells[c].Value, whole.Cells[c].Value);
            }
        }
    });
    QCOMPARE(taken, table.Rows.size());
    // a taking that fails ends it: its error comes out, and no batch is handed over after it
    int batches = 0;
    try {
        // The first batch throws; the error must leave TakeRowsOf unchanged and batches stays at
        // 1.
        TakeRowsOf(*document, table.Columns, [&](std::vector<TTableRow> &) {
            if (++batches == 1)
                throw EReportError(QStringLiteral("Disco cheio"));
        });
        QFAIL("a failed taking went unreported");
    } catch (const EReportError &e) {
        QCOMPARE(e.Message(), QStringLiteral("Disco cheio"));
    }
    QCOMPARE(batches, 1);
    // The RTF ends with an empty paragraph and the closing brace.
    QVERIFY(rtf.endsWith("\\pard\\plain\\par\n}\n"));

    const QString file = m_dir.filePath(QStringLiteral("muitas.xlsx"));
    WriteXlsx(*document, file, TSpreadsheetSettings{});
    codes.clear();
    // Code cells are numbers starting with 1; the second field of "n|1000|0" is the code.
    for (const QString &line : testsupport::ReadXlsx(file))
        if (line.startsWith(QStringLiteral("row\tn|1")))
            codes << line.section(u'|', 1, 1).toInt();
    QCOMPARE(codes, wanted);

    const QByteArray bytes = ArchiveOf(*document);
    const std::shared_ptr<TArchivedReport> archive = ParseArchive(bytes, QStringLiteral("muitas.raf"));
    QCOMPARE(archive->PageCount(), document->PageCount());
    for (int page = 1; page <= document->PageCount(); ++page) {
        const TPageDrawing drawn = DrawingOf(*document, page);
        const TPageDrawing &kept = archive->Pages[size_t(page - 1)];
        QCOMPARE(kept.size(), drawn.size());
        for (size_t i = 0; i < drawn.size(); ++i) {
            // Each drawn item keeps its kind in the archive.
            QCOMPARE(kept[i].index(), drawn[i].index());
            if (const auto *text = std::get_if<TDrawnText>(&drawn[i])) {
                const auto &keptText = std::get<TDrawnText>(kept[i]);
                QCOMPARE(keptText.Text, text->Text);
                QCOMPARE(keptText.Font.pointSizeF(), text->Font.pointSizeF());
                QCOMPARE(keptText.Font.bold(), text->Font.bold());
                QCOMPARE(keptText.Font.italic(), text->Font.italic());
            } else if (const auto *image = std::get_if<TDrawnImage>(&drawn[i])) {
                // The kept picture is converted to RGB32, the format the report's own pictures
                // were made in, before comparing.
                QCOMPARE(std::get<TDrawnImage>(kept[i]).Picture.convertToFormat(QImage::Format_RGB32), image->Picture);
            }
        }
    }
    // written again from what was read: the same bytes, numbering and all
    QCOMPARE(ArchiveOf(*archive), bytes);
}

void TestFormats::archiveReopensAsDrawn()
{
    m_report->Title = QStringLiteral("Lista de teste");
    m_report->Author = QStringLiteral("Compras");
    const std::shared_ptr<const TDocument> document = m_report->Produce();
    // The six rows fill exactly two pages of the small report.
    QCOMPARE(document->PageCount(), 2);
    const QString file = m_dir.filePath(QStringLiteral("lista.raf"));
    WriteArchive(*document, file);
    const std::shared_ptr<TArchivedReport> archive = ReadArchive(file);
    QCOMPARE(archive->PageCount(), document->PageCount());
    QCOMPARE(archive->PageSizeMm(), document->PageSizeMm());
    // No document name is set, so the archive keeps "Report".
    QCOMPARE(archive->DocumentName, QStringLiteral("Report"));
    // Production times are compared to the second.
    QCOMPARE(archive->ProducedAt.toSecsSinceEpoch(), document->ProducedAt().toSecsSinceEpoch());
    QCOMPARE(archive->Title, QStringLiteral("Lista de teste"));
    QCOMPARE(archive->Author, QStringLiteral("Compras"));
    // the outline: a node per page, holding the groups that start on it
    const std::vector<TOutlineNode> outline = document->Outline(), keptOutline = archive->Outline();
    QCOMPARE(keptOutline.size(), outline.size());
    QVERIFY(!outline.empty() && !outline[0].Children.empty());
    for (size_t i = 0; i < outline.size(); ++i) {
        QCOMPARE(keptOutline[i].Title, outline[i].Title);
        QCOMPARE(keptOutline[i].Page, outline[i].Page);
        QCOMPARE(keptOutline[i].Children.size(), outline[i].Children.size());
        for (size_t j = 0; j < outline[i].Children.size(); ++j) {
            QCOMPARE(keptOutline[i].Children[j].Title, outline[i].Children[j].Title);
            QCOMPARE(keptOutline[i].Children[j].Page, outline[i].Children[j].Page);
        }
    }
    bool sizedToText = false;
    for (int page = 1; page <= document->PageCount(); ++page) {
        const TPageDrawing drawn = DrawingOf(*document, page);
        const TPageDrawing &kept = archive->Pages[size_t(page - 1)];
        QCOMPARE(kept.size(), drawn.size());
        for (size_t i = 0; i < drawn.size(); ++i) {
            QCOMPARE(kept[i].index(), drawn[i].index());
            QCOMPARE(BoxOf(kept[i]), BoxOf(drawn[i]));
            if (const auto *text = std::get_if<TDrawnText>(&drawn[i])) {
                const auto &keptText = std::get<TDrawnText>(kept[i]);
                QCOMPARE(keptText.Text, text->Text);
                QCOMPARE(keptText.Color, text->Color);
                QCOMPARE(keptText.Alignment, text->Alignment);
                QCOMPARE(keptText.AutoSize, text->AutoSize);
                QCOMPARE(keptText.KeepRightEdge, text->KeepRightEdge);
                QCOMPARE(keptText.AreaLeft, text->AreaLeft);
                QCOMPARE(keptText.AreaWidth, text->AreaWidth);
                QCOMPARE(keptText.Font.family(), text->Font.family());
                QCOMPARE(keptText.Font.pointSizeF(), text->Font.pointSizeF());
                QCOMPARE(keptText.Font.bold(), text->Font.bold());
                sizedToText = sizedToText || text->AutoSize;
            } else if (const auto *check = std::get_if<TDrawnCheckBox>(&drawn[i])) {
                const auto &keptCheck = std::get<TDrawnCheckBox>(kept[i]);
                QCOMPARE(keptCheck.Color, check->Color);
                QCOMPARE(keptCheck.Checked, check->Checked);
                QCOMPARE(keptCheck.Transparent, check->Transparent);
            } else if (const auto *line = std::get_if<TDrawnLine>(&drawn[i])) {
                const auto &keptLine = std::get<TDrawnLine>(kept[i]);
                QCOMPARE(keptLine.Color, line->Color);
                QCOMPARE(keptLine.Position, line->Position);
                QCOMPARE(keptLine.Weight, line->Weight);
            } else if (const auto *image = std::get_if<TDrawnImage>(&drawn[i])) {
                QCOMPARE(std::get<TDrawnImage>(kept[i]).Picture.convertToFormat(QImage::Format_RGB32), image->Picture);
            }
        }
        // and the pixels: the archived page paints as the report's page did
        QImage original(400, 240, QImage::Format_RGB32), reopened(400, 240, QImage::Format_RGB32);
        // Both sources paint the page into equal images at 4000 dots per metre, 4 pixels per
        // millimetre, so the 100 by 60 mm page covers 400 by 240 pixels.
        for (auto [image, source] : {std::pair<QImage *, const TPageSource *>{&original, document.get()},
                                     std::pair<QImage *, const TPageSource *>{&reopened, archive.get()}}) {
            image->fill(Qt::white);
            image->setDotsPerMeterX(4000), image->setDotsPerMeterY(4000);
            QPainter painter(image);
            source->paintPage(page, painter);
        }
        // Pixel for pixel the same.
        QVERIFY(original == reopened);
    }
    QVERIFY(sizedToText); // the page number grows leftwards on every output
    // the preview's viewer shows it without any report
    TViewer viewer;
    viewer.SetArchive(archive);
    QCOMPARE(viewer.PageCount(), 2);
    // The status text is in Portuguese: page 1 of 2.
    QCOMPARE(viewer.Status(), QStringLiteral("Página 1 de 2"));
    viewer.LastPage();
    QCOMPARE(viewer.AbsolutePageNo(), 2);
}

void TestFormats::damagedArchives_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    const QString damaged = QStringLiteral("está danificado ou incompleto");
    QTest::newRow("truncated in the middle") << "half" << damaged;
    QTest::newRow("truncated inside the header") << "header" << damaged;
    QTest::newRow("checksum missing") << "chop" << damaged;
    QTest::newRow("a byte changed in the pages") << "flip" << damaged;
    // A version byte of 2 is named in the message as a newer format.
    QTest::newRow("written by a newer version") << "version" << QStringLiteral("versão mais nova do sistema (formato 2)");
    QTest::newRow("version zero") << "zero" << damaged;
    QTest::newRow("not an archive") << "pdf" << QStringLiteral("não é um arquivo de relatório");
    QTest::newRow("empty file") << "empty" << QStringLiteral("não é um arquivo de relatório");
    // a declared length the file holds, but more than any archive: refused before it is read
    QTest::newRow("3 GiB with an archive's header") << "huge" << QStringLiteral("mais do que um arquivo de relatório pode ter");
    QTest::newRow("a FIFO without a writer") << "fifo" << QStringLiteral("não é um arquivo comum");
    QTest::newRow("an endless device") << "device" << QStringLiteral("não é um arquivo comum");
    QTest::newRow("a text too large for any page") << "long text" << damaged;
}

void TestFormats::damagedArchives()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    QByteArray bytes = ArchiveOf(*m_report->Produce());
    // half ends inside the pages; header stops at 11 bytes, inside the 14-byte header; chop drops
    // the 4-byte checksum; flip changes one bit of the middle byte, so only the checksum
    // disagrees; version and zero write byte 8, the format version.
    if (damage == QLatin1String("half"))
        bytes.truncate(bytes.size() / 2);
    else if (damage == QLatin1String("header"))
        bytes.truncate(11);
    else if (damage == QLatin1String("chop"))
        bytes.chop(4);
    else if (damage == QLatin1String("flip"))
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
    else if (damage == QLatin1String("version"))
        bytes[8] = 2;
    else if (damage == QLatin1String("zero"))
        bytes[8] = 0;
    else if (damage == QLatin1String("pdf"))
        bytes = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    else if (damage == QLatin1String("empty"))
        bytes.clear();
    else if (damage == QLatin1String("long text"))
        bytes = withLongText(bytes);
    QString file = m_dir.filePath(QStringLiteral("danificado.raf"));
    QFile::remove(file);
    if (damage == QLatin1String("fifo")) {
        // A FIFO no one writes to; reading it would wait, and the expected message refuses it as
        // not a regular file.
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else if (damage == QLatin1String("device")) {
        // /dev/zero never ends; its path is also what the message must name.
        file = QStringLiteral("/dev/zero");
    } else {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (damage == QLatin1String("huge")) {
            // 3 GiB is 3,221,225,472 bytes; less the 14-byte header and 4-byte checksum the
            // declared body is 3,221,225,454, which still fits 32 bits.
            const qint64 size = qint64(3) << 30;
            const quint32 length = quint32(size - 8 - 2 - 4 - 4);
            // Little-endian into bytes 10 to 13, where the body length sits.
            for (int i = 0; i < 4; ++i)
                bytes[10 + i] = char((length >> (8 * i)) & 0xff);
            out.write(bytes.left(14));
            QVERIFY(out.resize(size)); // sparse: no disk, and nothing to read
        } else {
            out.write(bytes);
        }
        out.close();
    }
    try {
        ReadArchive(file);
        QFAIL("a damaged archive was read");
    } catch (const EReportError &e) {
        QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
        // Every message names the file it is about.
        QVERIFY2(e.Message().contains(file), qPrintable(e.Message()));
    }
}

// The archive with its first text item's text replaced by one longer than any page holds,
// length and checksum made right again: only the text's size is wrong.
QByteArray TestFormats::withLongText(const QByteArray &archive)
{
    const QByteArray name = "Alfa";
    // A 4-byte little-endian length of 4 followed by "Alfa", the first row's name as the archive
    // stores it.
    QByteArray counted(4, '\0');
    counted[0] = char(name.size());
    const qsizetype at = archive.indexOf(counted + name);
    // Without that name the result is empty, which the reader refuses as not an archive, failing
    // the row.
    if (at < 0)
        return {};
    QByteArray text(kMaxArchiveText + 1, 'x');
    // The body lies between the 14-byte header and the 4-byte checksum.
    QByteArray body = archive.mid(14, archive.size() - 14 - 4);
    const qsizetype inBody = at - 14;
    QByteArray longer(4, '\0');
    for (int i = 0; i < 4; ++i)
        longer[i] = char((quint32(text.size()) >> (8 * i)) & 0xff);
    // The old length and name give way to the new length and kMaxArchiveText + 1 x's.
    body.replace(inBody, 4 + name.size(), longer + text);
    QByteArray out = archive.left(14);
    // The header's body length is rewritten for the longer body.
    for (int i = 0; i < 4; ++i)
        out[10 + i] = char((quint32(body.size()) >> (8 * i)) & 0xff);
    out += body;
    // The checksum is recomputed over the new body, so the file passes every check but the text's
    // size.
    const quint32 crc = Crc32(body.constData(), body.size());
    for (int i = 0; i < 4; ++i)
        out.append(char((crc >> (8 * i)) & 0xff));
    return out;
}

// What the reader refuses, the writer does not make: a text longer than any page holds.
// Texts of every kind of character, each in its font as the fonts come and go again, read back
// as they were written.
void TestFormats::archiveKeepsEachTextsFont_data()
{
    QTest::addColumn<QStringList>("texts");
    // per text: 0 Arial 8, 1 Arial 8 bold, 2 Arial 10 italic, 3 Courier 8, 4 the application's font
    QTest::addColumn<QList<int>>("fonts");
    QTest::newRow("ASCII, one font") << QStringList{"Alfa", "", "1.234,56"} << QList<int>{0, 0, 0};
    QTest::newRow("fonts that come back")
        << QStringList{"Curva A", "Alfa", "Total", "Beta", "Gama"} << QList<int>{1, 0, 1, 2, 0};
    QTest::newRow("accents, signs and symbols")
        << QStringList{"Razão Social", "ação ", "B→A", "€ 12", "x\U0001F600y"} << QList<int>{0, 3, 1, 0, 2};
    QTest::newRow("ASCII after an accent, and before") << QStringList{"é", "e", "eé"} << QList<int>{3, 3, 0};
    QTest::newRow("the application's font first") << QStringList{"a", "b", "c"} << QList<int>{4, 0, 4};
    QTest::newRow("the application's font after another") << QStringList{"a", "b", "c"} << QList<int>{0, 4, 0};
    QTest::newRow("more fonts than are kept at hand, coming back")
        << QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"} << QList<int>{0, 1, 2, 3, 4, 0, 3, 1, 4, 2};
}

void TestFormats::archiveKeepsEachTextsFont()
{
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, fonts);
    // Indexed by the numbers in the fonts column.
    const QFont font[] = {ArialFont(8), ArialFont(8, true), ArialFont(10, false, true), QFont(QStringLiteral("Courier"), 8),
                          QFont()};
    // An archive built by hand: one page, no report behind it.
    TArchivedReport archive;
    archive.Pages.emplace_back();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        TDrawnText item;
        item.Box = QRectF(10, 10 + 5 * double(i), 50, 5);
        item.Text = texts[i];
        item.Font = font[fonts[i]];
        archive.Pages[0].push_back(item);
    }
    // Written to bytes and parsed back, with no file.
    const auto reopened = ParseArchive(ArchiveOf(archive), QStringLiteral("x.raf"));
    QCOMPARE(reopened->Pages.size(), size_t(1));
    QCOMPARE(reopened->Pages[0].size(), size_t(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const auto &kept = std::get<TDrawnText>(reopened->Pages[0][size_t(i)]);
        const QFont &wanted = font[fonts[i]];
        QCOMPARE(kept.Text, texts[i]);
        QCOMPARE(kept.Font.family(), wanted.family());
        QCOMPARE(kept.Font.pointSizeF(), wanted.pointSizeF());
        QCOMPARE(kept.Font.bold(), wanted.bold());
        QCOMPARE(kept.Font.italic(), wanted.italic());
    }
}

void TestFormats::archiveWriterRefusesTextsNoPageHolds_data()
{
    QTest::addColumn<int>("pages");
    QTest::newRow("on the only page") << 1;
    QTest::newRow("on the last of five pages, written beside the first") << 5;
}

void TestFormats::archiveWriterRefusesTextsNoPageHolds()
{
    QFETCH(int, pages);
    TArchivedReport archive;
    TDrawnText item;
    item.Box = QRectF(10, 10, 50, 5);
    item.Text = QStringLiteral("Alfa");
    // Every page holds a copy of the short item.
    archive.Pages.resize(size_t(pages), TPageDrawing{item});
    TDrawnText &longest = std::get<TDrawnText>(archive.Pages.back()[0]);
    // Only the last page's text is one character too long, so the writer must refuse after pages
    // already written.
    longest.Text = QString(kMaxArchiveText + 1, u'x');
    try {
        ArchiveOf(archive);
        QFAIL("an archive no reader would open was written");
    } catch (const EReportError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("maior do que cabe numa página")), qPrintable(e.Message()));
    }
    // and no file is left behind
    const QString file = m_dir.filePath(QStringLiteral("recusado.raf"));
    // The file writer fails the same way and leaves nothing on disk.
    QVERIFY_THROWS_EXCEPTION(EReportError, WriteArchive(archive, file));
    QVERIFY(!QFile::exists(file));
    // At exactly kMaxArchiveText characters the text is accepted and read back whole.
    longest.Text.chop(1);
    QCOMPARE(std::get<TDrawnText>(ParseArchive(ArchiveOf(archive), QStringLiteral("x.raf"))->Pages.back()[0]).Text.size(),
             kMaxArchiveText);
}

void TestFormats::printDialogOutputs_data()
{
    QTest::addColumn<int>("output");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("starts");
    QTest::newRow("PDF file") << int(TPrintOutput::File) << int(TFileType::Pdf) << "r.pdf" << QByteArray("%PDF");
    QTest::newRow("spreadsheet file") << int(TPrintOutput::File) << int(TFileType::Xlsx) << "r.xlsx" << QByteArray("PK");
    QTest::newRow("rich-text file") << int(TPrintOutput::File) << int(TFileType::Rtf) << "r.rtf" << QByteArray("{\\rtf1");
    // For the archive the name goes into ArchiveFileName, as the seam in printDialogOutputs does.
    QTest::newRow("archive") << int(TPrintOutput::Archive) << int(TFileType::Pdf) << "r.raf" << QByteArray("RptArch\x1a");
}

void TestFormats::printDialogOutputs()
{
    QFETCH(int, output);
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QByteArray, starts);
    const QString file = m_dir.filePath(name);
    // a documents folder of the test's own, named where the desktop names it
    const QString documents = m_dir.filePath(QStringLiteral("Documentos"));
    QVERIFY(QDir().mkpath(documents));
    const QString config = m_dir.filePath(QStringLiteral("config"));
    QVERIFY(QDir().mkpath(config));
    {
        QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Points the documents folder at the test's own, which QStandardPaths reads through
        // XDG_CONFIG_HOME.
        dirs.write("XDG_DOCUMENTS_DIR=\"" + documents.toUtf8() + "\"\n");
    }
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    // Puts XDG_CONFIG_HOME back when the test returns, a failed check included; an old value that
    // was empty leaves it unset.
    struct RestoreConfig {
        QByteArray value;
        ~RestoreConfig() { value.isEmpty() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", value); }
    } restoreConfig{oldConfig};
    // The seam takes the dialog's place: it receives the setup the dialog would show, changes it
    // and returns true.
    SetPrintSetupSeam([&](TPrintSetup &setup) {
        // what the dialog offers first: a PDF in the documents folder, and the archive beside it
        [&] {
            // These checks sit in a lambda of their own because a failing QCOMPARE returns from
            // its function without a value, which the bool seam could not do.
            QCOMPARE(setup.FileType, TFileType::Pdf);
            QCOMPARE(setup.FileName, documents + QStringLiteral("/Report.pdf"));
            QCOMPARE(setup.ArchiveFileName, documents + QStringLiteral("/ReportArchive.raf"));
            // The small report has two pages.
            QCOMPARE(setup.PageCount, 2);
        }();
        // The archive takes its name from ArchiveFileName, the other outputs from FileName.
        setup.Output = TPrintOutput(output);
        setup.FileType = TFileType(type);
        (setup.Output == TPrintOutput::Archive ? setup.ArchiveFileName : setup.FileName) = file;
        return true;
    });
    // This device type makes PrintToDevices go through the print setup, where the seam answers.
    m_report->DeviceType = QStringLiteral("Printer");
    PrintToDevices(*m_report);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The file's first bytes identify its format.
    QVERIFY(written.read(starts.size()) == starts);
}

// A file that cannot be written: the message names it and says why in Portuguese, whichever
// output the print dialog chose; a device named as the file stays a device.
void TestFormats::printDialogFileFailures_data()
{
    QTest::addColumn<int>("output");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    const QString dir = m_dir.path();
    const struct {
        const char *name;
        TPrintOutput output;
        TFileType type;
        const char *suffix;
    } outputs[] = {{"PDF", TPrintOutput::File, TFileType::Pdf, "pdf"},
                   {"spreadsheet", TPrintOutput::File, TFileType::Xlsx, "xlsx"},
                   {"rich text", TPrintOutput::File, TFileType::Rtf, "rtf"},
                   {"archive", TPrintOutput::Archive, TFileType::Pdf, "raf"}};
    for (const auto &o : outputs) {
        const QString name = QStringLiteral("r.") + QLatin1String(o.suffix);
        // Each output is tried three ways: into a missing folder, onto a folder, and under a plain
        // file standing where a folder should be.
        QTest::addRow("%s into a missing folder", o.name)
            << int(o.output) << int(o.type) << dir + QStringLiteral("/nada/") + name
            << QStringLiteral("a pasta \"%1/nada\" não existe").arg(dir);
        // The temporary folder itself given as the file.
        QTest::addRow("%s onto a folder", o.name) << int(o.output) << int(o.type) << dir << QStringLiteral("é uma pasta");
        QTest::addRow("%s under a file instead of a folder", o.name)
            << int(o.output) << int(o.type) << dir + QStringLiteral("/arquivo.txt/") + name
            << QStringLiteral("\"%1/arquivo.txt\" não é uma pasta").arg(dir);
    }
    // written in place, never through a file beside it (that would replace the device)
    QTest::newRow("PDF onto a full disk") << int(TPrintOutput::File) << int(TFileType::Pdf) << "/dev/full"
                                          << "disco cheio";
    // Every write to /dev/full fails for lack of space.
    QTest::newRow("spreadsheet onto a full disk") << int(TPrintOutput::File) << int(TFileType::Xlsx) << "/dev/full"
                                                  << "disco cheio";
    QTest::newRow("rich text onto a full disk") << int(TPrintOutput::File) << int(TFileType::Rtf) << "/dev/full"
                                                << "disco cheio";
    QTest::newRow("archive onto a full disk") << int(TPrintOutput::Archive) << int(TFileType::Pdf) << "/dev/full"
                                              << "disco cheio";
}

void TestFormats::printDialogFileFailures()
{
    QFETCH(int, output);
    QFETCH(int, type);
    QFETCH(QString, file);
    QFETCH(QString, reason);
    // Systems without /dev/full skip those rows.
    if (file == QLatin1String("/dev/full") && !QFileInfo::exists(file))
        QSKIP("no /dev/full here");
    {
        // An empty plain file, under which the "under a file" rows try to write.
        QFile plain(m_dir.filePath(QStringLiteral("arquivo.txt")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }
    SetPrintSetupSeam([&](TPrintSetup &setup) {
        setup.Output = TPrintOutput(output);
        setup.FileType = TFileType(type);
        (setup.Output == TPrintOutput::Archive ? setup.ArchiveFileName : setup.FileName) = file;
        return true;
    });
    m_report->DeviceType = QStringLiteral("Printer");
    try {
        PrintToDevices(*m_report);
        QFAIL("the file was written");
    } catch (const EReportFileError &e) {
        // The message is the fixed Portuguese sentence with the file and the reason filled in.
        QCOMPARE(e.Message(), QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2.").arg(file, reason));
        // The technical detail is kept apart from the message and must not be empty.
        QVERIFY(!e.FileFailure().Technical().isEmpty());
    }
    if (file == QLatin1String("/dev/full")) {
        struct stat st;
        // After the failure /dev/full must still be a character device, not a regular file put in
        // its place.
        QVERIFY(::stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode));
    }
}

QTEST_MAIN(TestFormats)
#include "test_formats.moc"
