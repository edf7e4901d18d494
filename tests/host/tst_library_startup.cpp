// The module as a host meets it on first load: the connection settings are in the
// environment, the library is loaded with dlopen, and the report window opens before the
// host has handed over any connection, so the module connects by itself.

#include "platform/hostdb/HostDatabase.h"

#include "TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace {

using OpenFn = void (*)(void *, int);
using LibExitFn = void (*)();

void *g_library = nullptr;

bool Exec(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s\n", err ? err : sqlite3_errmsg(db));
    sqlite3_free(err);
    return false;
}

// A host database folder with one company that the user ORVIX may see.
bool CreateDatabase(const QString &folder)
{
    try {
        hostdb::CreateHostDatabase(folder);
        hostdb::HandlePtr db = hostdb::OpenHostDatabase(folder, QStringLiteral("ORVIX"));
        return Exec(db.get(), "INSERT INTO orvix_fis.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'Empresa Um');"
                              "INSERT INTO orvix.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('ORVIX', 0);"
                              "INSERT INTO orvix.USUARIO_FORMULARIO (USUARIO, FORMULARIO, ACAO) VALUES ('ORVIX', '*', '*');");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
}

} // namespace

class TestLibraryStartup : public QObject {
    Q_OBJECT

private slots:
    void aQueryBeforeTheHandOverConnectsWithTheEnvironmentsSettings()
    {
        QString title;
        QStringList companies;
        testsupport::OnNextModal([&](QWidget *modal) {
            title = modal->windowTitle();
            if (auto *combo = modal->findChild<QComboBox *>(QStringLiteral("cbEmpresa")))
                for (int i = 0; i < combo->count(); ++i)
                    companies << combo->itemText(i);
            modal->close();
        });
        try {
            // modal: the server's clock is read first, on the module's own connection
            reinterpret_cast<OpenFn>(dlsym(g_library, "Ex_F_RCurvaABC_Fornecedor"))(nullptr, 1);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QCOMPARE(title, QStringLiteral("Curva ABC de Fornecedores"));
        QVERIFY2(companies.contains(QStringLiteral("(  1) Empresa Um")), qPrintable(companies.join(u'|')));
        reinterpret_cast<LibExitFn>(dlsym(g_library, "LibExit"))();
    }
};

int main(int argc, char **argv)
{
    // Everything the module reads at load is in place before dlopen, as in a host's process.
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("hostdb"));
    qputenv("CURVAABC_ROLE_PASSWORD", "papel-de-teste");
    qputenv("CURVAABC_SERVER_NAME", folder.toUtf8());
    qputenv("CURVAABC_USER_NAME", "ORVIX");
    qputenv("CURVAABC_PASSWORD", "senha-de-teste");
    // no settings file of the person running the tests may take part
    qputenv("CURVAABC_SETTINGS", QDir(dir.path()).filePath(QStringLiteral("nenhum.ini")).toUtf8());
    if (!dir.isValid() || !CreateDatabase(folder))
        return 1;

    g_library = dlopen(CURVAABC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!g_library) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    TestLibraryStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_library_startup.moc"
