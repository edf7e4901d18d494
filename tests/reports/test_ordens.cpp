// The orders behind a supplier's row, on the embedded host database: for every supplier of the
// ranking, with and without the network grouping, for every company and for one, the values of
// its orders add up to the row's "Valor Total" to the cent; and a small set of orders shows
// which ones count, how each is valued and under which row.

#include "OrdensFixture.h"

#include "platform/db/Database.h"
#include "platform/hostdb/HostDatabase.h"

#include <QtTest>

class TestOrdens : public QObject {
    Q_OBJECT

    hostdb::HandlePtr m_handle;
    std::unique_ptr<db::TDatabase> m_db;

private slots:
    void initTestCase()
    {
        hostdb::RegisterOracleDriver();
        m_handle = hostdb::OpenMemoryHostDatabase();
        ordens::Preencher(m_handle.get());
        m_db = std::make_unique<db::TDatabase>();
        m_db->SetDatabaseName(QStringLiteral("Data_Base"));
        m_db->SetHandle(m_handle.get());
    }

    void cleanupTestCase()
    {
        m_db.reset();
        m_handle.reset();
    }

    void somaDasOrdensEhALinha_data()
    {
        QTest::addColumn<int>("empresa");
        QTest::addColumn<bool>("rede");
        QTest::addColumn<QDate>("de");
        QTest::addColumn<QDate>("ate");
        QTest::addColumn<bool>("semValor");
        QTest::addColumn<bool>("repetida");
        const QDate abril(2025, 4, 1), junho(2025, 6, 30);
        QTest::newRow("every company, each supplier alone") << 0 << false << abril << junho << true << true;
        QTest::newRow("every company, branches under their head office") << 0 << true << abril << junho << true
                                                                          << false;
        QTest::newRow("one company, each supplier alone") << 1 << false << abril << junho << true << true;
        QTest::newRow("one company, branches under their head office") << 1 << true << abril << junho << true << false;
        QTest::newRow("another company, the whole year") << 2 << true << QDate(2025, 1, 1) << QDate(2025, 12, 31)
                                                         << false << false;
    }
    void somaDasOrdensEhALinha()
    {
        QFETCH(int, empresa);
        QFETCH(bool, rede);
        QFETCH(QDate, de);
        QFETCH(QDate, ate);
        QFETCH(bool, semValor);
        QFETCH(bool, repetida);
        TParametrosCurva p;
        p.Empresa = empresa;
        p.DataInicial = de;
        p.DataFinal = ate;
        p.CurvaA = 80;
        p.CurvaB = 95;
        p.ConsiderarRede = rede;
        const ordens::TAchados achados = ordens::Conferir(p);
        QVERIFY2(achados.Fornecedores > 30, "the fixture should give a ranking of some size");
        QVERIFY2(achados.Divergencias.isEmpty(), qPrintable(achados.Divergencias.join(QLatin1Char('\n'))));
        // what the period holds: branches gathered only under the grouping, a row without value
        QCOMPARE(achados.OrdemDeFilial, rede);
        QCOMPARE(achados.SemValor, semValor);
        // a branch of a head office registered twice: alone, its orders count (and show) twice
        QCOMPARE(achados.OrdemRepetida, repetida);
    }

    // The supplier whose orders all lack a value: its row has none, and its orders say why.
    void ordensSemValor()
    {
        TParametrosCurva p;
        p.Empresa = 1;
        p.DataInicial = QDate(2025, 5, 1);
        p.DataFinal = QDate(2025, 5, 31);
        const std::vector<TOrdemFornecedor> lista = ConsultarOrdensFornecedor(p, QString::fromLatin1(ordens::kSemValor));
        QCOMPARE(lista.size(), size_t(2));
        QCOMPARE(TextoOrdem(lista[0].Ano, lista[0].Numero), QStringLiteral("2025/900001"));
        QCOMPARE(lista[0].Aprovacao, QDate(2025, 5, 10));
        QCOMPARE(lista[0].Emissao, QDate(2025, 5, 9));
        QVERIFY(!lista[0].Frete);
        QCOMPARE(lista[0].Itens.value_or(-1), 300.0);
        QCOMPARE(lista[0].Ipi.value_or(-1), 30.0);
        QVERIFY(!lista[0].Valor);
        // approved without a date: counted by its creation date, shown without approval date
        QVERIFY(!lista[1].Aprovacao.isValid());
        QCOMPARE(lista[1].Frete.value_or(-1), 15.0);
        QVERIFY(!lista[1].Desconto);
        QVERIFY(!lista[1].Valor);
        QCOMPARE(SomaCentavos(lista), std::optional<qint64>());
        const TTotalOrdens total = ConsultarTotalOrdens(p, QString::fromLatin1(ordens::kSemValor));
        QCOMPARE(total.Ordens, 2);
        QCOMPARE(total.OrdensSemValor, 2);
        QVERIFY(!total.Centavos);
    }
};

QTEST_GUILESS_MAIN(TestOrdens)
#include "test_ordens.moc"
