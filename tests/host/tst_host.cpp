/*
 * Exercises the module's host entry points on a host database fixture: Startup creating the shared
 * objects, DBSync attaching the host's connection and turning its "*BDE*" session rows into
 * database parameters, the clock check made before a modal report opening, modeless openings, and
 * LibExit releasing everything. Each test starts from init, which sets a short date format, runs
 * Startup and opens a fresh fixture. cleanup clears any local clock, releases the module, deletes
 * leftover report windows and closes the fixture, in that order. cleanup calls LibExit even after
 * tests that already released, which libExitTwice shows does nothing the second time.
 */
#include "platform/app/Application.h"
#include "platform/app/FormatSettings.h"
#include "data/U_Datamodule_Library.h"
#include "data/U_ORVIX.h"
#include "errors/U_Erro.h"
#include "platform/db/Query.h"
#include "host/CurvaABC.h"
#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/C_PesquisaGlobal5Report.h"

#include "../data/HostDbFixture.h"
#include "TestSupport.h"

#include <QApplication>
#include <QtTest>

#include <memory>

namespace {

// One session row for the fixture. Rows are read by ascending order, so with two rows of one name
// the lower order comes first and wins.
struct Row {
    QString name;
    QString value;
    double order;
};

// Searches all widgets rather than only top-level ones, so report windows parented to the
// application's handle are found as well.
QList<QWidget *> ReportWindows()
{
    QList<QWidget *> found;
    for (QWidget *w : QApplication::allWidgets())
        if (w->isWindow() && w->windowTitle() == QStringLiteral("Curva ABC de Fornecedores"))
            found << w;
    return found;
}

} // namespace

// Lets QList<Row> serve as a column in dbSync_data.
Q_DECLARE_METATYPE(QList<Row>)

class TestHost : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::HostDb> m_db;

private slots:
    void init()
    {
        // A format other than Startup's own, so startupCreatesTheSharedObjectsUnconnected can see
        // Startup set "dd/mm/yyyy".
        app::FormatSettings().ShortDateFormat = QStringLiteral("yyyy-mm-dd");
        host::Startup();
        m_db = std::make_unique<fixture::HostDb>();
    }

    void cleanup()
    {
        // Cleared first so the next test reads the real local clock. The fixture is reset last so
        // the host's connection outlives the module's release.
        host::SetLocalClock(nullptr);
        host::LibExit();
        for (QWidget *w : ReportWindows())
            delete w;
        m_db.reset();
    }

    void startupCreatesTheSharedObjectsUnconnected()
    {
        QVERIFY(F_Erro && DataModule_Library);
        QCOMPARE(F_Erro->parentWidget(), app::Application()->Handle());
        QVERIFY(!F_Erro->isVisible());
        QCOMPARE(DataModule_Library->parent(), app::Application());
        QVERIFY(!DataModule_Library->Database1->Connected());
        QCOMPARE(app::FormatSettings().ShortDateFormat, QStringLiteral("dd/mm/yyyy"));
    }

    // The search dialogs come first, then the error dialog and the data module; release
    // frees them in the same order, and a second release finds nothing.
    void sharedObjectsAreCreatedAndFreedInOrder()
    {
        // Released first so that the Startup below creates every shared object again while the
        // filter is watching.
        host::LibExit();
        QObjectList criados;
        struct Observador : QObject {
            QObjectList *lista;
            // Records each child as it is added and returns false so no event is swallowed.
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::ChildAdded)
                    *lista << static_cast<QChildEvent *>(e)->child();
                return false;
            }
        } observador;
        observador.lista = &criados;
        // Filtering both objects is needed: the windows are children of the handle, while the data
        // module is a child of the application.
        app::Application()->Handle()->installEventFilter(&observador);
        app::Application()->installEventFilter(&observador);
        host::Startup();
        app::Application()->Handle()->removeEventFilter(&observador);
        app::Application()->removeEventFilter(&observador);
        const QObjectList compartilhados{F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5, F_PesquisaGlobal5Report, F_Erro,
                                         DataModule_Library};
        QObjectList ordem;
        // A child can be reported more than once, so only its first appearance sets its place in
        // the order.
        for (QObject *o : criados)
            if (compartilhados.contains(o) && !ordem.contains(o))
                ordem << o;
        QCOMPARE(ordem, compartilhados);
        for (QObject *o : compartilhados) {
            auto *janela = qobject_cast<QWidget *>(o);
            QVERIFY(!janela || (!janela->isVisible() && janela->parentWidget() == app::Application()->Handle()));
        }

        QStringList liberados;
        for (QObject *o : compartilhados)
            connect(o, &QObject::destroyed, this, [&liberados, nome = o->objectName()] { liberados << nome; });
        host::LibExit();
        QCOMPARE(liberados, QStringList({"F_PesquisaGlobal", "F_PesquisaGlobal2", "F_PesquisaGlobal5", "F_PesquisaGlobal5Report", "F_Erro",
                                         "DataModule_Library"}));
        QVERIFY(!F_PesquisaGlobal && !F_PesquisaGlobal2 && !F_PesquisaGlobal5 && !F_PesquisaGlobal5Report);
        // The second release must free nothing, so the count of destroyed objects stays at 6.
        host::LibExit();
        QCOMPARE(liberados.size(), 6);
        // Leaves the module started again, as init left it.
        host::Startup();
    }

    void dbSync_data()
    {
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("defaultCompany");

        // With no rows, the list is empty, the language stays 1 and there is no default company.
        QTest::newRow("no rows: an empty list and language 1") << QList<Row>{} << QStringList{} << 1 << "";
        QTest::newRow("language 3, other rows left alone")
            << QList<Row>{{"*BDE*LANGUAGE", "3", 1}, {"OUTRO", "x", 0}} << QStringList{"LANGUAGE=3"} << 3 << "";
        // The prefix is removed wherever it appears, so "*BDE*DEFAULT *BDE*COMPANY" with value 4
        // becomes "DEFAULT COMPANY=4" and sets the default company.
        QTest::newRow("*BDE* twice in one name")
            << QList<Row>{{"*BDE*DEFAULT *BDE*COMPANY", "4", 1}} << QStringList{"DEFAULT COMPANY=4"} << 1 << "4";
        // The row with order 2 is listed first ("language=3"), and its value 3 becomes the active
        // language.
        QTest::newRow("two rows with the same name: the lower order counts")
            << QList<Row>{{"*BDE*LANGUAGE", "2", 5}, {"*BDE*language", "3", 2}}
            << QStringList{"language=3", "LANGUAGE=2"} << 3 << "";
        QTest::newRow("an equals sign inside a value")
            << QList<Row>{{"*BDE*PASSWORD", "a=b=c", 1}, {"*BDE*DEFAULT COMPANY", "", 2}}
            << QStringList{"PASSWORD=a=b=c", "DEFAULT COMPANY="} << 1 << "";
        // "2,5" is kept in the list as text, but the language falls back to 1.
        QTest::newRow("a language that is not an integer") << QList<Row>{{"*BDE*LANGUAGE", "2,5", 1}}
                                                           << QStringList{"LANGUAGE=2,5"} << 1 << "";
    }

    void dbSync()
    {
        QFETCH(QList<Row>, rows);
        QFETCH(QStringList, params);
        QFETCH(int, language);
        QFETCH(QString, defaultCompany);
        for (const Row &r : rows)
            m_db->addSessionRow(r.name, r.value, r.order);

        // Records the statements run on the fixture's handle during DBSync.
        fixture::StatementTrace trace(m_db->get());
        host::DBSync(m_db->get());

        db::TDatabase &database = *DataModule_Library->Database1;
        QCOMPARE(database.Params(), params);
        QCOMPARE(database.Handle(), m_db->get());
        // The module works on the host's handle without owning it.
        QVERIFY(!database.OwnsHandle());
        QCOMPARE(DataModule_Library->siLangDispatcher_Main.ActiveLanguage, language);
        QCOMPARE(database.ParamByName(QStringLiteral("DEFAULT COMPANY")), defaultCompany);
        // Every "*BDE*" row is removed from the session table once read. For the "language 3"
        // case, two rows with one "*BDE*" row leave a count of 1.
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT count(*) FROM orvix.ORVIX_SESSION WHERE NAME LIKE '*BDE*%'")),
                 QVariant(QStringLiteral("0")));
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT count(*) FROM orvix.ORVIX_SESSION")),
                 QVariant(QString::number(rows.size() - std::count_if(rows.begin(), rows.end(), [](const Row &r) {
                                              return r.name.startsWith(QStringLiteral("*BDE*"));
                                          }))));
        // attaching the host's connection runs none of the after-connect statements
        QVERIFY(trace.statements.filter(QStringLiteral("ROLE"), Qt::CaseInsensitive).isEmpty());
        QVERIFY(trace.statements.filter(QStringLiteral("SET_EMPRESA"), Qt::CaseInsensitive).isEmpty());
    }

    // A second DBSync, with no rows left, must clear the parameter list, reset the language to 1
    // and close datasets opened after the first.
    void aSecondDBSyncEmptiesTheListAndClosesTheDatasets()
    {
        m_db->addSessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 1);
        host::DBSync(m_db->get());
        db::TQuery companies;
        companies.SQL << QStringLiteral("select CODIGO_EMPRESA from ORVIX_FIS.EMPRESA");
        companies.Open();
        QVERIFY(companies.Active());

        host::DBSync(m_db->get());
        QVERIFY(!companies.Active());
        QVERIFY(DataModule_Library->Database1->Params().isEmpty());
        QCOMPARE(DataModule_Library->siLangDispatcher_Main.ActiveLanguage, 1);
    }

    void aFailingReadReachesTheHost()
    {
        m_db->exec(QStringLiteral("DROP TABLE orvix.ORVIX_SESSION"));
        // With the session table dropped the read fails, and the exception reaches the caller
        // instead of being swallowed.
        QVERIFY_THROWS_EXCEPTION(std::exception, host::DBSync(m_db->get()));
        // still attached, with the design-time list
        QCOMPARE(DataModule_Library->Database1->Handle(), m_db->get());
        QCOMPARE(DataModule_Library->Database1->Params(), TDataModule_Library::DesignTimeParams());
    }

    void clockCheck_data()
    {
        QTest::addColumn<int>("localMinusServerSeconds");
        QTest::addColumn<bool>("opens");
        // The limit is inclusive: a difference of exactly 10800 seconds opens the report, while
        // 10801 seconds shows the warning.
        QTest::newRow("local clock exactly three hours ahead") << 3 * 3600 << true;
        QTest::newRow("local clock exactly three hours behind") << -3 * 3600 << true;
        QTest::newRow("three hours and one second ahead") << 3 * 3600 + 1 << false;
        QTest::newRow("three hours and one second behind") << -(3 * 3600 + 1) << false;
    }

    void clockCheck()
    {
        QFETCH(int, localMinusServerSeconds);
        QFETCH(bool, opens);
        host::DBSync(m_db->get());
        const QDateTime server(QDate(2025, 6, 30), QTime(22, 30, 0));
        m_db->pinServerClock(server);
        // The local clock returns the pinned server time shifted by the row's offset.
        host::SetLocalClock([=] { return server.addSecs(localMinusServerSeconds); });

        testsupport::MessageRecorder boxes;
        bool shown = false;
        // Records whether the report window is what came up as a modal, then closes it so the call
        // below returns.
        testsupport::OnNextModal([&](QWidget *modal) {
            shown = modal->windowTitle() == QStringLiteral("Curva ABC de Fornecedores");
            modal->close();
        }, 2000);
        // Argument 1 is the modal opening, the only one that checks the clock.
        host::Ex_F_RCurvaABC_Fornecedor(1);

        QCOMPARE(shown, opens);
        QCOMPARE(boxes.texts(), opens ? QStringList() : QStringList{host::kAvisoRelogio});
        if (!opens)
            QCOMPARE(boxes.messages.front().type, app::TMsgDlgType::mtWarning);
        // freed in both cases
        QVERIFY(host::F_RCurvaABC_Fornecedor.isNull());
        QVERIFY(ReportWindows().isEmpty());
    }

    void modelessOpeningsMakeNoClockCheck()
    {
        host::DBSync(m_db->get());
        // The server clock is pinned years away, so any clock check would show a warning. An empty
        // message list proves none was made.
        m_db->pinServerClock(QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
        testsupport::MessageRecorder boxes;
        // Openings with 256 and 0 each create a new visible, non-modal window, and the global
        // pointer moves to the newest one.
        host::Ex_F_RCurvaABC_Fornecedor(256);
        QWidget *first = host::F_RCurvaABC_Fornecedor;
        host::Ex_F_RCurvaABC_Fornecedor(0);
        QVERIFY(boxes.messages.empty());
        QCOMPARE(ReportWindows().size(), 2);
        QVERIFY(host::F_RCurvaABC_Fornecedor != first);
        QVERIFY(first->isVisible() && host::F_RCurvaABC_Fornecedor->isVisible());
        QVERIFY(!first->isModal());
        // they stay with the application object until release, which closes and frees them
        QCOMPARE(first->parentWidget(), app::Application()->Handle());
        host::LibExit();
        QCOMPARE(ReportWindows().size(), 0);
    }

    void aFailingServerClockReachesTheHost()
    {
        host::DBSync(m_db->get());
        // Pins SYSDATE to text that is not a date, so reading the server clock fails and the
        // exception reaches the caller.
        m_db->exec(QStringLiteral("INSERT OR REPLACE INTO temp.ORVIX_SESSAO (NOME, VALOR) VALUES ('SYSDATE', 'ontem')"));
        QVERIFY_THROWS_EXCEPTION(std::exception, host::Ex_F_RCurvaABC_Fornecedor(1));
    }

    void libExitTwice()
    {
        host::DBSync(m_db->get());
        host::LibExit();
        QVERIFY(!DataModule_Library);
        QVERIFY(!F_Erro);
        // the host's connection is let go, not closed
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT 1")), QVariant(QStringLiteral("1")));
        host::LibExit();
        QVERIFY(!DataModule_Library);
    }
};

QTEST_MAIN(TestHost)
#include "tst_host.moc"
