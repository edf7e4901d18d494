// Output devices: a PDF file written directly, the printer through the print-setup seam, and
// the rows read through the data pipeline over a query.

#include "ReportFixture.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/report/Printing.h"

#include <QDateTime>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace report;

// Each test gets a fresh report over a SQLite table of six rows, read through a query and a
// TDBPipeline. Group A has two rows and group B four. The small report plus a name column spreads
// them over two pages.
class TestOutput : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pdfReadsBackAsText();
    void pdfInformationOutlineAndFontSubsets();
    void pdfPrintsEveryCharacter_data();
    void pdfPrintsEveryCharacter();
    void printerThroughSetup_data();
    void printerThroughSetup();
    void screenNeedsAViewer();

private:
    QString pdfText(const QString &file);

    // One temporary directory for the whole test object, removed with it; each test writes its own
    // file name in it.
    QTemporaryDir m_dir;
    // Opened in init and closed in cleanup, after the database object that was handed it is gone.
    sqlite3 *m_handle = nullptr;
    std::unique_ptr<db::TDatabase> m_db;
    std::unique_ptr<db::TQuery> m_query;
    std::unique_ptr<TDBPipeline> m_pipeline;
    std::unique_ptr<TReport> m_report;
    // Counts report BeforePrint calls, one per production; reset in init.
    int m_beforePrint = 0;
};

void TestOutput::init()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // ":memory:" gives each test a new, empty database, dropped when the handle closes.
    QCOMPARE(sqlite3_open(":memory:", &m_handle), SQLITE_OK);
    const char *sql = "create table t(grp text, val real, nome text);"
                      "insert into t values('A', 33.333, 'Alfa'), ('A', -1234.5, 'Beta'),"
                      " ('B', 10, 'Gama'), ('B', 20, 'Delta'), ('B', 30, 'Épsilon'), ('B', 40, 'Zeta');";
    char *error = nullptr;
    // error carries sqlite's message, shown if the script fails.
    QVERIFY2(sqlite3_exec(m_handle, sql, nullptr, nullptr, &error) == SQLITE_OK, error);
    m_db = std::make_unique<db::TDatabase>();
    m_db->SetDatabaseName(QStringLiteral("Data_Base"));
    m_db->SetDriverName(QStringLiteral("SQLITE"));
    m_db->SetHandle(m_handle);
    m_query = std::make_unique<db::TQuery>();
    // order by rowid keeps the insertion order, which pdfReadsBackAsText checks in the output.
    m_query->SQL << QStringLiteral("select grp, val, nome from t order by rowid");
    m_pipeline = std::make_unique<TDBPipeline>(m_query.get());
    m_report = std::make_unique<TReport>();
    fixture::BuildSmallReport(*m_report);
    auto &name = m_report->Detail().Add<TDBText>(QStringLiteral("dbNome"));
    name.DataField = QStringLiteral("NOME");
    name.Width = 35, name.Height = 4;
    m_report->DataPipeline = m_pipeline.get();
    m_beforePrint = 0;
    m_report->BeforePrint = [this](TReport &) {
        ++m_beforePrint;
        m_query->Close(); // the pipeline opens it again: every production reads the rows afresh
    };
}

void TestOutput::cleanup()
{
    // The seam's lambda captures printerThroughSetup's locals by reference, so it is cleared
    // before they are gone and before another test prints.
    SetPrintSetupSeam({});
    // Released in reverse order of creation: the report points at the pipeline and the pipeline at
    // the query. sqlite3_close comes after the database object that used the handle.
    m_report.reset();
    m_pipeline.reset();
    m_query.reset();
    m_db.reset();
    sqlite3_close(m_handle);
    m_handle = nullptr;
}

QString TestOutput::pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // On a timeout or an error exit, the tool's message is returned instead of the text. The
    // callers' QVERIFY2 prints it, and their comparisons fail.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

void TestOutput::pdfReadsBackAsText()
{
    const QString file = m_dir.filePath(QStringLiteral("direct.pdf"));
    m_report->PrintToPdf(file);
    QCOMPARE(m_beforePrint, 1);
    const QString text = pdfText(file);
    // pdftotext ends each page with a form feed, so splitting on it gives one string per page.
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 2);
    QVERIFY2(pages[0].contains(QStringLiteral("Página 1 de 2")), qPrintable(text));
    QVERIFY2(pages[1].contains(QStringLiteral("Página 2 de 2")), qPrintable(text));
    // "-1.201,17" is group A's sum: 33.333 + (-1234.5) = -1201.167, rounded to two decimals.
    for (const char *expected : {"Lista de teste", "Alfa", "33,33", "-1.234,50", "-1.201,17", "Épsilon"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    // Rows in the query's order.
    QVERIFY(text.indexOf(QStringLiteral("Gama")) < text.indexOf(QStringLiteral("Delta")));
    QVERIFY(text.indexOf(QStringLiteral("Delta")) < text.indexOf(QStringLiteral("Zeta")));

    QVERIFY_THROWS_EXCEPTION(EReportError, m_report->PrintToPdf(m_dir.filePath(QStringLiteral("no/such/dir/x.pdf"))));
}

namespace {
QString Run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // Qt's default wait of 30 seconds applies. As in pdfText, the failure text is returned in
    // place of the output.
    if (!p.waitForFinished() || p.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    // An unreadable file gives empty bytes, so later matches simply fail.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bookmark titles of a PDF written by our device, in file order: UTF-16 hex strings.
QStringList OutlineTitles(const QByteArray &pdf)
{
    // Only titles followed by /Parent match, which are entries under a parent rather than the
    // outline root. The hex after the FEFF mark is UTF-16 big-endian.
    static const QRegularExpression title(QStringLiteral("/Title <FEFF([0-9A-F]*)> /Parent"));
    QStringList titles;
    auto it = title.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        const QByteArray hex = QByteArray::fromHex(it.next().captured(1).toLatin1());
        QString text;
        // Two bytes per code unit, high byte first, and an odd last byte is dropped. Characters
        // outside the BMP arrive as surrogate pairs, which QString keeps as they are.
        for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
            text += QChar(char16_t((uchar(hex[i]) << 8) | uchar(hex[i + 1])));
        titles << text;
    }
    return titles;
}
} // namespace

void TestOutput::pdfInformationOutlineAndFontSubsets()
{
    m_report->Title = QStringLiteral("Lista de teste");
    m_report->Author = QStringLiteral("Orvix - Sistemas Corporativos");
    const QString file = m_dir.filePath(QStringLiteral("info.pdf"));
    m_report->PrintToPdf(file);

    const QString info = Run(QStringLiteral("pdfinfo"), {file});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Lista de teste\n"))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Author:\\s+Orvix - Sistemas Corporativos\n"))), qPrintable(info));
    // The date of writing, read back as such.
    const QRegularExpressionMatch created =
        QRegularExpression(QStringLiteral("/CreationDate \\(D:(\\d{14})([+-]\\d\\d)'(\\d\\d)'\\)")).match(QString::fromLatin1(bytesOf(file)));
    QVERIFY(created.hasMatch());
    const QDateTime when = QDateTime::fromString(created.captured(1), QStringLiteral("yyyyMMddHHmmss"));
    // Within ten minutes of now, so the date is the time of writing and not a fixed one.
    QVERIFY(qAbs(when.secsTo(QDateTime::currentDateTime())) < 600);
    QVERIFY2(info.contains(QStringLiteral("CreationDate:")), qPrintable(info));

    // Every font a subset (tag, "+", the font's own PostScript name), embedded.
    const QStringList fonts = Run(QStringLiteral("pdffonts"), {file}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    QVERIFY(!fonts.isEmpty());
    for (const QString &line : fonts) {
        // Six capitals and '+' mark a subset; the name after it is the embedded font's own.
        QVERIFY2(line.contains(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+LiberationSans(-Bold|-Italic|-BoldItalic)?\\s"))),
                 qPrintable(line));
        // The two "yes" columns say the font is embedded and subset.
        QVERIFY2(line.contains(QRegularExpression(QStringLiteral("\\syes\\s+yes\\s"))), qPrintable(line));
    }

    // A bookmark per page, holding one per group that starts on it.
    QFile pdf(file);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    QVERIFY(bytes.contains("/Type /Outlines"));
    QStringList titles = OutlineTitles(bytes);
    // Sorted because only which titles exist is checked: the two groups and one entry per page.
    titles.sort();
    QCOMPARE(titles, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("Página 1"), QStringLiteral("Página 2")}));
    // The text is still read back whole from the subset fonts.
    QVERIFY(pdfText(file).contains(QStringLiteral("Épsilon")));
}

// Any character prints and reads back, whatever code page it is in: from the chosen font when
// it has the glyph, else from the fallback font; a character no font has still reads back as
// itself, never as '?'.
void TestOutput::pdfPrintsEveryCharacter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fallback"); // the font that must be embedded besides the chosen one
    QTest::newRow("Greek and mathematics in the chosen font") << QStringLiteral("Ω≈ç√∫") << QString();
    QTest::newRow("Hebrew in the chosen font") << QStringLiteral("שלום") << QString();
    QTest::newRow("Arabic from the fallback font") << QStringLiteral("مرحبا") << QStringLiteral("DejaVuSans");
    QTest::newRow("emoji beside Latin text") << QStringLiteral("Feliz😀Ltda") << QStringLiteral("DejaVuSans");
    QTest::newRow("Latin-1 and the code page's own") << QStringLiteral("Ação€—“x”") << QString();
    QTest::newRow("no installed font has it") << QStringLiteral("中") << QString();
}

void TestOutput::pdfPrintsEveryCharacter()
{
    QFETCH(QString, name);
    QFETCH(QString, fallback);
    // Group B's row "Gama" takes the test's name, so the name prints in the report's name column.
    const QByteArray sql = "update t set nome = '" + name.toUtf8() + "' where nome = 'Gama'";
    char *error = nullptr;
    QVERIFY2(sqlite3_exec(m_handle, sql.constData(), nullptr, nullptr, &error) == SQLITE_OK, error);
    const QString file = m_dir.filePath(QStringLiteral("chars.pdf"));
    m_report->PrintToPdf(file);

    const QString text = pdfText(file);
    QVERIFY2(text.contains(name), qPrintable(text));
    // A '?' in the text is taken as a character that failed to print.
    QVERIFY2(!text.contains(u'?'), qPrintable(text));
    // Embedded subsets of CID fonts, every glyph with its character.
    const QStringList fonts = Run(QStringLiteral("pdffonts"), {file}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    QVERIFY(!fonts.isEmpty());
    bool fallbackSeen = false;
    for (const QString &line : fonts) {
        // Every font line must be a CID TrueType font with Identity-H encoding, embedded, subset
        // and with a Unicode map. That map is what lets the text read back.
        QVERIFY2(line.contains(QRegularExpression(QStringLiteral("\\sCID TrueType\\s+Identity-H\\s+yes\\s+yes\\s+yes\\s"))),
                 qPrintable(line));
        // A fallback counts only when a subset tag is followed by exactly its name and a space.
        fallbackSeen = fallbackSeen || (!fallback.isEmpty() && line.contains(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+") + fallback + u' ')));
    }
    // The fallback must appear exactly when the row names one. "中" names none, since no installed
    // font has it.
    QCOMPARE(fallbackSeen, !fallback.isEmpty());
    // The file's structure, fonts and streams, checked by an independent reader where there is one.
    if (!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty()) {
        QProcess check;
        check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
        QVERIFY(check.waitForFinished(30000));
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput() + check.readAllStandardError());
    }
}

void TestOutput::printerThroughSetup_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QStringList>("expectedPages"); // page descriptions printed, in order
    QTest::newRow("all pages") << 0 << 0 << true
                               << QStringList{QStringLiteral("Página 1 de 2"), QStringLiteral("Página 2 de 2")};
    QTest::newRow("page range of the last page only") << 2 << 2 << true << QStringList{QStringLiteral("Página 2 de 2")};
    QTest::newRow("cancelled dialog prints nothing") << 0 << 0 << false << QStringList{};
}

void TestOutput::printerThroughSetup()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, accept);
    QFETCH(QStringList, expectedPages);
    const QString file = m_dir.filePath(QStringLiteral("printed.pdf"));
    // Removed first, so that existence below reflects this run alone and a cancelled dialog shows
    // as the file's absence.
    QFile::remove(file);
    int offered = 0;
    // The seam stands where a print dialog would be. It gets the printer and the page count, sends
    // output to a PDF file and applies a range. Its return value accepts or cancels the print.
    SetPrintSetupSeam([&](QPrinter &printer, int pageCount) {
        offered = pageCount;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        if (from > 0)
            printer.setPageRanges(QPageRanges::fromString(QStringLiteral("%1-%2").arg(from).arg(to)));
        return accept;
    });
    // Through the device type, as a report window sends it to the printer; twice, and each
    // print produces the report afresh.
    m_report->DeviceType = QStringLiteral("Printer");
    PrintToDevices(*m_report);
    PrintToDevices(*m_report);
    // Two productions ran BeforePrint twice; offered holds the page count given to the last seam
    // call.
    QCOMPARE(m_beforePrint, 2);
    QCOMPARE(offered, 2);
    QCOMPARE(QFile::exists(file), accept);
    if (!accept)
        return;
    QStringList printed;
    for (const QString &page : pdfText(file).split(u'\f', Qt::SkipEmptyParts)) {
        // Each page's description is found by "Página" and cut to the length of "Página 1 de 2",
        // which fits every expected text here.
        const qsizetype at = page.indexOf(QStringLiteral("Página"));
        QVERIFY(at >= 0);
        printed << page.mid(at, QStringLiteral("Página 1 de 2").size());
    }
    QCOMPARE(printed, expectedPages);
}

void TestOutput::screenNeedsAViewer()
{
    // Screen output must throw EReportError in this test, as must the device name "Plotter".
    m_report->DeviceType = QStringLiteral("Screen");
    QVERIFY_THROWS_EXCEPTION(EReportError, PrintToDevices(*m_report));
    m_report->DeviceType = QStringLiteral("Plotter");
    QVERIFY_THROWS_EXCEPTION(EReportError, PrintToDevices(*m_report));
}

QTEST_MAIN(TestOutput)
#include "test_output.moc"
