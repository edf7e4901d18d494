/*
 * Builds the shared window frame: a top panel holding a thin strip, the tool bar and a bottom
 * line, plus a placeholder caption for derived windows to replace. The first tool bar control is a
 * one-pixel white spacer, so buttons added later by derived constructors follow it.
 */
#include "C_Global_Form5.h"

TF_Global_Form5::TF_Global_Form5(QWidget *owner) : forms::TForm(owner)
{
    setObjectName(QStringLiteral("F_Global_Form5"));
    SetCaption(QStringLiteral("<Inserir um Título>"));
    forms::SetFont(this, QStringLiteral("MS Sans Serif"), 8, false, forms::clWhite);
    SetBorderStyle(forms::TBorderStyle::bsSingle);
    Position = forms::TPosition::poScreenCenter;
    SetClientSize(398, 210);

    // The 37-pixel panel sits at the top; the strip and the tool bar are laid out inside it.
    Panel_ToolBar = forms::FlatPanel(this, QStringLiteral("Panel_ToolBar"), 37, forms::TAlign::alTop);
    Panel_TopToolBar = forms::FlatPanel(Panel_ToolBar, QStringLiteral("Panel_TopToolBar"), 5, forms::TAlign::alTop);
    ToolBar1 = forms::FlatToolBar(Panel_ToolBar, QStringLiteral("ToolBar1"), 70, 26);

    // Keeps the first button one pixel away from the left edge.
    Panel_Separator_1 = new forms::TPanel(ToolBar1);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->resize(1, 26);
    Panel_Separator_1->SetBevelOuter(forms::TBevelCut::bvNone);
    forms::SetColor(Panel_Separator_1, forms::clWhite);
    ToolBar1->AddControl(Panel_Separator_1);

    // The bottom line separates the tool bar panel from the client area below.
    Bevel_Panel = forms::BottomLine(Panel_ToolBar, QStringLiteral("Bevel_Panel"));
}

TF_Global_Form5::~TF_Global_Form5() = default;
