/*
 * Gives each test its own in-memory host database, opened by hostdb::OpenMemoryHostDatabase and
 * owned through a HandlePtr, plus exec and scalar helpers that run SQLite-dialect statements
 * straight on that handle. pinServerClock and addSessionRow are built on exec. StatementTrace
 * hooks SQLite's statement trace on a handle for its own lifetime and collects the text of each
 * statement, except those starting with "--". Its destructor calls SQLite on the handle, so a
 * trace should be declared after the HostDb it watches, which makes it destroyed first.
 */
#pragma once
// An in-memory host database for one test, with helpers to run statements on it and to see
// which statements reached it.

#include "platform/hostdb/HostDatabase.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtTest>

#include <sqlite3.h>

#include <cstring>
#include <vector>

namespace fixture {

class HostDb {
public:
    // The handle is opened in the initializer, before the body registers the driver. The
    // registration happens on each construction, so a test has it whether or not an earlier set-up
    // did.
    HostDb() : handle(hostdb::OpenMemoryHostDatabase()) { hostdb::RegisterOracleDriver(); }

    sqlite3 *get() const { return handle.get(); }

    // Runs a statement in SQLite's own dialect, with positional values; fails the test with
    // the engine's message.
    void exec(const QString &sql, const QVariantList &values = {}) const
    {
        sqlite3_stmt *st = nullptr;
        const QByteArray text = sql.toUtf8();
        // A length of -1 makes SQLite read up to the terminating zero, which QByteArray::constData
        // always has. QFAIL only returns from exec, so the calling test keeps running after a
        // failure here.
        if (sqlite3_prepare_v2(get(), text.constData(), -1, &st, nullptr) != SQLITE_OK)
            QFAIL(qPrintable(QStringLiteral("%1: %2").arg(sql, QString::fromUtf8(sqlite3_errmsg(get())))));
        // SQLite parameters are 1-based, so values[0] binds ?1.
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &v = values[i];
            if (v.isNull()) {
                sqlite3_bind_null(st, i + 1);
            } else if (v.typeId() == QMetaType::QByteArray) {
                const QByteArray b = v.toByteArray();
                sqlite3_bind_blob(st, i + 1, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
            } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Double) {
                sqlite3_bind_double(st, i + 1, v.toDouble());
            } else {
                const QByteArray s = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, because s is destroyed at the end
                // of this iteration.
                sqlite3_bind_text(st, i + 1, s.constData(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
            }
        }
        // The statement is stepped only once. A SELECT therefore stops at its first row, and
        // SQLITE_ROW counts as success, just as SQLITE_DONE does.
        const int rc = sqlite3_step(st);
        const QString error = QString::fromUtf8(sqlite3_errmsg(get()));
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            QFAIL(qPrintable(QStringLiteral("%1: %2").arg(sql, error)));
    }

    // Returns the first column of the first row as text, so a REAL 12.5 comes back as "12.5". The
    // result is an invalid QVariant for a NULL, for no row, or for a statement that fails to
    // prepare. That last case is only logged with qWarning and does not fail the test.
    QVariant scalar(const QString &sql) const
    {
        sqlite3_stmt *st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(get(), text.constData(), -1, &st, nullptr) != SQLITE_OK) {
            qWarning("%s: %s", text.constData(), sqlite3_errmsg(get()));
            return {};
        }
        QVariant v;
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
            v = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return v;
    }

    // The server's clock as the routines see it.
    void pinServerClock(const QDateTime &at) const
    {
        // The time is stored as text in the format yyyy-MM-dd HH:mm:ss, in the temp schema, which
        // only this connection sees.
        exec(QStringLiteral("INSERT OR REPLACE INTO temp.ORVIX_SESSAO (NOME, VALOR) VALUES ('SYSDATE', ?1)"),
             {at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    }

    void addSessionRow(const QString &name, const QString &value, double order) const
    {
        exec(QStringLiteral("INSERT INTO orvix.ORVIX_SESSION (NAME, C_VALUE, N_VALUE) VALUES (?1, ?2, ?3)"),
             {name, value, order});
    }

    // Public, so tests can pass the raw handle on. The HandlePtr owns it and releases it with the
    // HostDb.
    hostdb::HandlePtr handle;
};

// Records the statements that reach a handle, as SQLite runs them.
class StatementTrace {
public:
    explicit StatementTrace(sqlite3 *db) : m_db(db)
    {
        // The object's own address is the callback context, which is why copying is deleted. A
        // copy would share one registration, and either destructor would remove it.
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementTrace::onStatement, this);
    }
    ~StatementTrace() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    StatementTrace(const StatementTrace &) = delete;
    StatementTrace &operator=(const StatementTrace &) = delete;

    QStringList statements;

private:
    static int onStatement(unsigned, void *self, void *, void *text)
    {
        const char *sql = static_cast<const char *>(text);
        // statements that the routines run inside a statement start with "--"
        if (sql && std::strncmp(sql, "--", 2) != 0)
            static_cast<StatementTrace *>(self)->statements << QString::fromUtf8(sql);
        return 0;
    }
    // Not owned; the handle must outlive the trace.
    sqlite3 *m_db;
};

} // namespace fixture
