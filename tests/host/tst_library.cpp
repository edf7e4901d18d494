// The module as a host sees it: loaded with dlopen into a process without a Qt application,
// driven through its three C entry points only.

#include "platform/hostdb/HostDatabase.h"

#include "TestSupport.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QProcess>
#include <QtTest>

#include <sqlite3.h>

#include <dlfcn.h>

#include <exception>

namespace {

using DBSyncFn = void (*)(void *, void *, void *);
using OpenFn = void (*)(void *, int);
using LibExitFn = void (*)();

void *g_library = nullptr;

template <class F>
F Entry(const char *name)
{
    return reinterpret_cast<F>(dlsym(g_library, name));
}

int ReportWindowCount()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QStringLiteral("Curva ABC de Fornecedores"))
            ++n;
    return n;
}

void Exec(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString message = QString::fromUtf8(err ? err : "?");
        sqlite3_free(err);
        QFAIL(qPrintable(message));
    }
}

} // namespace

class TestLibrary : public QObject {
    Q_OBJECT

    hostdb::HandlePtr m_db;

private slots:
    void init()
    {
        m_db = hostdb::OpenMemoryHostDatabase(QStringLiteral("ORVIX"));
        Exec(m_db.get(), "INSERT INTO orvix.ORVIX_SESSION (NAME, C_VALUE, N_VALUE) VALUES "
                         "('*BDE*LANGUAGE', '1', 1), ('*BDE*DEFAULT COMPANY', '1', 2)");
    }

    void cleanup() { m_db.reset(); }

    void theModuleMadeItsOwnApplication()
    {
        QVERIFY(qobject_cast<QApplication *>(QCoreApplication::instance()));
        // so that a host's GLib main loop drives the module's modeless windows
        QVERIFY(QCoreApplication::eventDispatcher()->inherits("QEventDispatcherGlib"));
    }

    void exportsExactlyTheThreeEntryPoints()
    {
        QProcess nm;
        nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                        QStringLiteral(CURVAABC_LIBRARY)});
        if (!nm.waitForFinished())
            QSKIP("nm is not available");
        QStringList names;
        for (const QString &line : QString::fromLatin1(nm.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
            names << line.section(u' ', -1);
        names.sort();
        QCOMPARE(names, (QStringList{"DBSync", "Ex_F_RCurvaABC_Fornecedor", "LibExit"}));
    }

    void aHostDrivesTheEntryPoints()
    {
        Entry<DBSyncFn>("DBSync")(nullptr, m_db.get(), nullptr);
        int seen = 0;
        testsupport::OnNextModal([&](QWidget *modal) {
            seen = ReportWindowCount();
            QCOMPARE(modal->windowTitle(), QStringLiteral("Curva ABC de Fornecedores"));
            modal->close();
        });
        Entry<OpenFn>("Ex_F_RCurvaABC_Fornecedor")(nullptr, 1);
        QCOMPARE(seen, 1);
        QCOMPARE(ReportWindowCount(), 0);

        // flag 256: only the low 8 bits count, so modeless
        Entry<OpenFn>("Ex_F_RCurvaABC_Fornecedor")(nullptr, 256);
        Entry<OpenFn>("Ex_F_RCurvaABC_Fornecedor")(nullptr, 256);
        QCOMPARE(ReportWindowCount(), 2);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->windowTitle() == QStringLiteral("Curva ABC de Fornecedores"))
                w->close();
    }

    void theClockWarningShowsInsteadOfTheWindow()
    {
        Entry<DBSyncFn>("DBSync")(nullptr, m_db.get(), nullptr);
        Exec(m_db.get(), "INSERT OR REPLACE INTO temp.ORVIX_SESSAO (NOME, VALOR) VALUES ('SYSDATE', '2001-01-01 00:00:00')");
        QString warning;
        testsupport::OnNextModal([&](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                warning = box->text();
            modal->close();
        });
        const int before = ReportWindowCount();
        Entry<OpenFn>("Ex_F_RCurvaABC_Fornecedor")(nullptr, 1);
        QCOMPARE(warning, QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
        QCOMPARE(ReportWindowCount(), before);
    }

    void anErrorReachesTheHostAsAStdException()
    {
        // a connection without the session table: the hand-over cannot read its rows
        sqlite3 *bare = nullptr;
        QCOMPARE(sqlite3_open(":memory:", &bare), SQLITE_OK);
        bool caught = false;
        try {
            Entry<DBSyncFn>("DBSync")(nullptr, bare, nullptr);
        } catch (const std::exception &e) {
            caught = QString::fromUtf8(e.what()).contains(QStringLiteral("orvix"), Qt::CaseInsensitive);
        }
        sqlite3_close(bare);
        QVERIFY(caught);
    }

    void releaseClosesAndFreesTheOpenWindows()
    {
        Entry<DBSyncFn>("DBSync")(nullptr, m_db.get(), nullptr);
        Entry<OpenFn>("Ex_F_RCurvaABC_Fornecedor")(nullptr, 0);
        Entry<OpenFn>("Ex_F_RCurvaABC_Fornecedor")(nullptr, 0);
        QVERIFY(ReportWindowCount() >= 2);
        Entry<LibExitFn>("LibExit")();
        QCOMPARE(ReportWindowCount(), 0);

        // the module starts anew on the next hand-over, and its windows work
        Entry<DBSyncFn>("DBSync")(nullptr, m_db.get(), nullptr);
        int companies = 0;
        testsupport::OnNextModal([&](QWidget *modal) {
            if (auto *combo = modal->findChild<QComboBox *>(QStringLiteral("cbEmpresa")))
                companies = combo->count();
            modal->close();
        });
        Entry<OpenFn>("Ex_F_RCurvaABC_Fornecedor")(nullptr, 1);
        QVERIFY(companies > 0);
        QCOMPARE(ReportWindowCount(), 0);
    }

    void releaseTwiceThenLoadAgain()
    {
        Entry<DBSyncFn>("DBSync")(nullptr, m_db.get(), nullptr);
        Entry<LibExitFn>("LibExit")();
        Entry<LibExitFn>("LibExit")();
        QCOMPARE(dlclose(g_library), 0);

        g_library = dlopen(CURVAABC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        QVERIFY(g_library);
        Entry<DBSyncFn>("DBSync")(nullptr, m_db.get(), nullptr);
        testsupport::OnNextModal([](QWidget *modal) { modal->close(); });
        Entry<OpenFn>("Ex_F_RCurvaABC_Fornecedor")(nullptr, 1);
        Entry<LibExitFn>("LibExit")();
        // the routines the window ran keep no statement behind: the host closes its connection
        QCOMPARE(sqlite3_close(m_db.release()), SQLITE_OK);
    }
};

int main(int argc, char **argv)
{
    g_library = dlopen(CURVAABC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!g_library) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    TestLibrary test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_library.moc"
