#pragma once
// The statement side of the search dialogs: the call style, the marker lines that wrap a
// caller's statement, the predicate of an operator word, and the condition and ordering
// lines that a search and a title click put after their markers. Pure text, no window.
//
// A value typed by the user always reaches the database as data: it is written as a
// character literal with every quote doubled (or, on number and date fields, as a number or
// date literal when it reads as one). Field names are written in double quotes with every
// double quote doubled, as the database knows them. Wildcards the user types (% and _) keep
// their meaning in the three pattern operators; every other character means itself there,
// on every backend: the pattern names its escape character and doubles it.

#include "platform/db/Query.h"

#include <QString>
#include <QStringList>

// How a search dialog is offered: rows only, or with the search panel.
enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

// The comment lines that mark where the condition and the ordering go.
inline const QString kClausulaWhere = QStringLiteral("/* Clausula WHERE */");
inline const QString kClausulaOrderBy = QStringLiteral("/* Clausula ORDER BY */");

// The case option of the search panel.
enum class TCaixaPesquisa { Maiusculas, Minusculas, Identico };

// The operator words of the lists, in the order the operator dialogs offer them.
inline const QStringList kOperadoresContendoPrimeiro = {
    QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
    QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
    QStringLiteral(">="), QStringLiteral("<>")};
inline const QStringList kOperadoresIniciadoPrimeiro = {
    QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
    QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
    QStringLiteral(">="), QStringLiteral("<>")};

// The text without the blanks and control characters at either end.
QString Aparar(const QString &texto);
// "name" with every double quote inside doubled.
QString NomeEntreAspas(const QString &nome);
// 'value' with every quote inside doubled.
QString LiteralTexto(const QString &valor);
// The name by which a statement quotes the query's field `campo` (a name of its field list):
// the server folds unquoted names to lower case where the list shows them in upper case.
// A name that is no field of the query stays as it is.
QString NomeNoBanco(const db::TQuery &query, const QString &campo);

// The longest search text (without the blanks at either end) that a search sends to the
// database; a longer one is refused with kMensagemTextoLongo before any statement runs.
inline constexpr qsizetype kMaxTextoPesquisa = 1000;
inline const QString kMensagemTextoLongo =
    QStringLiteral("O texto da pesquisa tem mais de 1000 caracteres. Informe um texto menor.");
bool TextoPesquisaLongo(const QString &texto);

// The predicate for an operator word and a value, to follow a column expression: the value
// trimmed, "Contendo" / "Iniciado" / "Finalizado" as LIKE patterns ('%v%', 'v%', '%v') with
// the escape character \ (a typed \ doubled), any other word as that comparison with the
// value as a character literal. An operator word that is not one of the list's is refused
// (it would be statement text).
QString Predicado(const QString &operador, const QString &valor);
// The same for a field of the given type: on number and date fields the comparison
// operators compare with a number or a date (dd/mm/yyyy) when the value reads as one.
QString Predicado(const QString &operador, const QString &valor, db::FieldType tipo);

// Whether upper and lower case folding applies to a field of this type (character fields,
// and fields whose type the database does not tell).
bool CampoCaractere(db::FieldType tipo);

// The condition line of a search: WHERE, the column expression (the quoted name, folded by
// Upper or Lower on character fields as the case option says) and the predicate for the
// value folded the same way.
QString LinhaCondicao(const QString &campo, db::FieldType tipo, const QString &operador,
                      const QString &texto, TCaixaPesquisa caixa);

// Puts the condition line right after the condition marker, replacing the condition of an
// earlier search. Marker lines are recognised as whole lines, so a value that holds a marker
// text never counts as one.
void InsereCondicao(QStringList &sql, const QString &linhaCondicao);
// Replaces the marker of the ordering and everything after it by the marker and the line
// ORDER BY with the quoted field name.
void InsereOrdenacao(QStringList &sql, const QString &campo);

// The caller's statement wrapped as a derived table with both markers.
QStringList SqlEnvolvido(const QString &sql);

// The title-click reordering of a whole statement text by a field: the statement's own
// trailing top-level ORDER BY (found on the SQL scanner's tokens, so that literals, quoted
// names, comments, dollar-quoted bodies and parentheses hide one) is replaced by " order by "Field" ASC /* ORDER ASC */", or DESC when the
// statement was already in that ascending order; everything else stays verbatim.
QString ReordenaSql(const QString &sql, const QString &campo);
// Where the statement's own trailing top-level ORDER BY begins (-1 when it has none) and
// where the ordering text after BY begins.
struct TPosicaoOrderBy {
    qsizetype inicio = -1;
    qsizetype ordenacao = -1;
};
TPosicaoOrderBy LocalizaOrderBy(const QString &sql);

// The condition on a date column given as `coluna` (the quoted name): a value that reads as a
// day (dd/mm/yyyy) under "=", "<", "<=", ">", ">=" or "<>" compares with the day of each
// date, so "=" matches that whole day; the pattern operators, and a value that is no day,
// compare with the date's text as the grid shows it ("05/01/2025", "05/01/2025 10:30:00").
// Written so that the dialect translation runs it on either backend.
QString CondicaoData(const QString &coluna, const QString &operador, const QString &texto);
