#pragma once
// Connection component: a named connection that queries find by name, with a parameter
// list, an attached (borrowed) native handle or a connection it opened by itself.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace db {

class TQuery;

// A failure of the database engine or of this layer; what() carries the engine's own message.
// Code() is SQLite's result code or the driver's native code; a failure that came through ODBC
// carries its SQLSTATE.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString &message, int code = 0, const QString &sqlState = QString());
    QString Message() const { return QString::fromUtf8(what()); }
    int Code() const { return m_code; }
    QString SqlState() const { return m_sqlState; }

private:
    int m_code;
    QString m_sqlState;
};

// What a driver brings: how to open a connection from a parameter list, what to prepare on
// every handle the component uses (its own or an attached one), what to let go of when the
// component stops using a handle (so that its owner can close it), and how to turn the
// driver's dialect into SQLite's.
struct Driver {
    std::function<sqlite3 *(const QStringList &params)> connect;
    std::function<void(sqlite3 *)> prepare;
    std::function<std::string(std::string_view)> translate;
    std::function<void(sqlite3 *)> release;
    // The driver's dialect for a PostgreSQL server reached through ODBC; an Oracle server
    // takes the statements as they stand.
    std::function<std::string(std::string_view)> translatePostgres;
};
void RegisterDriver(const QString &name, Driver driver);

// Whether the error says that a statement called a routine ("SCHEMA.NAME", as the statement
// names it) that the database does not have, in the words of SQLite, PostgreSQL or Oracle.
bool IsUnknownRoutine(const EDatabaseError &error, const QString &routine);
const Driver *FindDriver(const QString &name);

// Parameter list helpers: lines "name=value"; the name is the text before the first "=",
// compared without regard to case; the first matching line counts.
QString ParamValue(const QStringList &params, const QString &name, bool *found = nullptr);

namespace odbc {
class Connection;
}

// What a component connects through when it opens a connection by itself: the embedded
// engine of the driver, or an ODBC connection string taken from the parameter list. The
// library build for database servers chooses ODBC.
enum class TEngine { Embedded, Odbc };
void SetSelfConnectEngine(TEngine engine);
TEngine SelfConnectEngine();

// A connection handle handed over by a host, tagged with its kind so that one kind is never
// taken for the other.
class THostHandle {
public:
    THostHandle(sqlite3 *handle) : m_sqlite(handle) {}
    static THostHandle Odbc(void *hdbc)
    {
        THostHandle h(nullptr);
        h.m_odbc = hdbc;
        h.m_isOdbc = true;
        return h;
    }
    bool IsOdbc() const { return m_isOdbc; }
    sqlite3 *Sqlite() const { return m_sqlite; }
    void *OdbcHandle() const { return m_odbc; }

private:
    sqlite3 *m_sqlite = nullptr;
    void *m_odbc = nullptr;
    bool m_isOdbc = false;
};

class TDatabase {
public:
    TDatabase();
    ~TDatabase();
    TDatabase(const TDatabase &) = delete;
    TDatabase &operator=(const TDatabase &) = delete;

    // Registry of connection components by name, compared without regard to case.
    static TDatabase *FindDatabase(const QString &name);

    QString DatabaseName() const { return m_name; }
    void SetDatabaseName(const QString &name);
    QString DriverName() const { return m_driver; }
    void SetDriverName(const QString &name) { m_driver = name; }
    bool LoginPrompt = false;

    // Can only be replaced while the component is not connected.
    const QStringList &Params() const { return m_params; }
    void SetParams(const QStringList &params);
    void SetParamsText(const QString &text);
    QString ParamByName(const QString &name) const { return ParamValue(m_params, name); }

    // Runs after the component has opened a connection by itself, never after an attach.
    std::function<void(TDatabase &sender)> AfterConnect;

    bool Connected() const { return m_handle != nullptr || m_odbc != nullptr; }
    // Opens a connection from the parameter list through the driver (and runs AfterConnect).
    void Open();
    // Closes the datasets; a connection of its own is closed, an attached one let go.
    void Close();
    void CloseDataSets();

    // Attach a native handle that someone else owns; nullptr detaches. Letting go of an
    // attached handle never closes it.
    sqlite3 *Handle() const { return m_handle; }
    void SetHandle(sqlite3 *handle);
    bool OwnsHandle() const;
    // A host handle of either kind; an ODBC one is checked with the driver manager first.
    void SetHandle(const THostHandle &handle);
    // The ODBC connection in use (borrowed or opened by itself), or nullptr.
    odbc::Connection *Odbc() const { return m_odbc.get(); }

    // The statement text as the engine gets it: translated from the driver's dialect for
    // SQLite or a PostgreSQL server, verbatim for an Oracle server.
    std::string Translate(std::string_view text) const;
    // Whether a LIKE that names no escape character takes the backslash as one: a PostgreSQL
    // server does, SQLite and Oracle take none.
    bool LikeEscapesBackslash() const;

    int DataSetCount() const { return static_cast<int>(m_datasets.size()); }

private:
    friend class TQuery;
    void registerDataSet(TQuery *q);
    void unregisterDataSet(TQuery *q);
    void prepareHandle();

    QString m_name;
    QString m_driver = QStringLiteral("ORACLE");
    QStringList m_params;
    sqlite3 *m_handle = nullptr;
    bool m_owned = false;
    std::unique_ptr<odbc::Connection> m_odbc;
    std::vector<TQuery *> m_datasets;
};

} // namespace db
