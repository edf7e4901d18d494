/*
 * Multi-select search dialog. The caller fills parametrosPesquisa, and Open checks it, builds and
 * opens the base statement, binds the grid's columns by field name and shows the dialog modally.
 * Each search, whether from the button, the status boxes or FormShow, rebuilds the statement from
 * MontaSqlBase and adds the field condition and an optional status condition. SEL ticks are
 * changed in the open query only. After OK, Open reads the result field from the ticked rows or
 * from the current row. m_nomeCampoAtivo, m_campoSel and m_campoResultado are set by Open and read
 * by the handlers while the dialog is shown.
 */
#include "C_PesquisaGlobal5Report.h"

#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/WaitCursor.h"
#include "platform/forms/DBText.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>

#include <stdexcept>

TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report = nullptr;

namespace {

const QString kSel = QStringLiteral("SEL");
const QString kAtivo = QStringLiteral("ATIVO");
// Background for the grid's selected cell; other cells get only a font colour.
const QColor kFundoSelecionado(10, 36, 106);

// The picture of a tick button: a check box drawn ticked, empty or half-ticked.
QIcon FiguraMarca(QStyle::StateFlag estado)
{
    // The 16 by 16 picture is painted by the running style's check box primitive, so the tick
    // buttons match the look of the check column.
    QPixmap figura(16, 16);
    figura.fill(Qt::transparent);
    QPainter pintor(&figura);
    QStyleOptionButton opcao;
    opcao.rect = figura.rect();
    opcao.state = QStyle::State_Enabled | estado;
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opcao, &pintor);
    return QIcon(figura);
}

forms::TSpeedButton *BotaoMarca(QWidget *pai, const QString &nome, const QString &dica, QStyle::StateFlag estado, int x)
{
    auto *botao = new forms::TSpeedButton(pai);
    botao->setObjectName(nome);
    // Buttons are 28 wide and placed at x 2, 30 and 58, which puts them side by side.
    botao->setGeometry(x, -1, 28, 27);
    botao->SetHint(dica);
    botao->setIcon(FiguraMarca(estado));
    botao->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return botao;
}

// A name that can stand in the statement as it is: letters, digits and _ $ #, not
// beginning with a digit.
bool Identificador(const QString &nome)
{
    // Open refuses a status column name that fails this pattern, because B_LocalizaClick pastes
    // the name into the statement text.
    static const QRegularExpression forma(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    return forma.match(nome).hasMatch();
}

// Gives 0 for a value that is not a number. VinculaColunas refuses 0 as a result field.
int Posicao(const QVariant &valor)
{
    bool ok = false;
    const int posicao = valor.toInt(&ok);
    return ok ? posicao : 0;
}

// Resets the call's record when Open ends, whatever happened.
struct TLimpaAoSair {
    // Open declares it first, so its destructor runs on every way out: after the return value is
    // built, and after the catch block too.
    std::function<void()> limpa;
    ~TLimpaAoSair() { limpa(); }
};

} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget *owner)
    : TF_PesquisaOperador(owner,
                          {QStringLiteral("ToolBar2"), 65, true, QStringLiteral("&Localizar"),
                           QStringLiteral("Localizar1"), QStringLiteral("Localizar")},
                          kOperadoresIniciadoPrimeiro)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
    Position = forms::TPosition::poDesigned;
    SetClientSize(526, 380);
    move(262, 153);
    // Ticks written to SEL stay in the query's cache.
    Query->CachedUpdates = true;

    RegisterHandler(QStringLiteral("FormCreate"), [this](QObject *s) { FormCreate(s); });
    RegisterHandler(QStringLiteral("FormShow"), [this](QObject *s) { FormShow(s); });
    RegisterHandler(QStringLiteral("B_LocalizaClick"), [this](QObject *s) { B_LocalizaClick(s); });
    RegisterHandler(QStringLiteral("Word_SearchChange"), [this](QObject *s) { Word_SearchChange(s); });
    RegisterHandler(QStringLiteral("chkAtivosClick"), [this](QObject *s) { chkAtivosClick(s); });
    RegisterHandler(QStringLiteral("chkInativosClick"), [this](QObject *s) { chkInativosClick(s); });
    RegisterHandler(QStringLiteral("cxGrid1DBTableView1DblClick"),
                    [this](QObject *s) { cxGrid1DBTableView1DblClick(s); });
    RegisterHandler(QStringLiteral("b_SelecionarTodosClick"), [this](QObject *s) { b_SelecionarTodosClick(s); });
    RegisterHandler(QStringLiteral("b_DesmarcarTodosClick"), [this](QObject *s) { b_DesmarcarTodosClick(s); });
    RegisterHandler(QStringLiteral("b_InverterSelecaoClick"), [this](QObject *s) { b_InverterSelecaoClick(s); });

    // The search panel: case options at the right, field, operator and text above the
    // status boxes at the left.
    Panel1->resize(width(), 57);
    // Panel3 sits at the right and holds the case options. Panel4 fills the rest, with Panel5 on
    // top for field, operator and text, and pnlAtivo below it for the status boxes.
    Panel3 = new forms::TPanel(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->SetBevelOuter(forms::TBevelCut::bvNone);
    Panel3->resize(87, 57);
    forms::SetAlign(Panel3, forms::TAlign::alRight);
    Panel4 = new forms::TPanel(Panel1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->SetBevelOuter(forms::TBevelCut::bvNone);
    forms::SetAlign(Panel4, forms::TAlign::alClient);
    Panel5 = new forms::TPanel(Panel4);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->SetBevelOuter(forms::TBevelCut::bvNone);
    Panel5->resize(Panel4->width(), 35);
    forms::SetAlign(Panel5, forms::TAlign::alTop);
    pnlAtivo = new forms::TPanel(Panel4);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    pnlAtivo->SetBevelOuter(forms::TBevelCut::bvNone);
    forms::SetAlign(pnlAtivo, forms::TAlign::alClient);

    ComboBox1->setParent(Panel5);
    ComboBox1->setGeometry(8, 8, 145, 21);
    ComboBox2->setParent(Panel5);
    ComboBox2->setGeometry(157, 8, 81, 21);
    Word_Search->setParent(Panel5);
    Word_Search->setGeometry(242, 8, 196, 21);
    for (QRadioButton *opcao : {RadioMaiuscula, RadioMinuscula, RadioIdentico})
        opcao->setParent(Panel3);
    RadioMaiuscula->setGeometry(4, 4, 83, 15);
    RadioMinuscula->setGeometry(4, 21, 83, 15);
    RadioIdentico->setGeometry(4, 38, 83, 15);
    chkAtivos = new forms::TCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkAtivos->setGeometry(8, 2, 70, 17);
    // FormShow sets both boxes again on every showing, so this only sets the state before the
    // first one.
    chkAtivos->SetChecked(true);
    chkInativos = new forms::TCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    chkInativos->setGeometry(84, 2, 70, 17);

    pnlMultiplasSelecao = new forms::TPanel(this);
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    pnlMultiplasSelecao->SetBevelOuter(forms::TBevelCut::bvNone);
    pnlMultiplasSelecao->resize(width(), 25);
    forms::SetAlign(pnlMultiplasSelecao, forms::TAlign::alBottom);
    b_SelecionarTodos = BotaoMarca(pnlMultiplasSelecao, QStringLiteral("b_SelecionarTodos"),
                                   QStringLiteral("Selecionar Todos"), QStyle::State_On, 2);
    b_DesmarcarTodos = BotaoMarca(pnlMultiplasSelecao, QStringLiteral("b_DesmarcarTodos"),
                                  QStringLiteral("Desmarcar Todos"), QStyle::State_Off, 30);
    b_InverterSelecao = BotaoMarca(pnlMultiplasSelecao, QStringLiteral("b_InverterSelecao"),
                                   QStringLiteral("Inverter Seleção"), QStyle::State_NoChange, 58);

    cxGrid1 = new forms::TPanel(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->SetBevelOuter(forms::TBevelCut::bvNone);
    forms::SetAlign(cxGrid1, forms::TAlign::alClient);
    cxGrid1DBTableView1 = new forms::TDBTableView(cxGrid1);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    forms::SetAlign(cxGrid1DBTableView1, forms::TAlign::alClient);
    cxGrid1DBTableView1->setShowGrid(true);
    // Creation order fixes the column indexes: the check column is 0, the nine data columns are 1
    // to 9 (named 2 to 10), and grdAtivo is 10. VinculaColunas relies on Columns(1) to Columns(9)
    // being the data columns.
    grdColunSelecionado = cxGrid1DBTableView1->CreateColumn(QStringLiteral("grdColunSelecionado"));
    // A cell shows ticked for the text 1 and unticked for 0, matching the values MarcaTodas
    // writes.
    grdColunSelecionado->SetCheckBox(QStringLiteral("1"), QStringLiteral("0"));
    grdColunSelecionado->Editable = true;
    grdColunSelecionado->SetWidth(41);
    for (int i = 2; i <= 10; ++i)
        cxGrid1DBTableView1->CreateColumn(QStringLiteral("cxGrid1DBTableView1Column%1").arg(i));
    cxGrid1DBTableView1->Columns(1)->SetMinWidth(50);
    grdAtivo = cxGrid1DBTableView1->CreateColumn(QStringLiteral("grdAtivo"));
    grdAtivo->SetVisible(false);
    cxGrid1DBTableView1->SetDataSource(DataSource1);

    Localizar1 = ItemMenu2;
    // Menu items give the tick buttons their keyboard shortcuts. Open shows them only in multiple
    // selection.
    N2 = PopupMenu1->AddSeparator(QStringLiteral("N2"));
    SelecionarTodos1 = PopupMenu1->AddItem(QStringLiteral("SelecionarTodos1"), QStringLiteral("Selecionar Todos"),
                                           QKeySequence(Qt::CTRL | Qt::Key_T));
    DesmarcarTodos1 = PopupMenu1->AddItem(QStringLiteral("DesmarcarTodos1"), QStringLiteral("Desmarcar Todos"),
                                          QKeySequence(Qt::CTRL | Qt::Key_D));
    InverterSelecao1 = PopupMenu1->AddItem(QStringLiteral("InverterSelecao1"), QStringLiteral("Inverter Seleção"),
                                           QKeySequence(Qt::CTRL | Qt::Key_I));
    forms::SetPopupMenu(Word_Search, PopupMenu2);
    SetPopupMenu(PopupMenu1);

    OnCreate = Handler(QStringLiteral("FormCreate"));
    OnShow = Handler(QStringLiteral("FormShow"));
    // A close by any result other than OK resets the record.
    OnCloseQuery = [this](QObject *s, bool &canClose) { FormCloseQuery(s, canClose); };
    B_Localiza->OnClick = Handler(QStringLiteral("B_LocalizaClick"));
    Word_Search->OnChange = Handler(QStringLiteral("Word_SearchChange"));
    // A click by the user runs the search; setting a box from code does not.
    connect(chkAtivos, &QCheckBox::clicked, this,
            app::Guarded(this, [this](bool) { Handler(QStringLiteral("chkAtivosClick"))(chkAtivos); }));
    connect(chkInativos, &QCheckBox::clicked, this,
            app::Guarded(this, [this](bool) { Handler(QStringLiteral("chkInativosClick"))(chkInativos); }));
    b_SelecionarTodos->OnClick = Handler(QStringLiteral("b_SelecionarTodosClick"));
    b_DesmarcarTodos->OnClick = Handler(QStringLiteral("b_DesmarcarTodosClick"));
    b_InverterSelecao->OnClick = Handler(QStringLiteral("b_InverterSelecaoClick"));
    // The menu items run the same handlers as the three buttons.
    SelecionarTodos1->OnClick = Handler(QStringLiteral("b_SelecionarTodosClick"));
    DesmarcarTodos1->OnClick = Handler(QStringLiteral("b_DesmarcarTodosClick"));
    InverterSelecao1->OnClick = Handler(QStringLiteral("b_InverterSelecaoClick"));
    cxGrid1DBTableView1->OnDblClick = Handler(QStringLiteral("cxGrid1DBTableView1DblClick"));
    cxGrid1DBTableView1->OnCustomDrawCell = [this](forms::TDBTableView *view, forms::TCellCanvas &canvas,
                                                   const forms::TCellViewInfo &info, bool &done) {
        cxGrid1DBTableView1CustomDrawCell(view, canvas, info, done);
    };
    forms::ArrangeAligned(this);
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report()
{
    // The view is detached from DataSource1 before the members go, so it stops reading the query.
    cxGrid1DBTableView1->SetDataSource(nullptr);
}

void TF_PesquisaGlobal5Report::LimpaParametros()
{
    // Back to the defaults: no statement, ResultField 1, DefaultField 2, DefaultOperator 3, no
    // status column, single selection.
    parametrosPesquisa = TParametrosPesquisa();
}

void TF_PesquisaGlobal5Report::FormCreate(QObject *)
{
    LimpaParametros();
}

void TF_PesquisaGlobal5Report::FormCloseQuery(QObject *, bool &)
{
    if (ModalResult() != app::mrOk)
        LimpaParametros();
}

void TF_PesquisaGlobal5Report::MontaSqlBase()
{
    Query->Close();
    // The caller's statement becomes the derived table T. Every search starts again from these
    // lines, so conditions from a previous search never pile up.
    Query->SQL = QStringList{QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql, QStringLiteral(") T "),
                             kClausulaWhere, kClausulaOrderBy};
    // Opened so that field names are known to Open's status checks, to VinculaColunas and to the
    // search.
    Query->Open();
}

void TF_PesquisaGlobal5Report::VinculaColunas(bool multipla)
{
    const QStringList campos = Query->FieldNames();
    m_campoSel = -1;
    int campoAtivo = -1;
    QStringList dados;
    // Each field goes to one place. The first field matching the status name becomes the status
    // column, and in multiple selection the first SEL becomes the check column. Every other field
    // is data, including a second SEL or a SEL in single selection. Example: SEL, CODIGO, NOME,
    // ATIVO gives SEL to the check column, CODIGO and NOME as data, and ATIVO as status.
    for (int i = 0; i < campos.size(); ++i) {
        const QString nome = campos[i].toUpper();
        if (!m_nomeCampoAtivo.isEmpty() && nome == m_nomeCampoAtivo && campoAtivo < 0) {
            campoAtivo = i;
        } else if (multipla && nome == kSel && m_campoSel < 0) {
            m_campoSel = i;
        } else {
            dados << campos[i];
        }
    }
    // Failures here are thrown to Open's catch, which reports them and returns no list.
    if (multipla && m_campoSel < 0)
        throw std::runtime_error("A pesquisa com seleção múltipla precisa da coluna SEL.");
    if (dados.isEmpty())
        throw std::runtime_error("A pesquisa não tem colunas para mostrar.");
    if (dados.size() > kMaxColunas)
        throw std::runtime_error(QStringLiteral("A pesquisa mostra no máximo %1 colunas; a instrução tem %2.")
                                     .arg(kMaxColunas)
                                     .arg(dados.size())
                                     .toStdString());

    // The returned field: position among the fields, SEL left out in multiple selection.
    QStringList semSel = campos;
    if (m_campoSel >= 0)
        semSel.removeAt(m_campoSel);
    const int resultado = Posicao(parametrosPesquisa.ResultField);
    if (resultado < 1 || resultado > semSel.size())
        throw std::runtime_error(QStringLiteral("O campo de resultado %1 não existe na pesquisa.")
                                     .arg(parametrosPesquisa.ResultField.toString())
                                     .toStdString());
    m_campoResultado = resultado - 1 + (m_campoSel >= 0 && m_campoSel <= resultado - 1 ? 1 : 0);

    grdColunSelecionado->SetFieldName(multipla ? campos[m_campoSel] : QString());
    grdColunSelecionado->SetVisible(multipla);
    grdColunSelecionado->SetCaption(QString());
    // Data columns are bound in the statement's order. Grid columns left over are unbound and
    // hidden.
    for (int c = 1; c <= kMaxColunas; ++c) {
        forms::TDBTableColumn *coluna = cxGrid1DBTableView1->Columns(c);
        const bool usada = c <= dados.size();
        coluna->SetFieldName(usada ? dados[c - 1] : QString());
        coluna->SetVisible(usada);
    }
    // The status column stays hidden; it is bound only so that the draw handler can read each
    // row's value.
    grdAtivo->SetFieldName(campoAtivo >= 0 ? campos[campoAtivo] : QString());
    grdAtivo->SetVisible(false);

    // Up to three columns stretch to the grid's width. More than three are sized to their
    // contents.
    if (dados.size() > 3) {
        cxGrid1DBTableView1->SetColumnAutoWidth(false);
        cxGrid1DBTableView1->ApplyBestFit();
    } else {
        cxGrid1DBTableView1->SetColumnAutoWidth(true);
    }
    ComboBox1->clear();
    // The field list holds data columns only, so DefaultField counts over them.
    ComboBox1->addItems(dados);
}

std::optional<QStringList> TF_PesquisaGlobal5Report::Open()
{
    TLimpaAoSair limpa{[this] { LimpaParametros(); }};
    std::optional<QStringList> resultado;
    try {
        TFechaQuery fecha{*Query};
        // Read once here; the menu and the result step use this copy.
        const bool multipla = parametrosPesquisa.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(multipla);
        for (QAction *item : {N2, static_cast<QAction *>(SelecionarTodos1), static_cast<QAction *>(DesmarcarTodos1),
                              static_cast<QAction *>(InverterSelecao1)}) {
            item->setVisible(multipla);
            item->setEnabled(multipla);
        }
        // A new call never searches with the text the previous call left.
        Word_Search->SetText(QString());

        // The name is checked before any statement is built. It is cleared before each throw so
        // the status filter stays off.
        m_nomeCampoAtivo = parametrosPesquisa.nomeCampoAtivo.trimmed().toUpper();
        pnlAtivo->setVisible(false);
        if (!m_nomeCampoAtivo.isEmpty() && !Identificador(m_nomeCampoAtivo)) {
            const QString nome = m_nomeCampoAtivo;
            m_nomeCampoAtivo.clear();
            throw std::runtime_error(QStringLiteral("O nome da coluna de situação \"%1\" não é válido.").arg(nome).toStdString());
        }
        // The status column is looked up in the opened base statement, whichever way it was
        // chosen.
        MontaSqlBase();
        if (m_nomeCampoAtivo.isEmpty()) {
            // Only a result column named ATIVO turns the status filter on by itself.
            if (Query->FieldIndex(kAtivo) >= 0)
                m_nomeCampoAtivo = kAtivo;
        } else if (Query->FieldIndex(m_nomeCampoAtivo) < 0) {
            const QString nome = m_nomeCampoAtivo;
            m_nomeCampoAtivo.clear();
            throw std::runtime_error(
                QStringLiteral("A coluna de situação \"%1\" não existe na pesquisa.").arg(nome).toStdString());
        }
        parametrosPesquisa.nomeCampoAtivo = m_nomeCampoAtivo;
        pnlAtivo->setVisible(FiltroSituacao());
        forms::ArrangeAligned(Panel4);

        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);
        forms::ArrangeAligned(this);
        // Bound only after the base statement is open and the layout is settled; a broken contract
        // is thrown from here.
        VinculaColunas(multipla);
        Seleciona(ComboBox1, Posicao(parametrosPesquisa.DefaultField));
        Seleciona(ComboBox2, Posicao(parametrosPesquisa.DefaultOperator));

        // Always 1, so FormShow focuses the search text.
        Tag = 1;
        if (ShowModal() != app::mrOk)
            return std::nullopt;

        QStringList valores;
        // OK with no open query or no rows gives an empty list, not a missing one.
        if (!Query->Active() || Query->IsEmpty()) {
            resultado = valores;
            return resultado;
        }
        // One change notice for the whole walk.
        db::TControlsDisabled quieto(*Query);
        if (multipla) {
            // A result of exactly one row returns that row whether it is ticked or not. Otherwise
            // only rows whose SEL text, trimmed, is 1 are collected, in the query's order.
            if (Query->RecordCount() == 1) {
                Query->First();
                valores << ValorResultado();
            } else {
                for (Query->First(); !Query->Eof(); Query->Next())
                    if (forms::FieldText(Query->Fields(m_campoSel)).trimmed() == QStringLiteral("1"))
                        valores << ValorResultado();
            }
        } else {
            // Single selection returns the row the grid stands on.
            valores << ValorResultado();
        }
        resultado = valores;
    } catch (...) {
        // Whatever was collected is dropped: a failed call gives no list.
        resultado.reset();
        // The error is reported to the application and not raised again; the caller only sees the
        // missing list.
        app::Application()->HandleException(this);
    }
    return resultado;
}

QString TF_PesquisaGlobal5Report::ValorResultado() const
{
    return forms::FieldText(Query->Fields(m_campoResultado));
}

void TF_PesquisaGlobal5Report::FormShow(QObject *)
{
    if (Tag == 1) {
        SetActiveControl(Word_Search);
        Word_Search->SelectAll();
    } else {
        SetActiveControl(cxGrid1DBTableView1);
    }
    // Every showing starts with active rows only and runs a search at once, so the grid is filled
    // before the user types.
    chkInativos->SetChecked(false);
    chkAtivos->SetChecked(true);
    B_Localiza->Click();
}

void TF_PesquisaGlobal5Report::Word_SearchChange(QObject *)
{
    B_Localiza->setEnabled(!Word_Search->Text().isEmpty());
}

void TF_PesquisaGlobal5Report::B_LocalizaClick(QObject *)
{
    const bool ativos = chkAtivos->Checked();
    const bool inativos = chkInativos->Checked();
    // With the filter on, at least one box must be ticked; otherwise the message is shown and no
    // statement is run.
    if (FiltroSituacao() && !ativos && !inativos) {
        app::MessageDlg(QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"),
                        app::TMsgDlgType::mtInformation, app::mbOK);
        app::Abort();
    }
    RecusaTextoLongo(Word_Search->Text());
    // Reopening the base statement gives fresh field types for the chosen field and a clean copy
    // of the statement lines.
    MontaSqlBase();
    app::TWaitCursor ampulheta;
    const QString campo = ComboBox1->currentText();
    const int indice = Query->FieldIndex(campo);
    // A name not found among the fields is searched as text.
    const db::FieldType tipo = indice >= 0 ? Query->Fields(indice).DataType() : db::FieldType::String;
    QStringList sql = Query->SQL;
    // The condition names the column as the server spells it, which NomeNoBanco reads from the
    // opened query.
    InsereCondicao(sql, LinhaCondicao(NomeNoBanco(*Query, campo), tipo, ComboBox2->currentText(),
                                      Word_Search->Text(), Caixa()));
    if (FiltroSituacao()) {
        // The status column's name was checked to be a plain name of a result column.
        if (ativos && !inativos)
            sql << QStringLiteral(" AND ") + m_nomeCampoAtivo + QStringLiteral(" = 1 ");
        else if (inativos && !ativos)
            sql << QStringLiteral(" AND ") + m_nomeCampoAtivo + QStringLiteral(" = 0 ");
        else
            sql << QString();
    }
    Query->Close();
    Query->SQL = sql;
    Query->Open();
    // The check runs on the filtered result just opened.
    ConfirmaUnicaLinha();
}

void TF_PesquisaGlobal5Report::chkAtivosClick(QObject *)
{
    B_Localiza->Click();
}

void TF_PesquisaGlobal5Report::chkInativosClick(QObject *)
{
    B_Localiza->Click();
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick(QObject *)
{
    // A double click on an empty grid does nothing. In multiple selection it ticks the current row
    // before confirming, so that row is returned even when it was the only one meant.
    if (Query->IsEmpty())
        return;
    if (parametrosPesquisa.utilizaMultiplasSelecao && m_campoSel >= 0)
        Query->Fields(m_campoSel).SetValue(QStringLiteral("1"));
    B_OK->Click();
}

void TF_PesquisaGlobal5Report::MarcaTodas(const std::function<QString(const QString &)> &novoValor)
{
    // Nothing to walk without rows or without a check column.
    if (Query->IsEmpty() || m_campoSel < 0)
        return;
    // The grid's position is saved and restored, so ticking everything leaves the current row
    // where it was.
    const int atual = Query->RecNo();
    {
        // one change notice for the whole walk
        db::TControlsDisabled quieto(*Query);
        for (Query->First(); !Query->Eof(); Query->Next()) {
            const db::TField sel = Query->Fields(m_campoSel);
            sel.SetValue(novoValor(forms::FieldText(sel).trimmed()));
        }
        Query->MoveTo(atual);
    }
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick(QObject *)
{
    MarcaTodas([](const QString &) { return QStringLiteral("1"); });
}

void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick(QObject *)
{
    MarcaTodas([](const QString &) { return QStringLiteral("0"); });
}

void TF_PesquisaGlobal5Report::b_InverterSelecaoClick(QObject *)
{
    // Only 0 becomes 1; any other text, empty included, becomes 0. So a row whose SEL is empty
    // ends up unticked.
    MarcaTodas([](const QString &antes) { return antes == QStringLiteral("0") ? QStringLiteral("1") : QStringLiteral("0"); });
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1CustomDrawCell(forms::TDBTableView *Sender, forms::TCellCanvas &ACanvas,
                                                                 const forms::TCellViewInfo &AViewInfo, bool &)
{
    // Selection colours win over the status colour. With the filter on, a row whose status text is
    // anything other than 1, empty included, is drawn in red.
    if (AViewInfo.Selected) {
        ACanvas.FontColor = Qt::white;
        ACanvas.BrushColor = kFundoSelecionado;
    } else if (FiltroSituacao() && Sender->DisplayText(AViewInfo.RecordIndex, grdAtivo) != QStringLiteral("1")) {
        ACanvas.FontColor = Qt::red;
    } else {
        ACanvas.FontColor = Qt::black;
    }
    // The cell's background is filled with the brush chosen above.
    ACanvas.FillRect(AViewInfo.Bounds);
}
