#pragma once
// TF_PesquisaGlobal2: the operator search dialog. The caller passes its statement, the field
// to return, the default search field and operator and the style; the dialog wraps the
// statement as a derived table, searches by field, operator word, value and case option, and
// orders by a clicked title. The user always confirms.
//
//   QVariant v = F_PesquisaGlobal2->Open(sql, ResultField, DefaultField, DefaultOperator, pgWordSearch);
//
// Positions count from 1. The result is the value of field ResultField of the chosen row, or
// a null variant when cancelled (or when the row or the field does not exist). A default out
// of its list selects the first entry.

#include "C_PesquisaBase.h"

class TF_PesquisaGlobal2 : public TF_PesquisaOperador {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget *owner = nullptr);
    ~TF_PesquisaGlobal2() override;

    forms::TSpeedButton *B_Pesquisa;
    forms::TDBGrid *DBGrid1;
    forms::TMenuItem *Localizar1;

    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    void FormShow(QObject *Sender);
    void B_PesquisaClick(QObject *Sender);
    void DBGrid1TitleClick(int Column);
    void DBGrid1KeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);

    forms::TSpeedButton *BotaoPesquisa() const override { return B_Pesquisa; }
    QWidget *Grade() const override { return DBGrid1; }
};

// The dialog created at start-up; empty before it and after release.
extern TF_PesquisaGlobal2 *F_PesquisaGlobal2;
