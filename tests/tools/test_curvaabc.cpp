// The curvaabc command: summary and RFC 4180 CSV of the ranking, and its refusals of bad input.

#include "ConnectionThread.h"
#include "CurvaAbcTool.h"
#include "FileNames.h"
#include "LeftOutOrders.h"
#include "OutputSet.h"

#include "TestSupport.h"

#include "platform/db/Query.h"
#include "platform/hostdb/HostDatabase.h"
#include "platform/report/Archive.h"

#include <sqlite3.h>

#include <QBuffer>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include <QImage>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

// Runs the curvaabc command in-process against one host database seeded in initTestCase, and
// checks its console text, the files it writes and the way it refuses bad input. Most slots call
// the command through run(); the ones named for the program start the built executable with
// QProcess instead. The database, the link, the plain file and the socket that initTestCase
// creates are shared by every slot, so a slot that changes a row has to leave the values the other
// slots expect.
class TestCurvaAbc : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Folder that holds one SQLite file per schema; schemaFile() builds each file's path from it,
    // and baseArgs() passes it as --database.
    QString m_database;
    // Descriptor of the Unix socket bound in initTestCase; it stays -1 until then and is closed in
    // cleanupTestCase.
    int m_socket = -1;

    // What one call of curvaabc::Run gave back: the exit status, everything written to standard
    // output, and everything written to standard error.
    struct Result {
        int status;
        QString out;
        QString err;
    };

    // Both streams are flushed before the buffers are read, or text still held in a QTextStream
    // would be missing from out and err.
    Result run(QStringList args)
    {
        // standard output is a device, as the program's is: "-" writes its data there
        QBuffer outDevice;
        outDevice.open(QIODevice::WriteOnly);
        QString err;
        QTextStream o(&outDevice), e(&err);
        const int status = curvaabc::Run(args, o, e);
        o.flush();
        e.flush();
        return {status, QString::fromUtf8(outDevice.data()), err};
    }

    // For example, schema "orvix_mat" gives "<m_database>/orvix_mat.db", the layout that
    // hostdb::CreateHostDatabase leaves on disk.
    QString schemaFile(const char *schema) const { return m_database + QStringLiteral("/%1.db").arg(QLatin1String(schema)); }

    // Every schema file must still begin with the 16-byte SQLite header. refusals uses this to
    // prove that no refused output went over a database file.
    bool databaseIntact() const
    {
        for (const char *schema : hostdb::kSchemas) {
            QFile file(schemaFile(schema));
            if (!file.open(QIODevice::ReadOnly) || !file.read(16).startsWith("SQLite format 3"))
                return false;
        }
        return true;
    }

    // The first eight items are the database, the company and the period, and the two thresholds
    // follow them. ordersOfASupplier depends on that order when it takes mid(0, 8) to leave the
    // thresholds out.
    QStringList baseArgs() const
    {
        return {"--database", m_database, "--company", "1", "--from", "2025-01-01", "--to", "2025-01-31",
                "--a", "80", "--b", "95"};
    }

private slots:
    // Builds the shared fixtures. Four suppliers have one approved order each in January 2025,
    // worth 700.5, 199.5, 100 and 50. The default user may see company 1 only. Order 4 has a NULL
    // freight, so supplier 4 has no value, and the ranking's total is 700.5 + 199.5 + 100 = 1000.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_database = m_dir.filePath(QStringLiteral("host"));
        hostdb::CreateHostDatabase(m_database);
        auto handle = hostdb::OpenHostDatabase(m_database, QStringLiteral("orvix"));
        // Supplier 1's name holds a comma and double quotes so that the CSV writer has to quote it
        // and double the inner quotes. Company 3 exists but is missing from the user's companies,
        // which the permission refusals rely on.
        const char *sql =
            "INSERT INTO orvix.USUARIO_EMPRESA VALUES ('ORVIX', 1);"
            "INSERT INTO orvix_fis.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Matriz'), (3, 'Outra');"
            "INSERT INTO orvix_mat.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL) VALUES"
            " (1, 'Alfa, Filial \"Sul\"'), (2, 'Beta'), (3, 'Gama'), (4, 'Delta');"
            "INSERT INTO orvix_mat.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA,"
            " CODIGO_FORNECEDOR, APROVADO, DATA_APROVADO, FRETE, DESCONTO, TIPO_DESCONTO, ACRESCIMOS, TIPO_ACRESCIMO)"
            " VALUES (2025, 1, 1, 1, 'S', '2025-01-05 10:00:00', 0, 0, 'V', 0, 'V'),"
            "        (2025, 2, 1, 2, 'S', '2025-01-06 10:00:00', 0, 0, 'V', 0, 'V'),"
            "        (2025, 3, 1, 3, 'S', '2025-01-07 10:00:00', 0, 0, 'V', 0, 'V'),"
            "        (2025, 4, 1, 4, 'S', '2025-01-08 10:00:00', NULL, 0, 'V', 0, 'V');"
            "INSERT INTO orvix_mat.ITEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, SEQUENCIA, QUANTIDADE,"
            " VALOR_UNITARIO, PERCENTUAL_IPI, VALOR_TOTAL) VALUES (2025, 1, 1, 1, 700.5, 0, 700.5),"
            " (2025, 2, 1, 1, 199.5, 0, 199.5), (2025, 3, 1, 1, 100, 0, 100), (2025, 4, 1, 1, 50, 0, 50);";
        char *err = nullptr;
        if (sqlite3_exec(handle.get(), sql, nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(err);
            sqlite3_free(err);
            QFAIL(qPrintable(msg));
        }
        // A symbolic link named like a PDF that points at a schema file. The refusal rows use it
        // to check that a database file is recognised even through a link.
        QVERIFY(QFile::link(schemaFile("orvix_mat"), m_dir.filePath(QStringLiteral("compras.pdf"))));
        {
            // An empty regular file. A refusal row then uses it as if it were a folder
            // ("arquivo.txt/curva.xlsx").
            QFile plain(m_dir.filePath(QStringLiteral("arquivo.txt")));
            QVERIFY(plain.open(QIODevice::WriteOnly));
        }
        // Binding a Unix socket leaves a socket node in the folder. Two refusal rows then name it
        // as an output that is neither a regular file, a FIFO nor a character device.
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = QFile::encodeName(m_dir.filePath(QStringLiteral("socket")));
        // sun_path has to hold the path and its terminating zero. The address was
        // zero-initialised, so copying only the path's bytes still leaves it terminated.
        QVERIFY(socketPath.size() < qsizetype(sizeof address.sun_path));
        std::memcpy(address.sun_path, socketPath.constData(), socketPath.size());
        QCOMPARE(::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    }

    void cleanupTestCase()
    {
        ::close(m_socket);
    }

    // Default thresholds A 80 and B 95. The cumulative shares 70.05, 90 and 100 give Alfa class A,
    // Beta class B and Gama class C. Delta has no value, so the CSV lists it first with empty
    // value and class cells.
    void summaryAndCsv()
    {
        const QString csv = m_dir.filePath(QStringLiteral("curva.csv"));
        const Result r = run(baseArgs() << "--csv" << csv);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QStringList lines;
        // simplified() folds the runs of spaces that align the summary's columns, so a line like
        // "A 1 700,50" can be matched as it stands.
        for (const QString &line : r.out.split(QLatin1Char('\n')))
            lines << line.simplified();
        QVERIFY2(lines.contains(QStringLiteral("Empresa: ( 1) Matriz")), qPrintable(r.out));
        for (const char *expected : {"A 1 700,50", "B 1 199,50", "C 1 100,00", "sem classe 1", "Total 4 1.000,00",
                                     // how concentrated: 700,50 + 199,50 reach 80 % of 1.000,00; shares
                                     // 70,05², 19,95² and 10² add up to 5.405; Gini 2.402 / 6.000
                                     "2 fornecedores (66,7 %) concentram 80 % do valor",
                                     "Índice Herfindahl–Hirschman: 5.405 (altamente concentrado)",
                                     "Coeficiente de Gini: 0,400"})
            QVERIFY2(lines.contains(QString::fromUtf8(expected)), qPrintable(r.out));

        // The CSV is compared byte for byte, which pins down the CRLF line ends, the point as
        // decimal separator, the empty cells for Delta and the quoting of Alfa's name.
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QStringLiteral("CODIGO_FORNECEDOR,RAZAO_SOCIAL,TOTAL_FORNECEDOR,TOTAL,PART,CURVA,ABC,USUARIO\r\n"
                                "4,Delta,,1000,,,,ORVIX\r\n"
                                "1,\"Alfa, Filial \"\"Sul\"\"\",700.5,1000,70.05,70.05,A,ORVIX\r\n"
                                "2,Beta,199.5,1000,19.95,90,B,ORVIX\r\n"
                                "3,Gama,100,1000,10,100,C,ORVIX\r\n"));
    }

    // --orders: the orders that make a supplier's value, as CSV in the ranking CSV's
    // conventions, and a summary whose total is the supplier's value in the ranking.
    void ordersOfASupplier_data()
    {
        // code is the supplier given to --orders, csv is the exact file expected, and summary
        // holds lines that must appear on the console, each after simplified().
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QStringList>("summary");
        const QString header = QStringLiteral("ANO_ORDEM_COMPRA,NUMERO_ORDEM_COMPRA,CODIGO_EMPRESA,DATA_EMISSAO,DATA_APROVADO,"
                                              "CODIGO_FORNECEDOR_ORDEM,RAZAO_SOCIAL_ORDEM,CODIGO_MATRIZ,TOTAL_ITEM,TOTAL_IPI,"
                                              "FRETE,DESCONTO,ACRESCIMO,TOTAL_ORDEM\r\n");
        // Supplier 1 has one order of 700.5. Its empty cells stand for the emission date and the
        // parent code, which the seed data never sets.
        QTest::newRow("a supplier's order")
            << "1" << header + "2025,1,1,,2025-01-05 10:00:00,1,\"Alfa, Filial \"\"Sul\"\"\",,700.5,0,0,0,0,700.5\r\n"
            << QStringList{"Ordens de compra – Alfa, Filial \"Sul\"", "Empresa: ( 1) Matriz",
                           "Período: 01/01/2025 a 31/01/2025 Rede: não", "Ordens: 1", "Total: 700,50"};
        // Delta's order keeps its item total of 50, but the freight cell and TOTAL_ORDEM stay
        // empty. The summary counts the order and calls the total unknown rather than 0.
        QTest::newRow("an order whose freight is null has no value")
            << "4" << header + "2025,4,1,,2025-01-08 10:00:00,4,Delta,,50,0,,0,0,\r\n"
            << QStringList{"Ordens de compra – Delta", "Ordens: 1 (1 sem valor: frete, desconto ou acréscimo nulos)",
                           "Total: sem valor"};
        // Code 99 belongs to no supplier, so the file holds only the heading and the summary says
        // the supplier is not in this period's ranking.
        QTest::newRow("a supplier without orders in the period")
            << "99" << header
            << QStringList{"Ordens de compra – fornecedor 99", "O fornecedor 99 não está na curva deste período.",
                           "Ordens: 0", "Total: sem valor"};
    }
    // The same file name serves every row and each run overwrites it, so the comparison always
    // reads the current row's output.
    void ordersOfASupplier()
    {
        QFETCH(QString, code);
        QFETCH(QString, csv);
        QFETCH(QStringList, summary);
        const QString file = m_dir.filePath(QStringLiteral("ordens.csv"));
        // the thresholds play no part in the orders
        const Result r = run(baseArgs().mid(0, 8) << "--orders" << code << "--csv" << file);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QStringList lines;
        for (const QString &line : r.out.split(QLatin1Char('\n')))
            lines << line.simplified();
        for (const QString &expected : summary)
            QVERIFY2(lines.contains(expected), qPrintable(expected + QStringLiteral(" not in: ") + r.out));
        QVERIFY2(lines.contains(QStringLiteral("CSV gravado em ") + file), qPrintable(r.out));
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()), csv);
        // --help works without a database: nothing else is given on the line.
        QVERIFY(run({"--help"}).out.contains(QStringLiteral("--orders <CODIGO>")));
    }

    // The PDF is turned back into text with the external pdftotext tool, writing to standard
    // output ("-"). -layout keeps the table's words on their lines, and simplified() then joins
    // everything with single spaces.
    void pdfReadsBack()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("curva.pdf"));
        const Result r = run(baseArgs() << "--pdf" << pdf);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished());
        const QString page = QString::fromUtf8(text.readAllStandardOutput()).simplified();
        for (const char *expected : {"Curva ABC de Fornecedores", "( 1) Matriz", "01/01/2025 a 31/01/2025",
                                     "A 80% , B 95%", "Curva A", "700,50", "SubTotal", "Total 1.000,00", "Beta"})
            QVERIFY2(page.contains(QString::fromUtf8(expected)), qPrintable(expected + QStringLiteral(" not in: ") + page));
    }

    // The orders left out of the values, run on a connection and thread of their own: the answer
    // of the statement on the run's connection, or its failure, given again each time it is asked.
    void leftOutOrdersBeside_data()
    {
        // company 0 means every company. Whether that also counts an order comes from the shared
        // data, whose only order without a value belongs to company 1.
        QTest::addColumn<int>("company");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<bool>("broken"); // the connection lacks the items' table
        QTest::addColumn<int>("orders");
        QTest::addColumn<double>("items");
        QTest::addColumn<QString>("error");
        const QDate january(2025, 1, 1);
        // Order 4 is the only approved order left out, and its items come to 50, so both company
        // rows expect one order and 50.0.
        QTest::newRow("the run's company") << 1 << january << false << 1 << 50.0 << QString();
        QTest::newRow("every company") << 0 << january << false << 1 << 50.0 << QString();
        // From 9 January on, the period no longer reaches order 4, which was approved on 8
        // January, so nothing is left out.
        QTest::newRow("a period without them") << 1 << QDate(2025, 1, 9) << false << 0 << 0.0 << QString();
        QTest::newRow("the statement fails") << 1 << january << true << 0 << 0.0 << "no such table";
    }
    // Each row opens its own handle on the shared database and hands it to LeftOutOrders by move.
    // DETACH affects only that handle, so the shared files stay whole.
    void leftOutOrdersBeside()
    {
        QFETCH(int, company);
        QFETCH(QDate, from);
        QFETCH(bool, broken);
        QFETCH(int, orders);
        QFETCH(double, items);
        QFETCH(QString, error);
        // The driver is registered before the handle is opened, as in the other slot that builds a
        // connection of its own.
        hostdb::RegisterOracleDriver();
        hostdb::HandlePtr handle = hostdb::OpenHostDatabase(m_database, QStringLiteral("orvix"));
        // Without the orvix_mat schema on this connection, the statement cannot find the items'
        // table and fails with SQLite's "no such table".
        if (broken)
            QCOMPARE(sqlite3_exec(handle.get(), "DETACH orvix_mat", nullptr, nullptr, nullptr), SQLITE_OK);
        curvaabc::LeftOutOrders beside(std::move(handle), company, from, QDate(2025, 1, 31));
        // The result is asked for twice. On the second pass the same figures, or the same failure,
        // must come back again.
        for (int asked = 0; asked < 2; ++asked) {
            QString thrown;
            // When Result() throws, fora keeps its default values, so the failing row expects 0
            // orders and 0.0 items.
            TForaDoValor fora;
            try {
                fora = beside.Result();
            } catch (const db::EDatabaseError &e) {
                thrown = e.Message();
            }
            QVERIFY2(error.isEmpty() ? thrown.isEmpty() : thrown.contains(error), qPrintable(thrown));
            QCOMPARE(fora.Ordens, orders);
            QCOMPARE(fora.ValorItens, items);
        }
    }

    // Work beside the run that is still going when the run ends is stopped, whether its
    // statement is running or has yet to start, and its thread is waited for.
    void workBesideStopsWithTheRun_data()
    {
        QTest::addColumn<bool>("started");
        QTest::newRow("a statement running") << true;
        QTest::newRow("a statement about to start") << false;
    }
    // The query behind beside never ends. The only way out of Open() is an error when it is
    // interrupted, so failed becoming true shows the statement really ran and was stopped.
    void workBesideStopsWithTheRun()
    {
        QFETCH(bool, started);
        hostdb::RegisterOracleDriver();
        // go starts true when the statement should already be running: the worker then goes ahead
        // at once, and the main thread spins until running says so.
        std::atomic<bool> running = false, go = started;
        std::atomic<bool> failed = false;
        std::thread starter;
        {
            // ConnectionThread takes the handle and runs the lambda with the name of its
            // connection. beside is destroyed at the end of this block, and its destruction is
            // what has to stop the statement and wait for the thread.
            curvaabc::ConnectionThread beside(hostdb::OpenHostDatabase(m_database, QStringLiteral("orvix")),
                                              [&](const QString &connection) {
                                                  while (!go)
                                                      std::this_thread::yield();
                                                  db::TQuery endless(connection);
                                                  // A recursive common table expression without a
                                                  // limit: COUNT(*) keeps counting for as long as it
                                                  // is allowed to run.
                                                  endless.SQL << QStringLiteral(
                                                      "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                                                      "SELECT COUNT(*) FROM r");
                                                  running = true;
                                                  try {
                                                      endless.Open();
                                                  } catch (const db::EDatabaseError &) {
                                                      failed = true;
                                                      // The error is thrown again so that ConnectionThread
                                                      // gets the failure, not a statement that seems to
                                                      // have ended normally.
                                                      throw;
                                                  }
                                              });
            while (started && !running)
                std::this_thread::yield();
            // The starter thread sets go only after 50 ms, usually once beside has begun its
            // destruction. The worker then starts its statement late and still has to be stopped.
            if (!started) // the statement starts, most likely, once the end has been asked for
                starter = std::thread([&go] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    go = true;
                });
        }
        // The starter captured go by reference, so it is joined while go still exists, after
        // beside is already gone.
        if (starter.joinable())
            starter.join();
        QVERIFY(failed);
    }

    // The summary page's class table against the CSV's rows: counts and values per class,
    // with class B empty (A 95, B 95) and a supplier without value.
    void summaryPageAgreesWithTheCsv()
    {
        // With A raised to 95, Beta's cumulative 90 also falls within A. A then holds Alfa and
        // Beta, B holds nobody, C holds Gama, and Delta is without value.
        const QString pdf = m_dir.filePath(QStringLiteral("resumo.pdf"));
        const QString csv = m_dir.filePath(QStringLiteral("resumo.csv"));
        QStringList args = baseArgs();
        // args.indexOf("--a") + 1 is the position of the A threshold's value.
        args[args.indexOf("--a") + 1] = "95";
        const Result r = run(args << "--pdf" << pdf << "--csv" << csv);
        QVERIFY2(r.status == 0, qPrintable(r.err));

        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QMap<QString, int> count;
        QMap<QString, qint64> cents;
        int all = 0;
        // Skips the heading line.
        file.readLine();
        while (!file.atEnd()) {
            // The names hold no comma but the first, whose quotes are skipped whole.
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            // A quoted line, such as Alfa's, is cut after its last quote and the empty first piece
            // is dropped. A plain line like "2,Beta,199.5,..." is split whole and loses its code
            // and name. Either way cells[0] is TOTAL_FORNECEDOR and cells[4] is ABC.
            const QStringList cells = line.mid(line.lastIndexOf('"') + 1).split(',').mid(line.contains('"') ? 1 : 2);
            // Delta's ABC cell is empty, so it is counted as "Sem valor". Its empty value becomes
            // 0 cents.
            const QString cls = cells[4].isEmpty() ? QStringLiteral("Sem valor") : cells[4];
            ++count[cls];
            ++all;
            // Values are summed in whole cents with rounding, so that 700.5 + 199.5 comes out as
            // exactly 90000 and no binary fraction reaches the comparison.
            cents[cls] += qRound64(cells[0].toDouble() * 100);
        }
        QCOMPARE(count.value("B"), 0);
        QCOMPARE(count.value("Sem valor"), 1);

        QProcess text;
        // "-f 2" starts pdftotext at page 2, where the class summary is.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-layout"), pdf,
                                                 QStringLiteral("-")});
        QVERIFY(text.waitForFinished());
        const QString page = QString::fromUtf8(text.readAllStandardOutput()).simplified();
        QVERIFY2(page.contains("Resumo da Curva ABC"), qPrintable(page));
        // The page prints Brazilian formatting, so the expected rows are built with that locale:
        // comma decimals and point thousands.
        const QLocale br(QLocale::Portuguese, QLocale::Brazil);
        qint64 total = 0;
        // The total takes in only classes A, B and C, which leaves out the supplier without value:
        // 90000 + 0 + 10000 = 100000 cents.
        for (const QString &cls : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
            total += cents.value(cls);
        for (const QString &cls : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
            // For class A this gives "A 2 50,0 % 900,00 90,0 %": 2 of 4 suppliers, and 900,00 of
            // 1.000,00. For the empty class B it gives "B 0 0,0 % 0,00 0,0 %".
            const QString row = QStringLiteral("%1 %2 %3 % %4 %5 %").arg(cls).arg(count.value(cls))
                                    .arg(br.toString(100.0 * count.value(cls) / all, 'f', 1))
                                    .arg(br.toString(cents.value(cls) / 100.0, 'f', 2))
                                    .arg(br.toString(100.0 * cents.value(cls) / total, 'f', 1));
            QVERIFY2(page.contains(row), qPrintable(row + QStringLiteral(" not in: ") + page));
        }
        // One of the four suppliers has no value: 1 / 4 = 25,0 %.
        QVERIFY(page.contains(QStringLiteral("Sem valor 1 25,0 %")));
        QVERIFY(page.contains(QStringLiteral("Total 4 100,0 % %1 100,0 %").arg(br.toString(total / 100.0, 'f', 2))));
        QVERIFY(page.contains(QStringLiteral("1 ordem aprovada ficou fora do valor (frete, desconto ou acréscimo nulos)")));
    }

    // The printed report is laid out while the ranking is read on a thread of its own: the
    // CSV still holds every row, and the report's groups and summary page are whole, also for a
    // period without orders and beside the comparison with the previous period.
    void printedWhileTheRankingIsRead_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("compare");
        QTest::addColumn<int>("csvLines"); // the heading included
        QTest::addColumn<QStringList>("texts"); // in the PDF, in this order
        QTest::newRow("groups and the summary page")
            << "2025-01-01" << "2025-01-31" << false << 5
            << QStringList{"Sem valor", "Delta", "SubTotal –", "Curva A", "700,50", "SubTotal 700,50", "Curva B",
                           "Beta", "Curva C", "Gama", "SubTotal 100,00", "Total 1.000,00", "Resumo da Curva ABC",
                           "Total 4 100,0 %", "2 fornecedores (66,7 %) concentram 80 % do valor"};
        QTest::newRow("a period without orders")
            << "2025-02-01" << "2025-02-28" << false << 1 << QStringList{"Resumo da Curva ABC"};
        QTest::newRow("beside the comparison with the previous period")
            << "2025-01-01" << "2025-01-31" << true << 5
            << QStringList{"Sem valor", "Curva A", "Total 1.000,00", "Resumo da Curva ABC",
                           "Movimentação de classe em relação ao período anterior (01/12/2024 a 31/12/2024)"};
    }
    // The CSV and the PDF are asked for together, so the PDF is laid out while the ranking is read
    // on another thread. Both files have to come out complete.
    void printedWhileTheRankingIsRead()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, compare);
        QFETCH(int, csvLines);
        QFETCH(QStringList, texts);
        const QString pdf = m_dir.filePath(QStringLiteral("beside.pdf"));
        const QString csv = m_dir.filePath(QStringLiteral("beside.csv"));
        QStringList args = baseArgs();
        args[args.indexOf(QStringLiteral("--from")) + 1] = from;
        args[args.indexOf(QStringLiteral("--to")) + 1] = to;
        if (compare)
            args << QStringLiteral("--compare-previous");
        const Result r = run(args << "--pdf" << pdf << "--csv" << csv);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Splitting on CRLF and dropping empty parts leaves the heading plus one line per
        // supplier. That makes five for January and one for February, which has no orders.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), csvLines);
        // --compare-previous adds two trailing columns to the heading. Without it the heading must
        // not end with them.
        QCOMPARE(lines[0].endsWith(QStringLiteral(",ABC_ANTERIOR,MOVIMENTO")), compare);
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished());
        const QString pages = QString::fromUtf8(text.readAllStandardOutput()).simplified();
        // Each search starts where the previous match was found, so the texts have to appear in
        // the listed order, not only somewhere on the pages.
        qsizetype at = 0;
        for (const QString &expected : texts) {
            at = pages.indexOf(expected, at);
            QVERIFY2(at >= 0, qPrintable(expected + QStringLiteral(" not in order in: ") + pages));
        }
        // the summary printed on the console tells the page's figures
        for (const QString &expected : texts)
            if (expected.contains(QStringLiteral("concentram")))
                QVERIFY2(r.out.contains(expected), qPrintable(r.out));
        // The console's Total line carries the supplier count, which is the CSV lines minus the
        // heading. January expects "Total" followed by 4, February by 0.
        QVERIFY2(r.out.contains(QRegularExpression(QStringLiteral("\\nTotal +%1 ").arg(csvLines - 1))), qPrintable(r.out));
    }

    void comparisonAndChart()
    {
        const QString csv = m_dir.filePath(QStringLiteral("movimento.csv"));
        const QString svg = m_dir.filePath(QStringLiteral("curva.svg"));
        // --compare-previous compares with the month before: for January 2025, 01/12/2024 to
        // 31/12/2024.
        const Result r = run(baseArgs() << "--compare-previous" << "--csv" << csv << "--chart" << svg);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // December holds no order: every supplier with a value is new.
        QVERIFY2(r.out.contains("Movimentação de classe (anterior: 01/12/2024 a 31/12/2024)"), qPrintable(r.out));
        // The Novo row has three counts of one, matching the three suppliers with a value, which
        // all had no class in December.
        QVERIFY2(r.out.contains(QRegularExpression("\\nNovo +1 +1 +1\\n")), qPrintable(r.out));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
        QVERIFY(lines[0].endsWith(",ABC_ANTERIOR,MOVIMENTO"));
        // Delta still comes first. Its two added columns, the previous class and the movement, are
        // both empty, because it had no value in either period.
        QVERIFY(lines[1].startsWith("4,Delta,") && lines[1].endsWith(",ORVIX,,"));
        // Alfa, class A now and with no class before, is marked "novo".
        QVERIFY(lines[2].endsWith(",A,ORVIX,,novo"));
        QVERIFY(QFile(svg).size() > 0);
        // A chart path ending in .gif is refused with status 2, like the other refused arguments.
        const Result bad = run(baseArgs() << "--chart" << m_dir.filePath("curva.gif"));
        QCOMPARE(bad.status, 2);
    }

    // The scheduled PDF carries the logo of the company it is for; for every company, the
    // session's default company's.
    void pdfCarriesTheCompanyLogo_data()
    {
        QTest::addColumn<QString>("company");
        QTest::newRow("company 1") << "1";
        QTest::newRow("every company: the default company's logo") << "0";
    }
    // The logo is saved into company 1's row as a BMP blob and is not cleared afterwards. Only
    // this slot reads LOGOTIPO.
    void pdfCarriesTheCompanyLogo()
    {
        QFETCH(QString, company);
        {
            // 40 by 20 pixels, a size that no other image in the report is expected to have, so
            // that the listing below can single it out.
            QImage logo(40, 20, QImage::Format_RGB32);
            logo.fill(Qt::darkBlue);
            QByteArray bmp;
            QBuffer buffer(&bmp);
            buffer.open(QIODevice::WriteOnly);
            logo.save(&buffer, "BMP");
            auto handle = hostdb::OpenHostDatabase(m_database, QStringLiteral("orvix"));
            // The bytes go into the SQL as a hexadecimal blob literal x'...'.
            const QByteArray sql = "UPDATE orvix_fis.EMPRESA SET LOGOTIPO = x'" + bmp.toHex() + "' WHERE CODIGO_EMPRESA = 1";
            QCOMPARE(sqlite3_exec(handle.get(), sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        const QString pdf = m_dir.filePath(QStringLiteral("logo.pdf"));
        QStringList args = baseArgs();
        // Company 0 has no logo of its own. The run must then fall back on the default company's
        // logo, which is company 1's, so both rows look for the same 40 by 20 image.
        args[args.indexOf(QStringLiteral("--company")) + 1] = company;
        const Result r = run(args << "--pdf" << pdf);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QProcess images;
        // pdfimages -list prints a table of the PDF's images with their width and height among the
        // columns.
        images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        QVERIFY(images.waitForFinished());
        const QStringList lines = QString::fromUtf8(images.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // A heading of two lines, then one line per image: the logo is among them.
        bool logo = false;
        for (const QString &line : lines.mid(2))
            logo = logo || line.simplified().contains(QStringLiteral(" 40 20 "));
        QVERIFY2(logo, qPrintable(lines.join(u'\n')));
    }

    // One run writes every output; the spreadsheet, read back by another reader, holds the
    // CSV's figures as numbers, with the classes' subtotals and the total.
    void everyOutputInOneRun()
    {
        QStringList args = baseArgs();
        QMap<QString, QString> files;
        for (const char *option : {"--csv", "--pdf", "--xlsx", "--rtf", "--archive"}) {
            // Each file is named after its option without the dashes, for example "todas.xlsx" for
            // --xlsx.
            files[QLatin1String(option)] = m_dir.filePath(QStringLiteral("todas.") + QLatin1String(option).mid(2));
            args << QLatin1String(option) << files[QLatin1String(option)];
        }
        const Result r = run(args);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        for (const char *said : {"Planilha gravada em ", "RTF gravado em ", "Arquivo de relatório gravado em "})
            QVERIFY2(r.out.contains(QString::fromUtf8(said)), qPrintable(r.out));

        // Reads the first worksheet. ReadXlsx returns a single "error" line if the independent
        // reader fails.
        const QStringList sheet = testsupport::ReadXlsx(files[QStringLiteral("--xlsx")]);
        QVERIFY2(!sheet.isEmpty() && !sheet[0].startsWith(QStringLiteral("error")), qPrintable(sheet.join(u'\n')));
        QVERIFY(sheet.contains(QStringLiteral("sheet\tReport")));
        QVERIFY(sheet.contains(QStringLiteral("title\tReport")));
        QVERIFY(sheet.contains(QStringLiteral("subject\tReport")));
        QMap<qint64, QStringList> details;
        QStringList subtotals, header;
        QString total;
        // Sorts each row by its first cell. A number with format "0" is a supplier's line, keyed
        // by its code. "SubTotal" and "Total" carry their amount in the third cell. A row with
        // only its first cell filled is a heading line.
        for (const QString &line : sheet) {
            if (!line.startsWith(QStringLiteral("row\t")))
                continue;
            const QStringList cells = line.mid(4).split(u'\t');
            if (cells[0].startsWith(QStringLiteral("n|")) && cells[0].endsWith(QStringLiteral("|0")))
                details[cells[0].section(u'|', 1, 1).toLongLong()] = cells;
            else if (cells[0] == QStringLiteral("s|SubTotal|General"))
                subtotals << cells.value(2);
            else if (cells[0] == QStringLiteral("s|Total|General"))
                total = cells.value(2);
            else if (cells.mid(1).join(QString()).isEmpty()) // a line of one text
                header << cells[0].section(u'|', 1, 1).simplified();
        }
        QVERIFY2(header.contains(QStringLiteral("Empresa: ( 1) Matriz")), qPrintable(header.join(u'\n')));
        QVERIFY(header.contains(QStringLiteral("Considerar Rede: Não")));
        const QString amount = QStringLiteral("#,##0.00;-#,##0.00");
        QFile csv(files[QStringLiteral("--csv")]);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList csvLines = QString::fromUtf8(csv.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // One detail row per supplier in the CSV, its heading left out.
        QCOMPARE(details.size(), csvLines.size() - 1);
        for (const QString &line : csvLines.mid(1)) {
            // the names here hold no comma after the first field that matters: code, then numbers from the end
            const QStringList fields = line.split(u',');
            const QStringList cells = details.value(fields[0].toLongLong());
            QVERIFY2(!cells.isEmpty(), qPrintable(line));
            const QStringList numbers = fields.mid(fields.size() - 6, 4); // TOTAL_FORNECEDOR, TOTAL, PART, CURVA
            for (int column : {2, 3, 4}) {
                // Sheet column 2 is checked against TOTAL_FORNECEDOR (numbers[0]), column 3
                // against PART (numbers[2]) and column 4 against CURVA (numbers[3]). The repeated
                // TOTAL at numbers[1] has no column here.
                const QString expected = numbers[column == 2 ? 0 : column - 1];
                // Delta's empty CSV cells have to be empty cells in the sheet, not zeros.
                if (expected.isEmpty()) {
                    QVERIFY2(cells.value(column).isEmpty(), qPrintable(line));
                    continue;
                }
                const QStringList cell = cells.value(column).split(u'|');
                QCOMPARE(cell.value(0), QStringLiteral("n"));
                // Values are compared as doubles, so "90" in the CSV matches "90" or "90.0" as the
                // reader prints it.
                QCOMPARE(cell.value(1).toDouble(), expected.toDouble());
                QCOMPARE(cell.value(2), amount);
            }
        }
        // the suppliers without a value: their subtotal is unknown, a text "–", not the number 0
        QCOMPARE(subtotals, (QStringList{QStringLiteral("s|–|General"), QStringLiteral("n|700.5|") + amount,
                                         QStringLiteral("n|199.5|") + amount, QStringLiteral("n|100|") + amount}));
        QCOMPARE(total, QStringLiteral("n|1000|") + amount);
        // the closing page's class table as numbers on a sheet of its own, and below it how
        // concentrated the value is
        const QStringList resumo = testsupport::ReadXlsx(files[QStringLiteral("--xlsx")], QStringLiteral("Resumo"));
        // On the Resumo sheet the percentages are fractions shown with a percentage format: 1
        // supplier of 4 is 0.25, and 700.5 of 1000 is 0.7005. The supplier without value has no
        // amount cells.
        QCOMPARE(resumo.filter(QRegularExpression(QStringLiteral("^row\t"))),
                 (QStringList{"row\ts|Classe|General\ts|Fornecedores|General\ts|% dos fornecedores|General\ts|Valor|General"
                              "\ts|% do valor|General",
                              "row\ts|A|General\tn|1|#,##0\tn|0.25|0.0%\tn|700.5|#,##0.00\tn|0.7005|0.0%",
                              "row\ts|B|General\tn|1|#,##0\tn|0.25|0.0%\tn|199.5|#,##0.00\tn|0.1995|0.0%",
                              "row\ts|C|General\tn|1|#,##0\tn|0.25|0.0%\tn|100|#,##0.00\tn|0.1|0.0%",
                              "row\ts|Sem valor|General\tn|1|#,##0\tn|0.25|0.0%\t\t",
                              "row\ts|Total|General\tn|4|#,##0\tn|1|0.0%\tn|1000|#,##0.00\tn|1|0.0%",
                              "row\t\t\t\t\t",
                              "row\ts|2 fornecedores (66,7 %) concentram 80 % do valor|General\t\t\t\t",
                              "row\ts|Índice Herfindahl–Hirschman: 5.405 (altamente concentrado)|General\t\t\t\t",
                              "row\ts|Coeficiente de Gini: 0,400|General\t\t\t\t"}));

        QFile rtf(files[QStringLiteral("--rtf")]);
        QVERIFY(rtf.open(QIODevice::ReadOnly));
        const QByteArray text = rtf.readAll();
        // RTF writes non-ASCII letters as \'hh escapes, so "Razão" appears with its ã escaped as
        // \'e3. \trowd marks the start of a table row.
        QVERIFY(text.startsWith("{\\rtf1") && text.contains("Raz\\'e3o Social") && text.contains("\\trowd"));
        const auto archive = report::ReadArchive(files[QStringLiteral("--archive")]);
        QCOMPARE(archive->PageCount(), 2); // the list and its closing summary
        QVERIFY(QFileInfo(files[QStringLiteral("--pdf")]).size() > 0);
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QStringList base = baseArgs();
        // Copies the base arguments and replaces the value that follows option. For example
        // with("--a", "96") keeps everything else and sets A to 96.
        auto with = [&base](const QString &option, const QString &value) {
            QStringList a = base;
            a[a.indexOf(option) + 1] = value;
            return a;
        };
        QTest::newRow("missing database") << with("--database", m_dir.filePath(QStringLiteral("nada"))) << 1
                                          << "Banco de dados do host não encontrado";
        QTest::newRow("unreadable database") << with("--database", m_dir.path()) << 1
                                             << "Arquivo do esquema ORVIX não encontrado";
        // A month of 13 cannot form a date.
        QTest::newRow("malformed date") << with("--from", "2025-13-01") << 2 << "Data inválida em --from";
        QTest::newRow("date in the local format") << with("--to", "31/01/2025") << 2 << "Data inválida em --to";
        // the years the window's date edits take: 1900 to 2099
        QTest::newRow("a date in year 1") << with("--from", "0001-01-01") << 2 << "Data inválida em --from";
        QTest::newRow("a date before 1900") << with("--from", "1899-12-31") << 2 << "Data inválida em --from";
        QTest::newRow("a date after 2099") << with("--to", "2100-01-01") << 2 << "Data inválida em --to";
        QTest::newRow("unknown option") << (QStringList(base) << "--xls" << "x.xls") << 2 << "Opção desconhecida: --xls";
        // options are spelled "--name", "--name=VALUE" or "--name VALUE", and the first thing
        // wrong on the line is the one said
        QTest::newRow("an option spelled with one dash") << (QStringList(base) << "-a" << "80") << 2
                                                         << "Opção desconhecida: -a";
        QTest::newRow("an argument that is no option") << (QStringList(base) << "curva.csv") << 2
                                                       << "Opção desconhecida: curva.csv";
        QTest::newRow("a double dash before further arguments") << (QStringList(base) << "--" << "curva.csv") << 2
                                                                << "Opção desconhecida: --";
        QTest::newRow("a switch given a value") << (QStringList(base) << "--network=sim") << 2
                                                << "A opção --network não leva valor.";
        QTest::newRow("a bad date before an unknown option") << (with("--from", "2025-13-01") << "--xls" << "x.xls") << 2
                                                             << "Data inválida em --from";
        QTest::newRow("a bad threshold given inline") << (QStringList(base) << "--a=oitenta") << 2
                                                      << "Valor não numérico em --a";
        QTest::newRow("PDF into a folder") << (QStringList(base) << "--pdf" << m_dir.path()) << 2 << "é uma pasta";
        QTest::newRow("threshold that is not a number") << with("--a", "oitenta") << 2 << "Valor não numérico em --a";
        // thresholds as the window's field takes them: 0 to 100, at most two decimals
        QTest::newRow("a threshold in exponent notation") << with("--a", "1e-320") << 2 << "Valor inválido em --a";
        QTest::newRow("a threshold with three decimals") << with("--b", "95.125") << 2 << "Valor inválido em --b";
        QTest::newRow("a negative threshold") << with("--a", "-5") << 2 << "Valor inválido em --a";
        // A at 96 is above B at 95, which stays at the base value.
        QTest::newRow("A greater than B") << with("--a", "96") << 2 << "A porcentagem \"A\" deve ser menor que a \"B\".";
        QTest::newRow("a threshold above 100")
            << with("--b", "120") << 2 << "Os valores digitados em \"Curva A\" e \"Curva B\" não podem ultrapassar 100%";
        QTest::newRow("a company the user may not see")
            << with("--company", "3") << 2 << "Empresa 3 inexistente ou sem permissão para o usuário ORVIX.";
        QTest::newRow("a company for a user who may see none")
            << (with("--company", "1") << "--user" << "NOBODY") << 2
            << "Empresa 1 inexistente ou sem permissão para o usuário NOBODY.";
        // an empty report would read like a period without orders
        QTest::newRow("every company for a user who may see none")
            << (with("--company", "0") << "--user" << "NOBODY") << 2
            << "O usuário NOBODY não tem permissão para nenhuma empresa.";
        // refusals always adds --csv as well, so this row has both outputs named with --orders,
        // and the PDF is what gets refused.
        QTest::newRow("orders beside a printed output")
            << (QStringList(base) << "--orders" << "1" << "--pdf" << m_dir.filePath(QStringLiteral("ordens.pdf"))) << 2
            << "A opção --orders grava só o CSV (--csv); não a combine com --pdf.";
        QTest::newRow("orders beside the comparison") << (QStringList(base) << "--compare-previous" << "--orders" << "1")
                                                      << 2 << "não a combine com --compare-previous";
        QTest::newRow("orders of a code that is no number") << (QStringList(base) << "--orders" << "Alfa") << 2
                                                            << "Código de fornecedor inválido em --orders: \"Alfa\".";
        QTest::newRow("orders of a company the user may not see")
            << (with("--company", "3") << "--orders" << "1") << 2
            << "Empresa 3 inexistente ou sem permissão para o usuário ORVIX.";
        QTest::newRow("PDF into a missing folder")
            << (QStringList(base) << "--pdf" << m_dir.filePath(QStringLiteral("nada/curva.pdf"))) << 1
            << QStringLiteral("Não foi possível gravar o arquivo \"%1\": a pasta \"%2\" não existe.")
                   .arg(m_dir.filePath(QStringLiteral("nada/curva.pdf")), m_dir.filePath(QStringLiteral("nada")));
        QTest::newRow("spreadsheet under a file instead of a folder")
            << (QStringList(base) << "--xlsx" << m_dir.filePath(QStringLiteral("arquivo.txt/curva.xlsx"))) << 1
            << QStringLiteral("Não foi possível gravar o arquivo \"%1\": \"%2\" não é uma pasta.")
                   .arg(m_dir.filePath(QStringLiteral("arquivo.txt/curva.xlsx")), m_dir.filePath(QStringLiteral("arquivo.txt")));
        QTest::newRow("chart into a missing folder")
            << (QStringList(base) << "--chart" << m_dir.filePath(QStringLiteral("nada/curva.svg"))) << 1
            << QStringLiteral("a pasta \"%1\" não existe.").arg(m_dir.filePath(QStringLiteral("nada")));
        QTest::newRow("PDF onto the open database's file")
            << (QStringList(base) << "--pdf" << schemaFile("orvix_mat")) << 2 << "é um arquivo do banco de dados aberto";
        QTest::newRow("PDF onto a link to the database's file")
            << (QStringList(base) << "--pdf" << m_dir.filePath(QStringLiteral("compras.pdf"))) << 2
            << "é um arquivo do banco de dados aberto";
        // A -journal file beside a schema file is taken as part of the open database, as is the
        // -wal one further on, whether or not it exists.
        QTest::newRow("PDF onto the database's journal")
            << (QStringList(base) << "--pdf" << schemaFile("orvix") + QStringLiteral("-journal")) << 2
            << "é um arquivo do banco de dados aberto";
        // refusals appends --csv with "<dir>/recusado.csv". The "/./" spelling names that same
        // file, so the two outputs collide.
        QTest::newRow("PDF and CSV naming the same file")
            << (QStringList(base) << "--pdf" << m_dir.path() + QStringLiteral("/./recusado.csv")) << 2
            << "--csv e --pdf indicam o mesmo arquivo";
        // The path is the socket that initTestCase bound.
        QTest::newRow("a socket") << (QStringList(base) << "--pdf" << m_dir.filePath(QStringLiteral("socket"))) << 2
                                        << "não é um arquivo comum, um FIFO nem um dispositivo de caracteres";
        // the CSV is complete before the PDF fails: an output set is all or nothing
        QTest::newRow("spreadsheet into a folder") << (QStringList(base) << "--xlsx" << m_dir.path()) << 2 << "é uma pasta";
        QTest::newRow("archive and PDF naming the same file")
            << (QStringList(base) << "--pdf" << m_dir.filePath(QStringLiteral("mesmo")) << "--archive"
                                  << m_dir.filePath(QStringLiteral("mesmo")))
            << 2 << "--pdf e --archive indicam o mesmo arquivo";
        QTest::newRow("rich text without a file name") << (QStringList(base) << "--rtf" << "") << 2
                                                       << "Informe o nome do arquivo em --rtf.";
        // Writing to /dev/full fails with "disk full". The CSV, written first, must still not be
        // left behind.
        QTest::newRow("spreadsheet that fails after the CSV is written")
            << (QStringList(base) << "--xlsx" << "/dev/full") << 1
            << "Não foi possível gravar o arquivo \"/dev/full\": disco cheio.";
        QTest::newRow("PDF that fails after the CSV is written")
            << (QStringList(base) << "--pdf" << "/dev/full") << 1
            << "Não foi possível gravar o arquivo \"/dev/full\": disco cheio.";
        QTest::newRow("archive that fails after the CSV is written")
            << (QStringList(base) << "--archive" << "/dev/full") << 1
            << "Não foi possível gravar o arquivo \"/dev/full\": disco cheio.";
        QTest::newRow("spreadsheet onto the open database's file")
            << (QStringList(base) << "--xlsx" << schemaFile("orvix_fis")) << 2 << "é um arquivo do banco de dados aberto";
        QTest::newRow("archive onto a link to the database's file")
            << (QStringList(base) << "--archive" << m_dir.filePath(QStringLiteral("compras.pdf"))) << 2
            << "é um arquivo do banco de dados aberto";
        QTest::newRow("rich text onto the database's journal")
            << (QStringList(base) << "--rtf" << schemaFile("orvix_mat") + QStringLiteral("-wal")) << 2
            << "é um arquivo do banco de dados aberto";
        QTest::newRow("spreadsheet onto a socket")
            << (QStringList(base) << "--xlsx" << m_dir.filePath(QStringLiteral("socket"))) << 2
            << "não é um arquivo comum, um FIFO nem um dispositivo de caracteres";
        // "//mesmo" and "/mesmo" name the same file once the path is normalised.
        QTest::newRow("spreadsheet and rich text naming the same file")
            << (QStringList(base) << "--xlsx" << m_dir.filePath(QStringLiteral("mesmo")) << "--rtf"
                                  << m_dir.path() + QStringLiteral("//mesmo"))
            << 2 << "--xlsx e --rtf indicam o mesmo arquivo";
    }
    // Every row adds --csv recusado.csv to its arguments. After the refusal, neither that file nor
    // any hidden staging file whose name contains "recusado" may remain, and every schema file
    // must still start with its SQLite header.
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, message);
        // Rows that write to /dev/full are skipped on systems that lack it.
        if (args.contains(QLatin1String("/dev/full")) && !QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        const QString csv = m_dir.filePath(QStringLiteral("recusado.csv"));
        const Result r = run(args << "--csv" << csv);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // Nothing is printed on standard output for a refused run, including no partial summary.
        QVERIFY(r.out.isEmpty());
        QVERIFY(!QFile::exists(csv));
        QVERIFY(databaseIntact());
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral("recusado")), QStringList());
    }

    // Opening an archive that is not there, or a folder: why, in Portuguese.
    void unreadableArchives_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a missing archive") << m_dir.filePath(QStringLiteral("nada.raf")) << "o arquivo não existe";
        QTest::newRow("a folder") << m_dir.path() << "é uma pasta";
        QTest::newRow("in a missing folder") << m_dir.filePath(QStringLiteral("nada/r.raf"))
                                             << QStringLiteral("a pasta \"%1\" não existe").arg(m_dir.filePath(QStringLiteral("nada")));
    }
    // The exact error line is checked: the program's prefix, the file as given, the reason, a
    // final period and a newline.
    void unreadableArchives()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        const Result r = run({"--view-archive", file});
        QCOMPARE(r.status, 2);
        QCOMPARE(r.err, QStringLiteral("curvaabc: Não foi possível ler o arquivo \"%1\": %2.\n").arg(file, reason));
    }

    // A damaged or locked database is said to be so, in Portuguese; a lock held for a moment is
    // waited for. With a printed output the ranking is read on a connection and thread of its
    // own while the report is set up: its failure is told the same, and no file is left.
    void databaseFailures_data()
    {
        // damage chooses the harm: "malformed" overwrites the file's pages, "items" overwrites
        // only the items table, "locked" holds a lock to the end, and "moment" holds it for 300
        // ms.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("printed"); // a printed output's option, or none
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // %1 is filled in later with the copied database's folder.
        const QString damaged = QStringLiteral("Arquivo do esquema ORVIX_MAT (%1/orvix_mat.db): O arquivo do banco de dados está danificado.");
        const QString locked = QStringLiteral("Arquivo do esquema ORVIX (%1/orvix.db): O banco de dados está ocupado por outra operação.");
        QTest::newRow("a damaged schema file") << "malformed" << "" << 1 << damaged;
        QTest::newRow("a database another connection keeps locked") << "locked" << "" << 1 << locked;
        QTest::newRow("a lock released while the ranking waits") << "moment" << "" << 0 << "";
        // the items' table alone: the connections open, and the ranking's statement fails
        const QString table = QStringLiteral("curvaabc: O arquivo do banco de dados está danificado.");
        QTest::newRow("a damaged table of the items") << "items" << "" << 1 << table;
        QTest::newRow("a damaged table under the ranking read beside a PDF") << "items" << "--pdf" << 1 << table;
        QTest::newRow("a damaged table under the ranking read beside an archive") << "items" << "--archive" << 1 << table;
        QTest::newRow("a lock released while the ranking waits beside a spreadsheet") << "moment" << "--xlsx" << 0 << "";
    }
    // Each row works on its own copy of the database, so the shared files stay as initTestCase
    // left them.
    void databaseFailures()
    {
        QFETCH(QString, damage);
        QFETCH(QString, printed);
        QFETCH(int, status);
        QFETCH(QString, message);
        // For example the row "items" with "--pdf" uses the folder "copia-itemspdf". Every row
        // gets a distinct folder, and the output gets a distinct "falha-" name in the same way.
        const QString copy = m_dir.filePath(QStringLiteral("copia-") + damage + printed.mid(2));
        QVERIFY(QDir().mkpath(copy));
        for (const char *schema : hostdb::kSchemas)
            QVERIFY(QFile::copy(schemaFile(schema), hostdb::SchemaFile(copy, QString::fromLatin1(schema))));
        if (damage == QLatin1String("malformed")) {
            QFile f(hostdb::SchemaFile(copy, QStringLiteral("orvix_mat")));
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The first 100 bytes are SQLite's file header, so the write starts past it and
            // damages the pages that follow.
            QVERIFY(f.seek(100));
            f.write(QByteArray(3000, '\x5a'));
        }
        if (damage == QLatin1String("items")) {
            sqlite3 *mat = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(hostdb::SchemaFile(copy, QStringLiteral("orvix_mat"))).constData(), &mat),
                     SQLITE_OK);
            sqlite3_stmt *page = nullptr;
            QCOMPARE(sqlite3_prepare_v2(mat,
                                        "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
                                        "WHERE name = 'ITEM_COMPRA'",
                                        -1, &page, nullptr),
                     SQLITE_OK);
            QCOMPARE(sqlite3_step(page), SQLITE_ROW);
            // SQLite numbers pages from 1, so (rootpage - 1) * page_size is the byte offset of the
            // table's root page. Root page 3 with 4096-byte pages gives offset 8192.
            const qint64 at = (sqlite3_column_int64(page, 0) - 1) * sqlite3_column_int64(page, 1);
            sqlite3_finalize(page);
            sqlite3_close(mat);
            QFile f(hostdb::SchemaFile(copy, QStringLiteral("orvix_mat")));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(at));
            // Only the items table's root page is overwritten, so the files open and the schema
            // reads, and the ranking's statement is what fails.
            f.write(QByteArray(512, '\x5a'));
        }
        sqlite3 *locker = nullptr;
        std::thread release;
        // The "locked" and "moment" rows hold an exclusive transaction on orvix.db from a separate
        // connection. The DELETE matches no row and leaves the data as it was.
        if (damage != QLatin1String("malformed") && damage != QLatin1String("items")) {
            QCOMPARE(sqlite3_open(QFile::encodeName(hostdb::SchemaFile(copy, QStringLiteral("orvix"))).constData(), &locker),
                     SQLITE_OK);
            QCOMPARE(sqlite3_exec(locker, "BEGIN EXCLUSIVE; DELETE FROM USUARIO_FORMULARIO WHERE 0", nullptr, nullptr, nullptr),
                     SQLITE_OK);
            if (damage == QLatin1String("moment"))
                release = std::thread([locker] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
                });
        }
        QStringList args = baseArgs();
        args[args.indexOf(QStringLiteral("--database")) + 1] = copy;
        const QString output = m_dir.filePath(QStringLiteral("falha-") + damage + printed.mid(2));
        if (!printed.isEmpty())
            args << printed << output;
        const Result r = run(args);
        // The release thread uses locker, so it is joined before locker is closed. For rows
        // without a locker, closing the null pointer does nothing.
        if (release.joinable())
            release.join();
        sqlite3_close(locker);
        QCOMPARE(r.status, status);
        if (status == 0)
            QVERIFY2(r.out.contains(QStringLiteral("Total")), qPrintable(r.err));
        else
            QVERIFY2(r.err.contains(message.arg(copy)), qPrintable(r.err));
        // A printed output exists after the run only when the run succeeded. A failing ranking
        // read on its own thread must not leave a partial file.
        if (!printed.isEmpty())
            QCOMPARE(QFileInfo::exists(output), status == 0);
    }

    // An output is written into a staging file beside it: when that fails, the user hears of
    // the file named, never of the staging file.
    void aStagedOutputFailsUnderItsOwnName()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("grande.pdf"));
        rlimit old{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // Writing past RLIMIT_FSIZE raises SIGXFSZ, which would end the test process. With the
        // signal ignored, the write fails with an error instead.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 2048; // a file that grows beyond it fails as on a full disk
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const Result r = run(baseArgs() << "--pdf" << pdf);
        // The limit and the signal handler are put back before any check, so a failing check
        // cannot leave them on the rest of the test run.
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &old), 0);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err, QStringLiteral("curvaabc: Não foi possível gravar o arquivo \"%1\": o arquivo passou do tamanho "
                                       "máximo permitido.\n")
                            .arg(pdf));
        // Neither the PDF nor its staging file beside it remains.
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral("grande")), QStringList());
    }

    // A FIFO or standard output is written into, never replaced by a regular file.
    void streamDestinations_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("fifo");
        // starts holds the first bytes the data must begin with: the CSV heading, the ZIP
        // signature of an XLSX, the archive's signature, or the RTF opening.
        QTest::addColumn<QByteArray>("starts");
        QTest::newRow("CSV into a FIFO") << "--csv" << true << QByteArray("CODIGO_FORNECEDOR,");
        QTest::newRow("CSV to standard output (-)") << "--csv" << false << QByteArray("CODIGO_FORNECEDOR,");
        QTest::newRow("spreadsheet into a FIFO") << "--xlsx" << true << QByteArray("PK\x03\x04");
        QTest::newRow("archive into a FIFO") << "--archive" << true << QByteArray("RptArch\x1a");
        QTest::newRow("rich text to standard output (-)") << "--rtf" << false << QByteArray("{\\rtf1");
    }
    void streamDestinations()
    {
        QFETCH(QString, option);
        QFETCH(bool, fifo);
        QFETCH(QByteArray, starts);
        const QString fifoPath = m_dir.filePath(QStringLiteral("fila"));
        QByteArray received;
        std::thread reader;
        if (fifo) {
            // The FIFO of an earlier row is removed so mkfifo can create it again.
            QFile::remove(fifoPath);
            QCOMPARE(::mkfifo(QFile::encodeName(fifoPath).constData(), 0600), 0);
            // The reader's open() blocks until the run opens the FIFO for writing, and readAll()
            // returns when the run closes it. received is read only after the join.
            reader = std::thread([&received, fifoPath] {
                QFile f(fifoPath);
                if (f.open(QIODevice::ReadOnly))
                    received = f.readAll();
            });
        }
        // "-" sends the data to the run's standard output, which is the QBuffer that run() reads
        // into out.
        const Result r = run(baseArgs() << option << (fifo ? fifoPath : QStringLiteral("-")));
        if (reader.joinable())
            reader.join();
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QByteArray data = fifo ? received : r.out.toUtf8();
        QVERIFY2(data.startsWith(starts), data.left(40).constData());
        if (option == QLatin1String("--csv"))
            QVERIFY2(data.endsWith("3,Gama,100,1000,10,100,C,ORVIX\r\n"), data.constData());
        else if (option == QLatin1String("--rtf"))
            QVERIFY(data.trimmed().endsWith('}'));
        if (fifo) {
            struct stat st;
            // After the run the path must still be a FIFO, not a regular file moved into its
            // place.
            QVERIFY(::stat(QFile::encodeName(fifoPath).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
            QVERIFY(r.out.contains(QStringLiteral("Total")));
        } else {
            // the summary moves out of the data's way
            QVERIFY2(r.err.contains(QStringLiteral("Total")), qPrintable(r.err));
        }
    }

    // Thresholds within the window's range and decimals, and the years at its ends, are taken.
    void acceptedLimits_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        // A comma or a point may mark the decimals, and the report prints them with a comma:
        // 79,25. Whole values lose their decimals, so "100.00" shows as 100.
        QTest::newRow("two decimals with a comma") << "--a" << "79,25" << "A 79,25% , B 95%";
        QTest::newRow("two decimals with a point") << "--b" << "95.5" << "A 80% , B 95,5%";
        QTest::newRow("zero") << "--a" << "0" << "A 0% , B 95%";
        QTest::newRow("a hundred") << "--b" << "100.00" << "A 80% , B 100%";
        QTest::newRow("the first day of 1900") << "--from" << "1900-01-01" << "01/01/1900 a 31/01/2025";
        QTest::newRow("the last day of 2099") << "--to" << "2099-12-31" << "01/01/2025 a 31/12/2099";
    }
    void acceptedLimits()
    {
        QFETCH(QString, option);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QStringList args = baseArgs();
        // The chosen option's value is replaced, for example "--from" with "1900-01-01".
        args[args.indexOf(option) + 1] = value;
        const Result r = run(args);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(shown), qPrintable(r.out));
    }

    // A supplier's name that a spreadsheet would run as a formula is written as text: after an
    // apostrophe, quoted. Numbers, the negative ones too, stay numbers.
    void csvTextCellsStayText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cell");
        QTest::newRow("equals sign") << "=HYPERLINK(\"http://x\";\"y\")" << "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\"";
        QTest::newRow("plus sign") << "+55 11 5555-0000" << "\"'+55 11 5555-0000\"";
        QTest::newRow("minus sign") << "-2+3" << "\"'-2+3\"";
        QTest::newRow("at sign") << "@SUM(A1:A9)" << "\"'@SUM(A1:A9)\"";
        QTest::newRow("tab") << "\tGama" << "\"'\tGama\"";
        QTest::newRow("carriage return") << "\rGama" << "\"'\rGama\"";
        QTest::newRow("a sign inside the name") << "Gama=Delta" << "Gama=Delta";
        QTest::newRow("an apostrophe of its own") << "'Gama" << "'Gama";
    }
    void csvTextCellsStayText()
    {
        QFETCH(QString, name);
        QFETCH(QString, cell);
        // The name is bound as a parameter, so quotes and control characters reach the database
        // unchanged. SQLITE_TRANSIENT makes SQLite copy the text before utf8 goes out of scope.
        auto rename = [this](const QString &to) {
            auto handle = hostdb::OpenHostDatabase(m_database, QStringLiteral("orvix"));
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(handle.get(), "UPDATE orvix_mat.FORNECEDOR SET RAZAO_SOCIAL = ? WHERE CODIGO_FORNECEDOR = 3",
                               -1, &statement, nullptr);
            const QByteArray utf8 = to.toUtf8();
            sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            const int rc = sqlite3_step(statement);
            sqlite3_finalize(statement);
            return rc == SQLITE_DONE;
        };
        QVERIFY(rename(name));
        const QString csv = m_dir.filePath(QStringLiteral("formula.csv"));
        const Result r = run(baseArgs() << "--csv" << csv);
        // The old name is put back before any check on the result, so a failing row does not leave
        // the next row or slot with a different Gama.
        QVERIFY(rename(QStringLiteral("Gama")));
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The cell is matched between the line start and Gama's figures. Only a name starting with
        // =, +, -, @, a tab or a carriage return gets the apostrophe and the quotes, while a name
        // with such a sign inside, or one already starting with an apostrophe, stays bare.
        QVERIFY2(text.contains(QStringLiteral("\r\n3,") + cell + QStringLiteral(",100,1000,10,100,C,ORVIX\r\n")), qPrintable(text));
    }

    // A file name is bytes: one that is not UTF-8 names the file it names, byte for byte.
    void fileNamesKeepTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("bytes that are not UTF-8") << QByteArray("\xff\xfe.csv");
        QTest::newRow("half of a character") << QByteArray("curva\xc3.csv");
        QTest::newRow("an encoded surrogate") << QByteArray("\xed\xb2\x80.csv");
        QTest::newRow("an overlong slash") << QByteArray("\xc0\xaf.csv");
        QTest::newRow("accents in UTF-8") << QByteArray("relat\xc3\xb3rio.csv");
    }
    void fileNamesKeepTheirBytes()
    {
        QFETCH(QByteArray, name);
        // FileNameText turns the bytes into the QString the command gets. FileNameBytes has to
        // turn it back into exactly the same bytes, including for invalid UTF-8.
        const QString text = curvaabc::FileNameText(name);
        QCOMPARE(curvaabc::FileNameBytes(text), name);
        QTemporaryDir dir;
        // The run receives the name as text, as it would receive an argument from the command
        // line.
        const Result r = run(baseArgs() << "--csv" << dir.path() + QLatin1Char('/') + text);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // Qt lists no name that is not UTF-8: the folder is read as bytes
        QList<QByteArray> names;
        // Every entry other than "." and ".." is collected with its exact bytes.
        if (DIR *folder = ::opendir(QFile::encodeName(dir.path()).constData())) {
            while (const dirent *entry = ::readdir(folder))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names << QByteArray(entry->d_name);
            ::closedir(folder);
        }
        ::unlink((QFile::encodeName(dir.path()) + '/' + name).constData());
        // The folder must hold exactly one file, whose name is byte for byte the original, not a
        // replacement-character spelling.
        QCOMPARE(names, QList<QByteArray>{name});
    }

    // A commit that fails on one file leaves every file of the run as it was before: the ones
    // already exchanged are exchanged back, the new ones removed, on file systems that exchange
    // and on those that cannot.
    void failedCommitKeepsEarlierFiles_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("exchanges");
        QTest::newRow("PDF fails after the CSV replaced a file") << QStringList{"--csv"} << "--pdf" << true;
        QTest::newRow("archive fails after a replaced CSV and PDF and a new spreadsheet")
            << QStringList{"--csv", "--pdf"} << "--archive" << true;
        QTest::newRow("replacing the PDF fails after the CSV") << QStringList{"--csv", "--pdf"} << "--pdf" << true;
        QTest::newRow("no exchange: PDF fails after the CSV replaced a file") << QStringList{"--csv"} << "--pdf" << false;
        QTest::newRow("no exchange: archive fails after a replaced CSV and PDF")
            << QStringList{"--csv", "--pdf"} << "--archive" << false;
        // a folder put where the spreadsheet goes while the report was produced
        QTest::newRow("a folder in the spreadsheet's place") << QStringList{"--csv", "--pdf"} << "--xlsx" << true;
    }
    void failedCommitKeepsEarlierFiles()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, failing);
        QFETCH(bool, exchanges);
        QTemporaryDir dir;
        QStringList args = baseArgs();
        QMap<QString, QString> files;
        // Each of the four outputs goes to "manter.<extension>" in a fresh folder. The ones in
        // existing are first given the content "antes " followed by their option, so restored
        // files can be told from new ones.
        for (const char *option : {"--csv", "--pdf", "--xlsx", "--archive"}) {
            const QString name = QLatin1String(option);
            files[name] = dir.filePath(QStringLiteral("manter.") + name.mid(2));
            args << name << files[name];
            if (existing.contains(name)) {
                QFile before(files[name]);
                QVERIFY(before.open(QIODevice::WriteOnly));
                before.write("antes " + name.toUtf8());
            }
        }
        // The failing target is compared as encoded bytes, which is how the seam receives its
        // paths.
        const QByteArray failingTarget = QFile::encodeName(files[failing]);
        const bool folder = failing == QLatin1String("--xlsx");
        // Every rename done while the outputs are committed goes through this seam. It fails on
        // purpose and otherwise calls renameat2 with the flags it was given.
        curvaabc::OutputSet::SetRenameSeam([&](const char *from, const char *to, unsigned flags) {
            // Answering RENAME_EXCHANGE with EINVAL makes the run behave as on a file system that
            // cannot swap two files.
            if (!exchanges && flags == RENAME_EXCHANGE) {
                errno = EINVAL;
                return -1;
            }
            // For the spreadsheet, a folder with a folder inside it is put at the target just
            // before the rename. The real rename then fails, because the target is a folder that
            // is not empty.
            if (folder && failingTarget == to && !QFileInfo(files[failing]).isDir()) {
                QDir(dir.path()).mkpath(files[failing] + QStringLiteral("/dentro"));
            } else if (!folder && failingTarget == to) {
                // Every other failing target refuses its rename with EBUSY.
                errno = EBUSY;
                return -1;
            }
            return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
        });
        const Result r = run(args);
        // The seam is cleared before any check, so a failed check cannot leave it in place for
        // later slots.
        curvaabc::OutputSet::SetRenameSeam({});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Não foi possível gravar o arquivo \"%1\"").arg(files[failing])), qPrintable(r.err));
        if (folder) {
            // The folder put in the way stays a folder and is removed here, so the file count
            // below sees only regular files.
            QVERIFY(QFileInfo(files[failing]).isDir());
            QVERIFY(QDir(files[failing]).removeRecursively());
        }
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QFile file(it.value());
            if (existing.contains(it.key())) {
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(it.value()));
                QCOMPARE(file.readAll(), "antes " + it.key().toUtf8());
            } else {
                QVERIFY2(!file.exists(), qPrintable(it.value()));
            }
        }
        // Only the files that existed before remain, so no staging file survives the rollback.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), existing.size());
    }

    // The program itself, as a scheduled job starts it: each output, its file named after the
    // option or after an equals sign, and the rows alone.
    void programWritesEachOutput_data()
    {
        QTest::addColumn<QStringList>("outputs");
        QTest::newRow("the rows alone") << QStringList{"--csv", "curva.csv"};
        QTest::newRow("the PDF named after an equals sign") << QStringList{"--csv", "curva.csv", "--pdf=curva.pdf"};
        QTest::newRow("the spreadsheet named after an equals sign") << QStringList{"--xlsx=curva.xlsx"};
        QTest::newRow("the RTF and the archive") << QStringList{"--rtf", "curva.rtf", "--archive=curva.raf"};
        QTest::newRow("the chart named after an equals sign") << QStringList{"--chart=curva.svg"};
    }
    // Runs the built executable, whose path comes from CURVAABC_PROGRAM, inside a fresh working
    // folder. Relative output names therefore land in that folder.
    void programWritesEachOutput()
    {
        QFETCH(QStringList, outputs);
        QTemporaryDir dir;
        QProcess program;
        program.setWorkingDirectory(dir.path());
        program.start(QStringLiteral(CURVAABC_PROGRAM), baseArgs() << outputs);
        // The real program runs the whole report, so it is allowed up to two minutes.
        QVERIFY(program.waitForFinished(120000));
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                 program.readAllStandardError().constData());
        for (const QString &output : outputs) {
            // The text after the last "=" is the file: "--pdf=curva.pdf" gives "curva.pdf", and
            // "curva.csv" stays as it is. A bare option such as "--csv" has no "=" and is skipped.
            const QString file = output.section(u'=', -1);
            if (file.startsWith(QLatin1String("--")))
                continue;
            QVERIFY2(QFileInfo(dir.filePath(file)).size() > 0, qPrintable(file));
        }
    }

    // SIGINT, SIGTERM or SIGHUP while the run waits for a FIFO's reader: the staging files, beside
    // the targets and in the temporary folder, go with the process, which exits with 128 + the
    // signal; the file that was there and the FIFO stay.
    void interruptedRunLeavesNothing_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    // The archive goes to a FIFO that nobody reads, so the run blocks when it commits the archive,
    // with its staging files already in place, and that is when the signal arrives.
    void interruptedRunLeavesNothing()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("tmp")));
        const QString temp = dir.filePath(QStringLiteral("tmp"));
        const QString csv = dir.filePath(QStringLiteral("sinal.csv"));
        const QString fifo = dir.filePath(QStringLiteral("fila"));
        {
            QFile before(csv);
            QVERIFY(before.open(QIODevice::WriteOnly));
            before.write("antes");
        }
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // TMPDIR points at a folder of the test's own, so the staging file kept in the temporary
        // folder can be seen and checked.
        env.insert(QStringLiteral("TMPDIR"), temp);
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(CURVAABC_PROGRAM), baseArgs() << "--csv" << csv << "--archive" << fifo);
        QVERIFY(program.waitForStarted());
        // the archive's staging file is written once the report is: the run then waits for a reader
        auto staged = [&temp] {
            const QFileInfoList files = QDir(temp).entryInfoList(QDir::Files | QDir::Hidden);
            return files.size() == 1 && files[0].size() > 0;
        };
        // Waits for one staging file with content in the temporary folder, or for the process to
        // end. The next check reports the second case, with the program's error output.
        QTRY_VERIFY_WITH_TIMEOUT(staged() || program.state() != QProcess::Running, 120000);
        QVERIFY2(program.state() == QProcess::Running, program.readAllStandardError().constData());
        // At this point the CSV's staging file, whose name contains ".sinal.csv.", sits hidden
        // beside its target.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".sinal.csv.")).size(), 1);
        QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        // A normal exit with code 128 + signal, for example 143 for SIGTERM, shows the program
        // caught the signal and exited by itself after cleaning up.
        QCOMPARE(program.exitCode(), 128 + signal);
        QCOMPARE(QDir(temp).entryList(QDir::Files | QDir::Hidden), QStringList());
        // QDir::System makes the listing include the FIFO, so only the FIFO and the earlier CSV
        // may remain in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 (QStringList{QStringLiteral("fila"), QStringLiteral("sinal.csv")}));
        QFile kept(csv);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The CSV keeps what it held before the run.
        QCOMPARE(kept.readAll(), QByteArray("antes"));
    }
};

// QTEST_MAIN creates the application object, so the slots have the Qt objects and event handling
// that the command expects.
QTEST_MAIN(TestCurvaAbc)
#include "test_curvaabc.moc"
