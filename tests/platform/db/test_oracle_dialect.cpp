// The Oracle dialect as the embedded host database runs it: each statement goes through the
// "ORACLE" driver's translation on a real connection and its result is compared.

#include "db/Database.h"
#include "db/OracleDialect.h"
#include "db/Query.h"
#include "hostdb/HostDatabase.h"

#include <sqlite3.h>

#include <QtTest>

namespace {

// Rows joined by ";", values by "|"; a null reads as empty.
QString resultOf(db::TQuery &q)
{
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

class TestOracleDialect : public QObject {
    Q_OBJECT

    hostdb::HandlePtr m_handle;
    std::unique_ptr<db::TDatabase> m_db;

    void exec(const char *sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(m_handle.get(), sql, nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(err);
            sqlite3_free(err);
            QFAIL(qPrintable(msg));
        }
    }

    QString select(const QString &statement)
    {
        db::TQuery q;
        q.SQL = QStringList{statement};
        q.Open();
        return resultOf(q);
    }

private slots:
    void initTestCase() { hostdb::RegisterOracleDriver(); }

    void init()
    {
        m_handle = hostdb::OpenMemoryHostDatabase(QStringLiteral("teste"));
        m_db = std::make_unique<db::TDatabase>();
        m_db->SetDatabaseName(QStringLiteral("Data_Base"));
        m_db->SetHandle(m_handle.get());
        hostdb::SetSessionValue(m_handle.get(), QStringLiteral("SYSDATE"), QStringLiteral("2025-03-10 14:15:16"));
        hostdb::SetSessionValue(m_handle.get(), QStringLiteral("EMPRESA"), 7);
        exec("INSERT INTO orvix_mat.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, CGC_MATRIZ) VALUES "
             "(1, 'Alfa', '100', NULL), (2, 'Filial', '101', '100'), (3, 'Orfa', '201', '999')");
    }

    void cleanup()
    {
        m_db.reset();
        m_handle.reset();
    }

    void translation_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("expected");
        const QString nullsBetween = QStringLiteral(
            "(select 1 x from dual union all select null from dual union all select 2 from dual)");

        QTest::newRow("DUAL has one row") << "select count(*) from dual" << "1";
        QTest::newRow("schema-qualified table")
            << "select razao_social from orvix_mat.fornecedor where codigo_fornecedor = 1" << "Alfa";
        QTest::newRow("SYSDATE is the server clock") << "select sysdate from dual" << "2025-03-10 14:15:16";
        QTest::newRow("USER is the session user") << "select user, trim (user) from dual" << "TESTE|TESTE";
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
            << "select '(' || to_char(120, '99') || ')' from dual" << "(###)";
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
    void translation()
    {
        QFETCH(QString, statement);
        QFETCH(QString, expected);
        QCOMPARE(select(statement), expected);
    }

    void columnNames_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("unquoted names come back in upper case")
            << "select 1 abc, codigo_fornecedor, f.cgc from orvix_mat.fornecedor f"
            << QStringList{"ABC", "CODIGO_FORNECEDOR", "CGC"};
        QTest::newRow("quoted names keep their case") << "SELECT SYSDATE \"Data\" FROM DUAL" << QStringList{"Data"};
    }
    void columnNames()
    {
        QFETCH(QString, statement);
        QFETCH(QStringList, expected);
        db::TQuery q;
        q.SQL = QStringList{statement};
        q.Open();
        QCOMPARE(q.FieldNames(), expected);
    }

    void statements_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("expected");
        QTest::newRow("DELETE without FROM")
            << "delete orvix_mat.fornecedor where codigo_fornecedor = 3"
            << "select count(*) from orvix_mat.fornecedor" << "2";
        QTest::newRow("block with a procedure call and DML")
            << "BEGIN  ORVIX_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;"
               "  DELETE ORVIX_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"
            << "select count(*) from orvix_fis.inconsistencia_contabilizacao" << "0";
        QTest::newRow("block calling a package procedure with a parameter")
            << "BEGIN ORVIX.PKG_ORVIX.SET_EMPRESA(:empresa); END;"
            << "select orvix.pkg_orvix.get_empresa from dual" << "12";
        QTest::newRow("parameters right after a word and with letters beyond ASCII")
            << "delete orvix_mat.fornecedor where 12 = :códigoEmpresa AND:códigoEmpresa = 12 and codigo_fornecedor = 3"
            << "select count(*) from orvix_mat.fornecedor" << "2";
        QTest::newRow("block calling a schema procedure without parentheses")
            << "BEGIN ORVIX.SET_NLS_PARAMETERS; END;"
            << "select valor from temp.orvix_sessao where nome = 'NLS_DATE_FORMAT'" << "DD/MM/YYYY";
    }
    void statements()
    {
        QFETCH(QString, statement);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        exec("INSERT INTO orvix_fis.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, CHAVE) VALUES (7, 'x')");
        db::TQuery q;
        q.SQL = QStringList{statement};
        for (const QString &name : q.ParamNames())
            q.ParamByName(name).SetAsFloat(12);
        q.ExecSQL();
        QCOMPARE(select(check), expected);
    }

    void commentsAndQuotedNamesAreNotTranslated()
    {
        const db::OracleDialect dialect;
        const std::string text = dialect.Translate("select /* nvl(decode(a)) user */ \"user\" from dual");
        QVERIFY2(text.find("/* nvl(decode(a)) user */ \"user\"") != std::string::npos, text.c_str());
    }

    void errors_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown table") << "select * from orvix_mat.nao_existe" << "no such table: ORVIX_MAT.NAO_EXISTE";
        QTest::newRow("unknown routine") << "select orvix.nao_existe(1) from dual" << "no such function: ORVIX__NAO_EXISTE";
        QTest::newRow("number model the host does not know")
            << "select to_char(1, 'xx') from dual" << "ORA-01481: invalid number format model";
        QTest::newRow("syntax error") << "select from dual where" << "syntax error";
        // a comment opener made of two divisions would hide the rest of the statement
        QTest::newRow("two slashes are no comment") << "select 6//2 from dual" << "syntax error";
        QTest::newRow("parentheses nested past the limit")
            << "select " + QString(100000, u'(') + "1" + QString(100000, u')') + " from dual"
            << "mais de 256 níveis de parênteses";
    }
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

QTEST_GUILESS_MAIN(TestOracleDialect)
#include "test_oracle_dialect.moc"
