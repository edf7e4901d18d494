#pragma once
// TF_Global_Form5: the common frame of windows that are not report parameter windows, a
// white top tool bar panel with its separator line. No behaviour of its own.

#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"

class TF_Global_Form5 : public forms::TForm {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget *owner = nullptr);
    ~TF_Global_Form5() override;

    forms::TPanel *Panel_ToolBar;
    forms::TPanel *Panel_TopToolBar;
    forms::TToolBar *ToolBar1;
    forms::TPanel *Panel_Separator_1;
    forms::TBevel *Bevel_Panel;
};
