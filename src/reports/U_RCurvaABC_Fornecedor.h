#pragma once
// The window of the supplier ABC curve: the user's choice of company, period, thresholds and
// network grouping, and the run that sends the printed report to the preview or the printer.

#include "forms/C_Print_Form.h"

#include <memory>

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
};

// Creates the report window with its owner, laid out and created (the host's factory).
QWidget *CriarJanelaCurvaABC(QWidget *owner);
