#include "U_RCurvaABC_Fornecedor.h"

#include "U_ResumoCurvaABC.h"

#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/FormatSettings.h"
#include "data/U_ORVIX.h"
#include "platform/db/Query.h"
#include "platform/forms/DBControls.h"
#include "platform/forms/Grids.h"
#include "forms/NumEdit.h"
#include "forms/U_Preview.h"
#include "platform/report/Elements.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Printing.h"
#include "platform/report/Report.h"

#include <optional>
#include <stdexcept>
#include <utility>

QStringList SqlRelatorio()
{
    // Kept line by line as the host database runs it; the driver translates the dialect.
    return {
        QStringLiteral("SELECT /*8604*/F.*,"),
        QStringLiteral("       CASE"),
        QStringLiteral("         WHEN (CURVA <= :A) THEN"),
        QStringLiteral("          'A'"),
        QStringLiteral("         WHEN (CURVA > :A AND CURVA <= :B) THEN"),
        QStringLiteral("          'B'"),
        QStringLiteral("         WHEN (CURVA > :B ) THEN"),
        QStringLiteral("          'C'"),
        QStringLiteral("       END ABC,"),
        QStringLiteral("       TRIM (USER) USUARIO     "),
        QStringLiteral("    FROM("),
        QStringLiteral("      SELECT M.*,"),
        QStringLiteral("             ROUND((SUM(PART) OVER(ORDER BY TOTAL_FORNECEDOR DESC ROWS UNBOUNDED PRECEDING)),3) CURVA"),
        QStringLiteral("        FROM ("),
        QStringLiteral("           SELECT X.*,"),
        QStringLiteral("                  SUM(X.TOTAL_FORNECEDOR) OVER() TOTAL ,"),
        QStringLiteral("                  ROUND(((TOTAL_FORNECEDOR * 100) / (SUM(TOTAL_FORNECEDOR) OVER())),3) PART"),
        QStringLiteral("             FROM ("),
        QStringLiteral("                  SELECT  T.CODIGO_FORNECEDOR"),
        QStringLiteral("                         ,T.RAZAO_SOCIAL"),
        QStringLiteral("                         ,SUM(T.TOTAL_FORNECEDOR) TOTAL_FORNECEDOR"),
        QStringLiteral("                    FROM ("),
        QStringLiteral("                        SELECT decode(:CONSIDERAR_REDE,0,v.CODIGO_FORNECEDOR,DECODE(V.CGC_MATRIZ,NULL,V.CODIGO_FORNECEDOR,NVL(FMATRIZ.CODIGO_FORNECEDOR,V.CODIGO_FORNECEDOR)))CODIGO_FORNECEDOR                              "),
        QStringLiteral("                               ,decode(:CONSIDERAR_REDE,0,v.RAZAO_SOCIAL,DECODE(V.CGC_MATRIZ,NULL,V.RAZAO_SOCIAL,NVL(FMATRIZ.RAZAO_SOCIAL,V.RAZAO_SOCIAL)))RAZAO_SOCIAL                               "),
        QStringLiteral("                               ,V.CGC_MATRIZ "),
        QStringLiteral("                               ,ROUND("),
        QStringLiteral("                                 (V.TOTAL_ITEM + V.TOTAL_IPI + V.FRETE -                                "),
        QStringLiteral("                                 DECODE(V.TIPO_DESCONTO, 'P', (V.TOTAL_ITEM_IMPOSTO * (V.DESCONTO/100)), V.DESCONTO) + "),
        QStringLiteral("                                 DECODE(V.TIPO_ACRESCIMO, 'P', (V.TOTAL_ITEM_IMPOSTO * (V.ACRESCIMOS/100)), V.ACRESCIMOS)                               "),
        QStringLiteral("                                 ),2) TOTAL_FORNECEDOR   "),
        QStringLiteral("                          FROM ("),
        QStringLiteral("                              SELECT FORN.RAZAO_SOCIAL RAZAO_SOCIAL,"),
        QStringLiteral("                                     OC.CODIGO_FORNECEDOR,"),
        QStringLiteral("                                     OC.ACRESCIMOS,"),
        QStringLiteral("                                     FORN.CGC_MATRIZ,                                     "),
        QStringLiteral("                                     OC.DESCONTO,"),
        QStringLiteral("                                     OC.TIPO_DESCONTO, "),
        QStringLiteral("                                     OC.TIPO_ACRESCIMO,"),
        QStringLiteral("                                     ROUND(OC.FRETE,2) FRETE,"),
        QStringLiteral("                                     SUM(IC.VALOR_TOTAL) TOTAL_ITEM,"),
        QStringLiteral("                                     SUM(ROUND( ((IC.QUANTIDADE * IC.VALOR_UNITARIO) * IC.PERCENTUAL_IPI/100),2)) TOTAL_IPI,"),
        QStringLiteral("                                     SUM( IC.VALOR_TOTAL + ROUND( ((IC.QUANTIDADE * IC.VALOR_UNITARIO) * IC.PERCENTUAL_IPI/100),2) ) TOTAL_ITEM_IMPOSTO"),
        QStringLiteral("                                FROM ORVIX_MAT.ORDEM_COMPRA OC,"),
        QStringLiteral("                                     ORVIX_MAT.FORNECEDOR FORN,"),
        QStringLiteral("                                     ORVIX_MAT.ITEM_COMPRA IC"),
        QStringLiteral("                               WHERE (IC.ANO_ORDEM_COMPRA = OC.ANO_ORDEM_COMPRA"),
        QStringLiteral("                                 AND  IC.NUMERO_ORDEM_COMPRA = OC.NUMERO_ORDEM_COMPRA"),
        QStringLiteral("                                 AND  OC.CODIGO_EMPRESA = DECODE(:CODIGO_EMPRESA,0,OC.CODIGO_EMPRESA,:CODIGO_EMPRESA)"),
        QStringLiteral("                                 AND  OC.CODIGO_FORNECEDOR = FORN.CODIGO_FORNECEDOR"),
        QStringLiteral("                                 AND  OC.APROVADO = 'S'"),
        QStringLiteral("                                     )"),
        QStringLiteral("                                 AND ORVIX.PERMISSAO_EMPRESA(OC.CODIGO_EMPRESA) = 1"),
        QStringLiteral("                                 AND (CASE WHEN OC.APROVADO = 'S' AND OC.DATA_APROVADO IS NULL THEN TRUNC(OC.DATA_CRIACAO)"),
        QStringLiteral("                                                                                               ELSE TRUNC(OC.DATA_APROVADO) END) BETWEEN :DATA_INICIAL AND :DATA_FINAL "),
        QStringLiteral("                               GROUP BY OC.CODIGO_EMPRESA, OC.ANO_ORDEM_COMPRA, OC.NUMERO_ORDEM_COMPRA, OC.ANO_ORDEM_COMPRA, OC.NUMERO_ORDEM_COMPRA,"),
        QStringLiteral("                                     OC.DATA_EMISSAO, OC.DATA_APROVADO, OC.VALOR_TOTAL, FORN.RAZAO_SOCIAL, OC.APROVADO, OC.ENVIADA, OC.CODIGO_FORNECEDOR,"),
        QStringLiteral("                                     OC.ANO_PROCESSO, OC.NUMERO_PROCESSO, OC.PREVISAO_ENTREGA, OC.ANO_PROCESSO, OC.NUMERO_PROCESSO, OC.USUARIO_CRIACAO, OC.ACRESCIMOS,"),
        QStringLiteral("                                     OC.DESCONTO, OC.FRETE,FORN.CIDADE,FORN.FONE, FORN.CGC_MATRIZ, OC.TIPO_DESCONTO, OC.TIPO_ACRESCIMO"),
        QStringLiteral("                               ) V"),
        QStringLiteral("                               ,ORVIX_MAT.FORNECEDOR FMATRIZ"),
        QStringLiteral("                               WHERE FMATRIZ.CGC(+) = V.CGC_MATRIZ"),
        QStringLiteral("                         ) T"),
        QStringLiteral("                           GROUP BY  T.CODIGO_FORNECEDOR, T.RAZAO_SOCIAL"),
        QStringLiteral("                  ) X"),
        QStringLiteral("                ORDER BY total"),
        QStringLiteral("             ) M"),
        QStringLiteral("       ) F"),
    };
}

QStringList SqlEmpresa()
{
    return {
        QStringLiteral("select /*PRG#8295*/ * from("),
        QStringLiteral("select codigo_empresa,"),
        QStringLiteral("       '('||to_char(codigo_empresa,'99')||') '||razao_social razao_social"),
        QStringLiteral("from orvix_fis.empresa"),
        QStringLiteral("where orvix.permissao_empresa(empresa.codigo_empresa) = 1"),
        QStringLiteral(")"),
        QStringLiteral("UNION ALL"),
        QStringLiteral("SELECT 0 CODIGO_EMPRESA,"),
        QStringLiteral("       ' <Todas>' Razao_Social"),
        QStringLiteral("  FROM Dual"),
        QStringLiteral("       "),
        QStringLiteral("order by 2"),
    };
}

// ---- The report window ----

int iConsiderarRede = 0;

const QString kMsgCurvaAMaiorQueB = QStringLiteral("A porcentagem \"A\" deve ser menor que a \"B\".");
const QString kMsgCurvaAcimaDe100 =
    QStringLiteral("Os valores digitados em \"Curva A\" e \"Curva B\" não podem ultrapassar 100%");

QString MsgAnoForaDoPeriodo(const QString &campo, int ano)
{
    return QStringLiteral("Ano inválido em \"%1\": %2. Digite um ano de %3 a %4.")
        .arg(campo, QStringLiteral("%1").arg(ano, 4, 10, QLatin1Char('0')))
        .arg(kPrimeiroAno)
        .arg(kUltimoAno);
}

namespace {

const QString kNumberFormat = QStringLiteral("#,0.00;-#,0.00");

template <class T>
T &Place(report::TBand &band, const QString &name, double left, double top, double width, double height)
{
    T &e = band.Add<T>(name);
    e.Left = left;
    e.Top = top;
    e.Width = width;
    e.Height = height;
    return e;
}

report::TLabel &Label(report::TBand &band, const QString &name, const QString &caption, double left,
                      double top, double width, double height, const QFont &font,
                      report::TAlignment alignment = report::TAlignment::Left)
{
    auto &l = Place<report::TLabel>(band, name, left, top, width, height);
    l.Caption = caption;
    l.Font = font;
    l.Alignment = alignment;
    return l;
}

report::TDBText &DBText(report::TBand &band, const QString &name, const QString &field, double left,
                        double top, double width, double height, const QFont &font,
                        report::TAlignment alignment = report::TAlignment::Left,
                        const QString &format = QString())
{
    auto &t = Place<report::TDBText>(band, name, left, top, width, height);
    t.DataField = field;
    t.Font = font;
    t.Alignment = alignment;
    t.DisplayFormat = format;
    return t;
}

void Line(report::TBand &band, const QString &name, double top)
{
    auto &l = Place<report::TLine>(band, name, 0, top, report::kFullWidth, 0.265);
    l.Weight = 0.75;
}

void LogoAndNetwork(report::TReport &report, int considerarRede)
{
    auto *image = static_cast<report::TImage *>(report.FindElement(QStringLiteral("ppImage1")));
    if (image && image->Visible && image->Tag == 0) {
        // Tagged first: a company without a logo is not asked again by this window.
        image->Tag = 1;
        try {
            const std::optional<QImage> logo = LogotipoEmpresa();
            image->Picture = logo ? *logo : QImage();
        } catch (...) {
            image->Picture = QImage();
        }
    }
    if (auto *box = static_cast<report::TCheckBox *>(report.FindElement(QStringLiteral("myCheckBox1"))))
        box->Checked = considerarRede != 0;
}

void BindRanking(db::TQuery &q, double codigoEmpresa, const QDate &dataInicial, const QDate &dataFinal,
                 double a, double b)
{
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(codigoEmpresa);
    q.ParamByName(QStringLiteral("DATA_INICIAL")).SetAsDate(dataInicial);
    q.ParamByName(QStringLiteral("DATA_FINAL")).SetAsDate(dataFinal);
    q.ParamByName(QStringLiteral("A")).SetAsFloat(a);
    q.ParamByName(QStringLiteral("B")).SetAsFloat(b);
    q.ParamByName(QStringLiteral("CONSIDERAR_REDE")).SetAsFloat(iConsiderarRede);
}

} // namespace

std::unique_ptr<report::TReport> CriarRelatorioCurvaABC(report::TDataPipeline *pipeline)
{
    using report::TAlignment;
    auto r = std::make_unique<report::TReport>(QStringLiteral("ppReport1"));
    r->DataPipeline = pipeline;
    r->DeviceType = QStringLiteral("Screen");
    r->DocumentName = QStringLiteral("Report");
    r->Title = QStringLiteral("Curva ABC de Fornecedores");
    r->Author = QStringLiteral("Orvix - Sistemas Corporativos");
    r->PaperSize = QSizeF(210.0, 297.0);
    r->Margins = QMarginsF(6.35, 6.35, 6.35, 6.35);
    // What the print dialog and the files it writes carry.
    r->TextFileType = report::TFileType::Pdf;
    r->TextFileName = QStringLiteral("($MyDocuments)/Report.pdf");
    r->ArchiveFileName = QStringLiteral("($MyDocuments)/ReportArchive.raf");
    r->XLSXSettings.Author = QStringLiteral("Curva ABC");
    r->XLSXSettings.Subject = QStringLiteral("Report");
    r->XLSXSettings.Title = QStringLiteral("Report");
    r->XLSXSettings.WorksheetName = QStringLiteral("Report");
    r->RTFSettings.DefaultFont = QStringLiteral("Arial");
    r->RTFSettings.DefaultFontSize = 10;

    const QFont italic8 = report::ArialFont(8, false, true);
    const QFont plain8 = report::ArialFont(8);
    const QFont bold10 = report::ArialFont(10, true);

    report::TBand &header = r->PageHeader();
    header.Height = 33.338;
    auto &logo = Place<report::TImage>(header, QStringLiteral("ppImage1"), 3.440, 0, 27.517, 16.140);
    logo.Stretch = true;
    logo.MaintainAspectRatio = false;
    logo.Center = true;
    Label(header, QStringLiteral("ppLabel2"), QStringLiteral("Curva ABC de Fornecedores"), 114.036, 10.054, 76.729,
          5.556, report::ArialFont(14, true), TAlignment::Right);
    Line(header, QStringLiteral("ppLine1"), 16.669);
    Label(header, QStringLiteral("ppLabel1"), QStringLiteral("Empresa:"), 14.288, 18.256, 12.435, 3.175, italic8,
          TAlignment::Right);
    Label(header, QStringLiteral("lbCodEmp"), QString(), 27.517, 18.256, 128.852, 3.175, italic8);
    Label(header, QStringLiteral("ppLabel"), QStringLiteral("Período Aprovação:"), 1.588, 21.960, 25.061, 3.302,
          italic8, TAlignment::Right);
    Label(header, QStringLiteral("lbDataInicial"), QString(), 27.517, 21.960, 18.256, 3.175, italic8);
    Label(header, QStringLiteral("lbDataFinal"), QString(), 46.567, 21.960, 20.108, 3.175, italic8);
    Label(header, QStringLiteral("lbCurva"), QStringLiteral("Curva:"), 17.992, 25.665, 8.731, 3.175, italic8,
          TAlignment::Right);
    Label(header, QStringLiteral("pplbCurva"), QString(), 27.517, 25.665, 128.852, 3.175, italic8);
    auto &box = Place<report::TCheckBox>(header, QStringLiteral("myCheckBox1"), 23.548, 29.104, 3.440, 3.704);
    box.Checked = false;
    box.Transparent = true;
    box.Color = Qt::black;
    Label(header, QStringLiteral("ppLabel11"), QStringLiteral("Considerar Rede"), 27.517, 29.369, 23.283, 3.175,
          italic8);
    Line(header, QStringLiteral("ppLine7"), 32.808);

    report::TGroup &group = r->AddGroup(QStringLiteral("ppGroup1"), QStringLiteral("ABC"));
    report::TBand &groupHeader = group.Header;
    groupHeader.Height = 9.525;
    auto &curva = Label(groupHeader, QStringLiteral("ppLabel15"), QStringLiteral("Curva "), 1.905, 0.794, 10.795,
                        4.233, bold10, TAlignment::Right);
    DBText(groupHeader, QStringLiteral("ppDBText6"), QStringLiteral("ABC"), 12.700, 0.794, 5.027, 4.233, bold10);
    // The suppliers without a value have no class: their group is headed as the summary page
    // names it, where "Curva" begins.
    auto &semValor = Label(groupHeader, QStringLiteral("lbSemValor"), QString(), 1.905, 0.794, 30.0, 4.233, bold10);
    groupHeader.BeforePrint = [pipeline, &curva, &semValor] {
        const int abc = pipeline ? pipeline->FieldIndex(QStringLiteral("ABC")) : -1;
        const QVariant classe = abc >= 0 ? pipeline->Value(abc) : QVariant();
        const bool semClasse = classe.isNull() || classe.toString().trimmed().isEmpty();
        curva.Caption = semClasse ? QString() : QStringLiteral("Curva ");
        semValor.Caption = semClasse ? QStringLiteral("Sem valor") : QString();
    };
    Line(groupHeader, QStringLiteral("ppLine2"), 5.292);
    Label(groupHeader, QStringLiteral("ppLabel7"), QStringLiteral("Fornecedor "), 1.058, 5.821, 16.669, 3.440, plain8,
          TAlignment::Right);
    Label(groupHeader, QStringLiteral("ppLabel3"), QStringLiteral("Razão Social "), 19.579, 5.821, 17.463, 3.440,
          plain8, TAlignment::Right);
    Label(groupHeader, QStringLiteral("ppLabel4"), QStringLiteral(" Valor Total "), 141.817, 5.821, 15.081, 3.440,
          plain8, TAlignment::Right);
    Label(groupHeader, QStringLiteral("ppLabel5"), QStringLiteral(" Participação (%) "), 159.492, 5.821, 22.013,
          3.528, plain8, TAlignment::Right);
    Label(groupHeader, QStringLiteral("ppLabel6"), QStringLiteral(" Curva(%) "), 184.044, 5.821, 13.335, 3.528,
          plain8, TAlignment::Right);
    Line(groupHeader, QStringLiteral("ppLine4"), 9.260);

    report::TBand &detail = r->Detail();
    detail.Height = 4.233;
    DBText(detail, QStringLiteral("ppDBText1"), QStringLiteral("CODIGO_FORNECEDOR"), 1.323, 0.529, 15.610, 3.440,
           plain8, TAlignment::Right);
    DBText(detail, QStringLiteral("ppDBText2"), QStringLiteral("RAZAO_SOCIAL"), 19.579, 0.529, 106.363, 3.440, plain8);
    DBText(detail, QStringLiteral("ppDBText3"), QStringLiteral("TOTAL_FORNECEDOR"), 126.736, 0.529, 29.633, 3.440,
           plain8, TAlignment::Right, kNumberFormat);
    DBText(detail, QStringLiteral("ppDBText4"), QStringLiteral("PART"), 165.365, 0.529, 15.610, 3.704, plain8,
           TAlignment::Right, kNumberFormat);
    DBText(detail, QStringLiteral("ppDBText5"), QStringLiteral("CURVA"), 184.415, 0.529, 12.435, 3.440, plain8,
           TAlignment::Right, kNumberFormat);

    report::TBand &groupFooter = group.Footer;
    groupFooter.Height = 7.408;
    Line(groupFooter, QStringLiteral("ppLine5"), 0);
    Label(groupFooter, QStringLiteral("ppLabel8"), QStringLiteral("SubTotal "), 5.821, 0.265, 11.906, 3.440, plain8,
          TAlignment::Right);
    auto &subtotal = Place<report::TDBCalc>(groupFooter, QStringLiteral("ppDBCalc1"), 124.619, 0.265, 31.750, 3.440);
    subtotal.DataField = QStringLiteral("TOTAL_FORNECEDOR");
    subtotal.DisplayFormat = kNumberFormat;
    // the values of the group without a value are unknown, not zero
    subtotal.NullText = QStringLiteral("–");
    subtotal.ResetGroup = &group;
    subtotal.Font = plain8;
    subtotal.Alignment = TAlignment::Right;

    report::TBand &summary = r->Summary();
    summary.Height = 4.233;
    Line(summary, QStringLiteral("ppLine8"), 0);
    Label(summary, QStringLiteral("ppLabel10"), QStringLiteral(" Total "), 9.790, 0.265, 7.938, 3.440, plain8,
          TAlignment::Right);
    DBText(summary, QStringLiteral("ppDBText8"), QStringLiteral("TOTAL"), 125.677, 0.265, 30.692, 3.440, plain8,
           TAlignment::Right, kNumberFormat);

    report::TBand &footer = r->PageFooter();
    footer.Height = 3.704;
    Line(footer, QStringLiteral("ppLine6"), 0);
    Label(footer, QStringLiteral("ppLabel9"), QStringLiteral("Orvix - Sistemas Corporativos"), 0.529, 0.445, 39.201,
          3.260, plain8);
    Label(footer, QStringLiteral("ppLabel17"), QStringLiteral("Usuário:"), 66.940, 0.529, 10.848, 3.175, plain8);
    // "Página n de m" grows to the left from the footer's right end: the user's name gives up
    // 8 mm so that the emission date and time end before a page text of three-digit numbers.
    // It starts a space's width after the label's text also on the screen, whose whole-pixel
    // font sizes draw "Usuário:" about 3 % wider than on paper ("Usuário:ORVIX" before).
    DBText(footer, QStringLiteral("ppDBText7"), QStringLiteral("USUARIO"), 78.750, 0.529, 52.156, 3.440, plain8);
    Label(footer, QStringLiteral("ppLabel16"), QStringLiteral("Emissão:"), 133.288, 0.529, 11.642, 3.175, plain8);
    auto &issued = Place<report::TSystemVariable>(footer, QStringLiteral("ppSystemVariable2"), 145.723, 0.529,
                                                  24.342, 3.175);
    issued.VarType = report::TVarType::PrintDateTime;
    issued.Font = plain8;
    auto &page = Place<report::TSystemVariable>(footer, QStringLiteral("ppSystemVariable1"), 182.827, 0.529, 11.176,
                                                3.260);
    page.VarType = report::TVarType::PageNoDesc;
    page.Font = plain8;

    AdicionarPaginaResumo(*r, pipeline);
    return r;
}

void EscreverCabecalho(report::TReport &report, const QString &empresa, const QString &dataInicial,
                       const QString &dataFinal, const QString &curvaA, const QString &curvaB)
{
    auto caption = [&](const char *name, const QString &text) {
        if (auto *label = static_cast<report::TLabel *>(report.FindElement(QString::fromLatin1(name))))
            label->Caption = text;
    };
    caption("lbCodEmp", empresa);
    caption("lbDataInicial", dataInicial + QStringLiteral(" a"));
    caption("lbDataFinal", dataFinal);
    caption("pplbCurva", QStringLiteral("A ") + curvaA + QStringLiteral("% , B ") + curvaB + QStringLiteral("%"));
}

TF_RCurvaABC_Fornecedor::TF_RCurvaABC_Fornecedor(QWidget *owner) : TF_Print_Form(owner)
{
    setObjectName(QStringLiteral("F_RCurvaABC_Fornecedor"));
    SetCaption(QStringLiteral("Curva ABC de Fornecedores"));
    SetClientSize(478, 186);

    RegisterHandler(QStringLiteral("ppReport1BeforePrint"), [this](QObject *s) { ppReport1BeforePrint(s); });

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
    // A date edit takes any possible date; a year such as 0120 is a slip of the keyboard, and
    // the report would run for nineteen centuries without saying so.
    for (forms::TDateEdit *data : {EdtDataInicial, EdtDataFinal}) {
        const QDate dia = data->Date();
        if (!dia.isValid() || dia.year() < kPrimeiroAno || dia.year() > kUltimoAno) {
            SetActiveControl(data);
            app::ShowMessage(dia.isValid() ? MsgAnoForaDoPeriodo(data->DisplayName, dia.year())
                                           : forms::TDateEdit::InvalidDateMessage(data->DisplayName, data->Text()));
            app::Abort();
        }
    }
    const double a = static_cast<double>(EdtCurvaA->Value());
    const double b = static_cast<double>(EdtCurvaB->Value());
    if (a > b) {
        SetActiveControl(EdtCurvaA);
        app::ShowMessage(kMsgCurvaAMaiorQueB);
        app::Abort();
    }
    iConsiderarRede = ck_considerar_rede->isChecked() ? 1 : 0;
    if (q_Relatorio->Active())
        q_Relatorio->Close();
    BindRanking(*q_Relatorio, Q_Empresa->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat(),
                EdtDataInicial->Date(), EdtDataFinal->Date(), a, b);
    q_Relatorio->Open();
    if (a > 100 || b > 100) {
        SetActiveControl(EdtCurvaA);
        app::ShowMessage(kMsgCurvaAcimaDe100);
        app::Abort();
    }
    EscreverCabecalho(*ppReport1, Q_Empresa->FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString(),
                      EdtDataInicial->Text(), EdtDataFinal->Text(), EdtCurvaA->text(), EdtCurvaB->text());
    if (TParametrosCurva *resumo = ParametrosResumo(*ppReport1))
        *resumo = {Q_Empresa->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat(), EdtDataInicial->Date(),
                   EdtDataFinal->Date(), a, b, iConsiderarRede != 0, false};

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
        F_Preview->Execute(*ppReport1);
    } else {
        ppReport1->DeviceType = QStringLiteral("Printer");
        report::Print(*ppReport1);
    }
}

void TF_RCurvaABC_Fornecedor::ppReport1BeforePrint(QObject *)
{
    LogoAndNetwork(*ppReport1, iConsiderarRede);
}

QWidget *CriarJanelaCurvaABC(QWidget *owner)
{
    return forms::CreateForm<TF_RCurvaABC_Fornecedor>(owner);
}

void WriteReportPdf(const QString &fileName, int codigoEmpresa, const QDate &dataInicial, const QDate &dataFinal,
                    double curvaA, double curvaB, bool considerarRede, bool compararAnterior)
{
    if (curvaA > curvaB)
        throw std::runtime_error(kMsgCurvaAMaiorQueB.toStdString());
    db::TQuery empresas;
    empresas.SQL = SqlEmpresa();
    empresas.Open();
    QString empresa;
    bool found = false;
    for (; !empresas.Eof() && !found; empresas.Next()) {
        if (empresas.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsInteger() == codigoEmpresa) {
            empresa = empresas.FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString();
            found = true;
        }
    }
    if (!found)
        throw std::runtime_error(QStringLiteral("Empresa %1 não está na lista de empresas do usuário.")
                                     .arg(codigoEmpresa)
                                     .toStdString());
    iConsiderarRede = considerarRede ? 1 : 0;
    db::TQuery relatorio;
    relatorio.SQL = SqlRelatorio();
    BindRanking(relatorio, codigoEmpresa, dataInicial, dataFinal, curvaA, curvaB);
    relatorio.Open();
    if (curvaA > 100 || curvaB > 100)
        throw std::runtime_error(kMsgCurvaAcimaDe100.toStdString());
    report::TDBPipeline pipeline(&relatorio);
    RelatorioCurvaABC(&pipeline, empresa, codigoEmpresa, dataInicial, dataFinal, curvaA, curvaB, considerarRede,
                      compararAnterior)
        ->PrintToPdf(fileName);
}

std::unique_ptr<report::TReport> RelatorioCurvaABC(report::TDataPipeline *rows, const QString &empresa,
                                                   int codigoEmpresa, const QDate &dataInicial, const QDate &dataFinal,
                                                   double curvaA, double curvaB, bool considerarRede,
                                                   bool compararAnterior)
{
    iConsiderarRede = considerarRede ? 1 : 0;
    std::unique_ptr<report::TReport> report = CriarRelatorioCurvaABC(rows);
    report->BeforePrint = [](report::TReport &r) { LogoAndNetwork(r, iConsiderarRede); };
    // The thresholds as a user types them: 80 shows as 80.
    EscreverCabecalho(*report, empresa, app::DateToStr(dataInicial), app::DateToStr(dataFinal),
                      app::FloatToStr(curvaA), app::FloatToStr(curvaB));
    if (TParametrosCurva *resumo = ParametrosResumo(*report))
        *resumo = {double(codigoEmpresa), dataInicial, dataFinal, curvaA, curvaB, considerarRede, compararAnterior};
    return report;
}
