#include "U_RCurvaABC_Fornecedor.h"

#include "CurvaABCRanking.h"
#include "U_RelatorioCurvaABC.h"

#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "data/U_ORVIX.h"
#include "platform/db/Query.h"
#include "platform/forms/DBControls.h"
#include "platform/forms/Grids.h"
#include "forms/NumEdit.h"
#include "forms/U_AnaliseCurva.h"
#include "forms/U_OrdensFornecedor.h"
#include "forms/U_Preview.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Printing.h"
#include "platform/report/Report.h"

#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <cmath>
#include <optional>
#include <utility>

namespace {

// The preview's pictures for the curve's actions: bars under a rising line for the analysis,
// two arrows that pass each other for the comparison.
QIcon FiguraAcao(bool comparar)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 128), 1.5));
    if (comparar) {
        p.drawLine(QPointF(3, 8), QPointF(20, 8));
        p.drawLine(QPointF(16, 4), QPointF(20, 8));
        p.drawLine(QPointF(16, 12), QPointF(20, 8));
        p.drawLine(QPointF(4, 16), QPointF(21, 16));
        p.drawLine(QPointF(8, 12), QPointF(4, 16));
        p.drawLine(QPointF(8, 20), QPointF(4, 16));
    } else {
        p.setBrush(QColor(170, 170, 170));
        p.drawRect(QRectF(3, 6, 5, 15));
        p.drawRect(QRectF(10, 12, 5, 9));
        p.drawRect(QRectF(17, 17, 4, 4));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF{QPointF(5, 6), QPointF(12, 3.5), QPointF(20, 2.5)});
    }
    return QIcon(pixmap);
}

struct FreeForm {
    void operator()(forms::TForm *form) const { forms::Free(form); }
};

} // namespace

TF_RCurvaABC_Fornecedor::TF_RCurvaABC_Fornecedor(QWidget *owner) : TF_Print_Form(owner)
{
    setObjectName(QStringLiteral("F_RCurvaABC_Fornecedor"));
    SetCaption(QStringLiteral("Curva ABC de Fornecedores"));
    SetClientSize(478, 186);

    RegisterHandler(QStringLiteral("ppReport1BeforePrint"), [this](QObject *s) { ppReport1BeforePrint(s); });
    RegisterHandler(QStringLiteral("B_AnaliseClick"), [this](QObject *s) { B_AnaliseClick(s); });
    RegisterHandler(QStringLiteral("B_CompararAnteriorClick"), [this](QObject *s) { B_CompararAnteriorClick(s); });

    Q_Empresa = std::make_unique<db::TQuery>();
    Q_Empresa->SQL = SqlEmpresa();
    DS_Empresa = new forms::TDataSource(this);
    DS_Empresa->setObjectName(QStringLiteral("DS_Empresa"));
    DS_Empresa->SetDataSet(Q_Empresa.get());
    q_Relatorio = std::make_unique<db::TQuery>();
    q_Relatorio->SQL = SqlRelatorio();
    DSRelatorio = new forms::TDataSource(this);
    DSRelatorio->setObjectName(QStringLiteral("DSRelatorio"));
    DSRelatorio->SetDataSet(q_Relatorio.get());
    ppBDEPipeline1 = std::make_unique<report::TDBPipeline>(q_Relatorio.get());
    ppReport1 = CriarRelatorioCurvaABC(ppBDEPipeline1.get());
    ppReport1->BeforePrint = [this](report::TReport &r) { ppReport1BeforePrint(&r); };

    auto label = [this](const char *name, const QString &caption, int left, int top) {
        auto *l = new forms::TLabel(caption, this);
        l->setObjectName(QString::fromLatin1(name));
        l->move(left, top);
        l->adjustSize();
        return l;
    };
    Label2 = label("Label2", QStringLiteral("Empresa"), 62, 60);
    cbEmpresa = new forms::TDBLookupComboBox(this);
    cbEmpresa->setObjectName(QStringLiteral("cbEmpresa"));
    cbEmpresa->setGeometry(112, 56, 314, 21);
    cbEmpresa->KeyField = QStringLiteral("CODIGO_EMPRESA");
    cbEmpresa->ListField = QStringLiteral("RAZAO_SOCIAL");
    cbEmpresa->SetListSource(DS_Empresa);

    Label5 = label("Label5", QStringLiteral("Período Aprovação"), 10, 87);
    EdtDataInicial = new forms::TDateEdit(this);
    EdtDataInicial->setObjectName(QStringLiteral("EdtDataInicial"));
    EdtDataInicial->setGeometry(112, 82, 105, 21);
    EdtDataFinal = new forms::TDateEdit(this);
    EdtDataFinal->setObjectName(QStringLiteral("EdtDataFinal"));
    EdtDataFinal->setGeometry(225, 82, 105, 21);
    EdtDataInicial->DisplayName = QStringLiteral("Período Aprovação (data inicial)");
    EdtDataFinal->DisplayName = QStringLiteral("Período Aprovação (data final)");
    for (forms::TDateEdit *date : {EdtDataInicial, EdtDataFinal})
        forms::SetFont(date, QStringLiteral("MS Sans Serif"), 8, false, QColor(0, 0, 0));

    Label6 = label("Label6", QStringLiteral("% Curva A"), 54, 113);
    EdtCurvaA = new TNumEdit(this);
    EdtCurvaA->setObjectName(QStringLiteral("EdtCurvaA"));
    EdtCurvaA->setGeometry(112, 108, 52, 21);
    Label7 = label("Label7", QStringLiteral("% Curva B"), 54, 137);
    EdtCurvaB = new TNumEdit(this);
    EdtCurvaB->setObjectName(QStringLiteral("EdtCurvaB"));
    EdtCurvaB->setGeometry(112, 132, 52, 21);
    for (TNumEdit *edit : {EdtCurvaA, EdtCurvaB}) {
        edit->SetAlignment(TAlignment::taRightJustify);
        edit->SetShowSeparator(true);
        edit->SetDecimals(2);
    }

    ck_considerar_rede = new forms::TCheckBox(QStringLiteral("Considerar Rede"), this);
    ck_considerar_rede->setObjectName(QStringLiteral("ck_considerar_rede"));
    ck_considerar_rede->setGeometry(113, 158, 105, 17);

    setTabOrder(cbEmpresa, EdtDataInicial);
    setTabOrder(EdtDataInicial, EdtDataFinal);
    setTabOrder(EdtDataFinal, EdtCurvaA);
    setTabOrder(EdtCurvaA, EdtCurvaB);
    setTabOrder(EdtCurvaB, ck_considerar_rede);

    // Both buttons run the one handler, which tells them apart by the sender.
    B_Imprime->OnClick = Handler(QStringLiteral("B_VisualizaClick"));
}

TF_RCurvaABC_Fornecedor::~TF_RCurvaABC_Fornecedor()
{
    DS_Empresa->SetDataSet(nullptr);
    DSRelatorio->SetDataSet(nullptr);
    if (F_Preview && F_Preview->parent() == this)
        F_Preview = nullptr;
}

void TF_RCurvaABC_Fornecedor::FormShow(QObject *Sender)
{
    TF_Print_Form::FormShow(Sender);
    if (!Q_Empresa->Active())
        Q_Empresa->Open();
    cbEmpresa->SetKeyValue(EmpresaAtual());
    ck_considerar_rede->setChecked(false);
    EdtDataInicial->SetDate(QDate::currentDate());
    EdtDataFinal->SetDate(QDate::currentDate());
}

void TF_RCurvaABC_Fornecedor::B_VisualizaClick(QObject *Sender)
{
    TF_Print_Form::B_VisualizaClick(Sender);
    m_executarNovamente = false;
    // A date edit takes any possible date; a year such as 0120 is a slip of the keyboard, and
    // the report would run for nineteen centuries without saying so.
    for (forms::TDateEdit *data : {EdtDataInicial, EdtDataFinal}) {
        const QDate dia = data->Date();
        if (!AnoPermitido(dia)) {
            SetActiveControl(data);
            app::ShowMessage(dia.isValid() ? MsgAnoForaDoPeriodo(data->DisplayName, dia.year())
                                           : forms::TDateEdit::InvalidDateMessage(data->DisplayName, data->Text()));
            app::Abort();
        }
    }
    TParametrosCurva parametros;
    parametros.CurvaA = static_cast<double>(EdtCurvaA->Value());
    parametros.CurvaB = static_cast<double>(EdtCurvaB->Value());
    if (CurvaAMaiorQueB(parametros)) {
        SetActiveControl(EdtCurvaA);
        app::ShowMessage(kMsgCurvaAMaiorQueB);
        app::Abort();
    }
    parametros.Empresa = Q_Empresa->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
    parametros.DataInicial = EdtDataInicial->Date();
    parametros.DataFinal = EdtDataFinal->Date();
    parametros.ConsiderarRede = ck_considerar_rede->isChecked();
    // what the report prints of this run (the network box, the closing page)
    if (TParametrosCurva *impressos = ParametrosResumo(*ppReport1))
        *impressos = parametros;
    if (q_Relatorio->Active())
        q_Relatorio->Close();
    m_linhas.clear();
    BindRanking(*q_Relatorio, parametros);
    q_Relatorio->Open();
    if (CurvaAcimaDe100(parametros)) {
        SetActiveControl(EdtCurvaA);
        app::ShowMessage(kMsgCurvaAcimaDe100);
        app::Abort();
    }
    // The rows as the statement delivered them, kept for the analysis and for a row's supplier;
    // the query keeps them too, so the report reads them again from the first.
    m_linhas = LerRanking(*q_Relatorio);
    q_Relatorio->First();
    m_execucao = parametros;
    EscreverCabecalho(*ppReport1, Q_Empresa->FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString(),
                      EdtDataInicial->Text(), EdtDataFinal->Text(), EdtCurvaA->text(), EdtCurvaB->text());

    // The report reads the rows the query has just delivered (its pipeline only rewinds an open
    // query), so the ranking is evaluated once per run; the query is closed when the run ends,
    // also after a failure.
    struct CloseOnExit {
        db::TQuery &query;
        ~CloseOnExit() { query.Close(); }
    } close{*q_Relatorio};
    if (Sender == B_Visualiza) {
        ppReport1->DeviceType = QStringLiteral("Screen");
        F_Preview = forms::CreateForm<TF_Preview>(this);
        // The preview goes away once the events pending now are processed, also after a failure,
        // before the query it shows is closed.
        struct ReleaseOnExit {
            ~ReleaseOnExit()
            {
                if (TF_Preview *preview = std::exchange(F_Preview, nullptr))
                    preview->Release();
            }
        } release;
        F_Preview->AdicionarAcao({QStringLiteral("B_Analise"), QStringLiteral("Analise1"), QStringLiteral("&Análise"),
                                  QStringLiteral("Analisar a curva com outros percentuais"),
                                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), FiguraAcao(false),
                                  Handler(QStringLiteral("B_AnaliseClick"))});
        m_comparar = F_Preview->AdicionarAcao(
            {QStringLiteral("B_CompararAnterior"), QStringLiteral("CompararAnterior1"),
             QStringLiteral("&Comparar com o período anterior"),
             QStringLiteral("Mostrar a movimentação de classe em relação ao período anterior de mesma duração"),
             QKeySequence(), FiguraAcao(true), Handler(QStringLiteral("B_CompararAnteriorClick"))});
        // a supplier's row opened in the pages: the orders behind its value
        F_Preview->OnRowActivated = [this](int row) { AbrirOrdensDaLinha(row, F_Preview); };
        F_Preview->Execute(*ppReport1);
        m_comparar = {};
        // The new run starts from the parameter window's own loop, after this one has closed
        // the query and released the preview, as a click on "Visualiza" would.
        if (std::exchange(m_executarNovamente, false))
            QTimer::singleShot(0, this, [this] { app::Guard(this, [this] { B_Visualiza->Click(); }); });
    } else {
        ppReport1->DeviceType = QStringLiteral("Printer");
        report::Print(*ppReport1);
    }
}

void TF_RCurvaABC_Fornecedor::B_AnaliseClick(QObject *)
{
    TF_Preview *preview = F_Preview;
    if (!preview)
        return;
    std::optional<std::pair<double, double>> aplicados;
    {
        std::unique_ptr<TF_AnaliseCurva, FreeForm> analise(
            forms::CreateForm<TF_AnaliseCurva>(ValoresDoRanking(m_linhas), m_execucao.CurvaA, m_execucao.CurvaB, preview));
        TF_AnaliseCurva *janela = analise.get();
        connect(janela, &TF_AnaliseCurva::LimiaresAplicados, janela, [&aplicados, janela](double a, double b) {
            aplicados.emplace(a, b);
            janela->Close();
        });
        connect(janela, &TF_AnaliseCurva::FornecedorEscolhido, janela,
                app::Guarded(janela, [this, janela](const QString &codigo, const QString &razao) {
                    AbrirOrdensFornecedor(janela, m_execucao, codigo, razao);
                }));
        analise->ShowModal();
    }
    if (!aplicados)
        return;
    // as a user types them: two decimals
    EdtCurvaA->SetValue(std::round(aplicados->first * 100.0) / 100.0);
    EdtCurvaB->SetValue(std::round(aplicados->second * 100.0) / 100.0);
    m_executarNovamente = true;
    preview->Close();
}

void TF_RCurvaABC_Fornecedor::AbrirOrdensDaLinha(int linha, QWidget *owner)
{
    if (linha < 0 || size_t(linha) >= m_linhas.size())
        return;
    const TLinhaCurva &fornecedor = m_linhas[size_t(linha)];
    AbrirOrdensFornecedor(owner, m_execucao, fornecedor.Codigo, fornecedor.RazaoSocial);
}

void TF_RCurvaABC_Fornecedor::B_CompararAnteriorClick(QObject *)
{
    TF_Preview *preview = F_Preview;
    TParametrosCurva *impressos = ParametrosResumo(*ppReport1);
    if (!preview || !impressos || impressos->CompararAnterior)
        return;
    // The current period's rows are still those of the open query: only the closing page's
    // statements run again, the previous period's ranking among them.
    impressos->CompararAnterior = true;
    try {
        preview->ProduzirNovamente();
    } catch (...) {
        // the pages as they were, without the comparison that failed
        impressos->CompararAnterior = false;
        try {
            preview->ProduzirNovamente();
        } catch (...) {
        }
        throw;
    }
    m_comparar.SetEnabled(false);
}

void TF_RCurvaABC_Fornecedor::ppReport1BeforePrint(QObject *)
{
    AntesDeImprimirCurvaABC(*ppReport1);
}

QWidget *CriarJanelaCurvaABC(QWidget *owner)
{
    return forms::CreateForm<TF_RCurvaABC_Fornecedor>(owner);
}
