#pragma once
// The module's life inside the host: start-up at load, the hand-over of the host's
// connection, the report window's opening and the release before unload. The exported C
// entry points (Exports.h) are thin shells around these.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/db/Database.h"

#include <functional>

namespace host {

// Creates the report window with its owner; tests may put a plain window in its place.
using ReportWindowFactory = std::function<QWidget *(QWidget *owner)>;
extern ReportWindowFactory CreateReportWindow;

// The report window most recently created by Ex_F_RCurvaABC_Fornecedor.
extern QPointer<QWidget> F_RCurvaABC_Fornecedor;

// Reads the local computer's clock; replaceable so that tests can set it.
using LocalClock = std::function<QDateTime()>;
LocalClock SetLocalClock(LocalClock clock);

inline const QString kAvisoRelogio =
    QStringLiteral("Data/hora do servidor é muito diferente do computador local.");

// Creates the shared objects in their order and sets the module's short date format.
void Startup();
// The library stays in memory after the host unloads it, so loading it again runs no
// start-up: the entry points run it themselves when LibExit has released everything.
void EnsureStarted();
// Takes over the host's open connection and the session parameters it wrote.
void DBSync(const db::THostHandle &handle);
// Opens the report window: modal when the low 8 bits of the flag are not all zero.
void Ex_F_RCurvaABC_Fornecedor(int modal);
// Closes and frees the report windows still open, then frees the shared objects in creation
// order; a second call finds nothing to free.
void LibExit();

} // namespace host
