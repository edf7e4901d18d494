/*
 * Builds a report parameter window in code: a tool bar of three speed buttons, a print dialog and
 * a context menu whose entries mirror the buttons. Each event handler is first registered under a
 * name and then attached by looking that name up, and every registered lambda calls a virtual
 * method, so a derived window's override is what runs. At create time the preview and print click
 * handlers then attached are saved and wrapped in GuardedAction, which takes the focus off the
 * current field and blocks re-entry through BotaoClicado.
 */
#include "C_Print_Form.h"

#include "platform/app/Application.h"
#include "data/U_ORVIX.h"
#include "platform/forms/Grids.h"

namespace {

// Builds one tool bar button of 80 by 26 pixels in the shared toolbar font; the caller still has
// to add it to the tool bar.
forms::TSpeedButton *ToolBarButton(QWidget *parent, const QString &name, const QString &caption,
                                   const QString &hint)
{
    auto *button = new forms::TSpeedButton(parent);
    button->setObjectName(name);
    button->resize(80, 26);
    button->SetCaption(caption);
    button->SetHint(hint);
    forms::SetFont(button, QStringLiteral("MS Sans Serif"), 8, true, forms::clNavy);
    return button;
}

} // namespace

TF_Print_Form::TF_Print_Form(QWidget *owner) : forms::TForm(owner)
{
    setObjectName(QStringLiteral("F_Print_Form"));
    SetCaption(QStringLiteral("Relatorio"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    SetBorderIcons(false, false);
    SetBorderStyle(forms::TBorderStyle::bsSingle);
    Position = forms::TPosition::poScreenCenter;
    SetClientSize(467, 199);
    KeyPreview = true;

    RegisterHandler(QStringLiteral("FormCreate"), [this](QObject *s) { FormCreate(s); });
    RegisterHandler(QStringLiteral("FormShow"), [this](QObject *s) { FormShow(s); });
    RegisterHandler(QStringLiteral("B_VisualizaClick"), [this](QObject *s) { B_VisualizaClick(s); });
    RegisterHandler(QStringLiteral("B_ImprimeClick"), [this](QObject *s) { B_ImprimeClick(s); });
    RegisterHandler(QStringLiteral("B_SairClick"), [this](QObject *s) { B_SairClick(s); });
    RegisterHandler(QStringLiteral("B_ConfiguraClick"), [this](QObject *s) { B_ConfiguraClick(s); });
    RegisterHandler(QStringLiteral("Visualiza1Click"), [this](QObject *s) { Visualiza1Click(s); });
    RegisterHandler(QStringLiteral("Imprime1Click"), [this](QObject *s) { Imprime1Click(s); });
    RegisterHandler(QStringLiteral("Sair1Click"), [this](QObject *s) { Sair1Click(s); });

    Panel_ToolBar = forms::FlatPanel(this, QStringLiteral("Panel_ToolBar"), 37, forms::TAlign::alTop);
    Panel_TopToolBar = forms::FlatPanel(Panel_ToolBar, QStringLiteral("Panel_TopToolBar"), 5, forms::TAlign::alTop);
    ToolBar1 = forms::FlatToolBar(Panel_ToolBar, QStringLiteral("ToolBar1"), 87, 26);

    B_Visualiza = ToolBarButton(ToolBar1, QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
                                QStringLiteral("Exibe o relatório no vídeo"));
    ToolBar1->AddControl(B_Visualiza);
    B_Imprime = ToolBarButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprime o relatório"));
    ToolBar1->AddControl(B_Imprime);
    ToolButton7 = ToolBar1->AddDivider(8, QStringLiteral("ToolButton7"));
    B_Sair = ToolBarButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                           QStringLiteral("Fecha a tela"));
    ToolBar1->AddControl(B_Sair);

    Bevel_Panel = forms::BottomLine(Panel_ToolBar, QStringLiteral("Bevel_Panel"));

    PrintDialog1 = new forms::TPrintDialog(this);
    PrintDialog1->setObjectName(QStringLiteral("PrintDialog1"));
    PrintDialog1->PageRangeOption = true;

    PopupMenu1 = new forms::TPopupMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Visualiza1 = PopupMenu1->AddItem(QStringLiteral("Visualiza1"), QStringLiteral("&Visualiza"),
                                     QKeySequence(Qt::CTRL | Qt::Key_L));
    Imprime1 = PopupMenu1->AddItem(QStringLiteral("Imprime1"), QStringLiteral("&Imprime"),
                                   QKeySequence(Qt::CTRL | Qt::Key_P));
    N1 = PopupMenu1->AddSeparator(QStringLiteral("N1"));
    Sair1 = PopupMenu1->AddItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"),
                                QKeySequence(Qt::Key_Escape));
    SetPopupMenu(PopupMenu1);

    // The layout binds by handler name, so a derived window's handler of the same name runs.
    OnCreate = Handler(QStringLiteral("FormCreate"));
    OnShow = Handler(QStringLiteral("FormShow"));
    // The key press is bound directly rather than by name, because its handler takes the key by
    // reference so it can clear it.
    OnKeyPress = [this](QObject *s, QChar &key) { FormKeyPress(s, key); };
    B_Visualiza->OnClick = Handler(QStringLiteral("B_VisualizaClick"));
    B_Imprime->OnClick = Handler(QStringLiteral("B_ImprimeClick"));
    B_Sair->OnClick = Handler(QStringLiteral("B_SairClick"));
    Visualiza1->OnClick = Handler(QStringLiteral("Visualiza1Click"));
    Imprime1->OnClick = Handler(QStringLiteral("Imprime1Click"));
    Sair1->OnClick = Handler(QStringLiteral("Sair1Click"));
}

TF_Print_Form::~TF_Print_Form() = default;

void TF_Print_Form::FormCreate(QObject *)
{
    app::Application()->ProcessMessages();
    // Only the handlers attached by this moment are wrapped; a handler assigned to OnClick later
    // replaces the wrapper and runs without the guard.
    EventoVisualizaFilho = B_Visualiza->OnClick;
    EventoImprimeFilho = B_Imprime->OnClick;
    B_Visualiza->OnClick = [this](QObject *s) { GuardedAction(EventoVisualizaFilho, s); };
    B_Imprime->OnClick = [this](QObject *s) { GuardedAction(EventoImprimeFilho, s); };
    // Starts unlocked, so the first guarded click always runs its action.
    BotaoClicado = false;
}

void TF_Print_Form::GuardedAction(const forms::TNotifyEvent &action, QObject *Sender)
{
    // Leaving the field first lets it finish or check its value before the action reads it;
    // an error there ends the click.
    SetActiveControl(nullptr);
    // A click that arrives while an action is still running calls app::Abort instead of running a
    // second action; because the reset guard is built only after this check, the running action
    // keeps the flag set.
    if (BotaoClicado)
        app::Abort();
    BotaoClicado = true;
    // The destructor clears the flag whenever the scope ends, also when the action throws, so one
    // failing action does not leave both buttons locked.
    struct ClearOnExit {
        bool &flag;
        ~ClearOnExit() { flag = false; }
    } clear{BotaoClicado};
    if (action)
        action(Sender);
}

void TF_Print_Form::FormShow(QObject *)
{
    // Both buttons depend on the same "print" right for this window's object name, and the query
    // is repeated on every show.
    B_Imprime->setEnabled(PermissaoFormulario(QStringLiteral("print"), objectName()));
    B_Visualiza->setEnabled(PermissaoFormulario(QStringLiteral("print"), objectName()));
}

void TF_Print_Form::FormKeyPress(QObject *, QChar &Key)
{
    // Only Enter (character 13) is handled here; every other key passes on untouched.
    if (Key != QChar(13))
        return;
    // Inside a data grid, Enter steps to the next column and wraps from the last to the first,
    // e.g. with 4 columns index 3 goes back to 0; the key itself is left in place.
    if (forms::TDBGrid *grid = forms::AsDBGrid(ActiveControl())) {
        // The grid receives the Enter as well.
        if (grid->SelectedIndex() < grid->ColumnCount() - 1)
            grid->SetSelectedIndex(grid->SelectedIndex() + 1);
        else
            grid->SetSelectedIndex(0);
        return;
    }
    // Outside a grid, the key is cleared so the field never receives the Enter, and the focus
    // moves to the next control.
    Key = QChar();
    SelectNext();
}

// Does nothing here; a derived window overrides it with the preview, which then runs through the
// guard.
void TF_Print_Form::B_VisualizaClick(QObject *)
{
}

// Does nothing here; a derived window overrides it with the printing, which then runs through the
// guard.
void TF_Print_Form::B_ImprimeClick(QObject *)
{
}

void TF_Print_Form::B_SairClick(QObject *)
{
    Close();
}

// The context menu's entries press their buttons, through the same guard as a click; a button
// the user's rights leave disabled is not pressed by its entry or shortcut either.
void TF_Print_Form::Visualiza1Click(QObject *)
{
    if (B_Visualiza->isEnabled())
        B_Visualiza->Click();
}

void TF_Print_Form::Imprime1Click(QObject *)
{
    if (B_Imprime->isEnabled())
        B_Imprime->Click();
}

void TF_Print_Form::Sair1Click(QObject *)
{
    // Unlike the other two entries, this one presses its button without checking whether it is
    // enabled.
    B_Sair->Click();
}

void TF_Print_Form::B_ConfiguraClick(QObject *)
{
    // The dialog offers a page range, as set in the constructor.
    PrintDialog1->Execute();
}
