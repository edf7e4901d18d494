#include "PesquisaSql.h"

#include "platform/app/FormatSettings.h"
#include "platform/db/SqlScanner.h"

#include <cmath>
#include <stdexcept>

namespace {

bool Branco(QChar c)
{
    return c.unicode() <= u' ';
}

// How many UTF-16 units the UTF-8 text takes in a QString.
qsizetype UnidadesUtf16(std::string_view utf8)
{
    qsizetype unidades = 0;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80)
            unidades += b >= 0xF0 ? 2 : 1;
    }
    return unidades;
}

// The number literal of a value typed on a number field, or an empty text.
QString LiteralNumero(const QString &valor)
{
    bool ok = false;
    const qint64 inteiro = valor.toLongLong(&ok);
    if (ok)
        return QString::number(inteiro);
    double d = 0;
    if (!app::TryStrToFloat(valor, d) || !std::isfinite(d))
        return QString();
    return QString::number(d, 'g', 17);
}

// The date literal (in the form the database keeps dates) of a value typed as dd/mm/yyyy on
// a date field, or an empty text.
QString LiteralData(const QString &valor)
{
    const QDate data = app::StrToDate(valor);
    if (!data.isValid())
        return QString();
    return LiteralTexto(data.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"));
}

// A LIKE pattern: the typed wildcards stay, the escape character itself is escaped. Without
// a named escape PostgreSQL takes \ as one and the other backends take none.
QString PadraoLike(const QString &antes, const QString &valor, const QString &depois)
{
    QString escapado = valor;
    escapado.replace(u'\\', QStringLiteral("\\\\"));
    return QStringLiteral("LIKE ") + LiteralTexto(antes + escapado + depois) + QStringLiteral(" ESCAPE '\\'");
}

} // namespace

QString Aparar(const QString &texto)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && Branco(texto.at(inicio)))
        ++inicio;
    while (fim > inicio && Branco(texto.at(fim - 1)))
        --fim;
    return texto.mid(inicio, fim - inicio);
}

QString NomeEntreAspas(const QString &nome)
{
    QString dobrado = nome;
    dobrado.replace(u'"', QStringLiteral("\"\""));
    return u'"' + dobrado + u'"';
}

QString LiteralTexto(const QString &valor)
{
    QString dobrado = valor;
    dobrado.replace(u'\'', QStringLiteral("''"));
    return u'\'' + dobrado + u'\'';
}

QString NomeNoBanco(const db::TQuery &query, const QString &campo)
{
    const QStringList nomes = query.FieldNames();
    qsizetype indice = nomes.indexOf(campo);
    if (indice < 0)
        indice = query.FieldIndex(campo);
    return indice >= 0 ? query.Fields(static_cast<int>(indice)).ServerName() : campo;
}

bool TextoPesquisaLongo(const QString &texto)
{
    return Aparar(texto).size() > kMaxTextoPesquisa;
}

bool CampoCaractere(db::FieldType tipo)
{
    return tipo != db::FieldType::Integer && tipo != db::FieldType::Float && tipo != db::FieldType::DateTime;
}

QString Predicado(const QString &operador, const QString &valor)
{
    return Predicado(operador, valor, db::FieldType::String);
}

QString Predicado(const QString &operador, const QString &valor, db::FieldType tipo)
{
    const QString v = Aparar(valor);
    const QString curinga = QStringLiteral("%");
    if (operador == QLatin1String("Contendo"))
        return PadraoLike(curinga, v, curinga);
    if (operador == QLatin1String("Iniciado"))
        return PadraoLike(QString(), v, curinga);
    if (operador == QLatin1String("Finalizado"))
        return PadraoLike(curinga, v, QString());
    if (!kOperadoresContendoPrimeiro.contains(operador))
        throw std::invalid_argument("Operador de pesquisa desconhecido: " + operador.toStdString());
    QString literal;
    if (tipo == db::FieldType::Integer || tipo == db::FieldType::Float)
        literal = LiteralNumero(v);
    else if (tipo == db::FieldType::DateTime)
        literal = LiteralData(v);
    if (literal.isEmpty())
        literal = LiteralTexto(v);
    return operador + u' ' + literal;
}

QString LinhaCondicao(const QString &campo, db::FieldType tipo, const QString &operador,
                      const QString &texto, TCaixaPesquisa caixa)
{
    QString coluna = NomeEntreAspas(campo);
    if (tipo == db::FieldType::DateTime)
        return QStringLiteral("WHERE ") + CondicaoData(coluna, operador, texto);
    QString valor = texto;
    if (CampoCaractere(tipo)) {
        if (caixa == TCaixaPesquisa::Maiusculas) {
            valor = valor.toUpper();
            coluna = QStringLiteral("Upper(") + coluna + u')';
        } else if (caixa == TCaixaPesquisa::Minusculas) {
            valor = valor.toLower();
            coluna = QStringLiteral("Lower(") + coluna + u')';
        }
    }
    return QStringLiteral("WHERE ") + coluna + u' ' + Predicado(operador, valor, tipo);
}

namespace {

// Index of the last line that is the marker (blanks around it allowed); 0 when none.
qsizetype UltimaLinha(const QStringList &sql, const QString &marcador)
{
    for (qsizetype i = sql.size() - 1; i >= 0; --i)
        if (Aparar(sql.at(i)) == marcador)
            return i;
    return 0;
}

} // namespace

void InsereCondicao(QStringList &sql, const QString &linhaCondicao)
{
    const qsizetype w = UltimaLinha(sql, kClausulaWhere);
    const qsizetype o = UltimaLinha(sql, kClausulaOrderBy);
    for (qsizetype i = w; i < o; ++i)
        sql.removeAt(w);
    sql.insert(w, kClausulaWhere);
    sql.insert(w + 1, linhaCondicao);
}

void InsereOrdenacao(QStringList &sql, const QString &campo)
{
    const qsizetype o = UltimaLinha(sql, kClausulaOrderBy);
    while (sql.size() > o)
        sql.removeLast();
    sql << kClausulaOrderBy << QStringLiteral("ORDER BY ") + NomeEntreAspas(campo);
}

QStringList SqlEnvolvido(const QString &sql)
{
    return {QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")"), kClausulaWhere, kClausulaOrderBy};
}

TPosicaoOrderBy LocalizaOrderBy(const QString &sql)
{
    TPosicaoOrderBy achado;
    const QByteArray texto = sql.toUtf8();
    int profundidade = 0;
    // where the next token begins, in UTF-16 units of the QString
    qsizetype posicao = 0;
    // The last word read at depth 0 when it was ORDER: where it began.
    qsizetype ordem = -1;
    for (const db::sql::Token &token : db::sql::Tokenize(std::string_view(texto.constData(), texto.size()))) {
        const qsizetype inicio = posicao;
        posicao += UnidadesUtf16(token.text);
        switch (token.kind) {
        case db::sql::TokenKind::Space:
        case db::sql::TokenKind::Comment:
            break;
        case db::sql::TokenKind::Ident:
            if (profundidade == 0 && ordem >= 0 && db::sql::IsKeyword(token.text, "BY")) {
                achado.inicio = ordem;
                achado.ordenacao = posicao;
                ordem = -1;
            } else {
                ordem = profundidade == 0 && db::sql::IsKeyword(token.text, "ORDER") ? inicio : -1;
            }
            break;
        case db::sql::TokenKind::Op:
            if (token.text == "(")
                ++profundidade;
            else if (token.text == ")")
                --profundidade;
            else if (static_cast<unsigned char>(token.text.front()) < ' ')
                break; // a control character between the words counts as a blank
            ordem = -1;
            break;
        default:
            ordem = -1;
            break;
        }
    }
    return achado;
}

QString ReordenaSql(const QString &sql, const QString &campo)
{
    const TPosicaoOrderBy posicao = LocalizaOrderBy(sql);
    QString cabeca = posicao.inicio < 0 ? sql : sql.left(posicao.inicio);
    // the blanks before the dropped ordering go with it, so that clicks add none; a line
    // break stays, since it may end a comment
    if (posicao.inicio >= 0)
        while (cabeca.endsWith(u' ') || cabeca.endsWith(u'\t'))
            cabeca.chop(1);
    const QString ordenacaoAnterior = posicao.inicio < 0 ? QString() : Aparar(sql.mid(posicao.ordenacao));
    const QString coluna = NomeEntreAspas(campo);
    const QString ascendente = QStringLiteral(" ASC /* ORDER ASC */");
    const QString direcao = ordenacaoAnterior == coluna + ascendente ? QStringLiteral(" DESC /* ORDER DESC */")
                                                                      : ascendente;
    return cabeca + QStringLiteral(" order by ") + coluna + direcao;
}

QString CondicaoData(const QString &coluna, const QString &operador, const QString &texto)
{
    const bool padrao = operador == QLatin1String("Contendo") || operador == QLatin1String("Iniciado")
                        || operador == QLatin1String("Finalizado");
    const QString dia = padrao ? QString() : LiteralData(Aparar(texto));
    if (!dia.isEmpty()) {
        if (!kOperadoresContendoPrimeiro.contains(operador))
            throw std::invalid_argument("Operador de pesquisa desconhecido: " + operador.toStdString());
        // a day is compared with the day of each stored date, whatever its time of day
        return QStringLiteral("TRUNC(") + coluna + QStringLiteral(") ") + operador + u' ' + dia;
    }
    // Anything else is compared with the date as the grid shows it: dd/mm/yyyy at midnight,
    // dd/mm/yyyy hh:mm:ss at any other time (the backends keep the time of day with it).
    const QString mostrada = QStringLiteral("CASE WHEN TO_CHAR(%1, 'HH24:MI:SS') = '00:00:00' "
                                            "THEN TO_CHAR(%1, 'DD/MM/YYYY') "
                                            "ELSE TO_CHAR(%1, 'DD/MM/YYYY HH24:MI:SS') END")
                                 .arg(coluna);
    return mostrada + u' ' + Predicado(operador, texto);
}
