// The query and connection components over plain SQLite: parameter rules, handle ownership,
// self-connect, errors and fetching on demand.

#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <sqlite3.h>

#include <QtTest>

using namespace db;

namespace {

// Counts the connections opened by the PLAIN driver, so a test can tell whether the database
// connected by itself.
int g_opened = 0;

// Each call opens a new private in-memory database that the caller owns; the return code of
// sqlite3_open is not checked.
sqlite3 *openMemory()
{
    sqlite3 *h = nullptr;
    sqlite3_open(":memory:", &h);
    return h;
}

// Runs raw SQL straight on a handle; QFAIL returns only from this helper, and the failure is still
// recorded against the running test.
void exec(sqlite3 *h, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(h, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err);
        sqlite3_free(err);
        QFAIL(qPrintable(msg));
    }
}

} // namespace

// Each test gets a TDatabase attached to a host handle it does not own, holding a table t(name
// text, n real).
class TestQuery : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Driver plain;
        // The connection parameters are ignored; each connect counts itself and returns a new
        // empty in-memory database, which has no table t.
        plain.connect = [](const QStringList &) { ++g_opened; return openMemory(); };
        RegisterDriver(QStringLiteral("PLAIN"), std::move(plain));
    }

    void init()
    {
        m_db = std::make_unique<TDatabase>();
        m_db->SetDatabaseName(QStringLiteral("Data_Base"));
        // A driver is named, but the handle attached below is what queries use until a test
        // detaches it and closes the database.
        m_db->SetDriverName(QStringLiteral("PLAIN"));
        m_host = openMemory();
        exec(m_host, "create table t(name text, n real)");
        m_db->SetHandle(m_host);
    }

    void cleanup()
    {
        // The database is released before the host handle is closed, because closing m_host is
        // this test's job, not the database's.
        m_db.reset();
        sqlite3_close(m_host);
        m_host = nullptr;
    }

    // BindPlaceholders turns each named parameter into a numbered ?n slot, numbered in order of
    // first appearance, and lists each name once.
    void placeholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("names");
        // :A and :a share ?1 and :B takes ?2; the list keeps the first spelling, "A".
        QTest::newRow("repeated name in other case takes one slot")
            << "select :A, :a, :B" << "select ?1, ?1, ?2" << QStringList{"A", "B"};
        QTest::newRow("name inside a string literal is text")
            << "select ':x', :y" << "select ':x', ?1" << QStringList{"y"};
        QTest::newRow("doubled quote stays in the literal")
            << "select 'it''s :x', :y" << "select 'it''s :x', ?1" << QStringList{"y"};
        QTest::newRow("quoted identifier and comments are left alone")
            << "select \":q\" /* :c */ -- :d\n, :e" << "select \":q\" /* :c */ -- :d\n, ?1" << QStringList{"e"};
        // :1 and :2 are ordinary names; the slots follow order of appearance, not the digits.
        QTest::newRow("numbered parameters are names too")
            << "select f(:1), :2, :1" << "select f(?1), ?2, ?1" << QStringList{"1", "2"};
        QTest::newRow("time literal digits are no names") << "select '10:30', :p1" << "select '10:30', ?1"
                                                          << QStringList{"p1"};
        QTest::newRow("a name right after a word") << "select 1 where 1 = 1 AND:a" << "select 1 where 1 = 1 AND?1"
                                                   << QStringList{"a"};
        QTest::newRow("letters beyond ASCII") << "select :dataInício, :ação" << "select ?1, ?2"
                                              << QStringList{"dataInício", "ação"};
        // a::int is a cast and stays; in :b::text only b is a name, and ::text stays.
        QTest::newRow("a cast is no name") << "select a::int, :b::text" << "select a::int, ?1::text"
                                           << QStringList{"b"};
        QTest::newRow("a colon before $ or # begins no name") << "select :$a, :#b, :c" << "select :$a, :#b, ?1"
                                                              << QStringList{"c"};
        // Both the tagged $f$ body and the $$ body are left untouched, so only :c takes a slot.
        QTest::newRow("a name inside a dollar-quoted body is text")
            << "do $f$ begin x := :a; end $f$; select $$:b$$, :c" << "do $f$ begin x := :a; end $f$; select $$:b$$, ?1"
            << QStringList{"c"};
    }

    void placeholders()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(QStringList, names);
        std::vector<QString> found;
        // found is filled as an out-parameter while the rewritten text is returned.
        QCOMPARE(QString::fromStdString(BindPlaceholders(text.toStdString(), found)), expected);
        QCOMPARE(QStringList(found.begin(), found.end()), names);
    }

    void everyOccurrenceTakesTheValue()
    {
        TQuery q;
        // :A and :a are one parameter set through "a", so s = 2.5 + 2.5 = 5.0; names match in any
        // case, as with "texto" for :TEXTO.
        q.SQL << "select :A + :a as s," << "       :TEXTO || 'x' as t, :nada as n";
        q.ParamByName(QStringLiteral("a")).SetAsFloat(2.5);
        q.ParamByName(QStringLiteral("texto")).SetAsString(QStringLiteral("ã"));
        // a parameter left unset is an error that names it, never a silent null
        try {
            q.Open();
            QFAIL("opened with a parameter unset");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Message().contains(QLatin1String("'nada'")), qPrintable(e.Message()));
        }
        // Clear sets the parameter explicitly to null, which is enough for Open to accept it.
        q.ParamByName(QStringLiteral("nada")).Clear();
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("S")).AsFloat(), 5.0);
        QCOMPARE(q.FieldByName(QStringLiteral("t")).AsString(), QStringLiteral("ãx"));
        QVERIFY(q.FieldByName(QStringLiteral("n")).IsNull());
        // A null field reads as 0 through AsInteger while IsNull stays true.
        QCOMPARE(q.FieldByName(QStringLiteral("n")).AsInteger(), 0);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.ParamByName(QStringLiteral("missing")));
    }

    void linesAreJoinedWithLineBreaks()
    {
        TQuery q;
        q.SQL << "select 1 as one -- comment ends the line" << "     , 2 as two";
        // Every line, the last included, ends in "\n", so a -- comment ends at its own line and
        // the next line is still part of the statement.
        QCOMPARE(q.Text(), QStringLiteral("select 1 as one -- comment ends the line\n     , 2 as two\n"));
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("two")).AsInteger(), 2);
    }

    void datesAreBoundAsText()
    {
        TQuery q;
        q.SQL << "select :d as d, :dt as dt";
        q.ParamByName(QStringLiteral("d")).SetAsDate(QDate(2026, 3, 1));
        q.ParamByName(QStringLiteral("dt")).SetAsDateTime(QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59)));
        q.Open();
        // A date is bound as text with a midnight time part, and the datetime reads back with
        // every second.
        QCOMPARE(q.FieldByName(QStringLiteral("d")).AsString(), QStringLiteral("2026-03-01 00:00:00"));
        QCOMPARE(q.FieldByName(QStringLiteral("dt")).AsDateTime(), QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59)));
    }

    // A number read as a date counts days from 30/12/1899 with the time as the fraction; the
    // wall-clock date and time must not move with the time zone's history (the zone's offset in
    // 1899 is not today's) nor with a summer-time change. The tests run in America/Sao_Paulo.
    void daysReadAsDateTime_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        // 45658 days after 30/12/1899 is 01/01/2025; the fraction .625 of a day is 15 hours.
        QTest::newRow("a plain day at midnight") << 45658.0 << QDate(2025, 1, 1) << QTime(0, 0);
        QTest::newRow("three in the afternoon") << 45658.625 << QDate(2025, 1, 1) << QTime(15, 0);
        QTest::newRow("the day summer time began at midnight") << 43408.5 << QDate(2018, 11, 4) << QTime(12, 0);
        // 0.99 of a day is 85536 seconds, which is 23:45:36.
        QTest::newRow("the night summer time ended") << 43512.99 << QDate(2019, 2, 16) << QTime(23, 45, 36);
        QTest::newRow("the first day counted") << 0.0 << QDate(1899, 12, 30) << QTime(0, 0);
        // 1.25 days before 30/12/1899 00:00 is 28/12/1899 18:00.
        QTest::newRow("before the first day") << -1.25 << QDate(1899, 12, 28) << QTime(18, 0);
    }

    void daysReadAsDateTime()
    {
        QFETCH(double, days);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        TQuery q;
        q.SQL << "select :n as n";
        // The number is bound as a float, then read back as a datetime.
        q.ParamByName(QStringLiteral("n")).SetAsFloat(days);
        q.Open();
        const QDateTime read = q.FieldByName(QStringLiteral("n")).AsDateTime();
        QCOMPARE(read.date(), date);
        QCOMPARE(read.time(), time);
    }

    void badStatementCarriesTheEngineMessage()
    {
        TQuery q;
        q.SQL << "select * from no_such_table";
        try {
            q.Open();
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Message().contains(QLatin1String("no such table")), qPrintable(e.Message()));
        }
        // A failed Open leaves the query closed and registered with no database.
        QVERIFY(!q.Active());
        QCOMPARE(m_db->DataSetCount(), 0);
    }

    void detachNeverClosesTheHostHandle()
    {
        TQuery q;
        q.SQL << "select 1";
        q.Open();
        QCOMPARE(m_db->DataSetCount(), 1);
        // Detaching closes the open query.
        m_db->SetHandle(nullptr);
        QVERIFY(!q.Active());
        // The host's handle still works.
        exec(m_host, "insert into t values ('x', 1)");
        // Reattaching and closing must also leave the host handle open, as the insert after Close
        // shows.
        m_db->SetHandle(m_host);
        m_db->Close();
        exec(m_host, "insert into t values ('y', 2)");
    }

    void afterConnectRunsOnlyOnSelfConnect()
    {
        int runs = 0;
        // AfterConnect counts its runs; attaching a handle is not a connect, so runs stays 0.
        m_db->AfterConnect = [&](TDatabase &) { ++runs; };
        m_db->Close();
        m_db->SetHandle(m_host);
        QCOMPARE(runs, 0);
        m_db->Close();
        const int opened = g_opened;
        TQuery q;
        q.SQL << "select 1";
        // With no handle attached, Open makes the database connect through PLAIN: one new
        // connection, one AfterConnect run, and a handle the database owns.
        q.Open(); // neither connected nor attached: connects by itself
        QCOMPARE(runs, 1);
        QCOMPARE(g_opened, opened + 1);
        QVERIFY(m_db->OwnsHandle());
        // The parameters cannot be changed while the database is connected.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_db->SetParams({QStringLiteral("A=1")}));
    }

    // ParamValue reads "name=value" lines: the name matches in any case, the first match wins, the
    // value is everything after the first '=', and a miss gives "" with found false.
    void parameterListLookup_data()
    {
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("found");
        QTest::newRow("case is ignored") << QStringList{"Language=3"} << "LANGUAGE" << "3" << true;
        QTest::newRow("first match counts") << QStringList{"A=1", "a=2"} << "A" << "1" << true;
        QTest::newRow("value keeps later equals") << QStringList{"X=a=b"} << "x" << "a=b" << true;
        QTest::newRow("missing") << QStringList{"X=1"} << "Y" << "" << false;
    }

    void parameterListLookup()
    {
        QFETCH(QStringList, params);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(bool, found);
        bool was = false;
        QCOMPARE(ParamValue(params, name, &was), value);
        QCOMPARE(was, found);
    }

    void rowsAreFetchedOnDemand()
    {
        TQuery q;
        // The recursion would give a million rows, which this test never fetches.
        q.SQL << "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000000)"
              << "select i from n";
        q.Open();
        // Open fetches only the first row.
        QCOMPARE(q.FetchedCount(), 1);
        QVERIFY(!q.AllFetched());
        q.Next();
        QCOMPARE(q.FieldByName(QStringLiteral("i")).AsInteger(), 2);
        q.Prior();
        QCOMPARE(q.FieldByName(QStringLiteral("i")).AsInteger(), 1);
        // MoveTo counts from 0, so index 99 holds i = 100 and exactly 100 rows have been fetched.
        QVERIFY(q.MoveTo(99));
        QCOMPARE(q.FieldByName(QStringLiteral("i")).AsInteger(), 100);
        QCOMPARE(q.FetchedCount(), 100);
    }

    void cachedUpdatesStayLocal()
    {
        exec(m_host, "insert into t values ('a', 1)");
        TQuery q;
        q.SQL << "select name from t";
        q.Open();
        // Without CachedUpdates, editing a field throws.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.FieldByName(QStringLiteral("name")).SetValue(QStringLiteral("b")));
        q.CachedUpdates = true;
        q.FieldByName(QStringLiteral("name")).SetValue(QStringLiteral("b"));
        QCOMPARE(q.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("b"));
        // Reopening reads the table again, and the 'a' there shows the edit never left the query.
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("a"));
    }

    void execRunsEveryStatement()
    {
        TQuery q;
        // Two statements in one text, with :n and :N as one parameter, so both inserts take 'z'
        // and the count is 2.
        q.SQL << "insert into t values (:n, 1); insert into t values (:N, 2);";
        q.ParamByName(QStringLiteral("n")).SetAsString(QStringLiteral("z"));
        q.ExecSQL();
        TQuery c;
        c.SQL << "select count(*) as c from t where name = 'z'";
        c.Open();
        QCOMPARE(c.FieldByName(QStringLiteral("c")).AsInteger(), 2);
    }

private:
    // Created in init for each test; owns the handle only after it connects by itself.
    std::unique_ptr<TDatabase> m_db;
    // The attached host handle, opened and closed by this test class, never by m_db.
    sqlite3 *m_host = nullptr;
};

QTEST_GUILESS_MAIN(TestQuery)
#include "test_query.moc"
