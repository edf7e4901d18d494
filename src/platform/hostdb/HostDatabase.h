#pragma once
// The embedded stand-in for the host's database: one SQLite file per schema (orvix,
// orvix_fis, orvix_mat) in a folder, each attached under its schema's name to a connection
// whose main database is in memory; or the same schemas all in memory, for tests.

#include <QString>

#include <memory>

struct sqlite3;

namespace hostdb {

struct HandleCloser {
    void operator()(sqlite3 *h) const;
};
using HandlePtr = std::unique_ptr<sqlite3, HandleCloser>;

// Registers the "ORACLE" driver with the database layer: self-connect from the parameter
// list ("SERVER NAME" is the host database folder, "USER NAME" the session user), the host
// routines on every handle, and the Oracle dialect translation. Safe to call more than once.
void RegisterOracleDriver();

// Opens an existing host database folder as the given user, with routines registered and the
// session set up. Throws db::EDatabaseError when the folder is missing or unreadable.
HandlePtr OpenHostDatabase(const QString &folder, const QString &user);
// A fresh in-memory host database with the schema created (no data).
HandlePtr OpenMemoryHostDatabase(const QString &user = QStringLiteral("ORVIX"));
// Creates the folder and its schema files (empty tables).
void CreateHostDatabase(const QString &folder);

// Registers the host routines on a handle and gives it its session state; idempotent.
void PrepareHandle(sqlite3 *handle, const QString &user = QString());

} // namespace hostdb
