#include "EngineErrors.h"

#include "Database.h"

#include <sqlite3.h>

#include <iterator>

namespace db {

TEngineFailure SqliteFailure(int resultCode)
{
    switch (resultCode & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return TEngineFailure::Corrupt;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return TEngineFailure::Busy;
    case SQLITE_READONLY:
        return TEngineFailure::ReadOnly;
    case SQLITE_CANTOPEN:
        return TEngineFailure::CannotOpen;
    case SQLITE_FULL:
        return TEngineFailure::Full;
    case SQLITE_IOERR:
        return TEngineFailure::IoError;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return TEngineFailure::Permission;
    default:
        return TEngineFailure::None;
    }
}

TEngineFailure SqlStateFailure(const QString &sqlState)
{
    static const struct {
        const char *state;
        TEngineFailure failure;
    } states[] = {
        {"XX001", TEngineFailure::Corrupt},        // data corrupted
        {"XX002", TEngineFailure::Corrupt},        // index corrupted
        {"55P03", TEngineFailure::Busy},           // lock not available
        {"40P01", TEngineFailure::Busy},           // deadlock detected
        {"HYT00", TEngineFailure::Busy},           // the driver's time-out
        {"25006", TEngineFailure::ReadOnly},       // read-only transaction
        {"53100", TEngineFailure::Full},           // disk full
        {"58030", TEngineFailure::IoError},        // I/O error
        {"42501", TEngineFailure::Permission},     // insufficient privilege
        {"28000", TEngineFailure::Permission},     // invalid authorisation
        {"28P01", TEngineFailure::Permission},     // invalid password
        {"08001", TEngineFailure::ConnectionLost}, // unable to connect
        {"08003", TEngineFailure::ConnectionLost}, // no connection
        {"08004", TEngineFailure::ConnectionLost}, // connection rejected
        {"08006", TEngineFailure::ConnectionLost}, // connection failure
        {"08S01", TEngineFailure::ConnectionLost}, // communication link failure
    };
    for (const auto &s : states)
        if (sqlState.compare(QLatin1String(s.state), Qt::CaseInsensitive) == 0)
            return s.failure;
    return TEngineFailure::None;
}

TEngineFailure FailureInText(const QString &raw)
{
    static const struct {
        const char *words;
        TEngineFailure failure;
    } texts[] = {
        // SQLite
        {"database disk image is malformed", TEngineFailure::Corrupt},
        {"file is not a database", TEngineFailure::Corrupt},
        {"database is locked", TEngineFailure::Busy},
        {"database table is locked", TEngineFailure::Busy},
        {"attempt to write a readonly database", TEngineFailure::ReadOnly},
        {"unable to open database", TEngineFailure::CannotOpen},
        {"database or disk is full", TEngineFailure::Full},
        {"disk I/O error", TEngineFailure::IoError},
        {"access permission denied", TEngineFailure::Permission},
        {"authorization denied", TEngineFailure::Permission},
        // PostgreSQL
        {"invalid page in block", TEngineFailure::Corrupt},
        {"could not obtain lock", TEngineFailure::Busy},
        {"deadlock detected", TEngineFailure::Busy},
        {"canceling statement due to lock timeout", TEngineFailure::Busy},
        {"in a read-only transaction", TEngineFailure::ReadOnly},
        {"could not extend file", TEngineFailure::Full},
        {"No space left on device", TEngineFailure::Full},
        {"permission denied for", TEngineFailure::Permission},
        {"could not connect to server", TEngineFailure::ConnectionLost},
        {"server closed the connection unexpectedly", TEngineFailure::ConnectionLost},
        {"no connection to the server", TEngineFailure::ConnectionLost},
    };
    for (const auto &t : texts)
        if (raw.contains(QLatin1String(t.words), Qt::CaseInsensitive))
            return t.failure;
    return TEngineFailure::None;
}

TEngineFailure FailureOf(const EDatabaseError &error)
{
    TEngineFailure failure = error.SqlState().isEmpty() ? SqliteFailure(error.Code()) : SqlStateFailure(error.SqlState());
    if (failure == TEngineFailure::None)
        failure = FailureInText(error.Message());
    return failure;
}

QString EngineFailureText(TEngineFailure failure)
{
    switch (failure) {
    case TEngineFailure::None:
        return {};
    case TEngineFailure::Corrupt:
        return QStringLiteral("O arquivo do banco de dados está danificado. Restaure uma cópia de segurança ou procure o suporte.");
    case TEngineFailure::Busy:
        return QStringLiteral("O banco de dados está ocupado por outra operação. Tente novamente em instantes.");
    case TEngineFailure::ReadOnly:
        return QStringLiteral("O banco de dados está aberto somente para leitura; nada foi gravado.");
    case TEngineFailure::CannotOpen:
        return QStringLiteral("Não foi possível abrir o arquivo do banco de dados.");
    case TEngineFailure::Full:
        return QStringLiteral("O disco do banco de dados está cheio.");
    case TEngineFailure::IoError:
        return QStringLiteral("Erro de leitura ou gravação no disco do banco de dados.");
    case TEngineFailure::Permission:
        return QStringLiteral("Sem permissão para esta operação no banco de dados.");
    case TEngineFailure::ConnectionLost:
        return QStringLiteral("A conexão com o banco de dados foi perdida ou recusada.");
    }
    return {};
}

QString EngineFailureMessage(const EDatabaseError &error)
{
    const QString text = EngineFailureText(FailureOf(error));
    return !text.isEmpty() && error.Message().contains(text) ? error.Message() : text;
}

} // namespace db
