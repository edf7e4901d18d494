// The orders behind a supplier's row on the PostgreSQL server (through ODBC and the dialect
// translation), which computes in decimals: for every supplier of the ranking, with and without
// the network grouping, for every company and for one, its orders add up to its row.

#include "OrdensFixture.h"
#include "ServerHostDatabase.h"

#include "platform/db/Database.h"
#include "platform/db/OdbcConnection.h"
#include "platform/db/Query.h"
#include "platform/hostdb/HostDatabase.h"

#include <QtTest>

class TestOrdensServer : public QObject {
    Q_OBJECT

    std::unique_ptr<db::odbc::Connection> m_server;
    std::unique_ptr<db::TDatabase> m_odbc;

private slots:
    void initTestCase()
    {
        QString why;
        const QString admin = testsupport::PgConnectionString(&why);
        QVERIFY2(!admin.isEmpty(), qPrintable(why));
        hostdb::RegisterOracleDriver();
        hostdb::HandlePtr local = hostdb::OpenMemoryHostDatabase(QString());
        ordens::Preencher(local.get());
        // the demo data's user, who may see every company
        m_server = db::odbc::Connection::Connect(testsupport::ServerHostDatabase(admin, QStringLiteral("ordens_teste"), local.get()));
        m_odbc = testsupport::DatabaseComponent(QStringLiteral("Data_Base"), db::THostHandle::Odbc(m_server->Handle()));
    }

    void cleanupTestCase()
    {
        m_odbc.reset();
        m_server.reset();
    }

    void somaDasOrdensEhALinha_data()
    {
        QTest::addColumn<int>("empresa");
        QTest::addColumn<bool>("rede");
        QTest::addColumn<bool>("repetida");
        QTest::newRow("every company, each supplier alone") << 0 << false << true;
        QTest::newRow("every company, branches under their head office") << 0 << true << false;
        QTest::newRow("one company, each supplier alone") << 1 << false << true;
        QTest::newRow("one company, branches under their head office") << 1 << true << false;
    }
    void somaDasOrdensEhALinha()
    {
        QFETCH(int, empresa);
        QFETCH(bool, rede);
        QFETCH(bool, repetida);
        TParametrosCurva p;
        p.Empresa = empresa;
        p.DataInicial = QDate(2025, 4, 1);
        p.DataFinal = QDate(2025, 6, 30);
        p.CurvaA = 80;
        p.CurvaB = 95;
        p.ConsiderarRede = rede;
        const ordens::TAchados achados = ordens::Conferir(p);
        QVERIFY2(achados.Fornecedores > 30, "the fixture should give a ranking of some size");
        QVERIFY2(achados.Divergencias.isEmpty(), qPrintable(achados.Divergencias.join(QLatin1Char('\n'))));
        QCOMPARE(achados.OrdemDeFilial, rede);
        QVERIFY(achados.SemValor);
        QCOMPARE(achados.OrdemRepetida, repetida);
    }
};

QTEST_GUILESS_MAIN(TestOrdensServer)
#include "test_ordens_server.moc"
