#include "OdbcConnection.h"

#include "Database.h"
#include "Query.h"
#include "SqlScanner.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <QDateTime>

#include <algorithm>
#include <cstring>

namespace db::odbc {
namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC keeps SQLWCHAR in UTF-16");

// Every diagnostic record of the handle, joined: the driver's and the server's own words.
QString diagnostics(SQLSMALLINT type, SQLHANDLE handle, SQLINTEGER *native, QString *sqlState = nullptr)
{
    QStringList parts;
    for (SQLSMALLINT i = 1; i < 16; ++i) {
        SQLWCHAR state[6] = {};
        SQLWCHAR message[4096] = {};
        SQLINTEGER code = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, i, state, &code, message,
                                          static_cast<SQLSMALLINT>(std::size(message)), &length)))
            break;
        if (i == 1 && native)
            *native = code;
        if (i == 1 && sqlState)
            *sqlState = QString::fromUtf16(reinterpret_cast<const char16_t *>(state), 5);
        const qsizetype n = std::clamp<qsizetype>(length, 0, std::size(message) - 1);
        parts << QString::fromUtf16(reinterpret_cast<const char16_t *>(message), n).trimmed();
    }
    return parts.join(QLatin1Char('\n'));
}

// The one place where an ODBC failure becomes an error of this layer.
void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle)
{
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return;
    if (rc == SQL_INVALID_HANDLE)
        throw EDatabaseError(QStringLiteral("Identificador ODBC inválido."), rc);
    SQLINTEGER native = 0;
    QString state;
    QString message = diagnostics(type, handle, &native, &state);
    if (message.isEmpty())
        message = QStringLiteral("Falha ODBC (código %1).").arg(rc);
    throw EDatabaseError(message, native ? native : rc, state);
}

std::u16string wide(const QString &s)
{
    return std::u16string(reinterpret_cast<const char16_t *>(s.utf16()), static_cast<size_t>(s.size()));
}

SQLWCHAR *wptr(std::u16string &s)
{
    return reinterpret_cast<SQLWCHAR *>(s.data());
}

QString fromWide(const void *p, SQLLEN bytes)
{
    return QString::fromUtf16(static_cast<const char16_t *>(p), static_cast<qsizetype>(bytes / 2));
}

struct Statement {
    SQLHSTMT h = SQL_NULL_HSTMT;
    explicit Statement(SQLHDBC dbc) { check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h), SQL_HANDLE_DBC, dbc); }
    ~Statement()
    {
        if (h)
            SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    void run(SQLRETURN rc) const { check(rc, SQL_HANDLE_STMT, h); }
};

// The value of one placeholder, kept alive until the statement has run.
struct ParamBuffer {
    std::vector<char> data;
    SQLLEN ind = 0;
};

void bindParams(const Statement &st, const std::vector<QString> &names, const std::vector<size_t> &occurrences,
                const std::vector<std::unique_ptr<TParam>> &params, std::vector<ParamBuffer> &buffers)
{
    buffers.resize(occurrences.size());
    for (size_t k = 0; k < occurrences.size(); ++k) {
        const QString &name = names[occurrences[k]];
        const TParam *param = nullptr;
        for (const auto &p : params)
            if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
                param = p.get();
        // a parameter nobody set is a mistake, never a silent null
        if (!param || !param->Bound())
            throw EDatabaseError(QStringLiteral("No value for parameter '%1'").arg(name));
        ParamBuffer &b = buffers[k];
        SQLSMALLINT cType = SQL_C_CHAR;
        SQLSMALLINT sqlType = SQL_VARCHAR;
        SQLULEN size = 1;
        SQLSMALLINT digits = 0;
        const FieldType type = param->DataType();
        const bool null = param->IsNull();
        const QVariant value = null ? QVariant() : param->Value();
        auto store = [&](const void *p, size_t n) {
            b.data.assign(static_cast<const char *>(p), static_cast<const char *>(p) + n);
        };
        switch (type) {
        case FieldType::Float: {
            cType = SQL_C_DOUBLE;
            sqlType = SQL_DOUBLE;
            size = 15;
            const double d = value.toDouble();
            store(&d, sizeof d);
            break;
        }
        case FieldType::Integer: {
            cType = SQL_C_SBIGINT;
            sqlType = SQL_BIGINT;
            size = 19;
            const qint64 i = value.toLongLong();
            store(&i, sizeof i);
            break;
        }
        case FieldType::DateTime: {
            cType = SQL_C_TYPE_TIMESTAMP;
            sqlType = SQL_TYPE_TIMESTAMP;
            size = 19;
            const QDateTime dt = value.toDateTime();
            SQL_TIMESTAMP_STRUCT ts{};
            ts.year = static_cast<SQLSMALLINT>(dt.date().year());
            ts.month = static_cast<SQLUSMALLINT>(dt.date().month());
            ts.day = static_cast<SQLUSMALLINT>(dt.date().day());
            ts.hour = static_cast<SQLUSMALLINT>(dt.time().hour());
            ts.minute = static_cast<SQLUSMALLINT>(dt.time().minute());
            ts.second = static_cast<SQLUSMALLINT>(dt.time().second());
            store(&ts, sizeof ts);
            break;
        }
        case FieldType::Blob: {
            cType = SQL_C_BINARY;
            sqlType = SQL_VARBINARY;
            const QByteArray bytes = value.toByteArray();
            store(bytes.constData(), static_cast<size_t>(bytes.size()));
            size = std::max<SQLULEN>(1, static_cast<SQLULEN>(bytes.size()));
            break;
        }
        default: {
            cType = SQL_C_WCHAR;
            sqlType = SQL_WVARCHAR;
            const QString text = value.toString();
            store(text.utf16(), static_cast<size_t>(text.size()) * 2);
            size = std::max<SQLULEN>(1, static_cast<SQLULEN>(text.size()));
            break;
        }
        }
        if (null)
            b.data.clear();
        b.ind = null ? SQL_NULL_DATA : static_cast<SQLLEN>(b.data.size());
        if (b.data.empty())
            b.data.resize(1); // a valid address even for an empty value
        st.run(SQLBindParameter(st.h, static_cast<SQLUSMALLINT>(k + 1), SQL_PARAM_INPUT, cType, sqlType, size,
                                digits, b.data.data(), static_cast<SQLLEN>(b.data.size()), &b.ind));
    }
}

// Prepares and runs one statement with its placeholders bound by position.
void execute(const Statement &st, const std::string &sql, const std::vector<std::unique_ptr<TParam>> &params,
             std::vector<ParamBuffer> &buffers)
{
    std::vector<QString> names;
    std::vector<size_t> occurrences;
    const std::string text = BindPlaceholders(sql, names, &occurrences);
    bindParams(st, names, occurrences, params, buffers);
    std::u16string w = wide(QString::fromUtf8(text));
    st.run(SQLExecDirectW(st.h, wptr(w), static_cast<SQLINTEGER>(w.size())));
}

bool isIntegerType(SQLSMALLINT t)
{
    return t == SQL_TINYINT || t == SQL_SMALLINT || t == SQL_INTEGER || t == SQL_BIGINT || t == SQL_BIT;
}

bool isBinaryType(SQLSMALLINT t)
{
    return t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY;
}

bool isDateType(SQLSMALLINT t)
{
    return t == SQL_TYPE_DATE || t == SQL_TYPE_TIME || t == SQL_TYPE_TIMESTAMP || t == SQL_DATE
           || t == SQL_TIME || t == SQL_TIMESTAMP;
}

// Longest text a bound buffer takes; a longer column is read piece by piece instead.
constexpr SQLULEN kMaxBoundChars = 8190;
// Memory for one block of rows.
constexpr size_t kBlockBytes = size_t(2) << 20;

QVariant numberFromText(const char *p, SQLLEN n)
{
    // the driver writes the decimal point of the process's locale ("1234,56" in Brazil)
    const QByteArray text = QByteArray(p, static_cast<qsizetype>(n)).trimmed().replace(',', '.');
    bool ok = false;
    if (!text.contains('.') && !text.contains('e') && !text.contains('E')) {
        const qint64 i = text.toLongLong(&ok);
        if (ok)
            return QVariant(i);
    }
    const double d = text.toDouble(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("'%1' is not a valid floating point value").arg(QString::fromLatin1(text)));
    return QVariant(d);
}

QVariant timestampValue(const SQL_TIMESTAMP_STRUCT &ts)
{
    const QDate date(ts.year, ts.month, ts.day);
    const QTime time(ts.hour, ts.minute, ts.second, static_cast<int>(ts.fraction / 1000000));
    return QVariant(QDateTime(date.isValid() ? date : QDate(1899, 12, 30), time));
}

class OdbcCursor : public Cursor {
public:
    OdbcCursor(std::unique_ptr<Statement> st, bool upperNames) : m_st(std::move(st))
    {
        SQLSMALLINT count = 0;
        m_st->run(SQLNumResultCols(m_st->h, &count));
        m_columns.resize(static_cast<size_t>(count));
        size_t rowBytes = 0;
        for (SQLSMALLINT i = 0; i < count; ++i) {
            SQLWCHAR name[256] = {};
            SQLSMALLINT nameLength = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            Column &c = m_columns[static_cast<size_t>(i)];
            m_st->run(SQLDescribeColW(m_st->h, static_cast<SQLUSMALLINT>(i + 1), name, 255, &nameLength,
                                      &c.sqlType, &size, &digits, &nullable));
            QString label = QString::fromUtf16(reinterpret_cast<const char16_t *>(name),
                                               std::clamp<qsizetype>(nameLength, 0, 255));
            // the server folds unquoted names to lower case where Oracle folds them to upper;
            // a name with capitals was quoted and keeps them
            names << (upperNames && label == label.toLower() ? label.toUpper() : label);
            serverNames << label;
            if (isIntegerType(c.sqlType)) {
                c.cType = SQL_C_SBIGINT;
                c.width = sizeof(qint64);
                types.push_back(FieldType::Integer);
            } else if (c.sqlType == SQL_NUMERIC || c.sqlType == SQL_DECIMAL) {
                c.cType = SQL_C_CHAR;
                c.width = 160;
                types.push_back(FieldType::Float);
            } else if (c.sqlType == SQL_REAL || c.sqlType == SQL_FLOAT || c.sqlType == SQL_DOUBLE) {
                c.cType = SQL_C_DOUBLE;
                c.width = sizeof(double);
                types.push_back(FieldType::Float);
            } else if (isDateType(c.sqlType)) {
                c.cType = SQL_C_TYPE_TIMESTAMP;
                c.width = sizeof(SQL_TIMESTAMP_STRUCT);
                types.push_back(FieldType::DateTime);
            } else if (isBinaryType(c.sqlType)) {
                c.cType = SQL_C_BINARY;
                c.piecewise = true;
                types.push_back(FieldType::Blob);
            } else {
                c.cType = SQL_C_WCHAR;
                types.push_back(FieldType::String);
                // a long text type may hold more than the size the driver reports
                if (size == 0 || size > kMaxBoundChars || c.sqlType == SQL_LONGVARCHAR
                    || c.sqlType == SQL_WLONGVARCHAR)
                    c.piecewise = true;
                else
                    c.width = static_cast<SQLLEN>((size * 2 + 1) * sizeof(SQLWCHAR));
            }
            if (c.piecewise)
                m_piecewise = true;
            rowBytes += static_cast<size_t>(c.width) + sizeof(SQLLEN);
        }
        if (count == 0) {
            m_done = true;
            return;
        }
        if (!m_piecewise) {
            m_blockRows = std::clamp<size_t>(kBlockBytes / std::max<size_t>(rowBytes, 1), 1, 1000);
            m_st->run(SQLSetStmtAttr(m_st->h, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0));
            m_st->run(SQLSetStmtAttr(m_st->h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(m_blockRows), 0));
            m_st->run(SQLSetStmtAttr(m_st->h, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched, 0));
            for (size_t i = 0; i < m_columns.size(); ++i) {
                Column &c = m_columns[i];
                c.buffer.resize(static_cast<size_t>(c.width) * m_blockRows);
                c.ind.resize(m_blockRows);
                m_st->run(SQLBindCol(m_st->h, static_cast<SQLUSMALLINT>(i + 1), c.cType, c.buffer.data(), c.width,
                                     c.ind.data()));
            }
        }
    }

    bool Fetch(std::vector<QVariant> &row) override
    {
        if (m_done)
            return false;
        if (m_piecewise)
            return fetchPiecewise(row);
        if (m_pos >= m_fetched) {
            m_fetched = 0;
            m_pos = 0;
            const SQLRETURN rc = SQLFetch(m_st->h);
            if (rc == SQL_NO_DATA || (SQL_SUCCEEDED(rc) && m_fetched == 0))
                return finish();
            m_st->run(rc);
        }
        row.clear();
        row.reserve(m_columns.size());
        for (size_t i = 0; i < m_columns.size(); ++i)
            row.push_back(bound(i, m_pos));
        ++m_pos;
        return true;
    }

private:
    struct Column {
        SQLSMALLINT sqlType = 0;
        SQLSMALLINT cType = SQL_C_WCHAR;
        SQLLEN width = 0;
        bool piecewise = false;
        std::vector<char> buffer;
        std::vector<SQLLEN> ind;
    };

    bool finish()
    {
        m_done = true;
        m_st.reset(); // the server's cursor goes with the statement
        return false;
    }

    QVariant bound(size_t column, size_t r) const
    {
        const Column &c = m_columns[column];
        const SQLLEN ind = c.ind[r];
        if (ind == SQL_NULL_DATA)
            return QVariant();
        const char *p = c.buffer.data() + static_cast<size_t>(c.width) * r;
        switch (c.cType) {
        case SQL_C_SBIGINT: {
            qint64 v;
            std::memcpy(&v, p, sizeof v);
            return QVariant(v);
        }
        case SQL_C_DOUBLE: {
            double v;
            std::memcpy(&v, p, sizeof v);
            return QVariant(v);
        }
        case SQL_C_TYPE_TIMESTAMP: {
            SQL_TIMESTAMP_STRUCT ts;
            std::memcpy(&ts, p, sizeof ts);
            return timestampValue(ts);
        }
        case SQL_C_CHAR:
            if (ind == SQL_NO_TOTAL || ind >= c.width)
                throw EDatabaseError(QStringLiteral("Valor numérico longo demais na coluna %1.").arg(names.value(int(column))));
            return numberFromText(p, ind);
        default:
            if (ind == SQL_NO_TOTAL || ind > c.width - static_cast<SQLLEN>(sizeof(SQLWCHAR)))
                throw EDatabaseError(QStringLiteral("Texto longo demais na coluna %1.").arg(names.value(int(column))));
            return QVariant(fromWide(p, ind));
        }
    }

    bool fetchPiecewise(std::vector<QVariant> &row)
    {
        const SQLRETURN rc = SQLFetch(m_st->h);
        if (rc == SQL_NO_DATA)
            return finish();
        m_st->run(rc);
        row.clear();
        row.reserve(m_columns.size());
        for (size_t i = 0; i < m_columns.size(); ++i)
            row.push_back(piece(i));
        return true;
    }

    QVariant piece(size_t column)
    {
        const Column &c = m_columns[column];
        const SQLUSMALLINT n = static_cast<SQLUSMALLINT>(column + 1);
        SQLLEN ind = 0;
        switch (c.cType) {
        case SQL_C_SBIGINT: {
            qint64 v = 0;
            m_st->run(SQLGetData(m_st->h, n, c.cType, &v, sizeof v, &ind));
            return ind == SQL_NULL_DATA ? QVariant() : QVariant(v);
        }
        case SQL_C_DOUBLE: {
            double v = 0;
            m_st->run(SQLGetData(m_st->h, n, c.cType, &v, sizeof v, &ind));
            return ind == SQL_NULL_DATA ? QVariant() : QVariant(v);
        }
        case SQL_C_TYPE_TIMESTAMP: {
            SQL_TIMESTAMP_STRUCT ts{};
            m_st->run(SQLGetData(m_st->h, n, c.cType, &ts, sizeof ts, &ind));
            return ind == SQL_NULL_DATA ? QVariant() : timestampValue(ts);
        }
        case SQL_C_CHAR: {
            char text[160] = {};
            m_st->run(SQLGetData(m_st->h, n, c.cType, text, sizeof text, &ind));
            if (ind == SQL_NULL_DATA)
                return QVariant();
            // a cut number would read as another value
            if (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof text))
                throw EDatabaseError(QStringLiteral("Valor numérico longo demais na coluna %1.").arg(names.value(int(column))));
            return numberFromText(text, ind);
        }
        default:
            break;
        }
        // text and binary come in pieces; a text piece ends with a terminator
        const bool text = c.cType == SQL_C_WCHAR;
        const SQLLEN terminator = text ? static_cast<SQLLEN>(sizeof(SQLWCHAR)) : 0;
        QByteArray all;
        std::vector<char> chunk(32768);
        for (;;) {
            const SQLRETURN rc = SQLGetData(m_st->h, n, c.cType, chunk.data(), static_cast<SQLLEN>(chunk.size()), &ind);
            if (rc == SQL_NO_DATA)
                break;
            m_st->run(rc);
            if (ind == SQL_NULL_DATA)
                return QVariant();
            const SQLLEN room = static_cast<SQLLEN>(chunk.size()) - terminator;
            const SQLLEN got = (ind == SQL_NO_TOTAL || ind > room) ? room : ind;
            all.append(chunk.data(), static_cast<qsizetype>(got));
            if (rc == SQL_SUCCESS)
                break;
        }
        if (text)
            return QVariant(fromWide(all.constData(), all.size()));
        return QVariant(all);
    }

    std::unique_ptr<Statement> m_st;
    std::vector<Column> m_columns;
    bool m_piecewise = false;
    bool m_done = false;
    size_t m_blockRows = 1;
    SQLULEN m_fetched = 0;
    size_t m_pos = 0;
};

bool hasKey(const QString &connection, const QString &key)
{
    for (const QString &part : connection.split(QLatin1Char(';'))) {
        const QString k = part.section(QLatin1Char('='), 0, 0).trimmed();
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A value that may hold ";" or "}" goes in braces, a "}" doubled.
QString braced(const QString &value)
{
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{')) && !value.contains(QLatin1Char('}'))
        && value.trimmed() == value)
        return value;
    QString v = value;
    v.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

} // namespace

std::unique_ptr<Connection> Connection::Connect(const QString &connectionString)
{
    if (connectionString.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Nenhuma conexão ODBC foi configurada."));
    std::unique_ptr<Connection> c(new Connection);
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw EDatabaseError(QStringLiteral("O gerenciador ODBC não pôde ser iniciado."));
    c->m_env = env;
    check(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
          SQL_HANDLE_ENV, env);
    SQLHDBC dbc = SQL_NULL_HDBC;
    check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_HANDLE_ENV, env);
    c->m_dbc = dbc;
    QString text = connectionString.trimmed();
    if (!text.contains(QLatin1Char('=')))
        text = QStringLiteral("DSN=") + braced(text);
    std::u16string w = wide(text);
    const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, wptr(w), static_cast<SQLSMALLINT>(w.size()), nullptr, 0,
                                           nullptr, SQL_DRIVER_NOPROMPT);
    // on failure the destructor frees the handles, after the diagnostics are read
    if (!SQL_SUCCEEDED(rc))
        check(rc == SQL_NO_DATA ? SQL_ERROR : rc, SQL_HANDLE_DBC, dbc);
    c->identify();
    return c;
}

std::unique_ptr<Connection> Connection::Attach(void *hdbc)
{
    if (!hdbc)
        throw EDatabaseError(QStringLiteral("Nenhuma conexão ODBC foi entregue."));
    std::unique_ptr<Connection> c(new Connection);
    c->m_dbc = hdbc;
    try {
        c->identify();
    } catch (const EDatabaseError &e) {
        c->m_dbc = nullptr;
        throw EDatabaseError(QStringLiteral("A conexão entregue não é uma conexão ODBC aberta: %1").arg(e.Message()),
                             e.Code(), e.SqlState());
    }
    return c;
}

Connection::~Connection()
{
    if (!m_env)
        return; // borrowed: the host closes it
    if (m_dbc) {
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    }
    SQLFreeHandle(SQL_HANDLE_ENV, m_env);
}

void Connection::identify()
{
    SQLWCHAR name[256] = {};
    SQLSMALLINT length = 0;
    check(SQLGetInfoW(m_dbc, SQL_DBMS_NAME, name, sizeof name, &length), SQL_HANDLE_DBC, m_dbc);
    m_dbmsName = QString::fromUtf16(reinterpret_cast<const char16_t *>(name),
                                    std::clamp<qsizetype>(length / 2, 0, 255));
    if (m_dbmsName.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive))
        m_server = Server::PostgreSQL;
    else if (m_dbmsName.contains(QLatin1String("Oracle"), Qt::CaseInsensitive))
        m_server = Server::Oracle;
    else
        throw EDatabaseError(QStringLiteral("Servidor de banco de dados não suportado: %1").arg(m_dbmsName));
}

std::unique_ptr<Cursor> Connection::Open(const std::string &sql, const std::vector<std::unique_ptr<TParam>> &params)
{
    auto st = std::make_unique<Statement>(m_dbc);
    std::vector<ParamBuffer> buffers;
    execute(*st, sql, params, buffers);
    // parameters are read at execution; the buffers may go now
    SQLFreeStmt(st->h, SQL_RESET_PARAMS);
    return std::make_unique<OdbcCursor>(std::move(st), m_server == Server::PostgreSQL);
}

void Connection::Exec(const std::string &sql, const std::vector<std::unique_ptr<TParam>> &params)
{
    for (const std::string &statement : SplitStatements(sql)) {
        Statement st(m_dbc);
        std::vector<ParamBuffer> buffers;
        execute(st, statement, params, buffers);
    }
}

QString ConnectionString(const QStringList &params)
{
    QString server = ParamValue(params, QStringLiteral("SERVER NAME")).trimmed();
    if (server.isEmpty())
        throw EDatabaseError(QStringLiteral("Nenhuma conexão ODBC foi configurada (SERVER NAME)."));
    if (!server.contains(QLatin1Char('=')))
        server = QStringLiteral("DSN=") + braced(server);
    const QString user = ParamValue(params, QStringLiteral("USER NAME"));
    const QString password = ParamValue(params, QStringLiteral("PASSWORD"));
    if (!user.isEmpty() && !hasKey(server, QStringLiteral("UID")))
        server += QStringLiteral(";UID=") + braced(user);
    if (!password.isEmpty() && !hasKey(server, QStringLiteral("PWD")))
        server += QStringLiteral(";PWD=") + braced(password);
    return server;
}

std::vector<std::string> SplitStatements(const std::string &sql)
{
    std::vector<std::string> out;
    std::string current;
    auto flush = [&] {
        if (current.find_first_not_of(" \t\r\n") != std::string::npos)
            out.push_back(current);
        current.clear();
    };
    // a ";" inside a literal, a comment or a dollar-quoted body ($$ ... $$) ends nothing
    for (const sql::Token &token : sql::Tokenize(sql)) {
        if (token.kind == sql::TokenKind::Op && token.text == ";")
            flush();
        else
            current.append(token.text);
    }
    flush();
    return out;
}

} // namespace db::odbc
