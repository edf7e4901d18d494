#pragma once
// TF_Preview: the module's print preview. A maximised window around the page viewer, with a
// tool bar for leaving, printing, paging and zoom, a page field that also drives keyboard
// paging and scrolling, and a one-line status bar. The report is produced into the viewer
// once per showing, when the page field first gets the focus.

#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"

class QComboBox;
class QLineEdit;
class QTreeWidget;
class TNumEdit;

#include <QIcon>
#include <QKeySequence>

#include <functional>
#include <memory>

namespace report {
class TArchivedReport;
class TReport;
class TViewer;
} // namespace report

class TF_Preview : public forms::TForm {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget *owner = nullptr);
    ~TF_Preview() override;

    // Attaches the report (its device already set to "Screen") and shows the window modally;
    // returns when the window has been closed.
    void Execute(report::TReport &Report);
    // Shows the pages of an archive (as they were printed) modally; returns when closed.
    void ExecuteArchive(std::shared_ptr<const report::TArchivedReport> Archive);

    // An action that the window running the preview puts on it, before Execute: a button at
    // the tool bar's right end and an item of the context menu (before "Sair"), whose shortcut
    // works wherever the focus is inside the window. A preview shows only the actions it is
    // given; both run the one click handler, with the button or the item as the sender.
    struct TAcaoExtra {
        QString NomeBotao; // object names: the button's and the menu item's
        QString NomeItem;
        QString Titulo; // caption of both, with its "&" mnemonic
        QString Dica;
        QKeySequence Atalho;
        QIcon Figura;
        forms::TNotifyEvent AoClicar;
    };
    struct TAcaoAdicionada {
        forms::TSpeedButton *Botao = nullptr;
        forms::TMenuItem *Item = nullptr;
        // Enables or disables the button and the item (and with it the shortcut) together.
        void SetEnabled(bool enabled) const;
    };
    TAcaoAdicionada AdicionarAcao(const TAcaoExtra &acao);
    // Produces the attached report into the viewer again, for a caller that changed what it
    // prints; the viewer stays on the page it showed where the new pages still have it, and
    // goes to the first page otherwise.
    void ProduzirNovamente();

    forms::TToolBar *ToolBar1;
    forms::TSpeedButton *B_Sair;
    forms::TSpeedButton *B_Imprime;
    QWidget *ToolButton7;
    // The border line on the tool bar's bottom edge.
    forms::TBevel *Bevel_ToolBar;
    forms::TPanel *Panel2;
    forms::TLabel *Label2;
    forms::TSpeedButton *SpeedButton3;
    forms::TSpeedButton *SpeedButton4;
    TNumEdit *NumEdit1;
    forms::TSpeedButton *SpeedButton5;
    forms::TSpeedButton *SpeedButton6;
    forms::TPanel *Panel3;
    forms::TLabel *Label3;
    QComboBox *AdrockComboBox1;
    forms::TPanel *Panel5;
    forms::TLabel *Label4;
    QLineEdit *EdtLocalizar;
    // "Texto não encontrado" in the find group, in place of its caption, after a miss; a later
    // hit or a new text clears it.
    forms::TLabel *L_NaoEncontrado;
    // The report's outline beside the pages (a node per page and per group); a click goes to
    // the node's page. B_Estrutura shows and hides it.
    forms::TSpeedButton *B_Estrutura;
    QTreeWidget *TreeView_Outline;
    report::TViewer *ppViewer1;
    forms::TPanel *Panel1;
    forms::TLabel *L_Status;
    forms::TPopupMenu *PopupMenu1;
    forms::TMenuItem *Imprime1;
    QAction *N1;
    forms::TMenuItem *Irparapgina1;
    forms::TMenuItem *Zoom1;
    forms::TMenuItem *Localizar1;
    forms::TMenuItem *LocalizarProximo1;
    QAction *N3;
    forms::TMenuItem *Sair1;

    // The report has been produced into the viewer during this showing.
    bool Executed = false;

    // Called with the data row (from 0, in the report's order) that the user opens in the
    // pages: a double click on it, or Ctrl+Enter in the find field, which opens the row whose
    // text the find went to (finding the field's text first when the highlight is not of it).
    // Unset, opening a row does nothing.
    std::function<void(int Row)> OnRowActivated;

    void FormShow(QObject *Sender);
    void B_EstruturaClick(QObject *Sender);
    void NumEdit1Enter(QObject *Sender);
    void NumEdit1Exit(QObject *Sender);
    void NumEdit1KeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void ppViewer1PageChange(QObject *Sender);
    void ppViewer1StatusChange(QObject *Sender);
    void AdrockComboBox1Change(QObject *Sender);
    void SpeedButton3Click(QObject *Sender);
    void SpeedButton4Click(QObject *Sender);
    void SpeedButton5Click(QObject *Sender);
    void SpeedButton6Click(QObject *Sender);
    void B_ImprimeClick(QObject *Sender);
    void B_SairClick(QObject *Sender);
    void Imprime1Click(QObject *Sender);
    void Irparapgina1Click(QObject *Sender);
    void Zoom1Click(QObject *Sender);
    // Ctrl+F: into the find field. F3 (and Enter in the field): the next match of its text.
    void Localizar1Click(QObject *Sender);
    void LocalizarProximo1Click(QObject *Sender);
    void Sair1Click(QObject *Sender);

    // Ctrl+Enter in the find field: opens the row of the match; false when it is no row's.
    bool AbrirLinhaLocalizada();

private:
    void ShowMiss(bool miss);
    void ConnectRowActivation();
    // Produces the attached report into the viewer and fills the outline.
    void Produzir();
};

// The preview window of the running preview.
extern TF_Preview *F_Preview;
