#pragma once
// The orders behind one supplier's row of the ranking: the approved orders of the period and
// company that the ranking counts for that supplier, each valued with the ranking's own
// arithmetic, so that their values add up to the row's "Valor Total". With the network
// grouping a head office's row gathers its branches' orders, and each order says which
// supplier placed it. An order whose supplier's head-office tax number is registered for
// several suppliers counts once per registration in the ranking, and is listed as often.

#include "CurvaABCRanking.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace db {
class TQuery;
}

// One row per order (and per head office it matched), in order of year and number.
// Parameters CONSIDERAR_REDE, CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL, CODIGO_FORNECEDOR.
QStringList SqlOrdensFornecedor();

// The same orders counted and summed: ORDENS, ORDENS_SEM_VALOR and TOTAL_FORNECEDOR (null
// when no order has a value, as the ranking's row). The same parameters.
QStringList SqlTotalOrdensFornecedor();

// Sets the parameters of either statement for the ranking run and the supplier's code as the
// ranking's row gives it.
void BindOrdensFornecedor(db::TQuery &query, const TParametrosCurva &parametros, const QString &codigoFornecedor);

// One order as the ranking values it.
struct TOrdemFornecedor {
    int Ano = 0;
    qint64 Numero = 0;
    int Empresa = 0;
    QDate Emissao;
    QDate Aprovacao;                  // invalid when the approval has no date (the creation date counts)
    QString CodigoFornecedorOrdem;    // the supplier that placed the order (a branch under network grouping)
    QString RazaoSocialOrdem;
    QString CodigoMatriz;             // the head office its supplier's head-office tax number matched, if any
    std::optional<double> Itens;      // sum of the items' values
    std::optional<double> Ipi;        // sum of the items' IPI, each rounded to cents
    std::optional<double> Frete;      // rounded to cents
    std::optional<double> Desconto;   // the amount: a percentage taken of the items with IPI
    std::optional<double> Acrescimo;  // likewise
    std::optional<double> Valor;      // none when a freight, discount or surcharge is null
};

// The columns a row is read from, in this order.
inline constexpr const char *kCamposOrdem[] = {
    "ANO_ORDEM_COMPRA", "NUMERO_ORDEM_COMPRA", "CODIGO_EMPRESA", "DATA_EMISSAO", "DATA_APROVADO",
    "CODIGO_FORNECEDOR_ORDEM", "RAZAO_SOCIAL_ORDEM", "CODIGO_MATRIZ", "TOTAL_ITEM", "TOTAL_IPI",
    "FRETE", "DESCONTO", "ACRESCIMO", "TOTAL_ORDEM"};

// The current row of an open orders query.
TOrdemFornecedor OrdemAtual(const db::TQuery &query);

// Runs the orders statement on "Data_Base".
std::vector<TOrdemFornecedor> ConsultarOrdensFornecedor(const TParametrosCurva &parametros,
                                                       const QString &codigoFornecedor);

// The sum of the orders' values in cents, each value rounded to cents first; none when no
// order has a value (the ranking's row then has none either).
std::optional<qint64> SomaCentavos(const std::vector<TOrdemFornecedor> &ordens);

struct TTotalOrdens {
    int Ordens = 0;
    int OrdensSemValor = 0;
    std::optional<qint64> Centavos;
};

// Runs the count and sum statement on "Data_Base".
TTotalOrdens ConsultarTotalOrdens(const TParametrosCurva &parametros, const QString &codigoFornecedor);

// "year/number" of an order, the number in six digits.
QString TextoOrdem(int ano, qint64 numero);
