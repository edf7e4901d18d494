#pragma once
// The window of the supplier ABC curve: the user's choice of company, period, thresholds and
// network grouping, and the run that sends the printed report to the preview or the printer.

#include "CurvaABCRanking.h"

#include "forms/C_Print_Form.h"
#include "forms/U_Preview.h"

#include <memory>
#include <vector>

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
class TDBPipeline;
class TReport;
} // namespace report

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
    // The preview's own actions for the curve. "Análise" (Ctrl+Shift+A): the analysis window
    // over the run's rows and thresholds, modal over the preview; its "Aplicar" puts the
    // thresholds into % Curva A and % Curva B, closes the preview and runs the report again
    // once the preview's loop has ended. "Comparar com o período anterior": the report laid out
    // again with the class movement on its closing page, which runs only the previous period's
    // ranking; done once per preview, the action is then disabled.
    virtual void B_AnaliseClick(QObject *Sender);
    virtual void B_CompararAnteriorClick(QObject *Sender);

    // The ranking's rows of the last run, in the statement's order: row i of the report's list
    // is LinhasDaExecucao()[i]. Empty before a run, and after a run that the checks refused.
    const std::vector<TLinhaCurva> &LinhasDaExecucao() const { return m_linhas; }
    // The orders behind the value of the last run's row `linha` (from 0), in the window
    // "Ordens de compra – FORNECEDOR", modal over `owner`; nothing for a row outside the run.
    // A double click on a supplier in the preview or in the analysis window's list opens it.
    void AbrirOrdensDaLinha(int linha, QWidget *owner);

private:
    std::vector<TLinhaCurva> m_linhas;
    // What the last run was asked for: the analysis starts from its thresholds.
    TParametrosCurva m_execucao;
    TF_Preview::TAcaoAdicionada m_comparar;
    // "Aplicar" asked for a new run, which starts once the run that showed the preview is over.
    bool m_executarNovamente = false;
};

// Creates the report window with its owner, laid out and created (the host's factory).
QWidget *CriarJanelaCurvaABC(QWidget *owner);
