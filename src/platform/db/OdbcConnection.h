#pragma once
// A connection to a database server through ODBC (unixODBC): opened from a connection string
// or DSN, or borrowed from a host that keeps owning it. Runs statements with their named
// parameters bound as ODBC parameters and hands back rows in blocks. The ODBC headers stay
// out of this header.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <string>
#include <vector>

namespace db {

class TParam;
enum class FieldType;

namespace odbc {

// The server behind the connection, as the driver names it.
enum class Server { Oracle, PostgreSQL };

// An open result: column names and kinds, rows fetched from the driver a block at a time.
class Cursor {
public:
    virtual ~Cursor() = default;
    QStringList names;
    // The names as the server knows them, which a statement quotes to name the columns
    // (names holds unquoted lower-case ones of a PostgreSQL server in upper case).
    QStringList serverNames;
    std::vector<FieldType> types;
    // The next row; false at the end.
    virtual bool Fetch(std::vector<QVariant> &row) = 0;
};

class Connection {
public:
    // Connects with a connection string ("DRIVER=...;..." or "DSN=...;UID=...;PWD=...") or a
    // bare DSN name. The connection is this object's and closes with it.
    static std::unique_ptr<Connection> Connect(const QString &connectionString);
    // Borrows a host's open connection handle (SQLHDBC). Refuses anything that the driver
    // manager does not know as an open connection. Never closed here.
    static std::unique_ptr<Connection> Attach(void *hdbc);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void *Handle() const { return m_dbc; }
    bool Owned() const { return m_env != nullptr; }
    Server Kind() const { return m_server; }
    QString DbmsName() const { return m_dbmsName; }

    // The statement (already in the server's dialect, ":name" placeholders) opened for rows.
    std::unique_ptr<Cursor> Open(const std::string &sql, const std::vector<std::unique_ptr<TParam>> &params);
    // Runs each statement of the text (separated by ";") and discards any rows.
    void Exec(const std::string &sql, const std::vector<std::unique_ptr<TParam>> &params);

private:
    Connection() = default;
    void identify();

    void *m_env = nullptr; // ours when we connected; null for a borrowed handle
    void *m_dbc = nullptr;
    Server m_server = Server::Oracle;
    QString m_dbmsName;
};

// The connection string for a self-connect from the parameter list: "SERVER NAME" is a DSN
// or a whole connection string; "USER NAME" and "PASSWORD" are added when it names no user.
QString ConnectionString(const QStringList &params);

// Splits a text of several statements at the ";" that end them (outside literals, quoted
// identifiers and comments). Blank pieces are dropped.
std::vector<std::string> SplitStatements(const std::string &sql);

} // namespace odbc
} // namespace db
