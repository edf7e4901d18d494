/*
 * Builds the supplier ABC curve report and its closing page "Resumo da Curva ABC", and works out
 * that page's figures: the class table, the Pareto chart's points, the concentration sentences,
 * the approved orders left out of the value and, on request, the class movement against the
 * previous period of the same length. The page's labels, parameters and data sources live in a
 * TPaginaResumo object, a child of the report that is found again by its name. The report reads
 * its rows through that object's collector, which keeps each row as it passes, and the closing
 * band's BeforePrint fills the page from those rows. Callers create the report with
 * CriarRelatorioCurvaABC, then write the header texts and ParametrosResumo before producing it.
 * WriteReportPdf and RelatorioCurvaABC do the same steps without a window.
 */
#include "U_RelatorioCurvaABC.h"

#include "ConcentracaoCurvaABC.h"
#include "data/U_ORVIX.h"
#include "platform/app/FormatSettings.h"
#include "platform/db/Query.h"
#include "platform/report/Chart.h"
#include "platform/report/Elements.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"

#include <QHash>
#include <QLocale>

#include <optional>
#include <stdexcept>
#include <tuple>

namespace {

// Positive and negative sections, each with a thousands separator and two decimals; a negative
// amount gets a leading minus sign.
const QString kNumberFormat = QStringLiteral("#,0.00;-#,0.00");

// Adds an element of type T to the band and sets its geometry in the report's units (millimetres
// here). The band owns the element, so the returned reference lives as long as the band does.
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

// A horizontal rule across the full printable width, 0.265 high and drawn 0.75 thick.
void Line(report::TBand &band, const QString &name, double top)
{
    auto &l = Place<report::TLine>(band, name, 0, top, report::kFullWidth, 0.265);
    l.Weight = 0.75;
}

// A percentage with one decimal, using the default QLocale's decimal separator, followed by a
// space and "%".
QString percentual(double v)
{
    return QLocale().toString(v, 'f', 1) + QStringLiteral(" %");
}

// An amount given in cents, turned into reais by Reais and printed with two decimals.
QString valor(qint64 centavos)
{
    return QLocale().toString(Reais(centavos), 'f', 2);
}

} // namespace

// ---- The closing page's figures ----

QString FraseClasse(const TLinhaClasse &linha)
{
    // An empty class name marks the suppliers without a value, which the page calls "Sem valor".
    const QString nome = linha.Classe.isEmpty() ? QStringLiteral("Sem valor") : linha.Classe;
    // Only exactly one supplier takes the singular, so zero suppliers read "0 fornecedores".
    const QString fornecedores = linha.Fornecedores == 1 ? QStringLiteral("fornecedor") : QStringLiteral("fornecedores");
    // For example, class A with 3 suppliers at 12.5 % of the suppliers and 80 % of the value reads
    // "A: 3 fornecedores (12.5 %) – 80.0 % do valor", with the locale's separators. The "Sem
    // valor" line ends after the parenthesis, because it has no share of the value.
    QString frase = QStringLiteral("%1: %2 %3 (%4)").arg(nome, QLocale().toString(linha.Fornecedores), fornecedores,
                                                       percentual(linha.PctFornecedores));
    if (!linha.Classe.isEmpty())
        frase += QStringLiteral(" – %1 do valor").arg(percentual(linha.PctValor));
    return frase;
}

// The chart gets one point per supplier that has a total, with its share, running share and class.
// Suppliers without a value are left out, so the point count can be smaller than the row count.
report::TParetoData DadosGrafico(const std::vector<TLinhaCurva> &linhas, double curvaA, double curvaB)
{
    report::TParetoData d;
    d.ThresholdA = curvaA;
    d.ThresholdB = curvaB;
    d.Points.reserve(linhas.size());
    for (const TLinhaCurva &l : linhas)
        if (l.Total)
            d.Points.push_back({l.Part, l.Curva, l.Abc});
    return d;
}

// Three wordings: none, exactly one order, or several orders with their count. Only the orders'
// item value is printed, in reais with two decimals.
QString TextoForaDoValor(const TForaDoValor &fora)
{
    if (fora.Ordens == 0)
        return QStringLiteral("Nenhuma ordem aprovada ficou fora do valor (frete, desconto ou acréscimo nulos).");
    const QString itens = QStringLiteral("R$ ") + QLocale().toString(fora.ValorItens, 'f', 2);
    if (fora.Ordens == 1)
        return QStringLiteral("1 ordem aprovada ficou fora do valor (frete, desconto ou acréscimo nulos): %1 em itens")
            .arg(itens);
    return QStringLiteral("%1 ordens aprovadas ficaram fora do valor (frete, desconto ou acréscimo nulos): %2 em itens")
        .arg(QLocale().toString(fora.Ordens), itens);
}

// ---- Class movement ----

std::pair<QDate, QDate> PeriodoAnterior(const QDate &dataInicial, const QDate &dataFinal)
{
    // The period's length counts both ends and is at least one day. A final date before the
    // initial one therefore gives a previous period of just the day before the start. For a 31-day
    // period, the result is the 31 days that end the day before the initial date.
    const qint64 dias = std::max<qint64>(1, dataInicial.daysTo(dataFinal) + 1);
    const QDate fim = dataInicial.addDays(-1);
    return {fim.addDays(-(dias - 1)), fim};
}

// Compares two rankings by supplier code. The result has one entry per current row in AbcAnterior
// and Movimento. Matriz is indexed [previous class][current class]: the kSemClasse row counts the
// new suppliers, and the kSemClasse column counts those that left. Sairam lists the suppliers that
// had a class before and are not listed now.
TComparacao Comparar(const std::vector<TLinhaCurva> &anterior, const std::vector<TLinhaCurva> &atual)
{
    // A supplier without a value has no class: it counts as absent from that period.
    auto classeDe = [](const TLinhaCurva &l) { return l.Total ? IndiceClasse(l.Abc) : kSemClasse; };
    // The previous period's class for each code, filled in a first pass so that duplicates are
    // merged before any lookup.
    QHash<QString, int> antes;
    antes.reserve(qsizetype(anterior.size()));
    for (const TLinhaCurva &l : anterior) {
        const int c = classeDe(l);
        // A supplier listed twice (two head offices of one name) keeps its best class.
        auto it = antes.find(l.Codigo);
        if (it == antes.end())
            antes.insert(l.Codigo, c);
        else
            *it = std::min(*it, c);
    }
    TComparacao r;
    r.AbcAnterior.reserve(atual.size());
    r.Movimento.reserve(atual.size());
    // Every code listed in the current period, with or without a value. The third pass uses it to
    // skip suppliers already counted here.
    QHash<QString, bool> presentes;
    presentes.reserve(qsizetype(atual.size()));
    for (const TLinhaCurva &l : atual) {
        presentes.insert(l.Codigo, true);
        const int depois = classeDe(l);
        // A code missing from the previous period counts as having had no class.
        const int c = antes.value(l.Codigo, kSemClasse);
        r.AbcAnterior.push_back(c == kSemClasse ? QString() : NomeClasse(c));
        // A supplier without a class in both periods is not counted in the matrix. Its movement
        // stays empty.
        if (c == kSemClasse && depois == kSemClasse) {
            r.Movimento.push_back(QString());
            continue;
        }
        // Kept suppliers also count here, on the diagonal. Their movement reads, for example,
        // "A→A", and a drop reads "A→B".
        ++r.Matriz[size_t(c)][size_t(depois)];
        if (c == kSemClasse)
            r.Movimento.push_back(QStringLiteral("novo"));
        else if (depois == kSemClasse)
            r.Movimento.push_back(QStringLiteral("saiu"));
        else
            r.Movimento.push_back(NomeClasse(c) + QStringLiteral("→") + NomeClasse(depois));
    }
    // A third pass over the previous rows finds the classed suppliers that are not listed at all
    // now. A supplier listed now without a value was already counted as "saiu" in the loop above,
    // so presentes keeps it from being counted twice.
    QHash<QString, bool> listados;
    for (const TLinhaCurva &l : anterior) {
        const int c = classeDe(l);
        if (c == kSemClasse || presentes.contains(l.Codigo) || listados.contains(l.Codigo))
            continue;
        listados.insert(l.Codigo, true);
        // The class used is the merged one from antes, not this row's own class, so a duplicated
        // code is counted once with its best class.
        ++r.Matriz[size_t(antes.value(l.Codigo))][kSemClasse];
        TLinhaCurva saiu = l;
        saiu.Abc = NomeClasse(antes.value(l.Codigo));
        r.Sairam.push_back(saiu);
    }
    return r;
}

// The comparison as plain text lines: a title with the previous period, a header, and one line per
// matrix row. The first column is left-aligned in 18 characters (the negative width given to arg),
// and the counts are right-aligned in 8.
QStringList TextoMatriz(const TComparacao &c)
{
    QStringList out;
    out << QStringLiteral("Movimentação de classe (anterior: %1 a %2)")
               .arg(c.InicioAnterior.toString(QStringLiteral("dd/MM/yyyy")), c.FimAnterior.toString(QStringLiteral("dd/MM/yyyy")));
    out << QStringLiteral("%1%2%3%4%5")
               .arg(QStringLiteral("Anterior \\ Atual"), -18)
               .arg(QStringLiteral("A"), 8)
               .arg(QStringLiteral("B"), 8)
               .arg(QStringLiteral("C"), 8)
               .arg(QStringLiteral("Saiu"), 8);
    for (int de = 0; de < 4; ++de) {
        // The kSemClasse row is labelled "Novo", because it holds the suppliers that had no class
        // before.
        QString linha = QStringLiteral("%1").arg(de == kSemClasse ? QStringLiteral("Novo") : NomeClasse(de), -18);
        for (int para = 0; para < 4; ++para)
            linha += QStringLiteral("%1").arg(de == kSemClasse && para == kSemClasse ? QString()
                                                                                     : QString::number(c.Matriz[size_t(de)][size_t(para)]),
                                            8);
        // A blank cell at the end of a line would leave only padding, which is removed here.
        while (linha.endsWith(u' '))
            linha.chop(1);
        out << linha;
    }
    return out;
}

// ---- The closing page ----

TFigurasResumo FigurasResumo(const std::vector<TLinhaCurva> &linhas)
{
    // The concentration starts empty. It stays empty only when the amounts overflow.
    TFigurasResumo figuras{TabelaClasses(linhas), std::nullopt};
    // the concentration reads the amounts alone: the codes and names are not copied for it
    std::vector<TValorFornecedor> valores(linhas.size());
    for (size_t i = 0; i < linhas.size(); ++i)
        if (linhas[i].Total)
            valores[i].Centavos = Centavos(*linhas[i].Total);
    try {
        figuras.Concentracao = Concentracao(valores);
    } catch (const std::overflow_error &) {
        // amounts beyond any purchase: no figures
    }
    return figuras;
}

namespace {

// Reads the rows through for the report and keeps what the summary needs of each.
class TColetorCurva : public report::TDataPipeline {
public:
    // Forwards every read to the source. It does not own the source; a null source reads as an
    // empty pipeline.
    explicit TColetorCurva(report::TDataPipeline *fonte) : m_fonte(fonte) {}

    // Rewinding starts a new production. The kept rows are cleared, and the six field positions
    // are looked up again by name. Next relies on these positions, so First must run before it.
    void First() override
    {
        m_linhas.clear();
        if (!m_fonte)
            return;
        m_fonte->First();
        for (size_t i = 0; i < m_campos.size(); ++i)
            m_campos[i] = m_fonte->FieldIndex(QString::fromLatin1(kCamposLinha[i]));
        colher();
    }
    // The rows as LinhaDe makes them of the source's rows, in their order, when the caller
    // already has them: they are then not made again as the rows are read.
    void Prontas(const std::vector<TLinhaCurva> *linhas) { m_prontas = linhas; }
    bool Eof() const override { return !m_fonte || m_fonte->Eof(); }
    void Next() override
    {
        m_fonte->Next();
        colher();
    }
    int FieldIndex(const QString &field) const override { return m_fonte ? m_fonte->FieldIndex(field) : -1; }
    QVariant Value(int fieldIndex) const override { return m_fonte->Value(fieldIndex); }

    const std::vector<TLinhaCurva> &Linhas() const { return m_prontas ? *m_prontas : m_linhas; }

private:
    // A field that the source lacks reads as a null QVariant, so LinhaDe receives a null for it.
    QVariant campo(size_t i) const { return m_campos[i] >= 0 ? m_fonte->Value(m_campos[i]) : QVariant(); }
    void colher()
    {
        // With ready-made rows nothing is kept, and Linhas returns the caller's vector instead.
        // Past the last row there is nothing to read.
        if (m_prontas || m_fonte->Eof())
            return;
        // The six values go to LinhaDe in the order of kCamposLinha.
        m_linhas.push_back(LinhaDe(campo(0), campo(1), campo(2), campo(3), campo(4), campo(5)));
    }

    report::TDataPipeline *m_fonte;
    std::array<int, 6> m_campos{-1, -1, -1, -1, -1, -1};
    std::vector<TLinhaCurva> m_linhas;
    const std::vector<TLinhaCurva> *m_prontas = nullptr;
};

constexpr int kLinhasTabela = 5; // A, B, C, without value, total
// The object name by which PaginaResumo finds the page among the report's direct children.
const char *const kNomeResumo = "ResumoCurvaABC";

// The page's elements and what fills them; a child of the report, found by its name.
class TPaginaResumo : public QObject {
public:
    // The report is the parent, so the page is destroyed with it. The collector reads the given
    // source.
    TPaginaResumo(report::TReport &report, report::TDataPipeline *fonte) : QObject(&report), Coletor(fonte)
    {
        setObjectName(QString::fromLatin1(kNomeResumo));
    }

    TColetorCurva Coletor;
    TParametrosCurva Parametros;
    TFonteForaDoValor FonteForaDoValor; // none: the page runs the statement itself
    // The class table's labels, indexed [table row][column]. Matriz holds a header row and a
    // header column at index 0, so the count for [from][to] sits at [from + 1][to + 1].
    std::array<std::array<report::TLabel *, 5>, kLinhasTabela> Tabela{};
    report::TParetoChart *Grafico = nullptr;
    std::array<report::TLabel *, 3> Concentracao{};
    report::TLabel *ForaDoValor = nullptr;
    report::TLabel *TituloMovimento = nullptr;
    std::array<std::array<report::TLabel *, 5>, 5> Matriz{};

    TFonteFiguras FonteFiguras; // none: the page works its figures out itself

    // How concentrated the value is: the suppliers that make 80 % of it, the
    // Herfindahl–Hirschman index and the Gini coefficient, a sentence each (empty where a
    // figure cannot be given: no positive total, a negative value, amounts beyond any purchase).
    static std::array<QString, 3> FrasesConcentracao(const std::optional<TConcentracao> &c)
    {
        if (!c)
            return {};
        return {FraseConcentracao80(*c), FraseHhi(*c), FraseGini(*c)};
    }

    // The class table and the sentences, worked out once from the rows of a production: the
    // page and its spreadsheet both show them.
    struct TFiguras {
        TTabelaClasses Tabela;
        std::array<QString, 3> Frases;
    };
    // Computed on first use and then kept. Preencher clears the cache, so each production works
    // from its own rows, and FolhaClasses then reuses those figures. The member is mutable so that
    // this const getter can fill it.
    const TFiguras &Figuras() const
    {
        if (!m_figuras) {
            TFigurasResumo figuras = FonteFiguras ? FonteFiguras() : FigurasResumo(Coletor.Linhas());
            m_figuras = TFiguras{std::move(figuras.Tabela), FrasesConcentracao(figuras.Concentracao)};
        }
        return *m_figuras;
    }

    // The class table for the spreadsheet, as numbers: counts, amounts and shares (a share as
    // the fraction, shown as a percentage).
    report::TDataSheet FolhaClasses() const
    {
        const TTabelaClasses &tabela = Figuras().Tabela;
        // The class rows followed by the total row, in the order the table prints them.
        std::vector<TLinhaClasse> linhas = tabela.Linhas;
        linhas.push_back(tabela.Total);
        report::TDataSheet folha;
        folha.Name = QStringLiteral("Resumo");
        folha.Header = {QStringLiteral("Classe"), QStringLiteral("Fornecedores"), QStringLiteral("% dos fornecedores"),
                        QStringLiteral("Valor"), QStringLiteral("% do valor")};
        const QString inteiro = QStringLiteral("#,##0"), moeda = QStringLiteral("#,##0.00"),
                      fracao = QStringLiteral("0.0%");
        for (const TLinhaClasse &c : linhas) {
            const bool semValor = c.Classe.isEmpty();
            // Shares are given as fractions because the format "0.0%" multiplies by 100: a share
            // of 12.5 becomes 0.125 and shows as 12.5%. The "Sem valor" row leaves its amount and
            // value share as empty cells.
            folha.Rows.push_back({{semValor ? QStringLiteral("Sem valor") : c.Classe, {}},
                                  {c.Fornecedores, inteiro},
                                  {c.PctFornecedores / 100.0, fracao},
                                  {semValor ? QVariant() : QVariant(Reais(c.Centavos)), moeda},
                                  {semValor ? QVariant() : QVariant(c.PctValor / 100.0), fracao}});
        }
        // The sentences follow one blank row, which is added only when at least one sentence is
        // not empty. Each sentence takes the first cell of its own row.
        bool separada = false;
        for (const QString &frase : Figuras().Frases) {
            if (frase.isEmpty())
                continue;
            if (!separada)
                folha.Rows.push_back(std::vector<report::TDataCell>(folha.Header.size()));
            separada = true;
            std::vector<report::TDataCell> linha(folha.Header.size());
            linha[0] = {frase, {}};
            folha.Rows.push_back(std::move(linha));
        }
        return folha;
    }

    void Preencher()
    {
        const std::vector<TLinhaCurva> &linhas = Coletor.Linhas();
        // Without this reset the figures of an earlier production would show for the new rows.
        m_figuras.reset(); // the rows of this production
        const TTabelaClasses &tabela = Figuras().Tabela;
        std::vector<TLinhaClasse> mostradas = tabela.Linhas;
        mostradas.push_back(tabela.Total);
        // There are five label rows, but the class table may have fewer lines. The unused label
        // rows are hidden rather than left with old text.
        for (size_t i = 0; i < Tabela.size(); ++i) {
            const bool usada = i < mostradas.size();
            for (report::TLabel *l : Tabela[i])
                l->Visible = usada;
            if (!usada)
                continue;
            const TLinhaClasse &c = mostradas[i];
            const bool semValor = c.Classe.isEmpty();
            Tabela[i][0]->Caption = semValor ? QStringLiteral("Sem valor") : c.Classe;
            Tabela[i][1]->Caption = QLocale().toString(c.Fornecedores);
            Tabela[i][2]->Caption = percentual(c.PctFornecedores);
            Tabela[i][3]->Caption = semValor ? QStringLiteral("–") : valor(c.Centavos);
            Tabela[i][4]->Caption = semValor ? QStringLiteral("–") : percentual(c.PctValor);
        }
        Grafico->Data = DadosGrafico(linhas, Parametros.CurvaA, Parametros.CurvaB);
        const std::array<QString, 3> &frases = Figuras().Frases;
        for (size_t i = 0; i < frases.size(); ++i)
            Concentracao[i]->Caption = frases[i];
        // The orders outside the value need a period, so without a valid initial date the text is
        // empty. A FonteForaDoValor that is set replaces the database statement.
        ForaDoValor->Caption = Parametros.DataInicial.isValid()
                                   ? TextoForaDoValor(FonteForaDoValor ? FonteForaDoValor()
                                                                       : ConsultarForaDoValor(Parametros.Empresa,
                                                                                              Parametros.DataInicial,
                                                                                              Parametros.DataFinal))
                                   : QString();

        // Unless the comparison is asked for and there is a period to compare, the whole matrix is
        // hidden, its header row and header column included.
        const bool comparar = Parametros.CompararAnterior && Parametros.DataInicial.isValid();
        TituloMovimento->Visible = comparar;
        for (auto &linha : Matriz)
            for (report::TLabel *l : linha)
                l->Visible = comparar;
        if (!comparar)
            return;
        TParametrosCurva anterior = Parametros;
        std::tie(anterior.DataInicial, anterior.DataFinal) = PeriodoAnterior(Parametros.DataInicial, Parametros.DataFinal);
        // Each production with the comparison runs the previous period's ranking again, with all
        // the other parameters unchanged. The current rows come from the collector, not from the
        // database.
        TComparacao c = Comparar(ExecutarRanking(anterior), linhas);
        TituloMovimento->Caption = QStringLiteral("Movimentação de classe em relação ao período anterior (%1 a %2)")
                                       .arg(anterior.DataInicial.toString(QStringLiteral("dd/MM/yyyy")),
                                            anterior.DataFinal.toString(QStringLiteral("dd/MM/yyyy")));
        // The counts are placed past the header row and column. The new-to-left cell stays blank,
        // as in TextoMatriz.
        for (int de = 0; de < 4; ++de)
            for (int para = 0; para < 4; ++para)
                Matriz[size_t(de + 1)][size_t(para + 1)]->Caption =
                    de == kSemClasse && para == kSemClasse ? QString() : QLocale().toString(c.Matriz[size_t(de)][size_t(para)]);
    }

private:
    mutable std::optional<TFiguras> m_figuras;
};

// A text of the closing page: one line of 3.8 mm.
report::TLabel &rotulo(report::TBand &band, const QString &nome, const QString &texto, double left, double top,
                       double width, const QFont &font, report::TAlignment alinhamento = report::TAlignment::Left)
{
    return Label(band, nome, texto, left, top, width, 3.8, font, alinhamento);
}

// Adds the page "Resumo da Curva ABC" to the report: the report then reads its rows through
// a pipeline that keeps them for the page.
void AdicionarPaginaResumo(report::TReport &report, report::TDataPipeline *fonte)
{
    using report::TAlignment;
    // From here on the report reads through the collector, which reads from fonte. The group
    // header's lambda in CriarRelatorioCurvaABC still reads fonte directly, and both see the same
    // current row.
    auto *pagina = new TPaginaResumo(report, fonte);
    report.DataPipeline = &pagina->Coletor;

    // The band is 212 high. The lowest element, the matrix's last row, ends near 203.4 (182 + 4 ×
    // 4.4 + 3.8).
    report::TBand &band = report.ClosingPage();
    band.Visible = true;
    band.Height = 212.0;
    const QFont titulo = report::ArialFont(12, true);
    const QFont negrito = report::ArialFont(9, true);
    const QFont normal = report::ArialFont(9);

    auto &cabecalho = rotulo(band, QStringLiteral("lbResumoTitulo"), QStringLiteral("Resumo da Curva ABC"), 0, 1.5,
                             report::kFullWidth, titulo);
    cabecalho.Height = 5.6;

    // The class table.
    const double colunas[] = {2.0, 28.0, 62.0, 100.0, 146.0};
    const double larguras[] = {24.0, 30.0, 34.0, 42.0, 30.0};
    const QString titulos[] = {QStringLiteral("Classe"), QStringLiteral("Fornecedores"),
                               QStringLiteral("% dos fornecedores"), QStringLiteral("Valor"),
                               QStringLiteral("% do valor")};
    for (int c = 0; c < 5; ++c)
        rotulo(band, QStringLiteral("lbResumoColuna%1").arg(c), titulos[c], colunas[c], 10.0, larguras[c], negrito,
               c == 0 ? TAlignment::Left : TAlignment::Right);
    auto &linha = band.Add<report::TLine>(QStringLiteral("lnResumoTabela"));
    linha.Top = 14.4;
    linha.Width = 178.0;
    linha.Height = 0.265;
    // Table rows are 4.4 apart from 15.4 down. The last row is the total, in bold, and ends above
    // the chart at 42.
    for (int r = 0; r < kLinhasTabela; ++r)
        for (int c = 0; c < 5; ++c)
            pagina->Tabela[size_t(r)][size_t(c)] =
                &rotulo(band, QStringLiteral("lbResumoClasse%1_%2").arg(r).arg(c), QString(), colunas[c],
                        15.4 + r * 4.4, larguras[c], r == kLinhasTabela - 1 ? negrito : normal,
                        c == 0 ? TAlignment::Left : TAlignment::Right);

    auto &grafico = band.Add<report::TParetoChart>(QStringLiteral("chResumoPareto"));
    grafico.Left = 0;
    grafico.Top = 42.0;
    grafico.Width = report::kFullWidth;
    grafico.Height = 104.0;
    pagina->Grafico = &grafico;

    // How concentrated the value is, a line each below the chart.
    for (size_t i = 0; i < pagina->Concentracao.size(); ++i)
        pagina->Concentracao[i] = &rotulo(band, QStringLiteral("lbResumoConcentracao%1").arg(i), QString(), 0,
                                          148.0 + double(i) * 4.4, report::kFullWidth, normal);

    auto &fora = rotulo(band, QStringLiteral("lbResumoForaDoValor"), QString(), 0, 164.0, report::kFullWidth, normal);
    fora.WordWrap = true;
    fora.Height = 8.0;
    pagina->ForaDoValor = &fora;

    pagina->TituloMovimento =
        &rotulo(band, QStringLiteral("lbResumoMovimento"), QString(), 0, 176.0, report::kFullWidth, negrito);
    const QString linhas[] = {QStringLiteral("Anterior \\ Atual"), QStringLiteral("A"), QStringLiteral("B"),
                              QStringLiteral("C"), QStringLiteral("Novo")};
    const QString colunasMatriz[] = {QString(), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                     QStringLiteral("Saiu")};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            // Only the header row and the header column get fixed texts. The count cells stay
            // empty until Preencher fills them.
            const QString texto = r == 0 ? (c == 0 ? linhas[0] : colunasMatriz[c]) : (c == 0 ? linhas[r] : QString());
            // The first column is at 2 and 36 wide. The others start at 20 + 20c, that is 40, 60,
            // 80 and 100, and are 18 wide.
            pagina->Matriz[size_t(r)][size_t(c)] =
                &rotulo(band, QStringLiteral("lbResumoMatriz%1_%2").arg(r).arg(c), texto, c == 0 ? 2.0 : 20.0 + c * 20.0,
                        182.0 + r * 4.4, c == 0 ? 36.0 : 18.0, r == 0 || c == 0 ? negrito : normal,
                        c == 0 ? TAlignment::Left : TAlignment::Right);
        }

    // The page is filled each time the closing band prints. Spreadsheet output takes the class
    // table from DataSheet, which reuses the same cached figures.
    band.BeforePrint = [pagina] { pagina->Preencher(); };
    band.DataSheet = [pagina] { return pagina->FolhaClasses(); };
}

// The report's closing page; none for a report without one.
TPaginaResumo *PaginaResumo(report::TReport &report)
{
    // Null when the report has no direct child of that name, or when that child is not a
    // TPaginaResumo.
    return dynamic_cast<TPaginaResumo *>(
        report.findChild<QObject *>(QString::fromLatin1(kNomeResumo), Qt::FindDirectChildrenOnly));
}

} // namespace

// Points into the page itself. Callers write a run's parameters here before producing the report;
// the pointer is null for a report without the closing page.
TParametrosCurva *ParametrosResumo(report::TReport &report)
{
    TPaginaResumo *pagina = PaginaResumo(report);
    return pagina ? &pagina->Parametros : nullptr;
}

// Does nothing for a report without the closing page. The source is used instead of the database
// on every later production.
void DefinirFonteForaDoValor(report::TReport &report, TFonteForaDoValor fonte)
{
    if (TPaginaResumo *pagina = PaginaResumo(report))
        pagina->FonteForaDoValor = std::move(fonte);
}

// Does nothing for a report without the closing page. The source replaces FigurasResumo for the
// class table and the concentration.
void DefinirFonteFiguras(report::TReport &report, TFonteFiguras fonte)
{
    if (TPaginaResumo *pagina = PaginaResumo(report))
        pagina->FonteFiguras = std::move(fonte);
}

// ---- The report ----

std::unique_ptr<report::TReport> CriarRelatorioCurvaABC(report::TDataPipeline *pipeline)
{
    using report::TAlignment;
    auto r = std::make_unique<report::TReport>(QStringLiteral("ppReport1"));
    // AdicionarPaginaResumo, at the end of this function, replaces this with the closing page's
    // collector. The group header keeps reading this pipeline directly.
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
    // The picture is filled by AntesDeImprimirCurvaABC, which looks the element up by the name
    // "ppImage1".
    auto &logo = Place<report::TImage>(header, QStringLiteral("ppImage1"), 3.440, 0, 27.517, 16.140);
    logo.Stretch = true;
    logo.MaintainAspectRatio = false;
    logo.Center = true;
    Label(header, QStringLiteral("ppLabel2"), QStringLiteral("Curva ABC de Fornecedores"), 114.036, 10.054, 76.729,
          5.556, report::ArialFont(14, true), TAlignment::Right);
    Line(header, QStringLiteral("ppLine1"), 16.669);
    Label(header, QStringLiteral("ppLabel1"), QStringLiteral("Empresa:"), 14.288, 18.256, 12.435, 3.175, italic8,
          TAlignment::Right);
    // lbCodEmp, lbDataInicial, lbDataFinal and pplbCurva start empty. EscreverCabecalho finds them
    // by these names, so renaming one silently leaves it blank.
    Label(header, QStringLiteral("lbCodEmp"), QString(), 27.517, 18.256, 128.852, 3.175, italic8);
    Label(header, QStringLiteral("ppLabel"), QStringLiteral("Período Aprovação:"), 1.588, 21.960, 25.061, 3.302,
          italic8, TAlignment::Right);
    Label(header, QStringLiteral("lbDataInicial"), QString(), 27.517, 21.960, 18.256, 3.175, italic8);
    Label(header, QStringLiteral("lbDataFinal"), QString(), 46.567, 21.960, 20.108, 3.175, italic8);
    Label(header, QStringLiteral("lbCurva"), QStringLiteral("Curva:"), 17.992, 25.665, 8.731, 3.175, italic8,
          TAlignment::Right);
    Label(header, QStringLiteral("pplbCurva"), QString(), 27.517, 25.665, 128.852, 3.175, italic8);
    // Checked according to the parameters by AntesDeImprimirCurvaABC, which finds it by the name
    // "myCheckBox1".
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
    // Reads the current row's ABC field from the original pipeline. The lambda holds references to
    // labels owned by the header band, which lives as long as the report.
    groupHeader.BeforePrint = [pipeline, &curva, &semValor] {
        const int abc = pipeline ? pipeline->FieldIndex(QStringLiteral("ABC")) : -1;
        const QVariant classe = abc >= 0 ? pipeline->Value(abc) : QVariant();
        // A null or blank class marks the group of suppliers without a value. Its heading then
        // shows "Sem valor" alone, in place of "Curva " and the class.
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
    // Sums TOTAL_FORNECEDOR over the group's rows and starts again at each new group.
    auto &subtotal = Place<report::TDBCalc>(groupFooter, QStringLiteral("ppDBCalc1"), 124.619, 0.265, 31.750, 3.440);
    subtotal.DataField = QStringLiteral("TOTAL_FORNECEDOR");
    subtotal.DisplayFormat = kNumberFormat;
    // the values of the group without a value are unknown, not zero
    subtotal.NullText = QStringLiteral("–");
    subtotal.ResetGroup = &group;
    // amounts add up in cents, so the subtotal is the sum of the amounts as printed, also in
    // the outputs that keep it as a number
    subtotal.Decimals = 2;
    subtotal.Font = plain8;
    subtotal.Alignment = TAlignment::Right;

    report::TBand &summary = r->Summary();
    summary.Height = 4.233;
    Line(summary, QStringLiteral("ppLine8"), 0);
    Label(summary, QStringLiteral("ppLabel10"), QStringLiteral(" Total "), 9.790, 0.265, 7.938, 3.440, plain8,
          TAlignment::Right);
    // The grand total is the statement's TOTAL field, printed as it comes, not a sum made by the
    // report.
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
    // The page number with its description, placed at the footer's right end.
    page.VarType = report::TVarType::PageNoDesc;
    page.Font = plain8;

    // This call must stay last, because it replaces the DataPipeline set above with the page's
    // collector.
    AdicionarPaginaResumo(*r, pipeline);
    return r;
}

void EscreverCabecalho(report::TReport &report, const QString &empresa, const QString &dataInicial,
                       const QString &dataFinal, const QString &curvaA, const QString &curvaB)
{
    // Elements are looked up by name and assumed to be labels; a name that is not found is
    // skipped.
    auto caption = [&](const char *name, const QString &text) {
        if (auto *label = static_cast<report::TLabel *>(report.FindElement(QString::fromLatin1(name))))
            label->Caption = text;
    };
    caption("lbCodEmp", empresa);
    // " a" is appended to the initial date, so the two date labels read as "initial a final".
    caption("lbDataInicial", dataInicial + QStringLiteral(" a"));
    caption("lbDataFinal", dataFinal);
    // For example, thresholds typed as 80 and 95 read "A 80% , B 95%".
    caption("pplbCurva", QStringLiteral("A ") + curvaA + QStringLiteral("% , B ") + curvaB + QStringLiteral("%"));
}

void AntesDeImprimirCurvaABC(report::TReport &report)
{
    auto *image = static_cast<report::TImage *>(report.FindElement(QStringLiteral("ppImage1")));
    // The logo is looked up once per report: Tag stays 1 after the first print, whether or not a
    // logo was found.
    if (image && image->Visible && image->Tag == 0) {
        // Tagged first: a company without a logo is not asked again by this report.
        image->Tag = 1;
        try {
            const std::optional<QImage> logo = LogotipoEmpresa();
            // No logo, or a failed lookup in the catch below, leaves the picture empty, so the
            // report still prints.
            image->Picture = logo ? *logo : QImage();
        } catch (...) {
            image->Picture = QImage();
        }
    }
    // Without the closing page, or with ConsiderarRede false, the box is unchecked.
    const TParametrosCurva *parametros = ParametrosResumo(report);
    if (auto *box = static_cast<report::TCheckBox *>(report.FindElement(QStringLiteral("myCheckBox1"))))
        box->Checked = parametros && parametros->ConsiderarRede;
}

void WriteReportPdf(const QString &fileName, const TParametrosCurva &parametros)
{
    // Wrong thresholds are refused before the database is asked. Each refusal throws
    // std::runtime_error with the same message that the window shows.
    if (CurvaAMaiorQueB(parametros))
        throw std::runtime_error(kMsgCurvaAMaiorQueB.toStdString());
    const int codigoEmpresa = int(parametros.Empresa);
    // The company must be on the company list: its name is what the header prints.
    const std::optional<QString> empresa = ProcurarEmpresa(codigoEmpresa).Entrada;
    if (!empresa)
        throw std::runtime_error(MsgEmpresaForaDaLista(codigoEmpresa).toStdString());
    db::TQuery relatorio;
    relatorio.SQL = SqlRelatorio();
    BindRanking(relatorio, parametros);
    relatorio.Open();
    // As in the window, this check comes after the ranking query has been opened.
    if (CurvaAcimaDe100(parametros))
        throw std::runtime_error(kMsgCurvaAcimaDe100.toStdString());
    // The query and the pipeline live on the stack until PrintToPdf returns, and the report is
    // destroyed at the end of that statement.
    report::TDBPipeline pipeline(&relatorio);
    RelatorioCurvaABC(&pipeline, *empresa, parametros)->PrintToPdf(fileName);
}

std::unique_ptr<report::TReport> RelatorioCurvaABC(report::TDataPipeline *rows, const QString &empresa,
                                                   const TParametrosCurva &parametros,
                                                   const std::vector<TLinhaCurva> *linhas)
{
    // The closing page always exists here, because CriarRelatorioCurvaABC adds it, so PaginaResumo
    // below is never null.
    std::unique_ptr<report::TReport> report = CriarRelatorioCurvaABC(rows);
    // With ready-made rows the collector keeps nothing of its own. The vector must stay alive and
    // match the rows of `rows`, in their order, for as long as the report is produced.
    if (linhas)
        PaginaResumo(*report)->Coletor.Prontas(linhas);
    report->BeforePrint = [](report::TReport &r) { AntesDeImprimirCurvaABC(r); };
    // The thresholds as a user types them: 80 shows as 80.
    EscreverCabecalho(*report, empresa, app::DateToStr(parametros.DataInicial), app::DateToStr(parametros.DataFinal),
                      app::FloatToStr(parametros.CurvaA), app::FloatToStr(parametros.CurvaB));
    *ParametrosResumo(*report) = parametros;
    return report;
}
