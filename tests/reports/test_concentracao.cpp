// How concentrated the purchases are, from the ranking's rows: the top suppliers that make
// 80 % of the value, the Herfindahl–Hirschman index and the Gini coefficient, each computed
// by hand for the rows of the table.

#include "ValoresFixture.h"

#include "reports/ConcentracaoCurvaABC.h"
#include "reports/CurvaABCRanking.h"

#include <QLocale>
#include <QtTest>

#include <stdexcept>

class TestConcentracao : public QObject {
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void figuras_data()
    {
        QTest::addColumn<QStringList>("valores");
        QTest::addColumn<int>("semValor");
        QTest::addColumn<QString>("oitenta");
        QTest::addColumn<QString>("hhi");
        QTest::addColumn<QString>("gini");
        QTest::newRow("one supplier holds everything")
            << QStringList{"500"} << 0 << "1 fornecedor (100,0 %) concentra 80 % do valor"
            << "Índice Herfindahl–Hirschman: 10.000 (altamente concentrado)" << "Coeficiente de Gini: 0,000";
        QTest::newRow("four equal suppliers: 2 500 is still moderate")
            << QStringList{"250", "250", "250", "250"} << 0 << "4 fornecedores (100,0 %) concentram 80 % do valor"
            << "Índice Herfindahl–Hirschman: 2.500 (moderadamente concentrado)" << "Coeficiente de Gini: 0,000";
        QTest::newRow("five equal suppliers: four make exactly 80 %")
            << QStringList{"10", "10", "10", "10", "10"} << 0 << "4 fornecedores (80,0 %) concentram 80 % do valor"
            << "Índice Herfindahl–Hirschman: 2.000 (moderadamente concentrado)" << "Coeficiente de Gini: 0,000";
        QTest::newRow("ten equal suppliers are not concentrated")
            << QStringList{"7", "7", "7", "7", "7", "7", "7", "7", "7", "7"} << 0
            << "8 fornecedores (80,0 %) concentram 80 % do valor"
            << "Índice Herfindahl–Hirschman: 1.000 (não concentrado)" << "Coeficiente de Gini: 0,000";
        // 80² + 3 × 4² + 4 × 2² = 6 464; Gini (2 × 732 − 9 × 100) / (8 × 100)
        QTest::newRow("one dominant supplier reaching 80 % alone")
            << QStringList{"2", "80", "4", "2", "4", "2", "4", "2"} << 0
            << "1 fornecedor (12,5 %) concentra 80 % do valor"
            << "Índice Herfindahl–Hirschman: 6.464 (altamente concentrado)" << "Coeficiente de Gini: 0,705";
        // 50² + 40² + 10² = 4 200; Gini (2 × 240 − 4 × 100) / (3 × 100) = 0,2666…
        QTest::newRow("two of three suppliers, the coefficient rounded to thousandths")
            << QStringList{"50", "40", "10"} << 0 << "2 fornecedores (66,7 %) concentram 80 % do valor"
            << "Índice Herfindahl–Hirschman: 4.200 (altamente concentrado)" << "Coeficiente de Gini: 0,267";
        // 3 × 33,33…² = 3 333,33…
        QTest::newRow("three equal suppliers: the index rounded to a whole number")
            << QStringList{"1", "1", "1"} << 0 << "3 fornecedores (100,0 %) concentram 80 % do valor"
            << "Índice Herfindahl–Hirschman: 3.333 (altamente concentrado)" << "Coeficiente de Gini: 0,000";
        // Without a value means unknown spend, not none: counted as zero, the two would make
        // 2 of 4 suppliers (50,0 %) reach 80 % and the Gini coefficient 0,550; left out, the
        // figures describe the spend that is known (and the class table lists them apart).
        QTest::newRow("suppliers without a value are left out of every figure")
            << QStringList{"-", "-", "600", "400"} << 2 << "2 fornecedores (100,0 %) concentram 80 % do valor"
            << "Índice Herfindahl–Hirschman: 5.200 (altamente concentrado)" << "Coeficiente de Gini: 0,100";
        QTest::newRow("every supplier without a value: no figures")
            << QStringList{"-", "-"} << 2 << "" << "" << "";
        QTest::newRow("empty list: no figures") << QStringList{} << 0 << "" << "" << "";
        QTest::newRow("values that add up to zero: no figures") << QStringList{"0", "0"} << 0 << "" << "" << "";
        // shares below zero have no place in the index's or the coefficient's range
        QTest::newRow("a negative value leaves only the top suppliers' figure")
            << QStringList{"120", "-20"} << 0 << "1 fornecedor (50,0 %) concentra 80 % do valor" << "" << "";
    }
    void figuras()
    {
        QFETCH(QStringList, valores);
        QFETCH(int, semValor);
        QFETCH(QString, oitenta);
        QFETCH(QString, hhi);
        QFETCH(QString, gini);
        const TConcentracao c = Concentracao(fornecedores(valores));
        QCOMPARE(c.FornecedoresSemValor, semValor);
        QCOMPARE(c.Fornecedores, int(valores.size()) - semValor);
        QCOMPARE(FraseConcentracao80(c), oitenta);
        QCOMPARE(FraseHhi(c), hhi);
        QCOMPARE(FraseGini(c), gini);
    }

    void leituraDoIndice_data()
    {
        QTest::addColumn<qint64>("hhi");
        QTest::addColumn<QString>("leitura");
        QTest::newRow("just below 1 500") << qint64(1499) << "não concentrado";
        QTest::newRow("1 500 is moderate") << qint64(1500) << "moderadamente concentrado";
        QTest::newRow("2 500 is still moderate") << qint64(2500) << "moderadamente concentrado";
        QTest::newRow("above 2 500") << qint64(2501) << "altamente concentrado";
    }
    void leituraDoIndice()
    {
        QFETCH(qint64, hhi);
        QFETCH(QString, leitura);
        QCOMPARE(LeituraHhi(hhi), leitura);
    }

    // 2 × 10^16 reais in cents, far past any purchase, where the exact sums would no longer fit
    void valoresAlemDeQualquerCompraFalham()
    {
        std::vector<TValorFornecedor> f(2);
        f[0].Centavos = qint64(1) << 61;
        f[1].Centavos = 1;
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, Concentracao(f));
    }
};

QTEST_MAIN(TestConcentracao)
#include "test_concentracao.moc"
