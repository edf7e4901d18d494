#pragma once
// Supplier ABC curve report: the ranking and company-list statements, the report window with
// its run, and the report layout, shared with the command-line tool.

#include "forms/C_Print_Form.h"

#include <QDate>
#include <QStringList>

#include <memory>

// The ranking statement of q_Relatorio: one row per supplier, valued, shared out,
// accumulated, classed A/B/C and in print order. Parameters A, B, CONSIDERAR_REDE,
// CODIGO_EMPRESA, DATA_INICIAL, DATA_FINAL.
QStringList SqlRelatorio();

// The company list of Q_Empresa: the companies the user may see, plus " <Todas>" (code 0).
QStringList SqlEmpresa();

// ---- The report window ----

class TNumEdit;

namespace db {
class TQuery;
}
namespace forms {
class TDataSource;
class TDateEdit;
class TDBLookupComboBox;
} // namespace forms
namespace report {
class TCheckBox;
class TDataPipeline;
class TDBPipeline;
class TImage;
class TLabel;
class TReport;
} // namespace report

// Whether the last run grouped suppliers by network (0 or 1); the report's header reads it.
extern int iConsiderarRede;

// The messages of the run's two checks.
extern const QString kMsgCurvaAMaiorQueB;
extern const QString kMsgCurvaAcimaDe100;
// The years a period may fall in, and the message that refuses a date outside them, naming
// the date's field and the year as the field shows it.
inline constexpr int kPrimeiroAno = 1900;
inline constexpr int kUltimoAno = 2099;
QString MsgAnoForaDoPeriodo(const QString &campo, int ano);

// The window in which the user asks for the supplier ABC curve: company, approval period,
// class thresholds and network grouping; both tool bar buttons run B_VisualizaClick, which
// sends the report to the preview or to the printer according to the button.
class TF_RCurvaABC_Fornecedor : public TF_Print_Form {
    Q_OBJECT
public:
    explicit TF_RCurvaABC_Fornecedor(QWidget *owner = nullptr);
    ~TF_RCurvaABC_Fornecedor() override;

    forms::TLabel *Label2;
    forms::TDBLookupComboBox *cbEmpresa;
    forms::TLabel *Label5;
    forms::TDateEdit *EdtDataInicial;
    forms::TDateEdit *EdtDataFinal;
    forms::TLabel *Label6;
    TNumEdit *EdtCurvaA;
    forms::TLabel *Label7;
    TNumEdit *EdtCurvaB;
    forms::TCheckBox *ck_considerar_rede;

    std::unique_ptr<db::TQuery> Q_Empresa;
    forms::TDataSource *DS_Empresa;
    std::unique_ptr<db::TQuery> q_Relatorio;
    forms::TDataSource *DSRelatorio;
    std::unique_ptr<report::TDBPipeline> ppBDEPipeline1;
    std::unique_ptr<report::TReport> ppReport1;

    void FormShow(QObject *Sender) override;
    void B_VisualizaClick(QObject *Sender) override;
    virtual void ppReport1BeforePrint(QObject *Sender);
};

// Creates the report window with its owner, laid out and created (the host's factory).
QWidget *CriarJanelaCurvaABC(QWidget *owner);

// The report ppReport1 with its layout, reading the rows of `pipeline`.
std::unique_ptr<report::TReport> CriarRelatorioCurvaABC(report::TDataPipeline *pipeline);

// The report's header captions, from the texts the window shows: the company entry, the two
// dates and the two thresholds.
void EscreverCabecalho(report::TReport &report, const QString &empresa, const QString &dataInicial,
                       const QString &dataFinal, const QString &curvaA, const QString &curvaB);

// The same report as the window's, written to a PDF file without any window: the company's
// entry of the company list, the thresholds shown as typed. Runs on "Data_Base"; throws on
// the checks' messages, an unknown company or a database error. With compararAnterior the
// closing summary also shows the class movement against the previous period.
void WriteReportPdf(const QString &fileName, int codigoEmpresa, const QDate &dataInicial,
                    const QDate &dataFinal, double curvaA, double curvaB, bool considerarRede,
                    bool compararAnterior = false);

// The same report over the ranking's rows already read (in the statement's order), for a
// caller that runs the ranking once and writes several outputs: `empresa` is the company's
// entry of the company list. The before-print step (logo, network box) and the closing
// summary are set up as above.
std::unique_ptr<report::TReport> RelatorioCurvaABC(report::TDataPipeline *rows, const QString &empresa,
                                                   int codigoEmpresa, const QDate &dataInicial,
                                                   const QDate &dataFinal, double curvaA, double curvaB,
                                                   bool considerarRede, bool compararAnterior = false);
