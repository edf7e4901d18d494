/*
 * Builds the supplier ABC ranking and the data around it. It holds the SQL texts and binds their
 * parameters, runs the ranking and reads each row into a TLinhaCurva. It also checks the entered
 * parameters, looks up the user's company and converts reais to cents. ExecutarRanking gives the
 * rows. ValoresDoRanking feeds them to the concentration figures, and TabelaClasses sums them per
 * class. ConsultarForaDoValor separately counts the orders whose value the query cannot compute.
 */
#include "CurvaABCRanking.h"

#include "platform/db/Query.h"

#include <array>
#include <cmath>

// ---- Statements ----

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

// Lists the companies the user is permitted, labelled "(code) name", plus an extra row with code 0
// meaning every company, ordered by label.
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

// If any of freight, discount or surcharge is null, the ranking's arithmetic makes that order's
// value null. This counts such orders and sums their item values. As an aggregate without
// grouping, it returns one row.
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

// Every number, including the company code and the network flag, is bound as a float. A and B each
// appear twice in the ranking SQL but are bound once by name. In that SQL, a share at or below A
// is class A, above A up to B is class B, and above B is class C.
void BindRanking(db::TQuery &q, const TParametrosCurva &p)
{
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(p.Empresa);
    q.ParamByName(QStringLiteral("DATA_INICIAL")).SetAsDate(p.DataInicial);
    q.ParamByName(QStringLiteral("DATA_FINAL")).SetAsDate(p.DataFinal);
    q.ParamByName(QStringLiteral("A")).SetAsFloat(p.CurvaA);
    q.ParamByName(QStringLiteral("B")).SetAsFloat(p.CurvaB);
    q.ParamByName(QStringLiteral("CONSIDERAR_REDE")).SetAsFloat(p.ConsiderarRede ? 1 : 0);
}

// ---- Checks and their messages ----

const QString kMsgCurvaAMaiorQueB = QStringLiteral("A porcentagem \"A\" deve ser menor que a \"B\".");
const QString kMsgCurvaAcimaDe100 =
    QStringLiteral("Os valores digitados em \"Curva A\" e \"Curva B\" não podem ultrapassar 100%");

// An invalid date fails before its year is read. Both bounds are inclusive.
bool AnoPermitido(const QDate &data)
{
    return data.isValid() && data.year() >= kPrimeiroAno && data.year() <= kUltimoAno;
}

// The year is zero-padded to four digits, so 25 shows as "0025". The first arg fills %1 and %2,
// and the next two fill %3 and %4.
QString MsgAnoForaDoPeriodo(const QString &campo, int ano)
{
    return QStringLiteral("Ano inválido em \"%1\": %2. Digite um ano de %3 a %4.")
        .arg(campo, QStringLiteral("%1").arg(ano, 4, 10, QLatin1Char('0')))
        .arg(kPrimeiroAno)
        .arg(kUltimoAno);
}

bool CurvaAMaiorQueB(const TParametrosCurva &p)
{
    // Equal percentages pass this check. Then no share can fall in (A, B], so class B stays empty.
    return p.CurvaA > p.CurvaB;
}

bool CurvaAcimaDe100(const TParametrosCurva &p)
{
    return p.CurvaA > 100 || p.CurvaB > 100;
}

// ---- The company ----

TEmpresaDaLista ProcurarEmpresa(int codigoEmpresa)
{
    // Reads the whole list, because it must learn both whether the user has any real company and
    // what the requested code's label is.
    db::TQuery q;
    q.SQL = SqlEmpresa();
    q.Open();
    TEmpresaDaLista empresa;
    for (; !q.Eof(); q.Next()) {
        const int codigo = q.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsInteger();
        // The row with code 0, which stands for every company, does not count as a permitted
        // company.
        empresa.AlgumaPermitida = empresa.AlgumaPermitida || codigo != 0;
        // Only the first matching row is kept. Asking for code 0 finds the every-company row.
        if (codigo == codigoEmpresa && !empresa.Entrada)
            empresa.Entrada = q.FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString();
    }
    return empresa;
}

QString MsgEmpresaForaDaLista(int codigoEmpresa)
{
    return QStringLiteral("Empresa %1 não está na lista de empresas do usuário.").arg(codigoEmpresa);
}

QString MsgEmpresaSemPermissao(int codigoEmpresa, const QString &usuario)
{
    return QStringLiteral("Empresa %1 inexistente ou sem permissão para o usuário %2.").arg(codigoEmpresa).arg(usuario);
}

QString MsgNenhumaEmpresaPermitida(const QString &usuario)
{
    return QStringLiteral("O usuário %1 não tem permissão para nenhuma empresa.").arg(usuario);
}

// ---- Rows ----

TLinhaCurva LinhaDe(const QVariant &codigo, const QVariant &razao, const QVariant &total, const QVariant &part,
                    const QVariant &curva, const QVariant &abc)
{
    TLinhaCurva l;
    l.Codigo = codigo.toString();
    l.RazaoSocial = razao.toString();
    // A null total leaves Total empty, which marks a supplier whose every order has a null term.
    // The other fields become 0 or an empty string when null.
    if (!total.isNull() && total.isValid())
        l.Total = total.toDouble();
    l.Part = part.toDouble();
    l.Curva = curva.toDouble();
    l.Abc = abc.toString();
    return l;
}

TCamposLinha CamposLinha(const db::TQuery &q)
{
    TCamposLinha campos;
    // Field indexes are looked up by name once per query. The order of kCamposLinha must match
    // LinhaDe's arguments: code, name, total, share, running share, class.
    for (size_t i = 0; i < campos.size(); ++i)
        campos[i] = q.FieldByName(QString::fromLatin1(kCamposLinha[i])).Index();
    return campos;
}

TLinhaCurva LinhaAtual(const db::TQuery &q)
{
    return LinhaAtual(q, CamposLinha(q));
}

TLinhaCurva LinhaAtual(const db::TQuery &q, const TCamposLinha &campos)
{
    auto campo = [&q, &campos](size_t i) { return q.Fields(campos[i]).Value(); };
    return LinhaDe(campo(0), campo(1), campo(2), campo(3), campo(4), campo(5));
}

std::vector<TLinhaCurva> LerRanking(db::TQuery &q)
{
    std::vector<TLinhaCurva> out;
    // An empty result returns before any field lookup.
    if (q.Eof())
        return out;
    // The indexes are looked up once and reused for every row, instead of calling LinhaAtual(q),
    // which searches the names again for each row.
    const TCamposLinha campos = CamposLinha(q);
    for (; !q.Eof(); q.Next())
        out.push_back(LinhaAtual(q, campos));
    return out;
}

std::vector<TLinhaCurva> ExecutarRanking(const TParametrosCurva &p)
{
    db::TQuery q;
    q.SQL = SqlRelatorio();
    BindRanking(q, p);
    q.Open();
    std::vector<TLinhaCurva> out = LerRanking(q);
    // Rows are copied into TLinhaCurva values before the query is closed, so nothing returned
    // depends on the open cursor.
    q.Close();
    return out;
}

// ---- Amounts ----

qint64 Centavos(double valor)
{
    // Rounds to the nearest cent, with halves away from zero: 1234.56 becomes 123456.
    return std::llround(valor * 100.0);
}

double Reais(qint64 centavos)
{
    return double(centavos) / 100.0;
}

TInteiroLargo DividirArredondando(TInteiroLargo num, TInteiroLargo den, int casas)
{
    // Works on magnitudes and restores the sign at the end, so halves round away from zero for
    // either sign: −5 / 2 gives −3.
    const bool negativo = (num < 0) != (den < 0);
    if (num < 0)
        num = -num;
    if (den < 0)
        den = -den;
    TInteiroLargo q = num / den;
    TInteiroLargo r = num % den;
    // Long division, one decimal digit per turn: 2 / 3 with casas 2 gives q = 66, r = 2, and then
    // 2 · 2 ≥ 3 rounds it to 67.
    for (int i = 0; i < casas; ++i) {
        r *= 10;
        q = q * 10 + r / den;
        r %= den;
    }
    if (2 * r >= den)
        ++q;
    return negativo ? -q : q;
}

std::vector<TValorFornecedor> ValoresDoRanking(const std::vector<TLinhaCurva> &linhas)
{
    std::vector<TValorFornecedor> valores(linhas.size());
    for (size_t i = 0; i < linhas.size(); ++i) {
        valores[i].Codigo = linhas[i].Codigo;
        valores[i].RazaoSocial = linhas[i].RazaoSocial;
        // A supplier with no total keeps Centavos empty, which Concentracao counts as a supplier
        // without a value.
        if (linhas[i].Total)
            valores[i].Centavos = Centavos(*linhas[i].Total);
    }
    return valores;
}

// ---- Sums per class ----

namespace {
const QString kClasses[] = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
}

int IndiceClasse(const QString &abc)
{
    // A class name other than "A", "B" or "C", including an empty string, maps to kSemClasse.
    for (int i = 0; i < kSemClasse; ++i)
        if (abc == kClasses[i])
            return i;
    return kSemClasse;
}

QString NomeClasse(int indice)
{
    return indice >= 0 && indice < kSemClasse ? kClasses[indice] : QString();
}

TTabelaClasses TabelaClasses(const std::vector<TLinhaCurva> &linhas)
{
    // One slot per class plus the slot for rows without a class, each counting suppliers and
    // summing cents.
    std::array<TLinhaClasse, 4> porClasse;
    for (int i = 0; i < kSemClasse; ++i)
        porClasse[size_t(i)].Classe = kClasses[i];
    TTabelaClasses t;
    t.Total.Classe = QStringLiteral("Total");
    for (const TLinhaCurva &l : linhas) {
        // A row without a total goes to the no-class slot whatever class the query gave it. The
        // query's running share skips null parts, so it can still give such a row a letter.
        TLinhaClasse &c = porClasse[size_t(IndiceClasse(l.Total ? l.Abc : QString()))];
        ++c.Fornecedores;
        ++t.Total.Fornecedores;
        if (l.Total) {
            const qint64 centavos = Centavos(*l.Total);
            // Sums are kept in cents so that class sums add up exactly to the total; percentages
            // come from them only afterwards.
            c.Centavos += centavos;
            t.Total.Centavos += centavos;
        }
    }
    for (size_t i = 0; i < porClasse.size(); ++i) {
        // The no-class row is listed only when some supplier lacks a value; the A, B and C rows
        // are always listed.
        if (i == size_t(kSemClasse) && porClasse[i].Fornecedores == 0)
            continue;
        TLinhaClasse c = porClasse[i];
        if (t.Total.Fornecedores > 0)
            c.PctFornecedores = 100.0 * c.Fornecedores / t.Total.Fornecedores;
        if (t.Total.Centavos != 0)
            c.PctValor = 100.0 * double(c.Centavos) / double(t.Total.Centavos);
        t.Linhas.push_back(c);
    }
    t.Total.PctFornecedores = t.Total.Fornecedores > 0 ? 100.0 : 0.0;
    t.Total.PctValor = t.Total.Centavos != 0 ? 100.0 : 0.0;
    return t;
}

// ---- Orders left out of the values ----

TForaDoValor ConsultarForaDoValor(double codigoEmpresa, const QDate &dataInicial, const QDate &dataFinal,
                                  const QString &banco)
{
    // Runs on the connection named by banco rather than the default one used by the ranking.
    db::TQuery q(banco);
    q.SQL = SqlForaDoValor();
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(codigoEmpresa);
    q.ParamByName(QStringLiteral("DATA_INICIAL")).SetAsDate(dataInicial);
    q.ParamByName(QStringLiteral("DATA_FINAL")).SetAsDate(dataFinal);
    q.Open();
    TForaDoValor fora;
    // Only the first row is read, and the counts keep their defaults if there is none.
    if (!q.Eof()) {
        fora.Ordens = int(q.FieldByName(QStringLiteral("ORDENS")).AsInteger());
        fora.ValorItens = q.FieldByName(QStringLiteral("TOTAL_ITEM")).AsFloat();
    }
    q.Close();
    return fora;
}
