#pragma once
// The host's error wording: orvix.pkg_erro.mensagem_erro turns the engine's raw error text
// into the message shown to the user. A raw text that the translation table knows gives its
// Portuguese message; one of the engine's common failures (db/EngineErrors.h) its Portuguese
// text; any other still says what failed, in a general form.

#include <QString>

#include <utility>
#include <vector>

struct sqlite3;

namespace hostdb {

// Registers the routine on a handle, replacing one registered before; idempotent.
void RegisterErrorRoutines(sqlite3 *handle);

// The message for a raw error text, given the translation rows (pattern, message) in order.
QString MensagemErro(const QString &raw, const std::vector<std::pair<QString, QString>> &traducoes);

} // namespace hostdb
