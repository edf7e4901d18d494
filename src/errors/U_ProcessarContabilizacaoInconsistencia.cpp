/*
 * Lists the rows of the accounting inconsistency table in a read-only grid and prints them as a
 * report, both fed by the one query `Q_Inconsistencia`. The grid model reads cells by row number
 * and field name straight from the query. The report pipeline reads them through the query's
 * fields and turns dates into plain dates. The constructor builds the query, data source, print
 * button, grid and report, and wires handlers by name. It then opens the query and fills the grid
 * and the footer count; each later `dataChanged` from the data source refreshes both. `FormCreate`
 * stores the company and period texts that `RelatorioBeforePrint` copies into the page header, so
 * printing expects `FormCreate` to have run.
 */
#include "U_ProcessarContabilizacaoInconsistencia.h"

#include "platform/app/Application.h"
#include "platform/app/FormatSettings.h"
#include "data/U_ORVIX.h"
#include "platform/db/Query.h"
#include "platform/report/Printing.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace {

// An invalid value, such as text that neither date format in `data` could parse, shows as an empty
// cell instead of a made-up date; any time part is dropped.
QString FormatarData(const QDateTime &valor)
{
    return valor.isValid() ? app::DateToStr(valor.date()) : QString();
}

// The one width given to every line drawn by the report's line helper, so all four rules share the
// same length.
constexpr double kLinha = 202.142;

} // namespace

// ---- grid -------------------------------------------------------------------------------

TInconsistenciaGridModel::TInconsistenciaGridModel(db::TQuery *query, std::vector<Coluna> colunas, QObject *parent)
    : QAbstractTableModel(parent), m_query(query), m_colunas(std::move(colunas))
{
}

// The model does not watch the query, so this must be called after each open or reopen. The reset
// makes views drop their cached rows. A closed query gives zero rows, so the grid never reads a
// dataset that is not open.
void TInconsistenciaGridModel::Refresh()
{
    beginResetModel();
    m_rows = m_query->Active() ? m_query->RecordCount() : 0;
    endResetModel();
}

// A flat table: any valid parent has no children.
int TInconsistenciaGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TInconsistenciaGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_colunas.size());
}

// Each call looks up the column's field by name in the current query. A field the query lacks, a
// null value or any role other than display gives an empty cell.
QVariant TInconsistenciaGridModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || !m_query->Active())
        return {};
    const int field = m_query->FieldIndex(m_colunas[static_cast<size_t>(index.column())].field);
    if (field < 0)
        return {};
    const QVariant value = m_query->ValueAt(index.row(), field);
    if (value.isNull())
        return {};
    // The raw value is read as text, first as a full timestamp. If that fails, its first ten
    // characters are read as a date at midnight, so a value with no time part still shows its day.
    if (m_query->Fields(field).DataType() == db::FieldType::DateTime) {
        // the raw value of the row, read the way the field reads it
        QDateTime when = QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!when.isValid())
            when = QDateTime(QDate::fromString(value.toString().left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        return FormatarData(when);
    }
    // Doubles keep up to 15 significant digits, so a sum such as 0.1 + 0.2 shows as 0.3 and not
    // with its binary tail; very large or small values switch to exponent form.
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value;
}

QVariant TInconsistenciaGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the horizontal header has captions; row numbers are hidden by the view anyway.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_colunas[static_cast<size_t>(section)].caption;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags TInconsistenciaGridModel::flags(const QModelIndex &index) const
{
    // No `ItemIsEditable` flag, which matches the view's `NoEditTriggers`: the grid can select
    // rows but never change them.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant TInconsistenciaPipeline::Value(int fieldIndex) const
{
    // A non-null date-time field reaches the report as a `QDate`, dropping its time. Null dates
    // and every other type take the base pipeline's path.
    const db::TField field = DataSource->Fields(fieldIndex);
    if (field.DataType() == db::FieldType::DateTime && !field.IsNull())
        return QVariant(field.AsDateTime().date());
    return report::TDBPipeline::Value(fieldIndex);
}

// ---- window -----------------------------------------------------------------------------

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget *owner)
    : TF_Single_Form5(owner), Q_Inconsistencia(std::make_unique<db::TQuery>(QStringLiteral("Data_Base")))
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    SetCaption(QStringLiteral("Inconsistências Contábeis"));
    SetClientSize(885, 560);
    SetBorderStyle(forms::TBorderStyle::bsSizeable);
    SetBorderIcons(true, true);
    Position = forms::TPosition::poScreenCenter;

    RegisterHandler(QStringLiteral("FormCreate"), [this](QObject *s) { FormCreate(s); });
    RegisterHandler(QStringLiteral("FormShow"), [this](QObject *s) { FormShow(s); });
    RegisterHandler(QStringLiteral("B_ImprimeClick"), [this](QObject *s) { B_ImprimeClick(s); });
    RegisterHandler(QStringLiteral("RelatorioBeforePrint"), [this](QObject *s) { RelatorioBeforePrint(s); });

    // The grid shows `descricao`, the first 250 characters of the error text, while the report
    // prints the whole `descricao_erro`. Rows come ordered by date, then by kind.
    Q_Inconsistencia->SQL << QStringLiteral("select i.*,") << QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao")
                          << QStringLiteral("  from orvix_fis.inconsistencia_contabilizacao i")
                          << QStringLiteral("order by i.data,") << QStringLiteral("         i.especie")
                          << QStringLiteral(" ");
    // The data source is the link whose `dataChanged` refreshes the grid; the destructor detaches
    // it from the query.
    DS_Inconsistencia = new forms::TDataSource(this);
    DS_Inconsistencia->setObjectName(QStringLiteral("DS_Inconsistencia"));
    DS_Inconsistencia->SetDataSet(Q_Inconsistencia.get());

    // The base constructors already put the spacer and the leave button on the tool bar, so the
    // divider and the print button come after them.
    ToolButton1 = ToolBar1->AddDivider(9, QStringLiteral("ToolButton1"));
    B_Imprime = new forms::TSpeedButton(ToolBar1);
    B_Imprime->setObjectName(QStringLiteral("B_Imprime"));
    B_Imprime->resize(65, 26);
    B_Imprime->SetCaption(QStringLiteral("&Imprime"));
    B_Imprime->SetHint(QStringLiteral("Imprimir o relatório"));
    B_Imprime->SetGlyphAbove(true);
    forms::SetFont(B_Imprime, QStringLiteral("MS Sans Serif"), 8, true, forms::clNavy);
    ToolBar1->AddControl(B_Imprime);
    // The name must match the registration above, since `Handler` looks it up by that name.
    B_Imprime->OnClick = Handler(QStringLiteral("B_ImprimeClick"));

    cxGrid1 = new QWidget(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    auto *layout = new QVBoxLayout(cxGrid1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    cxGrid1DBTableView1 = new QTableView(cxGrid1);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    // Each entry holds an object name, a caption, a query field and a width. The description's
    // width of 0 skips `setColumnWidth` below, and as the last column it takes the remaining width
    // through `setStretchLastSection`.
    cxGrid1DBTableView1Model = new TInconsistenciaGridModel(
        Q_Inconsistencia.get(),
        {
            {QStringLiteral("cxGrid1DBTableView1CODIGO_EMPRESA"), QStringLiteral("Empresa"), QStringLiteral("CODIGO_EMPRESA"), 76},
            {QStringLiteral("cxGrid1DBTableView1DATA"), QStringLiteral("Data"), QStringLiteral("DATA"), 74},
            {QStringLiteral("cxGrid1DBTableView1CHAVE"), QStringLiteral("Chave"), QStringLiteral("CHAVE"), 69},
            {QStringLiteral("cxGrid1DBTableView1ESPECIE"), QStringLiteral("Espécie"), QStringLiteral("ESPECIE"), 126},
            {QStringLiteral("cxGrid1DBTableView1DOCUMENTO"), QStringLiteral("Documento"), QStringLiteral("DOCUMENTO"), 146},
            {QStringLiteral("cxGrid1DBTableView1DESCRICAO"), QStringLiteral("Descrição"), QStringLiteral("DESCRICAO"), 0},
        },
        this);
    cxGrid1DBTableView1->setModel(cxGrid1DBTableView1Model);
    cxGrid1DBTableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1DBTableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1DBTableView1->verticalHeader()->hide();
    const auto &colunas = cxGrid1DBTableView1Model->Colunas();
    for (int c = 0; c < static_cast<int>(colunas.size()); ++c)
        if (colunas[static_cast<size_t>(c)].width > 0)
            cxGrid1DBTableView1->setColumnWidth(c, colunas[static_cast<size_t>(c)].width);
    cxGrid1DBTableView1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1DBTableView1Footer = new QLabel(cxGrid1);
    cxGrid1DBTableView1Footer->setObjectName(QStringLiteral("cxGrid1DBTableView1Footer"));
    cxGrid1DBTableView1Footer->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(cxGrid1DBTableView1);
    layout->addWidget(cxGrid1DBTableView1Footer);
    forms::SetAlign(cxGrid1, forms::TAlign::alClient);
    // Row count and footer total are refreshed together on each change, so the grid and the
    // "Total:" text always report the same number of rows.
    connect(DS_Inconsistencia, &forms::TDataSource::dataChanged, this, app::Guarded(this, [this] {
                cxGrid1DBTableView1Model->Refresh();
                cxGrid1DBTableView1Footer->setText(TotalRodape());
            }));

    Relatorio = new report::TReport(QStringLiteral("Relatorio"), this);
    // The report's pipeline reads the same query as the grid, so the printed list has the same
    // rows in the same order.
    Q_Relatorio.DataSource = Q_Inconsistencia.get();
    MontarRelatorio();
    // The named handler is fetched once, here, and called with the report as sender whenever the
    // report is about to print.
    Relatorio->BeforePrint = [this, handler = Handler(QStringLiteral("RelatorioBeforePrint"))](report::TReport &) {
        handler(Relatorio);
    };

    OnCreate = Handler(QStringLiteral("FormCreate"));
    OnShow = Handler(QStringLiteral("FormShow"));

    // the form description keeps the query open: it runs while the window is created
    Q_Inconsistencia->Open();
    cxGrid1DBTableView1Model->Refresh();
    cxGrid1DBTableView1Footer->setText(TotalRodape());
}

// Members are destroyed before the base class deletes child objects, so the query would be freed
// while the data source still pointed at it; detaching first avoids that.
TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    DS_Inconsistencia->SetDataSet(nullptr);
}

// Must run after `Relatorio` exists, because it sets `pplbEmpresa` and `pplbPeriodo`, which
// `RelatorioBeforePrint` writes to.
void TF_ProcessarContabilizacaoInconsistencia::MontarRelatorio()
{
    report::TReport &r = *Relatorio;
    r.DocumentName = QStringLiteral("Report");
    r.PaperSize = QSizeF(210.079, 296.863);
    r.Margins = QMarginsF(6.35, 6.35, 6.35, 19.05);
    r.DataPipeline = &Q_Relatorio;

    auto label = [](report::TBand &band, const QString &name, const QString &caption, double left, double top,
                    double width, const QFont &font, report::TAlignment align = report::TAlignment::Left) {
        auto &l = band.Add<report::TLabel>(name);
        l.Caption = caption;
        l.Left = left;
        l.Top = top;
        l.Width = width;
        // Converts the font's point size to millimetres (0.3528 mm per point) and adds a quarter
        // for spacing. For example, 9 pt gives 9 × 0.3528 × 1.25 ≈ 3.97 and 14 pt ≈ 6.17.
        l.Height = QFontInfo(font).pointSizeF() * 0.3528 * 1.25;
        l.Font = font;
        l.Alignment = align;
        return &l;
    };
    auto line = [](report::TBand &band, const QString &name, double left, double top) {
        auto &l = band.Add<report::TLine>(name);
        l.Left = left;
        l.Top = top;
        l.Width = kLinha;
        l.Height = 0.5;
        l.Weight = 0.75;
    };

    report::TBand &header = r.PageHeader();
    header.Height = 38.1;
    label(header, QStringLiteral("ppLabel1"), QStringLiteral("Relação Inconsistências Contabilização"), 99.748,
          11.377, 97.102, report::ArialFont(14, true), report::TAlignment::Right);
    line(header, QStringLiteral("ppLine1"), 0.265, 18.256);
    label(header, QStringLiteral("ppLabel2"), QStringLiteral("Empresa:"), 0.794, 20.638, 14.023, report::ArialFont(9, false, true));
    // Created with "-" as its caption. `RelatorioBeforePrint` replaces it, even with an empty text
    // if `FormCreate` never set one.
    pplbEmpresa = label(header, QStringLiteral("pplbEmpresa"), QStringLiteral("-"), 15.610, 20.638, 113.242,
                        report::ArialFont(9, false, true));
    label(header, QStringLiteral("ppLabel3"), QStringLiteral("Período:"), 2.117, 25.400, 12.700, report::ArialFont(9, false, true));
    pplbPeriodo = label(header, QStringLiteral("pplbPeriodo"), QStringLiteral("-"), 15.610, 25.400, 67.733,
                        report::ArialFont(9, false, true));
    line(header, QStringLiteral("ppLine2"), 0, 32.808);
    const struct { const char *caption; double left; double width; } titulos[] = {
        {"Empresa", 0.794, 12.0}, {"Data", 13.229, 16.9}, {"Chave", 40.217, 9.0},
        {"Espécie", 49.477, 36.0}, {"Documento", 86.519, 20.6}, {"Descrição", 107.950, 85.4},
    };
    // Continues the label numbering after `ppLabel1` to `ppLabel3`, so the six titles become
    // `ppLabel4` to `ppLabel9` and the footer's labels go on at 10.
    int n = 4;
    for (const auto &t : titulos)
        label(header, QStringLiteral("ppLabel%1").arg(n++), QString::fromUtf8(t.caption), t.left, 33.338, t.width, report::ArialFont(8));
    line(header, QStringLiteral("ppLine3"), 0, 37.306);

    report::TBand &detail = r.Detail();
    detail.Height = 3.704;
    const struct { const char *field; double left; double width; report::TAlignment align; } campos[] = {
        {"CODIGO_EMPRESA", 0.529, 11.113, report::TAlignment::Right},
        {"DATA", 13.229, 16.933, report::TAlignment::Left},
        {"CHAVE", 30.956, 17.463, report::TAlignment::Right},
        {"ESPECIE", 49.213, 35.983, report::TAlignment::Left},
        {"DOCUMENTO", 86.519, 20.638, report::TAlignment::Left},
        {"DESCRICAO_ERRO", 107.950, 85.461, report::TAlignment::Left},
    };
    for (const auto &c : campos) {
        auto &t = detail.Add<report::TDBText>(QStringLiteral("ppDBText_") + QString::fromLatin1(c.field));
        t.DataField = QString::fromLatin1(c.field);
        t.Left = c.left;
        t.Top = 0;
        t.Width = c.width;
        t.Height = 3.704;
        t.Font = report::ArialFont(8);
        t.Alignment = c.align;
        // The key and the description may be whole sentences: they wrap inside their column
        // (the key stays right-aligned) and the row grows with them.
        if (t.DataField == QStringLiteral("DESCRICAO_ERRO") || t.DataField == QStringLiteral("CHAVE")) {
            t.WordWrap = true;
            t.Stretch = true;
        }
    }

    report::TBand &footer = r.PageFooter();
    footer.Height = 5.027;
    line(footer, QStringLiteral("ppLine4"), 0, 0);
    label(footer, QStringLiteral("ppLabel10"), QStringLiteral("Orvix - Sistemas Corporativos - RB"), 0, 0.529, 60,
          report::ArialFont(9));
    label(footer, QStringLiteral("ppLabel11"), QStringLiteral("Emissão:"), 138.377, 0.529, 15, report::ArialFont(9));
    // The print date and page number are filled in by the report engine at print time, not by this
    // form.
    auto &data = footer.Add<report::TSystemVariable>(QStringLiteral("ppSystemVariable1"));
    data.VarType = report::TVarType::PrintDate;
    data.Left = 153.723;
    data.Top = 0.529;
    data.Width = 16.404;
    data.Height = 4;
    data.Font = report::ArialFont(9);
    label(footer, QStringLiteral("ppLabel12"), QStringLiteral("Pag.:"), 178.859, 0.529, 10, report::ArialFont(9));
    auto &pagina = footer.Add<report::TSystemVariable>(QStringLiteral("ppSystemVariable2"));
    pagina.VarType = report::TVarType::PageNo;
    pagina.Left = 194.998;
    pagina.Top = 0.529;
    pagina.Width = 1.852;
    pagina.Height = 4;
    pagina.Font = report::ArialFont(9);
    pagina.Alignment = report::TAlignment::Right;
    pagina.AutoSize = true;
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject *Sender)
{
    // The base handler runs first and lets pending events be processed before the texts are built.
    TF_Single_Form5::FormCreate(Sender);
    const double empresa = EmpresaAtual();
    sEmpresaContabil = NomeEmpresa(empresa);
    // Both ends of the period come from the same server date, so the text names one day twice, as
    // in "d a d". The two ends differ only if the server date changes between the two calls.
    const QString primeira = app::DateToStr(DaysToDateTime(DataHoraServidor()).date());
    const QString segunda = app::DateToStr(DaysToDateTime(DataHoraServidor()).date());
    sPeriodoContabil = primeira + QStringLiteral(" a ") + segunda;
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow(QObject *Sender)
{
    TF_Single_Form5::FormShow(Sender);
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject *)
{
    // The device is set on every click, so the print always goes to the printer whatever device
    // the report was left with.
    Relatorio->DeviceType = QStringLiteral("Printer");
    report::PrintToDevices(*Relatorio);
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(QObject *)
{
    // These copy the texts that `FormCreate` built into the header labels at each print.
    pplbEmpresa->Caption = sEmpresaContabil;
    pplbPeriodo->Caption = sPeriodoContabil;
}

QString TF_ProcessarContabilizacaoInconsistencia::TotalRodape() const
{
    // A closed query counts as zero rows. The number follows straight after "Total:" with no
    // space, grouped as `app::GroupedInteger` formats it.
    const qint64 linhas = Q_Inconsistencia->Active() ? Q_Inconsistencia->RecordCount() : 0;
    return QStringLiteral("Total:") + app::GroupedInteger(linhas);
}
