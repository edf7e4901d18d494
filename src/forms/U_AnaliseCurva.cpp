/*
 * Shows a supplier ABC analysis: a Pareto chart, two threshold spin boxes, a per-class summary
 * table, concentration sentences and the supplier list. One TCurvaReclassificada holds the state
 * that every part reads. Each threshold change, whether typed or dragged on the chart, ends in
 * reclassificar, which reclassifies the curve, feeds the chart, rebuilds the class table and tells
 * the list model that its class column changed. The chart only emits which line moved and where,
 * and the window routes that into the spin boxes, whose bounds keep A no greater than B. Apply
 * emits both thresholds, and choosing a supplier emits its code and name.
 */
#include "U_AnaliseCurva.h"

#include "reports/ConcentracaoCurvaABC.h"

#include <QAbstractTableModel>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

// A press this close to a threshold line (in pixels) takes the line.
constexpr double kAlcanceDaLinha = 6.0;

// Formats a value in the user's locale with two decimals.
QString numero(double v)
{
    return QLocale().toString(v, 'f', 2);
}

// Formats a share in the user's locale with one decimal, followed by " %".
QString percentual(double v)
{
    return QLocale().toString(v, 'f', 1) + QStringLiteral(" %");
}

// The suppliers with their values, shares and classes, in the ranking's order; only the class
// column changes when the thresholds do.
class TModeloFornecedores : public QAbstractTableModel {
public:
    // Holds a reference, so the curve must outlive the model; the window owns both, and its
    // destructor detaches the view first.
    explicit TModeloFornecedores(const TCurvaReclassificada &curva) : m_curva(curva) {}

    enum Coluna { Codigo, RazaoSocial, Valor, Part, Curva, Classe, Colunas };

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A flat table: any valid parent has no children.
        return parent.isValid() ? 0 : int(m_curva.Linhas().size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : Colunas; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        // The name and class columns align left; all the numeric columns align right.
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(index.column() == RazaoSocial || index.column() == Classe
                                           ? Qt::AlignLeft | Qt::AlignVCenter
                                           : Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        const TLinhaCurva &l = m_curva.Linhas()[size_t(index.row())];
        switch (index.column()) {
        case Codigo:
            return l.Codigo;
        case RazaoSocial:
            return l.RazaoSocial;
        case Valor:
            // A supplier without a total shows an empty value and share, and "Sem valor" as its
            // class.
            return l.Total ? numero(*l.Total) : QString();
        case Part:
            return l.Total ? numero(l.Part) : QString();
        case Curva:
            // The curve column depends on the matching entry of Participacoes, not on the
            // supplier's total.
            return m_curva.Participacoes()[size_t(index.row())].Curva ? numero(l.Curva) : QString();
        case Classe:
            return l.Total ? l.Abc : QStringLiteral("Sem valor");
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        static const QString titulos[] = {QStringLiteral("Fornecedor"),       QStringLiteral("Razão Social"),
                                          QStringLiteral("Valor Total"),      QStringLiteral("Participação (%)"),
                                          QStringLiteral("Curva (%)"),        QStringLiteral("Classe")};
        // A section outside the six titles yields an empty variant.
        return section >= 0 && section < Colunas ? titulos[section] : QVariant();
    }

    void classesMudaram()
    {
        // With no rows, nothing is emitted, since index(0, Classe) would be invalid.
        if (rowCount() > 0)
            emit dataChanged(index(0, Classe), index(rowCount() - 1, Classe), {Qt::DisplayRole});
    }

private:
    const TCurvaReclassificada &m_curva;
};

// Enter (or keypad Enter) in the supplier list chooses the current supplier; the key goes no
// further, so no button of the window takes it.
class TEnterNaLista : public QObject {
public:
    // Parented to the list, so the filter is deleted together with it.
    TEnterNaLista(QTableView *lista, std::function<void(int linha)> escolher)
        : QObject(lista), m_lista(lista), m_escolher(std::move(escolher))
    {
        lista->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto *tecla = static_cast<QKeyEvent *>(event);
        const bool enter = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
        // Enter combined with any modifier other than the keypad flag, such as Ctrl+Enter, passes
        // on untouched.
        if (!enter || (tecla->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return QObject::eventFilter(watched, event);
        if (m_lista->currentIndex().isValid())
            m_escolher(m_lista->currentIndex().row());
        // A plain Enter is always consumed, even when there is no current row to choose.
        return true;
    }

private:
    QTableView *m_lista;
    std::function<void(int linha)> m_escolher;
};

} // namespace

// ---- The chart ----

TGraficoPareto::TGraficoPareto(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GraficoPareto"));
    setMouseTracking(true);
    setMinimumSize(420, 260);
}

void TGraficoPareto::SetDados(const report::TParetoData &dados)
{
    m_dados = dados;
    update();
}

report::TChartGeometry TGraficoPareto::geometria() const
{
    // These are pixels per millimetre, since the chart geometry works in millimetres; e.g. 96 dpi
    // gives about 3.78. The drawing area is inset 2 mm on every side.
    const double sx = logicalDpiX() / 25.4, sy = logicalDpiY() / 25.4;
    return report::ChartGeometry(m_dados, QRectF(2, 2, width() / sx - 4, height() / sy - 4), report::ArialFont(8));
}

double TGraficoPareto::percentualEm(double yPixels) const
{
    const QRectF plot = geometria().Plot;
    const double yMm = yPixels / (logicalDpiY() / 25.4);
    // Measures from the plot's bottom as a share of its height; e.g. bottom at 60 mm, height 50 mm
    // and a pointer at 35 mm give 50 %. A plot of zero height yields 0.
    const double p = plot.height() > 0 ? (plot.bottom() - yMm) / plot.height() * 100.0 : 0.0;
    // the thresholds are typed with two decimals; the line gives no finer value
    return std::round(std::clamp(p, 0.0, 100.0) * 100.0) / 100.0;
}

int TGraficoPareto::YDoLimiar(double percentual) const
{
    const QRectF plot = geometria().Plot;
    // The inverse of percentualEm: it maps a percentage to the nearest pixel row of its line.
    return int(std::lround((plot.bottom() - percentual / 100.0 * plot.height()) * (logicalDpiY() / 25.4)));
}

int TGraficoPareto::linhaPerto(double yPixels) const
{
    // Returns 0 for line A, 1 for line B, or -1 when neither line is within kAlcanceDaLinha
    // pixels.
    const double a = std::abs(YDoLimiar(m_dados.ThresholdA) - yPixels);
    const double b = std::abs(YDoLimiar(m_dados.ThresholdB) - yPixels);
    if (std::min(a, b) > kAlcanceDaLinha)
        return -1;
    if (a != b)
        return a < b ? 0 : 1;
    // lines on top of each other: a press above them raises B, one below lowers A
    return yPixels <= YDoLimiar(m_dados.ThresholdB) ? 1 : 0;
}

void TGraficoPareto::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    const QFont fonte = report::ArialFont(8);
    report::PaintChart(geometria(), p, logicalDpiX() / 25.4, logicalDpiY() / 25.4, fonte,
                       [&p](const QPointF &at, const QString &texto, const QFont &font) {
                           p.setFont(font);
                           p.setPen(Qt::black);
                           p.drawText(at, texto);
                       });
}

void TGraficoPareto::mousePressEvent(QMouseEvent *event)
{
    // Only a left press can start a drag; any other button leaves no line taken.
    m_arrastando = event->button() == Qt::LeftButton ? linhaPerto(event->position().y()) : -1;
    event->accept();
}

void TGraficoPareto::mouseMoveEvent(QMouseEvent *event)
{
    if (m_arrastando < 0) {
        // While nothing is being dragged, the cursor turns into a vertical resize over either
        // line.
        setCursor(linhaPerto(event->position().y()) >= 0 ? Qt::SizeVerCursor : Qt::ArrowCursor);
        return;
    }
    // Every move during a drag emits the new percentage; the spin box it lands in clamps the value
    // to its bounds, so dragging A past B stops at B.
    emit LimiarArrastado(m_arrastando, percentualEm(event->position().y()));
}

void TGraficoPareto::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_arrastando >= 0 && event->button() == Qt::LeftButton) {
        // Only the left button's release emits the final position and ends the drag; releasing
        // another button leaves the drag running.
        emit LimiarArrastado(m_arrastando, percentualEm(event->position().y()));
        m_arrastando = -1;
    }
}

// ---- The window ----

TF_AnaliseCurva::TF_AnaliseCurva(std::vector<TValorFornecedor> fornecedores, double curvaA, double curvaB,
                                 QWidget *owner)
    : forms::TForm(owner), m_curva(std::move(fornecedores), curvaA, curvaB)
{
    setObjectName(QStringLiteral("F_AnaliseCurva"));
    setWindowTitle(QStringLiteral("Análise da Curva"));
    resize(1180, 720);

    GraficoPareto = new TGraficoPareto(this);

    auto limiar = [this](const QString &nome, double valor) {
        auto *edit = new QDoubleSpinBox(this);
        edit->setObjectName(nome);
        edit->setDecimals(2);
        edit->setRange(0, 100);
        edit->setSuffix(QStringLiteral(" %"));
        edit->setValue(valor);
        return edit;
    };
    EdtCurvaA = limiar(QStringLiteral("EdtCurvaA"), curvaA);
    EdtCurvaB = limiar(QStringLiteral("EdtCurvaB"), curvaB);
    // A never above B: each bounds the other
    EdtCurvaA->setMaximum(std::max(EdtCurvaB->value(), EdtCurvaA->value()));
    EdtCurvaB->setMinimum(EdtCurvaA->value());

    GridClasses = new QTableWidget(0, 5, this);
    GridClasses->setObjectName(QStringLiteral("GridClasses"));
    GridClasses->setHorizontalHeaderLabels({QStringLiteral("Classe"), QStringLiteral("Fornecedores"),
                                            QStringLiteral("% Fornecedores"), QStringLiteral("Valor"),
                                            QStringLiteral("% do Valor")});
    GridClasses->verticalHeader()->hide();
    GridClasses->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridClasses->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    GridClasses->verticalHeader()->setDefaultSectionSize(GridClasses->fontMetrics().height() + 6);
    GridClasses->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    lbConcentracao = new QLabel(this);
    lbConcentracao->setObjectName(QStringLiteral("lbConcentracao"));
    {
        // The concentration measures come from the suppliers alone and do not depend on the
        // thresholds, so they are worked out once; any empty sentence is left out.
        const TConcentracao c = Concentracao(m_curva.Fornecedores());
        QStringList linhas;
        for (const QString &frase : {FraseConcentracao80(c), FraseHhi(c), FraseGini(c)})
            if (!frase.isEmpty())
                linhas << frase;
        if (c.FornecedoresSemValor > 0)
            linhas << QStringLiteral("Fornecedores sem valor, fora destas medidas: %1")
                          .arg(QLocale().toString(c.FornecedoresSemValor));
        lbConcentracao->setText(linhas.join(QLatin1Char('\n')));
    }

    // The model is created before the view so its header titles can size the columns; afterwards
    // the window keeps it in m_modelo rather than giving it a parent.
    auto modelo = std::make_unique<TModeloFornecedores>(m_curva);
    GridFornecedores = new QTableView(this);
    GridFornecedores->setObjectName(QStringLiteral("GridFornecedores"));
    GridFornecedores->setModel(modelo.get());
    GridFornecedores->verticalHeader()->hide();
    GridFornecedores->verticalHeader()->setDefaultSectionSize(GridFornecedores->fontMetrics().height() + 4);
    GridFornecedores->setSelectionBehavior(QAbstractItemView::SelectRows);
    {
        // widths from sample texts: measuring every row's contents would scan every supplier
        QHeaderView *cabecalho = GridFornecedores->horizontalHeader();
        const QFontMetrics fm = GridFornecedores->fontMetrics();
        auto largura = [&](int coluna, const QString &amostra) {
            const QString titulo = modelo->headerData(coluna, Qt::Horizontal, Qt::DisplayRole).toString();
            // Each column is made as wide as the wider of its sample text and its title, plus 16
            // pixels.
            cabecalho->resizeSection(coluna, std::max(fm.horizontalAdvance(amostra), fm.horizontalAdvance(titulo)) + 16);
        };
        largura(TModeloFornecedores::Codigo, QStringLiteral("000000"));
        largura(TModeloFornecedores::Valor, QStringLiteral("00.000.000,00"));
        largura(TModeloFornecedores::Part, QStringLiteral("000,00"));
        largura(TModeloFornecedores::Curva, QStringLiteral("000,00"));
        largura(TModeloFornecedores::Classe, QStringLiteral("Sem valor"));
        cabecalho->setSectionResizeMode(TModeloFornecedores::RazaoSocial, QHeaderView::Stretch);
    }
    m_modelo = std::move(modelo);

    B_Aplicar = new QPushButton(QStringLiteral("&Aplicar"), this);
    B_Aplicar->setObjectName(QStringLiteral("B_Aplicar"));
    B_Fechar = new QPushButton(QStringLiteral("&Fechar"), this);
    B_Fechar->setObjectName(QStringLiteral("B_Fechar"));

    auto *limiares = new QHBoxLayout;
    limiares->addWidget(new QLabel(QStringLiteral("Curva A:"), this));
    limiares->addWidget(EdtCurvaA);
    limiares->addSpacing(12);
    limiares->addWidget(new QLabel(QStringLiteral("Curva B:"), this));
    limiares->addWidget(EdtCurvaB);
    limiares->addStretch();

    auto *esquerda = new QVBoxLayout;
    esquerda->addWidget(GraficoPareto, 3);
    esquerda->addLayout(limiares);
    esquerda->addWidget(GridClasses);
    esquerda->addWidget(lbConcentracao);

    auto *conteudo = new QHBoxLayout;
    conteudo->addLayout(esquerda, 5);
    conteudo->addWidget(GridFornecedores, 6);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(B_Aplicar);
    botoes->addWidget(B_Fechar);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(conteudo, 1);
    layout->addLayout(botoes);

    // Each spin box moves the other's bound before reclassifying, so A can never be set above B or
    // B below A.
    connect(EdtCurvaA, &QDoubleSpinBox::valueChanged, this, [this](double a) {
        EdtCurvaB->setMinimum(a);
        reclassificar();
    });
    connect(EdtCurvaB, &QDoubleSpinBox::valueChanged, this, [this](double b) {
        EdtCurvaA->setMaximum(b);
        reclassificar();
    });
    connect(GraficoPareto, &TGraficoPareto::LimiarArrastado, this, [this](int linha, double percentual) {
        (linha == 0 ? EdtCurvaA : EdtCurvaB)->setValue(percentual);
    });
    connect(B_Aplicar, &QPushButton::clicked, this,
            [this] { emit LimiaresAplicados(EdtCurvaA->value(), EdtCurvaB->value()); });
    // Closing the window counts as a rejection, so the window emits no thresholds.
    connect(B_Fechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(GridFornecedores, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.isValid())
            escolherFornecedor(i.row());
    });
    new TEnterNaLista(GridFornecedores, [this](int linha) { escolherFornecedor(linha); });

    // Runs once at the start so the chart, the class table and the class column are filled before
    // the window is shown.
    reclassificar();
}

TF_AnaliseCurva::~TF_AnaliseCurva()
{
    // the list's view lets go of its model before the model goes
    GridFornecedores->setModel(nullptr);
}

void TF_AnaliseCurva::reclassificar()
{
    // Must run first, because the chart data and the class table are both read from the
    // reclassified curve.
    m_curva.Reclassificar(EdtCurvaA->value(), EdtCurvaB->value());
    GraficoPareto->SetDados(m_curva.Grafico());
    mostrarTabela();
    static_cast<TModeloFornecedores *>(m_modelo.get())->classesMudaram();
}

void TF_AnaliseCurva::escolherFornecedor(int linha)
{
    // Rejects a row outside the list, e.g. one from a stale index.
    if (linha < 0 || size_t(linha) >= m_curva.Linhas().size())
        return;
    const TLinhaCurva &l = m_curva.Linhas()[size_t(linha)];
    emit FornecedorEscolhido(l.Codigo, l.RazaoSocial);
}

void TF_AnaliseCurva::mostrarTabela()
{
    const TTabelaClasses &tabela = m_curva.Tabela();
    // Works on a copy so the total can be appended as the last row.
    std::vector<TLinhaClasse> linhas = tabela.Linhas;
    linhas.push_back(tabela.Total);
    GridClasses->setRowCount(int(linhas.size()));
    for (int r = 0; r < int(linhas.size()); ++r) {
        const TLinhaClasse &l = linhas[size_t(r)];
        // A class with an empty name is the row of suppliers without a value; its value columns
        // show a dash.
        const bool semValor = l.Classe.isEmpty();
        const QString celulas[] = {
            semValor ? QStringLiteral("Sem valor") : l.Classe,
            QLocale().toString(l.Fornecedores),
            percentual(l.PctFornecedores),
            semValor ? QStringLiteral("–") : numero(double(l.Centavos) / 100.0),
            semValor ? QStringLiteral("–") : percentual(l.PctValor),
        };
        for (int c = 0; c < 5; ++c) {
            // Cells are reused across calls and only created when missing, so a reclassification
            // just rewrites the texts.
            QTableWidgetItem *item = GridClasses->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
                GridClasses->setItem(r, c, item);
            }
            item->setText(celulas[c]);
        }
    }
    // every row in sight, the total included
    GridClasses->setFixedHeight(GridClasses->horizontalHeader()->sizeHint().height()
                                + GridClasses->verticalHeader()->length() + 2 * GridClasses->frameWidth());
}
