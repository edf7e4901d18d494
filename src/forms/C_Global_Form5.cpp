#include "C_Global_Form5.h"

TF_Global_Form5::TF_Global_Form5(QWidget *owner) : forms::TForm(owner)
{
    setObjectName(QStringLiteral("F_Global_Form5"));
    SetCaption(QStringLiteral("<Inserir um Título>"));
    forms::SetFont(this, QStringLiteral("MS Sans Serif"), 8, false, forms::clWhite);
    SetBorderStyle(forms::TBorderStyle::bsSingle);
    Position = forms::TPosition::poScreenCenter;
    SetClientSize(398, 210);

    Panel_ToolBar = new forms::TPanel(this);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->resize(width(), 37);
    Panel_ToolBar->SetBevelOuter(forms::TBevelCut::bvNone);
    forms::SetColor(Panel_ToolBar, forms::clWhite);
    forms::SetAlign(Panel_ToolBar, forms::TAlign::alTop);

    Panel_TopToolBar = new forms::TPanel(Panel_ToolBar);
    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->resize(width(), 5);
    Panel_TopToolBar->SetBevelOuter(forms::TBevelCut::bvNone);
    forms::SetColor(Panel_TopToolBar, forms::clWhite);
    forms::SetAlign(Panel_TopToolBar, forms::TAlign::alTop);

    ToolBar1 = new forms::TToolBar(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->resize(width(), 30);
    ToolBar1->ButtonWidth = 70;
    ToolBar1->ButtonHeight = 26;
    forms::SetColor(ToolBar1, forms::clWhite);
    forms::SetAlign(ToolBar1, forms::TAlign::alTop);

    // Keeps the first button one pixel away from the left edge.
    Panel_Separator_1 = new forms::TPanel(ToolBar1);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->resize(1, 26);
    Panel_Separator_1->SetBevelOuter(forms::TBevelCut::bvNone);
    forms::SetColor(Panel_Separator_1, forms::clWhite);
    ToolBar1->AddControl(Panel_Separator_1);

    Bevel_Panel = new forms::TBevel(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->resize(width(), 3);
    Bevel_Panel->Shape = forms::TBevelShape::bsBottomLine;
    forms::SetAlign(Bevel_Panel, forms::TAlign::alBottom);
}

TF_Global_Form5::~TF_Global_Form5() = default;
