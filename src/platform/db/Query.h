#pragma once
// Query component: a statement as a list of lines, named parameters (":name"), rows fetched
// on demand and read through typed fields.

#include "Database.h"
#include "OdbcConnection.h"
#include "SqliteStatement.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace db {

class TQuery;

enum class FieldType { Unknown, Integer, Float, String, DateTime, Blob };

// A named parameter; every ":name" of the statement with the same name (any case) takes it.
// A statement opens only when each of its parameters was given a value (Clear gives null).
class TParam {
public:
    explicit TParam(QString name) : m_name(std::move(name)) {}
    QString Name() const { return m_name; }
    void SetAsString(const QString &v) { set(v, FieldType::String); }
    void SetAsFloat(double v) { set(v, FieldType::Float); }
    void SetAsInteger(qint64 v) { set(v, FieldType::Integer); }
    void SetAsDate(const QDate &v) { set(QDateTime(v, QTime(0, 0)), FieldType::DateTime); }
    void SetAsDateTime(const QDateTime &v) { set(v, FieldType::DateTime); }
    void SetAsBlob(const QByteArray &v) { set(v, FieldType::Blob); }
    void Clear() { set(QVariant(), FieldType::Unknown); }
    bool Bound() const { return m_bound; }
    bool IsNull() const { return m_value.isNull(); }
    const QVariant &Value() const { return m_value; }
    FieldType DataType() const { return m_type; }

private:
    void set(QVariant value, FieldType type)
    {
        m_value = std::move(value);
        m_type = type;
        m_bound = true;
    }
    QString m_name;
    QVariant m_value;
    FieldType m_type = FieldType::Unknown;
    bool m_bound = false;
};

// A column of the current row. Cheap to copy: it refers to its query.
class TField {
public:
    TField(const TQuery *q, int index) : m_q(q), m_index(index) {}
    QString FieldName() const;
    // The column's name as the database knows it: what a statement puts in double quotes to
    // name it. Differs from FieldName where the server folds unquoted names to lower case.
    QString ServerName() const;
    int Index() const { return m_index; }
    FieldType DataType() const;

    QVariant Value() const;
    bool IsNull() const;
    QString AsString() const;      // null reads as empty text
    qint64 AsInteger() const;      // null reads as 0
    double AsFloat() const;        // null reads as 0
    QDateTime AsDateTime() const;  // null reads as an invalid date-time
    QByteArray AsBlob() const;
    // Local change of the current row (cached updates); never written back.
    void SetValue(const QVariant &v) const;

private:
    const TQuery *m_q;
    int m_index;
};

class TQuery {
public:
    // A query on the connection component with that name, looked up when the query opens.
    explicit TQuery(QString databaseName = QStringLiteral("Data_Base"));
    ~TQuery();
    TQuery(const TQuery &) = delete;
    TQuery &operator=(const TQuery &) = delete;

    QString DatabaseName;
    // The statement, one entry per line; sent joined with a line break after each line.
    QStringList SQL;
    // Rows may be changed locally (Edit/Post through TField::SetValue); nothing goes back.
    bool CachedUpdates = false;

    QString Text() const;
    TParam &ParamByName(const QString &name);
    int ParamCount();
    std::vector<QString> ParamNames();

    void Open();
    void Close();
    void ExecSQL();
    bool Active() const { return m_active; }

    // Navigation over the rows fetched so far; rows are fetched from the engine on demand.
    bool Eof() const;
    bool Bof() const { return m_bof; }
    bool IsEmpty() const;
    void First();
    void Next();
    void Prior();
    void Last();
    // Moves to row n (0-based); returns false when the result has fewer rows.
    bool MoveTo(int row);
    int RecNo() const { return m_current; } // 0-based, -1 when there is no current row
    // Counts every row (fetches the rest).
    int RecordCount();
    int FetchedCount() const { return static_cast<int>(m_rows.size()); }
    bool AllFetched() const { return m_done; }
    // Fetches up to n more rows; returns how many came.
    int FetchMore(int n);

    int FieldCount() const { return static_cast<int>(m_fieldNames.size()); }
    TField Fields(int index) const;
    TField FieldByName(const QString &name) const;
    int FieldIndex(const QString &name) const; // -1 when missing
    QStringList FieldNames() const { return m_fieldNames; }
    // The value at a fetched row (for grids), without moving the current row.
    QVariant ValueAt(int row, int column) const;
    void SetValueAt(int row, int column, const QVariant &v);

    // Called after the rows or the current row changed (grids listen).
    std::function<void()> OnDataChange;
    // While controls are disabled, changes are not announced one by one: the last
    // EnableControls announces them once. Calls nest.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disabled > 0; }

private:
    friend class TField;
    friend class TDatabase;
    void prepare(const std::string &sql);
    void opened(TDatabase &d);
    void bindParams();
    void syncParams();
    bool fetchOne();
    void closeCursor();
    TDatabase &database();
    void notify();

    std::vector<std::unique_ptr<TParam>> m_params;
    QString m_parsedText;
    std::vector<int> m_occurrence; // parameter index of each positional placeholder
    std::string m_sqliteText;

    TSqliteStatement m_stmt;
    std::unique_ptr<odbc::Cursor> m_cursor; // instead of m_stmt on an ODBC connection
    TDatabase *m_db = nullptr;
    bool m_active = false;
    bool m_done = true;
    bool m_bof = true;
    bool m_eof = true;
    int m_current = -1;
    QStringList m_fieldNames;
    QStringList m_serverNames;
    std::vector<FieldType> m_fieldTypes;
    std::vector<std::vector<QVariant>> m_rows;
    int m_disabled = 0;
    bool m_changedWhileDisabled = false;
};

// Disables a query's controls for the length of a scope, so that a walk over many rows
// announces its changes once at the end, also when a step fails.
class TControlsDisabled {
public:
    explicit TControlsDisabled(TQuery &query) : m_query(query) { m_query.DisableControls(); }
    ~TControlsDisabled() { m_query.EnableControls(); }
    TControlsDisabled(const TControlsDisabled &) = delete;
    TControlsDisabled &operator=(const TControlsDisabled &) = delete;

private:
    TQuery &m_query;
};

// Rewrites ":name" placeholders (outside literals, quoted identifiers and comments) as
// "?N"; names compare without regard to case. Fills the list of distinct names in order of
// first appearance. The one place that reads parameters out of a statement: every backend
// binds by it, so they all see the same parameters. With occurrences, every placeholder
// becomes a plain "?" (ODBC binds by position) and occurrences receives the name index of
// each one, in order.
std::string BindPlaceholders(std::string_view text, std::vector<QString> &names,
                             std::vector<size_t> *occurrences = nullptr);

} // namespace db
