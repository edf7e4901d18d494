/*
 * Base for single-record windows: adds a leave button to the inherited tool bar and a popup item
 * that Esc triggers, both ending in `B_SairClick`. It also turns Enter into moving to the next
 * control. Handlers are registered by name and connected through `Handler`, and the handlers are
 * virtual so derived windows override them.
 */
#include "C_Form5.h"

#include "platform/app/Application.h"
#include "platform/forms/Grids.h"

TF_Single_Form5::TF_Single_Form5(QWidget *owner) : TF_Global_Form5(owner)
{
    setObjectName(QStringLiteral("F_Single_Form5"));
    SetBorderIcons(true, false);
    SetBorderStyle(forms::TBorderStyle::bsSizeable);
    SetClientSize(398, 210);
    forms::SetFont(this, QStringLiteral("MS Sans Serif"), 8, false, QColor(0, 0, 0));
    // Lets the form see keys before the focused control, so `FormKeyPress` can rewrite Enter
    // first.
    KeyPreview = true;

    RegisterHandler(QStringLiteral("FormCreate"), [this](QObject *s) { FormCreate(s); });
    RegisterHandler(QStringLiteral("FormShow"), [this](QObject *s) { FormShow(s); });
    RegisterHandler(QStringLiteral("FormDestroy"), [this](QObject *s) { FormDestroy(s); });
    RegisterHandler(QStringLiteral("B_SairClick"), [this](QObject *s) { B_SairClick(s); });
    RegisterHandler(QStringLiteral("Sair1Click"), [this](QObject *s) { Sair1Click(s); });

    B_Sair = new forms::TSpeedButton(ToolBar1);
    B_Sair->setObjectName(QStringLiteral("B_Sair"));
    B_Sair->resize(65, 26);
    B_Sair->SetCaption(QStringLiteral("&Sair"));
    B_Sair->SetHint(QStringLiteral("Fechar a tela"));
    B_Sair->SetGlyphAbove(true);
    forms::SetFont(B_Sair, QStringLiteral("MS Sans Serif"), 8, true, forms::clNavy);
    ToolBar1->AddControl(B_Sair);

    PopupMenu3 = new forms::TPopupMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    // Esc fires this item from anywhere in the window; its handler clicks `B_Sair` so both paths
    // run the same leave code.
    Sair1 = PopupMenu3->AddItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"),
                                QKeySequence(Qt::Key_Escape));
    SetPopupMenu(PopupMenu3);

    OnCreate = Handler(QStringLiteral("FormCreate"));
    OnShow = Handler(QStringLiteral("FormShow"));
    OnDestroy = Handler(QStringLiteral("FormDestroy"));
    OnKeyPress = [this](QObject *s, QChar &key) { FormKeyPress(s, key); };
    B_Sair->OnClick = Handler(QStringLiteral("B_SairClick"));
    Sair1->OnClick = Handler(QStringLiteral("Sair1Click"));
}

TF_Single_Form5::~TF_Single_Form5() = default;

void TF_Single_Form5::FormCreate(QObject *)
{
    app::Application()->ProcessMessages();
}

void TF_Single_Form5::FormShow(QObject *)
{
}

void TF_Single_Form5::FormDestroy(QObject *)
{
}

void TF_Single_Form5::FormKeyPress(QObject *, QChar &Key)
{
    // Only Enter (character 13) is handled; every other key passes through untouched.
    if (Key != QChar(13))
        return;
    QWidget *control = ActiveControl();
    if (forms::TDBGrid *grid = forms::AsDBGrid(control)) {
        // In a grid, Enter moves to the next column and wraps. With six columns, index 5 goes back
        // to 0.
        if (grid->SelectedIndex() < grid->ColumnCount() - 1)
            grid->SetSelectedIndex(grid->SelectedIndex() + 1);
        else
            grid->SetSelectedIndex(0);
        return;
    }
    // A multi-line field takes the Enter as a new line.
    if (qobject_cast<forms::TCustomMemo *>(control))
        return;
    // Clearing the key keeps the control from also receiving the Enter before focus moves on.
    Key = QChar();
    SelectNext();
}

void TF_Single_Form5::B_SairClick(QObject *)
{
    Close();
}

void TF_Single_Form5::Sair1Click(QObject *)
{
    // Going through the button makes a derived override of `B_SairClick` apply to the Esc path
    // too.
    B_Sair->Click();
}
