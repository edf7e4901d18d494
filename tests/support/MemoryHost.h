#pragma once
// The host database of a test as the module's code reaches it: an in-memory one opened for a
// session user, behind the database component "Data_Base" that the module's queries look up.
// Tests derive their own fixture from it, with the rows their cases need.

#include "platform/db/Database.h"
#include "platform/hostdb/HostDatabase.h"

#include <QString>
#include <QtTest>

#include <sqlite3.h>

namespace testsupport {

class MemoryHost {
public:
    explicit MemoryHost(const QString &user) : m_handle(hostdb::OpenMemoryHostDatabase(user))
    {
        hostdb::RegisterOracleDriver();
        m_db.SetDatabaseName(QStringLiteral("Data_Base"));
        m_db.SetHandle(m_handle.get());
    }
    MemoryHost(const MemoryHost &) = delete;
    MemoryHost &operator=(const MemoryHost &) = delete;

    sqlite3 *handle() const { return m_handle.get(); }

    // Runs statements in SQLite's own dialect; fails the test with the engine's message and the
    // statements.
    void exec(const QString &sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(handle(), sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(err);
            sqlite3_free(err);
            QFAIL(qPrintable(msg + QStringLiteral(" in: ") + sql));
        }
    }
    void exec(const char *sql) { exec(QString::fromUtf8(sql)); }

private:
    hostdb::HandlePtr m_handle; // declared first: the component lets go of it before it closes
    db::TDatabase m_db;
};

} // namespace testsupport
