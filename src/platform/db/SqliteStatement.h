#pragma once
// One prepared SQLite statement, finalised with its owner, and the one check that turns the
// engine's result codes into db::EDatabaseError (the engine's message and its result code,
// which db/EngineErrors words for the user). Every SQLite statement of the database layer, the
// host database, its routines and its demo data runs through it. sqlite3.h stays out of here.

#include <QByteArray>
#include <QString>

#include <memory>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace db {

class EDatabaseError;

// The error for a failed call on the handle: the handle's last message (the result code's own
// text without a handle) and the result code.
EDatabaseError SqliteError(sqlite3 *handle, int resultCode);
// Throws SqliteError unless the result code says success (OK, a row, done).
void CheckSqlite(sqlite3 *handle, int resultCode);
// Runs a text of statements that take no values and whose rows are not read.
void ExecSqlite(sqlite3 *handle, const char *sql);

class TSqliteStatement {
public:
    // Persistent: kept prepared for the connection's life, run again and again (a hint to the
    // engine's memory use).
    enum class TLife { OneShot, Persistent };

    TSqliteStatement() = default;
    // Prepares the first statement of the text; tail, when given, receives where the rest
    // begins. A text of blanks and comments only gives an empty statement (Empty()).
    TSqliteStatement(sqlite3 *handle, std::string_view sql, const char **tail = nullptr, TLife life = TLife::OneShot);

    bool Empty() const { return !m_stmt; }
    sqlite3_stmt *Raw() const { return m_stmt.get(); }
    sqlite3 *Handle() const;

    // Values by 1-based position. A null QString is bound as an empty text, not as null.
    TSqliteStatement &BindNull(int index);
    TSqliteStatement &BindInt64(int index, qint64 value);
    TSqliteStatement &BindDouble(int index, double value);
    TSqliteStatement &BindText(int index, const QString &value);
    TSqliteStatement &BindText(int index, std::string_view utf8);
    TSqliteStatement &BindBlob(int index, const QByteArray &value);
    TSqliteStatement &BindValue(int index, const sqlite3_value *value);
    int ParameterCount() const;
    // The parameter's name as written ("?1", ":a"), or nullptr for a nameless "?".
    const char *ParameterName(int index) const;

    // The next row: true when there is one, false when the statement is done.
    bool Step();
    // Steps through to the end, then resets and clears the values so that it can run again.
    void Run();
    void Reset();

    // Columns of the current row, 0-based.
    int ColumnCount() const;
    QString ColumnName(int column) const;
    // The declared type of a table's column, or nullptr for an expression.
    const char *DeclaredType(int column) const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int ColumnType(int column) const;
    qint64 ColumnInt64(int column) const;
    double ColumnDouble(int column) const;
    QString ColumnText(int column) const;
    QByteArray ColumnBlob(int column) const;
    sqlite3_value *ColumnValue(int column) const;

private:
    struct Finalizer {
        void operator()(sqlite3_stmt *stmt) const;
    };
    void check(int resultCode) const;
    std::unique_ptr<sqlite3_stmt, Finalizer> m_stmt;
};

} // namespace db
