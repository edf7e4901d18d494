/*
 * Builds, binds and reads the two statements that show the orders behind one supplier's ranking
 * row: a listing with each order's value terms, and a count with a sum. Both statements end with
 * the same valued-orders query from ordensValoradas, so the listing and the sum always cover the
 * same rows. A caller sets the SQL, binds it with BindOrdensFornecedor and opens it.
 * ConsultarOrdensFornecedor then turns each row into a TOrdemFornecedor through OrdemAtual, while
 * ConsultarTotalOrdens reads the one aggregate row. SomaCentavos adds the listed values in cents,
 * so the listing can be checked against that total.
 */
#include "OrdensFornecedor.h"

#include "platform/db/Query.h"

namespace {

// The orders of the period with their values and reported supplier, one row per order and
// head office matched: the ranking's innermost layers, taken as they are, with the order's
// own columns carried along and the terms of the value kept apart. Alias O.
QStringList ordensValoradas()
{
    // The outer join on FMATRIZ.CGC(+) keeps orders whose head-office tax number matches no
    // supplier; their CODIGO_MATRIZ is null. A number registered for several suppliers yields one
    // row per match. With CONSIDERAR_REDE 0 the order keeps its own supplier; otherwise it takes
    // the matched head office. The final filter is on that computed code, which is how a head
    // office gathers its branches' orders. Any null term makes TOTAL_ORDEM null. Example: items
    // 1000.00, IPI 100.00, freight 20.00, a 5% discount on the 1100.00 with IPI (55.00) and a
    // fixed surcharge of 10.00 give 1075.00.
    return {
        QStringLiteral("  FROM (SELECT V.ANO_ORDEM_COMPRA,"),
        QStringLiteral("               V.NUMERO_ORDEM_COMPRA,"),
        QStringLiteral("               V.CODIGO_EMPRESA,"),
        QStringLiteral("               V.DATA_EMISSAO,"),
        QStringLiteral("               V.DATA_APROVADO,"),
        QStringLiteral("               V.CODIGO_FORNECEDOR CODIGO_FORNECEDOR_ORDEM,"),
        QStringLiteral("               V.RAZAO_SOCIAL RAZAO_SOCIAL_ORDEM,"),
        QStringLiteral("               FMATRIZ.CODIGO_FORNECEDOR CODIGO_MATRIZ,"),
        QStringLiteral("               decode(:CONSIDERAR_REDE,0,V.CODIGO_FORNECEDOR,DECODE(V.CGC_MATRIZ,NULL,V.CODIGO_FORNECEDOR,NVL(FMATRIZ.CODIGO_FORNECEDOR,V.CODIGO_FORNECEDOR))) CODIGO_FORNECEDOR,"),
        QStringLiteral("               V.TOTAL_ITEM,"),
        QStringLiteral("               V.TOTAL_IPI,"),
        QStringLiteral("               V.FRETE,"),
        QStringLiteral("               DECODE(V.TIPO_DESCONTO, 'P', (V.TOTAL_ITEM_IMPOSTO * (V.DESCONTO/100)), V.DESCONTO) DESCONTO,"),
        QStringLiteral("               DECODE(V.TIPO_ACRESCIMO, 'P', (V.TOTAL_ITEM_IMPOSTO * (V.ACRESCIMOS/100)), V.ACRESCIMOS) ACRESCIMO,"),
        QStringLiteral("               ROUND("),
        QStringLiteral("                 (V.TOTAL_ITEM + V.TOTAL_IPI + V.FRETE -"),
        QStringLiteral("                 DECODE(V.TIPO_DESCONTO, 'P', (V.TOTAL_ITEM_IMPOSTO * (V.DESCONTO/100)), V.DESCONTO) +"),
        QStringLiteral("                 DECODE(V.TIPO_ACRESCIMO, 'P', (V.TOTAL_ITEM_IMPOSTO * (V.ACRESCIMOS/100)), V.ACRESCIMOS)"),
        QStringLiteral("                 ),2) TOTAL_ORDEM"),
        QStringLiteral("          FROM (SELECT OC.CODIGO_EMPRESA,"),
        QStringLiteral("                       OC.ANO_ORDEM_COMPRA,"),
        QStringLiteral("                       OC.NUMERO_ORDEM_COMPRA,"),
        QStringLiteral("                       OC.DATA_EMISSAO,"),
        QStringLiteral("                       OC.DATA_APROVADO,"),
        QStringLiteral("                       FORN.RAZAO_SOCIAL RAZAO_SOCIAL,"),
        QStringLiteral("                       OC.CODIGO_FORNECEDOR,"),
        QStringLiteral("                       OC.ACRESCIMOS,"),
        QStringLiteral("                       FORN.CGC_MATRIZ,"),
        QStringLiteral("                       OC.DESCONTO,"),
        QStringLiteral("                       OC.TIPO_DESCONTO,"),
        QStringLiteral("                       OC.TIPO_ACRESCIMO,"),
        QStringLiteral("                       ROUND(OC.FRETE,2) FRETE,"),
        QStringLiteral("                       SUM(IC.VALOR_TOTAL) TOTAL_ITEM,"),
        QStringLiteral("                       SUM(ROUND( ((IC.QUANTIDADE * IC.VALOR_UNITARIO) * IC.PERCENTUAL_IPI/100),2)) TOTAL_IPI,"),
        QStringLiteral("                       SUM( IC.VALOR_TOTAL + ROUND( ((IC.QUANTIDADE * IC.VALOR_UNITARIO) * IC.PERCENTUAL_IPI/100),2) ) TOTAL_ITEM_IMPOSTO"),
        QStringLiteral("                  FROM ORVIX_MAT.ORDEM_COMPRA OC,"),
        QStringLiteral("                       ORVIX_MAT.FORNECEDOR FORN,"),
        QStringLiteral("                       ORVIX_MAT.ITEM_COMPRA IC"),
        QStringLiteral("                 WHERE IC.ANO_ORDEM_COMPRA = OC.ANO_ORDEM_COMPRA"),
        QStringLiteral("                   AND IC.NUMERO_ORDEM_COMPRA = OC.NUMERO_ORDEM_COMPRA"),
        QStringLiteral("                   AND OC.CODIGO_EMPRESA = DECODE(:CODIGO_EMPRESA,0,OC.CODIGO_EMPRESA,:CODIGO_EMPRESA)"),
        QStringLiteral("                   AND OC.CODIGO_FORNECEDOR = FORN.CODIGO_FORNECEDOR"),
        QStringLiteral("                   AND OC.APROVADO = 'S'"),
        QStringLiteral("                   AND ORVIX.PERMISSAO_EMPRESA(OC.CODIGO_EMPRESA) = 1"),
        QStringLiteral("                   AND (CASE WHEN OC.DATA_APROVADO IS NULL THEN TRUNC(OC.DATA_CRIACAO)"),
        QStringLiteral("                             ELSE TRUNC(OC.DATA_APROVADO) END) BETWEEN :DATA_INICIAL AND :DATA_FINAL"),
        QStringLiteral("                 GROUP BY OC.CODIGO_EMPRESA, OC.ANO_ORDEM_COMPRA, OC.NUMERO_ORDEM_COMPRA,"),
        QStringLiteral("                       OC.DATA_EMISSAO, OC.DATA_APROVADO, OC.VALOR_TOTAL, FORN.RAZAO_SOCIAL, OC.APROVADO, OC.ENVIADA, OC.CODIGO_FORNECEDOR,"),
        QStringLiteral("                       OC.ANO_PROCESSO, OC.NUMERO_PROCESSO, OC.PREVISAO_ENTREGA, OC.USUARIO_CRIACAO, OC.ACRESCIMOS,"),
        QStringLiteral("                       OC.DESCONTO, OC.FRETE, FORN.CIDADE, FORN.FONE, FORN.CGC_MATRIZ, OC.TIPO_DESCONTO, OC.TIPO_ACRESCIMO"),
        QStringLiteral("               ) V,"),
        QStringLiteral("               ORVIX_MAT.FORNECEDOR FMATRIZ"),
        QStringLiteral("         WHERE FMATRIZ.CGC(+) = V.CGC_MATRIZ"),
        QStringLiteral("       ) O"),
        QStringLiteral(" WHERE O.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR"),
    };
}

// Keeps a null column apart from zero, so a missing freight or discount stays visible and the
// order's value stays none.
std::optional<double> valorOpcional(const db::TField &f)
{
    return f.IsNull() ? std::nullopt : std::optional<double>(f.AsFloat());
}

} // namespace

// The select list must name every column in kCamposOrdem, because OrdemAtual reads fields by those
// names. The sort puts repeated rows of one order, one per matched head office, next to each
// other.
QStringList SqlOrdensFornecedor()
{
    return QStringList{QStringLiteral("SELECT /*ABC-ORDENS*/ O.ANO_ORDEM_COMPRA, O.NUMERO_ORDEM_COMPRA, O.CODIGO_EMPRESA,"),
                       QStringLiteral("       O.DATA_EMISSAO, O.DATA_APROVADO, O.CODIGO_FORNECEDOR_ORDEM, O.RAZAO_SOCIAL_ORDEM,"),
                       QStringLiteral("       O.CODIGO_MATRIZ, O.TOTAL_ITEM, O.TOTAL_IPI, O.FRETE, O.DESCONTO, O.ACRESCIMO,"),
                       QStringLiteral("       O.TOTAL_ORDEM")}
        + ordensValoradas()
        + QStringList{QStringLiteral(" ORDER BY O.ANO_ORDEM_COMPRA, O.NUMERO_ORDEM_COMPRA, O.CODIGO_EMPRESA, O.CODIGO_MATRIZ")};
}

QStringList SqlTotalOrdensFornecedor()
{
    // COUNT(*) counts rows, so an order that matched two head offices counts twice, as in the
    // ranking. COUNT of TOTAL_ORDEM skips nulls, so the difference is the number of orders without
    // a value. SUM is null when every value is null.
    return QStringList{QStringLiteral("SELECT /*ABC-ORDENS-TOTAL*/ COUNT(*) ORDENS,"),
                       QStringLiteral("       COUNT(*) - COUNT(O.TOTAL_ORDEM) ORDENS_SEM_VALOR,"),
                       QStringLiteral("       SUM(O.TOTAL_ORDEM) TOTAL_FORNECEDOR")}
        + ordensValoradas();
}

// Both statements take the same five parameters. The supplier code arrives as the row's text and
// is trimmed first. Text that is not a number converts to 0.
void BindOrdensFornecedor(db::TQuery &q, const TParametrosCurva &p, const QString &codigoFornecedor)
{
    q.ParamByName(QStringLiteral("CONSIDERAR_REDE")).SetAsFloat(p.ConsiderarRede ? 1 : 0);
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(p.Empresa);
    q.ParamByName(QStringLiteral("DATA_INICIAL")).SetAsDate(p.DataInicial);
    q.ParamByName(QStringLiteral("DATA_FINAL")).SetAsDate(p.DataFinal);
    q.ParamByName(QStringLiteral("CODIGO_FORNECEDOR")).SetAsFloat(codigoFornecedor.trimmed().toDouble());
}

// Fields are looked up by name on every call. Index i must follow the order of kCamposOrdem, so
// the two lists have to change together.
TOrdemFornecedor OrdemAtual(const db::TQuery &q)
{
    auto campo = [&q](size_t i) { return q.FieldByName(QString::fromLatin1(kCamposOrdem[i])); };
    TOrdemFornecedor o;
    o.Ano = int(campo(0).AsInteger());
    o.Numero = campo(1).AsInteger();
    o.Empresa = int(campo(2).AsInteger());
    o.Emissao = campo(3).AsDateTime().date();
    o.Aprovacao = campo(4).AsDateTime().date();
    o.CodigoFornecedorOrdem = campo(5).AsString();
    o.RazaoSocialOrdem = campo(6).AsString();
    o.CodigoMatriz = campo(7).AsString();
    o.Itens = valorOpcional(campo(8));
    o.Ipi = valorOpcional(campo(9));
    o.Frete = valorOpcional(campo(10));
    o.Desconto = valorOpcional(campo(11));
    o.Acrescimo = valorOpcional(campo(12));
    o.Valor = valorOpcional(campo(13));
    return o;
}

// Reads every row into memory before closing, on the query's default connection.
std::vector<TOrdemFornecedor> ConsultarOrdensFornecedor(const TParametrosCurva &p, const QString &codigoFornecedor)
{
    db::TQuery q;
    q.SQL = SqlOrdensFornecedor();
    BindOrdensFornecedor(q, p, codigoFornecedor);
    q.Open();
    std::vector<TOrdemFornecedor> out;
    for (; !q.Eof(); q.Next())
        out.push_back(OrdemAtual(q));
    q.Close();
    return out;
}

// The sum starts as none and becomes a number at the first order that has a value. Orders without
// a value are skipped, so when no order has one the result is none, as with SQL SUM. Example:
// 10.50 and 3.25 add as 1050 + 325 = 1375 cents.
std::optional<qint64> SomaCentavos(const std::vector<TOrdemFornecedor> &ordens)
{
    std::optional<qint64> soma;
    for (const TOrdemFornecedor &o : ordens)
        if (o.Valor)
            soma = soma.value_or(0) + Centavos(*o.Valor);
    return soma;
}

// An aggregate without GROUP BY returns one row, but Eof is still checked before reading. Here the
// SQL total is rounded to cents once as a whole, while SomaCentavos rounds each order before
// adding. Centavos stays none when TOTAL_FORNECEDOR is null.
TTotalOrdens ConsultarTotalOrdens(const TParametrosCurva &p, const QString &codigoFornecedor)
{
    db::TQuery q;
    q.SQL = SqlTotalOrdensFornecedor();
    BindOrdensFornecedor(q, p, codigoFornecedor);
    q.Open();
    TTotalOrdens t;
    if (!q.Eof()) {
        t.Ordens = int(q.FieldByName(QStringLiteral("ORDENS")).AsInteger());
        t.OrdensSemValor = int(q.FieldByName(QStringLiteral("ORDENS_SEM_VALOR")).AsInteger());
        const db::TField total = q.FieldByName(QStringLiteral("TOTAL_FORNECEDOR"));
        if (!total.IsNull())
            t.Centavos = Centavos(total.AsFloat());
    }
    q.Close();
    return t;
}

// The number is padded with zeros to six digits and never cut, so TextoOrdem(5, 42) gives
// "5/000042", and a longer number prints in full.
QString TextoOrdem(int ano, qint64 numero)
{
    return QStringLiteral("%1/%2").arg(ano).arg(numero, 6, 10, QLatin1Char('0'));
}
