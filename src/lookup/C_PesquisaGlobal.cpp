#include "C_PesquisaGlobal.h"

#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/WaitCursor.h"

#include <QStyle>

#include <limits>

TF_PesquisaGlobal *F_PesquisaGlobal = nullptr;

namespace {

QRadioButton *ModoDePesquisa(QWidget *pai, const QString &nome, const QString &legenda, const QString &dica, int x)
{
    auto *modo = new QRadioButton(legenda, pai);
    modo->setObjectName(nome);
    QFont fonte(QStringLiteral("Times New Roman"), 8);
    fonte.setItalic(true);
    modo->setFont(fonte);
    // the hint is kept with the option but this window never displays it
    modo->setProperty("Hint", dica);
    modo->setGeometry(x, 4, 95, 17);
    return modo;
}

} // namespace

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget *owner)
    : TF_PesquisaBase(owner, {QStringLiteral("ToolBar1"), 76, false, QStringLiteral("&Pesquisar"),
                              QStringLiteral("Pesquisar2"), QStringLiteral("&Localizar")})
{
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    Position = forms::TPosition::poScreenCenter;
    SetClientSize(426, 336);

    RegisterHandler(QStringLiteral("FormShow"), [this](QObject *s) { FormShow(s); });
    RegisterHandler(QStringLiteral("B_PesquisaClick"), [this](QObject *s) { B_PesquisaClick(s); });
    RegisterHandler(QStringLiteral("Pesquisar2Click"), [this](QObject *s) { Pesquisar2Click(s); });

    Panel1->resize(width(), 62);
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 6, 90, 13);
    RadioButton1 = ModoDePesquisa(Panel1, QStringLiteral("RadioButton1"), QStringLiteral("Conteúdo"),
                                  QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"), 104);
    RadioButton2 = ModoDePesquisa(Panel1, QStringLiteral("RadioButton2"), QStringLiteral("Iniciado por"),
                                  QStringLiteral("Considera o início do campo para executar a pesquisa"), 200);
    RadioButton3 = ModoDePesquisa(Panel1, QStringLiteral("RadioButton3"), QStringLiteral("Finalizado por"),
                                  QStringLiteral("Considera o final do campo para executar a pesquisa"), 300);
    RadioButton1->setChecked(true);
    Word_Search = new forms::TEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->setGeometry(8, 32, 311, 21);
    // no length limit of its own: a pasted text reaches the search whole
    Word_Search->setMaxLength(std::numeric_limits<int>::max());
    Word_Search->SetText(QStringLiteral("%"));
    B_Pesquisa = new forms::TSpeedButton(Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setGeometry(324, 32, 81, 21);
    B_Pesquisa->SetCaption(QStringLiteral("&Pesquisar"));
    B_Pesquisa->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    B_Pesquisa->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    DBGrid1 = CriaDBGrid1();
    Pesquisar2 = ItemMenu2;

    forms::SetPopupMenu(Panel1, PopupMenu2);
    forms::SetPopupMenu(DBGrid1, PopupMenu1);

    OnShow = Handler(QStringLiteral("FormShow"));
    B_Pesquisa->OnClick = Handler(QStringLiteral("B_PesquisaClick"));
    Pesquisar2->OnClick = Handler(QStringLiteral("Pesquisar2Click"));
    DBGrid1->OnTitleClick = [this](int column) { DBGrid1TitleClick(column); };
}

TF_PesquisaGlobal::~TF_PesquisaGlobal() = default;

QString TF_PesquisaGlobal::ValorParametro() const
{
    QString texto = Aparar(Word_Search->Text().toUpper());
    // the caller's pattern comparison names no escape character; where the server takes the
    // backslash as one, a typed backslash is doubled so that it means itself
    const db::TDatabase *banco = db::TDatabase::FindDatabase(Query->DatabaseName);
    if (banco && banco->LikeEscapesBackslash())
        texto.replace(u'\\', QStringLiteral("\\\\"));
    if (RadioButton2->isChecked())
        return texto + u'%';
    if (RadioButton3->isChecked())
        return u'%' + texto;
    return u'%' + texto + u'%';
}

void TF_PesquisaGlobal::FormShow(QObject *)
{
    Pesquisar1->setEnabled(WordSearch);
    Word_Search->SetText(QString());
    Panel1->setVisible(WordSearch);
    forms::ArrangeAligned(this);
    if (WordSearch) {
        SetActiveControl(Word_Search);
        Query->ParamByName(QStringLiteral("WordSearch")).SetAsString(ValorParametro());
    }
    Query->Close();
    Query->Open();
}

void TF_PesquisaGlobal::B_PesquisaClick(QObject *)
{
    RecusaTextoLongo(Word_Search->Text());
    Query->ParamByName(QStringLiteral("WordSearch")).SetAsString(ValorParametro());
    Query->Close();
    Query->Open();
}

void TF_PesquisaGlobal::DBGrid1TitleClick(int Column)
{
    OrdenaPorColuna(DBGrid1, Column);
}

void TF_PesquisaGlobal::Pesquisar2Click(QObject *)
{
    B_Pesquisa->Click();
    SetActiveControl(DBGrid1);
}

QVariant TF_PesquisaGlobal::Open()
{
    TFechaQuery fecha{*Query};
    if (ShowModal() != app::mrOk)
        return QVariant();
    const QVariant resultado = ValorCampo(ResultField);
    std::vector<QVariant> valores;
    const int campos = Query->Active() ? Query->FieldCount() : 0;
    for (int i = 1; i <= campos; ++i)
        valores.push_back(ValorCampo(i));
    Results = std::move(valores);
    return resultado;
}

QVariant TF_PesquisaGlobal::GetResults(int index) const
{
    if (index < 1 || index > static_cast<int>(Results.size()))
        return QVariant();
    return Results[static_cast<size_t>(index - 1)];
}

void OrdenaPorColuna(forms::TDBGrid *grade, int coluna)
{
    app::TWaitCursor ampulheta;
    db::TQuery *query = grade && grade->DataSource() ? grade->DataSource()->DataSet() : nullptr;
    if (!query)
        return;
    const QString campo = grade->FieldName(coluna);
    if (campo.isEmpty())
        return;
    const QStringList anterior = query->SQL;
    query->SQL = QStringList{ReordenaSql(query->Text(), NomeNoBanco(*query, campo))};
    try {
        query->Close();
        query->Open();
    } catch (const std::exception &) {
        app::MessageDlg(QStringLiteral("Erro no filtro!"), app::TMsgDlgType::mtError, app::mbOK);
        query->SQL = anterior;
        query->Close();
        query->Open();
        app::Abort();
    }
}
