// Banded list of 20,000 rows (about 450 A4 pages) through our report engine: PDF output
// against the same pages drawn by python3-reportlab, the time until the viewer's first page
// against the whole production, and memory while paging through every page of the viewer.
//
// Usage: bench_report [rows] [runs] [ours|layout]  (the last for profiling one side alone)
//
// The two PDFs are made in turn, ours and the peer's (which goes first alternating), and the
// ratio printed is the median of the pairs' ratios, so that a change in the machine's load
// reaches both sides of a pair alike. For timing the two as whole processes from outside:
//
//   bench_report ROWS csv FILE   writes the rows as the peer reads them, and nothing else
//   bench_report ROWS pdf FILE   one PDF with our engine, from filling the rows to the file
//   /usr/bin/python3 reportlab_peer.py FILE OUT.pdf   the peer's one PDF from those rows

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/report/Layout.h"
#include "platform/report/Printing.h"
#include "platform/report/Viewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace report;

namespace {

// Rows per group: fill names the group after i / kGroupRows. Rows 0–14 are G00001 and row 15
// starts G00002, so 20,000 rows make 1,334 groups, each with its own header and subtotal footer.
constexpr int kGroupRows = 15;

// Returns the number after `key` in /proc/self/status, in kB; for example "VmRSS:   123456 kB"
// gives 123456. It returns -1 when the file cannot be opened or no line starts with the key. Keys
// are passed with their colon so that one key does not match as a prefix of another.
long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Returns the upper middle value for an even count and 0 for an empty list; it sorts its own copy.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Creates the supplier table and inserts `rows` rows in one transaction. When csvPath is not
// empty, it also writes the same rows to a CSV file for the peer. With an empty path the QFile is
// never opened and nothing is written.
void fill(sqlite3 *h, int rows, const QString &csvPath)
{
    sqlite3_exec(h, "create table fornecedor(codigo integer, razao_social text, total real, part real,"
                    " curva real, grupo text, total_geral real, usuario text)", nullptr, nullptr, nullptr);
    sqlite3_exec(h, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h, "insert into fornecedor values (?,?,?,?,?,?,?,?)", -1, &st, nullptr);
    QFile csv(csvPath);
    if (!csvPath.isEmpty() && !csv.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(csvPath));
        std::exit(1);
    }
    QTextStream out(&csv);
    double total = 0;
    // A first pass fills `values` and the total, because every row's share and cumulative share
    // need the total before that row is inserted.
    std::vector<double> values(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i)
        total += values[size_t(i)] = 1000000.0 / (i + 1) + (i % 97) * 13.37;
    double running = 0;
    for (int i = 0; i < rows; ++i) {
        const double v = values[size_t(i)];
        // PART is v/total*100 and CURVA is running/total*100. CURVA reaches 100 at the last row.
        running += v;
        const QByteArray name = QStringLiteral("FORNECEDOR DE MATERIAIS %1 LTDA").arg(i + 1).toUtf8();
        // "G" plus the group number padded to five digits; i=15 gives G00002.
        const QByteArray group = QStringLiteral("G%1").arg(i / kGroupRows + 1, 5, 10, QChar(u'0')).toUtf8();
        // Codes are 1000+i, so ordering by codigo gives back the insertion order and keeps each
        // group's rows together.
        sqlite3_bind_int(st, 1, 1000 + i);
        sqlite3_bind_text(st, 2, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 3, v);
        sqlite3_bind_double(st, 4, v / total * 100);
        sqlite3_bind_double(st, 5, running / total * 100);
        sqlite3_bind_text(st, 6, group.constData(), -1, SQLITE_TRANSIENT);
        // TOTAL_GERAL is the same total on every row; the summary band prints it.
        sqlite3_bind_double(st, 7, total);
        sqlite3_bind_text(st, 8, "ORVIX", -1, SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
        if (csv.isOpen())
            out << (1000 + i) << ';' << name << ';' << QString::number(v, 'g', 17) << ';'
                << QString::number(v / total * 100, 'g', 17) << ';'
                << QString::number(running / total * 100, 'g', 17) << ';' << group << ';'
                << QString::number(total, 'g', 17) << ";ORVIX\n";
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "commit", nullptr, nullptr, nullptr);
}

// Adds an element of type T to the band, sets its position, size, font and alignment, and returns
// it. The caller then sets Caption, DataField or VarType on the result.
template <class T>
T &text(TBand &band, const QString &name, double l, double t, double w, double h, const QFont &font,
        TAlignment align = TAlignment::Left)
{
    T &e = band.Add<T>(name);
    e.Left = l, e.Top = t, e.Width = w, e.Height = h, e.Font = font, e.Alignment = align;
    return e;
}

void line(TBand &band, const QString &name, double top)
{
    TLine &l = band.Add<TLine>(name);
    // A horizontal rule across the full width, drawn 0.265 high.
    l.Top = top, l.Width = kFullWidth, l.Height = 0.265;
}

// The supplier list's bands, with a group every kGroupRows rows.
void buildReport(TReport &r)
{
    // Two sections, positive and negative, each with thousands grouping and two decimals.
    const QString money = QStringLiteral("#,0.00;-#,0.00");
    TBand &head = r.PageHeader();
    head.Height = 33.338;
    TImage &logo = head.Add<TImage>(QStringLiteral("ppImage1"));
    logo.Left = 3.44, logo.Width = 27.517, logo.Height = 16.14;
    // A solid 120×70 image in one colour stands in for the logo, so no image file is needed.
    logo.Picture = QImage(120, 70, QImage::Format_RGB32);
    logo.Picture.fill(QColor(30, 90, 160));
    text<TLabel>(head, "ppLabel2", 114.036, 10.054, 76.729, 5.556, ArialFont(14, true), TAlignment::Right).Caption =
        QStringLiteral("Curva ABC de Fornecedores");
    line(head, "ppLine1", 16.669);
    text<TLabel>(head, "ppLabel1", 14.288, 18.256, 12.435, 3.175, ArialFont(8, false, true), TAlignment::Right).Caption =
        QStringLiteral("Empresa:");
    text<TLabel>(head, "lbCodEmp", 27.517, 18.256, 128.852, 3.175, ArialFont(8, false, true)).Caption =
        QStringLiteral("EMPRESA DE DEMONSTRAÇÃO (1)");
    text<TLabel>(head, "ppLabel", 1.588, 21.96, 25.061, 3.302, ArialFont(8, false, true), TAlignment::Right).Caption =
        QStringLiteral("Período Aprovação:");
    text<TLabel>(head, "lbDataInicial", 27.517, 21.96, 18.256, 3.175, ArialFont(8, false, true)).Caption =
        QStringLiteral("01/01/2024 a");
    text<TLabel>(head, "lbDataFinal", 46.567, 21.96, 20.108, 3.175, ArialFont(8, false, true)).Caption =
        QStringLiteral("31/12/2024");
    TCheckBox &check = head.Add<TCheckBox>(QStringLiteral("myCheckBox1"));
    check.Left = 23.548, check.Top = 29.104, check.Width = 3.44, check.Height = 3.704, check.Checked = true;
    text<TLabel>(head, "ppLabel11", 27.517, 29.369, 23.283, 3.175, ArialFont(8, false, true)).Caption =
        QStringLiteral("Considerar Rede");
    line(head, "ppLine7", 32.808);

    // The group breaks on the GRUPO field, which fill changes every kGroupRows rows.
    TGroup &g = r.AddGroup(QStringLiteral("ppGroup1"), QStringLiteral("GRUPO"));
    g.Header.Height = 9.525;
    text<TLabel>(g.Header, "ppLabel15", 1.905, 0.794, 10.795, 4.233, ArialFont(10, true), TAlignment::Right).Caption =
        QStringLiteral("Curva ");
    text<TDBText>(g.Header, "ppDBText6", 12.7, 0.794, 15, 4.233, ArialFont(10, true)).DataField = QStringLiteral("GRUPO");
    line(g.Header, "ppLine2", 5.292);
    const struct { const char *name, *caption; double left, width; } headings[] = {
        {"ppLabel7", "Fornecedor ", 1.058, 16.669}, {"ppLabel3", "Razão Social ", 19.579, 17.463},
        {"ppLabel4", " Valor Total ", 141.817, 15.081}, {"ppLabel5", " Participação (%) ", 159.492, 22.013},
        {"ppLabel6", " Curva(%) ", 184.044, 13.335}};
    for (const auto &hd : headings)
        text<TLabel>(g.Header, hd.name, hd.left, 5.821, hd.width, 3.44, ArialFont(8), TAlignment::Right).Caption =
            QString::fromUtf8(hd.caption);
    line(g.Header, "ppLine4", 9.26);

    TBand &d = r.Detail();
    d.Height = 4.233;
    text<TDBText>(d, "ppDBText1", 1.323, 0.529, 15.61, 3.44, ArialFont(8), TAlignment::Right).DataField = "CODIGO";
    text<TDBText>(d, "ppDBText2", 19.579, 0.529, 106.363, 3.44, ArialFont(8)).DataField = "RAZAO_SOCIAL";
    const struct { const char *name, *field; double left, width; } amounts[] = {
        {"ppDBText3", "TOTAL", 126.736, 29.633}, {"ppDBText4", "PART", 165.365, 15.61},
        {"ppDBText5", "CURVA", 184.415, 12.435}};
    for (const auto &a : amounts) {
        auto &t = text<TDBText>(d, a.name, a.left, 0.529, a.width, 3.44, ArialFont(8), TAlignment::Right);
        t.DataField = a.field;
        // TOTAL, PART and CURVA share the money format, so the two percentages also print with two
        // decimals.
        t.DisplayFormat = money;
    }

    g.Footer.Height = 7.408;
    line(g.Footer, "ppLine5", 0);
    text<TLabel>(g.Footer, "ppLabel8", 5.821, 0.265, 11.906, 3.44, ArialFont(8), TAlignment::Right).Caption =
        QStringLiteral("SubTotal ");
    auto &sum = text<TDBCalc>(g.Footer, "ppDBCalc1", 124.619, 0.265, 31.75, 3.44, ArialFont(8), TAlignment::Right);
    // ResetGroup ties the sum to the group, so the footer shows each group's own subtotal of
    // TOTAL.
    sum.DataField = "TOTAL", sum.DisplayFormat = money, sum.ResetGroup = &g;

    TBand &s = r.Summary();
    s.Height = 4.233;
    line(s, "ppLine8", 0);
    text<TLabel>(s, "ppLabel10", 9.79, 0.265, 7.938, 3.44, ArialFont(8), TAlignment::Right).Caption = " Total ";
    auto &grand = text<TDBText>(s, "ppDBText8", 125.677, 0.265, 30.692, 3.44, ArialFont(8), TAlignment::Right);
    // The grand total is read from the TOTAL_GERAL column rather than summed by the report.
    grand.DataField = "TOTAL_GERAL", grand.DisplayFormat = money;

    TBand &f = r.PageFooter();
    f.Height = 3.704;
    line(f, "ppLine6", 0);
    text<TLabel>(f, "ppLabel9", 0.529, 0.445, 39.201, 3.26, ArialFont(8)).Caption = "Orvix - Sistemas Corporativos";
    text<TLabel>(f, "ppLabel17", 66.94, 0.529, 10.848, 3.175, ArialFont(8)).Caption = QStringLiteral("Usuário:");
    text<TDBText>(f, "ppDBText7", 78.052, 0.529, 60.854, 3.44, ArialFont(8)).DataField = "USUARIO";
    text<TLabel>(f, "ppLabel16", 141.288, 0.529, 11.642, 3.175, ArialFont(8)).Caption = QStringLiteral("Emissão:");
    // Print date and time, then the page number, in the page footer.
    text<TSystemVariable>(f, "ppSystemVariable2", 153.723, 0.529, 24.342, 3.175, ArialFont(8)).VarType =
        TVarType::PrintDateTime;
    text<TSystemVariable>(f, "ppSystemVariable1", 182.827, 0.529, 11.176, 3.26, ArialFont(8)).VarType =
        TVarType::PageNoDesc;
}

} // namespace

int main(int argc, char **argv)
{
    // Always offscreen here, whatever QT_QPA_PLATFORM says.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Brazilian locale for the numbers and dates the report formats.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const int rows = argc > 1 ? atoi(argv[1]) : 20000;
    // one side as a whole process: "csv FILE" or "pdf FILE" after the rows
    const QByteArray single = argc > 3 ? QByteArray(argv[2]) : QByteArray();
    // Single-side mode needs rows, mode and file. "csv" only writes the rows file, with no PDF.
    // "pdf" fills the database without a CSV file and prints one PDF.
    if (single == "csv" || single == "pdf") {
        sqlite3 *handle = nullptr;
        sqlite3_open(":memory:", &handle);
        fill(handle, rows, single == "csv" ? QString::fromLocal8Bit(argv[3]) : QString());
        if (single == "pdf") {
            db::TDatabase database;
            database.SetDatabaseName(QStringLiteral("Data_Base"));
            database.SetDriverName(QStringLiteral("SQLITE"));
            database.SetHandle(handle);
            {
                db::TQuery query;
                query.SQL << "select codigo, razao_social, total, part, curva, grupo, total_geral, usuario"
                          << "  from fornecedor order by codigo";
                TDBPipeline pipeline(&query);
                TReport report;
                report.DataPipeline = &pipeline;
                buildReport(report);
                // The query is opened only after the report is built, and closed once the PDF is
                // written.
                query.Open();
                report.PrintToPdf(QString::fromLocal8Bit(argv[3]));
                query.Close();
            }
            database.SetHandle(nullptr);
        }
        sqlite3_close(handle);
        return 0;
    }
    // Runs come from argv[2], at least 1, default 5.
    const int runs = std::max(1, argc > 2 ? atoi(argv[2]) : 5);

    QTemporaryDir dir;
    const QString csv = dir.filePath("rows.csv");
    sqlite3 *handle = nullptr;
    sqlite3_open(":memory:", &handle);
    fill(handle, rows, csv);
    db::TDatabase database;
    database.SetDatabaseName(QStringLiteral("Data_Base"));
    database.SetDriverName(QStringLiteral("SQLITE"));
    database.SetHandle(handle);
    db::TQuery query;
    query.SQL << "select codigo, razao_social, total, part, curva, grupo, total_geral, usuario"
              << "  from fornecedor order by codigo";
    TDBPipeline pipeline(&query);
    TReport report;
    report.DataPipeline = &pipeline;
    buildReport(report);
    // Each production reads the query afresh, as the preview's does.
    report.BeforePrint = [&](TReport &) {
        query.Close();
        query.Open();
    };

    // Layout mode times only Produce, with no PDF and no viewer, then exits.
    if (argc > 3 && qstrcmp(argv[3], "layout") == 0) { // for profiling the layout alone
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            report.Produce();
            times.push_back(t.nsecsElapsed() / 1e9);
        }
        std::printf("rows %d: layout median %.3f s\n", rows, median(times));
        return 0;
    }
    const bool oursAlone = argc > 3 && qstrcmp(argv[3], "ours") == 0; // for profiling our side alone
    // Times one PDF with our engine, including the query reopen done in BeforePrint.
    auto ourPdf = [&] {
        QElapsedTimer t;
        t.start();
        report.PrintToPdf(dir.filePath("ours.pdf"));
        return t.nsecsElapsed() / 1e9;
    };
    // The peer's PDF, the same rows on the same pages: the seconds it spends laying out and
    // drawing, as it prints them (the interpreter's start and the reading of the rows left out).
    auto peerPdf = [&] {
        QProcess python;
        // The script path comes from the REPORTLAB_PEER macro. The script writes its PDF into the
        // same temporary folder as ours.
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(REPORTLAB_PEER), csv, dir.filePath("peer.pdf")});
        python.waitForFinished(-1);
        const QByteArray out = python.readAllStandardOutput().trimmed();
        if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
            std::fprintf(stderr, "reportlab failed: %s\n", python.readAllStandardError().constData());
            std::exit(1);
        }
        // The peer prints its seconds as the first space-separated word of its output; "3.21 s"
        // gives 3.21, and a non-number gives 0.
        return out.split(' ').value(0).toDouble();
    };
    std::vector<double> ours, peer, ratios;
    for (int i = 0; i < runs; ++i) {
        if (oursAlone) {
            ours.push_back(ourPdf());
            continue;
        }
        // Even runs go ours first and odd runs go peer first, so neither side always runs on a
        // warmer machine.
        if (i % 2 == 0) {
            ours.push_back(ourPdf());
            peer.push_back(peerPdf());
        } else {
            peer.push_back(peerPdf());
            ours.push_back(ourPdf());
        }
        // Each ratio is the peer's time over ours within one pair; 3.0 s against 1.5 s gives 2.0.
        ratios.push_back(peer.back() / ours.back());
    }
    // One more production, only to count the pages.
    const int pages = report.Produce()->PageCount();
    // BENCH_KEEP_PDF names a path to which our last PDF is copied before the temporary folder is
    // removed.
    if (qEnvironmentVariableIsSet("BENCH_KEEP_PDF")) // to look at the pages
        QFile::copy(dir.filePath("ours.pdf"), qEnvironmentVariable("BENCH_KEEP_PDF"));
    if (oursAlone) {
        std::printf("rows %d, pages %d: our PDF median %.3f s\n", rows, pages, median(ours));
        return 0;
    }
    const long ourSize = QFile(dir.filePath("ours.pdf")).size();
    const long peerSize = QFile(dir.filePath("peer.pdf")).size();

    // The viewer: first page against the whole report.
    TViewer viewer;
    viewer.resize(1000, 760);
    viewer.show();
    QApplication::processEvents();
    viewer.SetReport(&report);
    std::vector<double> first, layoutOnly;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        // layoutOnly is read after the report is laid out to the devices. first is read after the
        // viewport repaints, which happens synchronously, so it is layout plus painting the first
        // page.
        report::PrintToDevices(report);
        layoutOnly.push_back(t.nsecsElapsed() / 1e9);
        viewer.viewport()->repaint();
        first.push_back(t.nsecsElapsed() / 1e9);
    }
    QElapsedTimer whole;
    whole.start();
    for (int p = 1; p <= viewer.PageCount(); ++p) {
        viewer.GotoPage(p);
        viewer.viewport()->repaint();
    }
    // The paging loop only paints, so the layout's median time is added to get the whole report on
    // screen.
    const double screenAll = whole.nsecsElapsed() / 1e9 + median(layoutOnly);

    // Memory while paging through every page of the viewer.
    std::vector<std::pair<int, long>> rss;
    viewer.FirstPage();
    viewer.viewport()->repaint();
    // VmHWM is the process's peak resident memory. It is read before and after paging to show
    // whether paging raised the peak.
    const long hwmBefore = statusKb("VmHWM:");
    for (int p = 1; p <= viewer.PageCount(); ++p) {
        viewer.GotoPage(p);
        viewer.viewport()->repaint();
        // RSS is sampled at page 1, at every hundredth page and at the last page.
        if (p == 1 || p % 100 == 0 || p == viewer.PageCount())
            rss.emplace_back(p, statusKb("VmRSS:"));
    }
    const long hwmAfter = statusKb("VmHWM:");

    std::printf("rows %d, pages %d, runs %d\n", rows, pages, runs);
    std::printf("PDF, our engine:   median %.3f s (%ld bytes)\n", median(ours), ourSize);
    std::printf("PDF, reportlab:    median %.3f s (%ld bytes)\n", median(peer), peerSize);
    std::printf("ratio reportlab / ours: median %.2f of %d interleaved pairs (min %.2f, max %.2f)\n", median(ratios),
                runs, *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    std::printf("viewer: laid out %.3f s, first page shown %.3f s\n", median(layoutOnly), median(first));
    std::printf("  against the whole report on screen (every page painted) %.3f s: %.1f %%\n", screenAll,
                100.0 * median(first) / screenAll);
    std::printf("  against the whole report to PDF %.3f s: %.1f %%\n", median(ours),
                100.0 * median(first) / median(ours));
    std::printf("memory paging through %d pages: peak before %ld kB, after %ld kB; RSS by page:",
                viewer.PageCount(), hwmBefore, hwmAfter);
    for (const auto &[p, kb] : rss)
        std::printf(" %d:%ld", p, kb);
    std::printf(" kB\n");
    // The query is closed before the database is detached and the SQLite handle is closed.
    query.Close();
    database.SetHandle(nullptr);
    sqlite3_close(handle);
    return 0;
}
