#pragma once
// The supplier ABC curve classed again for other thresholds without asking the database: the
// shares and running shares are computed once from the values, in the ranking's order, as the
// ranking statement computes them in decimals; each change of the thresholds then only
// compares the running shares with them (with the class table and the chart's data, about a
// millisecond of processor time for 25 000 suppliers: bench/analise).

#include "CurvaABCRanking.h"
#include "U_RelatorioCurvaABC.h"
#include "ValorFornecedor.h"

#include "platform/report/Chart.h"

#include <QString>

#include <optional>
#include <vector>

// Percentages in thousandths of a percent: 12345 is 12,345 %.
struct TParticipacaoFornecedor {
    // The supplier's share of the total, rounded to thousandths (halves away from zero); none
    // for a supplier without a value.
    std::optional<qint64> Part;
    // The running sum of the shares up to and including this supplier; none while every
    // supplier so far is without a value.
    std::optional<qint64> Curva;
};

// The shares and running shares of suppliers given in the ranking's order (suppliers of equal
// value keep the order given: each gets its own running share). Throws std::domain_error when
// suppliers have values and these add up to zero: the statement divides by the total and fails.
std::vector<TParticipacaoFornecedor> Participacoes(const std::vector<TValorFornecedor> &fornecedores);

enum class TClasseABC : unsigned char { Nenhuma, A, B, C };

// "A", "B", "C"; empty for no class.
QString TextoClasse(TClasseABC classe);

// The class of a running share under thresholds in percent (at most six decimals count):
// A up to and including `curvaA`, B above it up to and including `curvaB`, C above `curvaB`;
// no class without a running share. A threshold that is not a number acts as the statement's
// null parameter: no comparison with it holds.
TClasseABC ClasseDaCurva(std::optional<qint64> curva, double curvaA, double curvaB);

// Every supplier's class for the thresholds, in the order of `participacoes`.
std::vector<TClasseABC> Reclassificar(const std::vector<TParticipacaoFornecedor> &participacoes, double curvaA,
                                      double curvaB);
// The same into `classes`, reusing its storage (a window that reclassifies as a line is dragged).
void Reclassificar(const std::vector<TParticipacaoFornecedor> &participacoes, double curvaA, double curvaB,
                   std::vector<TClasseABC> &classes);

// What a window of the curve shows for the suppliers and the thresholds it is given: every
// supplier with its share, running share and class, the class table and the chart's data;
// Reclassificar brings them all to new thresholds without asking the database.
class TCurvaReclassificada {
public:
    // The suppliers in the ranking's order. Throws as Participacoes does.
    explicit TCurvaReclassificada(std::vector<TValorFornecedor> fornecedores, double curvaA = 0, double curvaB = 0);

    void Reclassificar(double curvaA, double curvaB);

    double CurvaA() const { return m_curvaA; }
    double CurvaB() const { return m_curvaB; }
    const std::vector<TValorFornecedor> &Fornecedores() const { return m_fornecedores; }
    const std::vector<TParticipacaoFornecedor> &Participacoes() const { return m_participacoes; }
    const std::vector<TClasseABC> &Classes() const { return m_classes; }
    // The rows as the summary page reads them, classes included.
    const std::vector<TLinhaCurva> &Linhas() const { return m_linhas; }
    const TTabelaClasses &Tabela() const { return m_tabela; }
    const report::TParetoData &Grafico() const { return m_grafico; }

private:
    std::vector<TValorFornecedor> m_fornecedores;
    std::vector<TParticipacaoFornecedor> m_participacoes;
    std::vector<TClasseABC> m_classes;
    std::vector<TLinhaCurva> m_linhas;
    TTabelaClasses m_tabela;
    report::TParetoData m_grafico;
    double m_curvaA = 0;
    double m_curvaB = 0;
};
