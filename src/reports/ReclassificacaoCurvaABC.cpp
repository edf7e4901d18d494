#include "ReclassificacaoCurvaABC.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

// Running shares stay below this many thousandths of a percent (a thousand billion percent),
// and thresholds are held to it, so that both compare in millionths without overflow. Only
// values of opposite signs that nearly cancel out in the total come near it.
constexpr qint64 kLimiteMilesimos = 1'000'000'000'000'000;

using Int128 = TInteiroLargo;

qint64 dentroDoLimite(Int128 milesimos)
{
    if (milesimos >= kLimiteMilesimos || milesimos <= -kLimiteMilesimos)
        throw std::overflow_error("Participação de fornecedor fora do alcance: os valores quase se anulam no total.");
    return static_cast<qint64>(milesimos);
}

// A threshold in millionths of a percent; none for a threshold that is not a number.
std::optional<qint64> limiar(double percentual)
{
    if (std::isnan(percentual))
        return std::nullopt;
    constexpr double limite = double(kLimiteMilesimos) / 1000.0;
    return std::llround(std::clamp(percentual, -limite, limite) * 1e6);
}

// Within the limit, so that it compares in millionths; a share from Participacoes always is.
qint64 milionesimos(qint64 curva)
{
    return std::clamp(curva, -kLimiteMilesimos + 1, kLimiteMilesimos - 1) * 1000;
}

// The statement's CASE: the first test that holds gives the class; a comparison with a null
// threshold holds for none.
TClasseABC classe(qint64 curvaMilionesimos, const std::optional<qint64> &a, const std::optional<qint64> &b)
{
    if (a && curvaMilionesimos <= *a)
        return TClasseABC::A;
    if (a && b && curvaMilionesimos > *a && curvaMilionesimos <= *b)
        return TClasseABC::B;
    if (b && curvaMilionesimos > *b)
        return TClasseABC::C;
    return TClasseABC::Nenhuma;
}

} // namespace

std::vector<TParticipacaoFornecedor> Participacoes(const std::vector<TValorFornecedor> &fornecedores)
{
    Int128 total = 0;
    bool algumValor = false;
    for (const TValorFornecedor &f : fornecedores) {
        if (f.Centavos) {
            total += *f.Centavos;
            algumValor = true;
        }
    }
    if (algumValor && total == 0)
        throw std::domain_error("Os valores dos fornecedores somam zero: não há participação a calcular.");

    std::vector<TParticipacaoFornecedor> participacoes(fornecedores.size());
    std::optional<qint64> curva;
    for (size_t i = 0; i < fornecedores.size(); ++i) {
        const std::optional<qint64> &centavos = fornecedores[i].Centavos;
        if (centavos) {
            // each share is rounded before it is added, as the statement sums the rounded shares
            const qint64 part = dentroDoLimite(DividirArredondando(Int128(*centavos) * 100'000, total));
            participacoes[i].Part = part;
            curva = dentroDoLimite(Int128(curva.value_or(0)) + part);
        }
        participacoes[i].Curva = curva;
    }
    return participacoes;
}

QString TextoClasse(TClasseABC classe)
{
    switch (classe) {
    case TClasseABC::A:
        return QStringLiteral("A");
    case TClasseABC::B:
        return QStringLiteral("B");
    case TClasseABC::C:
        return QStringLiteral("C");
    case TClasseABC::Nenhuma:
        break;
    }
    return QString();
}

TClasseABC ClasseDaCurva(std::optional<qint64> curva, double curvaA, double curvaB)
{
    return curva ? classe(milionesimos(*curva), limiar(curvaA), limiar(curvaB)) : TClasseABC::Nenhuma;
}

void Reclassificar(const std::vector<TParticipacaoFornecedor> &participacoes, double curvaA, double curvaB,
                   std::vector<TClasseABC> &classes)
{
    const std::optional<qint64> a = limiar(curvaA);
    const std::optional<qint64> b = limiar(curvaB);
    classes.resize(participacoes.size());
    for (size_t i = 0; i < participacoes.size(); ++i) {
        const std::optional<qint64> &curva = participacoes[i].Curva;
        classes[i] = curva ? classe(milionesimos(*curva), a, b) : TClasseABC::Nenhuma;
    }
}

std::vector<TClasseABC> Reclassificar(const std::vector<TParticipacaoFornecedor> &participacoes, double curvaA,
                                      double curvaB)
{
    std::vector<TClasseABC> classes;
    Reclassificar(participacoes, curvaA, curvaB, classes);
    return classes;
}

TCurvaReclassificada::TCurvaReclassificada(std::vector<TValorFornecedor> fornecedores, double curvaA, double curvaB)
    : m_fornecedores(std::move(fornecedores)), m_participacoes(::Participacoes(m_fornecedores))
{
    m_linhas.resize(m_fornecedores.size());
    for (size_t i = 0; i < m_fornecedores.size(); ++i) {
        TLinhaCurva &l = m_linhas[i];
        const TValorFornecedor &f = m_fornecedores[i];
        l.Codigo = f.Codigo;
        l.RazaoSocial = f.RazaoSocial;
        if (f.Centavos)
            l.Total = double(*f.Centavos) / 100.0;
        l.Part = double(m_participacoes[i].Part.value_or(0)) / 1000.0;
        l.Curva = double(m_participacoes[i].Curva.value_or(0)) / 1000.0;
    }
    Reclassificar(curvaA, curvaB);
}

void TCurvaReclassificada::Reclassificar(double curvaA, double curvaB)
{
    m_curvaA = curvaA;
    m_curvaB = curvaB;
    ::Reclassificar(m_participacoes, curvaA, curvaB, m_classes);
    const QString textos[] = {QString(), TextoClasse(TClasseABC::A), TextoClasse(TClasseABC::B),
                              TextoClasse(TClasseABC::C)};
    for (size_t i = 0; i < m_linhas.size(); ++i)
        m_linhas[i].Abc = textos[size_t(m_classes[i])];
    m_tabela = TabelaClasses(m_linhas);
    m_grafico = DadosGrafico(m_linhas, curvaA, curvaB);
}
