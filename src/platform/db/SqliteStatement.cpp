/*
 * Wraps the SQLite C API. The free functions turn result codes into EDatabaseError exceptions, and
 * TSqliteStatement owns one prepared statement through a unique_ptr whose deleter finalizes it. A
 * statement is prepared in the constructor, and values are bound by 1-based position. Step then
 * walks the rows and the Column methods read the current row, or Run drains the statement and
 * readies it to run again. Every result code passes through check or CheckSqlite, which take the
 * message from the connection the statement belongs to.
 */
#include "SqliteStatement.h"

#include "Database.h"

#include <sqlite3.h>

#include <climits>

namespace db {

EDatabaseError SqliteError(sqlite3 *handle, int resultCode)
{
    // Without a handle, as for a text refused before preparing, the result code's own text is
    // used.
    const char *message = handle ? sqlite3_errmsg(handle) : nullptr;
    return EDatabaseError(QString::fromUtf8(message ? message : sqlite3_errstr(resultCode)), resultCode);
}

void CheckSqlite(sqlite3 *handle, int resultCode)
{
    // ROW and DONE count as success, so step results can pass through the same check.
    if (resultCode != SQLITE_OK && resultCode != SQLITE_ROW && resultCode != SQLITE_DONE)
        throw SqliteError(handle, resultCode);
}

void ExecSqlite(sqlite3 *handle, const char *sql)
{
    CheckSqlite(handle, sqlite3_exec(handle, sql, nullptr, nullptr, nullptr));
}

void TSqliteStatement::Finalizer::operator()(sqlite3_stmt *stmt) const
{
    sqlite3_finalize(stmt);
}

TSqliteStatement::TSqliteStatement(sqlite3 *handle, std::string_view sql, const char **tail, TLife life)
{
    // The engine takes the length as an int, so a longer text is refused with SQLITE_TOOBIG before
    // the call.
    if (sql.size() > static_cast<size_t>(INT_MAX))
        throw SqliteError(nullptr, SQLITE_TOOBIG);
    sqlite3_stmt *stmt = nullptr;
    // A default string_view has a null data pointer; "" is passed in its place.
    const int rc = sqlite3_prepare_v3(handle, sql.data() ? sql.data() : "", static_cast<int>(sql.size()),
                                      life == TLife::Persistent ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, tail);
    // The statement is owned before the result is checked, so anything prepared is finalized when
    // the check throws; blank text leaves it null, which makes Empty() true.
    m_stmt.reset(stmt);
    CheckSqlite(handle, rc);
}

sqlite3 *TSqliteStatement::Handle() const
{
    // An empty statement has no connection, so its errors carry only the result code's text.
    return m_stmt ? sqlite3_db_handle(m_stmt.get()) : nullptr;
}

void TSqliteStatement::check(int resultCode) const
{
    CheckSqlite(Handle(), resultCode);
}

TSqliteStatement &TSqliteStatement::BindNull(int index)
{
    check(sqlite3_bind_null(m_stmt.get(), index));
    return *this;
}

TSqliteStatement &TSqliteStatement::BindInt64(int index, qint64 value)
{
    check(sqlite3_bind_int64(m_stmt.get(), index, value));
    return *this;
}

TSqliteStatement &TSqliteStatement::BindDouble(int index, double value)
{
    check(sqlite3_bind_double(m_stmt.get(), index, value));
    return *this;
}

TSqliteStatement &TSqliteStatement::BindText(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // The UTF-8 bytes live until the inner call returns, and SQLITE_TRANSIENT makes the engine
    // copy them.
    return BindText(index, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

TSqliteStatement &TSqliteStatement::BindText(int index, std::string_view utf8)
{
    // the engine takes a copy, so the text may go away once bound
    // a text without characters is an empty text, never null
    check(sqlite3_bind_text64(m_stmt.get(), index, utf8.data() ? utf8.data() : "", utf8.size(), SQLITE_TRANSIENT,
                              SQLITE_UTF8));
    return *this;
}

TSqliteStatement &TSqliteStatement::BindBlob(int index, const QByteArray &value)
{
    check(sqlite3_bind_blob64(m_stmt.get(), index, value.constData(), static_cast<sqlite3_uint64>(value.size()),
                              SQLITE_TRANSIENT));
    return *this;
}

TSqliteStatement &TSqliteStatement::BindValue(int index, const sqlite3_value *value)
{
    check(sqlite3_bind_value(m_stmt.get(), index, value));
    return *this;
}

int TSqliteStatement::ParameterCount() const
{
    return sqlite3_bind_parameter_count(m_stmt.get());
}

const char *TSqliteStatement::ParameterName(int index) const
{
    return sqlite3_bind_parameter_name(m_stmt.get(), index);
}

bool TSqliteStatement::Step()
{
    const int rc = sqlite3_step(m_stmt.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any code other than ROW or DONE throws, with the connection's message for that failure.
    throw SqliteError(Handle(), rc);
}

void TSqliteStatement::Run()
{
    while (Step()) {
    }
    // After draining, reset rewinds the statement, and clear_bindings sets every parameter back to
    // null, so each run must bind all of its values again.
    sqlite3_reset(m_stmt.get());
    sqlite3_clear_bindings(m_stmt.get());
}

void TSqliteStatement::Reset()
{
    // a failure of the last step was told by that step; reset repeats its code
    sqlite3_reset(m_stmt.get());
}

int TSqliteStatement::ColumnCount() const
{
    return sqlite3_column_count(m_stmt.get());
}

QString TSqliteStatement::ColumnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt.get(), column));
}

const char *TSqliteStatement::DeclaredType(int column) const
{
    return sqlite3_column_decltype(m_stmt.get(), column);
}

int TSqliteStatement::ColumnType(int column) const
{
    return sqlite3_column_type(m_stmt.get(), column);
}

qint64 TSqliteStatement::ColumnInt64(int column) const
{
    return sqlite3_column_int64(m_stmt.get(), column);
}

double TSqliteStatement::ColumnDouble(int column) const
{
    return sqlite3_column_double(m_stmt.get(), column);
}

QString TSqliteStatement::ColumnText(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt.get(), column));
    // The byte count is asked after the text, so it counts the UTF-8 form just produced; a NULL
    // column gives a null pointer with 0 bytes.
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt.get(), column));
}

QByteArray TSqliteStatement::ColumnBlob(int column) const
{
    const void *blob = sqlite3_column_blob(m_stmt.get(), column);
    // The same order holds for blobs; a NULL column or an empty blob gives an empty QByteArray.
    return QByteArray(static_cast<const char *>(blob), sqlite3_column_bytes(m_stmt.get(), column));
}

sqlite3_value *TSqliteStatement::ColumnValue(int column) const
{
    // The value belongs to the statement and holds only for the current row: the next Step or
    // Reset invalidates it.
    return sqlite3_column_value(m_stmt.get(), column);
}

} // namespace db
