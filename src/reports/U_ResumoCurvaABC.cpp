/*
 * Builds the ABC curve's closing summary page and the figures behind it. TColetorCurva sits
 * between the report and its row source: it passes every row through unchanged and keeps a
 * TLinhaCurva of each, which the rest of the file reads. When the closing band prints,
 * TPaginaResumo::Preencher uses those rows to fill the class table and the Pareto chart. It also
 * queries the approved orders that null terms left out of the values and, if asked, reruns the
 * ranking for the previous period to fill the class movement matrix. AdicionarPaginaResumo lays
 * out the band and wires the collector in as the report's pipeline. The parameters, reached
 * through ParametrosResumo, must be set before the report runs.
 */
#include "U_ResumoCurvaABC.h"

#include "U_RCurvaABC_Fornecedor.h"

#include "platform/db/Query.h"
#include "platform/report/Chart.h"
#include "platform/report/Elements.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"

#include <QHash>
#include <QLocale>

#include <cmath>
#include <tuple>

namespace {

// Indices 0, 1 and 2 are A, B and C, so a smaller index is a better class; Comparar's std::min
// relies on this order.
const QString kClasses[] = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};

// Only an exact "A", "B" or "C" maps to a class; anything else, including an empty or lowercase
// text, gives kSemClasse.
int indiceClasse(const QString &abc)
{
    for (int i = 0; i < 3; ++i)
        if (abc == kClasses[i])
            return i;
    return kSemClasse;
}

// One decimal in the default locale, e.g. 12.04 gives "12,0 %" under a comma-decimal locale.
QString percentual(double v)
{
    return QLocale().toString(v, 'f', 1) + QStringLiteral(" %");
}

// Turns whole cents back into an amount with two decimals, e.g. 123456 gives "1.234,56" under a
// Brazilian locale.
QString valor(qint64 centavos)
{
    return QLocale().toString(double(centavos) / 100.0, 'f', 2);
}

// Total stays unset when the value is null or invalid, and that empty Total is what marks a
// supplier without a value everywhere below; a null part or curve simply converts to 0.
TLinhaCurva linhaDe(const QVariant &codigo, const QVariant &razao, const QVariant &total, const QVariant &part,
                    const QVariant &curva, const QVariant &abc)
{
    TLinhaCurva l;
    l.Codigo = codigo.toString();
    l.RazaoSocial = razao.toString();
    if (!total.isNull() && total.isValid())
        l.Total = total.toDouble();
    l.Part = part.toDouble();
    l.Curva = curva.toDouble();
    l.Abc = abc.toString();
    return l;
}

} // namespace

// ---- Class table ----

TTabelaClasses TabelaClasses(const std::vector<TLinhaCurva> &linhas)
{
    // Four slots: A, B, C and the kSemClasse slot, whose Classe stays empty; FraseClasse and the
    // page show an empty Classe as "Sem valor".
    std::array<TLinhaClasse, 4> porClasse;
    for (int i = 0; i < 3; ++i)
        porClasse[size_t(i)].Classe = kClasses[i];
    TTabelaClasses t;
    t.Total.Classe = QStringLiteral("Total");
    for (const TLinhaCurva &l : linhas) {
        // A row without a Total goes to the no-value slot whatever its Abc says; so does a row
        // with a Total whose Abc is not A, B or C.
        TLinhaClasse &c = porClasse[size_t(indiceClasse(l.Total ? l.Abc : QString()))];
        ++c.Fornecedores;
        ++t.Total.Fornecedores;
        if (l.Total) {
            // Amounts are summed in whole cents so that rounding noise does not build up across
            // many suppliers, e.g. 1234.56 becomes 123456.
            const qint64 centavos = std::llround(*l.Total * 100.0);
            c.Centavos += centavos;
            t.Total.Centavos += centavos;
        }
    }
    for (size_t i = 0; i < porClasse.size(); ++i) {
        // The no-value row appears only when some supplier lacks a value, so the table has three
        // or four class rows plus the total.
        if (i == size_t(kSemClasse) && porClasse[i].Fornecedores == 0)
            continue;
        TLinhaClasse c = porClasse[i];
        // Both shares are guarded against a zero total; e.g. 87 of 725 suppliers gives 12.0 %.
        if (t.Total.Fornecedores > 0)
            c.PctFornecedores = 100.0 * c.Fornecedores / t.Total.Fornecedores;
        if (t.Total.Centavos != 0)
            c.PctValor = 100.0 * double(c.Centavos) / double(t.Total.Centavos);
        t.Linhas.push_back(c);
    }
    // The total row reads 100 % unless the table is empty or the value total is zero.
    t.Total.PctFornecedores = t.Total.Fornecedores > 0 ? 100.0 : 0.0;
    t.Total.PctValor = t.Total.Centavos != 0 ? 100.0 : 0.0;
    return t;
}

// A no-value row gets no "do valor" part, because its cents are always zero.
QString FraseClasse(const TLinhaClasse &linha)
{
    const QString nome = linha.Classe.isEmpty() ? QStringLiteral("Sem valor") : linha.Classe;
    const QString fornecedores = linha.Fornecedores == 1 ? QStringLiteral("fornecedor") : QStringLiteral("fornecedores");
    QString frase = QStringLiteral("%1: %2 %3 (%4)").arg(nome, QLocale().toString(linha.Fornecedores), fornecedores,
                                                       percentual(linha.PctFornecedores));
    if (!linha.Classe.isEmpty())
        frase += QStringLiteral(" – %1 do valor").arg(percentual(linha.PctValor));
    return frase;
}

report::TParetoData DadosGrafico(const std::vector<TLinhaCurva> &linhas, double curvaA, double curvaB)
{
    report::TParetoData d;
    d.ThresholdA = curvaA;
    d.ThresholdB = curvaB;
    d.Points.reserve(linhas.size());
    // Only suppliers with a value become points, so the chart can have fewer points than there are
    // rows; Part and Curva are used as read, in row order.
    for (const TLinhaCurva &l : linhas)
        if (l.Total)
            d.Points.push_back({l.Part, l.Curva, l.Abc});
    return d;
}

// ---- Orders left out of the values ----

QStringList SqlForaDoValor()
{
    // The ranking's own choice of orders (approved, company, permission, reference date, with
    // items and an existing supplier), keeping those whose value the null terms cancel.
    return {
        QStringLiteral("SELECT /*ABC-FORA*/ COUNT(*) ORDENS, SUM(V.TOTAL_ITEM) TOTAL_ITEM"),
        QStringLiteral("  FROM (SELECT OC.ANO_ORDEM_COMPRA, OC.NUMERO_ORDEM_COMPRA, SUM(IC.VALOR_TOTAL) TOTAL_ITEM"),
        QStringLiteral("          FROM ORVIX_MAT.ORDEM_COMPRA OC, ORVIX_MAT.FORNECEDOR FORN, ORVIX_MAT.ITEM_COMPRA IC"),
        QStringLiteral("         WHERE IC.ANO_ORDEM_COMPRA = OC.ANO_ORDEM_COMPRA"),
        QStringLiteral("           AND IC.NUMERO_ORDEM_COMPRA = OC.NUMERO_ORDEM_COMPRA"),
        QStringLiteral("           AND OC.CODIGO_EMPRESA = DECODE(:CODIGO_EMPRESA,0,OC.CODIGO_EMPRESA,:CODIGO_EMPRESA)"),
        QStringLiteral("           AND OC.CODIGO_FORNECEDOR = FORN.CODIGO_FORNECEDOR"),
        QStringLiteral("           AND OC.APROVADO = 'S'"),
        QStringLiteral("           AND (OC.FRETE IS NULL OR OC.DESCONTO IS NULL OR OC.ACRESCIMOS IS NULL)"),
        QStringLiteral("           AND ORVIX.PERMISSAO_EMPRESA(OC.CODIGO_EMPRESA) = 1"),
        QStringLiteral("           AND (CASE WHEN OC.DATA_APROVADO IS NULL THEN TRUNC(OC.DATA_CRIACAO)"),
        QStringLiteral("                     ELSE TRUNC(OC.DATA_APROVADO) END) BETWEEN :DATA_INICIAL AND :DATA_FINAL"),
        QStringLiteral("         GROUP BY OC.ANO_ORDEM_COMPRA, OC.NUMERO_ORDEM_COMPRA) V"),
    };
}

// Binds the same parameter names as the ranking; in the statement's DECODE, a company code of 0
// matches every company.
TForaDoValor ConsultarForaDoValor(double codigoEmpresa, const QDate &dataInicial, const QDate &dataFinal)
{
    db::TQuery q;
    q.SQL = SqlForaDoValor();
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(codigoEmpresa);
    q.ParamByName(QStringLiteral("DATA_INICIAL")).SetAsDate(dataInicial);
    q.ParamByName(QStringLiteral("DATA_FINAL")).SetAsDate(dataFinal);
    q.Open();
    TForaDoValor fora;
    // If no row comes back, the result keeps TForaDoValor's defaults.
    if (!q.Eof()) {
        fora.Ordens = int(q.FieldByName(QStringLiteral("ORDENS")).AsInteger());
        fora.ValorItens = q.FieldByName(QStringLiteral("TOTAL_ITEM")).AsFloat();
    }
    q.Close();
    return fora;
}

// Three wordings, for none, one and several orders; the count and the item value follow the
// default locale.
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
    // The length counts both ends. For example, 10/03 to 19/03 gives 10 days, so the previous
    // period runs from 28/02 to 09/03. An inverted range is clamped to one day, which gives just
    // the day before the start.
    const qint64 dias = std::max<qint64>(1, dataInicial.daysTo(dataFinal) + 1);
    const QDate fim = dataInicial.addDays(-1);
    return {fim.addDays(-(dias - 1)), fim};
}

// Reads the current record by field name, so these names must match the ranking statement's
// columns.
TLinhaCurva LinhaAtual(const db::TQuery &q)
{
    auto campo = [&q](const char *nome) { return q.FieldByName(QString::fromLatin1(nome)).Value(); };
    return linhaDe(campo("CODIGO_FORNECEDOR"), campo("RAZAO_SOCIAL"), campo("TOTAL_FORNECEDOR"), campo("PART"),
                   campo("CURVA"), campo("ABC"));
}

// Consumes the rows from the current position to the end; the query must already be open.
std::vector<TLinhaCurva> LerRanking(db::TQuery &q)
{
    std::vector<TLinhaCurva> out;
    for (; !q.Eof(); q.Next())
        out.push_back(LinhaAtual(q));
    return out;
}

// Binds the same parameters as the report's ranking; the network flag is bound as the number 1 or
// 0.
std::vector<TLinhaCurva> ExecutarRanking(const TParametrosCurva &p)
{
    db::TQuery q;
    q.SQL = SqlRelatorio();
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(p.Empresa);
    q.ParamByName(QStringLiteral("DATA_INICIAL")).SetAsDate(p.DataInicial);
    q.ParamByName(QStringLiteral("DATA_FINAL")).SetAsDate(p.DataFinal);
    q.ParamByName(QStringLiteral("A")).SetAsFloat(p.CurvaA);
    q.ParamByName(QStringLiteral("B")).SetAsFloat(p.CurvaB);
    q.ParamByName(QStringLiteral("CONSIDERAR_REDE")).SetAsFloat(p.ConsiderarRede ? 1 : 0);
    q.Open();
    std::vector<TLinhaCurva> out = LerRanking(q);
    q.Close();
    return out;
}

TComparacao Comparar(const std::vector<TLinhaCurva> &anterior, const std::vector<TLinhaCurva> &atual)
{
    // A supplier without a value has no class: it counts as absent from that period.
    auto classeDe = [](const TLinhaCurva &l) { return l.Total ? indiceClasse(l.Abc) : kSemClasse; };
    // Maps each previous supplier code to its class in that period.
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
    // AbcAnterior and Movimento get exactly one entry per current row, so callers can index them
    // alongside `atual`.
    TComparacao r;
    r.AbcAnterior.reserve(atual.size());
    r.Movimento.reserve(atual.size());
    QHash<QString, bool> presentes;
    presentes.reserve(qsizetype(atual.size()));
    for (const TLinhaCurva &l : atual) {
        presentes.insert(l.Codigo, true);
        const int depois = classeDe(l);
        // A supplier missing from the previous rows counts as having had no class.
        const int c = antes.value(l.Codigo, kSemClasse);
        r.AbcAnterior.push_back(c == kSemClasse ? QString() : kClasses[c]);
        // Without a value in either period, the movement is blank and nothing is counted, so the
        // matrix's no-value/no-value cell always stays zero.
        if (c == kSemClasse && depois == kSemClasse) {
            r.Movimento.push_back(QString());
            continue;
        }
        // E.g. B before and A now increments Matriz[1][0] and records "B→A".
        ++r.Matriz[size_t(c)][size_t(depois)];
        // A current row that lost its value is counted in the gone column here, but it is not
        // added to Sairam, which only takes suppliers absent from the current rows.
        if (c == kSemClasse)
            r.Movimento.push_back(QStringLiteral("novo"));
        else if (depois == kSemClasse)
            r.Movimento.push_back(QStringLiteral("saiu"));
        else
            r.Movimento.push_back(kClasses[c] + QStringLiteral("→") + kClasses[depois]);
    }
    // listados stops a supplier listed twice in the previous rows from being counted or listed
    // twice as gone.
    QHash<QString, bool> listados;
    for (const TLinhaCurva &l : anterior) {
        const int c = classeDe(l);
        if (c == kSemClasse || presentes.contains(l.Codigo) || listados.contains(l.Codigo))
            continue;
        listados.insert(l.Codigo, true);
        // Uses the best previous class from `antes`, not this row's own class, so a duplicated
        // supplier lands in one cell.
        ++r.Matriz[size_t(antes.value(l.Codigo))][kSemClasse];
        TLinhaCurva saiu = l;
        // Abc is replaced by that best previous class, so Sairam shows where each supplier was
        // before.
        saiu.Abc = kClasses[antes.value(l.Codigo)];
        r.Sairam.push_back(saiu);
    }
    return r;
}

// The first column is 18 wide and left-aligned (a negative width pads on the right); the other
// four are 8 wide and right-aligned.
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
        // The "Novo" row leaves its gone cell blank, since that pair is never counted.
        QString linha = QStringLiteral("%1").arg(de == kSemClasse ? QStringLiteral("Novo") : kClasses[de], -18);
        for (int para = 0; para < 4; ++para)
            linha += QStringLiteral("%1").arg(de == kSemClasse && para == kSemClasse ? QString()
                                                                                     : QString::number(c.Matriz[size_t(de)][size_t(para)]),
                                            8);
        // Trailing padding is trimmed, which mainly shortens the "Novo" row after its blank cell.
        while (linha.endsWith(u' '))
            linha.chop(1);
        out << linha;
    }
    return out;
}

// ---- The closing page ----

namespace {

// Reads the rows through for the report and keeps what the summary needs of each.
class TColetorCurva : public report::TDataPipeline {
public:
    // The source is not owned; it must outlive the collector.
    explicit TColetorCurva(report::TDataPipeline *fonte) : m_fonte(fonte) {}

    // Clearing on First means a report that runs again rebuilds the rows instead of doubling them.
    // Field indexes are looked up again each time, after the source has moved to its first row.
    void First() override
    {
        m_linhas.clear();
        if (!m_fonte)
            return;
        m_fonte->First();
        for (size_t i = 0; i < m_campos.size(); ++i)
            m_campos[i] = m_fonte->FieldIndex(QString::fromLatin1(kCampos[i]));
        colher();
    }
    // A missing source reads as an empty set of rows.
    bool Eof() const override { return !m_fonte || m_fonte->Eof(); }
    // Forwards the move and then keeps the new current row; the source must be set.
    void Next() override
    {
        m_fonte->Next();
        colher();
    }
    // Field lookups and values pass straight through, so the report's own fields see the source
    // unchanged.
    int FieldIndex(const QString &field) const override { return m_fonte ? m_fonte->FieldIndex(field) : -1; }
    QVariant Value(int fieldIndex) const override { return m_fonte->Value(fieldIndex); }

    const std::vector<TLinhaCurva> &Linhas() const { return m_linhas; }

private:
    // This order matches linhaDe's arguments, as colher passes them by position.
    static constexpr const char *kCampos[] = {"CODIGO_FORNECEDOR", "RAZAO_SOCIAL", "TOTAL_FORNECEDOR",
                                              "PART",              "CURVA",        "ABC"};
    // A field the source lacks reads as null; e.g. without TOTAL_FORNECEDOR, every row is kept
    // without a value.
    QVariant campo(size_t i) const { return m_campos[i] >= 0 ? m_fonte->Value(m_campos[i]) : QVariant(); }
    void colher()
    {
        // Stops a row being collected after the last Next has reached the end.
        if (m_fonte->Eof())
            return;
        m_linhas.push_back(linhaDe(campo(0), campo(1), campo(2), campo(3), campo(4), campo(5)));
    }

    report::TDataPipeline *m_fonte;
    std::array<int, 6> m_campos{-1, -1, -1, -1, -1, -1};
    std::vector<TLinhaCurva> m_linhas;
};

constexpr int kLinhasTabela = 5; // A, B, C, without value, total
// ParametrosResumo finds the page by this object name.
const char *const kNomeResumo = "ResumoCurvaABC";

// The page's elements and what fills them; a child of the report, found by its name.
class TPaginaResumo : public QObject {
public:
    // Being a QObject child of the report, the page is deleted with it; the collector, a member,
    // therefore lives exactly as long as the report's DataPipeline pointer to it.
    TPaginaResumo(report::TReport &report, report::TDataPipeline *fonte) : QObject(&report), Coletor(fonte)
    {
        setObjectName(QString::fromLatin1(kNomeResumo));
    }

    TColetorCurva Coletor;
    TParametrosCurva Parametros;
    // The labels belong to the band; the page only points at them.
    std::array<std::array<report::TLabel *, 5>, kLinhasTabela> Tabela{};
    report::TParetoChart *Grafico = nullptr;
    report::TLabel *ForaDoValor = nullptr;
    report::TLabel *TituloMovimento = nullptr;
    // Row 0 and column 0 are headings, so cell [de + 1][para + 1] shows Comparar's
    // Matriz[de][para].
    std::array<std::array<report::TLabel *, 5>, 5> Matriz{};

    // The class table for the spreadsheet, as numbers: counts, amounts and shares (a share as
    // the fraction, shown as a percentage).
    report::TDataSheet FolhaClasses() const
    {
        // Works the table out again from the rows collected so far, so after a full run it matches
        // the printed table.
        const TTabelaClasses tabela = TabelaClasses(Coletor.Linhas());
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
            // Shares are divided by 100 for the "0.0%" format, e.g. 12.0 becomes 0.12; the
            // no-value row leaves its value cells empty.
            folha.Rows.push_back({{semValor ? QStringLiteral("Sem valor") : c.Classe, {}},
                                  {c.Fornecedores, inteiro},
                                  {c.PctFornecedores / 100.0, fracao},
                                  {semValor ? QVariant() : QVariant(double(c.Centavos) / 100.0), moeda},
                                  {semValor ? QVariant() : QVariant(c.PctValor / 100.0), fracao}});
        }
        return folha;
    }

    void Preencher()
    {
        const std::vector<TLinhaCurva> &linhas = Coletor.Linhas();
        const TTabelaClasses tabela = TabelaClasses(linhas);
        std::vector<TLinhaClasse> mostradas = tabela.Linhas;
        mostradas.push_back(tabela.Total);
        // Unused table rows are hidden. Without no-value suppliers, the total takes the fourth row
        // and the fifth row is hidden.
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
        // An invalid start date, meaning the parameters were never set, leaves this line empty and
        // skips the query.
        ForaDoValor->Caption = Parametros.DataInicial.isValid()
                                   ? TextoForaDoValor(ConsultarForaDoValor(Parametros.Empresa, Parametros.DataInicial,
                                                                           Parametros.DataFinal))
                                   : QString();

        // The movement title and matrix show only when comparison was asked for and the dates are
        // set.
        const bool comparar = Parametros.CompararAnterior && Parametros.DataInicial.isValid();
        TituloMovimento->Visible = comparar;
        for (auto &linha : Matriz)
            for (report::TLabel *l : linha)
                l->Visible = comparar;
        if (!comparar)
            return;
        // Copies every parameter and replaces only the dates, so the company, thresholds and
        // network flag match the current run.
        TParametrosCurva anterior = Parametros;
        std::tie(anterior.DataInicial, anterior.DataFinal) = PeriodoAnterior(Parametros.DataInicial, Parametros.DataFinal);
        // The previous ranking runs here, in its own query, while the band is being filled.
        TComparacao c = Comparar(ExecutarRanking(anterior), linhas);
        TituloMovimento->Caption = QStringLiteral("Movimentação de classe em relação ao período anterior (%1 a %2)")
                                       .arg(anterior.DataInicial.toString(QStringLiteral("dd/MM/yyyy")),
                                            anterior.DataFinal.toString(QStringLiteral("dd/MM/yyyy")));
        // Offset by one to skip the heading row and column.
        for (int de = 0; de < 4; ++de)
            for (int para = 0; para < 4; ++para)
                Matriz[size_t(de + 1)][size_t(para + 1)]->Caption =
                    de == kSemClasse && para == kSemClasse ? QString() : QLocale().toString(c.Matriz[size_t(de)][size_t(para)]);
    }
};

// Every label starts 3.8 high; callers that need more change Height afterwards.
report::TLabel &rotulo(report::TBand &band, const QString &nome, const QString &texto, double left, double top,
                       double width, const QFont &font, report::TAlignment alinhamento = report::TAlignment::Left)
{
    auto &l = band.Add<report::TLabel>(nome);
    l.Caption = texto;
    l.Left = left;
    l.Top = top;
    l.Width = width;
    l.Height = 3.8;
    l.Font = font;
    l.Alignment = alinhamento;
    return l;
}

} // namespace

// Puts the collector in front of `fonte` as the report's pipeline, so the page sees each row the
// report reads.
void AdicionarPaginaResumo(report::TReport &report, report::TDataPipeline *fonte)
{
    using report::TAlignment;
    auto *pagina = new TPaginaResumo(report, fonte);
    report.DataPipeline = &pagina->Coletor;

    report::TBand &band = report.ClosingPage();
    band.Visible = true;
    // Fits the lowest element: the last matrix row sits at 182 + 4 × 4.4 = 199.6 and ends at
    // 203.4.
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
    // Class rows start at 15.4, just under the rule at 14.4, and are 4.4 apart; the last row,
    // meant for the total, is bold.
    for (int r = 0; r < kLinhasTabela; ++r)
        for (int c = 0; c < 5; ++c)
            pagina->Tabela[size_t(r)][size_t(c)] =
                &rotulo(band, QStringLiteral("lbResumoClasse%1_%2").arg(r).arg(c), QString(), colunas[c],
                        15.4 + r * 4.4, larguras[c], r == kLinhasTabela - 1 ? negrito : normal,
                        c == 0 ? TAlignment::Left : TAlignment::Right);

    // The chart fills the band from 42 to 160, between the table and the orders note.
    auto &grafico = band.Add<report::TParetoChart>(QStringLiteral("chResumoPareto"));
    grafico.Left = 0;
    grafico.Top = 42.0;
    grafico.Width = report::kFullWidth;
    grafico.Height = 118.0;
    pagina->Grafico = &grafico;

    // Word wrap and a height of 8 leave room for the longer plural sentence on two lines.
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
            // Only the heading row and column get fixed texts; the inner cells stay empty until
            // Preencher fills them.
            const QString texto = r == 0 ? (c == 0 ? linhas[0] : colunasMatriz[c]) : (c == 0 ? linhas[r] : QString());
            // Value columns sit 20 apart from 40 to 100, each 18 wide and right-aligned.
            pagina->Matriz[size_t(r)][size_t(c)] =
                &rotulo(band, QStringLiteral("lbResumoMatriz%1_%2").arg(r).arg(c), texto, c == 0 ? 2.0 : 20.0 + c * 20.0,
                        182.0 + r * 4.4, c == 0 ? 36.0 : 18.0, r == 0 || c == 0 ? negrito : normal,
                        c == 0 ? TAlignment::Left : TAlignment::Right);
        }

    // The page fills itself just before the closing band prints, from the rows the collector has
    // seen; the raw pointer is fine because the page lives as long as the report.
    band.BeforePrint = [pagina] { pagina->Preencher(); };
    band.DataSheet = [pagina] { return pagina->FolhaClasses(); };
}

TParametrosCurva *ParametrosResumo(report::TReport &report)
{
    // Searches only the report's direct children; the cast yields null if the child with that name
    // is not a summary page.
    auto *pagina = dynamic_cast<TPaginaResumo *>(report.findChild<QObject *>(QString::fromLatin1(kNomeResumo),
                                                                             Qt::FindDirectChildrenOnly));
    return pagina ? &pagina->Parametros : nullptr;
}
