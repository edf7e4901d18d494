// The "Ordens de compra" window of a supplier's row: its caption, the orders with their amounts
// and dates as the grid shows them, the total line that is the row's value, the branches'
// orders under their head office, a supplier with very many orders read a batch at a time,
// and Esc closing it.

#include "forms/U_OrdensFornecedor.h"

#include "TestSupport.h"

#include "platform/app/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/db/SqliteStatement.h"
#include "platform/hostdb/HostDatabase.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QtTest>

namespace {

// Alfa (head office 10, branch 11 in another company), Beta whose only order has no freight,
// and Gama with 2,000 orders of 1,00.
const char *const kDados =
    "INSERT OR IGNORE INTO orvix.USUARIO_EMPRESA VALUES ('ORVIX', 0);"
    "INSERT INTO orvix_fis.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Matriz'), (2, 'Filial');"
    "INSERT INTO orvix_mat.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, CGC_MATRIZ) VALUES"
    " (10, 'Alfa Matriz Ltda', '11', NULL), (11, 'Alfa Filial Sul', '12', '11'), (20, 'Beta Sem Frete', '20', NULL),"
    " (30, 'Gama Parafusos', '30', NULL);"
    "INSERT INTO orvix_mat.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, CODIGO_FORNECEDOR,"
    " DATA_EMISSAO, DATA_CRIACAO, APROVADO, DATA_APROVADO, FRETE, DESCONTO, TIPO_DESCONTO, ACRESCIMOS, TIPO_ACRESCIMO)"
    " VALUES (2025, 1, 1, 10, '2025-01-03 00:00:00', '2025-01-03 09:00:00', 'S', '2025-01-05 10:00:00', 10, 5, 'P', 0, 'V'),"
    "        (2025, 2, 2, 11, '2025-01-18 00:00:00', '2025-01-18 09:00:00', 'S', '2025-01-20 16:00:00', 0, 0, 'V', 25, 'V'),"
    "        (2025, 3, 1, 20, '2025-01-08 00:00:00', '2025-01-08 09:00:00', 'S', '2025-01-09 11:00:00', NULL, 0, 'V', 0, 'V');"
    "INSERT INTO orvix_mat.ITEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, SEQUENCIA, QUANTIDADE, VALOR_UNITARIO,"
    " PERCENTUAL_IPI, VALOR_TOTAL) VALUES (2025, 1, 1, 1, 1234.5, 10, 1234.5), (2025, 2, 1, 2, 500, 0, 1000),"
    " (2025, 3, 1, 1, 100, 0, 100);"
    "WITH RECURSIVE n(x) AS (SELECT 1001 UNION ALL SELECT x + 1 FROM n WHERE x < 3000)"
    " INSERT INTO orvix_mat.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, CODIGO_FORNECEDOR,"
    " DATA_EMISSAO, DATA_CRIACAO, APROVADO, DATA_APROVADO, FRETE, DESCONTO, TIPO_DESCONTO, ACRESCIMOS, TIPO_ACRESCIMO)"
    " SELECT 2025, x, 1, 30, '2025-01-14 00:00:00', '2025-01-14 09:00:00', 'S', '2025-01-15 10:00:00', 0, 0, 'V', 0, 'V'"
    " FROM n;"
    "INSERT INTO orvix_mat.ITEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, SEQUENCIA, QUANTIDADE, VALOR_UNITARIO,"
    " PERCENTUAL_IPI, VALOR_TOTAL) SELECT 2025, NUMERO_ORDEM_COMPRA, 1, 1, 1, 0, 1 FROM orvix_mat.ORDEM_COMPRA"
    " WHERE CODIGO_FORNECEDOR = 30;";

// January 2025 parameters with company 0 and curve limits 80 and 95; rede decides whether
// branches' orders are shown under their head office.
TParametrosCurva janeiro(bool rede)
{
    TParametrosCurva p;
    p.Empresa = 0;
    p.DataInicial = QDate(2025, 1, 1);
    p.DataFinal = QDate(2025, 1, 31);
    p.CurvaA = 80;
    p.CurvaB = 95;
    p.ConsiderarRede = rede;
    return p;
}

// The visible cells of the grid's fetched rows, " | " between them.
QStringList linhas(const TF_OrdensFornecedor &w)
{
    QStringList out;
    // rowCount gives the rows fetched so far, which is what muitasOrdens relies on to see a first
    // batch.
    const QAbstractItemModel *m = w.GridOrdens->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList celulas;
        for (int c = 0; c < m->columnCount(); ++c)
            if (!w.GridOrdens->isColumnHidden(c))
                celulas << m->index(r, c).data().toString();
        out << celulas.join(QStringLiteral(" | "));
    }
    return out;
}

// Headers of the visible columns, in the same order and with the same hidden columns skipped as
// linhas, so the two lists line up.
QStringList titulos(const TF_OrdensFornecedor &w)
{
    QStringList out;
    const QAbstractItemModel *m = w.GridOrdens->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (!w.GridOrdens->isColumnHidden(c))
            out << m->headerData(c, Qt::Horizontal).toString();
    return out;
}

} // namespace

class TestOrdensFornecedor : public QObject {
    Q_OBJECT

    hostdb::HandlePtr m_handle;
    std::unique_ptr<db::TDatabase> m_db;

private slots:
    void initTestCase()
    {
        // The driver is registered and the data inserted once for all tests; every window reads
        // the same rows.
        hostdb::RegisterOracleDriver();
        m_handle = hostdb::OpenMemoryHostDatabase();
        db::ExecSqlite(m_handle.get(), kDados);
        m_db = std::make_unique<db::TDatabase>();
        m_db->SetDatabaseName(QStringLiteral("Data_Base"));
        m_db->SetHandle(m_handle.get());
    }

    void cleanupTestCase()
    {
        // The TDatabase goes before the handle it points to.
        m_db.reset();
        m_handle.reset();
    }

    void init()
    {
        // Comma decimals and point thousands so amounts read "1.300,05"; cleanup resets them after
        // each test.
        app::FormatSettings().DecimalSeparator = u',';
        app::FormatSettings().ThousandSeparator = u'.';
    }

    void cleanup()
    {
        app::ResetFormatSettings();
        // Every window opened must have been closed by the end of the test.
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void abreMostraEFechaComEsc_data()
    {
        QTest::addColumn<bool>("rede");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("razao");
        QTest::addColumn<QStringList>("titulos");
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<QString>("total");
        const QStringList sozinho{"Ordem", "Emissão", "Aprovação", "Empresa", "Itens", "IPI", "Frete", "Desconto",
                                  "Acréscimo", "Valor da ordem"};
        QStringList emRede = sozinho;
        // With rede the order's supplier column comes after Empresa, before Itens.
        emRede.insert(4, QStringLiteral("Fornecedor da ordem"));
        // 1.234,50 + IPI 123,45 + freight 10,00 - 5 % of 1.357,95 (67,8975) = 1.300,0525
        QTest::newRow("a head office alone")
            << false << "10" << "Alfa Matriz Ltda" << sozinho
            << QStringList{"2025/000001 | 03/01/2025 | 05/01/2025 | 1 | 1.234,50 | 123,45 | 10,00 | 67,90 | 0,00 | 1.300,05"}
            << "1 ordem    Total: 1.300,05";
        // Order 2 belongs to branch 11 of company 2: 1.000,00 with no IPI, freight or discount
        // plus 25,00 added is 1.025,00, and the total is 1.300,0525 plus 1.025,00, shown as
        // 2.325,05.
        QTest::newRow("a head office with its branch's order")
            << true << "10" << "Alfa Matriz Ltda" << emRede
            << QStringList{"2025/000001 | 03/01/2025 | 05/01/2025 | 1 | 10 – Alfa Matriz Ltda | 1.234,50 | 123,45 | 10,00 | "
                           "67,90 | 0,00 | 1.300,05",
                           "2025/000002 | 18/01/2025 | 20/01/2025 | 2 | 11 – Alfa Filial Sul | 1.000,00 | 0,00 | 0,00 | "
                           "0,00 | 25,00 | 1.025,00"}
            << "2 ordens    Total: 2.325,05";
        // NULL freight leaves the freight and value cells blank, the total line counts the order
        // as having no value, and the total itself reads "sem valor".
        QTest::newRow("an order without freight has no value")
            << false << "20" << "Beta Sem Frete" << sozinho
            << QStringList{"2025/000003 | 08/01/2025 | 09/01/2025 | 1 | 100,00 | 0,00 |  | 0,00 | 0,00 | "}
            << "1 ordem (1 sem valor: frete, desconto ou acréscimo em branco)    Total: sem valor";
    }
    void abreMostraEFechaComEsc()
    {
        QFETCH(bool, rede);
        QFETCH(QString, codigo);
        QFETCH(QString, razao);
        QFETCH(QStringList, titulos);
        QFETCH(QStringList, linhas);
        QFETCH(QString, total);
        bool visto = false;
        // AbrirOrdensFornecedor blocks while its window is modal, so the checks run in this
        // handler once the window shows; visto proves it ran.
        testsupport::OnNextModal([&](QWidget *modal) {
            auto *w = qobject_cast<TF_OrdensFornecedor *>(modal);
            QVERIFY(w);
            visto = true;
            QCOMPARE(w->windowTitle(), QStringLiteral("Ordens de compra – ") + razao);
            QCOMPARE(::titulos(*w), titulos);
            QCOMPARE(::linhas(*w), linhas);
            QCOMPARE(w->lbTotal->text(), total);
            const QModelIndex valor = w->GridOrdens->model()->index(0, TModeloOrdens::Valor);
            // The value column is right-aligned and read-only.
            QCOMPARE(valor.data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);
            QVERIFY(!(valor.flags() & Qt::ItemIsEditable));
            testsupport::TypeKeys(w->GridOrdens, QStringLiteral("{Esc}"));
            const bool fechou = !w->isVisible();
            if (!fechou)
                w->Close();
            QVERIFY2(fechou, "Esc should close the window");
        });
        // The order number shows as year and a six-digit number, and dates are shown without their
        // times.
        AbrirOrdensFornecedor(nullptr, janeiro(rede), codigo, razao);
        QVERIFY(visto);
    }

    // Two thousand orders: the window opens with a first batch of them, the total counts all.
    void muitasOrdens()
    {
        bool visto = false;
        testsupport::OnNextModal([&](QWidget *modal) {
            auto *w = qobject_cast<TF_OrdensFornecedor *>(modal);
            QVERIFY(w);
            visto = true;
            const int lidas = w->GridOrdens->model()->rowCount();
            // Supplier 30 has orders 1001 to 3000, 2000 of them at 1,00 each; fewer rows than that
            // fetched proves the grid reads a batch, while the total line counts all 2000.
            QVERIFY2(lidas > 0 && lidas < 2000, qPrintable(QString::number(lidas)));
            QCOMPARE(w->lbTotal->text(), QStringLiteral("2000 ordens    Total: 2.000,00"));
            w->GridOrdens->scrollToBottom();
            // Scrolling to the bottom makes the grid fetch more rows.
            QVERIFY(w->GridOrdens->model()->rowCount() > lidas);
            testsupport::TypeKeys(w->GridOrdens, QStringLiteral("{Esc}"));
            const bool fechou = !w->isVisible();
            if (!fechou)
                w->Close();
            QVERIFY2(fechou, "Esc should close the window");
        });
        AbrirOrdensFornecedor(nullptr, janeiro(false), QStringLiteral("30"), QStringLiteral("Gama Parafusos"));
        QVERIFY(visto);
    }
};

QTEST_MAIN(TestOrdensFornecedor)
#include "test_ordens_fornecedor.moc"
