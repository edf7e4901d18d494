#pragma once
// The printed supplier ABC curve: the report ppReport1 with its layout and header, and the
// summary it ends with, the page "Resumo da Curva ABC" (the class table and the Pareto chart
// from the ranking's own rows, the approved orders that a null freight, discount or surcharge
// left out of the values, and the class movement against the previous period of the same
// length). The report window and the command-line tool both print it; neither is needed here.

#include "ConcentracaoCurvaABC.h"
#include "CurvaABCRanking.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace report {
class TDataPipeline;
class TReport;
struct TParetoData;
} // namespace report

// ---- The report ----

// The report ppReport1 with its layout and closing page, reading the rows of `pipeline`.
std::unique_ptr<report::TReport> CriarRelatorioCurvaABC(report::TDataPipeline *pipeline);

// The report's header captions, from the texts the window shows: the company entry, the two
// dates and the two thresholds.
void EscreverCabecalho(report::TReport &report, const QString &empresa, const QString &dataInicial,
                       const QString &dataFinal, const QString &curvaA, const QString &curvaB);

// The run's parameters that the report prints (the network box, the closing page); null for a
// report without the closing page. A run sets them before producing.
TParametrosCurva *ParametrosResumo(report::TReport &report);

// Where the closing page gets the approved orders left out of the values. Without a source the
// page runs SqlForaDoValor on "Data_Base" as it is laid out; a caller that runs the statement
// elsewhere (on a connection of its own, beside the ranking) hands over what gives its answer
// for the run's parameters, or throws the statement's failure, which then fails the report.
using TFonteForaDoValor = std::function<TForaDoValor()>;
void DefinirFonteForaDoValor(report::TReport &report, TFonteForaDoValor fonte);

// The closing page's figures of a ranking's rows: the class table, and how concentrated the
// value is (none for amounts beyond any purchase).
struct TFigurasResumo {
    TTabelaClasses Tabela;
    std::optional<TConcentracao> Concentracao;
};
TFigurasResumo FigurasResumo(const std::vector<TLinhaCurva> &linhas);

// Where the closing page gets its figures. Without a source it works them out from the rows it
// read as it is filled; a caller that works them out elsewhere (on the thread that read the
// rows, while the rest is laid out) hands over what gives the figures of those same rows, or
// throws, which then fails the report.
using TFonteFiguras = std::function<TFigurasResumo()>;
void DefinirFonteFiguras(report::TReport &report, TFonteFiguras fonte);

// What the report does before printing: the company's logo, looked up once per report, and the
// network box from the run's parameters.
void AntesDeImprimirCurvaABC(report::TReport &report);

// The same report as the window's, written to a PDF file without any window: the company's
// entry of the company list, the thresholds shown as typed. Runs on "Data_Base"; throws on
// the checks' messages, an unknown company or a database error. With CompararAnterior the
// closing summary also shows the class movement against the previous period.
void WriteReportPdf(const QString &fileName, const TParametrosCurva &parametros);

// The same report over the ranking's rows already read (in the statement's order), for a
// caller that runs the ranking once and writes several outputs: `empresa` is the company's
// entry of the company list. The before-print step and the closing summary are set up. A
// caller that also made each row into a TLinhaCurva (LinhaDe, in the same order) hands them
// over in `linhas`, kept as they are while the report lives: the closing summary reads them
// instead of making them again.
std::unique_ptr<report::TReport> RelatorioCurvaABC(report::TDataPipeline *rows, const QString &empresa,
                                                   const TParametrosCurva &parametros,
                                                   const std::vector<TLinhaCurva> *linhas = nullptr);

// ---- The closing page's figures ----

// "A: 87 fornecedores (12,0 %) – 80,1 % do valor"
QString FraseClasse(const TLinhaClasse &linha);

// The chart's data: the suppliers with a value, in ranking order, and the thresholds.
report::TParetoData DadosGrafico(const std::vector<TLinhaCurva> &linhas, double curvaA, double curvaB);

QString TextoForaDoValor(const TForaDoValor &fora);

// ---- Class movement ----

// The period of the same length that ends the day before `dataInicial`.
std::pair<QDate, QDate> PeriodoAnterior(const QDate &dataInicial, const QDate &dataFinal);

struct TComparacao {
    QDate InicioAnterior;
    QDate FimAnterior;
    // Per current row, in its order: the previous class and the movement ("B→A", "novo",
    // "saiu", or empty for a supplier without a value in either period).
    std::vector<QString> AbcAnterior;
    std::vector<QString> Movimento;
    // Suppliers with a value before and none now that are not among the current rows.
    std::vector<TLinhaCurva> Sairam;
    // [previous][current], rows and columns A, B, C and kSemClasse (new before, gone after);
    // the suppliers without a value in both periods are not counted.
    std::array<std::array<int, 4>, 4> Matriz{};
};

TComparacao Comparar(const std::vector<TLinhaCurva> &anterior, const std::vector<TLinhaCurva> &atual);
// The matrix as text lines, for the command line.
QStringList TextoMatriz(const TComparacao &comparacao);
