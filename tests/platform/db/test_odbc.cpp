// The query and connection components over ODBC, against the throwaway PostgreSQL cluster:
// parameters bound by the driver, typed reads, nulls, the server's error message, rows
// fetched on demand, a borrowed handle that is never closed and a connection of its own.

#include "PgServer.h"

#include "platform/db/Database.h"
#include "platform/db/OdbcConnection.h"
#include "platform/db/Query.h"

#include <sql.h>
#include <sqlext.h>

#include <QtTest>

using namespace db;

namespace {

// A host's own ODBC connection, as a host would open and close it.
struct HostConnection {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    explicit HostConnection(const QString &connection, bool connect = true)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        if (connect) {
            QByteArray text = connection.toUtf8();
            const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS,
                                                  nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
            connected = SQL_SUCCEEDED(rc);
        }
    }
    ~HostConnection()
    {
        if (connected)
            SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    // The connection still answers: a statement runs on it.
    bool works() const
    {
        SQLHSTMT st = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st)))
            return false;
        const bool ok = SQL_SUCCEEDED(SQLExecDirect(st, const_cast<SQLCHAR *>(reinterpret_cast<const SQLCHAR *>("select 1")), SQL_NTS));
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        return ok;
    }
    bool connected = false;
};

} // namespace

class TestOdbc : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString why;
        m_connection = testsupport::PgConnectionString(&why);
        QVERIFY2(!m_connection.isEmpty(), qPrintable(why));
        Driver plain;
        plain.translatePostgres = [](std::string_view text) { return std::string(text); };
        RegisterDriver(QStringLiteral("PLAIN"), std::move(plain));
    }

    void init()
    {
        m_host = std::make_unique<HostConnection>(m_connection);
        QVERIFY2(m_host->connected, "the test cluster refused the connection");
        m_db = std::make_unique<TDatabase>();
        m_db->SetDatabaseName(QStringLiteral("Data_Base"));
        m_db->SetDriverName(QStringLiteral("PLAIN"));
        m_db->SetHandle(THostHandle::Odbc(m_host->dbc));
    }

    void cleanup()
    {
        m_db.reset();
        m_host.reset();
        SetSelfConnectEngine(TEngine::Embedded);
    }

    void theServerIsKnownFromTheDriver()
    {
        QVERIFY(m_db->Odbc());
        QCOMPARE(m_db->Odbc()->Kind(), odbc::Server::PostgreSQL);
        QVERIFY(!m_db->OwnsHandle());
    }

    void parametersAreBoundByTheDriver()
    {
        TQuery q;
        q.SQL << "select :A + :a as s, ':A' as lit, /* :b */ :TEXTO || 'x' as t,"
              << "       :Texto = 'o''brien; drop table x' as same, :nada as n,"
              << "       (select 1 where 3 = :códigoEmpresa AND:códigoEmpresa = 3) as word";
        // a parameter nobody set is an error naming it, never a silent null
        q.ParamByName(QStringLiteral("a")).SetAsFloat(2.5);
        q.ParamByName(QStringLiteral("texto")).SetAsString(QStringLiteral("x"));
        q.ParamByName(QStringLiteral("CÓDIGOEMPRESA")).SetAsInteger(3);
        try {
            q.Open();
            QFAIL("a statement with a parameter nobody set ran");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.Message(), QStringLiteral("No value for parameter 'nada'"));
        }
        q.ParamByName(QStringLiteral("nada")).Clear();
        // a value that would change the statement if it were pasted into the text
        q.ParamByName(QStringLiteral("texto")).SetAsString(QStringLiteral("o'brien; drop table x"));
        QCOMPARE(q.ParamCount(), 4);
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("S")).AsFloat(), 5.0);
        QCOMPARE(q.FieldByName(QStringLiteral("LIT")).AsString(), QStringLiteral(":A"));
        QCOMPARE(q.FieldByName(QStringLiteral("t")).AsString(), QStringLiteral("o'brien; drop table xx"));
        QCOMPARE(q.FieldByName(QStringLiteral("same")).AsInteger(), 1);
        QVERIFY(q.FieldByName(QStringLiteral("n")).IsNull());
        QCOMPARE(q.FieldByName(QStringLiteral("word")).AsInteger(), 1);
    }

    void typedReads_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("integer") << "i" << int(FieldType::Integer) << QVariant(qint64(-7));
        QTest::newRow("bigint beyond 32 bits") << "b" << int(FieldType::Integer) << QVariant(qint64(9000000000LL));
        QTest::newRow("numeric amount keeps its cents") << "amount" << int(FieldType::Float) << QVariant(1234.56);
        QTest::newRow("whole numeric reads as an integer value") << "code" << int(FieldType::Float)
                                                                  << QVariant(qint64(42));
        QTest::newRow("double precision") << "d" << int(FieldType::Float) << QVariant(0.125);
        QTest::newRow("varchar with accents") << "v" << int(FieldType::String) << QVariant(QStringLiteral("São João"));
        QTest::newRow("unbounded text") << "t" << int(FieldType::String) << QVariant(QString(20000, u'é'));
        QTest::newRow("timestamp") << "ts" << int(FieldType::DateTime)
                                   << QVariant(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)));
        QTest::newRow("date") << "dt" << int(FieldType::DateTime) << QVariant(QDateTime(QDate(2025, 2, 28), QTime(0, 0)));
        QTest::newRow("bytea") << "bin" << int(FieldType::Blob) << QVariant(QByteArray("\x00\x01\xff" "BM", 5));
    }

    void typedReads()
    {
        QFETCH(QString, column);
        QFETCH(int, type);
        QFETCH(QVariant, value);
        TQuery ddl;
        ddl.SQL << "create temporary table tipos (i integer, b bigint, amount numeric(14,2), code numeric,"
                << " d double precision, v varchar(40), t text, ts timestamp, dt date, bin bytea)";
        ddl.ExecSQL();
        TQuery ins;
        ins.SQL << "insert into tipos values (:i, :b, :amount, :code, :d, :v, :t, :ts, :dt, :bin);"
                << "insert into tipos (i) values (null)";
        ins.ParamByName(QStringLiteral("i")).SetAsInteger(-7);
        ins.ParamByName(QStringLiteral("b")).SetAsInteger(9000000000LL);
        ins.ParamByName(QStringLiteral("amount")).SetAsFloat(1234.56);
        ins.ParamByName(QStringLiteral("code")).SetAsInteger(42);
        ins.ParamByName(QStringLiteral("d")).SetAsFloat(0.125);
        ins.ParamByName(QStringLiteral("v")).SetAsString(QStringLiteral("São João"));
        ins.ParamByName(QStringLiteral("t")).SetAsString(QString(20000, u'é'));
        ins.ParamByName(QStringLiteral("ts")).SetAsDateTime(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)));
        ins.ParamByName(QStringLiteral("dt")).SetAsDate(QDate(2025, 2, 28));
        ins.ParamByName(QStringLiteral("bin")).SetAsBlob(QByteArray("\x00\x01\xff" "BM", 5));
        ins.ExecSQL();

        TQuery q;
        q.SQL << QStringLiteral("select %1 from tipos order by i nulls last").arg(column);
        q.Open();
        const TField f = q.Fields(0);
        QCOMPARE(int(f.DataType()), type);
        QCOMPARE(f.Value(), value);
        q.Next();
        QVERIFY(!q.Eof());
        QVERIFY(f.IsNull());
        QCOMPARE(f.AsString(), QString());
        QCOMPARE(f.AsFloat(), 0.0);
        q.Next();
        QVERIFY(q.Eof());
    }

    void serverErrorCarriesItsMessage()
    {
        TQuery q;
        q.SQL << "select * from no_such_table";
        try {
            q.Open();
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Message().contains(QLatin1String("relation \"no_such_table\" does not exist")),
                     qPrintable(e.Message()));
        }
        QVERIFY(!q.Active());
        QCOMPARE(m_db->DataSetCount(), 0);
        TQuery zero;
        zero.SQL << "select 1 / (select count(*) from pg_class where false) as x";
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, zero.Open());
    }

    void millionRowsOpenAtOnce()
    {
        TQuery q;
        q.SQL << "select g as i, 'linha ' || g as texto, g * 0.01 as valor"
              << "  from generate_series(1, 1000000) g";
        q.Open();
        QCOMPARE(q.FetchedCount(), 1);
        QVERIFY(!q.AllFetched());
        QCOMPARE(q.FieldByName(QStringLiteral("i")).AsInteger(), 1);
        QVERIFY(q.MoveTo(4999)); // across the driver's blocks
        QCOMPARE(q.FieldByName(QStringLiteral("TEXTO")).AsString(), QStringLiteral("linha 5000"));
        QCOMPARE(q.FieldByName(QStringLiteral("valor")).AsFloat(), 50.0);
        QCOMPARE(q.FetchedCount(), 5000);
        q.Close();
        QVERIFY(m_host->works());
    }

    void borrowedHandleStaysOpen()
    {
        TQuery q;
        q.SQL << "select 1 as one";
        q.Open();
        m_db->SetHandle(nullptr);
        QVERIFY(!q.Active());
        QVERIFY(!m_db->Connected());
        QVERIFY(m_host->works());
        m_db->SetHandle(THostHandle::Odbc(m_host->dbc));
        m_db.reset();
        QVERIFY(m_host->works());
    }

    void handleOfAnotherKindIsRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("an allocated handle that is not connected") << 0;
        QTest::newRow("a pointer that is no ODBC handle at all") << 1;
    }

    void handleOfAnotherKindIsRefused()
    {
        QFETCH(int, kind);
        m_db->SetHandle(nullptr);
        HostConnection idle(m_connection, false);
        int notAHandle = 0;
        void *handle = kind == 0 ? static_cast<void *>(idle.dbc) : static_cast<void *>(&notAHandle);
        try {
            m_db->SetHandle(THostHandle::Odbc(handle));
            QFAIL("accepted");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("não é uma conexão ODBC aberta")), qPrintable(e.Message()));
        }
        QVERIFY(!m_db->Connected());
    }

    void selfConnectFromTheParameterList()
    {
        m_db->SetHandle(nullptr);
        m_db->SetParams({QStringLiteral("SERVER NAME=") + m_connection, QStringLiteral("DEFAULT COMPANY=1")});
        int runs = 0;
        m_db->AfterConnect = [&](TDatabase &) { ++runs; };
        SetSelfConnectEngine(TEngine::Odbc);
        TQuery q;
        q.SQL << "select current_database() as db";
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("db")).AsString(), QStringLiteral("curvaabc"));
        QVERIFY(m_db->OwnsHandle());
        QCOMPARE(runs, 1);
    }

    void execRunsEveryStatement()
    {
        TQuery q;
        q.SQL << "create temporary table t (name varchar(20), n integer);"
              << "insert into t values (:n, 1); insert into t values (:N || ';', 2);";
        q.ParamByName(QStringLiteral("n")).SetAsString(QStringLiteral("z"));
        q.ExecSQL();
        TQuery c;
        c.SQL << "select count(*) as c, max(name) as m from t where name like 'z%'";
        c.Open();
        QCOMPARE(c.FieldByName(QStringLiteral("c")).AsInteger(), 2);
        QCOMPARE(c.FieldByName(QStringLiteral("m")).AsString(), QStringLiteral("z;"));
    }

    void connectionStringFromParameters_data()
    {
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a DSN with user and password")
            << QStringList{"SERVER NAME=ERP", "USER NAME=orvix", "PASSWORD=s;e}"} << "DSN=ERP;UID=orvix;PWD={s;e}}}";
        QTest::newRow("a connection string keeps its own user")
            << QStringList{"SERVER NAME=Driver=x;UID=a", "USER NAME=b"} << "Driver=x;UID=a";
    }

    void connectionStringFromParameters()
    {
        QFETCH(QStringList, params);
        QFETCH(QString, expected);
        QCOMPARE(odbc::ConnectionString(params), expected);
    }

    void statementsSplitAtTheirEnds()
    {
        const auto parts = odbc::SplitStatements("select ';' as a; -- ;\n"
                                                 "create function f() returns int as $$ begin return 1; end $$ language plpgsql;"
                                                 " ; select \"x;y\" from t");
        QCOMPARE(parts.size(), size_t(3));
        QCOMPARE(QString::fromStdString(parts[0]), QStringLiteral("select ';' as a"));
        QVERIFY(QString::fromStdString(parts[1]).endsWith(QLatin1String("language plpgsql")));
        QCOMPARE(QString::fromStdString(parts[2]), QStringLiteral(" select \"x;y\" from t"));
    }

    void statementsOfAScript_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("a tagged body holds its own semicolons")
            << "do $f$ begin perform 1; end $f$; select 1"
            << QStringList{"do $f$ begin perform 1; end $f$", " select 1"};
        QTest::newRow("dollar signs inside a name open no body")
            << "select a_$$ from t; select 1 as b_$$" << QStringList{"select a_$$ from t", " select 1 as b_$$"};
        QTest::newRow("a body left open runs to the end") << "select 1; do $$ a; b" << QStringList{"select 1", " do $$ a; b"};
        QTest::newRow("blank statements are dropped") << " ;\n; select 1;\t" << QStringList{" select 1"};
    }

    void statementsOfAScript()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        QStringList found;
        for (const std::string &s : odbc::SplitStatements(script.toStdString()))
            found << QString::fromStdString(s);
        QCOMPARE(found, statements);
    }

private:
    QString m_connection;
    std::unique_ptr<HostConnection> m_host;
    std::unique_ptr<TDatabase> m_db;
};

QTEST_GUILESS_MAIN(TestOdbc)
#include "test_odbc.moc"
