#pragma once
// The embedded stand-in for the host's database: one SQLite file per schema (orvix,
// orvix_fis, orvix_mat) in a folder, each attached under its schema's name to a connection
// whose main database is in memory; or the same schemas all in memory, for tests.

#include <QString>
#include <QVariant>

#include <memory>

struct sqlite3;

namespace db::odbc {
class Connection;
}

namespace hostdb {

struct HandleCloser {
    void operator()(sqlite3 *h) const;
};
using HandlePtr = std::unique_ptr<sqlite3, HandleCloser>;

// The schemas, in the order they are created and attached.
inline constexpr const char *kSchemas[] = {"orvix", "orvix_fis", "orvix_mat"};
// The file of a schema inside a host database folder ("orvix" -> "orvix.db").
QString SchemaFile(const QString &folder, const QString &schema);

// For a process that owns SQLite (a tool, a benchmark, the demo host), never a module inside a
// host, whose engine settings are the host's: turns the engine's memory statistics off, which
// otherwise take a lock on every allocation. Call before the first connection opens; after
// that the engine keeps its setting.
void ConfigureOwnedSqlite();

// Registers the "ORACLE" driver with the database layer: self-connect from the parameter
// list ("SERVER NAME" is the host database folder, or ":memory:" for an empty in-memory one;
// "USER NAME" the session user), the host routines on every handle, and the Oracle dialect
// translation. Safe to call more than once.
void RegisterOracleDriver();

// How long the handles opened here wait for a lock that another connection holds.
inline constexpr int kBusyTimeoutMs = 5000;

// Opens an existing host database folder as the given user, with routines registered and the
// session set up. Throws db::EDatabaseError when the folder is missing or unreadable, its
// files damaged or locked longer than kBusyTimeoutMs.
HandlePtr OpenHostDatabase(const QString &folder, const QString &user);
// A fresh in-memory host database with the schema created (no data). The user may see every
// company (a USUARIO_EMPRESA row with company 0); a test that needs fewer rights deletes it.
HandlePtr OpenMemoryHostDatabase(const QString &user = QStringLiteral("ORVIX"));
// Creates the folder and its schema files (empty tables). Refuses a folder that already holds
// any of the files. The role ORVIX_USER gets the password of RolePasswordSetting(), if any.
void CreateHostDatabase(const QString &folder);

// The host database on a PostgreSQL server reached through ODBC: creates the schemas,
// tables and routines on the connection (kept as SQL in schema/postgresql.sql). Refuses a
// database that already has the schema orvix. The role ORVIX_USER gets the password of
// RolePasswordSetting(), if any.
void CreateServerHostDatabase(db::odbc::Connection &connection);
// Copies the data of an embedded host database (the demo data, for instance) into the
// server's host database, table by table, in one transaction. The server's tables must be
// empty. Returns the number of rows copied.
qint64 CopyToServer(sqlite3 *source, db::odbc::Connection &target);
// Sets a role's password on the server (a salted hash, as in the embedded database).
void SetServerRolePassword(db::odbc::Connection &connection, const QString &role, const QString &password);

// Registers the host routines on a handle and gives it its session state; idempotent. The
// session state lives in the connection (a TEMP table), so it survives whichever side
// registered the routines. A non-empty user becomes the session user.
void PrepareHandle(sqlite3 *handle, const QString &user = QString());
// Lets go of what the routines keep on a handle (prepared statements), so that its owner can
// close it with sqlite3_close. Called when the database layer lets go of a handle, and before
// our own handles close.
void ReleaseHandle(sqlite3 *handle);

// The connection's session state: "USUARIO", "EMPRESA", "PAPEL" (enabled role), NLS_*
// entries, and "SYSDATE", which pins the server clock when set.
void SetSessionValue(sqlite3 *handle, const QString &name, const QVariant &value);
QVariant SessionValue(sqlite3 *handle, const QString &name);

// Sets a role's password (stored as a salted hash); an empty password disables the role.
void SetRolePassword(sqlite3 *handle, const QString &role, const QString &password);
// The role password setting: environment variable CURVAABC_ROLE_PASSWORD, else the key
// "role/password" of ~/.config/curvaabc/hostdb.ini. Empty when not set. Never logged.
QString RolePasswordSetting();

// The folder the tools use when none is given.
QString DefaultDemoFolder();

} // namespace hostdb
