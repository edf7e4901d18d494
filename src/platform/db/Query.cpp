/*
 * Runs SQL text against a TDatabase found by name, either through the database's Odbc() cursor
 * when it has one or through a prepared SQLite statement, and holds the result rows in memory.
 * Rows are fetched lazily: opening reads the first row, and navigation, RecordCount and FetchMore
 * pull more until the source runs dry, after which closeCursor marks the query done. Parameters
 * come from ":name" placeholders in the text; syncParams keeps one TParam per distinct name,
 * BindPlaceholders turns each into "?N", and bindAll binds by that number. TField reads one column
 * of the query's current row, and every change of position or data goes through notify, which
 * DisableControls can hold back.
 */
#include "Query.h"

#include "SqlScanner.h"

#include <sqlite3.h>

#include <QLocale>

#include <cmath>
#include <utility>

namespace db {

namespace {

// Maps the storage class of column i in the current row to a QVariant; a NULL or any other class
// gives a null QVariant.
QVariant columnValue(const TSqliteStatement &s, int i)
{
    switch (s.ColumnType(i)) {
    case SQLITE_INTEGER:
        return QVariant(s.ColumnInt64(i));
    case SQLITE_FLOAT:
        return QVariant(s.ColumnDouble(i));
    case SQLITE_TEXT:
        return QVariant(s.ColumnText(i));
    case SQLITE_BLOB:
        return QVariant(s.ColumnBlob(i));
    default:
        return QVariant();
    }
}

// Guesses a field type from the declared column type by substring, checked in this order:
// "VARCHAR2(30)" is String, "TIMESTAMP" is DateTime, and anything unmatched such as "NUMBER(10,2)"
// is Float. Columns with no declared type, such as expressions, stay Unknown until fetchOne sees a
// value.
FieldType declaredType(const TSqliteStatement &s, int i)
{
    const char *decl = s.DeclaredType(i);
    if (!decl)
        return FieldType::Unknown;
    const QString d = QString::fromLatin1(decl).toUpper();
    if (d.contains(QLatin1String("DATE")) || d.contains(QLatin1String("TIME")))
        return FieldType::DateTime;
    if (d.contains(QLatin1String("INT")))
        return FieldType::Integer;
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT")) || d.contains(QLatin1String("CLOB")))
        return FieldType::String;
    if (d.contains(QLatin1String("BLOB")))
        return FieldType::Blob;
    return FieldType::Float;
}

// Used both to bind dates as text and to read them back, so a bound date and AsDateTime's first
// parse agree.
constexpr const char *kDateTimeFormat = "yyyy-MM-dd HH:mm:ss";

} // namespace

// Rewrites each ":name" parameter token to "?" and gathers distinct names in first-seen order,
// compared without case; names already in the vector are reused. Without occurrences the
// placeholder gets the 1-based number, so ":a = :b OR :A" becomes "?1 = ?2 OR ?1"; with
// occurrences a bare "?" is written and the 0-based index is pushed once per use. Every other
// token, literals and comments included, is copied unchanged.
std::string BindPlaceholders(std::string_view text, std::vector<QString> &names, std::vector<size_t> *occurrences)
{
    std::string out;
    out.reserve(text.size() + 16);
    for (const sql::Token &token : sql::Tokenize(text)) {
        const std::string_view t = token.text;
        // Offset of the token within text, needed to look at the character just before it.
        const size_t at = static_cast<size_t>(t.data() - text.data());
        // "::" is a cast, and ":$" or ":#" begins no name; a name right after a word is a
        // parameter too ("AND:a"), as the host reads it
        const bool placeholder = token.kind == sql::TokenKind::Param && t.front() == ':' && t[1] != '$'
                                 && t[1] != '#' && !(at > 0 && text[at - 1] == ':');
        if (!placeholder) {
            out.append(t);
            continue;
        }
        const QString name = QString::fromUtf8(t.data() + 1, static_cast<qsizetype>(t.size() - 1));
        size_t index = 0;
        while (index < names.size() && names[index].compare(name, Qt::CaseInsensitive) != 0)
            ++index;
        if (index == names.size())
            names.push_back(name);
        out += '?';
        if (occurrences)
            occurrences->push_back(index);
        else
            out += std::to_string(index + 1);
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// TField

QString TField::FieldName() const
{
    // Out-of-range indexes give an empty name rather than failing.
    return m_q->m_fieldNames.value(m_index);
}

QString TField::ServerName() const
{
    // Falls back to the field name when no server name exists for this column.
    return m_q->m_serverNames.value(m_index, FieldName());
}

FieldType TField::DataType() const
{
    return m_index < static_cast<int>(m_q->m_fieldTypes.size()) ? m_q->m_fieldTypes[m_index] : FieldType::Unknown;
}

QVariant TField::Value() const
{
    // No current row, as on an empty or closed query, reads as null.
    if (m_q->m_current < 0 || m_q->m_current >= static_cast<int>(m_q->m_rows.size()))
        return QVariant();
    return m_q->m_rows[m_q->m_current][m_index];
}

bool TField::IsNull() const
{
    return Value().isNull();
}

QString TField::AsString() const
{
    const QVariant v = Value();
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    // a server's date reads as the embedded database keeps it
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QString::fromLatin1(kDateTimeFormat));
    return v.toString();
}

qint64 TField::AsInteger() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Double)
        return std::llround(v.toDouble());
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 i = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return i;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
        return std::llround(d);
    }
    return v.toLongLong();
}

double TField::AsFloat() const
{
    // Null reads as 0; text is trimmed and must parse as a number or the call throws.
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw EDatabaseError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
        return d;
    }
    return v.toDouble();
}

QDateTime TField::AsDateTime() const
{
    // Text is tried as the full date-time format, then as a date alone at midnight, then as ISO
    // 8601 with milliseconds; numbers are day counts; null stays an invalid QDateTime.
    const QVariant v = Value();
    if (v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(kDateTimeFormat));
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(s, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        if (!dt.isValid())
            dt = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (!dt.isValid())
            throw EDatabaseError(QStringLiteral("'%1' is not a valid date and time").arg(s));
        return dt;
    }
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong) {
        // Days since 30/12/1899 with the time of day as the fraction, counted on the calendar
        // and the clock, never through the time zone: a zone's offset in 1899 is not today's,
        // and a summer-time change would move the date.
        constexpr qint64 msecsPerDay = 86400000;
        // Example: 1.5 gives 129600000 ms, so one whole day and 43200000 ms, the day after the
        // base at 12:00. For -0.25, division truncates toward zero to 0 days and -21600000 ms, and
        // the correction below turns that into -1 day and 64800000 ms, the day before at 18:00.
        const qint64 msecs = static_cast<qint64>(std::llround(v.toDouble() * double(msecsPerDay)));
        qint64 wholeDays = msecs / msecsPerDay;
        qint64 rest = msecs % msecsPerDay;
        if (rest < 0) {
            --wholeDays;
            rest += msecsPerDay;
        }
        return QDateTime(QDate(1899, 12, 30).addDays(wholeDays), QTime::fromMSecsSinceStartOfDay(int(rest)));
    }
    return v.toDateTime();
}

QByteArray TField::AsBlob() const
{
    // Text comes back as its UTF-8 bytes.
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

void TField::SetValue(const QVariant &v) const
{
    // Writes the current row through SetValueAt, so the CachedUpdates and current-row checks
    // apply; the cast is needed because TField holds a const query.
    const_cast<TQuery *>(m_q)->SetValueAt(m_q->m_current, m_index, v);
}

// ---------------------------------------------------------------------------------------
// TQuery

TQuery::TQuery(QString databaseName) : DatabaseName(std::move(databaseName)) {}

TQuery::~TQuery()
{
    // Closing unregisters the query from its database before it goes away.
    Close();
}

QString TQuery::Text() const
{
    // Every line, the last included, ends in a newline; syncParams compares this joined text to
    // decide whether to reparse.
    QString text;
    for (const QString &line : SQL) {
        text += line;
        text += QLatin1Char('\n');
    }
    return text;
}

// Reparses only when the text changed. The new list follows the placeholder order, moving over an
// existing TParam of the same name so its value survives and creating the rest; names gone from
// the text drop their parameter. Moved-from slots are null, which is why the search checks p
// first.
void TQuery::syncParams()
{
    const QString text = Text();
    if (text == m_parsedText)
        return;
    std::vector<QString> names;
    BindPlaceholders(text.toStdString(), names);
    std::vector<std::unique_ptr<TParam>> params;
    for (const QString &name : names) {
        auto it = std::find_if(m_params.begin(), m_params.end(), [&](const auto &p) {
            return p && p->Name().compare(name, Qt::CaseInsensitive) == 0;
        });
        params.push_back(it != m_params.end() ? std::move(*it) : std::make_unique<TParam>(name));
    }
    m_params = std::move(params);
    m_parsedText = text;
}

TParam &TQuery::ParamByName(const QString &name)
{
    // Throws when the current text has no such placeholder.
    syncParams();
    for (auto &p : m_params)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

int TQuery::ParamCount()
{
    syncParams();
    return static_cast<int>(m_params.size());
}

std::vector<QString> TQuery::ParamNames()
{
    syncParams();
    std::vector<QString> out;
    for (const auto &p : m_params)
        out.push_back(p->Name());
    return out;
}

TDatabase &TQuery::database()
{
    // Looked up by name on every call and opened on demand, so a closed connection reopens here.
    TDatabase *d = TDatabase::FindDatabase(DatabaseName);
    if (!d)
        throw EDatabaseError(QStringLiteral("Unknown database: %1").arg(DatabaseName));
    if (!d->Connected())
        d->Open();
    return *d;
}

namespace {

// For a "?N" placeholder SQLite reports the name "?N", so "?3" points at names[2], whose TParam
// supplies the value; nameless parameters are skipped. If the number cannot be read, atoi gives 0,
// the index wraps past names and the error shows the raw name.
void bindAll(TSqliteStatement &s, const std::vector<QString> &names, const std::vector<std::unique_ptr<TParam>> &params)
{
    const int count = s.ParameterCount();
    for (int i = 1; i <= count; ++i) {
        const char *pname = s.ParameterName(i);
        if (!pname || pname[0] != '?')
            continue;
        const size_t index = static_cast<size_t>(std::atoi(pname + 1)) - 1;
        const TParam *param = nullptr;
        if (index < names.size())
            for (const auto &p : params)
                if (p->Name().compare(names[index], Qt::CaseInsensitive) == 0)
                    param = p.get();
        // a parameter nobody set is a mistake, never a silent null
        if (!param || !param->Bound())
            throw EDatabaseError(
                QStringLiteral("No value for parameter '%1'").arg(index < names.size() ? names[index] : QString::fromUtf8(pname)));
        if (param->IsNull()) {
            s.BindNull(i);
            continue;
        }
        const QVariant &v = param->Value();
        // Integer and Float bind as numbers, DateTime as text in kDateTimeFormat, Blob as bytes,
        // and every other type as text.
        switch (param->DataType()) {
        case FieldType::Integer:
            s.BindInt64(i, v.toLongLong());
            break;
        case FieldType::Float:
            s.BindDouble(i, v.toDouble());
            break;
        case FieldType::DateTime:
            s.BindText(i, v.toDateTime().toString(QString::fromLatin1(kDateTimeFormat)));
            break;
        case FieldType::Blob:
            s.BindBlob(i, v.toByteArray());
            break;
        default:
            s.BindText(i, v.toString());
            break;
        }
    }
}

} // namespace

void TQuery::Open()
{
    // Close drops any earlier result, and syncParams makes m_params match the text before anything
    // is bound.
    Close();
    syncParams();
    TDatabase &d = database();
    if (d.Odbc()) {
        m_cursor = d.Odbc()->Open(d.Translate(Text().toStdString()), m_params);
        m_fieldNames = m_cursor->names;
        m_serverNames = m_cursor->serverNames;
        m_fieldTypes = m_cursor->types;
        opened(d);
        return;
    }
    std::vector<QString> names;
    // The text is translated to the database's dialect first, then its placeholders are numbered;
    // an empty statement is an error here.
    const std::string sql = BindPlaceholders(d.Translate(Text().toStdString()), names);
    TSqliteStatement stmt(d.Handle(), sql);
    if (stmt.Empty())
        throw EDatabaseError(QStringLiteral("No SQL statement"));
    bindAll(stmt, names, m_params);

    const int columns = stmt.ColumnCount();
    m_fieldNames.clear();
    m_fieldTypes.clear();
    for (int i = 0; i < columns; ++i) {
        m_fieldNames << stmt.ColumnName(i);
        m_fieldTypes.push_back(declaredType(stmt, i));
    }
    // SQLite reports no separate server names, so they equal the field names.
    m_serverNames = m_fieldNames;
    m_stmt = std::move(stmt);
    opened(d);
}

// Registers with the database and reads the first row at once so Eof and IsEmpty are known; if
// that read fails, Close undoes the registration before the error goes on.
void TQuery::opened(TDatabase &d)
{
    m_db = &d;
    m_done = false;
    m_active = true;
    d.registerDataSet(this);
    try {
        fetchOne();
    } catch (...) {
        Close();
        throw;
    }
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    notify();
}

// Appends one row from whichever source is open. When the source is exhausted or throws,
// closeCursor sets m_done, so later calls return false without touching it.
bool TQuery::fetchOne()
{
    if (m_done)
        return false;
    if (m_cursor) {
        std::vector<QVariant> row;
        bool got = false;
        try {
            got = m_cursor->Fetch(row);
        } catch (...) {
            closeCursor();
            throw;
        }
        if (!got) {
            closeCursor();
            return false;
        }
        m_rows.push_back(std::move(row));
        return true;
    }
    if (m_stmt.Empty())
        return false;
    bool got = false;
    try {
        got = m_stmt.Step();
    } catch (...) {
        closeCursor();
        throw;
    }
    if (got) {
        const int columns = m_stmt.ColumnCount();
        std::vector<QVariant> row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i) {
            row.push_back(columnValue(m_stmt, i));
            // An Unknown column takes its type from the first non-null value: a count(*) column
            // becomes Integer on the first row that has one, and text becomes String.
            if (m_fieldTypes[i] == FieldType::Unknown && !row.back().isNull()) {
                switch (m_stmt.ColumnType(i)) {
                case SQLITE_INTEGER: m_fieldTypes[i] = FieldType::Integer; break;
                case SQLITE_FLOAT: m_fieldTypes[i] = FieldType::Float; break;
                case SQLITE_BLOB: m_fieldTypes[i] = FieldType::Blob; break;
                default: m_fieldTypes[i] = FieldType::String; break;
                }
            }
        }
        m_rows.push_back(std::move(row));
        return true;
    }
    closeCursor();
    return false;
}

void TQuery::closeCursor()
{
    // Releasing the statement and cursor ends the read; m_done stops further fetches.
    m_stmt = {};
    m_cursor.reset();
    m_done = true;
}

int TQuery::FetchMore(int n)
{
    // Reads up to n more rows and notifies once, only if any arrived.
    int got = 0;
    while (got < n && fetchOne())
        ++got;
    if (got)
        notify();
    return got;
}

void TQuery::Close()
{
    // Only a query that was active notifies, so closing a closed query is silent.
    const bool wasActive = m_active;
    closeCursor();
    if (m_db)
        m_db->unregisterDataSet(this);
    m_db = nullptr;
    m_active = false;
    m_rows.clear();
    m_current = -1;
    m_bof = m_eof = true;
    if (wasActive)
        notify();
}

// Runs every statement in the text in turn, using the tail SQLite returns to find the next;
// numbering covers the whole text, so one names list serves them all. No rows are kept and the
// query stays closed.
void TQuery::ExecSQL()
{
    Close();
    syncParams();
    TDatabase &d = database();
    if (d.Odbc()) {
        d.Odbc()->Exec(d.Translate(Text().toStdString()), m_params);
        return;
    }
    std::vector<QString> names;
    const std::string sql = BindPlaceholders(d.Translate(Text().toStdString()), names);
    const char *next = sql.c_str();
    const char *end = next + sql.size();
    while (next < end) {
        const char *tail = nullptr;
        TSqliteStatement stmt(d.Handle(), std::string_view(next, static_cast<size_t>(end - next)), &tail);
        next = tail;
        if (stmt.Empty())
            continue; // only blanks or comments left
        bindAll(stmt, names, m_params);
        stmt.Run();
    }
}

bool TQuery::Eof() const
{
    // A closed query always counts as at its end.
    return !m_active || m_eof;
}

bool TQuery::IsEmpty() const
{
    return !m_active || m_rows.empty();
}

void TQuery::First()
{
    if (!m_active)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // Rows already fetched stay in memory, so returning to the first row does not rerun the
    // statement.
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    notify();
}

void TQuery::Next()
{
    if (!m_active)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    m_bof = false;
    // Moves within the held rows or fetches one more; past the end it sets m_eof and stays on the
    // last row.
    if (m_current + 1 < static_cast<int>(m_rows.size()) || fetchOne())
        ++m_current;
    else
        m_eof = true;
    notify();
}

void TQuery::Prior()
{
    if (!m_active)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    m_eof = false;
    // At the first row only m_bof changes; the position stays.
    if (m_current > 0)
        --m_current;
    else
        m_bof = true;
    notify();
}

void TQuery::Last()
{
    if (!m_active)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // Fetches every remaining row so the last one is known.
    while (fetchOne()) {
    }
    m_current = static_cast<int>(m_rows.size()) - 1;
    m_eof = true;
    m_bof = m_rows.empty();
    notify();
}

bool TQuery::MoveTo(int row)
{
    if (!m_active || row < 0)
        return false;
    // Fetches until the wanted row is held; when the result is shorter, returns false and leaves
    // the position unchanged.
    while (row >= static_cast<int>(m_rows.size()) && fetchOne()) {
    }
    if (row >= static_cast<int>(m_rows.size()))
        return false;
    m_current = row;
    m_bof = row == 0;
    m_eof = false;
    notify();
    return true;
}

int TQuery::RecordCount()
{
    // Counting needs every row, so this fetches the rest without moving the current row.
    while (fetchOne()) {
    }
    return static_cast<int>(m_rows.size());
}

TField TQuery::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError(QStringLiteral("Field index out of range: %1").arg(index));
    return TField(this, index);
}

int TQuery::FieldIndex(const QString &name) const
{
    // First case-insensitive match wins; -1 when none does.
    for (int i = 0; i < m_fieldNames.size(); ++i)
        if (m_fieldNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TField TQuery::FieldByName(const QString &name) const
{
    const int i = FieldIndex(name);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return TField(this, i);
}

QVariant TQuery::ValueAt(int row, int column) const
{
    // Out-of-range cells read as null rather than throwing.
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 0 || column >= FieldCount())
        return QVariant();
    return m_rows[row][column];
}

void TQuery::SetValueAt(int row, int column, const QVariant &v)
{
    // Changes only the row held in memory, and only when CachedUpdates is on.
    if (!CachedUpdates)
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 0 || column >= FieldCount())
        throw EDatabaseError(QStringLiteral("No current record"));
    m_rows[row][column] = v;
    notify();
}

void TQuery::notify()
{
    // While controls are disabled, only the fact that something changed is kept.
    if (m_disabled > 0) {
        m_changedWhileDisabled = true;
        return;
    }
    if (OnDataChange)
        OnDataChange();
}

// A nesting count, so paired calls may nest.
void TQuery::DisableControls()
{
    ++m_disabled;
}

void TQuery::EnableControls()
{
    // Extra calls at zero are ignored; the last matching call sends one notify if anything changed
    // in between.
    if (m_disabled == 0 || --m_disabled > 0)
        return;
    if (std::exchange(m_changedWhileDisabled, false))
        notify();
}

} // namespace db
