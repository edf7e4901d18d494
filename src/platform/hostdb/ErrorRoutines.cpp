#include "ErrorRoutines.h"

#include "platform/db/EngineErrors.h"
#include "platform/db/OracleDialect.h"
#include "platform/db/SqliteStatement.h"

#include <sqlite3.h>

#include <exception>

namespace hostdb {

namespace {

std::vector<std::pair<QString, QString>> Traducoes(sqlite3 *db)
{
    std::vector<std::pair<QString, QString>> rows;
    db::TSqliteStatement st(db, "SELECT PADRAO, MENSAGEM FROM orvix.MENSAGEM_ERRO ORDER BY ORDEM");
    while (st.Step())
        rows.emplace_back(st.ColumnText(0), st.ColumnText(1));
    return rows;
}

void MensagemErroRoutine(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        const QString raw = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
        const QByteArray message = MensagemErro(raw, Traducoes(sqlite3_context_db_handle(ctx))).toUtf8();
        sqlite3_result_text(ctx, message.constData(), static_cast<int>(message.size()), SQLITE_TRANSIENT);
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

} // namespace

QString MensagemErro(const QString &raw, const std::vector<std::pair<QString, QString>> &traducoes)
{
    for (const auto &[padrao, mensagem] : traducoes)
        if (!padrao.isEmpty() && raw.contains(padrao))
            return mensagem;
    // the first line is the engine's own message; the rest is the stack of calls
    const QString primeira = raw.section(u'\n', 0, 0).trimmed();
    // the engine's common failures (a damaged file, a lock, a full disk) have words of their own
    const QString falha = db::EngineFailureText(db::FailureInText(primeira));
    if (!falha.isEmpty())
        return falha;
    return QStringLiteral("Não foi possível concluir a operação. O banco de dados informou: %1").arg(primeira);
}

void RegisterErrorRoutines(sqlite3 *handle)
{
    const std::string name = db::OracleDialect::FunctionName("ORVIX.PKG_ERRO.MENSAGEM_ERRO");
    db::CheckSqlite(handle, sqlite3_create_function_v2(handle, name.c_str(), 1, SQLITE_UTF8, nullptr,
                                                       &MensagemErroRoutine, nullptr, nullptr, nullptr));
}

} // namespace hostdb
