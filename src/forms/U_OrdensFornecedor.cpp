/*
 * Shows one supplier's purchase orders in a read-only grid, with a total line beneath it.
 * TModeloOrdens finds the order statement's fields by name once per result in BindResult, then
 * turns each row into display text: dates as dd/MM/yyyy and amounts in whole cents through
 * TextoCentavos. TGradeOrdens sets its column widths from sample texts each time the model resets.
 * TF_OrdensFornecedor owns the query and its data source. Abrir reads the total, rebinds and
 * reopens the query, then writes the total line. AbrirOrdensFornecedor runs all of this modally
 * and frees the window on return or on a throw.
 */
#include "U_OrdensFornecedor.h"

#include "reports/OrdensFornecedor.h"

#include "platform/app/FormatSettings.h"
#include "platform/db/Query.h"
#include "platform/forms/Grids.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Indexes into kCamposOrdem and into m_campos, which BindResult fills in kCamposOrdem's order, so
// these enumerators must stay in step with that array.
enum Campo { cAno, cNumero, cEmpresa, cEmissao, cAprovado, cFornecedorOrdem, cRazaoOrdem, cMatriz, cItens, cIpi, cFrete,
             cDesconto, cAcrescimo, cTotal };

// Accepts a date-time, a date, or text whose first ten characters, after trimming, read as
// yyyy-MM-dd, so "yyyy-MM-dd hh:mm" text also shows as dd/MM/yyyy.
QString textoData(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    QDate d;
    if (v.typeId() == QMetaType::QDateTime)
        d = v.toDateTime().date();
    else if (v.typeId() == QMetaType::QDate)
        d = v.toDate();
    else
        d = QDate::fromString(v.toString().trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
    // Text that does not parse as a date is shown as it came rather than blanked.
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : v.toString();
}

// A null field stays blank, so an order with no freight, for example, shows an empty cell rather
// than zero.
QString textoValor(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    return TextoCentavos(Centavos(v.toDouble()));
}

} // namespace

// Example: -123456 gives absoluto 123456, then "-" followed by the grouped 1234, the decimal
// separator and "56"; 5 gives "0", the separator and "05", because the cents are padded to two
// digits.
QString TextoCentavos(qint64 centavos)
{
    const bool negativo = centavos < 0;
    // The magnitude is taken in unsigned arithmetic, so even the most negative qint64 has one;
    // negating it as a signed value would overflow.
    const quint64 absoluto = negativo ? quint64(0) - quint64(centavos) : quint64(centavos);
    return (negativo ? QStringLiteral("-") : QString()) + app::GroupedInteger(qint64(absoluto / 100))
           + app::FormatSettings().DecimalSeparator + QStringLiteral("%1").arg(absoluto % 100, 2, 10, QLatin1Char('0'));
}

// ---- The grid ----

TModeloOrdens::TModeloOrdens(QObject *parent) : forms::TQueryRowsModel(parent)
{
}

int TModeloOrdens::columnCount(const QModelIndex &parent) const
{
    // Gives no columns for a child index, or while no result is open, so the grid is empty until
    // the first Open.
    return parent.isValid() || !ResultActive() ? 0 : NumColunas;
}

// Looks each name up once per result. A name the statement lacks is stored as -1, and its cells
// then come back null.
void TModeloOrdens::BindResult()
{
    m_campos.clear();
    for (const char *nome : kCamposOrdem)
        m_campos.push_back(int(ResultFields().indexOf(QString::fromLatin1(nome), 0)));
}

// Linear search by name over the parallel arrays. Before any BindResult, m_campos is empty and
// every field reads as null.
QVariant TModeloOrdens::valor(int row, const char *campo) const
{
    for (size_t i = 0; i < m_campos.size(); ++i)
        if (qstrcmp(kCamposOrdem[i], campo) == 0)
            return m_campos[i] < 0 ? QVariant() : Query()->ValueAt(row, m_campos[i]);
    return QVariant();
}

QVariant TModeloOrdens::data(const QModelIndex &index, int role) const
{
    // Guards against indexes beyond the current row and column counts, and against a missing
    // query.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount() || !Query())
        return QVariant();
    const int coluna = index.column();
    // Amounts and the company column are right aligned; every other column is left aligned.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(coluna >= Itens || coluna == Empresa ? Qt::AlignRight | Qt::AlignVCenter
                                                                        : Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    auto campo = [&](Campo c) { return valor(index.row(), kCamposOrdem[c]); };
    switch (coluna) {
    case Ordem:
        return TextoOrdem(campo(cAno).toInt(), campo(cNumero).toLongLong());
    case Emissao:
        return textoData(campo(cEmissao));
    case Aprovacao:
        return textoData(campo(cAprovado));
    case Empresa:
        return campo(cEmpresa).toString();
    case FornecedorOrdem:
        // Code and name joined with an en dash. Abrir hides this column unless
        // parametros.ConsiderarRede is set.
        return campo(cFornecedorOrdem).toString() + QStringLiteral(" – ") + campo(cRazaoOrdem).toString();
    case Itens:
        return textoValor(campo(cItens));
    case Ipi:
        return textoValor(campo(cIpi));
    case Frete:
        return textoValor(campo(cFrete));
    case Desconto:
        return textoValor(campo(cDesconto));
    case Acrescimo:
        return textoValor(campo(cAcrescimo));
    case Valor:
        return textoValor(campo(cTotal));
    default:
        return QVariant();
    }
}

QVariant TModeloOrdens::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    static const char *const titulos[] = {"Ordem",    "Emissão", "Aprovação", "Empresa",   "Fornecedor da ordem", "Itens",
                                          "IPI",      "Frete",   "Desconto",  "Acréscimo", "Valor da ordem"};
    // Titles are indexed by Coluna, eleven to match NumColunas; a section out of range gets empty
    // text.
    return section >= 0 && section < NumColunas ? QString::fromUtf8(titulos[section]) : QString();
}

TGradeOrdens::TGradeOrdens(QWidget *parent) : forms::TQueryView(parent, new TModeloOrdens)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // widths from sample texts: fitting to the contents would fetch every order; the columns
    // are made anew with each result
    connect(model(), &QAbstractItemModel::modelReset, this, [this] {
        // A reset to no result, with zero columns, leaves the widths alone.
        if (model()->columnCount() == 0)
            return;
        const QFontMetrics fm = fontMetrics();
        auto largura = [&](int coluna, const QString &amostra) {
            const QString titulo = model()->headerData(coluna, Qt::Horizontal, Qt::DisplayRole).toString();
            // Each column is as wide as the wider of its sample and its title, plus 16 pixels.
            horizontalHeader()->resizeSection(coluna,
                                              std::max(fm.horizontalAdvance(amostra), fm.horizontalAdvance(titulo)) + 16);
        };
        largura(TModeloOrdens::Ordem, QStringLiteral("0000/000000"));
        largura(TModeloOrdens::Emissao, QStringLiteral("00/00/0000"));
        largura(TModeloOrdens::Aprovacao, QStringLiteral("00/00/0000"));
        largura(TModeloOrdens::Empresa, QStringLiteral("00"));
        // Relies on Itens through Valor being contiguous in Coluna.
        for (int c = TModeloOrdens::Itens; c <= TModeloOrdens::Valor; ++c)
            largura(c, QStringLiteral("0.000.000,00"));
        // the supplier of each order takes the width the amounts leave
        horizontalHeader()->setSectionResizeMode(TModeloOrdens::FornecedorOrdem, QHeaderView::Stretch);
    });
}

// ---- The window ----

TF_OrdensFornecedor::TF_OrdensFornecedor(QWidget *owner) : forms::TForm(owner)
{
    setObjectName(QStringLiteral("F_OrdensFornecedor"));
    SetCaption(QStringLiteral("Ordens de compra"));
    resize(1180, 600);
    KeyPreview = true;
    // Zeroing the key before Close consumes Escape, so nothing else acts on it.
    OnKeyDown = [this](QObject *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Escape) {
            key = 0;
            Close();
        }
    };

    q_Ordens = std::make_unique<db::TQuery>();
    q_Ordens->SQL = SqlOrdensFornecedor();
    DS_Ordens = new forms::TDataSource(this);
    DS_Ordens->setObjectName(QStringLiteral("DS_Ordens"));
    DS_Ordens->SetDataSet(q_Ordens.get());

    GridOrdens = new TGradeOrdens(this);
    GridOrdens->setObjectName(QStringLiteral("GridOrdens"));
    GridOrdens->SetDataSource(DS_Ordens);

    lbTotal = new QLabel(this);
    lbTotal->setObjectName(QStringLiteral("lbTotal"));
    lbTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont negrito = lbTotal->font();
    negrito.setBold(true);
    lbTotal->setFont(negrito);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GridOrdens, 1);
    layout->addWidget(lbTotal);
}

// Members are destroyed before the base class deletes its child widgets, so the owned query dies
// before the grid and the data source. Both links are cut first, so neither holds a dead query.
TF_OrdensFornecedor::~TF_OrdensFornecedor()
{
    GridOrdens->SetDataSource(nullptr);
    DS_Ordens->SetDataSet(nullptr);
}

void TF_OrdensFornecedor::Abrir(const TParametrosCurva &parametros, const QString &codigoFornecedor,
                                const QString &razaoSocial)
{
    SetCaption(QStringLiteral("Ordens de compra – %1").arg(razaoSocial));
    // The total comes from its own statement rather than from summing the grid, which fetches rows
    // only as they are shown.
    const TTotalOrdens total = ConsultarTotalOrdens(parametros, codigoFornecedor);
    // Closed before rebinding, so the parameters never change on an open query.
    q_Ordens->Close();
    BindOrdensFornecedor(*q_Ordens, parametros, codigoFornecedor);
    q_Ordens->Open();
    GridOrdens->setColumnHidden(TModeloOrdens::FornecedorOrdem, !parametros.ConsiderarRede);

    // Singular or plural for the count. A note on orders without value is added only when there
    // are any.
    QString texto = total.Ordens == 1 ? QStringLiteral("1 ordem") : QStringLiteral("%1 ordens").arg(total.Ordens);
    if (total.OrdensSemValor > 0)
        texto += total.OrdensSemValor == 1
                     ? QStringLiteral(" (1 sem valor: frete, desconto ou acréscimo em branco)")
                     : QStringLiteral(" (%1 sem valor: frete, desconto ou acréscimo em branco)").arg(total.OrdensSemValor);
    // An empty total optional reads "sem valor" rather than a zero amount.
    texto += QStringLiteral("    Total: ")
             + (total.Centavos ? TextoCentavos(*total.Centavos) : QStringLiteral("sem valor"));
    lbTotal->setText(texto);
}

void AbrirOrdensFornecedor(QWidget *owner, const TParametrosCurva &parametros, const QString &codigoFornecedor,
                           const QString &razaoSocial)
{
    // The deleter releases the window through forms::Free rather than delete, also when Abrir or
    // ShowModal throws.
    struct Liberar {
        void operator()(TF_OrdensFornecedor *f) const { forms::Free(f); }
    };
    std::unique_ptr<TF_OrdensFornecedor, Liberar> janela(forms::CreateForm<TF_OrdensFornecedor>(owner));
    janela->Abrir(parametros, codigoFornecedor, razaoSocial);
    janela->ShowModal();
}
