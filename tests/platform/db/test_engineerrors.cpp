// The engine's common failures: met for real on SQLite (a damaged file, a lock held by a second
// connection, a read-only database, a file that will not open) and recognised from the SQLSTATE
// and words of a server, each with its Portuguese text.

#include "platform/db/Database.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/Query.h"

#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace db;

namespace {

struct Closer {
    void operator()(sqlite3 *h) const { sqlite3_close_v2(h); }
};
using Handle = std::unique_ptr<sqlite3, Closer>;

Handle open(const QString &file, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
{
    sqlite3 *raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, flags, nullptr);
    return Handle(raw);
}

bool exec(sqlite3 *h, const char *sql)
{
    return sqlite3_exec(h, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A database with a table of a few pages.
void create(const QString &file)
{
    Handle h = open(file);
    QVERIFY(exec(h.get(), "create table t(n integer, texto text);"
                          "with recursive s(i) as (select 1 union all select i + 1 from s where i < 500)"
                          " insert into t select i, printf('%0100d', i) from s;"));
}

} // namespace

class TestEngineErrors : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void metOnTheEngine_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("failure");
        QTest::newRow("a damaged file") << "malformed" << "select count(*) from t" << int(TEngineFailure::Corrupt);
        QTest::newRow("a file that is no database") << "garbage" << "select count(*) from t" << int(TEngineFailure::Corrupt);
        QTest::newRow("a second connection holds a write transaction")
            << "locked" << "select count(*) from t" << int(TEngineFailure::Busy);
        QTest::newRow("a database opened read-only") << "readonly" << "insert into t values (1, 'x')"
                                                     << int(TEngineFailure::ReadOnly);
        QTest::newRow("a database file in a missing folder")
            << "missing" << "attach database 'nada/x.db' as x" << int(TEngineFailure::CannotOpen);
    }
    void metOnTheEngine()
    {
        QFETCH(QString, damage);
        QFETCH(QString, statement);
        QFETCH(int, failure);
        const QString file = m_dir.filePath(damage + QStringLiteral(".db"));
        create(file);
        if (damage == QLatin1String("malformed") || damage == QLatin1String("garbage")) {
            // the schema page, or the header too
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(damage == QLatin1String("garbage") ? 0 : 100));
            f.write(QByteArray(4000, '\x5a'));
        }
        Handle locker;
        if (damage == QLatin1String("locked")) {
            locker = open(file);
            QVERIFY(exec(locker.get(), "begin exclusive; insert into t values (0, 'x')"));
        }
        Handle handle = open(file, damage == QLatin1String("readonly") ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
        TDatabase database;
        database.SetDatabaseName(QStringLiteral("Falhas"));
        database.SetDriverName(QStringLiteral("SQLITE"));
        database.SetHandle(handle.get());
        if (damage == QLatin1String("missing"))
            QVERIFY(QDir::setCurrent(m_dir.path()));
        TQuery q(QStringLiteral("Falhas"));
        q.SQL << statement;
        try {
            q.Open();
            QFAIL("the statement ran");
        } catch (const EDatabaseError &e) {
            QCOMPARE(int(FailureOf(e)), failure);
            // the engine's words alone say the same, as a raw text does
            QCOMPARE(int(FailureInText(e.Message())), failure);
            QVERIFY(!EngineFailureText(FailureOf(e)).isEmpty());
            QCOMPARE(EngineFailureMessage(e), EngineFailureText(TEngineFailure(failure)));
        }
        q.Close();
        database.SetHandle(static_cast<sqlite3 *>(nullptr));
    }

    void fromTheServer_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("failure");
        QTest::newRow("lock not available") << "55P03" << "ERROR: could not obtain lock on row" << int(TEngineFailure::Busy);
        QTest::newRow("deadlock") << "40P01" << "ERROR: deadlock detected" << int(TEngineFailure::Busy);
        QTest::newRow("read-only transaction") << "25006" << "ERROR: cannot execute INSERT in a read-only transaction"
                                               << int(TEngineFailure::ReadOnly);
        QTest::newRow("disk full") << "53100" << "ERROR: could not extend file" << int(TEngineFailure::Full);
        QTest::newRow("data corrupted") << "XX001" << "ERROR: invalid page in block 7" << int(TEngineFailure::Corrupt);
        QTest::newRow("no privilege") << "42501" << "ERROR: permission denied for table empresa"
                                      << int(TEngineFailure::Permission);
        QTest::newRow("connection lost") << "08S01" << "server closed the connection unexpectedly"
                                         << int(TEngineFailure::ConnectionLost);
        QTest::newRow("a statement's own fault is none of them") << "42P01" << "ERROR: relation \"x\" does not exist"
                                                                 << int(TEngineFailure::None);
        QTest::newRow("a constraint is none of them") << "23505" << "ERROR: duplicate key value"
                                                      << int(TEngineFailure::None);
    }
    void fromTheServer()
    {
        QFETCH(QString, state);
        QFETCH(QString, message);
        QFETCH(int, failure);
        QCOMPARE(int(SqlStateFailure(state)), failure);
        // a native code of the driver is no SQLite code: the SQLSTATE decides
        QCOMPARE(int(FailureOf(EDatabaseError(message, SQLITE_BUSY, state))), failure);
        QCOMPARE(int(FailureInText(message)), failure);
    }

    // A message that already carries the text (one that names the file) stays as it is.
    void aWordedMessageStays()
    {
        const QString text = EngineFailureText(TEngineFailure::Busy);
        const EDatabaseError worded(QStringLiteral("Arquivo do esquema ORVIX (/x/orvix.db): ") + text, SQLITE_BUSY);
        QCOMPARE(EngineFailureMessage(worded), worded.Message());
        QCOMPARE(EngineFailureMessage(EDatabaseError(QStringLiteral("database is locked"), SQLITE_BUSY)), text);
        QCOMPARE(EngineFailureMessage(EDatabaseError(QStringLiteral("no such table: x"), SQLITE_ERROR)), QString());
    }
};

QTEST_MAIN(TestEngineErrors)
#include "test_engineerrors.moc"
