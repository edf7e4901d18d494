/*
 * Works out, from the ranking's per-supplier cents, how concentrated the spend is, and turns the
 * results into Portuguese sentences. Concentracao leaves out suppliers without a value and sums
 * the rest in 128-bit integers. It sorts them largest first and derives the 80 % count, the HHI
 * and the Gini coefficient, rounding each with DividirArredondando. Each figure it cannot compute
 * stays an empty optional, and the Frase functions then return an empty string.
 */
#include "ConcentracaoCurvaABC.h"
#include "CurvaABCRanking.h"

#include <QLocale>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

using Int128 = TInteiroLargo;

// Totals up to 2^60 cents keep every product below (the squared total, the remainders of the
// long division times ten) within 128 bits.
constexpr Int128 kMaxTotal = Int128(1) << 60;

// Formats a share held in tenths of a percent: 125 becomes "12,5 %" in a Brazilian locale.
QString percentualDecimos(qint64 decimos, const QLocale &locale)
{
    return locale.toString(double(decimos) / 10.0, 'f', 1) + QStringLiteral(" %");
}

} // namespace

TConcentracao Concentracao(const std::vector<TValorFornecedor> &fornecedores)
{
    TConcentracao c;
    std::vector<qint64> valores;
    valores.reserve(fornecedores.size());
    Int128 total = 0;
    Int128 somaAbsoluta = 0;
    bool negativo = false;
    for (const TValorFornecedor &f : fornecedores) {
        // A supplier without a value is only counted. It adds nothing to the list, the total or
        // the overflow check.
        if (!f.Centavos) {
            ++c.FornecedoresSemValor;
            continue;
        }
        const qint64 v = *f.Centavos;
        valores.push_back(v);
        total += v;
        // The check uses the sum of magnitudes, not the signed total, so that large positive and
        // negative values cannot cancel and slip past the bound.
        somaAbsoluta += v < 0 ? -Int128(v) : Int128(v);
        negativo = negativo || v < 0;
        if (somaAbsoluta >= kMaxTotal)
            throw std::overflow_error("Valores de fornecedores além de qualquer compra: a concentração não é calculada.");
    }
    c.Fornecedores = int(valores.size());
    c.TotalCentavos = qint64(total);
    // With no positive total, only the counts and the total are set; every optional stays empty.
    if (total <= 0)
        return c;

    std::sort(valores.begin(), valores.end(), std::greater<>());
    const Int128 n = Int128(valores.size());

    // the top suppliers, largest first, until they reach 80 % of the total: 5 × sum >= 4 × total
    Int128 acumulado = 0;
    int topo = 0;
    // Stops at the first prefix reaching 80 %: for 50, 30 and 20 (total 100), 5 × 50 < 400 goes
    // on, while 5 × 80 = 400 stops with topo = 2. The loop cannot pass the end, because the whole
    // sum equals a positive total.
    while (5 * acumulado < 4 * total)
        acumulado += valores[size_t(topo++)];
    c.Fornecedores80 = topo;
    // The count as tenths of a percent of the suppliers with a value: 2 of 3 gives 2000 / 3 =
    // 666.67, which rounds to 667.
    c.PctFornecedores80 = qint64(DividirArredondando(Int128(topo) * 1000, n, 0));

    // Negative values still allow the 80 % figure, but not the index or the coefficient.
    if (negativo)
        return c;

    // HHI = Σ (100 v / T)² = 10 000 Σ v² / T²
    Int128 quadrados = 0;
    for (const qint64 v : valores)
        quadrados += Int128(v) * v;
    // Four extra decimal places supply the factor 10 000: values 3 and 1 give 10 / 16 = 0.625, so
    // 6250.
    c.Hhi = qint64(DividirArredondando(quadrados, total * total, 4));

    // Gini over the values in ascending order x₁..xₙ: (2 Σ i·xᵢ − (n + 1) T) / (n T)
    Int128 ponderada = 0;
    for (size_t i = 0; i < valores.size(); ++i)
        ponderada += Int128(valores.size() - i) * valores[i]; // rank i from the top is n − i from the bottom
    // For 3 and 1: ponderada = 2·3 + 1·1 = 7, and (14 − 3·4) · 1000 / (2·4) = 250, which reads as
    // 0,250.
    c.Gini = qint64(DividirArredondando((2 * ponderada - (n + 1) * total) * 1000, n * total, 0));
    return c;
}

QString FraseConcentracao80(const TConcentracao &concentracao, const QLocale &locale)
{
    if (!concentracao.Fornecedores80 || !concentracao.PctFornecedores80)
        return QString();
    const int n = *concentracao.Fornecedores80;
    return QStringLiteral("%1 %2 (%3) %4 80 % do valor")
        .arg(locale.toString(n), n == 1 ? QStringLiteral("fornecedor") : QStringLiteral("fornecedores"),
             percentualDecimos(*concentracao.PctFornecedores80, locale),
             n == 1 ? QStringLiteral("concentra") : QStringLiteral("concentram"));
}

QString LeituraHhi(qint64 hhi)
{
    if (hhi < 1500)
        return QStringLiteral("não concentrado");
    if (hhi <= 2500)
        return QStringLiteral("moderadamente concentrado");
    return QStringLiteral("altamente concentrado");
}

QString FraseHhi(const TConcentracao &concentracao, const QLocale &locale)
{
    if (!concentracao.Hhi)
        return QString();
    return QStringLiteral("Índice Herfindahl–Hirschman: %1 (%2)")
        .arg(locale.toString(*concentracao.Hhi), LeituraHhi(*concentracao.Hhi));
}

QString FraseGini(const TConcentracao &concentracao, const QLocale &locale)
{
    if (!concentracao.Gini)
        return QString();
    return QStringLiteral("Coeficiente de Gini: %1").arg(locale.toString(double(*concentracao.Gini) / 1000.0, 'f', 3));
}
