#pragma once
// A host database on the throwaway PostgreSQL cluster of the server tests, made from the rows of
// an embedded one: the statements under test then run on both and their results compare.

#include "PgServer.h"

#include "platform/db/Database.h"
#include "platform/db/OdbcConnection.h"
#include "platform/hostdb/HostDatabase.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// Makes the database `name` anew on the cluster that `admin` (its connection string) reaches,
// with the host's schema and the rows of `local`, readable by the demo data's user orvix;
// returns the connection string to it as orvix.
inline QString ServerHostDatabase(const QString &admin, const QString &name, sqlite3 *local)
{
    const std::vector<std::unique_ptr<db::TParam>> none;
    {
        auto c = db::odbc::Connection::Connect(admin);
        c->Exec("DROP DATABASE IF EXISTS " + name.toStdString(), none);
        c->Exec("CREATE DATABASE " + name.toStdString(), none);
        c->Exec("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'orvix') THEN "
                "CREATE ROLE orvix LOGIN; END IF; END $$",
                none);
    }
    QString server = admin;
    server.replace(QStringLiteral("Database=curvaabc"), QStringLiteral("Database=") + name);
    {
        auto owner = db::odbc::Connection::Connect(server);
        hostdb::CreateServerHostDatabase(*owner);
        hostdb::CopyToServer(local, *owner);
        owner->Exec("GRANT USAGE ON SCHEMA orvix, orvix_fis, orvix_mat TO orvix;"
                    "GRANT SELECT ON ALL TABLES IN SCHEMA orvix, orvix_fis, orvix_mat TO orvix",
                    none);
    }
    return server.replace(QStringLiteral("UID=curvaabc"), QStringLiteral("UID=orvix"));
}

// A database component that the module's queries find by `name`, over `handle`: an embedded
// database's, or db::THostHandle::Odbc of a connection to the server. It must go before the
// handle does.
inline std::unique_ptr<db::TDatabase> DatabaseComponent(const QString &name, const db::THostHandle &handle)
{
    auto database = std::make_unique<db::TDatabase>();
    database->SetDatabaseName(name);
    database->SetHandle(handle);
    return database;
}

} // namespace testsupport
