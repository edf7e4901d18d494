#include "C_PesquisaBase.h"

#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/WaitCursor.h"

#include <QHeaderView>

#include <limits>

namespace {

forms::TSpeedButton *BotaoDaBarra(forms::TToolBar *barra, const QString &nome, const QString &legenda, int largura)
{
    auto *botao = new forms::TSpeedButton(barra);
    botao->setObjectName(nome);
    botao->resize(largura, 26);
    botao->SetCaption(legenda);
    forms::SetFont(botao, QStringLiteral("MS Sans Serif"), 8, true, forms::clNavy);
    barra->AddControl(botao);
    return botao;
}

QRadioButton *OpcaoDeCaixa(QWidget *pai, const QString &nome, const QString &legenda)
{
    auto *opcao = new QRadioButton(legenda, pai);
    opcao->setObjectName(nome);
    forms::SetFont(opcao, QStringLiteral("Tahoma"), 7, true);
    return opcao;
}

} // namespace

// ---- TF_PesquisaBase ----

TF_PesquisaBase::TF_PesquisaBase(QWidget *owner, const TEsqueleto &esqueleto)
    : forms::TForm(owner), Query(std::make_unique<db::TQuery>(QStringLiteral("Data_Base")))
{
    SetCaption(QStringLiteral("Pesquisa "));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    RegisterHandler(QStringLiteral("B_OKClick"), [this](QObject *s) { B_OKClick(s); });
    RegisterHandler(QStringLiteral("B_CancelaClick"), [this](QObject *s) { B_CancelaClick(s); });
    RegisterHandler(QStringLiteral("DBGrid1DblClick"), [this](QObject *s) { DBGrid1DblClick(s); });
    RegisterHandler(QStringLiteral("OK1Click"), [this](QObject *s) { OK1Click(s); });
    RegisterHandler(QStringLiteral("Cancela1Click"), [this](QObject *s) { Cancela1Click(s); });
    RegisterHandler(QStringLiteral("Pesquisar1Click"), [this](QObject *s) { Pesquisar1Click(s); });

    Panel_ToolBar = forms::FlatPanel(this, QStringLiteral("Panel_ToolBar"), 37, forms::TAlign::alTop);
    Panel_TopToolBar = forms::FlatPanel(Panel_ToolBar, QStringLiteral("Panel_TopToolBar"), 5, forms::TAlign::alTop);
    ToolBar = forms::FlatToolBar(Panel_ToolBar, esqueleto.nomeToolBar, esqueleto.larguraBotao, 26);
    B_OK = BotaoDaBarra(ToolBar, QStringLiteral("B_OK"), QStringLiteral("&OK"), esqueleto.larguraBotao);
    B_Cancela = BotaoDaBarra(ToolBar, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), esqueleto.larguraBotao);
    Divisor = ToolBar->AddDivider(8, QStringLiteral("ToolButton1"));
    if (esqueleto.localizaNaBarra) {
        Panel2 = new forms::TPanel(ToolBar);
        Panel2->setObjectName(QStringLiteral("Panel2"));
        Panel2->resize(1, 26);
        ToolBar->AddControl(Panel2);
        B_Localiza = BotaoDaBarra(ToolBar, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                  esqueleto.larguraBotao);
        // the hint is kept with the button but this window never displays it
        B_Localiza->setProperty("Hint", QStringLiteral("Localiza um registro"));
        B_Localiza->setEnabled(false);
    }
    B_Tabela = BotaoDaBarra(ToolBar, QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"), esqueleto.larguraBotao);
    B_Tabela->hide();
    Bevel_Panel = forms::BottomLine(Panel_ToolBar, QStringLiteral("Bevel_Panel"));

    Panel1 = new forms::TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->SetBevelOuter(forms::TBevelCut::bvNone);
    forms::SetAlign(Panel1, forms::TAlign::alTop);

    DataSource1 = new forms::TDataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->SetDataSet(Query.get());

    PopupMenu1 = new forms::TPopupMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = PopupMenu1->AddItem(QStringLiteral("Pesquisar1"), esqueleto.legendaPesquisar1, QKeySequence(Qt::Key_F3));
    N1 = PopupMenu1->AddSeparator(QStringLiteral("N1"));
    OK1 = PopupMenu1->AddItem(QStringLiteral("OK1"), QStringLiteral("OK"), QKeySequence(Qt::Key_Return));
    Cancela1 = PopupMenu1->AddItem(QStringLiteral("Cancela1"), QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape));
    PopupMenu2 = new forms::TPopupMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    ItemMenu2 = PopupMenu2->AddItem(esqueleto.nomeItemMenu2, esqueleto.legendaItemMenu2, QKeySequence(Qt::Key_Return));

    B_OK->OnClick = Handler(QStringLiteral("B_OKClick"));
    B_Cancela->OnClick = Handler(QStringLiteral("B_CancelaClick"));
    OK1->OnClick = Handler(QStringLiteral("OK1Click"));
    Cancela1->OnClick = Handler(QStringLiteral("Cancela1Click"));
    Pesquisar1->OnClick = Handler(QStringLiteral("Pesquisar1Click"));
}

TF_PesquisaBase::~TF_PesquisaBase()
{
    // the grid must let go of the query before it goes
    DataSource1->SetDataSet(nullptr);
    Query->OnDataChange = nullptr;
}

forms::TDBGrid *TF_PesquisaBase::CriaDBGrid1()
{
    auto *grade = new forms::TDBGrid(this);
    grade->setObjectName(QStringLiteral("DBGrid1"));
    grade->SetDataSource(DataSource1);
    grade->SetIndicator(true);
    grade->SetTabs(true);
    grade->SetHotTitles(true);
    grade->setShowGrid(true);
    QFont titulos = grade->horizontalHeader()->font();
    titulos.setBold(true);
    grade->horizontalHeader()->setFont(titulos);
    grade->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    forms::SetFont(grade, QStringLiteral("MS Sans Serif"), 8, false, QColor(0, 0, 0));
    forms::SetAlign(grade, forms::TAlign::alClient);
    grade->OnDblClick = Handler(QStringLiteral("DBGrid1DblClick"));
    return grade;
}

void TF_PesquisaBase::B_OKClick(QObject *)
{
    SetModalResult(app::mrOk);
}

void TF_PesquisaBase::B_CancelaClick(QObject *)
{
    SetModalResult(app::mrCancel);
}

void TF_PesquisaBase::DBGrid1DblClick(QObject *)
{
    B_OK->Click();
}

void TF_PesquisaBase::OK1Click(QObject *)
{
    B_OK->Click();
}

void TF_PesquisaBase::Cancela1Click(QObject *)
{
    B_Cancela->Click();
}

void TF_PesquisaBase::Pesquisar1Click(QObject *)
{
    BotaoPesquisa()->Click();
}

void TF_PesquisaBase::RecusaTextoLongo(const QString &texto)
{
    if (!TextoPesquisaLongo(texto))
        return;
    app::MessageDlg(kMensagemTextoLongo, app::TMsgDlgType::mtWarning, app::mbOK);
    app::Abort();
}

QVariant TF_PesquisaBase::ValorCampo(int posicao) const
{
    if (!Query->Active() || Query->IsEmpty() || Query->RecNo() < 0)
        return QVariant();
    if (posicao < 1 || posicao > Query->FieldCount())
        return QVariant();
    const db::TField campo = Query->Fields(posicao - 1);
    if (campo.IsNull())
        return QVariant();
    if (campo.DataType() == db::FieldType::DateTime) {
        try {
            return campo.AsDateTime();
        } catch (const db::EDatabaseError &) {
            // a date column holding text that is no date: the text as it is
        }
    }
    return campo.Value();
}

// ---- TF_PesquisaOperador ----

TF_PesquisaOperador::TF_PesquisaOperador(QWidget *owner, const TEsqueleto &esqueleto, const QStringList &operadores)
    : TF_PesquisaBase(owner, esqueleto)
{
    RegisterHandler(QStringLiteral("Localizar1Click"), [this](QObject *s) { Localizar1Click(s); });

    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->resize(145, 21);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(false);
    ComboBox2->resize(81, 21);
    ComboBox2->addItems(operadores);
    Word_Search = new forms::TEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->resize(196, 21);
    // no length limit of its own: a pasted text reaches the search whole
    Word_Search->setMaxLength(std::numeric_limits<int>::max());
    RadioMaiuscula = OpcaoDeCaixa(Panel1, QStringLiteral("RadioMaiuscula"), QStringLiteral("&Maiúsculas"));
    RadioMinuscula = OpcaoDeCaixa(Panel1, QStringLiteral("RadioMinuscula"), QStringLiteral("Mi&núsculas"));
    RadioIdentico = OpcaoDeCaixa(Panel1, QStringLiteral("RadioIdentico"), QStringLiteral("&Idêntico"));
    RadioMaiuscula->setChecked(true);

    Word_Search->OnKeyDown = [this](QObject *s, int &key, Qt::KeyboardModifiers shift) {
        Word_SearchKeyDown(s, key, shift);
    };
    ItemMenu2->OnClick = Handler(QStringLiteral("Localizar1Click"));
}

QString TF_PesquisaOperador::Predicado(const QString &operador, const QString &valor) const
{
    return ::Predicado(operador, valor);
}

TCaixaPesquisa TF_PesquisaOperador::Caixa() const
{
    if (RadioMinuscula->isChecked())
        return TCaixaPesquisa::Minusculas;
    if (RadioIdentico->isChecked())
        return TCaixaPesquisa::Identico;
    return TCaixaPesquisa::Maiusculas;
}

void TF_PesquisaOperador::Word_SearchKeyDown(QObject *, int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
        BotaoPesquisa()->Click();
}

void TF_PesquisaOperador::Localizar1Click(QObject *)
{
    BotaoPesquisa()->Click();
    SetActiveControl(Grade());
}

void TF_PesquisaOperador::PesquisaOperador()
{
    RecusaTextoLongo(Word_Search->Text());
    app::TWaitCursor ampulheta;
    const QString campo = ComboBox1->currentText();
    const int indice = Query->FieldIndex(campo);
    const db::FieldType tipo = indice >= 0 ? Query->Fields(indice).DataType() : db::FieldType::String;
    QStringList sql = Query->SQL;
    InsereCondicao(sql, LinhaCondicao(NomeNoBanco(*Query, campo), tipo, ComboBox2->currentText(),
                                      Word_Search->Text(), Caixa()));
    Query->Close();
    Query->SQL = sql;
    Query->Open();
}

void TF_PesquisaOperador::ConfirmaUnicaLinha()
{
    if (Query->IsEmpty())
        return;
    Query->First();
    Query->Next();
    if (Query->Eof()) {
        B_OK->Click();
        return;
    }
    Query->First();
    app::Abort();
}

void TF_PesquisaOperador::OrdenaPeloTitulo(forms::TDBGrid *grade, int coluna)
{
    app::TWaitCursor ampulheta;
    const QString campo = grade->FieldName(coluna);
    if (campo.isEmpty())
        return;
    QStringList sql = Query->SQL;
    InsereOrdenacao(sql, NomeNoBanco(*Query, campo));
    Query->Close();
    Query->SQL = sql;
    Query->Open();
}

void TF_PesquisaOperador::PreencheCampos()
{
    ComboBox1->clear();
    ComboBox1->addItems(Query->FieldNames());
}

void TF_PesquisaOperador::Seleciona(QComboBox *lista, int posicao)
{
    if (posicao >= 1 && posicao <= lista->count())
        lista->setCurrentIndex(posicao - 1);
    else
        lista->setCurrentIndex(lista->count() > 0 ? 0 : -1);
}
