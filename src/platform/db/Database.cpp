#include "Database.h"

#include "OracleDialect.h"
#include "OdbcConnection.h"
#include "Query.h"

#include <sqlite3.h>

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <mutex>

namespace db {

EDatabaseError::EDatabaseError(const QString &message, int code, const QString &sqlState)
    : std::runtime_error(message.toStdString()), m_code(code), m_sqlState(sqlState)
{
}

namespace {

std::vector<TDatabase *> &registry()
{
    static std::vector<TDatabase *> r;
    return r;
}

// Connections on threads of their own look their component up while another thread registers
// one: the registry and the names in it are read and changed under this lock.
std::mutex &registryLock()
{
    static std::mutex m;
    return m;
}

QHash<QString, Driver> &drivers()
{
    static QHash<QString, Driver> d;
    return d;
}

TEngine &selfConnectEngine()
{
    static TEngine engine = TEngine::Embedded;
    return engine;
}

} // namespace

bool IsUnknownRoutine(const EDatabaseError &error, const QString &routine)
{
    const QString message = error.Message();
    // SQLite names the function that the dialect made of the routine's name
    const QString function = QString::fromStdString(OracleDialect::FunctionName(routine.toStdString()));
    if (message.contains(QStringLiteral("no such function: ") + function, Qt::CaseInsensitive))
        return true;
    // PostgreSQL: "function orvix.permissao_formulario(unknown, numeric) does not exist"
    const QString pgFunction = QString::fromStdString(OracleDialect::PostgresFunctionName(routine.toStdString()));
    if (message.contains(QStringLiteral("function ") + pgFunction + u'(', Qt::CaseInsensitive)
        && message.contains(QLatin1String("does not exist")))
        return true;
    // Oracle: "ORA-00904: "ORVIX"."PERMISSAO_FORMULARIO": invalid identifier", or PLS-00201
    // inside a block
    const QString name = routine.section(u'.', -1);
    return (message.contains(QStringLiteral("ORA-00904")) || message.contains(QStringLiteral("PLS-00201")))
        && message.contains(name, Qt::CaseInsensitive);
}

void SetSelfConnectEngine(TEngine engine)
{
    selfConnectEngine() = engine;
}

TEngine SelfConnectEngine()
{
    return selfConnectEngine();
}

void RegisterDriver(const QString &name, Driver driver)
{
    drivers().insert(name.toUpper(), std::move(driver));
}

const Driver *FindDriver(const QString &name)
{
    auto it = drivers().constFind(name.toUpper());
    return it == drivers().constEnd() ? nullptr : &it.value();
}

QString ParamValue(const QStringList &params, const QString &name, bool *found)
{
    for (const QString &line : params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? line : line.left(eq);
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            if (found)
                *found = true;
            return eq < 0 ? QString() : line.mid(eq + 1);
        }
    }
    if (found)
        *found = false;
    return QString();
}

TDatabase::TDatabase()
{
    const std::lock_guard lock(registryLock());
    registry().push_back(this);
}

TDatabase::~TDatabase()
{
    Close();
    const std::lock_guard lock(registryLock());
    auto &r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

TDatabase *TDatabase::FindDatabase(const QString &name)
{
    const std::lock_guard lock(registryLock());
    for (TDatabase *d : registry())
        if (d->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return d;
    return nullptr;
}

void TDatabase::SetDatabaseName(const QString &name)
{
    if (Connected())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open database"));
    const std::lock_guard lock(registryLock());
    m_name = name;
}

void TDatabase::SetParams(const QStringList &params)
{
    if (Connected())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open database"));
    m_params = params;
}

void TDatabase::SetParamsText(const QString &text)
{
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    SetParams(lines);
}

void TDatabase::Open()
{
    if (Connected())
        return;
    if (SelfConnectEngine() == TEngine::Odbc) {
        m_odbc = odbc::Connection::Connect(odbc::ConnectionString(m_params));
        if (AfterConnect)
            AfterConnect(*this);
        return;
    }
    const Driver *driver = FindDriver(m_driver);
    if (!driver || !driver->connect)
        throw EDatabaseError(QStringLiteral("Driver not found: %1").arg(m_driver));
    m_handle = driver->connect(m_params);
    if (!m_handle)
        throw EDatabaseError(QStringLiteral("Unable to open database: %1").arg(m_name));
    m_owned = true;
    prepareHandle();
    if (AfterConnect)
        AfterConnect(*this);
}

void TDatabase::Close()
{
    CloseDataSets();
    if (m_handle) {
        const Driver *driver = FindDriver(m_driver);
        if (driver && driver->release)
            driver->release(m_handle);
    }
    if (m_handle && m_owned)
        sqlite3_close_v2(m_handle);
    m_handle = nullptr;
    m_owned = false;
    m_odbc.reset(); // closes a connection of its own, lets go of a borrowed one
}

bool TDatabase::OwnsHandle() const
{
    return m_odbc ? m_odbc->Owned() : m_owned;
}

void TDatabase::SetHandle(const THostHandle &handle)
{
    if (!handle.IsOdbc()) {
        SetHandle(handle.Sqlite());
        return;
    }
    if (m_odbc && handle.OdbcHandle() == m_odbc->Handle())
        return;
    if (!handle.OdbcHandle()) {
        Close();
        return;
    }
    if (Connected())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open database"));
    m_odbc = odbc::Connection::Attach(handle.OdbcHandle());
}

void TDatabase::CloseDataSets()
{
    // Closing unregisters, so work on a copy.
    const auto open = m_datasets;
    for (TQuery *q : open)
        q->Close();
    m_datasets.clear();
}

void TDatabase::SetHandle(sqlite3 *handle)
{
    if (handle == m_handle && !m_odbc)
        return;
    if (!handle) {
        Close();
        return;
    }
    if (Connected())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open database"));
    m_handle = handle;
    m_owned = false;
    prepareHandle();
}

void TDatabase::prepareHandle()
{
    const Driver *driver = FindDriver(m_driver);
    if (driver && driver->prepare)
        driver->prepare(m_handle);
}

bool TDatabase::LikeEscapesBackslash() const
{
    return m_odbc && m_odbc->Kind() == odbc::Server::PostgreSQL;
}

std::string TDatabase::Translate(std::string_view text) const
{
    const Driver *driver = FindDriver(m_driver);
    if (m_odbc) {
        if (m_odbc->Kind() == odbc::Server::Oracle)
            return std::string(text);
        if (!driver || !driver->translatePostgres)
            throw EDatabaseError(QStringLiteral("O driver %1 não traduz para %2.").arg(m_driver, m_odbc->DbmsName()));
        return driver->translatePostgres(text);
    }
    if (driver && driver->translate)
        return driver->translate(text);
    return std::string(text);
}

void TDatabase::registerDataSet(TQuery *q)
{
    if (std::find(m_datasets.begin(), m_datasets.end(), q) == m_datasets.end())
        m_datasets.push_back(q);
}

void TDatabase::unregisterDataSet(TQuery *q)
{
    m_datasets.erase(std::remove(m_datasets.begin(), m_datasets.end(), q), m_datasets.end());
}

} // namespace db
