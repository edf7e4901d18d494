#pragma once
// TF_Print_Form: the base of every report parameter window. A white tool bar with preview,
// print and leave; the preview and print handlers that the finished layout attached are run
// through a guard that first takes the focus from the current field and refuses a second
// run while one is running; Enter moves to the next field (a column step inside data grids);
// the rights query enables the buttons at every show; the context menu's entries and their
// shortcuts press the buttons.

#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"

class TF_Print_Form : public forms::TForm {
    Q_OBJECT
public:
    explicit TF_Print_Form(QWidget *owner = nullptr);
    ~TF_Print_Form() override;

    forms::TPanel *Panel_ToolBar;
    forms::TPanel *Panel_TopToolBar;
    forms::TToolBar *ToolBar1;
    forms::TSpeedButton *B_Visualiza;
    forms::TSpeedButton *B_Imprime;
    QWidget *ToolButton7;
    forms::TSpeedButton *B_Sair;
    forms::TBevel *Bevel_Panel;
    forms::TPrintDialog *PrintDialog1;
    forms::TPopupMenu *PopupMenu1;
    forms::TMenuItem *Visualiza1;
    forms::TMenuItem *Imprime1;
    QAction *N1;
    forms::TMenuItem *Sair1;

    // True while a guarded preview or print action runs; one flag for both buttons.
    bool BotaoClicado = false;
    forms::TNotifyEvent EventoVisualizaFilho;
    forms::TNotifyEvent EventoImprimeFilho;

    virtual void FormCreate(QObject *Sender);
    virtual void FormShow(QObject *Sender);
    virtual void FormKeyPress(QObject *Sender, QChar &Key);
    virtual void B_VisualizaClick(QObject *Sender);
    virtual void B_ImprimeClick(QObject *Sender);
    virtual void B_SairClick(QObject *Sender);
    virtual void B_ConfiguraClick(QObject *Sender);
    // Context menu: Visualiza (Ctrl+L), Imprime (Ctrl+P) and Sair (Esc) press their buttons.
    virtual void Visualiza1Click(QObject *Sender);
    virtual void Imprime1Click(QObject *Sender);
    virtual void Sair1Click(QObject *Sender);

private:
    void GuardedAction(const forms::TNotifyEvent &action, QObject *Sender);
};
