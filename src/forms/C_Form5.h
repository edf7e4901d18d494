#pragma once
// TF_Single_Form5: the single-record window base. Adds a leave button that Esc presses from
// anywhere in the window, Enter-as-Tab that leaves multi-line fields alone, and a resizable
// frame.

#include "C_Global_Form5.h"

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget *owner = nullptr);
    ~TF_Single_Form5() override;

    forms::TSpeedButton *B_Sair;
    forms::TPopupMenu *PopupMenu3;
    forms::TMenuItem *Sair1;

    virtual void FormCreate(QObject *Sender);
    virtual void FormShow(QObject *Sender);
    virtual void FormDestroy(QObject *Sender);
    virtual void FormKeyPress(QObject *Sender, QChar &Key);
    virtual void B_SairClick(QObject *Sender);
    virtual void Sair1Click(QObject *Sender);
};
