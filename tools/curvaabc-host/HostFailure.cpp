#include "HostFailure.h"

#include "platform/db/OracleDialect.h"
#include "platform/hostdb/HostDatabase.h"

#include <QString>
#include <QVariant>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace demohost {

namespace {

struct StmtDeleter {
    void operator()(sqlite3_stmt *st) const { sqlite3_finalize(st); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// Whether a statement of the connection that is running now reads the purchase orders: the
// routine runs inside it.
bool InStatementOverOrders(sqlite3 *db)
{
    for (sqlite3_stmt *st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st)) {
        if (!sqlite3_stmt_busy(st))
            continue;
        const char *sql = sqlite3_sql(st);
        if (sql && QString::fromUtf8(sql).contains(QLatin1String("ORDEM_COMPRA"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The regular answer: 1 when the session's user may see the company (or every company).
int Permission(sqlite3 *db, sqlite3_value *company)
{
    if (sqlite3_value_type(company) == SQLITE_NULL)
        return 0;
    const QByteArray user = hostdb::SessionValue(db, QStringLiteral("USUARIO")).toString().toUtf8();
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM orvix.USUARIO_EMPRESA WHERE USUARIO = ?1 AND CODIGO_EMPRESA IN (?2, 0)",
                           -1, &raw, nullptr)
        != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    const StmtPtr st(raw);
    sqlite3_bind_text(raw, 1, user.constData(), int(user.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(raw, 2, sqlite3_value_double(company));
    const int rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
    return rc == SQLITE_ROW ? 1 : 0;
}

void PermissionOrFailure(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    const auto *message = static_cast<const std::string *>(sqlite3_user_data(ctx));
    if (InStatementOverOrders(db)) {
        sqlite3_result_error(ctx, message->c_str(), -1);
        return;
    }
    try {
        sqlite3_result_int(ctx, Permission(db, argv[0]));
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

} // namespace

void InjectFailure(sqlite3 *db, const std::string &message)
{
    auto *kept = new std::string(message);
    const std::string name = db::OracleDialect::FunctionName("ORVIX.PERMISSAO_EMPRESA");
    // the text lives as long as the routine: the connection frees it with the routine
    if (sqlite3_create_function_v2(db, name.c_str(), 1, SQLITE_UTF8, kept, &PermissionOrFailure, nullptr, nullptr,
                                   [](void *p) { delete static_cast<std::string *>(p); })
        != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

} // namespace demohost
