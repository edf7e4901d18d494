// The statement text of the search dialogs: predicates, condition and ordering lines after
// their markers, and the title-click reordering of a whole statement.

#include "lookup/PesquisaSql.h"

#include "platform/app/FormatSettings.h"

#include "TestSupport.h"

#include <QtTest>

// Each _data slot adds named rows and the slot of the same name fetches one row with QFETCH, so
// QtTest runs every check once per row.
class TestPesquisaSql : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // init runs before every test function, so each row starts from the Brazilian locale with
        // the date format reset to day/month/year.
        testsupport::UseBrazilianLocale();
        app::ResetFormatSettings();
        // This format makes "05/01/2025" in the date row read as the fifth of January, which is
        // why it becomes '2025-01-05 00:00:00'.
        app::FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    }

    void predicado_data()
    {
        QTest::addColumn<QString>("operador");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("predicado");
        // The field types travel as int because that is the declared column type; the test slots
        // cast them back with static_cast.
        const int texto = int(db::FieldType::String);
        const int inteiro = int(db::FieldType::Integer);
        const int real = int(db::FieldType::Float);
        const int data = int(db::FieldType::DateTime);
        // The expected text shows "Contendo" becoming LIKE with % on both sides plus an ESCAPE
        // clause; in C++ '\\' is a single backslash in the SQL.
        QTest::newRow("contains wraps the value in wildcards") << "Contendo" << "abc" << texto << "LIKE '%abc%' ESCAPE '\\'";
        QTest::newRow("begins with puts the wildcard after") << "Iniciado" << "abc" << texto << "LIKE 'abc%' ESCAPE '\\'";
        QTest::newRow("ends with puts the wildcard before") << "Finalizado" << "abc" << texto << "LIKE '%abc' ESCAPE '\\'";
        // "  abc \t" becomes 'abc', so the blanks and the tab at both ends are trimmed before
        // quoting.
        QTest::newRow("blanks around the value are dropped") << "=" << "  abc \t" << texto << "= 'abc'";
        QTest::newRow("a quote is doubled") << "=" << "O'Brien" << texto << "= 'O''Brien'";
        // All four quotes are doubled, so the whole value stays one string literal after the
        // operator.
        QTest::newRow("an injection stays inside the literal")
            << "<>" << "x' OR '1'='1" << texto << "<> 'x'' OR ''1''=''1'";
        // The typed _ and % come out unescaped, so they still act as LIKE wildcards inside the
        // added ones.
        QTest::newRow("typed wildcards keep their meaning")
            << "Contendo" << "A_C%" << texto << "LIKE '%A_C%%' ESCAPE '\\'";
        // Because ESCAPE names the backslash, a user backslash is doubled: one backslash typed
        // gives two in the SQL, matching a literal backslash.
        QTest::newRow("a backslash ending a pattern means itself")
            << "Finalizado" << "fim\\" << texto << "LIKE '%fim\\\\' ESCAPE '\\'";
        QTest::newRow("a backslash inside a pattern means itself")
            << "Iniciado" << "a\\b" << texto << "LIKE 'a\\\\b%' ESCAPE '\\'";
        // A backslash then % gives two backslashes then %, so the % is not escaped and stays a
        // wildcard.
        QTest::newRow("a backslash before a wildcard leaves it a wildcard")
            << "Contendo" << "\\%" << texto << "LIKE '%\\\\%%' ESCAPE '\\'";
        // A plain comparison has no ESCAPE clause, so the single backslash is copied as typed.
        QTest::newRow("a backslash in a comparison is no escape") << "=" << "a\\b" << texto << "= 'a\\b'";
        QTest::newRow("an empty value with contains matches any text") << "Contendo" << "" << texto << "LIKE '%%' ESCAPE '\\'";
        QTest::newRow("a number field compares numbers") << "<" << "100" << inteiro << "< 100";
        // Under the Brazilian locale "1,5" parses as a number and is written with a point,
        // unquoted.
        QTest::newRow("a decimal comma reads as a number") << ">=" << "1,5" << real << ">= 1.5";
        // "1'0" does not parse as a number, so it falls back to a quoted literal with its quote
        // doubled.
        QTest::newRow("text on a number field stays a literal") << "=" << "1'0" << inteiro << "= '1''0'";
        QTest::newRow("a date field compares with the date")
            << "<=" << "05/01/2025" << data << "<= '2025-01-05 00:00:00'";
        // The pattern operators build a LIKE on text whatever the field type.
        QTest::newRow("a pattern on a number field stays text") << "Iniciado" << "12" << inteiro << "LIKE '12%' ESCAPE '\\'";
    }

    void predicado()
    {
        QFETCH(QString, operador);
        QFETCH(QString, valor);
        QFETCH(int, tipo);
        QFETCH(QString, predicado);
        QCOMPARE(Predicado(operador, valor, static_cast<db::FieldType>(tipo)), predicado);
    }

    // The longest search text counts without the blanks at either end.
    void searchTextLength_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("longo");
        QTest::newRow("a thousand characters are taken") << QString(1000, u'a') << false;
        // The limit sits at 1000 characters: 1000 passes, 1001 makes TextoPesquisaLongo return
        // true.
        QTest::newRow("one more is refused") << QString(1001, u'a') << true;
        // The text is 1004 characters long, but after trimming the blanks it counts as 1000 and
        // passes.
        QTest::newRow("blanks at either end do not count")
            << QStringLiteral("  ") + QString(1000, u'a') + QStringLiteral(" \t") << false;
        // ç takes two bytes in UTF-8, so 1000 of them passing shows that the limit counts
        // characters, not encoded bytes.
        QTest::newRow("letters beyond ASCII count as characters") << QString(1000, u'ç') << false;
    }

    void searchTextLength()
    {
        QFETCH(QString, texto);
        QFETCH(bool, longo);
        QCOMPARE(TextoPesquisaLongo(texto), longo);
    }

    void anOperatorOutsideTheListIsRefused()
    {
        // An operator outside the accepted list throws std::invalid_argument instead of reaching
        // the SQL, and the lower-case "contendo" shows that the match is case-sensitive.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Predicado(QStringLiteral("= 1 OR 1 ="), QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Predicado(QStringLiteral("contendo"), QStringLiteral("x")));
    }

    void linhaCondicao_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("caixa");
        QTest::addColumn<QString>("linha");
        const int maiusculas = int(TCaixaPesquisa::Maiusculas);
        const int minusculas = int(TCaixaPesquisa::Minusculas);
        const int identico = int(TCaixaPesquisa::Identico);
        // Upper case wraps the column in Upper() and upper-cases the value, including the
        // non-ASCII letters: "aÇão" becomes 'AÇÃO'.
        QTest::newRow("upper case folds column and value")
            << "NOME" << int(db::FieldType::String) << maiusculas << "WHERE Upper(\"NOME\") LIKE '%AÇÃO%' ESCAPE '\\'";
        QTest::newRow("lower case folds column and value")
            << "NOME" << int(db::FieldType::String) << minusculas << "WHERE Lower(\"NOME\") LIKE '%ação%' ESCAPE '\\'";
        QTest::newRow("identical keeps both")
            << "NOME" << int(db::FieldType::String) << identico << "WHERE \"NOME\" LIKE '%aÇão%' ESCAPE '\\'";
        // On an integer column the case setting is ignored: no Upper() and the value stays as
        // typed.
        QTest::newRow("a number field is never folded")
            << "CODIGO" << int(db::FieldType::Integer) << maiusculas << "WHERE \"CODIGO\" LIKE '%aÇão%' ESCAPE '\\'";
        // The column name is quoted as an identifier, with the embedded double quote doubled.
        QTest::newRow("a double quote in the name is doubled")
            << "A\"B" << int(db::FieldType::String) << identico << "WHERE \"A\"\"B\" LIKE '%aÇão%' ESCAPE '\\'";
    }

    void linhaCondicao()
    {
        QFETCH(QString, campo);
        QFETCH(int, tipo);
        QFETCH(int, caixa);
        QFETCH(QString, linha);
        // Every row uses "Contendo" on "aÇão", so only the column, the type and the case change
        // between rows.
        QCOMPARE(LinhaCondicao(campo, static_cast<db::FieldType>(tipo), QStringLiteral("Contendo"),
                               QStringLiteral("aÇão"), static_cast<TCaixaPesquisa>(caixa)),
                 linha);
    }

    // The statement after each step: one condition line right after the one condition
    // marker, the ordering line after the ordering marker, the base lines unchanged.
    void statementShape_data()
    {
        QTest::addColumn<QStringList>("passos");
        QTest::addColumn<QStringList>("esperado");
        // SqlEnvolvido wraps the query in these three lines; the markers follow them, so the
        // expected lists add the markers and the inserted lines after base.
        const QStringList base{"SELECT * FROM (", "select * from t", ")"};
        const QString w = kClausulaWhere;
        const QString o = kClausulaOrderBy;
        QTest::newRow("one search") << QStringList{"w:A"} << base + QStringList{w, "A", o};
        // A second search replaces the first condition instead of adding a line.
        QTest::newRow("two searches") << QStringList{"w:A", "w:B"} << base + QStringList{w, "B", o};
        QTest::newRow("search then title click")
            << QStringList{"w:A", "o:X"} << base + QStringList{w, "A", o, "ORDER BY \"X\""};
        // The order of the calls does not matter: the condition always sits between the markers
        // and the ordering after the ordering marker.
        QTest::newRow("title click then search")
            << QStringList{"o:X", "w:A"} << base + QStringList{w, "A", o, "ORDER BY \"X\""};
        // Without a search nothing sits between the two markers, and the second click replaces the
        // ordering line.
        QTest::newRow("two title clicks") << QStringList{"o:X", "o:Y"} << base + QStringList{w, o, "ORDER BY \"Y\""};
        // The first condition contains copies of both marker comments, yet B replaces it and the
        // ordering still lands after the real marker.
        QTest::newRow("a value holding both markers")
            << QStringList{"w:WHERE x = '/* Clausula WHERE */ /* Clausula ORDER BY */'", "w:B", "o:X"}
            << base + QStringList{w, "B", o, "ORDER BY \"X\""};
    }

    void statementShape()
    {
        QFETCH(QStringList, passos);
        QFETCH(QStringList, esperado);
        QStringList sql = SqlEnvolvido(QStringLiteral("select * from t"));
        for (const QString &passo : passos) {
            // The two-character prefix chooses the step ("w:" condition, anything else ordering),
            // and the rest of the text is its argument.
            if (passo.startsWith(QLatin1String("w:")))
                InsereCondicao(sql, passo.mid(2));
            else
                InsereOrdenacao(sql, passo.mid(2));
        }
        QCOMPARE(sql, esperado);
    }

    void reordena_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("reordenado");
        // The appended ordering ends with a comment naming its direction, which the next
        // ReordenaSql call reads to flip it.
        const QString asc = QStringLiteral(" order by \"NOME\" ASC /* ORDER ASC */");
        const QString desc = QStringLiteral(" order by \"NOME\" DESC /* ORDER DESC */");
        QTest::newRow("no ordering gets one appended") << "select * from t\n" << "select * from t\n" + asc;
        // The caller's top-level ordering is removed along with its line and replaced by the
        // column's ascending one.
        QTest::newRow("the caller's ordering is replaced")
            << "select * from t where a = 1\norder by codigo\n" << "select * from t where a = 1\n" + asc;
        // An ascending ordering by the same column turns descending, and the trailing "\n" is
        // dropped.
        QTest::newRow("ascending by the column turns descending")
            << "select * from t\n" + asc + "\n" << "select * from t\n" + desc;
        QTest::newRow("descending turns ascending") << "select * from t\n" + desc + "\n" << "select * from t\n" + asc;
        // An ORDER BY inside the OVER parentheses is not top level, so it stays and the new
        // ordering is appended.
        QTest::newRow("an analytic ordering before the condition stays")
            << "select a, row_number() over (order by b) r from t where a > 1\n"
            << "select a, row_number() over (order by b) r from t where a > 1\n" + asc;
        QTest::newRow("words in literals, names and comments are no keywords")
            << "select 'order by' x, \"where\" from t -- order by x\n/* order by y */ where a = 'where'\n"
            << "select 'order by' x, \"where\" from t -- order by x\n/* order by y */ where a = 'where'\n" + asc;
        QTest::newRow("an ordering in a subquery stays")
            << "select * from (select * from t order by a) where b = 1\n"
            << "select * from (select * from t order by a) where b = 1\n" + asc;
        // ORDER and BY with a comment and a line break between them still form one clause, and the
        // blanks before it go too, giving "select * from t" followed directly by the new ordering.
        QTest::newRow("ORDER and BY apart with a comment between")
            << "select * from t ORDER /* x */\n  BY a\n" << "select * from t" + asc;
        // A -- comment runs to the end of its line, so the line break before the ordering is kept;
        // without it the appended ordering would fall inside the comment.
        QTest::newRow("a comment before the ordering keeps its line end")
            << "select * from t -- note\norder by a\n" << "select * from t -- note\n" + asc;
        // Characters outside 16 bits take two QChars each, and the cut position still lands right
        // before the ordering.
        QTest::newRow("letters beyond ASCII and beyond 16 bits before the ordering")
            << QStringLiteral("select 'ação 𝄞' \"𝄞\" from t\norder by a\n")
            << QStringLiteral("select 'ação 𝄞' \"𝄞\" from t\n") + asc;
        // A $$ dollar-quoted body is read as a literal, so the ORDER BY inside it is left alone.
        QTest::newRow("an ordering inside a dollar-quoted body stays")
            << "select $$ order by x $$ from t\n" << "select $$ order by x $$ from t\n" + asc;
    }

    void reordena()
    {
        QFETCH(QString, sql);
        QFETCH(QString, reordenado);
        QCOMPARE(ReordenaSql(sql, QStringLiteral("NOME")), reordenado);
    }
};

QTEST_MAIN(TestPesquisaSql)
#include "test_pesquisasql.moc"
