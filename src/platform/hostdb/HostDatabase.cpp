#include "HostDatabase.h"

#include "ErrorRoutines.h"
#include "HostRoutines.h"
#include "SchemaSql.h"
#include "platform/db/Database.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/OdbcConnection.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/Query.h"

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

[[noreturn]] void fail(sqlite3 *db, int rc)
{
    throw db::EDatabaseError(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)), rc);
}

void exec(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        throw db::EDatabaseError(message, rc);
    }
}

struct Stmt {
    sqlite3_stmt *s = nullptr;
    ~Stmt() { sqlite3_finalize(s); }
};

void prepare(sqlite3 *db, const char *sql, Stmt &st)
{
    const int rc = sqlite3_prepare_v2(db, sql, -1, &st.s, nullptr);
    if (rc != SQLITE_OK)
        fail(db, rc);
}

void step(sqlite3 *db, Stmt &st)
{
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(db, rc);
}

void bindText(Stmt &st, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(st.s, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void bindVariant(Stmt &st, int index, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st.s, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        sqlite3_bind_int64(st.s, index, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st.s, index, v.toDouble());
        break;
    default:
        bindText(st, index, v.toString());
    }
}

HandlePtr openMemoryMain()
{
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    HandlePtr handle(raw);
    if (rc != SQLITE_OK)
        fail(raw, rc);
    sqlite3_extended_result_codes(raw, 1);
    // a lock that another connection holds for a moment (a commit) is waited for
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    return handle;
}

void attach(sqlite3 *db, const QString &file, const char *schema)
{
    Stmt st;
    const QByteArray sql = QByteArray("ATTACH DATABASE ?1 AS ") + schema;
    prepare(db, sql.constData(), st);
    bindText(st, 1, file);
    step(db, st);
}

void createSchemas(sqlite3 *db)
{
    exec(db, "BEGIN");
    try {
        exec(db, kSchemaSql_orvix);
        exec(db, kSchemaSql_orvix_fis);
        exec(db, kSchemaSql_orvix_mat);
        exec(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Large caches keep the ranking's scans in memory; temporary sort data too.
void tune(sqlite3 *db)
{
    exec(db, "PRAGMA temp_store = MEMORY");
    for (const char *schema : kSchemas) {
        const QByteArray cache = QByteArray("PRAGMA ") + schema + ".cache_size = -131072";
        exec(db, cache.constData());
        const QByteArray map = QByteArray("PRAGMA ") + schema + ".mmap_size = 2147483648";
        exec(db, map.constData());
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
            exec(handle.get(), probe.constData());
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
    exec(handle.get(), "PRAGMA temp_store = MEMORY");
    PrepareHandle(handle.get(), user);
    if (!user.isEmpty()) {
        Stmt st;
        prepare(handle.get(), "INSERT INTO orvix.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES (?1, 0)", st);
        bindText(st, 1, user.toUpper());
        step(handle.get(), st);
        Stmt rights;
        prepare(handle.get(), "INSERT INTO orvix.USUARIO_FORMULARIO (USUARIO, FORMULARIO, ACAO) VALUES (?1, '*', '*')",
                rights);
        bindText(rights, 1, user.toUpper());
        step(handle.get(), rights);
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

namespace {

// The window-rights routine reads USUARIO_FORMULARIO: a host database without that table
// stands for a host database without the routine, so the routine is not there either. A
// handle without the ORVIX schema keeps it (nothing to tell).
void DropRightsRoutineWithoutItsTable(sqlite3 *handle)
{
    Stmt st;
    if (sqlite3_prepare_v2(handle, "SELECT 1 FROM orvix.sqlite_master WHERE type = 'table' AND name = 'USUARIO_FORMULARIO'",
                           -1, &st.s, nullptr)
        != SQLITE_OK)
        return;
    const int rc = sqlite3_step(st.s);
    if (rc != SQLITE_DONE)
        return;
    const std::string name = db::OracleDialect::FunctionName("ORVIX.PERMISSAO_FORMULARIO");
    if (sqlite3_create_function_v2(handle, name.c_str(), 2, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr)
        != SQLITE_OK)
        fail(handle, SQLITE_ERROR);
}

} // namespace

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
            Stmt st;
            prepare(source, (QByteArray("SELECT * FROM ") + table).constData(), st);
            const int columns = sqlite3_column_count(st.s);
            QStringList names;
            std::vector<bool> isDate;
            for (int c = 0; c < columns; ++c) {
                names << QString::fromUtf8(sqlite3_column_name(st.s, c)).toLower();
                const char *decl = sqlite3_column_decltype(st.s, c);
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
            int rc;
            while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
                QStringList marks;
                for (int c = 0; c < columns; ++c) {
                    const QString name = QStringLiteral("p%1_%2").arg(rows.size()).arg(c);
                    // dates go as text with a cast: the driver's own timestamp rewriting
                    // fails on statements with thousands of parameters
                    marks << (isDate[static_cast<size_t>(c)] ? QStringLiteral("CAST(:%1 AS timestamp)").arg(name)
                                                             : u':' + name);
                    auto p = std::make_unique<db::TParam>(name);
                    switch (sqlite3_column_type(st.s, c)) {
                    case SQLITE_INTEGER:
                        p->SetAsInteger(sqlite3_column_int64(st.s, c));
                        break;
                    case SQLITE_FLOAT:
                        p->SetAsFloat(sqlite3_column_double(st.s, c));
                        break;
                    case SQLITE_BLOB:
                        p->SetAsBlob(QByteArray(static_cast<const char *>(sqlite3_column_blob(st.s, c)),
                                                sqlite3_column_bytes(st.s, c)));
                        break;
                    case SQLITE_TEXT: {
                        const QString text = QString::fromUtf8(
                            reinterpret_cast<const char *>(sqlite3_column_text(st.s, c)), sqlite3_column_bytes(st.s, c));
                        p->SetAsString(text);
                        break;
                    }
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
            if (rc != SQLITE_DONE)
                fail(source, rc);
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
    try {
        detail::RegisterRoutines(handle);
        // the Portuguese error wording takes the place of the plain one registered above
        RegisterErrorRoutines(handle);
        DropRightsRoutineWithoutItsTable(handle);
        detail::CreateSessionTables(handle);
    } catch (const std::runtime_error &e) {
        throw db::EDatabaseError(QString::fromUtf8(e.what()));
    }
    // the host database compares LIKE patterns with regard to case
    exec(handle, "PRAGMA case_sensitive_like = ON");
    // a double-quoted name is always a name there: one that names no column is an error,
    // never a string
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, static_cast<int *>(nullptr));
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DDL, 0, static_cast<int *>(nullptr));
    if (!user.isEmpty())
        SetSessionValue(handle, QStringLiteral("USUARIO"), user.trimmed().toUpper());
}

void SetSessionValue(sqlite3 *handle, const QString &name, const QVariant &value)
{
    Stmt st;
    prepare(handle, "INSERT OR REPLACE INTO temp.ORVIX_SESSAO (NOME, VALOR) VALUES (?1, ?2)", st);
    bindText(st, 1, name.toUpper());
    bindVariant(st, 2, value);
    step(handle, st);
}

QVariant SessionValue(sqlite3 *handle, const QString &name)
{
    Stmt st;
    prepare(handle, "SELECT VALOR FROM temp.ORVIX_SESSAO WHERE NOME = ?1", st);
    bindText(st, 1, name.toUpper());
    const int rc = sqlite3_step(st.s);
    if (rc == SQLITE_DONE)
        return {};
    if (rc != SQLITE_ROW)
        fail(handle, rc);
    switch (sqlite3_column_type(st.s, 0)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(st.s, 0)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st.s, 0));
    case SQLITE_NULL:
        return {};
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.s, 0)));
    }
}

void SetRolePassword(sqlite3 *handle, const QString &role, const QString &password)
{
    Stmt st;
    prepare(handle,
            "INSERT INTO orvix.PAPEL (NOME, SAL, SENHA_HASH) VALUES (?1, ?2, ?3) "
            "ON CONFLICT (NOME) DO UPDATE SET SAL = excluded.SAL, SENHA_HASH = excluded.SENHA_HASH",
            st);
    bindText(st, 1, role.toUpper());
    if (password.isEmpty()) {
        sqlite3_bind_null(st.s, 2);
        sqlite3_bind_null(st.s, 3);
    } else {
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        const QByteArray salt =
            QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
        const QByteArray hash =
            QCryptographicHash::hash(salt + password.toUtf8(), QCryptographicHash::Sha256).toHex();
        bindText(st, 2, QString::fromLatin1(salt));
        bindText(st, 3, QString::fromLatin1(hash));
    }
    step(handle, st);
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
