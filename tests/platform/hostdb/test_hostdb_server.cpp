// The host database on the PostgreSQL server, reached through ODBC: the Oracle statements of
// the dialect table run there through the translation, the host routines give what the
// embedded ones give, and every connection keeps its own session.

#include "ServerHostDatabase.h"

#include "../db/DialectCases.h"
#include "platform/db/Database.h"
#include "platform/db/OdbcConnection.h"
#include "platform/db/Query.h"
#include "platform/hostdb/HostDatabase.h"

#include <sqlite3.h>

#include <QtTest>

namespace {

// One empty parameter list shared by every raw Exec below, since none of those statements binds
// anything; it lives at namespace level, so the reference passed stays valid for the whole run.
const std::vector<std::unique_ptr<db::TParam>> kNoParams;

// Rows joined by ";", values by "|"; a null reads as empty.
QString resultOf(db::TQuery &q)
{
    QStringList rows;
    // The loop consumes the query, leaving it at Eof, so a second call on the same query yields
    // "". Two rows (1,'Alfa') and (2,NULL) give "1|Alfa;2|", and no rows give "".
    for (; !q.Eof(); q.Next()) {
        QStringList cells;
        for (int i = 0; i < q.FieldCount(); ++i)
            cells << q.Fields(i).AsString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char(';'));
}

QString withDatabase(QString connection, const QString &database)
{
    // Only the literal text "Database=curvaabc" is swapped; a connection string spelled any other
    // way comes back unchanged and still names its first database.
    connection.replace(QStringLiteral("Database=curvaabc"), QStringLiteral("Database=") + database);
    return connection;
}

} // namespace

// All tests share one ODBC connection to the freshly created database, and each test gets its own
// TDatabase component over that connection's handle, so settings made on the connection's session
// carry from one test to the next unless a test resets them.
class TestHostDbServer : public QObject {
    Q_OBJECT

    QString m_server;
    std::unique_ptr<db::odbc::Connection> m_connection;
    std::unique_ptr<db::TDatabase> m_db;

    // Runs the statement as a TQuery, which goes through the translation, and flattens its rows
    // with resultOf.
    QString select(const QString &statement)
    {
        db::TQuery q;
        q.SQL = QStringList{statement};
        q.Open();
        return resultOf(q);
    }

    // Goes straight to the ODBC connection rather than through TQuery, so the text must be the
    // server's own SQL, as BEGIN, ROLLBACK and set_config are.
    void run(const char *sql) { m_connection->Exec(sql, kNoParams); }

private slots:
    void initTestCase()
    {
        QString why;
        // An empty string means no server is at hand; why then holds the reason, which QVERIFY2
        // reports.
        const QString admin = testsupport::PgConnectionString(&why);
        QVERIFY2(!admin.isEmpty(), qPrintable(why));
        // Registered before any TQuery below is opened.
        hostdb::RegisterOracleDriver();
        {
            // The administrative connection lives only in this block and is closed before the rest
            // of the setup; dropping and recreating hostdb_teste from it removes whatever an
            // earlier run left there.
            auto c = db::odbc::Connection::Connect(admin);
            c->Exec("DROP DATABASE IF EXISTS hostdb_teste", kNoParams);
            c->Exec("CREATE DATABASE hostdb_teste", kNoParams);
            // Roles belong to the whole server rather than to one database, so compras outlives
            // the dropped database and is created only when missing.
            c->Exec("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'compras') THEN "
                    "CREATE ROLE compras LOGIN; END IF; END $$",
                    kNoParams);
        }
        m_server = withDatabase(admin, QStringLiteral("hostdb_teste"));
        m_connection = db::odbc::Connection::Connect(m_server);
        // The variable holds the same text the SET ROLE row of statements_data gives as the
        // password, and it is set only while the host database is created.
        qputenv("CURVAABC_ROLE_PASSWORD", "senha do papel");
        hostdb::CreateServerHostDatabase(*m_connection);
        qunsetenv("CURVAABC_ROLE_PASSWORD");
        // Supplier 3 names a head office '999' that no supplier has; the usuario_empresa rows for
        // CURVAABC and COMPRAS feed the permission columns of eachConnectionKeepsItsOwnSession,
        // and the grants let the compras login use the tables.
        run("INSERT INTO orvix_mat.fornecedor (codigo_fornecedor, razao_social, cgc, cgc_matriz) VALUES "
            "(1, 'Alfa', '100', NULL), (2, 'Filial', '101', '100'), (3, 'Orfa', '201', '999');"
            "INSERT INTO orvix.usuario_empresa VALUES ('CURVAABC', 0), ('COMPRAS', 2);"
            "INSERT INTO orvix_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'Um'), (2, 'Dois');"
            "GRANT USAGE ON SCHEMA orvix, orvix_fis, orvix_mat TO compras;"
            "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA orvix, orvix_fis, orvix_mat TO compras");
        // Creating it a second time over the objects already there must fail with a database error
        // instead of passing.
        QVERIFY_THROWS_EXCEPTION(db::EDatabaseError, hostdb::CreateServerHostDatabase(*m_connection));
    }

    void init()
    {
        // A fresh component named Data_Base for each test, over the shared connection's handle;
        // TQuery objects that name Data_Base reach it.
        m_db = testsupport::DatabaseComponent(QStringLiteral("Data_Base"), db::THostHandle::Odbc(m_connection->Handle()));
        // Run outside any transaction with false as the last argument, so the fixed date and
        // company 7 hold for the session; repeating it before every test brings back company 7
        // whatever the previous test set.
        run("SELECT set_config('orvix.sysdate', '2025-03-10 14:15:16', false), set_config('orvix.empresa', '7', false)");
    }

    // The component is dropped after each test; init builds the next one.
    void cleanup() { m_db.reset(); }

    void cleanupTestCase()
    {
        // Closing the connection is all that is undone here; hostdb_teste stays until the next
        // run's initTestCase drops it.
        m_connection.reset();
    }

    void translation_data() { dialectcases::TranslationRows(QStringLiteral("CURVAABC"), true); }
    void translation()
    {
        QFETCH(QString, statement);
        QFETCH(QString, expected);
        // The Oracle text of each dialect row, opened through the translation on the server, must
        // give the flattened rows the table expects.
        QCOMPARE(select(statement), expected);
    }

    void columnNames_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("unquoted names come back in upper case")
            << "select 1 abc, codigo_fornecedor, f.cgc from orvix_mat.fornecedor f"
            << QStringList{"ABC", "CODIGO_FORNECEDOR", "CGC"};
        // The alias is quoted, so its mixed case survives where unquoted names are raised.
        QTest::newRow("quoted names keep their case") << "SELECT SYSDATE \"Data\" FROM DUAL" << QStringList{"Data"};
    }
    void columnNames()
    {
        QFETCH(QString, statement);
        QFETCH(QStringList, expected);
        db::TQuery q;
        q.SQL = QStringList{statement};
        q.Open();
        // The names are compared as the query reports them after the translation.
        QCOMPARE(q.FieldNames(), expected);
    }

    void statements_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("expected");
        // Three suppliers are seeded, so deleting number 3 leaves 2.
        QTest::newRow("DELETE without FROM")
            << "delete orvix_mat.fornecedor where codigo_fornecedor = 3"
            << "select count(*) from orvix_mat.fornecedor" << "2";
        // The row statements() inserts before running the block is the table's only row, so after
        // the DELETE the count is 0.
        QTest::newRow("block with a procedure call and DML")
            << "BEGIN  ORVIX_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;"
               "  DELETE ORVIX_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"
            << "select count(*) from orvix_fis.inconsistencia_contabilizacao" << "0";
        // statements() binds every parameter to 12, so the company read back through the package
        // is 12.
        QTest::newRow("block calling a package procedure with a parameter")
            << "BEGIN ORVIX.PKG_ORVIX.SET_EMPRESA(:empresa); END;"
            << "select orvix.pkg_orvix.get_empresa from dual" << "12";
        // The same name appears twice, once glued to AND with no space; both must be found and
        // bound to 12, so 12 = 12 holds, supplier 3 goes and 2 remain.
        QTest::newRow("parameters right after a word and with letters beyond ASCII")
            << "delete orvix_mat.fornecedor where 12 = :códigoEmpresa AND:códigoEmpresa = 12 and codigo_fornecedor = 3"
            << "select count(*) from orvix_mat.fornecedor" << "2";
        // The procedure takes no arguments and is called without parentheses; the check reads the
        // date format it sets.
        QTest::newRow("block calling a schema procedure without parentheses")
            << "BEGIN ORVIX.SET_NLS_PARAMETERS; END;"
            << "select current_setting('orvix.nls_date_format') from dual" << "DD/MM/YYYY";
        // The quoted password is the one the host database was created with in initTestCase.
        QTest::newRow("the role with its password")
            << "SET ROLE ORVIX_USER IDENTIFIED BY \"senha do papel\""
            << "select current_setting('orvix.papel') from dual" << "ORVIX_USER";
    }
    void statements()
    {
        QFETCH(QString, statement);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        // Each row runs inside its own transaction on the raw connection, and the ROLLBACK undoes
        // the seeded row and whatever the statement changed, so rows never see each other's
        // effects.
        run("BEGIN");
        run("INSERT INTO orvix_fis.inconsistencia_contabilizacao (codigo_empresa, chave) VALUES (7, 'x')");
        db::TQuery q;
        q.SQL = QStringList{statement};
        // Every parameter gets 12 whatever its name; rows without parameters bind nothing.
        for (const QString &name : q.ParamNames())
            q.ParamByName(name).SetAsFloat(12);
        q.ExecSQL();
        const QString got = select(check);
        // The rollback comes before the comparison because a failing QCOMPARE returns at once and
        // would leave the transaction open for the next row.
        run("ROLLBACK");
        QCOMPARE(got, expected);
    }

    // A host database without the window-rights routine: the server's error names it, and
    // only it.
    void aMissingRoutineIsKnownAsMissing()
    {
        run("BEGIN");
        // The drop is inside a transaction that both branches roll back, so the function is back
        // for the later tests.
        run("DROP FUNCTION orvix.permissao_formulario");
        db::TQuery q;
        q.SQL << "select orvix.permissao_formulario('F_RCURVAABC_FORNECEDOR', 1) from dual";
        try {
            q.Open();
            // Rolled back before QFAIL, which returns from the method.
            run("ROLLBACK");
            QFAIL("the dropped routine ran");
        } catch (const db::EDatabaseError &e) {
            run("ROLLBACK");
            QVERIFY2(db::IsUnknownRoutine(e, QStringLiteral("ORVIX.PERMISSAO_FORMULARIO")), qPrintable(e.Message()));
            // The check must match only the routine the error is about, not another routine of the
            // same schema.
            QVERIFY(!db::IsUnknownRoutine(e, QStringLiteral("ORVIX.PERMISSAO_EMPRESA")));
        }
    }

    void wrongRolePasswordIsRefused()
    {
        db::TQuery q;
        q.SQL << "SET ROLE ORVIX_USER IDENTIFIED BY \"outra\"";
        try {
            q.ExecSQL();
            QFAIL("accepted");
        } catch (const db::EDatabaseError &e) {
            // Only that error code has to appear in the message.
            QVERIFY2(e.Message().contains(QLatin1String("ORA-01979")), qPrintable(e.Message()));
        }
    }

    // The same data in the embedded database and on the server: the routines agree.
    void routinesAgreeWithTheEmbeddedOnes_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("permitted companies") << "select orvix.permissao_empresa(1), orvix.permissao_empresa(null) from dual";
        QTest::newRow("a translated error message")
            << "select orvix.pkg_erro.mensagem_erro('ORA-01476: divisor is equal to zero') from dual";
        QTest::newRow("an unknown error keeps its first line")
            << "select orvix.pkg_erro.mensagem_erro('XYZ-1: falhou') from dual";
        QTest::newRow("the current company") << "select ORVIX.PKG_ORVIX.GET_EMPRESA from dual";
        QTest::newRow("recording the inconsistencies")
            << "select count(*), min(chave) from orvix_fis.inconsistencia_contabilizacao";
    }
    void routinesAgreeWithTheEmbeddedOnes()
    {
        QFETCH(QString, statement);
        // Two detected rows for company 7 and one for company 8, given alike to both databases.
        const char *fill = "INSERT INTO orvix_fis.inconsistencia_detectada (id, codigo_empresa, chave) VALUES "
                           "(1, 7, 'b'), (2, 7, 'a'), (3, 8, 'c')";
        // An in-memory SQLite host database for user CURVAABC, the embedded side of the
        // comparison.
        auto embedded = hostdb::OpenMemoryHostDatabase(QStringLiteral("CURVAABC"));
        QCOMPARE(sqlite3_exec(embedded.get(), fill, nullptr, nullptr, nullptr), SQLITE_OK);
        // Company 7 on the embedded side, matching what init gave the server session.
        hostdb::SetSessionValue(embedded.get(), QStringLiteral("EMPRESA"), 7);
        run("BEGIN");
        run(fill);
        // Each call builds its TQuery afresh, so it runs against whatever handle m_db holds at
        // that moment.
        const auto both = [&](const QString &text) {
            db::TQuery q;
            q.SQL = QStringList{text};
            q.Open();
            return resultOf(q);
        };
        // One query object, executed once against each handle.
        db::TQuery grava;
        grava.SQL << "BEGIN ORVIX_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; END;";
        grava.ExecSQL();
        const QString server = both(statement);
        // The server's changes are undone before the component leaves that connection.
        run("ROLLBACK");
        // The ODBC handle is detached before the SQLite one is attached.
        m_db->SetHandle(nullptr);
        m_db->SetHandle(embedded.get());
        grava.ExecSQL();
        const QString local = both(statement);
        // Detached again while embedded is still alive, since the SQLite handle goes when embedded
        // leaves this scope.
        m_db->SetHandle(nullptr);
        QCOMPARE(server, local);
    }

    void eachConnectionKeepsItsOwnSession()
    {
        // A second login as compras, made by swapping the user in the connection string; it has a
        // session of its own on the server.
        auto compras = db::odbc::Connection::Connect(
            QString(m_server).replace(QStringLiteral("UID=curvaabc"), QStringLiteral("UID=compras")));
        // A second component named Outra over that connection, so a query picks its session by
        // database name.
        db::TDatabase other;
        other.SetDatabaseName(QStringLiteral("Outra"));
        other.SetHandle(db::THostHandle::Odbc(compras->Handle()));
        // Sets the company through the package on the named database's session only.
        auto setCompany = [](const QString &database, double company) {
            db::TQuery q(database);
            q.SQL << "BEGIN ORVIX.PKG_ORVIX.SET_EMPRESA(:empresa); END;";
            q.ParamByName(QStringLiteral("empresa")).SetAsFloat(company);
            q.ExecSQL();
        };
        setCompany(QStringLiteral("Data_Base"), 1);
        setCompany(QStringLiteral("Outra"), 2);
        const QString statement = QStringLiteral(
            "select user, ORVIX.PKG_ORVIX.GET_EMPRESA, orvix.permissao_empresa(1), orvix.permissao_empresa(2) from dual");
        db::TQuery mine(QStringLiteral("Data_Base"));
        mine.SQL << statement;
        db::TQuery theirs(QStringLiteral("Outra"));
        theirs.SQL << statement;
        mine.Open();
        theirs.Open();
        // Each session reports its own user and the company set on it, 1 and 2, while the
        // permission columns follow the usuario_empresa row seeded for that user.
        QCOMPARE(resultOf(mine), QStringLiteral("CURVAABC|1|1|1"));
        QCOMPARE(resultOf(theirs), QStringLiteral("COMPRAS|2|0|1"));
    }
};

QTEST_GUILESS_MAIN(TestHostDbServer)
#include "test_hostdb_server.moc"
