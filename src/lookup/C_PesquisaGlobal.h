#pragma once
// TF_PesquisaGlobal: the search dialog in which the caller writes the whole statement. The
// search never rewrites the statement: it fills the character parameter WordSearch with the
// typed text, upper case, with wildcards by the chosen mode. A title click reorders the rows
// by that column (ascending, then descending on the next click). On confirmation the dialog
// returns one field of the chosen row and keeps every field of it for GetResults.
//
// Calling contract:
//   1. write the statement into Query->SQL (with :WordSearch when WordSearch will be true,
//      meant for `Upper(column) LIKE :WordSearch`);
//   2. set ResultField (from 1) and WordSearch; both keep their values for the next call;
//   3. Open() shows the dialog and returns the value of field ResultField of the chosen row,
//      or a null variant when cancelled (or when the row or the field does not exist);
//   4. after a confirmed Open, GetResults(i) reads field i (from 1) of that row.

#include "C_PesquisaBase.h"

#include <QLabel>

#include <vector>

class TF_PesquisaGlobal : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget *owner = nullptr);
    ~TF_PesquisaGlobal() override;

    int ResultField = 1;
    bool WordSearch = false;

    QLabel *Label1;
    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QRadioButton *RadioButton3;
    forms::TEdit *Word_Search;
    forms::TSpeedButton *B_Pesquisa;
    forms::TDBGrid *DBGrid1;
    forms::TMenuItem *Pesquisar2;

    QVariant Open();
    // Field `index` (from 1) of the last confirmed row; null when out of range.
    QVariant GetResults(int index) const;

    void FormShow(QObject *Sender);
    void B_PesquisaClick(QObject *Sender);
    void DBGrid1TitleClick(int Column);
    void Pesquisar2Click(QObject *Sender);

    forms::TSpeedButton *BotaoPesquisa() const override { return B_Pesquisa; }
    QWidget *Grade() const override { return DBGrid1; }

    // The parameter value for a typed text and mode: upper case, trimmed, wildcards added; a
    // backslash doubled where the server's LIKE takes it as its escape (PostgreSQL).
    QString ValorParametro() const;

private:
    std::vector<QVariant> Results;
};

// Reorders the grid's query by the clicked column: ascending, or descending when it already
// was in this column's ascending order. The statement's own trailing ORDER BY is replaced,
// everything else kept, parameter values too. When the database refuses the new statement,
// "Erro no filtro!" is shown, the previous statement is put back and reopened, and the
// action ends with the silent stop.
void OrdenaPorColuna(forms::TDBGrid *grade, int coluna);

// The dialog created at start-up; empty before it and after release.
extern TF_PesquisaGlobal *F_PesquisaGlobal;
