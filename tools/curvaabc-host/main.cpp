// Plays the host application: opens a host database as a user, writes the session rows,
// loads the module, hands over its connection, opens the report window and releases the
// module again. Like a host written without Qt, it creates no Qt application of its own; for
// a modeless window it runs GLib's main loop, as a GTK host would.

#include "HostFailure.h"

#include "platform/hostdb/HostDatabase.h"

#include <QGuiApplication>
#include <QString>
#include <QVariant>
#include <QWindow>

#include <glib.h>

#include <sqlite3.h>
#include <sql.h>
#include <sqlext.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using DBSyncFn = void (*)(void *, void *, void *);
using OpenFn = void (*)(void *, int);
using LibExitFn = void (*)();

struct Options {
    QString database = hostdb::DefaultDemoFolder();
    QString user = QStringLiteral("ORVIX");
    std::string library = CURVAABC_LIBRARY;
    // a server reached through ODBC instead of a folder; the module is then its ODBC build
    std::string odbc;
    int modalFlag = 1;
    QString language = QStringLiteral("1");
    QString company = QStringLiteral("1");
    // a database error that the report's run meets when "Visualiza" is pressed, to show the
    // error dialog's paths
    std::string failure;
};

void Usage()
{
    std::fprintf(stderr,
                 "uso: curvaabc-host [--database PASTA | --odbc CONEXAO] [--user USUARIO] [--library ARQUIVO.so]\n"
                 "                   [--modal-flag N] [--language N] [--company CODIGO]\n"
                 "                   [--erro-contabil | --erro TEXTO]\n"
                 "  --odbc CONEXAO   usa um servidor pela conexão ODBC (cadeia de conexão ou DSN) e\n"
                 "                   carrega libcurvaabc-odbc.so; o usuário é o da conexão.\n"
                 "  --modal-flag 0 (ou 256) abre a janela sem modo; o padrão é 1 (modal).\n"
                 "  --erro-contabil  a execução do relatório falha com um erro da integração contábil\n"
                 "                   (CTB_ONLINE), que lista as inconsistências pendentes.\n"
                 "  --erro TEXTO     a execução do relatório falha com o erro TEXTO do banco.\n");
}

Options Parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument("falta o valor de " + arg);
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            Usage();
            std::exit(0);
        }
        if (arg == "--database")
            o.database = QString::fromStdString(value());
        else if (arg == "--odbc")
            o.odbc = value();
        else if (arg == "--user")
            o.user = QString::fromStdString(value());
        else if (arg == "--library")
            o.library = value();
        else if (arg == "--modal-flag")
            o.modalFlag = std::stoi(value());
        else if (arg == "--language")
            o.language = QString::fromStdString(value());
        else if (arg == "--company")
            o.company = QString::fromStdString(value());
        else if (arg == "--erro-contabil")
            o.failure = "ORA-20001: CTB_ONLINE - a integração contábil encontrou inconsistências";
        else if (arg == "--erro")
            o.failure = value();
        else
            throw std::invalid_argument("opção desconhecida: " + arg);
    }
    return o;
}

void Exec(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string message = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        throw std::runtime_error(message);
    }
}

// The host's side of the hand-over: one row per connection parameter, in order.
void WriteSession(sqlite3 *db, const std::vector<std::pair<QString, QString>> &params)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO orvix.ORVIX_SESSION (NAME, C_VALUE, N_VALUE) VALUES (?1, ?2, ?3)",
                           -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    int order = 0;
    for (const auto &[name, value] : params) {
        const QByteArray n = ("*BDE*" + name).toUtf8();
        const QByteArray v = value.toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, v.constData(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 3, ++order);
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) {
            sqlite3_finalize(st);
            throw std::runtime_error(sqlite3_errmsg(db));
        }
    }
    sqlite3_finalize(st);
}

// A host without Qt runs GLib's main loop, and the module's modeless windows live in it. The
// demo has no window of its own, so it ends its loop once no window of the module is visible
// any more; it asks Qt, which the module brought into the process, and creates nothing of it.
void RunUntilTheModulesWindowsClose()
{
    GMainLoop *loop = g_main_loop_new(nullptr, FALSE);
    g_timeout_add(
        100,
        [](gpointer data) -> gboolean {
            const QWindowList windows = QGuiApplication::topLevelWindows();
            if (std::any_of(windows.begin(), windows.end(), [](const QWindow *w) { return w->isVisible(); }))
                return G_SOURCE_CONTINUE;
            g_main_loop_quit(static_cast<GMainLoop *>(data));
            return G_SOURCE_REMOVE;
        },
        loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
}

// The host's own ODBC connection, without autocommit: the session rows stay uncommitted.
struct OdbcHost {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;

    [[noreturn]] void fail(SQLSMALLINT type, SQLHANDLE handle) const
    {
        SQLCHAR state[6] = {}, message[1024] = {};
        SQLINTEGER code = 0;
        SQLSMALLINT length = 0;
        SQLGetDiagRec(type, handle, 1, state, &code, message, sizeof message, &length);
        throw std::runtime_error(reinterpret_cast<const char *>(message));
    }
    explicit OdbcHost(const std::string &connection)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        std::string text = connection.find('=') == std::string::npos ? "DSN=" + connection : connection;
        if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS, nullptr,
                                            0, nullptr, SQL_DRIVER_NOPROMPT)))
            fail(SQL_HANDLE_DBC, dbc);
        connected = true;
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    }
    ~OdbcHost()
    {
        if (connected) {
            SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
            SQLDisconnect(dbc);
        }
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    // Runs a statement with text parameters.
    void run(const char *sql, const std::vector<std::string> &params = {}) const
    {
        SQLHSTMT st = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        std::vector<SQLLEN> lengths(params.size());
        for (size_t i = 0; i < params.size(); ++i) {
            lengths[i] = static_cast<SQLLEN>(params[i].size());
            SQLBindParameter(st, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                             std::max<SQLULEN>(1, params[i].size()), 0, const_cast<char *>(params[i].data()),
                             lengths[i], &lengths[i]);
        }
        const SQLRETURN rc = SQLExecDirect(st, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql)), SQL_NTS);
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
            try {
                fail(SQL_HANDLE_STMT, st);
            } catch (...) {
                SQLFreeHandle(SQL_HANDLE_STMT, st);
                throw;
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
    }
};

template <class F>
F Symbol(void *library, const char *name)
{
    void *p = dlsym(library, name);
    if (!p)
        throw std::runtime_error(std::string("símbolo não encontrado: ") + name);
    return reinterpret_cast<F>(p);
}

} // namespace

int main(int argc, char **argv)
{
    // the demo host owns the process's SQLite, as a real host owns its engine
    hostdb::ConfigureOwnedSqlite();
    Options options;
    try {
        options = Parse(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "curvaabc-host: %s\n", e.what());
        Usage();
        return 2;
    }

    if (!options.odbc.empty()) {
        try {
            OdbcHost host(options.odbc);
            host.run("SELECT orvix.pkg_orvix__set_empresa(CAST(? AS numeric))", {options.company.toStdString()});
            const std::vector<std::pair<std::string, std::string>> params{
                {"LANGUAGE", options.language.toStdString()}, {"DEFAULT COMPANY", options.company.toStdString()}};
            int order = 0;
            for (const auto &[name, value] : params)
                host.run("INSERT INTO orvix.orvix_session (name, c_value, n_value) VALUES (?, ?, CAST(? AS numeric))",
                         {"*BDE*" + name, value, std::to_string(++order)});
            if (options.library == CURVAABC_LIBRARY)
                options.library = CURVAABC_ODBC_LIBRARY;
            void *library = dlopen(options.library.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!library)
                throw std::runtime_error(std::string("não foi possível carregar o módulo: ") + dlerror());
            int status = 0;
            try {
                Symbol<DBSyncFn>(library, "DBSync")(nullptr, host.dbc, nullptr);
                Symbol<OpenFn>(library, "Ex_F_RCurvaABC_Fornecedor")(nullptr, options.modalFlag);
                if ((options.modalFlag & 0xFF) == 0)
                    RunUntilTheModulesWindowsClose();
            } catch (const std::exception &e) {
                std::fprintf(stderr, "curvaabc-host: o módulo informou um erro: %s\n", e.what());
                status = 1;
            }
            Symbol<LibExitFn>(library, "LibExit")();
            dlclose(library);
            return status; // the connection rolls back as it closes
        } catch (const std::exception &e) {
            std::fprintf(stderr, "curvaabc-host: %s\n", e.what());
            return 1;
        }
    }

    try {
        hostdb::HandlePtr connection = hostdb::OpenHostDatabase(options.database, options.user);
        // the host chooses its session's current company; the module works in that session
        hostdb::SetSessionValue(connection.get(), QStringLiteral("EMPRESA"), options.company.toInt());
        // written without a commit: the module reads and deletes them on this connection
        Exec(connection.get(), "BEGIN");
        WriteSession(connection.get(), {
                                           {QStringLiteral("SERVER NAME"), options.database},
                                           {QStringLiteral("USER NAME"), options.user},
                                           {QStringLiteral("LANGUAGE"), options.language},
                                           {QStringLiteral("DEFAULT COMPANY"), options.company},
                                       });

        void *library = dlopen(options.library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library)
            throw std::runtime_error(std::string("não foi possível carregar o módulo: ") + dlerror());
        try {
            Symbol<DBSyncFn>(library, "DBSync")(nullptr, connection.get(), nullptr);
            // after the hand-over, which prepares the connection with the regular routines
            if (!options.failure.empty())
                demohost::InjectFailure(connection.get(), options.failure);
            Symbol<OpenFn>(library, "Ex_F_RCurvaABC_Fornecedor")(nullptr, options.modalFlag);
            if ((options.modalFlag & 0xFF) == 0)
                RunUntilTheModulesWindowsClose();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "curvaabc-host: o módulo informou um erro: %s\n", e.what());
            Symbol<LibExitFn>(library, "LibExit")();
            dlclose(library);
            Exec(connection.get(), "ROLLBACK");
            return 1;
        }
        Symbol<LibExitFn>(library, "LibExit")();
        dlclose(library);
        // nothing of the visit needs keeping: the demo database stays as it was, pending
        // accounting inconsistencies included
        Exec(connection.get(), "ROLLBACK");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "curvaabc-host: %s\n", e.what());
        return 1;
    }
    return 0;
}
