#pragma once
// The summary after the supplier ABC curve: the class table and the Pareto chart from the
// ranking's own rows, the approved orders that a null freight, discount or surcharge left
// out of the values, and the class movement against the previous period of the same length.
// It prints as the report's closing page "Resumo da Curva ABC"; the command-line tool uses
// the same figures.

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace db {
class TQuery;
}
namespace report {
class TDataPipeline;
class TReport;
struct TParetoData;
} // namespace report

// One row of the ranking as the summary reads it.
struct TLinhaCurva {
    QString Codigo;
    QString RazaoSocial;
    std::optional<double> Total; // none when every order of the supplier has a null value
    double Part = 0;
    double Curva = 0;
    QString Abc; // empty: no class
};

// What a run of the ranking was asked for.
struct TParametrosCurva {
    double Empresa = 0;
    QDate DataInicial;
    QDate DataFinal;
    double CurvaA = 0;
    double CurvaB = 0;
    bool ConsiderarRede = false;
    bool CompararAnterior = false;
};

// ---- Class table ----

struct TLinhaClasse {
    QString Classe; // "A", "B", "C"; empty for the suppliers without a value; "Total"
    int Fornecedores = 0;
    qint64 Centavos = 0;
    double PctFornecedores = 0;
    double PctValor = 0;
};

struct TTabelaClasses {
    // A, B and C always, then the suppliers without a value when there are any.
    std::vector<TLinhaClasse> Linhas;
    TLinhaClasse Total;
};

// Amounts are added in cents, as the printed subtotals show them.
TTabelaClasses TabelaClasses(const std::vector<TLinhaCurva> &linhas);
// "A: 87 fornecedores (12,0 %) – 80,1 % do valor"
QString FraseClasse(const TLinhaClasse &linha);

// The chart's data: the suppliers with a value, in ranking order, and the thresholds.
report::TParetoData DadosGrafico(const std::vector<TLinhaCurva> &linhas, double curvaA, double curvaB);

// ---- Orders left out of the values ----

struct TForaDoValor {
    int Ordens = 0;
    double ValorItens = 0;
};

// Approved orders of the period and company (as the ranking picks them) whose freight,
// discount or surcharge is null: how many, and the value of their items. Parameters
// CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL.
QStringList SqlForaDoValor();
TForaDoValor ConsultarForaDoValor(double codigoEmpresa, const QDate &dataInicial, const QDate &dataFinal);
QString TextoForaDoValor(const TForaDoValor &fora);

// ---- Class movement ----

// The period of the same length that ends the day before `dataInicial`.
std::pair<QDate, QDate> PeriodoAnterior(const QDate &dataInicial, const QDate &dataFinal);

// The current row of an open ranking query.
TLinhaCurva LinhaAtual(const db::TQuery &query);
// Reads an open ranking query from its current row to the end.
std::vector<TLinhaCurva> LerRanking(db::TQuery &query);
// Runs the ranking statement on "Data_Base".
std::vector<TLinhaCurva> ExecutarRanking(const TParametrosCurva &parametros);

// Rows and columns of the movement matrix: A, B, C and "none" (new before, gone after).
inline constexpr int kSemClasse = 3;

struct TComparacao {
    QDate InicioAnterior;
    QDate FimAnterior;
    // Per current row, in its order: the previous class and the movement ("B→A", "novo",
    // "saiu", or empty for a supplier without a value in either period).
    std::vector<QString> AbcAnterior;
    std::vector<QString> Movimento;
    // Suppliers with a value before and none now that are not among the current rows.
    std::vector<TLinhaCurva> Sairam;
    // [previous][current]; the suppliers without a value in both periods are not counted.
    std::array<std::array<int, 4>, 4> Matriz{};
};

TComparacao Comparar(const std::vector<TLinhaCurva> &anterior, const std::vector<TLinhaCurva> &atual);
// The matrix as text lines, for the command line.
QStringList TextoMatriz(const TComparacao &comparacao);

// ---- The closing page ----

// Adds the page "Resumo da Curva ABC" to the report: the report then reads its rows through
// a pipeline that keeps them for the page. The run sets the parameters before producing.
void AdicionarPaginaResumo(report::TReport &report, report::TDataPipeline *fonte);
// The summary's parameters of a report that has the page; null for one without.
TParametrosCurva *ParametrosResumo(report::TReport &report);
