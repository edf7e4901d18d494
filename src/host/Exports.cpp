#include "Exports.h"

#include "CurvaABC.h"

#include "platform/app/Application.h"

#include <exception>

namespace {

// Start-up runs while the host loads the library; nothing can be thrown from here, so a
// failure is shown by the toolkit's default display and the host carries on.
__attribute__((constructor)) void Load()
{
#ifdef CURVAABC_ODBC
    // the build for database servers: a connection opened by the module itself is ODBC too
    db::SetSelfConnectEngine(db::TEngine::Odbc);
#endif
    try {
        host::Startup();
    } catch (const std::exception &e) {
        app::Application()->ShowException(e);
    }
}

} // namespace

extern "C" {

void DBSync(void *, void *connection, void *)
{
    host::EnsureStarted();
#ifdef CURVAABC_ODBC
    // an SQLHDBC; the database layer has the driver manager confirm it before using it
    host::DBSync(db::THostHandle::Odbc(connection));
#else
    host::DBSync(static_cast<sqlite3 *>(connection));
#endif
}

void Ex_F_RCurvaABC_Fornecedor(void *, int modal)
{
    host::EnsureStarted();
    host::Ex_F_RCurvaABC_Fornecedor(modal);
}

void LibExit(void)
{
    host::LibExit();
}

}
