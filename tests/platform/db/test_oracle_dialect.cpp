// The Oracle dialect as the embedded host database runs it: each statement goes through the
// "ORACLE" driver's translation on a real connection and its result is compared.

#include "platform/db/Database.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/Query.h"
#include "platform/hostdb/HostDatabase.h"

#include "DialectCases.h"

#include <sqlite3.h>

#include <QtTest>

namespace {

// Rows joined by ";", values by "|"; a null reads as empty.
QString resultOf(db::TQuery &q)
{
    // Reads from the current row up to Eof, each field through AsString; two rows (1,'a') and
    // (2,null) give "1|a;2|". An empty result also gives "", as does one row holding one null.
    QStringList rows;
    for (; !q.Eof(); q.Next()) {
        QStringList cells;
        for (int i = 0; i < q.FieldCount(); ++i)
            cells << q.Fields(i).AsString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char(';'));
}

} // namespace

// Each test function gets its own in-memory host database from init, with the three suppliers in
// it, and cleanup drops it, so no test sees rows another test changed.
class TestOracleDialect : public QObject {
    Q_OBJECT

    hostdb::HandlePtr m_handle;
    // Queries built in the tests name no database; they run through this one, whose handle is the
    // in-memory host database attached in init.
    std::unique_ptr<db::TDatabase> m_db;

    // Runs raw SQL on the handle without the dialect's translation, for setup rows. QFAIL returns
    // only from this helper; the failure is still recorded against the running test.
    void exec(const char *sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(m_handle.get(), sql, nullptr, nullptr, &err) != SQLITE_OK) {
            // The text is copied before sqlite3_free, because err points into memory that SQLite
            // allocated.
            const QString msg = QString::fromUtf8(err);
            sqlite3_free(err);
            QFAIL(qPrintable(msg));
        }
    }

    // Unlike exec, the statement goes through TQuery and so through the ORACLE driver's
    // translation, and the result comes back flattened by resultOf.
    QString select(const QString &statement)
    {
        db::TQuery q;
        q.SQL = QStringList{statement};
        q.Open();
        return resultOf(q);
    }

private slots:
    // Registered once for the whole run, before any init attaches a handle.
    void initTestCase() { hostdb::RegisterOracleDriver(); }

    void init()
    {
        // A fresh in-memory host database for each test function, so deletes and procedure calls
        // in one test never reach the next.
        m_handle = hostdb::OpenMemoryHostDatabase(QStringLiteral("teste"));
        m_db = std::make_unique<db::TDatabase>();
        m_db->SetDatabaseName(QStringLiteral("Data_Base"));
        m_db->SetHandle(m_handle.get());
        // Session values are stored on the handle before any statement runs, so results that read
        // them do not depend on when the test runs.
        hostdb::SetSessionValue(m_handle.get(), QStringLiteral("SYSDATE"), QStringLiteral("2025-03-10 14:15:16"));
        hostdb::SetSessionValue(m_handle.get(), QStringLiteral("EMPRESA"), 7);
        // Supplier 1 has no matriz, supplier 2's CGC_MATRIZ '100' is supplier 1's CGC, and
        // supplier 3's '999' matches no CGC; the DECODE, GROUP BY and outer-join cases below are
        // traced against these three rows.
        exec("INSERT INTO orvix_mat.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, CGC_MATRIZ) VALUES "
             "(1, 'Alfa', '100', NULL), (2, 'Filial', '101', '100'), (3, 'Orfa', '201', '999')");
    }

    void cleanup()
    {
        // The database goes first so it never holds a handle that has already been closed.
        m_db.reset();
        m_handle.reset();
    }

    // Rows come from the shared case table; each one pairs a statement with its flattened result.
    void translation_data() { dialectcases::TranslationRows(QStringLiteral("TESTE")); }
    void translation()
    {
        QFETCH(QString, statement);
        QFETCH(QString, expected);
        QCOMPARE(select(statement), expected);
    }

    // What the embedded database alone decides: how DECODE compares an expression with its
    // search values and what type each result keeps, and how SUM adds.
    void embeddedRules_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("expected");
        // Ordering by CODIGO_FORNECEDOR makes rows come back as suppliers 1, 2, 3, which is the
        // order of the ';'-separated expectations.
        const QString fornecedores = QStringLiteral(" from orvix_mat.fornecedor order by codigo_fornecedor");
        // Row 1 has a null CGC_MATRIZ and takes 'matriz'; rows 2 ('100') and 3 ('999') fall to the
        // default 'filial'.
        QTest::newRow("DECODE of a column matches a null with a null")
            << "select decode(cgc_matriz, null, 'matriz', 'filial')" + fornecedores << "matriz;filial;filial";
        // 'Alfa' skips 'alfa' and matches 'Alfa' for 1, 'Filial' matches nothing for the default
        // 0, 'Orfa' gives 3; the null search value is never reached.
        QTest::newRow("DECODE of a column matches a text byte for byte")
            << "select decode(razao_social, 'alfa', 9, 'Alfa', 1, 'Orfa', 3, null, 4, 0)" + fornecedores << "1;0;3";
        QTest::newRow("DECODE of an expression with several text search values")
            << "select decode(upper(razao_social), 'ALFA', 1, 'ORFA', 3, 0)" + fornecedores << "1;0;3";
        // The blob of 'P' equals the text 'P' but not 'p', so the pair reads "sim|não".
        QTest::newRow("DECODE matches a blob with a text of its bytes")
            << "select decode(cast('P' as blob), 'P', 'sim', 'não'), decode(cast('P' as blob), 'p', 'sim', 'não') from dual" << "sim|não";
        // 1e999 overflows to positive infinity and -1e999 to negative infinity, yet neither equals
        // a text, and neither does 5 equal 'P'.
        QTest::newRow("DECODE never matches a number with a text, not even infinity's")
            << "select decode(1e999, 'Inf', 'sim', 'não'), decode(-1e999, '-Inf', 'sim', 'não'), "
               "decode(5, 'P', 'sim', 'não') from dual"
            << "não|não|não";
        // The subquery gives x a NOCASE collation, and 'ABC' still fails to match 'abc'.
        QTest::newRow("DECODE compares texts byte for byte whatever the expression's collation")
            << "select decode(x, 'abc', 'sim', 'não') from (select 'ABC' collate nocase x from dual)" << "não";
        // Row 1 (null matriz) takes the first result of each DECODE: integer 1 and text 'texto';
        // rows 2 and 3 take the defaults: text and real 2.5.
        QTest::newRow("DECODE gives each result with its own type")
            << "select typeof(decode(cgc_matriz, null, 1, 'texto')), typeof(decode(cgc_matriz, null, 'texto', 2.5))"
                   + fornecedores
            << "integer|text;text|real;text|real";
        // Without a default the second DECODE gives null, which NVL turns into 'nulo' on every
        // row.
        QTest::newRow("DECODE without a match gives its default or null")
            << "select decode(razao_social, 'Nada', 1, 'outro'), nvl(decode(razao_social, 'Nada', 1), 'nulo')"
                   + fornecedores
            << "outro|nulo;outro|nulo;outro|nulo";
        // Traced: 7/2 is 3.5, 1/3*3 is 1, the largest integer over 10 comes back real, 5/0 and
        // null/2 are empty, '7'/2 reads 7 for 3.5, 'x'/2 reads 0, and 2.5/2 is 1.25.
        QTest::newRow("a whole-number divisor divides as decimals whatever the dividend")
            << "select 7/2, 1/3*3, -7/2, 9223372036854775807/10, 5/0, null/2, '7'/2, 'x'/2, 2.5/2 from dual"
            << "3.5|1|-3.5|9.22337203685478e+17|||3.5|0|1.25";
        // The divisor is what || or COLLATE binds to: 7 / 1 || 0 divides 7 by '10' for 0.7, and 7
        // / 2 collate nocase || 0 divides by '20' for 0.35.
        QTest::newRow("a divisor that concatenation or a collation takes as its operand")
            << "select 7 / 1 || 0, 7 / 2 collate nocase, 7 / 2 collate nocase || 0 from dual" << "0.7|3.5|0.35";
        // The three spellings make one group per CGC_MATRIZ value, so each group counts 1; the
        // null group comes last, as Oracle orders nulls in an ascending sort.
        QTest::newRow("a column named twice in GROUP BY groups as named once")
            << "select f.cgc_matriz, count(*) from orvix_mat.fornecedor f group by f.cgc_matriz, CGC_MATRIZ, "
               "f.CGC_MATRIZ having count(*) > 0 order by 1"
            << "100|1;999|1;|1";
        // Each window holds the current row and the one before it.
        const QString moving = QStringLiteral(" over (order by k rows between 1 preceding and current row)");
        // Plain binary addition of 0.1, 0.2 and 0.3 gives 0.6000000000000001; the expectation is
        // exactly 0.6.
        QTest::newRow("SUM of amounts leaves no binary residue")
            << "select sum(v) from (select 0.1 v from dual union all select 0.2 from dual union all select 0.3 from dual)"
            << "0.6";
        QTest::newRow("SUM of whole numbers stays an integer")
            << "select typeof(sum(v)), sum(v) from (select 1 v from dual union all select 2 from dual)" << "integer|3";
        QTest::newRow("SUM with a decimal among whole numbers is a decimal")
            << "select typeof(sum(v)), sum(v) from (select 1 v from dual union all select 0.5 from dual "
               "union all select 2 from dual)"
            << "real|3.5";
        // '1.5' reads as 1.5, 2 adds to 3.5, and 'abc' counts as zero.
        QTest::newRow("SUM reads texts as numbers, other texts as zero")
            << "select sum(v) from (select '1.5' v from dual union all select 2 from dual "
               "union all select 'abc' from dual)"
            << "3.5";
        // The null row is left out, leaving 2.5; SUM over a single null gives null, read as empty
        // after the '|'.
        QTest::newRow("SUM leaves nulls out and gives null for nulls alone")
            << "select sum(v), (select sum(null) from dual) from (select null v from dual union all select 2.5 from dual)"
            << "2.5|";
        // The largest 64-bit integer plus 1 cannot stay an integer, so the sum comes back real.
        QTest::newRow("SUM past the integer range turns decimal")
            << "select typeof(sum(v)) from (select 9223372036854775807 v from dual union all select 1 from dual)"
            << "real";
        // With k ordering: k=1 sums 0.1, k=2 sums 0.1+0.2=0.3, k=3 drops 0.1 and sums 0.2+0.3=0.5;
        // the sums of w stay integer on every row.
        QTest::newRow("SUM over a moving window takes the values that leave back out")
            << "select sum(v)" + moving + ", typeof(sum(w)" + moving + ") from (select 1 k, 0.1 v, 1 w from dual "
               "union all select 2, 0.2, 2 from dual union all select 3, 0.3, 3 from dual)"
            << "0.1|integer;0.3|integer;0.5|integer";
    }
    void embeddedRules()
    {
        QFETCH(QString, statement);
        QFETCH(QString, expected);
        QCOMPARE(select(statement), expected);
    }

    void columnNames_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("expected");
        // The alias abc, the bare column and the qualified f.cgc all come back upper-cased; a
        // qualified column loses its qualifier.
        QTest::newRow("unquoted names come back in upper case")
            << "select 1 abc, codigo_fornecedor, f.cgc from orvix_mat.fornecedor f"
            << QStringList{"ABC", "CODIGO_FORNECEDOR", "CGC"};
        QTest::newRow("quoted names keep their case") << "SELECT SYSDATE \"Data\" FROM DUAL" << QStringList{"Data"};
        // Folding works letter by letter, so ç and ã become Ç and Ã.
        QTest::newRow("names beyond ASCII fold letter by letter") << "select 1 ação from dual" << QStringList{"AÇÃO"};
    }
    void columnNames()
    {
        QFETCH(QString, statement);
        QFETCH(QStringList, expected);
        // Column names are read from the open query, before any row is walked.
        db::TQuery q;
        q.SQL = QStringList{statement};
        q.Open();
        QCOMPARE(q.FieldNames(), expected);
    }

    // Each row runs a statement through ExecSQL and then checks its effect with a separate select.
    void statements_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("expected");
        // Supplier 3 is deleted, leaving 2 of the 3 rows inserted in init.
        QTest::newRow("DELETE without FROM")
            << "delete orvix_mat.fornecedor where codigo_fornecedor = 3"
            << "select count(*) from orvix_mat.fornecedor" << "2";
        // The check expects 0 because statements() inserts one row into this table just before the
        // block runs.
        QTest::newRow("block with a procedure call and DML")
            << "BEGIN  ORVIX_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;"
               "  DELETE ORVIX_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"
            << "select count(*) from orvix_fis.inconsistencia_contabilizacao" << "0";
        // Every parameter is set to 12, so the package reads back 12 after SET_EMPRESA.
        QTest::newRow("block calling a package procedure with a parameter")
            << "BEGIN ORVIX.PKG_ORVIX.SET_EMPRESA(:empresa); END;"
            << "select orvix.pkg_orvix.get_empresa from dual" << "12";
        // Both occurrences of :códigoEmpresa, one right after AND, take the same 12, so both
        // conditions hold and only supplier 3 goes.
        QTest::newRow("parameters right after a word and with letters beyond ASCII")
            << "delete orvix_mat.fornecedor where 12 = :códigoEmpresa AND:códigoEmpresa = 12 and codigo_fornecedor = 3"
            << "select count(*) from orvix_mat.fornecedor" << "2";
        // The procedure is called without parentheses, and its effect is read from the session
        // table in the temp schema.
        QTest::newRow("block calling a schema procedure without parentheses")
            << "BEGIN ORVIX.SET_NLS_PARAMETERS; END;"
            << "select valor from temp.orvix_sessao where nome = 'NLS_DATE_FORMAT'" << "DD/MM/YYYY";
    }
    void statements()
    {
        QFETCH(QString, statement);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        // Gives the block's DELETE a row to remove, so a count of 0 shows that the DELETE ran.
        exec("INSERT INTO orvix_fis.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, CHAVE) VALUES (7, 'x')");
        db::TQuery q;
        q.SQL = QStringList{statement};
        // Each parameter the statement names is set to 12, whatever its name.
        for (const QString &name : q.ParamNames())
            q.ParamByName(name).SetAsFloat(12);
        q.ExecSQL();
        QCOMPARE(select(check), expected);
    }

    // Translate is called directly with no connection; the comment and the quoted "user" must come
    // out byte for byte, although both hold words the dialect would otherwise rewrite.
    void commentsAndQuotedNamesAreNotTranslated()
    {
        const db::OracleDialect dialect;
        const std::string text = dialect.Translate("select /* nvl(decode(a)) user */ \"user\" from dual");
        QVERIFY2(text.find("/* nvl(decode(a)) user */ \"user\"") != std::string::npos, text.c_str());
    }

    // the names of this table are one name in any case, as for the host
    void namesBeyondAscii_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("expected");
        // The alias is declared as ação and used as AÇÃO and Ação, and all three must name the
        // same table.
        QTest::newRow("an alias written in other cases")
            << "select AÇÃO.razao_social from orvix_mat.fornecedor ação where Ação.codigo_fornecedor = 1" << "Alfa";
        // Traced on init's rows: supplier 1 has no matriz, supplier 2's matriz '100' is Alfa's
        // CGC, and supplier 3's '999' matches none, giving "Alfa|;Filial|Alfa;Orfa|".
        QTest::newRow("an outer join through an alias written in other cases")
            << "select f.razao_social, AÇÃO.razao_social from orvix_mat.fornecedor f, orvix_mat.fornecedor Ação "
               "where AÇÃO.cgc(+) = f.cgc_matriz order by f.codigo_fornecedor"
            << "Alfa|;Filial|Alfa;Orfa|";
    }
    void namesBeyondAscii()
    {
        QFETCH(QString, statement);
        QFETCH(QString, expected);
        // A database error is turned into a test failure that shows its message, instead of
        // escaping the test as an exception.
        try {
            QCOMPARE(select(statement), expected);
        } catch (const db::EDatabaseError &e) {
            QFAIL(qPrintable(e.Message()));
        }
    }

    // Each row checks only that kept appears somewhere in the translation; postgres picks the
    // translation target.
    void translatedTexts_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("kept");
        QTest::newRow("a dollar-quoted body passes untouched")
            << true << "select $$ nvl(a), user $$ from dual" << "$$ nvl(a), user $$";
        QTest::newRow("a tagged body holds statements of its own")
            << true << "do $f$ begin perform nvl(1, 2); end $f$" << "do $f$ begin perform nvl(1, 2); end $f$";
        // The dialect is given the routine in lower case; called as AÇÃO it is still recognised,
        // its dots become "__" and it gains "()".
        QTest::newRow("a routine named beyond ASCII is known in any case")
            << false << "select orvix.pkg_orvix.AÇÃO from dual" << "ORVIX__PKG_ORVIX__AÇÃO()";
        // The repeated a.x, A.X and y, and the comment between them, are dropped, leaving "GROUP
        // BY A.X, Y HAVING".
        QTest::newRow("a column named twice in GROUP BY is read once")
            << false << "select a.x, count(*) from t a group by a.x, y, /* again */ A.X, y having count(*) > 1"
            << "GROUP BY A.X, Y HAVING";
        // In the nested GROUP BY only the repeated bare x is dropped; (x) and both x + 1 stay as
        // written.
        QTest::newRow("a column named twice in a nested GROUP BY is read once")
            << false << "select * from (select x from t group by x, x, (x), x + 1, x + 1) order by 1"
            << "GROUP BY X, (X), X + 1, X + 1) ORDER BY";
        // A whole-number literal divisor gets ".0" (100 to 100.0); a decimal or parenthesised
        // divisor stays as written and the dividend is multiplied by 1.0 instead.
        QTest::newRow("a whole-number divisor becomes a decimal")
            << false << "select a / 100, b/2*3, c / 2 || 'x', d / 2.5, e / (2) from t"
            << "A / 100.0, B/2.0*3, C *1.0/ 2 || 'x', D *1.0/ 2.5, E *1.0/ (2)";
        // For PostgreSQL the duplicate x and the lower case stay as written, while the division
        // still takes the "*1.0/" form.
        QTest::newRow("the server's GROUP BY and divisions stay as written")
            << true << "select x / 100 from t group by x, x" << "x *1.0/ 100 from t group by x, x";
    }
    void translatedTexts()
    {
        QFETCH(bool, postgres);
        QFETCH(QString, statement);
        QFETCH(QString, kept);
        // The first argument lists the routines the dialect knows; the second picks the dialect it
        // writes for.
        const db::OracleDialect dialect({"orvix.pkg_orvix.ação"},
                                        postgres ? db::OracleDialect::Target::PostgreSQL
                                                 : db::OracleDialect::Target::SQLite);
        const std::string text = dialect.Translate(statement.toStdString());
        QVERIFY2(text.find(kept.toStdString()) != std::string::npos, text.c_str());
    }

    void errors_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown table") << "select * from orvix_mat.nao_existe" << "no such table: ORVIX_MAT.NAO_EXISTE";
        // The error names the routine under its translated name, with "__" for the dot.
        QTest::newRow("unknown routine") << "select orvix.nao_existe(1) from dual" << "no such function: ORVIX__NAO_EXISTE";
        QTest::newRow("number model the host does not know")
            << "select to_char(1, 'xx') from dual" << "ORA-01481: invalid number format model";
        QTest::newRow("syntax error") << "select from dual where" << "syntax error";
        // a comment opener made of two divisions would hide the rest of the statement
        QTest::newRow("two slashes are no comment") << "select 6//2 from dual" << "syntax error";
        // 100000 opening and 100000 closing parentheses, far past the 256 levels the message
        // names.
        QTest::newRow("parentheses nested past the limit")
            << "select " + QString(100000, u'(') + "1" + QString(100000, u')') + " from dual"
            << "mais de 256 níveis de parênteses";
    }
    // select must throw EDatabaseError whose message contains the expected text; returning
    // normally fails the test.
    void errors()
    {
        QFETCH(QString, statement);
        QFETCH(QString, message);
        try {
            select(statement);
            QFAIL("the statement ran");
        } catch (const db::EDatabaseError &e) {
            QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
        }
    }
};

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestOracleDialect)
#include "test_oracle_dialect.moc"
