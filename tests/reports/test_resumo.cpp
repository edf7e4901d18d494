// The closing summary of the supplier ABC curve: the class table from the ranking's rows, the
// approved orders a null freight, discount or surcharge left out, the class movement against
// the previous period, and the page "Resumo da Curva ABC" the report ends with.

#include "MemoryHost.h"

#include "reports/CurvaABCRanking.h"
#include "reports/U_RelatorioCurvaABC.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/hostdb/HostDatabase.h"
#include "platform/report/Layout.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "platform/report/ReportTable.h"

#include "TestSupport.h"

#include <sqlite3.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

class Host : public testsupport::MemoryHost {
public:
    Host() : MemoryHost(QStringLiteral("teste"))
    {
        exec("INSERT INTO orvix_fis.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'ALFA'), (2, 'BETA')");
    }

    void suppliers(int count)
    {
        for (int code = 1; code <= count; ++code)
            exec(QStringLiteral("INSERT INTO orvix_mat.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL) VALUES (%1, 'F%1')")
                     .arg(code));
    }

    // An order of one item worth `value`; freight, discount and surcharge 0 unless given as
    // "NULL" in `nulls` ("FRETE", "DESCONTO", "ACRESCIMOS").
    void order(int supplier, double value, const QString &approved, const QString &nulls = QString(),
               const QString &aprovado = QStringLiteral("S"), int company = 1)
    {
        const int number = ++m_orders;
        auto term = [&nulls](const char *column) { return nulls.contains(QLatin1String(column)) ? "NULL" : "0"; };
        exec(QStringLiteral("INSERT INTO orvix_mat.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, "
                            "CODIGO_FORNECEDOR, APROVADO, DATA_APROVADO, FRETE, DESCONTO, TIPO_DESCONTO, ACRESCIMOS, "
                            "TIPO_ACRESCIMO) VALUES (2025, %1, %2, %3, '%4', '%5 10:00:00', %6, %7, 'V', %8, 'V')")
                 .arg(number).arg(company).arg(supplier).arg(aprovado, approved)
                 .arg(QLatin1String(term("FRETE")), QLatin1String(term("DESCONTO")), QLatin1String(term("ACRESCIMOS"))));
        exec(QStringLiteral("INSERT INTO orvix_mat.ITEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, SEQUENCIA, "
                            "QUANTIDADE, VALOR_UNITARIO, PERCENTUAL_IPI, VALOR_TOTAL) VALUES (2025, %1, 1, 1, %2, 0, %2)")
                 .arg(number).arg(value, 0, 'f', 2));
    }

private:
    int m_orders = 0;
};

const QDate kFrom(2025, 1, 1), kTo(2025, 1, 31);

// Suppliers 1 to 3 with values 700,00, 200,00 and 100,00; supplier 4 with nothing but a null
// freight; three orders in the period that a null freight, discount or surcharge leaves out.
void januaryWithNulls(Host &host)
{
    host.suppliers(4);
    host.order(1, 700, "2025-01-10");
    host.order(2, 200, "2025-01-11");
    host.order(3, 100, "2025-01-12");
    host.order(4, 50.25, "2025-01-13", "FRETE");
    host.order(2, 30, "2025-01-14", "DESCONTO");
    host.order(1, 19.5, "2025-01-31", "ACRESCIMOS");
    // Not counted: outside the period, not approved, another company.
    host.order(3, 1000, "2025-02-01", "FRETE");
    host.order(3, 1000, "2025-01-15", "FRETE", "N");
    host.order(3, 1000, "2025-01-15", "FRETE", "S", 2);
}

TParametrosCurva january(double a, double b)
{
    return {1, kFrom, kTo, a, b, false, false};
}

// The ranking for January in company 1, as the report window binds it.
void rankingOf(db::TQuery &q, double a, double b)
{
    q.SQL = SqlRelatorio();
    BindRanking(q, january(a, b));
}

QStringList lastPageTexts(const report::TDocument &doc)
{
    QStringList out;
    for (const report::TPageText &t : doc.PageTexts(doc.PageCount()))
        out << t.Text;
    return out;
}

} // namespace

class TestResumo : public QObject {
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void classTable_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<QString>("source"); // of the page's rows: "pipeline", "handed over", "again"
        QTest::addColumn<QStringList>("rows");
        const QStringList threeClasses{"A 1 25,0 % 700,00 70,0 %", "B 1 25,0 % 200,00 20,0 %",
                                       "C 1 25,0 % 100,00 10,0 %", "Sem valor 1 25,0 % – –",
                                       "Total 4 100,0 % 1.000,00 100,0 %"};
        const QStringList emptyB{"A 1 25,0 % 700,00 70,0 %", "B 0 0,0 % 0,00 0,0 %", "C 2 50,0 % 300,00 30,0 %",
                                 "Sem valor 1 25,0 % – –", "Total 4 100,0 % 1.000,00 100,0 %"};
        QTest::newRow("three classes and a supplier without value") << 70.0 << 90.0 << "pipeline" << threeClasses;
        QTest::newRow("A equal to B leaves class B empty") << 70.0 << 70.0 << "pipeline" << emptyB;
        QTest::newRow("the rows handed over by the caller") << 70.0 << 90.0 << "handed over" << threeClasses;
        QTest::newRow("produced again after another ranking") << 70.0 << 70.0 << "again" << emptyB;
    }
    void classTable()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(QString, source);
        QFETCH(QStringList, rows);
        Host host;
        januaryWithNulls(host);

        // The report's own rows, produced through its pipeline, end in the summary page: also
        // when the same report is produced again over other rows, or when the caller hands over
        // the rows it made of them.
        db::TQuery q;
        rankingOf(q, source == "again" ? 70.0 : a, source == "again" ? 90.0 : b);
        report::TDBPipeline pipeline(&q);
        const std::vector<TLinhaCurva> linhas = ExecutarRanking(january(a, b));
        std::unique_ptr<report::TReport> r =
            source == "handed over" ? RelatorioCurvaABC(&pipeline, QStringLiteral("( 1) Matriz"), january(a, b), &linhas)
                                    : CriarRelatorioCurvaABC(&pipeline);
        *ParametrosResumo(*r) = january(a, b);
        if (source == "again") {
            r->Produce();
            q.Close();
            rankingOf(q, a, b);
        }
        const auto doc = r->Produce();
        QCOMPARE(doc->PageCount(), 2);
        const QStringList texts = lastPageTexts(*doc);
        QVERIFY(texts.contains("Resumo da Curva ABC"));
        for (const QString &row : rows) {
            const QStringList cells = row.split(' ');
            const int at = texts.indexOf(cells.first() == "Sem" ? "Sem valor" : cells.first(), texts.indexOf("% do valor"));
            QVERIFY2(at >= 0, qPrintable(row));
            QCOMPARE(texts.mid(at, 5).join(' '), row);
        }
        QVERIFY(texts.contains("3 ordens aprovadas ficaram fora do valor (frete, desconto ou acréscimo nulos): "
                               "R$ 99,75 em itens"));
        QVERIFY(!texts.contains("Novo")); // no comparison asked for
        // How concentrated the value is, whatever the thresholds: 700 + 200 reach 80 % of 1.000
        // (the supplier without a value is left out); 70² + 20² + 10² = 5.400; Gini 2.400 / 6.000.
        const QStringList concentracao{QStringLiteral("2 fornecedores (66,7 %) concentram 80 % do valor"),
                                       QStringLiteral("Índice Herfindahl–Hirschman: 5.400 (altamente concentrado)"),
                                       QStringLiteral("Coeficiente de Gini: 0,400")};
        for (const QString &frase : concentracao)
            QVERIFY2(texts.contains(frase), qPrintable(frase));
        // and the "Resumo" sheet says it below its class table
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("curva.xlsx"));
        r->WriteFile(*doc, report::TFileType::Xlsx, file);
        const QStringList resumo = testsupport::ReadXlsx(file, QStringLiteral("Resumo"));
        for (const QString &frase : concentracao)
            QVERIFY2(resumo.filter(frase).size() == 1, qPrintable(resumo.join(u'\n')));

        // The same figures from the rows directly, to the cent.
        const TTabelaClasses table = TabelaClasses(ExecutarRanking(january(a, b)));
        QCOMPARE(table.Total.Centavos, 100000);
        QCOMPARE(FraseClasse(table.Linhas[0]), QStringLiteral("A: 1 fornecedor (25,0 %) – 70,0 % do valor"));
    }

    // The suppliers without a value make a group of their own in the list: headed "Sem valor" as
    // on the summary page (not "Curva" without a letter), closed by an unknown subtotal "–"
    // (not 0,00), in the outline, the pages and the spreadsheet's and rich text's rows alike.
    void groupWithoutValue()
    {
        Host host;
        januaryWithNulls(host);
        db::TQuery q;
        rankingOf(q, 70, 90);
        report::TDBPipeline pipeline(&q);
        std::unique_ptr<report::TReport> r = CriarRelatorioCurvaABC(&pipeline);
        *ParametrosResumo(*r) = january(70, 90);
        const auto doc = r->Produce();

        QStringList headings, subtotals;
        const std::vector<report::TPageText> texts = doc->PageTexts(1);
        for (size_t i = 0; i + 1 < texts.size(); ++i) {
            const QString text = texts[i].Text.trimmed();
            if (text == "Curva")
                headings << "Curva " + texts[i + 1].Text.trimmed();
            else if (text == "Sem valor")
                headings << text;
            else if (text == "SubTotal")
                subtotals << texts[i + 1].Text.trimmed();
        }
        // the rows keep the statement's order; each group's subtotal closes it
        QCOMPARE(headings, (QStringList{"Sem valor", "Curva A", "Curva B", "Curva C"}));
        QCOMPARE(subtotals, (QStringList{"–", "700,00", "200,00", "100,00"}));

        QStringList outline;
        for (const report::TOutlineNode &page : doc->Outline())
            for (const report::TOutlineNode &group : page.Children)
                outline << group.Title;
        QCOMPARE(outline, (QStringList{"Sem valor", "Curva A", "Curva B", "Curva C"}));

        QStringList tableHeadings;
        QList<QVariant> tableSubtotals;
        for (const report::TTableRow &row : report::TableOf(*doc).Rows) {
            if (row.Kind == report::TTableRowKind::GroupHeader && !row.Cells[0].Text.startsWith("Fornecedor"))
                tableHeadings << row.Cells[0].Text;
            for (const report::TTableCell &cell : row.Cells)
                if (row.Kind == report::TTableRowKind::GroupFooter && !cell.IsEmpty() && cell.Text != "SubTotal")
                    tableSubtotals << cell.Value;
        }
        QCOMPARE(tableHeadings, (QStringList{"Sem valor", "Curva A", "Curva B", "Curva C"}));
        QCOMPARE(tableSubtotals, (QList<QVariant>{QVariant(), 700.0, 200.0, 100.0}));
    }

    // A class's subtotal in the spreadsheet is the sum of its amounts in cents: the figure the
    // page prints and the "Resumo" sheet holds, not a binary sum that falls a little short.
    void spreadsheetSubtotalsAreCentSums_data()
    {
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<QString>("subtotal");
        QTest::newRow("tenths whose binary sum falls short") << QList<double>{0.1, 0.7} << "0.8";
        QTest::newRow("millions whose binary sum falls short")
            << QList<double>{928200.1, 5289829.34, 44112.5} << "6262141.94";
        QTest::newRow("credits") << QList<double>{-0.1, -0.7} << "-0.8";
    }
    void spreadsheetSubtotalsAreCentSums()
    {
        QFETCH(QList<double>, amounts);
        QFETCH(QString, subtotal);
        report::TMemoryPipeline rows;
        rows.Fields = QStringList{"CODIGO_FORNECEDOR", "RAZAO_SOCIAL", "TOTAL_FORNECEDOR", "TOTAL",
                                  "PART",              "CURVA",        "ABC",              "USUARIO"};
        for (qsizetype i = 0; i < amounts.size(); ++i)
            rows.Rows.push_back({int(i + 1), QStringLiteral("F%1").arg(i + 1), amounts[i], 0.0, 0.0, 0.0,
                                 QStringLiteral("A"), QStringLiteral("TESTE")});
        std::unique_ptr<report::TReport> r = CriarRelatorioCurvaABC(&rows);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("curva.xlsx"));
        r->WriteFile(*r->Produce(), report::TFileType::Xlsx, file);
        QStringList subtotals;
        for (const QString &line : testsupport::ReadXlsx(file))
            if (line.startsWith(QStringLiteral("row\ts|SubTotal|")))
                subtotals << line.section(u'\t', 3, 3);
        QCOMPARE(subtotals, QStringList{QStringLiteral("n|%1|#,##0.00;-#,##0.00").arg(subtotal)});
        const QStringList resumo =
            testsupport::ReadXlsx(file, QStringLiteral("Resumo")).filter(QRegularExpression(QStringLiteral("^row\ts\\|A\\|")));
        QCOMPARE(resumo.value(0).section(u'\t', 4, 4), QStringLiteral("n|%1|#,##0.00").arg(subtotal));
    }

    // The footer's user name stands a space's width after "Usuário:" on paper and also on a
    // screen, whose whole-pixel font sizes (8 points at 96 dpi drawn at 11 pixels instead of
    // 10.67) make the label about 3 % wider than the layout measures it.
    void footerKeepsASpaceBeforeTheUser()
    {
        Host host;
        januaryWithNulls(host);
        db::TQuery q;
        rankingOf(q, 70, 90);
        report::TDBPipeline pipeline(&q);
        std::unique_ptr<report::TReport> r = CriarRelatorioCurvaABC(&pipeline);
        *ParametrosResumo(*r) = january(70, 90);
        const auto doc = r->Produce();
        const std::vector<report::TPageText> texts = doc->PageTexts(1);
        auto find = [&](const QString &text) {
            auto it = std::find_if(texts.begin(), texts.end(), [&](const report::TPageText &t) { return t.Text == text; });
            return it == texts.end() ? QRectF() : it->Box;
        };
        const QRectF label = find(QStringLiteral("Usuário:"));
        const QRectF user = find(QStringLiteral("TESTE"));
        QVERIFY(!label.isNull() && !user.isNull());
        const double space = report::TextWidthMm(report::ArialFont(8), QStringLiteral(" "));
        const double onScreen = label.left() + label.width() * 11.0 / (8.0 * 96.0 / 72.0);
        QVERIFY2(user.left() - onScreen >= space,
                 qPrintable(QStringLiteral("%1 mm after the label on a screen").arg(user.left() - onScreen)));
    }

    void leftOutOrders()
    {
        Host host;
        januaryWithNulls(host);
        const TForaDoValor fora = ConsultarForaDoValor(1, kFrom, kTo);
        QCOMPARE(fora.Ordens, 3);
        QCOMPARE(fora.ValorItens, 99.75);
        QCOMPARE(ConsultarForaDoValor(0, kFrom, kTo).Ordens, 4); // every company
        QCOMPARE(TextoForaDoValor(ConsultarForaDoValor(1, QDate(2025, 3, 1), QDate(2025, 3, 31))),
                 QStringLiteral("Nenhuma ordem aprovada ficou fora do valor (frete, desconto ou acréscimo nulos)."));
    }

    // The page says what the source of the orders left out gives, or runs the statement itself
    // without one; a source that fails fails the report with the statement's own message.
    void leftOutOrdersFromTheirSource_data()
    {
        QTest::addColumn<int>("source"); // 0 none, 1 an answer, 2 a failure
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("no source: the page runs the statement")
            << 0 << "3 ordens aprovadas ficaram fora do valor (frete, desconto ou acréscimo nulos): R$ 99,75 em itens"
            << QString();
        QTest::newRow("an answer handed over")
            << 1 << "1 ordem aprovada ficou fora do valor (frete, desconto ou acréscimo nulos): R$ 12,50 em itens"
            << QString();
        QTest::newRow("the statement failed elsewhere") << 2 << QString() << "interrupted";
    }
    void leftOutOrdersFromTheirSource()
    {
        QFETCH(int, source);
        QFETCH(QString, text);
        QFETCH(QString, error);
        Host host;
        januaryWithNulls(host);
        db::TQuery q;
        rankingOf(q, 70, 90);
        report::TDBPipeline pipeline(&q);
        std::unique_ptr<report::TReport> r = CriarRelatorioCurvaABC(&pipeline);
        *ParametrosResumo(*r) = january(70, 90);
        if (source == 1)
            DefinirFonteForaDoValor(*r, [] { return TForaDoValor{1, 12.5}; });
        else if (source == 2)
            DefinirFonteForaDoValor(*r, []() -> TForaDoValor { throw db::EDatabaseError(QStringLiteral("interrupted"), 9); });
        QString thrown;
        std::shared_ptr<const report::TDocument> doc;
        try {
            doc = r->Produce();
        } catch (const db::EDatabaseError &e) {
            thrown = e.Message();
        }
        QCOMPARE(thrown, error);
        if (doc)
            QVERIFY2(lastPageTexts(*doc).contains(text), qPrintable(lastPageTexts(*doc).join(u'\n')));
    }

    void previousPeriod_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QDate>("previousFrom");
        QTest::addColumn<QDate>("previousTo");
        QTest::newRow("a month") << kFrom << kTo << QDate(2024, 12, 1) << QDate(2024, 12, 31);
        QTest::newRow("a single day") << kFrom << kFrom << QDate(2024, 12, 31) << QDate(2024, 12, 31);
        QTest::newRow("across a leap day") << QDate(2024, 3, 1) << QDate(2024, 3, 31) << QDate(2024, 1, 30)
                                           << QDate(2024, 2, 29);
    }
    void previousPeriod()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QDate, previousFrom);
        QFETCH(QDate, previousTo);
        QCOMPARE(PeriodoAnterior(from, to), std::make_pair(previousFrom, previousTo));
    }

    void movement()
    {
        Host host;
        host.suppliers(7);
        // December: 1 A, 3 A, 2 B, 5 B, 6 C (A 65, B 90); 7 only with a null freight.
        for (const auto &[supplier, value] : {std::pair{1, 450.0}, std::pair{3, 150.0}, std::pair{2, 140.0},
                                              std::pair{5, 130.0}, std::pair{6, 120.0}})
            host.order(supplier, value, "2024-12-15");
        host.order(7, 80, "2024-12-16", "FRETE");
        // January: 2 A, 1 B, 6 B, 4 C (new), 3 C; 5 has gone; 7 again without value.
        for (const auto &[supplier, value] : {std::pair{2, 500.0}, std::pair{1, 300.0}, std::pair{6, 100.0},
                                              std::pair{4, 60.0}, std::pair{3, 40.0}})
            host.order(supplier, value, "2025-01-15");
        host.order(7, 80, "2025-01-16", "FRETE");

        TParametrosCurva now = january(65, 90);
        TParametrosCurva before = now;
        std::tie(before.DataInicial, before.DataFinal) = PeriodoAnterior(now.DataInicial, now.DataFinal);
        const std::vector<TLinhaCurva> current = ExecutarRanking(now);
        const TComparacao c = Comparar(ExecutarRanking(before), current);

        QStringList moves;
        for (size_t i = 0; i < current.size(); ++i)
            moves << current[i].Codigo + ':' + c.AbcAnterior[i] + ':' + c.Movimento[i];
        QCOMPARE(moves, (QStringList{"7::", "2:B:B→A", "1:A:A→B", "6:C:C→B", "4::novo", "3:A:A→C"}));
        QCOMPARE(c.Sairam.size(), size_t(1));
        QCOMPARE(c.Sairam[0].Codigo, QStringLiteral("5"));
        QCOMPARE(c.Sairam[0].Abc, QStringLiteral("B"));

        TComparacao shown = c;
        shown.InicioAnterior = before.DataInicial;
        shown.FimAnterior = before.DataFinal;
        QCOMPARE(TextoMatriz(shown), (QStringList{
                                         "Movimentação de classe (anterior: 01/12/2024 a 31/12/2024)",
                                         "Anterior \\ Atual         A       B       C    Saiu",
                                         "A                        0       1       1       0",
                                         "B                        1       0       0       1",
                                         "C                        0       1       0       0",
                                         "Novo                     0       0       1",
                                     }));

        // The report's closing page shows the same matrix when the comparison is asked for.
        db::TQuery q;
        rankingOf(q, 65, 90);
        report::TDBPipeline pipeline(&q);
        std::unique_ptr<report::TReport> r = CriarRelatorioCurvaABC(&pipeline);
        now.CompararAnterior = true;
        *ParametrosResumo(*r) = now;
        const QStringList texts = lastPageTexts(*r->Produce());
        const int matrix = texts.indexOf("Anterior \\ Atual");
        QVERIFY(matrix >= 0);
        QCOMPARE(texts.mid(matrix, 24).join(' '),
                 QStringLiteral("Anterior \\ Atual A B C Saiu A 0 1 1 0 B 1 0 0 1 C 0 1 0 0 Novo 0 0 1"));
    }
};

QTEST_MAIN(TestResumo)
#include "test_resumo.moc"
