#pragma once
// TF_PesquisaGlobal5Report: the multi-select search dialog. The caller describes the call in
// the record parametrosPesquisa and calls Open, which shows the dialog modally and returns
// the text form of one field of the chosen rows:
//
//   F_PesquisaGlobal5Report->parametrosPesquisa.Sql =
//       QStringLiteral("SELECT 0 AS SEL, CODIGO_FORNECEDOR, RAZAO_SOCIAL FROM ORVIX_MAT.FORNECEDOR");
//   F_PesquisaGlobal5Report->parametrosPesquisa.utilizaMultiplasSelecao = true;
//   if (const std::optional<QStringList> codigos = F_PesquisaGlobal5Report->Open())
//       ...; // *codigos: the ticked rows' codes, in the result's order (maybe none)
//
// Multiple selection: the statement has a column SEL (0 or 1) that the check column shows
// and ticks locally (nothing is written to the database); the result is the value of every
// ticked row, or the one row's value when the result has exactly one row. From the keyboard,
// Space ticks or unticks the grid's current row, Ctrl+T ticks all, Ctrl+D unticks all and
// Ctrl+I inverts the ticks (items of the window's menu). Single selection:
// the value of the row the grid stands on (an empty list on an empty result).
//
// A status column (named by nomeCampoAtivo, or a result column named ATIVO) holds 1 for
// active rows and 0 for inactive ones: the boxes "Ativos" and "Inativos" filter by it and
// inactive rows are drawn in red. Columns are bound by name: SEL to the check column, the
// status column to a hidden column, the other (at most nine) data columns in order.
//
// No list (std::nullopt) means cancelled or failed; a failure is reported through the
// application's error event, never raised. The record is back at its defaults when Open
// returns, whatever happened.

#include "C_PesquisaBase.h"

#include "platform/forms/DBTableView.h"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

struct TParametrosPesquisa {
    QString Sql;
    // Positions from 1: the returned field among the data columns (SEL not counted), the
    // preselected entry of the field list, the preselected operator.
    QVariant ResultField = 1;
    QVariant DefaultField = 2;
    QVariant DefaultOperator = 3;
    // Name of the status column, in upper case; empty for none.
    QString nomeCampoAtivo;
    // Not read by this dialog: its search panel is always offered.
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
};

class TF_PesquisaGlobal5Report : public TF_PesquisaOperador {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget *owner = nullptr);
    ~TF_PesquisaGlobal5Report() override;

    // Data columns that the grid can show.
    static constexpr int kMaxColunas = 9;

    TParametrosPesquisa parametrosPesquisa;

    forms::TPanel *Panel3;
    forms::TPanel *Panel4;
    forms::TPanel *Panel5;
    forms::TPanel *pnlAtivo;
    forms::TCheckBox *chkAtivos;
    forms::TCheckBox *chkInativos;
    forms::TPanel *pnlMultiplasSelecao;
    forms::TSpeedButton *b_SelecionarTodos;
    forms::TSpeedButton *b_DesmarcarTodos;
    forms::TSpeedButton *b_InverterSelecao;
    forms::TPanel *cxGrid1;
    forms::TDBTableView *cxGrid1DBTableView1;
    // Column 0 is the check column, 1 to 9 the data columns, 10 the hidden status column.
    forms::TDBTableColumn *grdColunSelecionado;
    forms::TDBTableColumn *grdAtivo;
    forms::TMenuItem *Localizar1;
    // The tick buttons' actions in the window's menu, so that the keyboard reaches them
    // (offered in multiple selection only).
    QAction *N2;
    forms::TMenuItem *SelecionarTodos1;
    forms::TMenuItem *DesmarcarTodos1;
    forms::TMenuItem *InverterSelecao1;

    std::optional<QStringList> Open();

    void B_LocalizaClick(QObject *Sender);
    void chkAtivosClick(QObject *Sender);
    void chkInativosClick(QObject *Sender);
    void cxGrid1DBTableView1DblClick(QObject *Sender);
    void b_SelecionarTodosClick(QObject *Sender);
    void b_DesmarcarTodosClick(QObject *Sender);
    void b_InverterSelecaoClick(QObject *Sender);
    void cxGrid1DBTableView1CustomDrawCell(forms::TDBTableView *Sender, forms::TCellCanvas &ACanvas,
                                           const forms::TCellViewInfo &AViewInfo, bool &ADone);
    void FormCreate(QObject *Sender);
    void FormCloseQuery(QObject *Sender, bool &CanClose);
    void FormShow(QObject *Sender);
    void Word_SearchChange(QObject *Sender);

    forms::TSpeedButton *BotaoPesquisa() const override { return B_Localiza; }
    QWidget *Grade() const override { return cxGrid1DBTableView1; }

    // Whether the status filter is on for the current call.
    bool FiltroSituacao() const { return !m_nomeCampoAtivo.isEmpty(); }

private:
    void MontaSqlBase();
    void LimpaParametros();
    // Binds the grid's columns and fills the field list from the opened base statement;
    // refuses a statement that breaks the calling contract.
    void VinculaColunas(bool multipla);
    // Sets SEL on every row: the new value from the old one's text.
    void MarcaTodas(const std::function<QString(const QString &)> &novoValor);
    // The text form of the returned field on the current row.
    QString ValorResultado() const;

    QString m_nomeCampoAtivo; // the status column of the current call
    int m_campoResultado = -1; // query field returned
    int m_campoSel = -1;       // query field SEL in multiple selection
};

// The dialog created at start-up; empty before it and after release.
extern TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report;
