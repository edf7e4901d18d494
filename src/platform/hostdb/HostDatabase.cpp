#include "HostDatabase.h"

#include "ErrorRoutines.h"
#include "HostRoutines.h"
#include "SchemaSql.h"
#include "platform/db/Database.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/OdbcConnection.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteStatement.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>

#include <sqlite3.h>

namespace hostdb {
namespace {

using db::ExecSqlite;
using db::TSqliteStatement;

void bindVariant(TSqliteStatement &st, int index, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        st.BindNull(index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        st.BindInt64(index, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        st.BindDouble(index, v.toDouble());
        break;
    default:
        st.BindText(index, v.toString());
    }
}

HandlePtr openMemoryMain()
{
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    HandlePtr handle(raw);
    db::CheckSqlite(raw, rc);
    sqlite3_extended_result_codes(raw, 1);
    // a lock that another connection holds for a moment (a commit) is waited for
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    return handle;
}

void attach(sqlite3 *db, const QString &file, const char *schema)
{
    const QByteArray sql = QByteArray("ATTACH DATABASE ?1 AS ") + schema;
    TSqliteStatement(db, sql.toStdString()).BindText(1, file).Run();
}

void createSchemas(sqlite3 *db)
{
    ExecSqlite(db, "BEGIN");
    try {
        ExecSqlite(db, kSchemaSql_orvix);
        ExecSqlite(db, kSchemaSql_orvix_fis);
        ExecSqlite(db, kSchemaSql_orvix_mat);
        ExecSqlite(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Large caches keep the ranking's scans in memory; temporary sort data too.
void tune(sqlite3 *db)
{
    ExecSqlite(db, "PRAGMA temp_store = MEMORY");
    for (const char *schema : kSchemas) {
        const QByteArray cache = QByteArray("PRAGMA ") + schema + ".cache_size = -131072";
        ExecSqlite(db, cache.constData());
        const QByteArray map = QByteArray("PRAGMA ") + schema + ".mmap_size = 2147483648";
        ExecSqlite(db, map.constData());
    }
}

} // namespace

void HandleCloser::operator()(sqlite3 *h) const
{
    ReleaseHandle(h);
    sqlite3_close_v2(h);
}

void ReleaseHandle(sqlite3 *handle)
{
    if (handle)
        detail::ReleaseRoutines(handle);
}

QString SchemaFile(const QString &folder, const QString &schema)
{
    return QDir(folder).filePath(schema + QStringLiteral(".db"));
}

void ConfigureOwnedSqlite()
{
    // SQLITE_MISUSE once the engine is initialised: the setting then stays as it was
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

void RegisterOracleDriver()
{
    static const db::OracleDialect dialect(detail::RoutineNames());
    db::Driver driver;
    driver.connect = [](const QStringList &params) -> sqlite3 * {
        const QString folder = db::ParamValue(params, QStringLiteral("SERVER NAME"));
        const QString user = db::ParamValue(params, QStringLiteral("USER NAME"));
        if (folder == QLatin1String(":memory:"))
            return OpenMemoryHostDatabase(user).release();
        return OpenHostDatabase(folder, user).release();
    };
    driver.prepare = [](sqlite3 *handle) { PrepareHandle(handle); };
    driver.release = [](sqlite3 *handle) { ReleaseHandle(handle); };
    driver.translate = [](std::string_view text) { return dialect.Translate(text); };
    static const db::OracleDialect postgres(detail::RoutineNames(), db::OracleDialect::Target::PostgreSQL);
    driver.translatePostgres = [](std::string_view text) { return postgres.Translate(text); };
    db::RegisterDriver(QStringLiteral("ORACLE"), std::move(driver));
}

HandlePtr OpenHostDatabase(const QString &folder, const QString &user)
{
    if (folder.isEmpty())
        throw db::EDatabaseError(QStringLiteral("Nenhuma pasta de banco de dados do host foi informada."));
    if (!QFileInfo(folder).isDir())
        throw db::EDatabaseError(QStringLiteral("Banco de dados do host não encontrado: %1").arg(folder));
    HandlePtr handle = openMemoryMain();
    for (const char *schema : kSchemas) {
        const QString file = SchemaFile(folder, QString::fromLatin1(schema));
        const QFileInfo info(file);
        if (!info.isFile())
            throw db::EDatabaseError(QStringLiteral("Arquivo do esquema %1 não encontrado: %2")
                                         .arg(QString::fromLatin1(schema).toUpper(), file));
        if (!info.isReadable())
            throw db::EDatabaseError(QStringLiteral("Arquivo do esquema %1 sem permissão de leitura: %2")
                                         .arg(QString::fromLatin1(schema).toUpper(), file));
        // ATTACH may read nothing yet: make a file that is no database fail here, not later
        const QByteArray probe = QByteArray("SELECT count(*) FROM ") + schema + ".sqlite_master";
        try {
            attach(handle.get(), file, schema);
            ExecSqlite(handle.get(), probe.constData());
        } catch (const db::EDatabaseError &e) {
            // a damaged file, a lock held too long: said as such, not as an unreadable file
            const QString failure = db::EngineFailureText(db::FailureOf(e));
            if (!failure.isEmpty())
                throw db::EDatabaseError(QStringLiteral("Arquivo do esquema %1 (%2): %3")
                                             .arg(QString::fromLatin1(schema).toUpper(), file, failure),
                                         e.Code());
            throw db::EDatabaseError(QStringLiteral("Arquivo do esquema %1 ilegível (%2): %3")
                                         .arg(QString::fromLatin1(schema).toUpper(), e.Message(), file),
                                     e.Code());
        }
    }
    tune(handle.get());
    PrepareHandle(handle.get(), user);
    return handle;
}

HandlePtr OpenMemoryHostDatabase(const QString &user)
{
    HandlePtr handle = openMemoryMain();
    for (const char *schema : kSchemas)
        attach(handle.get(), QStringLiteral(":memory:"), schema);
    createSchemas(handle.get());
    ExecSqlite(handle.get(), "PRAGMA temp_store = MEMORY");
    PrepareHandle(handle.get(), user);
    if (!user.isEmpty()) {
        TSqliteStatement(handle.get(), "INSERT INTO orvix.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES (?1, 0)")
            .BindText(1, user.toUpper())
            .Run();
        TSqliteStatement(handle.get(),
                         "INSERT INTO orvix.USUARIO_FORMULARIO (USUARIO, FORMULARIO, ACAO) VALUES (?1, '*', '*')")
            .BindText(1, user.toUpper())
            .Run();
    }
    return handle;
}

void CreateHostDatabase(const QString &folder)
{
    if (folder.isEmpty())
        throw db::EDatabaseError(QStringLiteral("Nenhuma pasta de banco de dados do host foi informada."));
    for (const char *schema : kSchemas) {
        const QString file = SchemaFile(folder, QString::fromLatin1(schema));
        if (QFileInfo::exists(file))
            throw db::EDatabaseError(QStringLiteral("Já existe um banco de dados do host em %1 (%2).")
                                         .arg(folder, file));
    }
    if (!QDir().mkpath(folder))
        throw db::EDatabaseError(QStringLiteral("Não foi possível criar a pasta %1.").arg(folder));
    HandlePtr handle = openMemoryMain();
    for (const char *schema : kSchemas)
        attach(handle.get(), SchemaFile(folder, QString::fromLatin1(schema)), schema);
    createSchemas(handle.get());
    const QString password = RolePasswordSetting();
    if (!password.isEmpty())
        SetRolePassword(handle.get(), QStringLiteral("ORVIX_USER"), password);
}

void CreateServerHostDatabase(db::odbc::Connection &connection)
{
    const std::vector<std::unique_ptr<db::TParam>> none;
    {
        auto existing = connection.Open("SELECT count(*) FROM pg_namespace WHERE nspname = 'orvix'", none);
        std::vector<QVariant> row;
        if (existing->Fetch(row) && row.at(0).toLongLong() > 0)
            throw db::EDatabaseError(QStringLiteral("Já existe um banco de dados do host neste servidor (esquema ORVIX)."));
    }
    connection.Exec(kSchemaSql_postgresql, none);
    const QString password = RolePasswordSetting();
    if (!password.isEmpty())
        SetServerRolePassword(connection, QStringLiteral("ORVIX_USER"), password);
}

qint64 CopyToServer(sqlite3 *source, db::odbc::Connection &target)
{
    // the tables with data of their own; the roles and error messages come with the schema
    static const char *const tables[] = {
        "orvix.USUARIO_EMPRESA", "orvix.USUARIO_FORMULARIO", "orvix_fis.EMPRESA",
        "orvix_fis.INCONSISTENCIA_DETECTADA", "orvix_fis.INCONSISTENCIA_CONTABILIZACAO", "orvix_mat.FORNECEDOR",
        "orvix_mat.ORDEM_COMPRA", "orvix_mat.ITEM_COMPRA"};
    // rows per INSERT: fewer round trips to the server, but the driver's work on a statement
    // grows faster than its parameters (200 rows of 19 columns took eight times as long per
    // row as 10 rows)
    constexpr int kBatch = 10;
    const std::vector<std::unique_ptr<db::TParam>> none;
    qint64 copied = 0;
    target.Exec("BEGIN", none);
    try {
        for (const char *table : tables) {
            TSqliteStatement st(source, (QByteArray("SELECT * FROM ") + table).toStdString());
            const int columns = st.ColumnCount();
            QStringList names;
            std::vector<bool> isDate;
            for (int c = 0; c < columns; ++c) {
                names << st.ColumnName(c).toLower();
                const char *decl = st.DeclaredType(c);
                isDate.push_back(decl && QByteArray(decl).toUpper().contains("DATE"));
            }
            const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                                     .arg(QString::fromLatin1(table).toLower(), names.join(QStringLiteral(", ")));
            std::vector<std::unique_ptr<db::TParam>> params;
            QStringList rows;
            auto flush = [&] {
                if (rows.isEmpty())
                    return;
                target.Exec((head + rows.join(QStringLiteral(", "))).toStdString(), params);
                copied += rows.size();
                rows.clear();
                params.clear();
            };
            while (st.Step()) {
                QStringList marks;
                for (int c = 0; c < columns; ++c) {
                    const QString name = QStringLiteral("p%1_%2").arg(rows.size()).arg(c);
                    // dates go as text with a cast: the driver's own timestamp rewriting
                    // fails on statements with thousands of parameters
                    marks << (isDate[static_cast<size_t>(c)] ? QStringLiteral("CAST(:%1 AS timestamp)").arg(name)
                                                             : u':' + name);
                    auto p = std::make_unique<db::TParam>(name);
                    switch (st.ColumnType(c)) {
                    case SQLITE_INTEGER:
                        p->SetAsInteger(st.ColumnInt64(c));
                        break;
                    case SQLITE_FLOAT:
                        p->SetAsFloat(st.ColumnDouble(c));
                        break;
                    case SQLITE_BLOB:
                        p->SetAsBlob(st.ColumnBlob(c));
                        break;
                    case SQLITE_TEXT:
                        p->SetAsString(st.ColumnText(c));
                        break;
                    default:
                        p->Clear(); // null
                        break;
                    }
                    params.push_back(std::move(p));
                }
                rows << u'(' + marks.join(QStringLiteral(", ")) + u')';
                if (rows.size() == kBatch)
                    flush();
            }
            flush();
        }
        target.Exec("COMMIT", none);
    } catch (...) {
        try {
            target.Exec("ROLLBACK", none);
        } catch (const db::EDatabaseError &) {
            // the first error is the one worth telling
        }
        throw;
    }
    return copied;
}

void SetServerRolePassword(db::odbc::Connection &connection, const QString &role, const QString &password)
{
    std::vector<std::unique_ptr<db::TParam>> params;
    auto add = [&](const char *name, const QString &value) {
        params.push_back(std::make_unique<db::TParam>(QString::fromLatin1(name)));
        if (value.isNull())
            params.back()->Clear();
        else
            params.back()->SetAsString(value);
    };
    add("nome", role.toUpper());
    if (password.isEmpty()) {
        add("sal", QString());
        add("hash", QString());
    } else {
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        const QByteArray salt = QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
        add("sal", QString::fromLatin1(salt));
        add("hash", QString::fromLatin1(
                        QCryptographicHash::hash(salt + password.toUtf8(), QCryptographicHash::Sha256).toHex()));
    }
    connection.Exec("INSERT INTO orvix.papel (nome, sal, senha_hash) VALUES (:nome, :sal, :hash) "
                    "ON CONFLICT (nome) DO UPDATE SET sal = excluded.sal, senha_hash = excluded.senha_hash",
                    params);
}

void PrepareHandle(sqlite3 *handle, const QString &user)
{
    detail::RegisterRoutines(handle);
    RegisterErrorRoutines(handle);
    detail::CreateSessionTables(handle);
    // the host database compares LIKE patterns with regard to case
    ExecSqlite(handle, "PRAGMA case_sensitive_like = ON");
    // a double-quoted name is always a name there: one that names no column is an error,
    // never a string
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, static_cast<int *>(nullptr));
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DDL, 0, static_cast<int *>(nullptr));
    if (!user.isEmpty())
        SetSessionValue(handle, QStringLiteral("USUARIO"), user.trimmed().toUpper());
}

void SetSessionValue(sqlite3 *handle, const QString &name, const QVariant &value)
{
    TSqliteStatement st(handle, "INSERT OR REPLACE INTO temp.ORVIX_SESSAO (NOME, VALOR) VALUES (?1, ?2)");
    st.BindText(1, name.toUpper());
    bindVariant(st, 2, value);
    st.Run();
}

QVariant SessionValue(sqlite3 *handle, const QString &name)
{
    TSqliteStatement st(handle, "SELECT VALOR FROM temp.ORVIX_SESSAO WHERE NOME = ?1");
    st.BindText(1, name.toUpper());
    if (!st.Step())
        return {};
    switch (st.ColumnType(0)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(st.ColumnInt64(0)));
    case SQLITE_FLOAT:
        return QVariant(st.ColumnDouble(0));
    case SQLITE_NULL:
        return {};
    default:
        return st.ColumnText(0);
    }
}

void SetRolePassword(sqlite3 *handle, const QString &role, const QString &password)
{
    TSqliteStatement st(handle, "INSERT INTO orvix.PAPEL (NOME, SAL, SENHA_HASH) VALUES (?1, ?2, ?3) "
                                "ON CONFLICT (NOME) DO UPDATE SET SAL = excluded.SAL, SENHA_HASH = excluded.SENHA_HASH");
    st.BindText(1, role.toUpper());
    if (password.isEmpty()) {
        st.BindNull(2).BindNull(3);
    } else {
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        const QByteArray salt =
            QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
        const QByteArray hash =
            QCryptographicHash::hash(salt + password.toUtf8(), QCryptographicHash::Sha256).toHex();
        st.BindText(2, QString::fromLatin1(salt)).BindText(3, QString::fromLatin1(hash));
    }
    st.Run();
}

QString RolePasswordSetting()
{
    const QByteArray env = qgetenv("CURVAABC_ROLE_PASSWORD");
    if (!env.isEmpty())
        return QString::fromUtf8(env);
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString file = QDir(base).filePath(QStringLiteral("curvaabc/hostdb.ini"));
    if (!QFileInfo::exists(file))
        return {};
    return QSettings(file, QSettings::IniFormat).value(QStringLiteral("role/password")).toString();
}

QString DefaultDemoFolder()
{
    return QStringLiteral(CURVAABC_DEMO_DB);
}

} // namespace hostdb
