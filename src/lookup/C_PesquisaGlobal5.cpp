/*
 * Builds the locate dialog on the shared operator-search base and lays out its search panel. Open
 * loads the caller's statement, optionally ordered by a column, sets the search panel by style and
 * shows the dialog modally. Tag carries the style from Open to FormShow, which then focuses either
 * the search text or the grid. The search button runs the base's operator search and then
 * ConfirmaUnicaLinha. ROWID fields are hidden in the grid after each open and taken out of the
 * field list.
 */
#include "C_PesquisaGlobal5.h"

#include "platform/app/Dialogs.h"

TF_PesquisaGlobal5 *F_PesquisaGlobal5 = nullptr;

namespace {
const QString kRowId = QStringLiteral("ROWID");
}

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget *owner)
    : TF_PesquisaOperador(owner,
                          {QStringLiteral("ToolBar2"), 65, true, QStringLiteral("&Localizar"),
                           QStringLiteral("Localizar1"), QStringLiteral("Localizar")},
                          kOperadoresIniciadoPrimeiro)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    Position = forms::TPosition::poDesigned;
    SetClientSize(540, 438);
    move(262, 153);

    RegisterHandler(QStringLiteral("FormShow"), [this](QObject *s) { FormShow(s); });
    RegisterHandler(QStringLiteral("B_LocalizaClick"), [this](QObject *s) { B_LocalizaClick(s); });
    RegisterHandler(QStringLiteral("Word_SearchChange"), [this](QObject *s) { Word_SearchChange(s); });

    Panel1->resize(width(), 54);
    ComboBox1->move(8, 8);
    ComboBox2->move(157, 8);
    Word_Search->move(242, 8);
    RadioMaiuscula->setGeometry(446, 2, 88, 15);
    RadioMinuscula->setGeometry(446, 18, 88, 15);
    RadioIdentico->setGeometry(446, 34, 88, 15);

    DBGrid1 = CriaDBGrid1();
    Localizar1 = ItemMenu2;
    // the after-open step: ROWID columns stay out of view after every reopen
    DBGrid1->SetFieldVisible(kRowId, false);

    forms::SetPopupMenu(Word_Search, PopupMenu2);
    forms::SetPopupMenu(DBGrid1, PopupMenu1);
    SetPopupMenu(PopupMenu1);

    OnShow = Handler(QStringLiteral("FormShow"));
    B_Localiza->OnClick = Handler(QStringLiteral("B_LocalizaClick"));
    Word_Search->OnChange = Handler(QStringLiteral("Word_SearchChange"));
    DBGrid1->OnTitleClick = [this](int column) { DBGrid1TitleClick(column); };
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() = default;

QVariant TF_PesquisaGlobal5::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString &OrderField)
{
    TFechaQuery fecha{*Query};
    Query->Close();
    Query->SQL = SqlEnvolvido(SQL);
    const QString ordem = Aparar(OrderField);
    // Opening the unordered statement once is how the server's own spelling of the column is
    // learned. The query is closed again before ORDER BY is appended, so the final Open runs the
    // ordered statement.
    if (!ordem.isEmpty()) {
        // the caller names the column as the field list shows it; the server may know it by
        // another case, which only its result tells
        Query->Open();
        const QString nome = NomeNoBanco(*Query, ordem);
        Query->Close();
        Query->SQL << QStringLiteral("ORDER BY ") + NomeEntreAspas(nome);
    }
    Query->Open();
    // Called here after the open, so ROWID stays hidden whatever columns this statement brings.
    QueryAfterOpen();
    const bool pesquisa = Style == pgWordSearch;
    B_Localiza->setVisible(pesquisa);
    Panel1->setVisible(pesquisa);
    Pesquisar1->setEnabled(pesquisa);
    forms::ArrangeAligned(this);
    if (pesquisa) {
        PreencheCampos();
        // ROWID is located before Seleciona and removed after it. This way DefaultField counts
        // over the full list, ROWID included: with ROWID, CODIGO and NOME, DefaultField 2 selects
        // CODIGO before ROWID is dropped. If several entries spell ROWID, the last one wins.
        int rowId = -1;
        for (int i = 0; i < ComboBox1->count(); ++i)
            if (ComboBox1->itemText(i).toUpper() == kRowId)
                rowId = i;
        Seleciona(ComboBox1, DefaultField);
        if (rowId >= 0)
            ComboBox1->removeItem(rowId);
        Seleciona(ComboBox2, DefaultOperator);
        // FormShow reads Tag: 1 focuses the search text, 0 focuses the grid.
        Tag = 1;
    } else {
        Tag = 0;
    }
    if (ShowModal() != app::mrOk)
        return QVariant();
    return ValorCampo(ResultField);
}

void TF_PesquisaGlobal5::FormShow(QObject *)
{
    if (Tag == 1) {
        SetActiveControl(Word_Search);
        Word_Search->SelectAll();
    } else {
        SetActiveControl(DBGrid1);
    }
}

void TF_PesquisaGlobal5::Word_SearchChange(QObject *)
{
    B_Localiza->setEnabled(!Word_Search->Text().isEmpty());
}

void TF_PesquisaGlobal5::QueryAfterOpen()
{
    // Compared in upper case, but hidden under the field's own spelling.
    for (const QString &campo : Query->FieldNames())
        if (campo.toUpper() == kRowId)
            DBGrid1->SetFieldVisible(campo, false);
}

void TF_PesquisaGlobal5::B_LocalizaClick(QObject *)
{
    // The search runs first; ConfirmaUnicaLinha then sees its result.
    PesquisaOperador();
    ConfirmaUnicaLinha();
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(int Column)
{
    OrdenaPeloTitulo(DBGrid1, Column);
}
