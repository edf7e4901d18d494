// Classing the ranking's rows again for other thresholds without the statement: the shares,
// running shares and classes must be those the ranking statement gives, to the thousandth and
// the letter, on hand-made rows and on random host databases run through the statement.

#include "MemoryHost.h"

#include "ValoresFixture.h"

#include "reports/ReclassificacaoCurvaABC.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/hostdb/DemoData.h"
#include "platform/hostdb/HostDatabase.h"

#include <sqlite3.h>

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

QString texto(const std::optional<qint64> &milesimos)
{
    return milesimos ? QString::number(double(*milesimos) / 1000.0, 'f', 3) : QStringLiteral("-");
}

// One row of the statement as read, and as reclassified.
struct Linha {
    TValorFornecedor fornecedor;
    std::optional<qint64> part;
    std::optional<qint64> curva;
    QString abc;
};

class Host : public testsupport::MemoryHost {
public:
    explicit Host(const QString &user = QStringLiteral("teste")) : MemoryHost(user) {}

    // Opens the ranking with the parameters bound as every run binds them, and reads it.
    std::vector<Linha> ranking(double a, double b, int company, const QDate &from, const QDate &to)
    {
        db::TQuery q;
        q.SQL = SqlRelatorio();
        TParametrosCurva parametros;
        parametros.Empresa = company;
        parametros.DataInicial = from;
        parametros.DataFinal = to;
        parametros.CurvaA = a;
        parametros.CurvaB = b;
        BindRanking(q, parametros);
        q.Open();
        auto milesimos = [&q](const char *campo) -> std::optional<qint64> {
            const db::TField f = q.FieldByName(QLatin1String(campo));
            return f.IsNull() ? std::nullopt : std::optional<qint64>(std::llround(f.AsFloat() * 1000.0));
        };
        std::vector<Linha> linhas;
        for (; !q.Eof(); q.Next()) {
            Linha l;
            l.fornecedor.Codigo = q.FieldByName(QStringLiteral("CODIGO_FORNECEDOR")).AsString();
            const db::TField total = q.FieldByName(QStringLiteral("TOTAL_FORNECEDOR"));
            if (!total.IsNull())
                l.fornecedor.Centavos = Centavos(total.AsFloat());
            l.part = milesimos("PART");
            l.curva = milesimos("CURVA");
            l.abc = q.FieldByName(QStringLiteral("ABC")).AsString();
            linhas.push_back(l);
        }
        return linhas;
    }
};

// Runs the statement for the thresholds and checks every supplier's share, running share and
// class against the reclassification of the values it delivered, in its order.
void compararComOStatement(Host &host, double a, double b, int company, const QDate &from, const QDate &to)
{
    const std::vector<Linha> linhas = host.ranking(a, b, company, from, to);
    std::vector<TValorFornecedor> valores;
    for (const Linha &l : linhas)
        valores.push_back(l.fornecedor);
    const std::vector<TParticipacaoFornecedor> calculadas = Participacoes(valores);
    const std::vector<TClasseABC> classes = Reclassificar(calculadas, a, b);
    QCOMPARE(classes.size(), linhas.size());
    for (size_t i = 0; i < linhas.size(); ++i) {
        const QString onde = QStringLiteral("A %1, B %2, row %3, supplier %4")
                                 .arg(a).arg(b).arg(i).arg(linhas[i].fornecedor.Codigo);
        QVERIFY2(texto(calculadas[i].Part) == texto(linhas[i].part), qPrintable(onde));
        QVERIFY2(texto(calculadas[i].Curva) == texto(linhas[i].curva), qPrintable(onde));
        QVERIFY2(TextoClasse(classes[i]) == linhas[i].abc,
                 qPrintable(onde + QStringLiteral(": ") + TextoClasse(classes[i]) + QStringLiteral(" against ")
                            + linhas[i].abc));
    }
}

// Thresholds as the window takes them (two decimals), now and then on a running share of the
// rows or beyond 100, with A <= B.
std::pair<double, double> limiares(QRandomGenerator &rng, const std::vector<Linha> &linhas)
{
    auto um = [&]() -> double {
        const int modo = rng.bounded(4);
        if (modo == 0 && !linhas.empty()) {
            const Linha &l = linhas[size_t(rng.bounded(int(linhas.size())))];
            if (l.curva)
                return double(*l.curva / 10) / 100.0; // hits the running share when its third decimal is 0
        }
        if (modo == 1)
            return double(rng.bounded(12001)) / 100.0;
        return double(rng.bounded(10001)) / 100.0;
    };
    double a = um(), b = um();
    if (a > b)
        std::swap(a, b);
    return {a, b};
}

const QDate kJaneiro(2025, 1, 1);
const QDate kFimDeJaneiro(2025, 1, 31);

} // namespace

class TestReclassificacao : public QObject {
    Q_OBJECT

private slots:
    // Values in ranking order, the thresholds, and per supplier "PART/CURVA/class".
    void casos_data()
    {
        QTest::addColumn<QStringList>("valores");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<QStringList>("esperado");
        const QStringList exemplo{"700", "200", "100"};
        QTest::newRow("thresholds 70 and 90 give A, B, C")
            << exemplo << 70.0 << 90.0 << QStringList{"70.000/70.000/A", "20.000/90.000/B", "10.000/100.000/C"};
        QTest::newRow("the share that carries the sum past A is already B")
            << exemplo << 65.0 << 90.0 << QStringList{"70.000/70.000/B", "20.000/90.000/B", "10.000/100.000/C"};
        QTest::newRow("A equal to B leaves class B empty")
            << exemplo << 80.0 << 80.0 << QStringList{"70.000/70.000/A", "20.000/90.000/C", "10.000/100.000/C"};
        QTest::newRow("both thresholds 0 make every supplier C")
            << exemplo << 0.0 << 0.0 << QStringList{"70.000/70.000/C", "20.000/90.000/C", "10.000/100.000/C"};
        QTest::newRow("shares rounded before they are added end short of 100")
            << QStringList{"1", "1", "1"} << 66.67 << 99.99
            << QStringList{"33.333/33.333/A", "33.333/66.666/A", "33.333/99.999/C"};
        // 79,99 of 80,00 is 99,9875 % and 0,01 is 0,0125 %: both rounded up, so the last
        // running share is 100,001 and passes B = 100
        QTest::newRow("halves rounded away from zero carry the last running share past 100")
            << QStringList{"79.99", "0.01"} << 99.0 << 100.0 << QStringList{"99.988/99.988/B", "0.013/100.001/C"};
        QTest::newRow("a threshold with more decimals compares with the running share exactly")
            << QStringList{"1", "1", "1"} << 33.333 << 66.6659 << QStringList{"33.333/33.333/A", "33.333/66.666/C", "33.333/99.999/C"};
        QTest::newRow("equal values each get their own running share")
            << QStringList{"250", "250", "250", "250"} << 50.0 << 75.0
            << QStringList{"25.000/25.000/A", "25.000/50.000/A", "25.000/75.000/B", "25.000/100.000/C"};
        QTest::newRow("suppliers without a value come first without share or class")
            << QStringList{"-", "-", "300", "150"} << 70.0 << 90.0
            << QStringList{"-/-/", "-/-/", "66.667/66.667/A", "33.333/100.000/C"};
        QTest::newRow("every supplier without a value: no class at all")
            << QStringList{"-", "-"} << 70.0 << 90.0 << QStringList{"-/-/", "-/-/"};
        QTest::newRow("a negative value lowers the total and runs the curve back")
            << QStringList{"600", "500", "-100"} << 60.0 << 100.0
            << QStringList{"60.000/60.000/A", "50.000/110.000/C", "-10.000/100.000/B"};
        QTest::newRow("a threshold that is not a number holds for no comparison, as a null parameter")
            << exemplo << std::numeric_limits<double>::quiet_NaN() << 80.0
            << QStringList{"70.000/70.000/", "20.000/90.000/C", "10.000/100.000/C"};
        QTest::newRow("no suppliers") << QStringList{} << 80.0 << 95.0 << QStringList{};
    }
    void casos()
    {
        QFETCH(QStringList, valores);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(QStringList, esperado);
        const std::vector<TParticipacaoFornecedor> p = Participacoes(fornecedores(valores));
        const std::vector<TClasseABC> classes = Reclassificar(p, a, b);
        QStringList obtido;
        for (size_t i = 0; i < p.size(); ++i) {
            obtido << texto(p[i].Part) + QLatin1Char('/') + texto(p[i].Curva) + QLatin1Char('/') + TextoClasse(classes[i]);
            QCOMPARE(ClasseDaCurva(p[i].Curva, a, b), classes[i]);
        }
        QCOMPARE(obtido, esperado);
    }

    // The summary's rows carry the statement's values as read: whole cents, or none.
    void valoresDoRanking()
    {
        std::vector<TLinhaCurva> linhas(3);
        linhas[0].Codigo = QStringLiteral("7");
        linhas[0].RazaoSocial = QStringLiteral("Alfa");
        linhas[1].Total = 0.29; // 0,28999… in binary: cut off, it would lose a cent
        linhas[2].Total = -1234567.89;
        const std::vector<TValorFornecedor> v = ValoresDoRanking(linhas);
        QCOMPARE(v.size(), size_t(3));
        QCOMPARE(v[0].Codigo, QStringLiteral("7"));
        QCOMPARE(v[0].RazaoSocial, QStringLiteral("Alfa"));
        QVERIFY(!v[0].Centavos);
        QCOMPARE(v[1].Centavos, std::optional<qint64>(29));
        QCOMPARE(v[2].Centavos, std::optional<qint64>(-123456789));
    }

    void valoresQueSomamZeroFalham()
    {
        // the statement divides by the total and fails; there is no share to give
        QVERIFY_THROWS_EXCEPTION(std::domain_error, Participacoes(fornecedores({"100", "-100"})));
        QVERIFY_THROWS_EXCEPTION(std::domain_error, Participacoes(fornecedores({"0", "-"})));
    }

    void reclassificarReusaAsClassesDadas()
    {
        const auto p = Participacoes(fornecedores({"700", "200", "100"}));
        std::vector<TClasseABC> classes(7, TClasseABC::A);
        Reclassificar(p, 65, 90, classes);
        QCOMPARE(classes, (std::vector<TClasseABC>{TClasseABC::B, TClasseABC::B, TClasseABC::C}));
    }

    // Random suppliers and orders in a host database: ties, values of a cent, suppliers without
    // a value; in half of them the values add up to a total whose shares fall on halves of a
    // thousandth. Every threshold pair runs the statement, whose rows must match the
    // reclassification.
    void comoOStatementEmBancosAleatorios_data()
    {
        QTest::addColumn<quint32>("semente");
        QTest::addColumn<bool>("metades");
        for (quint32 s = 1; s <= 12; ++s) {
            const bool metades = s % 2 == 0;
            QTest::newRow(qPrintable(QStringLiteral("random host database, seed %1%2")
                                         .arg(s)
                                         .arg(metades ? QStringLiteral(", shares on halves") : QString())))
                << s << metades;
        }
    }
    void comoOStatementEmBancosAleatorios()
    {
        QFETCH(quint32, semente);
        QFETCH(bool, metades);
        QRandomGenerator rng(semente);
        Host host;
        int ordem = 0;
        auto pedido = [&](int fornecedor, qint64 centavos, bool freteNulo) {
            ++ordem;
            host.exec(QStringLiteral("INSERT INTO orvix_mat.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, "
                                     "CODIGO_EMPRESA, CODIGO_FORNECEDOR, APROVADO, DATA_APROVADO, DATA_CRIACAO, FRETE, "
                                     "DESCONTO, TIPO_DESCONTO, ACRESCIMOS, TIPO_ACRESCIMO) VALUES (2025, %1, 1, %2, "
                                     "'S', '2025-01-10 10:00:00', '2025-01-02 08:00:00', %3, 0, 'V', 0, 'V')")
                          .arg(ordem).arg(fornecedor).arg(freteNulo ? QStringLiteral("NULL") : QStringLiteral("0")));
            host.exec(QStringLiteral("INSERT INTO orvix_mat.ITEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, "
                                     "SEQUENCIA, QUANTIDADE, VALOR_UNITARIO, PERCENTUAL_IPI, VALOR_TOTAL) "
                                     "VALUES (2025, %1, 1, 1, %2, 0, %2)")
                          .arg(ordem).arg(double(centavos) / 100.0, 0, 'f', 2));
        };
        const int nFornecedores = 1 + rng.bounded(metades ? 40 : 60);
        std::vector<qint64> valores(size_t(nFornecedores), 0);
        if (metades) {
            // a total of 2^k x 5^m cents, shared out by random weights: 100 000 v / T often ends in ,5
            const qint64 totais[] = {1600, 3200, 6400, 8000, 12800, 16000};
            const qint64 total = totais[rng.bounded(6)];
            std::vector<qint64> pesos;
            qint64 soma = 0;
            for (int f = 0; f < nFornecedores; ++f)
                soma += pesos.emplace_back(1 + rng.bounded(100));
            qint64 repartido = 0;
            for (size_t f = 0; f < valores.size(); ++f)
                repartido += valores[f] = std::max<qint64>(1, total * pesos[f] / soma);
            *std::max_element(valores.begin(), valores.end()) += total - repartido;
        } else {
            const qint64 empates[] = {10000, 25050, 1, 123456};
            for (qint64 &v : valores) {
                const int modo = rng.bounded(10);
                v = modo < 3 ? empates[rng.bounded(4)] : modo < 5 ? 1 + rng.bounded(300) : rng.bounded(100'000'000);
            }
        }
        auto fornecedor = [&](int f) {
            host.exec(QStringLiteral("INSERT INTO orvix_mat.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL) VALUES (%1, 'F%1')")
                          .arg(f));
        };
        for (int f = 1; f <= nFornecedores; ++f) {
            fornecedor(f);
            // now and then the value comes in two orders, or beside an order that counts for
            // nothing (a null freight)
            const qint64 v = valores[size_t(f - 1)];
            const int modo = rng.bounded(12);
            if (modo < 2 && v > 1) {
                pedido(f, v / 2, false);
                pedido(f, v - v / 2, false);
            } else {
                pedido(f, v, false);
                if (modo == 2)
                    pedido(f, 1 + rng.bounded(1000), true);
            }
        }
        // suppliers whose every order has a null freight: no value
        for (int f = nFornecedores + 1, semValor = rng.bounded(3); semValor > 0; ++f, --semValor) {
            fornecedor(f);
            pedido(f, 1 + rng.bounded(1000), true);
        }
        const std::vector<Linha> linhas = host.ranking(80, 95, 1, kJaneiro, kFimDeJaneiro);
        for (int i = 0; i < 25; ++i) {
            const auto [a, b] = limiares(rng, linhas);
            compararComOStatement(host, a, b, 1, kJaneiro, kFimDeJaneiro);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The demo host's year of orders (every company, each supplier's orders valued with IPI,
    // freight, discounts and surcharges, some of them null).
    void comoOStatementNosDadosDeDemonstracao()
    {
        Host host(QStringLiteral("ORVIX"));
        hostdb::DemoOptions options;
        options.seed = 7;
        options.items = 4000;
        hostdb::FillDemoData(host.handle(), options);
        const QDate inicio(options.year, 1, 1), fim(options.year, 12, 31);
        const std::vector<Linha> linhas = host.ranking(80, 95, 0, inicio, fim);
        QVERIFY(linhas.size() > 50);
        QRandomGenerator rng(11);
        for (int i = 0; i < 10; ++i) {
            const auto [a, b] = limiares(rng, linhas);
            compararComOStatement(host, a, b, 0, inicio, fim);
            if (QTest::currentTestFailed())
                return;
        }
    }
};

QTEST_MAIN(TestReclassificacao)
#include "test_reclassificacao.moc"
