#pragma once
// TF_PesquisaGlobal5: the locate search dialog. Like the operator search dialog, plus an
// optional initial ordering column, a ROWID column kept out of view (hidden in the grid,
// absent from the field list), the search button in the tool bar (enabled while the search
// field holds text), and a search that finds exactly one row confirms the dialog by itself.
//
//   QVariant v = F_PesquisaGlobal5->Open(sql, ResultField, DefaultField, DefaultOperator,
//                                        pgWordSearch, QStringLiteral("NOME"));
//
// Positions count from 1 over the statement's fields as the query returns them, a ROWID
// field included. The result is the value of field ResultField of the chosen row, or a null
// variant when cancelled (or when the row or the field does not exist). A default out of its
// list selects the first entry.

#include "C_PesquisaBase.h"

class TF_PesquisaGlobal5 : public TF_PesquisaOperador {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget *owner = nullptr);
    ~TF_PesquisaGlobal5() override;

    forms::TDBGrid *DBGrid1;
    forms::TMenuItem *Localizar1;

    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString &OrderField = QString());

    void FormShow(QObject *Sender);
    void B_LocalizaClick(QObject *Sender);
    void Word_SearchChange(QObject *Sender);
    void QueryAfterOpen();
    void DBGrid1TitleClick(int Column);

    forms::TSpeedButton *BotaoPesquisa() const override { return B_Localiza; }
    QWidget *Grade() const override { return DBGrid1; }
};

// The dialog created at start-up; empty before it and after release.
extern TF_PesquisaGlobal5 *F_PesquisaGlobal5;
