// The "Análise da Curva" window: the thresholds set by the spin boxes or by dragging their
// lines on the chart class the suppliers again at once (list and class table), A never
// passing B, and "Aplicar" hands the thresholds on.

#include "forms/U_AnaliseCurva.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

namespace {

// Delta has no value; then 700, 200 and 100, in the ranking's order.
std::vector<TValorFornecedor> fornecedores()
{
    // Codes are 1 to 4 in array order, so Delta is "1" and Alfa "2". Amounts are in cents, 70000
    // being 700,00, so the shares of the 1.000,00 total are 70, 20 and 10 %, which add up to 70,
    // 90 and 100 %.
    std::vector<TValorFornecedor> f(4);
    const char *nomes[] = {"Delta", "Alfa", "Beta", "Gama"};
    const std::optional<qint64> centavos[] = {std::nullopt, 70000, 20000, 10000};
    for (size_t i = 0; i < f.size(); ++i) {
        f[i].Codigo = QString::number(i + 1);
        f[i].RazaoSocial = QLatin1String(nomes[i]);
        f[i].Centavos = centavos[i];
    }
    return f;
}

// Column 1 of the list holds the name and column 5 the class, giving lines such as "Alfa A".
QStringList classesDaLista(const TF_AnaliseCurva &w)
{
    QStringList out;
    const QAbstractItemModel *m = w.GridFornecedores->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 1).data().toString() + QLatin1Char(' ') + m->index(r, 5).data().toString();
    return out;
}

// Each class-table row becomes its cells joined by spaces: class, count, share of all suppliers,
// value, and share of value.
QStringList tabelaDeClasses(const TF_AnaliseCurva &w)
{
    QStringList out;
    for (int r = 0; r < w.GridClasses->rowCount(); ++r) {
        QStringList celulas;
        for (int c = 0; c < w.GridClasses->columnCount(); ++c)
            celulas << w.GridClasses->item(r, c)->text();
        out << celulas.join(QLatin1Char(' '));
    }
    return out;
}

// Presses at mid-width on the start row and moves through the midpoint before the end, so the
// chart gets intermediate mouse moves as in a real drag.
void arrastar(QWidget *grafico, int deY, int paraY)
{
    const int x = grafico->width() / 2;
    QTest::mousePress(grafico, Qt::LeftButton, {}, QPoint(x, deY));
    QTest::mouseMove(grafico, QPoint(x, (deY + paraY) / 2));
    QTest::mouseMove(grafico, QPoint(x, paraY));
    QTest::mouseRelease(grafico, Qt::LeftButton, {}, QPoint(x, paraY));
}

} // namespace

class TestAnaliseCurva : public QObject {
    Q_OBJECT

private slots:
    // Brazilian Portuguese formats give "25,0 %" and "1.000,00" as written in the expected texts.
    void init() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    // Every window is a local of its test, so none may outlive it.
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void limiaresPelasCaixas_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<QStringList>("lista");
        QTest::addColumn<QStringList>("tabela");
        // A supplier is A while its cumulative share is within A, B while within B, and otherwise
        // C. Here Alfa's 70 is within 70, Beta's 90 is within 90, and Gama's 100 passes 90. Counts
        // are shares of all four suppliers, Delta included, and Delta's value shows as "–".
        QTest::newRow("70 and 90 give A, B, C")
            << 70.0 << 90.0 << QStringList{"Delta Sem valor", "Alfa A", "Beta B", "Gama C"}
            << QStringList{"A 1 25,0 % 700,00 70,0 %", "B 1 25,0 % 200,00 20,0 %", "C 1 25,0 % 100,00 10,0 %",
                           "Sem valor 1 25,0 % – –", "Total 4 100,0 % 1.000,00 100,0 %"};
        // Alfa's 70 passes 65, so Alfa is B; Beta's 90 is within 95, so B; Gama's 100 passes 95,
        // so C. B then holds 2 of 4 suppliers (50,0 %) and 900,00 (90,0 %).
        QTest::newRow("A below the first share makes it B")
            << 65.0 << 95.0 << QStringList{"Delta Sem valor", "Alfa B", "Beta B", "Gama C"}
            << QStringList{"A 0 0,0 % 0,00 0,0 %", "B 2 50,0 % 900,00 90,0 %", "C 1 25,0 % 100,00 10,0 %",
                           "Sem valor 1 25,0 % – –", "Total 4 100,0 % 1.000,00 100,0 %"};
        // At 100 every cumulative share, up to Gama's 100 %, is within A.
        QTest::newRow("both at 100 make every supplier with a value A")
            << 100.0 << 100.0 << QStringList{"Delta Sem valor", "Alfa A", "Beta A", "Gama A"}
            << QStringList{"A 3 75,0 % 1.000,00 100,0 %", "B 0 0,0 % 0,00 0,0 %", "C 0 0,0 % 0,00 0,0 %",
                           "Sem valor 1 25,0 % – –", "Total 4 100,0 % 1.000,00 100,0 %"};
    }
    void limiaresPelasCaixas()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(QStringList, lista);
        QFETCH(QStringList, tabela);
        TF_AnaliseCurva w(fornecedores(), 80, 95);
        // B first: A may not pass it
        w.EdtCurvaB->setValue(b);
        w.EdtCurvaA->setValue(a);
        QCOMPARE(classesDaLista(w), lista);
        QCOMPARE(tabelaDeClasses(w), tabela);
        QCOMPARE(w.GraficoPareto->Dados().ThresholdA, a);
        QCOMPARE(w.GraficoPareto->Dados().ThresholdB, b);
        // Only the three suppliers with a value are plotted; Delta is not.
        QCOMPARE(w.GraficoPareto->Dados().Points.size(), size_t(3));
    }

    void concentracaoMostrada()
    {
        TF_AnaliseCurva w(fornecedores(), 80, 95);
        // The cumulative shares are 70 then 90 %, so two suppliers reach 80 %: two of the three
        // with a value, 66,7 %. HHI is 70² + 20² + 10² = 5.400. For Gini, the pairwise differences
        // 500, 600 and 100, counted both ways, sum to 2.400; over 2 · 3² · 333,33 = 6.000 this
        // gives 0,400.
        QCOMPARE(w.lbConcentracao->text(),
                 QStringLiteral("2 fornecedores (66,7 %) concentram 80 % do valor\n"
                                "Índice Herfindahl–Hirschman: 5.400 (altamente concentrado)\n"
                                "Coeficiente de Gini: 0,400\n"
                                "Fornecedores sem valor, fora destas medidas: 1"));
    }

    void arrastarAsLinhas()
    {
        TF_AnaliseCurva w(fornecedores(), 70, 90);
        // The window is shown so the chart has its real size and YDoLimiar gives the pixel rows of
        // the drawn lines.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TGraficoPareto *g = w.GraficoPareto;

        // A from 70 down to 65: Alfa's own share now carries the sum past A
        arrastar(g, g->YDoLimiar(70), g->YDoLimiar(65));
        // A half-point tolerance is used because a pixel row maps back to a percentage only
        // approximately.
        QVERIFY2(std::abs(w.EdtCurvaA->value() - 65) < 0.5, qPrintable(QString::number(w.EdtCurvaA->value())));
        QCOMPARE(classesDaLista(w), (QStringList{"Delta Sem valor", "Alfa B", "Beta B", "Gama C"}));

        // A dragged above B stops at B
        arrastar(g, g->YDoLimiar(w.EdtCurvaA->value()), g->YDoLimiar(98));
        QCOMPARE(w.EdtCurvaA->value(), 90.0);
        // With A held at 90, Beta's cumulative 90 % is now within A, so both Alfa and Beta are A.
        QCOMPARE(classesDaLista(w), (QStringList{"Delta Sem valor", "Alfa A", "Beta A", "Gama C"}));

        // the lines lie on each other: dragged upwards, it is B that moves, past the last share
        arrastar(g, g->YDoLimiar(90), g->YDoLimiar(100));
        QCOMPARE(w.EdtCurvaA->value(), 90.0);
        QCOMPARE(w.EdtCurvaB->value(), 100.0);
        // With B at 100, Gama's 100 % is within B and Gama becomes B.
        QCOMPARE(classesDaLista(w), (QStringList{"Delta Sem valor", "Alfa A", "Beta A", "Gama B"}));

        // a press away from both lines moves neither
        arrastar(g, g->YDoLimiar(30), g->YDoLimiar(10));
        QCOMPARE(w.EdtCurvaA->value(), 90.0);
        QCOMPARE(w.EdtCurvaB->value(), 100.0);
    }

    void aplicarEntregaOsLimiares()
    {
        TF_AnaliseCurva w(fornecedores(), 80, 95);
        QSignalSpy aplicados(&w, &TF_AnaliseCurva::LimiaresAplicados);
        w.EdtCurvaA->setValue(72.5);
        // Changing a box emits nothing; only the button does, carrying A and then B, which kept
        // its constructor value of 95.
        QVERIFY(aplicados.isEmpty());
        QTest::mouseClick(w.B_Aplicar, Qt::LeftButton);
        QCOMPARE(aplicados.size(), 1);
        QCOMPARE(aplicados.at(0).at(0).toDouble(), 72.5);
        QCOMPARE(aplicados.at(0).at(1).toDouble(), 95.0);
    }

    void escolherFornecedorNaLista_data()
    {
        QTest::addColumn<QString>("como");
        QTest::addColumn<QString>("razao");
        QTest::addColumn<QString>("codigo");
        QTest::newRow("double click on the supplier's name") << "duplo clique" << "Beta" << "3";
        QTest::newRow("double click on a supplier without value") << "duplo clique" << "Delta" << "1";
        QTest::newRow("Enter on the current supplier") << "Enter" << "Gama" << "4";
        QTest::newRow("keypad Enter on the current supplier") << "Enter do teclado numérico" << "Alfa" << "2";
    }

    // The chosen supplier's code and name go out; the window stays open and no button of it
    // takes the Enter.
    void escolherFornecedorNaLista()
    {
        QFETCH(QString, como);
        QFETCH(QString, razao);
        QFETCH(QString, codigo);
        TF_AnaliseCurva w(fornecedores(), 80, 95);
        w.show();
        // The window must be active so the key clicks travel the normal focus path, where a button
        // of the window could otherwise take Enter.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTableView *lista = w.GridFornecedores;
        // The row is looked up by name, since the list's order (Delta first) need not match the
        // fixture's.
        int linha = -1;
        for (int r = 0; r < lista->model()->rowCount(); ++r)
            if (lista->model()->index(r, 1).data().toString() == razao)
                linha = r;
        QVERIFY(linha >= 0);
        const QModelIndex nome = lista->model()->index(linha, 1);
        QSignalSpy escolhidos(&w, &TF_AnaliseCurva::FornecedorEscolhido);
        QSignalSpy aplicados(&w, &TF_AnaliseCurva::LimiaresAplicados);
        if (como == QStringLiteral("duplo clique")) {
            // as the mouse gives it: a click, then the second press as a double click
            const QPoint em = lista->visualRect(nome).center();
            QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, em);
            QTest::mouseDClick(lista->viewport(), Qt::LeftButton, {}, em);
            QTest::mouseRelease(lista->viewport(), Qt::LeftButton, {}, em);
        } else {
            lista->setFocus();
            lista->setCurrentIndex(nome);
            const bool teclado = como.endsWith(QStringLiteral("numérico"));
            // Keypad Enter is a distinct key with KeypadModifier; both kinds of Enter must pick
            // the current row.
            QTest::keyClick(lista, teclado ? Qt::Key_Enter : Qt::Key_Return, teclado ? Qt::KeypadModifier : Qt::NoModifier);
        }
        QCOMPARE(escolhidos.size(), 1);
        QCOMPARE(escolhidos.at(0).at(0).toString(), codigo);
        QCOMPARE(escolhidos.at(0).at(1).toString(), razao);
        // An empty LimiaresAplicados spy shows that Enter did not reach Aplicar.
        QVERIFY(aplicados.isEmpty());
        QVERIFY(w.isVisible());
    }
};

QTEST_MAIN(TestAnaliseCurva)
#include "test_analise.moc"
