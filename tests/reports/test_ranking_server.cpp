// The supplier ABC ranking on both backends from the same generated data: the embedded host
// database and the PostgreSQL server (through ODBC and the translation) give the same rows,
// suppliers with equal totals compared without regard to their order.

#include "ServerHostDatabase.h"

#include "reports/CurvaABCRanking.h"

#include "platform/db/Database.h"
#include "platform/db/OdbcConnection.h"
#include "platform/db/Query.h"
#include "platform/hostdb/DemoData.h"
#include "platform/hostdb/HostDatabase.h"

#include <QtTest>

#include <map>

namespace {

struct Row {
    QString supplier; // code and name
    QString total;    // to the cent
    QString part;
    QString curva;
    QString abc;
    QString grandTotal;
    QString user;
};

QString fixed(const db::TField &f, int places)
{
    return f.IsNull() ? QString() : QString::number(f.AsFloat(), 'f', places);
}

std::vector<Row> ranking(const QString &database, int company, bool network, QDate from, QDate to)
{
    db::TQuery q(database);
    q.SQL = SqlRelatorio();
    BindRanking(q, {double(company), from, to, 80, 95, network, false});
    q.Open();
    std::vector<Row> rows;
    for (; !q.Eof(); q.Next())
        rows.push_back(Row{q.FieldByName(QStringLiteral("CODIGO_FORNECEDOR")).AsString() + u' '
                               + q.FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString(),
                           fixed(q.FieldByName(QStringLiteral("TOTAL_FORNECEDOR")), 2),
                           fixed(q.FieldByName(QStringLiteral("PART")), 3),
                           fixed(q.FieldByName(QStringLiteral("CURVA")), 3),
                           q.FieldByName(QStringLiteral("ABC")).AsString(),
                           fixed(q.FieldByName(QStringLiteral("TOTAL")), 2),
                           q.FieldByName(QStringLiteral("USUARIO")).AsString()});
    return rows;
}

// Suppliers with equal totals come in no fixed order, and so do their running sums and
// classes; after the last of them the running sum is fixed again. Each group of equal
// totals is compared as a set, with the running sum at its end.
QStringList comparable(const std::vector<Row> &rows)
{
    QStringList out;
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        QStringList group;
        while (j < rows.size() && rows[j].total == rows[i].total) {
            group << rows[j].supplier + u'|' + rows[j].part + u'|' + rows[j].grandTotal + u'|' + rows[j].user;
            ++j;
        }
        group.sort();
        const Row &last = rows[j - 1];
        out << QStringLiteral("%1 x%2: %3 -> %4 %5")
                   .arg(rows[i].total)
                   .arg(j - i)
                   .arg(group.join(QStringLiteral("; ")), last.curva, j - i == 1 ? last.abc : QString());
        i = j;
    }
    return out;
}

} // namespace

class TestRankingServer : public QObject {
    Q_OBJECT

    hostdb::HandlePtr m_local;
    std::unique_ptr<db::odbc::Connection> m_server;
    std::unique_ptr<db::TDatabase> m_embedded;
    std::unique_ptr<db::TDatabase> m_odbc;

private slots:
    void initTestCase()
    {
        QString why;
        const QString admin = testsupport::PgConnectionString(&why);
        QVERIFY2(!admin.isEmpty(), qPrintable(why));
        hostdb::RegisterOracleDriver();
        hostdb::DemoOptions options;
        options.items = 6000;
        m_local = hostdb::OpenMemoryHostDatabase(QString());
        hostdb::FillDemoData(m_local.get(), options);
        const QString server = testsupport::ServerHostDatabase(admin, QStringLiteral("ranking_teste"), m_local.get());
        // the demo data's user, as the login on the server and the session user here
        hostdb::SetSessionValue(m_local.get(), QStringLiteral("USUARIO"), QStringLiteral("ORVIX"));
        m_server = db::odbc::Connection::Connect(server);
        m_embedded = testsupport::DatabaseComponent(QStringLiteral("Embutido"), m_local.get());
        m_odbc = testsupport::DatabaseComponent(QStringLiteral("Servidor"), db::THostHandle::Odbc(m_server->Handle()));
    }

    void cleanupTestCase()
    {
        m_odbc.reset();
        m_embedded.reset();
        m_server.reset();
        m_local.reset();
    }

    void sameRowsOnBothBackends_data()
    {
        QTest::addColumn<int>("company");
        QTest::addColumn<bool>("network");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("every company, the demo year") << 0 << false << QDate(2025, 1, 1) << QDate(2025, 12, 31);
        QTest::newRow("every company, branches under their head office")
            << 0 << true << QDate(2025, 1, 1) << QDate(2025, 12, 31);
        QTest::newRow("one company, one quarter") << 2 << false << QDate(2025, 4, 1) << QDate(2025, 6, 30);
        QTest::newRow("a period without orders") << 1 << false << QDate(2030, 1, 1) << QDate(2030, 1, 31);
    }

    void sameRowsOnBothBackends()
    {
        QFETCH(int, company);
        QFETCH(bool, network);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        const auto local = ranking(QStringLiteral("Embutido"), company, network, from, to);
        const auto server = ranking(QStringLiteral("Servidor"), company, network, from, to);
        QCOMPARE(server.size(), local.size());
        QCOMPARE(comparable(server), comparable(local));
        if (!local.empty()) {
            // the demo year's grand total, to the cent
            QCOMPARE(server.front().grandTotal, local.front().grandTotal);
            QCOMPARE(server.front().user, QStringLiteral("ORVIX"));
        }
    }
};

QTEST_GUILESS_MAIN(TestRankingServer)
#include "test_ranking_server.moc"
