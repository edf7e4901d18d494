#pragma once
// TF_PesquisaBase: the skeleton that the search dialogs share (tool bar with OK and Cancela,
// the search panel's place, the result query and its data link, the grid's and the search
// area's context menus) with the commands every dialog has. TF_PesquisaOperador adds the
// operator search panel of the three operator dialogs (field list, operator list, search
// field, case options) and their search, title-click ordering and single-hit confirmation.
//
// A dialog derived from these builds its own grid and places the panel's controls; the
// grid's menu and the search area's menu are attached by the derived dialog to the controls
// that carry them, which decides the keyboard map (a menu's shortcuts work while the focus
// is in the control that carries it or inside it, the nearest carrier first).

#include "PesquisaSql.h"

#include "platform/db/Query.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Grids.h"

#include <QComboBox>
#include <QRadioButton>
#include <QVariant>

#include <memory>

class TF_PesquisaBase : public forms::TForm {
    Q_OBJECT
public:
    // What differs between the dialogs' skeletons.
    struct TEsqueleto {
        QString nomeToolBar;        // "ToolBar1" or "ToolBar2"
        int larguraBotao;           // 76 or 65
        bool localizaNaBarra;       // B_Localiza in the tool bar
        QString legendaPesquisar1;  // "&Pesquisar" or "&Localizar"
        QString nomeItemMenu2;      // "Pesquisar2" or "Localizar1"
        QString legendaItemMenu2;   // "&Localizar" or "Localizar"
    };

    TF_PesquisaBase(QWidget *owner, const TEsqueleto &esqueleto);
    ~TF_PesquisaBase() override;

    forms::TPanel *Panel_ToolBar;
    forms::TPanel *Panel_TopToolBar;
    forms::TToolBar *ToolBar;
    forms::TBevel *Bevel_Panel;
    forms::TSpeedButton *B_OK;
    forms::TSpeedButton *B_Cancela;
    QWidget *Divisor;
    forms::TPanel *Panel2 = nullptr;          // beside B_Localiza
    forms::TSpeedButton *B_Localiza = nullptr; // in the tool bar of the locate dialogs
    forms::TSpeedButton *B_Tabela;
    forms::TPanel *Panel1;
    std::unique_ptr<db::TQuery> Query;
    forms::TDataSource *DataSource1;
    forms::TPopupMenu *PopupMenu1;
    forms::TMenuItem *Pesquisar1;
    QAction *N1;
    forms::TMenuItem *OK1;
    forms::TMenuItem *Cancela1;
    forms::TPopupMenu *PopupMenu2;
    forms::TMenuItem *ItemMenu2; // Pesquisar2 or Localizar1

    // The window's general-purpose tag number.
    int Tag = 0;

    // Shared commands.
    void B_OKClick(QObject *Sender);
    void B_CancelaClick(QObject *Sender);
    void DBGrid1DblClick(QObject *Sender);
    void OK1Click(QObject *Sender);
    void Cancela1Click(QObject *Sender);
    void Pesquisar1Click(QObject *Sender);

    // The search button of the dialog (B_Pesquisa or B_Localiza).
    virtual forms::TSpeedButton *BotaoPesquisa() const = 0;
    // The result grid, where the focus goes after a search from the search area.
    virtual QWidget *Grade() const = 0;

    // The value of field number `posicao` (from 1) of the current row: null when the
    // position is out of range, the query closed or the result empty. Date fields come as
    // date-times.
    QVariant ValorCampo(int posicao) const;

protected:
    // A search text longer than the database takes in a pattern: the message, then the
    // silent stop, before any statement runs.
    static void RecusaTextoLongo(const QString &texto);
    // The data grid of the dialogs that have one: read-only, bold titles, row indicator,
    // column and row lines, clickable hot titles, Tab between columns, double click as OK.
    forms::TDBGrid *CriaDBGrid1();
    // Closes the query when it goes out of scope, whatever happened.
    struct TFechaQuery {
        db::TQuery &query;
        ~TFechaQuery() { query.Close(); }
    };
};

class TF_PesquisaOperador : public TF_PesquisaBase {
    Q_OBJECT
public:
    TF_PesquisaOperador(QWidget *owner, const TEsqueleto &esqueleto, const QStringList &operadores);

    QComboBox *ComboBox1; // field list
    QComboBox *ComboBox2; // operator list
    forms::TEdit *Word_Search;
    QRadioButton *RadioMaiuscula;
    QRadioButton *RadioMinuscula;
    QRadioButton *RadioIdentico;

    // The predicate for an operator word and a value (the value as a quoted literal).
    QString Predicado(const QString &operador, const QString &valor) const;

    // Enter in the search field runs the search button's action; the key goes on.
    void Word_SearchKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    // The search area menu's item: the search button's action, then the focus to the grid
    // (not when the search ended with the silent stop).
    void Localizar1Click(QObject *Sender);

    // The case option checked in the panel.
    TCaixaPesquisa Caixa() const;

protected:
    // The search: hourglass, the condition line after the condition marker, reopen.
    void PesquisaOperador();
    // After a search: exactly one row confirms the dialog; two or more go back to the first
    // row and end the action with the silent stop; none does nothing.
    void ConfirmaUnicaLinha();
    // Title click: hourglass, the ordering line after the ordering marker, reopen.
    void OrdenaPeloTitulo(forms::TDBGrid *grade, int coluna);
    // Fills the field list with the query's field names.
    void PreencheCampos();
    // Selects entry `posicao` (from 1) of a list; out of range selects the first entry.
    static void Seleciona(QComboBox *lista, int posicao);
};
