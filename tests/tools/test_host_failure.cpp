// The demo host's injected database error: the statements that open the report window still
// run, and the report's run (its ranking over the purchase orders) meets the error's raw text.

#include "HostFailure.h"
#include "MemoryHost.h"

#include "reports/CurvaABCRanking.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/hostdb/HostDatabase.h"

#include <sqlite3.h>

#include <QtTest>

namespace {

class Host : public testsupport::MemoryHost {
public:
    Host() : MemoryHost(QStringLiteral("TESTE"))
    {
        exec("INSERT INTO orvix_fis.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'ALFA'), (2, 'BETA')");
        exec("INSERT INTO orvix.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('TESTE', 1)");
        exec("INSERT INTO orvix_mat.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL) VALUES (10, 'FORNECEDOR 10')");
        exec("INSERT INTO orvix_mat.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, "
             "CODIGO_FORNECEDOR, APROVADO, DATA_APROVADO, FRETE, DESCONTO, TIPO_DESCONTO, ACRESCIMOS, TIPO_ACRESCIMO) "
             "VALUES (2025, 1, 1, 10, 'S', '2025-01-10 10:00:00', 0, 0, 'V', 0, 'V')");
        exec("INSERT INTO orvix_mat.ITEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, SEQUENCIA, QUANTIDADE, "
             "VALOR_UNITARIO, PERCENTUAL_IPI, VALOR_TOTAL) VALUES (2025, 1, 1, 1, 500, 0, 500)");
    }
};

QStringList Companies()
{
    db::TQuery q;
    q.SQL = SqlEmpresa();
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next())
        out << q.FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString();
    return out;
}

void OpenRanking(db::TQuery &q)
{
    q.SQL = SqlRelatorio();
    BindRanking(q, {1, QDate(2025, 1, 1), QDate(2025, 1, 31), 80, 95, false, false});
    q.Open();
}

} // namespace

class TestHostFailure : public QObject {
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void errorWaitsForTheRun_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("a database error (--erro)") << QStringLiteral("ORA-01476: divisor is equal to zero");
        QTest::newRow("the accounting integration (--erro-contabil)")
            << QStringLiteral("ORA-20001: CTB_ONLINE - a integração contábil encontrou inconsistências");
    }
    void errorWaitsForTheRun()
    {
        QFETCH(QString, message);
        Host host;
        const QStringList permitted = Companies();
        QVERIFY2(permitted.size() > 1, qPrintable(permitted.join(u'|')));
        demohost::InjectFailure(host.handle(), message.toStdString());

        // What the window runs as it opens: the company list, with the user's permissions.
        QCOMPARE(Companies(), permitted);

        db::TQuery ranking;
        try {
            OpenRanking(ranking);
            QFAIL("the ranking ran");
        } catch (const std::exception &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
        }
        // and the window's next opening still lists the companies
        QCOMPARE(Companies(), permitted);
    }
};

QTEST_MAIN(TestHostFailure)
#include "test_host_failure.moc"
