#pragma once
// The Oracle statements that the dialect translation must run unchanged, with their results:
// one table for every target, run on the embedded database and on the PostgreSQL server.
// Where a target's own nature gives another result (the session user's name; PostgreSQL's
// TO_CHAR keeps the sign position blank on overflow), the row says so.
// The fixture pins the clock to 2025-03-10 14:15:16 and the session's company to 7, and
// orvix_mat.fornecedor holds (1, 'Alfa', '100', null), (2, 'Filial', '101', '100') and
// (3, 'Orfa', '201', '999').

#include <QString>
#include <QtTest>

namespace dialectcases {

// user: the session user as the target's USER gives it.
inline void TranslationRows(const QString &user, bool postgres = false)
{
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("expected");
        const QString nullsBetween = QStringLiteral(
            "(select 1 x from dual union all select null from dual union all select 2 from dual)");

        QTest::newRow("DUAL has one row") << "select count(*) from dual" << "1";
        QTest::newRow("schema-qualified table")
            << "select razao_social from orvix_mat.fornecedor where codigo_fornecedor = 1" << "Alfa";
        QTest::newRow("SYSDATE is the server clock") << "select sysdate from dual" << "2025-03-10 14:15:16";
        QTest::newRow("USER is the session user") << "select user, trim (user) from dual" << user + "|" + user;
        QTest::newRow("DECODE matches a null with a null")
            << "select decode(null, 1, 'um', null, 'nulo', 'outro') from dual" << "nulo";
        QTest::newRow("DECODE falls back to its default")
            << "select decode(3, 1, 'um', 2, 'dois', 'outro'), decode(2, 1, 'um', 2, 'dois') from dual" << "outro|dois";
        QTest::newRow("DECODE without a default gives null") << "select decode(3, 1, 'um') from dual" << "";
        QTest::newRow("DECODE reads a text as a number against a number")
            << "select decode('1', 1, 'sim', 'não'), decode(2.0, 2, 'sim', 'não') from dual" << "sim|sim";
        QString nested = QStringLiteral("1");
        for (int level = 0; level < 16; ++level) // the expression is not copied into every branch
            nested = "decode(" + nested + ", 1, 2, 2, 1, 0)";
        QTest::newRow("DECODE nested sixteen deep") << "select " + nested + " from dual" << "1";
        QTest::newRow("NVL") << "select nvl(null, 'x'), nvl('a', 'x') from dual" << "x|a";
        QTest::newRow("TRUNC of a date keeps the day") << "select trunc(sysdate) from dual" << "2025-03-10 00:00:00";
        QTest::newRow("TO_CHAR '99' gives a sign position and two digits")
            << "select '(' || to_char(1, '99') || ')', '(' || to_char(42, '99') || ')' from dual" << "(  1)|( 42)";
        QTest::newRow("TO_CHAR '99' above 99 gives number signs")
            << "select '(' || to_char(120, '99') || ')' from dual" << (postgres ? "( ##)" : "(###)");
        QTest::newRow("TO_CHAR '99' of a negative number") << "select to_char(-5, '99') from dual" << " -5";
        QTest::newRow("(+) keeps the rows without a match")
            << "select f.codigo_fornecedor, m.codigo_fornecedor from orvix_mat.fornecedor f, orvix_mat.fornecedor m "
               "where m.cgc(+) = f.cgc_matriz order by 1"
            << "1|;2|1;3|";
        QTest::newRow("(+) beside an ordinary condition")
            << "select f.codigo_fornecedor, m.razao_social from orvix_mat.fornecedor f, orvix_mat.fornecedor m "
               "where f.codigo_fornecedor > 1 and m.cgc(+) = f.cgc_matriz order by 1"
            << "2|Alfa;3|";
        QTest::newRow("package routine without parentheses")
            << "select ORVIX.PKG_ORVIX.Get_Empresa EMPRESA from dual" << "7";
        QTest::newRow("schema routine with parentheses") << "select orvix.permissao_empresa(1) from dual" << "1";
        QTest::newRow("ROUND of the worked example's share")
            << "select round((700 * 100) / 1000, 3), round((200 * 100) / 700, 3) from dual" << "70|28.571";
        QTest::newRow("ROUND of the order value example")
            << "select round(1000 + 50 + 30 - (1050 * (10/100)) + 0, 2) from dual" << "975";
        QTest::newRow("ROUND takes halves away from zero")
            << "select round(2.675, 2), round(1.005, 2), round(0.125, 2), round(2.5) from dual" << "2.68|1.01|0.13|3";
        QTest::newRow("ROUND takes negative halves away from zero")
            << "select round(-2.5), round(-0.125, 2), round(-1.005, 2) from dual" << "-3|-0.13|-1.01";
        QTest::newRow("ROUND works on 15 significant digits")
            << "select round(33.333 + 33.333 + 33.334, 3), round(0.1 + 0.2, 20), round(1234.5, -1) from dual"
            << "100|0.3|1230";
        QTest::newRow("ROUND and TRUNC with a decimal count near the integer limits")
            << "select round(2.675, 2147483647), trunc(-2.675, 2147483647), round(2.675, -2147483648),"
               " round(2.675, 4294967298), trunc(1e300, -2147483647) from dual"
            << "2.675|-2.675|0|2.675|0";
        QTest::newRow("TO_CHAR with a number model longer than any fixed buffer")
            << "select to_char(7, 'FM" + QString(600, u'9') + "'), to_char(7, 'FM9." + QString(600, u'0') + "') from dual"
            << "7|7." + QString(600, u'0');
        QTest::newRow("integers divide as decimals") << "select 1/4, 7/2, 10 - 6/4 from dual" << "0.25|3.5|8.5";
        QTest::newRow("LIKE compares with regard to case")
            << "select (select count(*) from dual where 'ABC' like 'abc'), "
               "(select count(*) from dual where 'ABC' like 'AB%') from dual"
            << "0|1";
        QTest::newRow("LIKE with an escape character")
            << "select (select count(*) from dual where 'fim\\' like '%fim\\\\' escape '\\'), "
               "(select count(*) from dual where 'a\\b' like 'a\\\\b%' escape '\\'), "
               "(select count(*) from dual where 'a%' like 'a\\%' escape '\\'), "
               "(select count(*) from dual where 'ab' like 'a\\%' escape '\\') from dual"
            << "1|1|1|0";
        QTest::newRow("UPPER and LOWER fold every letter")
            << "select upper('ação é ñ'), lower('AÇÃO É Ñ') from dual" << "AÇÃO É Ñ|ação é ñ";
        QTest::newRow("folded text sorts and compares by its characters")
            << "select x from (select upper('é') x from dual union all select 'Z' from dual "
               "union all select lower('A') from dual) where x > 'Y' order by x"
            << "Z;a;É";
        QTest::newRow("ascending order puts nulls last") << "select x from " + nullsBetween + " order by x" << "1;2;";
        QTest::newRow("descending order puts nulls first")
            << "select x from " + nullsBetween + " order by x desc" << ";2;1";
        QTest::newRow("window ordering puts nulls first when descending")
            << "select x, sum(x) over (order by x desc rows unbounded preceding) s from " + nullsBetween
            << "|;2|2;1|3";
        QTest::newRow("literals pass through untouched")
            << "select 'decode(nvl(x)) (+) sysdate user /* a */' from dual -- user\n"
            << "decode(nvl(x)) (+) sysdate user /* a */";
}

} // namespace dialectcases
