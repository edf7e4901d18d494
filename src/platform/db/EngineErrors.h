#pragma once
// The database engine's common failures, the ones that are no fault of a statement (a damaged
// file, a lock held elsewhere, a read-only or full disk, a file that will not open, a lost
// connection), recognised from SQLite's result codes, from an SQLSTATE of ODBC or PostgreSQL,
// or from the engine's words in a raw message, and told in Portuguese. The one home of these
// texts for the error dialog, the host's error wording and the tools.

#include <QString>

namespace db {

class EDatabaseError;

enum class TEngineFailure { None, Corrupt, Busy, ReadOnly, CannotOpen, Full, IoError, Permission, ConnectionLost };

// An SQLite result code, extended codes included.
TEngineFailure SqliteFailure(int resultCode);
// A five-character SQLSTATE (ODBC, PostgreSQL).
TEngineFailure SqlStateFailure(const QString &sqlState);
// The engine's own words in a raw error text (SQLite's and PostgreSQL's).
TEngineFailure FailureInText(const QString &raw);
// An error of the database layer: its SQLSTATE or SQLite code, else its words.
TEngineFailure FailureOf(const EDatabaseError &error);

// The Portuguese text of a failure; empty for None.
QString EngineFailureText(TEngineFailure failure);
// What to show for an error of the database layer that is one of the common failures: its
// Portuguese text, or the error's own message where that already carries the text (a message
// that names the file, say); empty for any other error.
QString EngineFailureMessage(const EDatabaseError &error);

} // namespace db
