// The two window bases: the report parameter base's guarded preview and print, Enter as Tab
// on both bases, and Esc on the single-record base.

#include "forms/C_Form5.h"
#include "forms/C_Print_Form.h"
#include "platform/forms/Grids.h"

#include "platform/app/Application.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/hostdb/HostDatabase.h"

#include "TestSupport.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace {

// Windows are released through forms::Free rather than delete. FormPtr frees each window when its
// test's scope ends, so cleanup finds no top-level widget left.
struct FormDeleter {
    void operator()(forms::TForm *f) const { forms::Free(f); }
};
template <class T>
using FormPtr = std::unique_ptr<T, FormDeleter>;

// A report window whose actions the test supplies.
class ProbeWindow : public TF_Print_Form {
public:
    // Adds an edit named EdtCampo that can hold focus when a button is pressed. With
    // oneHandlerForBoth, B_Imprime's OnClick is pointed at the handler named B_VisualizaClick.
    // Both buttons then reach the same method, and only the recorded sender tells them apart.
    explicit ProbeWindow(bool oneHandlerForBoth = false)
    {
        Field = new forms::TEdit(this);
        Field->setObjectName(QStringLiteral("EdtCampo"));
        Field->setGeometry(10, 60, 100, 21);
        if (oneHandlerForBoth)
            B_Imprime->OnClick = Handler(QStringLiteral("B_VisualizaClick"));
    }
    void B_VisualizaClick(QObject *Sender) override { run(Sender); }
    void B_ImprimeClick(QObject *Sender) override { run(Sender); }

    forms::TEdit *Field;
    std::vector<QObject *> Senders;
    std::function<void(QObject *)> Action;

private:
    void run(QObject *Sender)
    {
        // The sender is recorded before the action runs, so a call still counts when the action
        // throws or aborts.
        Senders.push_back(Sender);
        if (Action)
            Action(Sender);
    }
};

void ShowActive(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// A small table for the data grid: two rows of three columns.
struct GridData {
    // The in-memory SQLite handle is owned here; the database object only receives it. Once
    // opened, the query reads the two rows through it, and the data source feeds them to a grid.
    sqlite3 *handle = nullptr;
    db::TDatabase database;
    db::TQuery query{QStringLiteral("Grid_Base")};
    forms::TDataSource source;
    GridData()
    {
        sqlite3_open(":memory:", &handle);
        database.SetDriverName(QStringLiteral("PLAIN"));
        database.SetDatabaseName(QStringLiteral("Grid_Base"));
        database.SetHandle(handle);
        query.SQL << QStringLiteral("select 1 as a, 2 as b, 3 as c union all select 4, 5, 6");
        query.Open();
        source.SetDataSet(&query);
    }
    // The query is closed and the handle detached before sqlite3_close, so nothing still points at
    // the closed handle.
    ~GridData()
    {
        query.Close();
        database.SetHandle(nullptr);
        sqlite3_close(handle);
    }
};

class KeyCounter : public QObject {
public:
    int enters = 0;
    // Counts each Return press that reaches the watched control and returns false, so the control
    // still handles the key. A count above zero means Enter was delivered to the control and not
    // taken by the window.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Return)
            ++enters;
        return false;
    }
};

} // namespace

class TestFormBases : public QObject {
    Q_OBJECT

    // The user's rights come from the host database on the shared connection.
    hostdb::HandlePtr m_host;
    db::TDatabase m_base;

    // Runs SQL on the host handle. On error it frees the message SQLite allocated and fails the
    // test with that text.
    void exec(const char *sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(m_host.get(), sql, nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(err);
            sqlite3_free(err);
            QFAIL(qPrintable(msg));
        }
    }

private slots:
    void initTestCase()
    {
        // The driver is registered before the host database is opened.
        hostdb::RegisterOracleDriver();
        m_host = hostdb::OpenMemoryHostDatabase();
        m_base.SetDatabaseName(QStringLiteral("Data_Base"));
        m_base.SetHandle(m_host.get());
    }
    void init() { testsupport::UseBrazilianLocale(); }
    void cleanup()
    {
        // Pending events run first, so windows closed or deleted late are gone before the count.
        app::Application()->ProcessMessages();
        QCOMPARE(QApplication::topLevelWidgets().size(), 0);
    }

    void buttonsFollowTheUsersRights_data()
    {
        QTest::addColumn<QString>("grant");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("printing granted for this window")
            << "INSERT INTO orvix.USUARIO_FORMULARIO VALUES ('ORVIX', 'F_PRINT_FORM', 'PRINT')" << true;
        QTest::newRow("no right for this window")
            << "INSERT INTO orvix.USUARIO_FORMULARIO VALUES ('ORVIX', 'F_OUTRA', 'PRINT')" << false;
    }

    void buttonsFollowTheUsersRights()
    {
        QFETCH(QString, grant);
        QFETCH(bool, enabled);
        // The rights table is emptied, then a single grant is added. The first row grants printing
        // to this window's name; the second grants it to another window, leaving this one none.
        // B_Sair stays enabled either way.
        exec("DELETE FROM orvix.USUARIO_FORMULARIO");
        exec(grant.toUtf8().constData());
        {
            FormPtr<ProbeWindow> w(forms::CreateForm<ProbeWindow>());
            ShowActive(w.get());
            QCOMPARE(w->B_Visualiza->isEnabled(), enabled);
            QCOMPARE(w->B_Imprime->isEnabled(), enabled);
            QVERIFY(w->B_Sair->isEnabled());
        }
        // Restores a wildcard grant for later tests, such as showEnablesTheButtons, whose window
        // name has no grant of its own. INSERT OR IGNORE keeps this from failing when the row
        // already exists. The inner block frees the window before this runs.
        exec("INSERT OR IGNORE INTO orvix.USUARIO_FORMULARIO VALUES ('ORVIX', '*', '*')");
    }

    void secondClickWhileRunningIsRefused_data()
    {
        QTest::addColumn<QString>("second");
        QTest::newRow("a second preview click") << "B_Visualiza";
        QTest::newRow("a print click during the preview") << "B_Imprime";
        QTest::newRow("Ctrl+P during the preview") << "{Ctrl+P}";
    }
    void secondClickWhileRunningIsRefused()
    {
        QFETCH(QString, second);
        testsupport::MessageRecorder messages;
        FormPtr<ProbeWindow> w(forms::CreateForm<ProbeWindow>());
        ShowActive(w.get());
        auto *secondButton = w->findChild<forms::TSpeedButton *>(second);
        bool fieldHadFocus = false;
        // The action runs inside the first preview click, while BotaoClicado is set. The zero
        // timer fires during the five event passes and delivers a click, or keys for "{Ctrl+P}",
        // where findChild finds no button. Senders stays at one, so the guard refused the second
        // press.
        w->Action = [&](QObject *) {
            QVERIFY(w->BotaoClicado);
            w->Field->setFocus();
            fieldHadFocus = w->Field->hasFocus();
            // The action processes events, and the user clicks again meanwhile.
            QTimer::singleShot(0, [&] {
                if (secondButton)
                    QTest::mouseClick(secondButton, Qt::LeftButton);
                else
                    testsupport::TypeKeys(w.get(), second);
            });
            for (int i = 0; i < 5; ++i)
                app::Application()->ProcessMessages();
            QCOMPARE(w->Senders.size(), size_t(1));
            QVERIFY(fieldHadFocus);
            // The refused click still took the focus from the field.
            QVERIFY(!w->Field->hasFocus());
        };
        QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
        QCOMPARE(w->Senders, std::vector<QObject *>{w->B_Visualiza});
        // Once the click returns the guard is released, and no message was shown for the refused
        // press.
        QVERIFY(!w->BotaoClicado);
        QCOMPARE(messages.texts(), QStringList());
    }

    void failedActionLeavesTheNextClickFree_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("an error is shown") << false << QStringList{"falhou"};
        QTest::newRow("the silent cancel shows nothing") << true << QStringList{};
    }
    void failedActionLeavesTheNextClickFree()
    {
        QFETCH(bool, silent);
        QFETCH(QStringList, shown);
        testsupport::MessageRecorder messages;
        FormPtr<ProbeWindow> w(forms::CreateForm<ProbeWindow>());
        ShowActive(w.get());
        w->Action = [&](QObject *) {
            // The action clears itself, so the second click only records its sender. In the silent
            // row app::Abort is called before the throw, and that row expects no message.
            w->Action = nullptr;
            if (silent)
                app::Abort();
            throw std::runtime_error("falhou");
        };
        QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
        QVERIFY(!w->BotaoClicado);
        QCOMPARE(messages.texts(), shown);
        // The second click reaches run, giving two senders, which shows the guard was released
        // after the exception.
        QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
        QCOMPARE(w->Senders.size(), size_t(2));
    }

    void oneHandlerTellsTheButtonsApart()
    {
        FormPtr<ProbeWindow> w(forms::CreateForm<ProbeWindow>(true));
        ShowActive(w.get());
        // Both presses go to B_VisualizaClick; the recorded order shows each press passes its own
        // button as Sender.
        QTest::mouseClick(w->B_Imprime, Qt::LeftButton);
        QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
        QCOMPARE(w->Senders, (std::vector<QObject *>{w->B_Imprime, w->B_Visualiza}));
    }

    void errorOnLeavingTheFieldEndsTheClick()
    {
        testsupport::MessageRecorder messages;
        FormPtr<ProbeWindow> w(forms::CreateForm<ProbeWindow>());
        ShowActive(w.get());
        // The press moves focus out of the field, whose OnExit throws. The click stops there: the
        // action never runs, the guard is released and the exception's text is shown.
        w->Field->OnExit = [](QObject *) { throw std::runtime_error("campo inválido"); };
        w->Field->setFocus();
        QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
        QVERIFY(w->Senders.empty());
        QVERIFY(!w->BotaoClicado);
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("campo inválido")});
    }

    void showEnablesTheButtons()
    {
        FormPtr<ProbeWindow> w(forms::CreateForm<ProbeWindow>());
        // This name has no grant of its own, yet showing still enables both disabled buttons.
        // B_Sair's click then hides the window.
        w->setObjectName(QStringLiteral("F_QualquerNome"));
        w->B_Visualiza->setEnabled(false);
        w->B_Imprime->setEnabled(false);
        ShowActive(w.get());
        QVERIFY(w->B_Visualiza->isEnabled());
        QVERIFY(w->B_Imprime->isEnabled());
        w->B_Sair->Click();
        QVERIFY(!w->isVisible());
    }

    void enterMovesToTheNextControl_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("startColumn");
        QTest::addColumn<bool>("focusMoves");
        QTest::addColumn<int>("columnAfter");
        QTest::addColumn<bool>("controlGetsEnter");

        // Both bases get the same rows except the memo. The single-record base leaves Enter to the
        // memo, which inserts a line break, while the report base moves focus on. In the data
        // grid, Enter stays in the grid and steps one column right, wrapping from column 2 to 0. A
        // table grid of another family moves on like an edit.
        for (const QString &base : {QStringLiteral("report"), QStringLiteral("single-record")}) {
            const bool single = base == QStringLiteral("single-record");
            const QByteArray b = base.toLatin1();
            QTest::newRow(b + ": edit moves on") << base << "edit" << 0 << true << 0 << false;
            QTest::newRow(b + ": data grid on its last column wraps to the first")
                << base << "grid" << 2 << false << 0 << true;
            QTest::newRow(b + ": data grid on another column steps right")
                << base << "grid" << 0 << false << 1 << true;
            QTest::newRow(b + ": a grid of another family moves on") << base << "table" << 0 << true << 0 << false;
            QTest::newRow(b + (single ? ": memo keeps the Enter" : ": memo moves on"))
                << base << "memo" << 0 << !single << 0 << single;
        }
    }
    void enterMovesToTheNextControl()
    {
        QFETCH(QString, base);
        QFETCH(QString, control);
        QFETCH(int, startColumn);
        QFETCH(bool, focusMoves);
        QFETCH(int, columnAfter);
        QFETCH(bool, controlGetsEnter);

        // The cast gives the conditional operator a common type, forms::TForm*.
        FormPtr<forms::TForm> form(base == QStringLiteral("report")
                                       ? static_cast<forms::TForm *>(forms::CreateForm<TF_Print_Form>())
                                       : forms::CreateForm<TF_Single_Form5>());
        form->SetClientSize(400, 260);
        GridData data;
        QWidget *first = nullptr;
        forms::TDBGrid *grid = nullptr;
        forms::TMemo *memo = nullptr;
        if (control == QStringLiteral("edit")) {
            first = new forms::TEdit(form.get());
        } else if (control == QStringLiteral("memo")) {
            first = memo = new forms::TMemo(form.get());
        } else if (control == QStringLiteral("grid")) {
            first = grid = new forms::TDBGrid(form.get());
            grid->SetDataSource(&data.source);
        } else {
            auto *table = new forms::TTableGrid(form.get());
            table->setRowCount(2);
            table->setColumnCount(3);
            first = table;
        }
        first->setGeometry(10, 50, 300, 120);
        auto *next = new forms::TEdit(form.get());
        next->setGeometry(10, 200, 100, 21);
        KeyCounter counter;
        // The filter is installed before showing, so no Enter reaches the control uncounted.
        first->installEventFilter(&counter);
        ShowActive(form.get());
        first->setFocus();
        if (grid)
            grid->SetSelectedIndex(startColumn);

        // The key goes to whatever widget holds focus, as a real key press would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        QCOMPARE(next->hasFocus(), focusMoves);
        QCOMPARE(counter.enters > 0, controlGetsEnter);
        if (grid) {
            QCOMPARE(grid->SelectedIndex(), columnAfter);
            // Enter on the last column must leave the grid's three columns unchanged.
            QCOMPARE(grid->ColumnCount(), 3);
        }
        if (memo)
            QCOMPARE(memo->toPlainText().contains(QChar(u'\n')), controlGetsEnter);
    }

    void escClosesTheSingleRecordWindow_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("from an edit") << "edit";
        QTest::newRow("from a memo") << "memo";
    }
    void escClosesTheSingleRecordWindow()
    {
        QFETCH(QString, control);
        FormPtr<TF_Single_Form5> w(forms::CreateForm<TF_Single_Form5>());
        QWidget *field = control == QStringLiteral("edit") ? static_cast<QWidget *>(new forms::TEdit(w.get()))
                                                          : new forms::TMemo(w.get());
        field->setGeometry(10, 50, 200, 60);
        bool pressed = false;
        // The callback runs once the window is shown modally. ShowModal then returns the modal
        // result that Esc set.
        testsupport::OnNextModal([&](QWidget *modal) {
            QCOMPARE(modal, w.get());
            field->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            pressed = true;
            // Only reached when Esc failed to close it: end the loop so the test can fail.
            QTimer::singleShot(200, w.get(), [&] { w->SetModalResult(99); });
        });
        const int result = w->ShowModal();
        QVERIFY(pressed);
        // A result of 99 from the fallback timer fails here, so only Esc's cancel passes.
        QCOMPARE(result, int(app::mrCancel));
    }

    // The context menu's entries and their shortcuts press the buttons, through the guard.
    void contextMenuEntriesPressTheButtons_data()
    {
        QTest::addColumn<QString>("how"); // keys typed in the field, or the entry chosen
        QTest::addColumn<QString>("disabled");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Ctrl+L previews") << "{Ctrl+L}" << "" << "B_Visualiza" << false;
        QTest::newRow("Ctrl+P prints") << "{Ctrl+P}" << "" << "B_Imprime" << false;
        QTest::newRow("Esc leaves") << "{Esc}" << "" << "" << true;
        QTest::newRow("the entry Visualiza") << "Visualiza1" << "" << "B_Visualiza" << false;
        QTest::newRow("the entry Imprime") << "Imprime1" << "" << "B_Imprime" << false;
        QTest::newRow("the entry Sair") << "Sair1" << "" << "" << true;
        QTest::newRow("Ctrl+L with the preview refused by the rights") << "{Ctrl+L}" << "B_Visualiza" << "" << false;
        QTest::newRow("the entry Imprime with printing refused") << "Imprime1" << "B_Imprime" << "" << false;
    }
    // Keys in braces are typed into the field; any other value names a menu item, which is
    // triggered directly. The window uses one handler for both buttons, so Senders shows which
    // button was pressed. A disabled button's shortcut or entry records nothing, and Esc and Sair
    // close the window.
    void contextMenuEntriesPressTheButtons()
    {
        QFETCH(QString, how);
        QFETCH(QString, disabled);
        QFETCH(QString, sender);
        QFETCH(bool, closes);
        FormPtr<ProbeWindow> w(forms::CreateForm<ProbeWindow>(true));
        ShowActive(w.get());
        if (!disabled.isEmpty())
            w->findChild<forms::TSpeedButton *>(disabled)->setEnabled(false);
        w->Field->setFocus();
        if (how.startsWith(u'{'))
            testsupport::TypeKeys(w->Field, how);
        else
            w->findChild<forms::TMenuItem *>(how)->trigger();
        std::vector<QObject *> expected;
        if (!sender.isEmpty())
            expected.push_back(w->findChild<forms::TSpeedButton *>(sender));
        QCOMPARE(w->Senders, expected);
        QCOMPARE(w->isVisible(), !closes);
        // A pressed button took the focus from the field first, as a click does.
        if (!closes)
            QCOMPARE(w->Field->hasFocus(), sender.isEmpty());
        QVERIFY(!w->BotaoClicado);
    }
};

QTEST_MAIN(TestFormBases)
#include "test_form_bases.moc"
