// The supplier ABC ranking and the company list, run unmodified on the embedded host
// database: order values, network grouping, shares, running sums, classes and row order.

#include "MemoryHost.h"

#include "reports/CurvaABCRanking.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/hostdb/HostDatabase.h"

#include <sqlite3.h>

#include <QtTest>

namespace {

struct Period {
    QDate from;
    QDate to;
};
const Period kJanuary{QDate(2025, 1, 1), QDate(2025, 1, 31)};

// Test host whose session user is "teste"; the ranking's USUARIO column comes back as "TESTE", as
// every expected row shows. Each helper inserts rows with exec() or opens the ranking statement
// against this in-memory database.
class Host : public testsupport::MemoryHost {
public:
    Host() : MemoryHost(QStringLiteral("teste")) {}

    void supplier(int code, const QString &name, const QString &cgc = QString(),
                  const QString &cgcMatriz = QString())
    {
        // A null QString becomes SQL NULL, so a supplier given no CGC_MATRIZ has no head office to
        // be grouped under. Any other string is wrapped in single quotes as it stands.
        auto quoted = [](const QString &s) { return s.isNull() ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(s); };
        exec(QStringLiteral("INSERT INTO orvix_mat.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, CGC_MATRIZ) "
                            "VALUES (%1, '%2', %3, %4)")
                 .arg(code).arg(name, quoted(cgc), quoted(cgcMatriz)));
    }

    // An approved order of one item worth `value`, without IPI, freight, discount or surcharge.
    void order(int number, int supplier, double value, const QString &approved = QStringLiteral("2025-01-10 10:00:00"),
               int company = 1)
    {
        // Every order is for year 2025, approved ('S'), created on 2025-01-02, with zero freight,
        // discount and surcharge of amount type 'V'. Tests change these columns afterwards with
        // UPDATE to exercise other cases.
        exec(QStringLiteral("INSERT INTO orvix_mat.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, "
                            "CODIGO_FORNECEDOR, APROVADO, DATA_APROVADO, DATA_CRIACAO, FRETE, DESCONTO, TIPO_DESCONTO, "
                            "ACRESCIMOS, TIPO_ACRESCIMO) VALUES (2025, %1, %2, %3, 'S', '%4', '2025-01-02 08:00:00', "
                            "0, 0, 'V', 0, 'V')")
                 .arg(number).arg(company).arg(supplier).arg(approved));
        // A single item of quantity 1 at `value` with 0% IPI, so the order's value is exactly
        // `value`, e.g. order(2, 1, 300) adds 300 to supplier 1.
        item(number, 1, 1, value, 0);
    }

    // A negative `total` means VALOR_TOTAL is taken as quantity × unitPrice. Numbers go into the
    // SQL text with 15 significant digits so values such as 0.33 reach the table unchanged.
    void item(int order, int seq, double quantity, double unitPrice, double ipi, double total = -1)
    {
        exec(QStringLiteral("INSERT INTO orvix_mat.ITEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, SEQUENCIA, "
                            "QUANTIDADE, VALOR_UNITARIO, PERCENTUAL_IPI, VALOR_TOTAL) VALUES (2025, %1, %2, %3, %4, %5, %6)")
                 .arg(order).arg(seq).arg(quantity, 0, 'g', 15).arg(unitPrice, 0, 'g', 15).arg(ipi, 0, 'g', 15)
                 .arg(total < 0 ? quantity * unitPrice : total, 0, 'g', 15));
    }

    // Opens the ranking with the parameters as the report window sets them.
    std::unique_ptr<db::TQuery> ranking(double a, double b, bool network = false, int company = 1,
                                        const Period &period = kJanuary)
    {
        auto q = std::make_unique<db::TQuery>();
        q->SQL = SqlRelatorio();
        // The parameter list is company (as a double, 0 meaning every company), the period bounds,
        // thresholds A and B, and the network flag, in that order.
        BindRanking(*q, {double(company), period.from, period.to, a, b, network, false});
        q->Open();
        return q;
    }

    // "code=total" per row, in the order delivered.
    QStringList totals(double a, double b, bool network = false, int company = 1, const Period &period = kJanuary)
    {
        auto q = ranking(a, b, network, company, period);
        QStringList out;
        // The cursor must be walked with Eof/Next from the first row; rows come in the statement's
        // own order, which the tests check.
        for (; !q->Eof(); q->Next())
            out << q->FieldByName(QStringLiteral("CODIGO_FORNECEDOR")).AsString() + QLatin1Char('=')
                       + q->FieldByName(QStringLiteral("TOTAL_FORNECEDOR")).AsString();
        return out;
    }

    // Every column of every row, "|"-separated, in the order delivered.
    QStringList rows(double a, double b)
    {
        auto q = ranking(a, b);
        QStringList out;
        // Null fields come back as empty text, so a row without a total shows empty cells, as in
        // "3|Gama||450||||TESTE".
        for (; !q->Eof(); q->Next()) {
            QStringList cells;
            for (int i = 0; i < q->FieldCount(); ++i)
                cells << q->Fields(i).AsString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};

} // namespace

class TestRanking : public QObject {
    Q_OBJECT

private slots:
    // Alfa's orders 300 + 400 give 700, Beta 200 and Gama 100, out of 1000. The shares are 70, 20
    // and 10 and the running sums 70, 90 and 100. A row is A while its running sum is at most A, B
    // while at most B, otherwise C; so with A = 65, Alfa's 70 is already B.
    void workedExample_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("thresholds 70 and 90 give A, B, C")
            << 70.0 << 90.0
            << QStringList{"1|Alfa|700|1000|70|70|A|TESTE", "2|Beta|200|1000|20|90|B|TESTE",
                           "3|Gama|100|1000|10|100|C|TESTE"};
        QTest::newRow("the share that carries the sum past A is already B")
            << 65.0 << 90.0
            << QStringList{"1|Alfa|700|1000|70|70|B|TESTE", "2|Beta|200|1000|20|90|B|TESTE",
                           "3|Gama|100|1000|10|100|C|TESTE"};
        QTest::newRow("A equal to B leaves class B empty")
            << 80.0 << 80.0
            << QStringList{"1|Alfa|700|1000|70|70|A|TESTE", "2|Beta|200|1000|20|90|C|TESTE",
                           "3|Gama|100|1000|10|100|C|TESTE"};
    }
    void workedExample()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(QStringList, expected);
        Host host;
        // Suppliers are inserted out of code order, so the expected order proves that rows are
        // sorted by total descending, not by insertion or by code.
        host.supplier(3, QStringLiteral("Gama"));
        host.supplier(1, QStringLiteral("Alfa"));
        host.supplier(2, QStringLiteral("Beta"));
        host.order(1, 3, 100);
        host.order(2, 1, 300);
        host.order(3, 1, 400);
        host.order(4, 2, 200);
        QCOMPARE(host.rows(a, b), expected);
    }

    void columnsInStatementOrder()
    {
        Host host;
        host.supplier(1, QStringLiteral("Alfa"));
        host.order(1, 1, 10);
        auto q = host.ranking(70, 90);
        QCOMPARE(q->FieldNames(), (QStringList{"CODIGO_FORNECEDOR", "RAZAO_SOCIAL", "TOTAL_FORNECEDOR", "TOTAL",
                                               "PART", "CURVA", "ABC", "USUARIO"}));
    }

    // The rows are read by the columns' names, whatever their order or case, with the
    // positions looked up once for every row; a missing column is the query's own error.
    void rowsByColumnName_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("error");
        // Two constant rows from DUAL. The second has a null total, shown as "-", and a null ABC,
        // shown as empty. The extra column OUTRA must be ignored.
        const QString two = QStringLiteral(
            "SELECT %1 FROM (SELECT 7 CODIGO_FORNECEDOR, 'Alfa' RAZAO_SOCIAL, 70.5 TOTAL_FORNECEDOR, 'X' OUTRA, "
            "60.25 PART, 60.25 CURVA, 'A' ABC FROM DUAL UNION ALL SELECT 8, 'Beta', NULL, 'Y', 0, 0, NULL FROM DUAL) "
            "ORDER BY CODIGO_FORNECEDOR");
        const QStringList both{QStringLiteral("7|Alfa|70.5|60.25|60.25|A"), QStringLiteral("8|Beta|-|0|0|")};
        QTest::newRow("the statement's order")
            << two.arg(QStringLiteral("CODIGO_FORNECEDOR, RAZAO_SOCIAL, TOTAL_FORNECEDOR, PART, CURVA, ABC")) << both
            << QString();
        QTest::newRow("another order, another column first")
            << two.arg(QStringLiteral("ABC, OUTRA, CURVA, PART, RAZAO_SOCIAL, TOTAL_FORNECEDOR, CODIGO_FORNECEDOR"))
            << both << QString();
        QTest::newRow("names in lower case")
            << two.arg(QStringLiteral("abc, curva, part, total_fornecedor, razao_social, codigo_fornecedor")) << both
            << QString();
        QTest::newRow("a column missing")
            << two.arg(QStringLiteral("CODIGO_FORNECEDOR, RAZAO_SOCIAL, TOTAL_FORNECEDOR, PART, CURVA")) << QStringList()
            << QStringLiteral("Field 'ABC' not found");
        // With no rows nothing is read, so the missing columns raise no error; the lookup failure
        // only shows when a row is read.
        QTest::newRow("a column missing from no rows")
            << QStringLiteral("SELECT 1 CODIGO_FORNECEDOR FROM DUAL WHERE 1 = 0") << QStringList() << QString();
    }
    void rowsByColumnName()
    {
        QFETCH(QString, select);
        QFETCH(QStringList, expected);
        QFETCH(QString, error);
        Host host;
        db::TQuery q;
        q.SQL << select;
        q.Open();
        QStringList rows;
        QString thrown;
        try {
            // LerRanking raises db::EDatabaseError for a missing column. The message is compared
            // exactly and the rows gathered before the throw must be none.
            for (const TLinhaCurva &l : LerRanking(q))
                rows << QStringList{l.Codigo, l.RazaoSocial, l.Total ? QString::number(*l.Total) : QStringLiteral("-"),
                                    QString::number(l.Part), QString::number(l.Curva), l.Abc}
                            .join(QLatin1Char('|'));
        } catch (const db::EDatabaseError &e) {
            thrown = e.Message();
        }
        QCOMPARE(thrown, error);
        QCOMPARE(rows, expected);
        // the current row alone reads the same
        if (error.isEmpty() && !expected.isEmpty()) {
            // The loop left the cursor at Eof, so it is rewound before LinhaAtual reads the single
            // current row.
            q.First();
            QCOMPARE(LinhaAtual(q).RazaoSocial, QStringLiteral("Alfa"));
        }
    }

    // One order of items worth 1000 with 5% IPI (50) and freight 30, valued with the
    // discount and surcharge of the row.
    void orderValue_data()
    {
        // Items 1000 plus IPI 50 give 1050, and freight adds 30. A 10% discount is 105 of 1050,
        // giving 1050 + 30 − 105 = 975. A 10% surcharge gives 1050 + 30 + 105 = 1185. By amount:
        // 1050 + 30 − 25 + 5.5 = 1060.5, with a null surcharge type counted as an amount.
        QTest::addColumn<QString>("adjustments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("discount by percent of the items with IPI")
            << "DESCONTO = 10, TIPO_DESCONTO = 'P', ACRESCIMOS = 0, TIPO_ACRESCIMO = 'V'" << "975";
        QTest::newRow("surcharge by percent of the items with IPI")
            << "DESCONTO = 0, TIPO_DESCONTO = 'V', ACRESCIMOS = 10, TIPO_ACRESCIMO = 'P'" << "1185";
        QTest::newRow("discount and surcharge by amount")
            << "DESCONTO = 25, TIPO_DESCONTO = 'V', ACRESCIMOS = 5.5, TIPO_ACRESCIMO = NULL" << "1060.5";
        QTest::newRow("a null freight makes the value null")
            << "FRETE = NULL" << "";
        QTest::newRow("a null discount makes the value null")
            << "DESCONTO = NULL" << "";
    }
    void orderValue()
    {
        QFETCH(QString, adjustments);
        QFETCH(QString, expected);
        Host host;
        host.supplier(1, QStringLiteral("Alfa"));
        // The helper's single zero-valued item is deleted so only the two items added below make
        // up the order.
        host.order(1, 1, 0);
        host.exec(QStringLiteral("DELETE FROM orvix_mat.ITEM_COMPRA"));
        host.item(1, 1, 4, 125, 5);   // 500, IPI 25
        host.item(1, 2, 10, 50, 5);   // 500, IPI 25
        // The UPDATE has no WHERE clause; it hits the only order.
        host.exec(QStringLiteral("UPDATE orvix_mat.ORDEM_COMPRA SET FRETE = 30, ") + adjustments);
        QCOMPARE(host.totals(70, 90), QStringList{"1=" + expected});
    }

    void ipiIsRoundedPerItemFromQuantityTimesPrice()
    {
        Host host;
        host.supplier(1, QStringLiteral("Alfa"));
        host.order(1, 1, 0);
        host.exec(QStringLiteral("DELETE FROM orvix_mat.ITEM_COMPRA"));
        // 3 x 0.33 = 0.99 at 5%: 0.0495 rounds to 0.05 per item; VALOR_TOTAL carries a rebate
        host.item(1, 1, 3, 0.33, 5, 0.90);
        host.item(1, 2, 3, 0.33, 5, 0.90);
        // Each item counts as VALOR_TOTAL 0.90 plus IPI 0.05, which is 0.95; the two items give
        // 1.9. Taking IPI from VALOR_TOTAL (0.045) would give a different total.
        QCOMPARE(host.totals(70, 90), QStringList{"1=1.9"});
    }

    void nullTotalsComeFirstWithoutClass()
    {
        Host host;
        host.supplier(1, QStringLiteral("Alfa"));
        host.supplier(2, QStringLiteral("Beta"));
        host.supplier(3, QStringLiteral("Gama"));
        host.order(1, 1, 300);
        host.order(2, 2, 50);
        host.order(3, 2, 150);
        host.order(4, 3, 999);
        // A null freight makes that order's value null. Beta still has its 150 order, and the
        // grand total 450 is Alfa's 300 plus Beta's 150, leaving out the null orders.
        host.exec(QStringLiteral("UPDATE orvix_mat.ORDEM_COMPRA SET FRETE = NULL WHERE NUMERO_ORDEM_COMPRA IN (2, 4)"));
        // Beta keeps the order that is not null; Gama has only a null one
        QCOMPARE(host.rows(70, 90), (QStringList{"3|Gama||450||||TESTE", "1|Alfa|300|450|66.667|66.667|A|TESTE",
                                                 "2|Beta|150|450|33.333|100|C|TESTE"}));
    }

    void roundingOfSharesAndRunningSum()
    {
        Host host;
        for (int s = 1; s <= 3; ++s) {
            host.supplier(s, QStringLiteral("F%1").arg(s));
            // Three suppliers with one order of 1 each, so every share is 1/3 of the total.
            host.order(s, s, 1);
        }
        auto q = host.ranking(50, 90);
        QStringList curve;
        for (; !q->Eof(); q->Next())
            curve << q->FieldByName(QStringLiteral("PART")).AsString() + QLatin1Char('/')
                         + q->FieldByName(QStringLiteral("CURVA")).AsString();
        // the shares are rounded before they are summed, so the curve ends a little short of 100
        QCOMPARE(curve, (QStringList{"33.333/33.333", "33.333/66.666", "33.333/99.999"}));
    }

    void singleSupplier_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<QString>("expected");
        // A single supplier always has share and running sum 100, so its class depends only on
        // whether 100 is within A, within B, or beyond both.
        QTest::newRow("C when B is below 100") << 80.0 << 95.0 << "C";
        QTest::newRow("B when A is below 100 and B is not") << 90.0 << 100.0 << "B";
        QTest::newRow("A when A is 100") << 100.0 << 100.0 << "A";
    }
    void singleSupplier()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(QString, expected);
        Host host;
        host.supplier(1, QStringLiteral("Alfa"));
        host.order(1, 1, 123.45);
        QCOMPARE(host.rows(a, b), QStringList{"1|Alfa|123.45|123.45|100|100|" + expected + "|TESTE"});
    }

    // Orders of January and around it, in two companies.
    void selection_data()
    {
        QTest::addColumn<int>("company");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("onlyCompanyOnePermitted");
        QTest::addColumn<QStringList>("expected");
        // Company 1 in January counts order 1 (100), order 3 (400) and order 2 (200, by its
        // creation date). Company 0 adds order 5's 1600 from company 2, so supplier 1 has 2100.
        // Order 4 falls in February and order 6 is not approved.
        QTest::newRow("one company in the month") << 1 << kJanuary.from << kJanuary.to << false
                                                  << QStringList{"1=500", "2=200"};
        QTest::newRow("company 0 counts every company") << 0 << kJanuary.from << kJanuary.to << false
                                                        << QStringList{"1=2100", "2=200"};
        QTest::newRow("company 0 counts only permitted companies")
            << 0 << kJanuary.from << kJanuary.to << true << QStringList{"1=500", "2=200"};
        QTest::newRow("a company the user may not see gives nothing")
            << 2 << kJanuary.from << kJanuary.to << true << QStringList{};
        // The final date covers the whole day: the order approved at 23:59:59 on 31 January is
        // counted.
        QTest::newRow("approved late on the last day counts")
            << 1 << QDate(2025, 1, 31) << QDate(2025, 1, 31) << false << QStringList{"1=400"};
        QTest::newRow("an order without approval date counts by its creation date")
            << 1 << QDate(2025, 1, 15) << QDate(2025, 1, 15) << false << QStringList{"2=200"};
        QTest::newRow("a period without approved orders gives no rows")
            << 1 << QDate(2025, 3, 1) << QDate(2025, 3, 31) << false << QStringList{};
    }
    void selection()
    {
        QFETCH(int, company);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(bool, onlyCompanyOnePermitted);
        QFETCH(QStringList, expected);
        Host host;
        host.supplier(1, QStringLiteral("Alfa"));
        host.supplier(2, QStringLiteral("Beta"));
        host.order(1, 1, 100, QStringLiteral("2025-01-10 10:00:00"));
        host.order(2, 2, 200, QStringLiteral("2025-01-16 09:00:00"));
        host.exec(QStringLiteral("UPDATE orvix_mat.ORDEM_COMPRA SET DATA_APROVADO = NULL, "
                                 "DATA_CRIACAO = '2025-01-15 17:30:00' WHERE NUMERO_ORDEM_COMPRA = 2"));
        host.order(3, 1, 400, QStringLiteral("2025-01-31 23:59:59"));
        host.order(4, 2, 800, QStringLiteral("2025-02-01 00:00:00"));
        host.order(5, 1, 1600, QStringLiteral("2025-01-20 11:00:00"), 2);
        host.order(6, 2, 3200, QStringLiteral("2025-01-05 11:00:00"));
        host.exec(QStringLiteral("UPDATE orvix_mat.ORDEM_COMPRA SET APROVADO = 'N' WHERE NUMERO_ORDEM_COMPRA = 6"));
        // Pointing every permitted-company row of user TESTE at company 1 removes company 2 from
        // the user's companies, so company 0 sums company 1 alone and asking for company 2 yields
        // no rows.
        if (onlyCompanyOnePermitted)
            host.exec(QStringLiteral("UPDATE orvix.USUARIO_EMPRESA SET CODIGO_EMPRESA = 1 WHERE USUARIO = 'TESTE'"));
        QCOMPARE(host.totals(70, 90, false, company, Period{from, to}), expected);
    }

    // A head office with a branch, a branch whose head office is unknown, and a branch
    // whose head-office number belongs to two suppliers.
    void networkGrouping_data()
    {
        QTest::addColumn<bool>("network");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("on: branches count under their head offices")
            << true << QStringList{"13=1005", "10=110", "12=20", "14=5"};
        QTest::newRow("off: every supplier stands alone, the doubly matched branch twice")
            << false << QStringList{"13=1000", "10=100", "12=20", "11=10", "15=10"};
    }
    void networkGrouping()
    {
        QFETCH(bool, network);
        QFETCH(QStringList, expected);
        Host host;
        // Supplier 10 is head office CGC 100 with branch 11. Branch 12 points to CGC 999, which no
        // supplier has. Suppliers 13 and 14 share CGC 300, the head-office number of branch 15.
        host.supplier(10, QStringLiteral("Matriz"), QStringLiteral("100"));
        host.supplier(11, QStringLiteral("Filial"), QStringLiteral("101"), QStringLiteral("100"));
        host.supplier(12, QStringLiteral("Orfa"), QStringLiteral("201"), QStringLiteral("999"));
        host.supplier(13, QStringLiteral("Dupla 1"), QStringLiteral("300"));
        host.supplier(14, QStringLiteral("Dupla 2"), QStringLiteral("300"));
        host.supplier(15, QStringLiteral("Filial dupla"), QStringLiteral("301"), QStringLiteral("300"));
        host.order(1, 10, 100);
        host.order(2, 11, 10);
        host.order(3, 12, 20);
        host.order(4, 13, 1000);
        host.order(5, 15, 5);
        // With grouping on, 10 = 100 + 10 and 12 keeps its 20. Branch 15's 5 goes to both 13
        // (1005) and 14 (5), although 14 has no orders of its own. With grouping off, 15 shows 10
        // and 14, without orders, has no row.
        QCOMPARE(host.totals(70, 90, network), expected);
    }

    void companyList_data()
    {
        QTest::addColumn<bool>("permitted");
        QTest::addColumn<QStringList>("expected");
        // Code 0 with " <Todas>" always comes first. Codes are shown right-aligned in three
        // characters inside parentheses, and a code of 120 does not fit and prints as "###".
        QTest::newRow("codes in three characters, above 99 as number signs")
            << true << QStringList{"0| <Todas>", "1|(  1) Alfa", "7|(  7) Beta", "120|(###) Gama"};
        QTest::newRow("a user without any permitted company sees only <Todas>")
            << false << QStringList{"0| <Todas>"};
    }
    void companyList()
    {
        QFETCH(bool, permitted);
        QFETCH(QStringList, expected);
        Host host;
        host.exec(QStringLiteral("INSERT INTO orvix_fis.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) "
                                 "VALUES (120, 'Gama'), (7, 'Beta'), (1, 'Alfa')"));
        if (!permitted)
            host.exec(QStringLiteral("DELETE FROM orvix.USUARIO_EMPRESA"));
        db::TQuery q;
        q.SQL = SqlEmpresa();
        q.Open();
        QCOMPARE(q.FieldNames(), (QStringList{"CODIGO_EMPRESA", "RAZAO_SOCIAL"}));
        QStringList rows;
        for (; !q.Eof(); q.Next())
            rows << q.Fields(0).AsString() + QLatin1Char('|') + q.Fields(1).AsString();
        QCOMPARE(rows, expected);
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestRanking)
#include "test_ranking.moc"
