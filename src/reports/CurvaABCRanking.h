#pragma once
// The supplier ABC ranking as one unit: its statements (the ranking, the company list, the
// approved orders left out of the values), what a run is asked for, the binding, the company
// lookup, the checks with their messages, the rows and their sums per class. The report window,
// the printed report, the command-line tool and the tests all go through it.

#include "ValorFornecedor.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <iterator>
#include <optional>
#include <vector>

namespace db {
class TQuery;
}

// ---- Statements ----

// The ranking: one row per supplier, valued, shared out, accumulated, classed A/B/C and in
// print order. Parameters A, B, CONSIDERAR_REDE, CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL.
QStringList SqlRelatorio();

// The company list: the companies the user may see, plus " <Todas>" (code 0).
QStringList SqlEmpresa();

// Approved orders of the period and company (as the ranking picks them) whose freight,
// discount or surcharge is null: how many, and the value of their items. Parameters
// CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL.
QStringList SqlForaDoValor();

// ---- What a run is asked for ----

struct TParametrosCurva {
    double Empresa = 0; // 0: every company the user may see
    QDate DataInicial;
    QDate DataFinal;
    double CurvaA = 0;
    double CurvaB = 0;
    bool ConsiderarRede = false;
    bool CompararAnterior = false;
};

// Sets the ranking's parameters from the record; the query holds SqlRelatorio().
void BindRanking(db::TQuery &query, const TParametrosCurva &parametros);

// ---- Checks and their messages ----

// The years a period may fall in, and the message that refuses a date outside them, naming
// the date's field and the year as the field shows it.
inline constexpr int kPrimeiroAno = 1900;
inline constexpr int kUltimoAno = 2099;
bool AnoPermitido(const QDate &data);
QString MsgAnoForaDoPeriodo(const QString &campo, int ano);

// The two checks of the thresholds: A not above B (before the ranking runs), and neither
// above 100 (the window says so once the ranking has run).
extern const QString kMsgCurvaAMaiorQueB;
extern const QString kMsgCurvaAcimaDe100;
bool CurvaAMaiorQueB(const TParametrosCurva &parametros);
bool CurvaAcimaDe100(const TParametrosCurva &parametros);

// ---- The company ----

struct TEmpresaDaLista {
    std::optional<QString> Entrada; // the company's entry as the list shows it; none: not listed
    bool AlgumaPermitida = false;   // whether the user may see any company at all
};
// Looks the company up in the company list, on "Data_Base".
TEmpresaDaLista ProcurarEmpresa(int codigoEmpresa);

QString MsgEmpresaForaDaLista(int codigoEmpresa);
QString MsgEmpresaSemPermissao(int codigoEmpresa, const QString &usuario);
QString MsgNenhumaEmpresaPermitida(const QString &usuario);

// ---- Rows ----

// One row of the ranking.
struct TLinhaCurva {
    QString Codigo;
    QString RazaoSocial;
    std::optional<double> Total; // none when every order of the supplier has a null value
    double Part = 0;
    double Curva = 0;
    QString Abc; // empty: no class
};

// The columns a row is read from, in this order.
inline constexpr const char *kCamposLinha[] = {"CODIGO_FORNECEDOR", "RAZAO_SOCIAL", "TOTAL_FORNECEDOR",
                                               "PART",              "CURVA",        "ABC"};
TLinhaCurva LinhaDe(const QVariant &codigo, const QVariant &razao, const QVariant &total, const QVariant &part,
                    const QVariant &curva, const QVariant &abc);
// Where the columns of kCamposLinha are in an open query, in that order; looked up once per
// query, not on every row. Throws the query's own error for a column it lacks.
using TCamposLinha = std::array<int, std::size(kCamposLinha)>;
TCamposLinha CamposLinha(const db::TQuery &query);
// The current row of an open ranking query.
TLinhaCurva LinhaAtual(const db::TQuery &query);
TLinhaCurva LinhaAtual(const db::TQuery &query, const TCamposLinha &campos);
// Reads an open ranking query from its current row to the end.
std::vector<TLinhaCurva> LerRanking(db::TQuery &query);
// Runs the ranking on "Data_Base".
std::vector<TLinhaCurva> ExecutarRanking(const TParametrosCurva &parametros);

// ---- Amounts ----

// An amount in whole cents, rounded half away from zero; every sum of amounts adds cents, so
// that it is the sum of the amounts as printed.
qint64 Centavos(double valor);
double Reais(qint64 centavos);

// Exact arithmetic on cents for the curve's analyses: num / den (den != 0) to `casas` decimals,
// as a whole number of those units, rounded half away from zero as the database rounds
// decimals. Long division, so num and den may each use up to 123 bits.
using TInteiroLargo = __int128;
TInteiroLargo DividirArredondando(TInteiroLargo num, TInteiroLargo den, int casas = 0);

// The suppliers of rows read from the ranking, in their order, with their values in cents (the
// input of the curve's analyses).
std::vector<TValorFornecedor> ValoresDoRanking(const std::vector<TLinhaCurva> &linhas);

// ---- Sums per class ----

// Index of a class in the tables: A, B, C, then "no class".
inline constexpr int kSemClasse = 3;
int IndiceClasse(const QString &abc);
QString NomeClasse(int indice); // "A", "B", "C"; empty for no class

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

TTabelaClasses TabelaClasses(const std::vector<TLinhaCurva> &linhas);

// ---- Orders left out of the values ----

struct TForaDoValor {
    int Ordens = 0;
    double ValorItens = 0;
};

// Runs SqlForaDoValor on the connection named `banco`.
TForaDoValor ConsultarForaDoValor(double codigoEmpresa, const QDate &dataInicial, const QDate &dataFinal,
                                  const QString &banco = QStringLiteral("Data_Base"));
