// The toolkit's form and controls: handlers bound by name, create and show events, key
// preview, context-menu shortcuts, modal results, focus moves by code and the data grid.

#include "platform/forms/Controls.h"
#include "platform/forms/DBTableView.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Grids.h"

#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include "TestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace {

// Lets unique_ptr end a form through forms::Free instead of delete, the same call
// destroyEventSeesTheWholeWindow uses to free a window at once.
struct FormDeleter {
    void operator()(forms::TForm *f) const { forms::Free(f); }
};

class BaseWindow : public forms::TForm {
public:
    // Handlers are registered by name as lambdas that call virtual members, so the override of the
    // most derived class runs when the event fires, even though the binding is made in this base
    // constructor.
    BaseWindow()
    {
        RegisterHandler(QStringLiteral("FormCreate"), [this](QObject *s) { FormCreate(s); });
        RegisterHandler(QStringLiteral("ButtonClick"), [this](QObject *s) { ButtonClick(s); });
        Button = new forms::TSpeedButton(this);
        // Handler looks up a name registered above; binding a name that has no registered callable
        // makes building the form fail, as unregisteredHandlerFailsWhenTheFormIsBuilt shows.
        Button->OnClick = Handler(QStringLiteral("ButtonClick"));
        OnCreate = Handler(QStringLiteral("FormCreate"));
    }
    // Log records the order in which create and click handlers ran.
    virtual void FormCreate(QObject *) { Log << QStringLiteral("base create"); }
    virtual void ButtonClick(QObject *) { Log << QStringLiteral("base click"); }
    forms::TSpeedButton *Button;
    QStringList Log;
};

class DerivedWindow : public BaseWindow {
public:
    // Extra is created in this constructor, after the base constructor has already bound OnCreate.
    DerivedWindow()
    {
        Extra = new forms::TEdit(this);
        Extra->setObjectName(QStringLiteral("Extra"));
    }
    // Reading Extra's name here passes only because the create event fires after the whole object,
    // derived part included, has been built.
    void FormCreate(QObject *s) override
    {
        BaseWindow::FormCreate(s);
        Log << QStringLiteral("derived create sees ") + Extra->objectName();
    }
    void ButtonClick(QObject *) override { Log << QStringLiteral("derived click"); }
    forms::TEdit *Extra;
};

// Shows the window, makes it the active window and waits until the platform reports it active, so
// keys sent afterwards reach its focused control.
void ShowActive(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

} // namespace

class TestForms : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Runs the pending events, deferred releases included, then requires that no top-level
        // widget is left; every test must free each window it created.
        app::Application()->ProcessMessages();
        QCOMPARE(QApplication::topLevelWidgets().size(), 0);
    }

    void mostDerivedHandlerTakesTheBasesPlace()
    {
        // Building through CreateForm fires the create event once: the base handler logs first,
        // then the override adds its line; the click then runs only the override.
        std::unique_ptr<DerivedWindow, FormDeleter> w(forms::CreateForm<DerivedWindow>());
        w->Button->Click();
        QCOMPARE(w->Log, (QStringList{"base create", "derived create sees Extra", "derived click"}));
        // Showing does not run the create event a second time.
        w->show();
        QCOMPARE(w->Log.size(), 3);
    }

    void destroyEventSeesTheWholeWindow_data()
    {
        QTest::addColumn<bool>("release");
        QTest::newRow("freed now") << false;
        QTest::newRow("released after the pending events") << true;
    }
    void destroyEventSeesTheWholeWindow()
    {
        QFETCH(bool, release);
        // The destroy handler reads a child of the derived part, so it must run while the window
        // is still whole, whether freed at once or released.
        auto *w = forms::CreateForm<DerivedWindow>();
        QString seen;
        w->OnDestroy = [&seen, w](QObject *) { seen = w->Extra->objectName(); };
        if (release) {
            // Release defers the destruction: nothing is seen until ProcessMessages runs the
            // pending events.
            w->Release();
            QVERIFY(seen.isEmpty());
            app::Application()->ProcessMessages();
        } else {
            forms::Free(w);
        }
        QCOMPARE(seen, QStringLiteral("Extra"));
    }

    void keyPreviewSeesKeysFirst_data()
    {
        QTest::addColumn<QString>("formAnswer");
        QTest::addColumn<QString>("fieldText");
        // An empty answer leaves the key alone, swallow clears it and any other answer replaces
        // the key with its first character; fieldText is what the edit ends up holding.
        QTest::newRow("a key the form leaves alone") << "" << "a";
        QTest::newRow("a key the form swallows") << "swallow" << "";
        QTest::newRow("a key the form replaces") << "b" << "b";
    }
    void keyPreviewSeesKeysFirst()
    {
        QFETCH(QString, formAnswer);
        QFETCH(QString, fieldText);
        std::unique_ptr<forms::TForm, FormDeleter> form(forms::CreateForm<forms::TForm>());
        auto *edit = new forms::TEdit(form.get());
        QStringList order;
        // With key preview on, the form's key handler sees each key press before the focused edit,
        // with the form as sender, and may change or clear the character.
        form->KeyPreview = true;
        form->OnKeyPress = [&](QObject *sender, QChar &key) {
            QCOMPARE(sender, form.get());
            order << QStringLiteral("form");
            if (formAnswer == QStringLiteral("swallow"))
                key = QChar();
            else if (!formAnswer.isEmpty())
                key = formAnswer.at(0);
        };
        edit->OnKeyPress = [&](QObject *, QChar &) { order << QStringLiteral("field"); };
        ShowActive(form.get());
        edit->setFocus();
        // Typing a into the edit: cleared by the form it types nothing, replaced by b it types b.
        QTest::keyClick(edit, Qt::Key_A, {}, 0);
        QCOMPARE(edit->text(), fieldText);
        QCOMPARE(order.first(), QStringLiteral("form"));
    }

    // The character each key press carries, with the text the X11 keyboard gives the key.
    void keyCarriesItsCharacter_data()
    {
        // Character -1 means KeyChar returns a null QChar; the event text alone does not decide,
        // since Delete's \x7f and the Ctrl combinations' control codes give no character, while
        // Ctrl+Alt with @ as text gives @.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("character"); // -1: none
        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("a digit") << int(Qt::Key_5) << none << "5" << int(u'5');
        QTest::newRow("Enter is carriage return") << int(Qt::Key_Return) << none << "\r" << 13;
        QTest::newRow("keypad Enter too") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << 13;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << "\b" << 8;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << none << "\x1b" << 27;
        QTest::newRow("Delete edits, it types nothing") << int(Qt::Key_Delete) << none << "\x7f" << -1;
        QTest::newRow("keypad Delete") << int(Qt::Key_Delete) << int(Qt::KeypadModifier) << "" << -1;
        QTest::newRow("Shift+Delete cuts") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << "\x7f" << -1;
        QTest::newRow("Ctrl+A selects all") << int(Qt::Key_A) << ctrl << "\x01" << -1;
        QTest::newRow("Ctrl+Z undoes") << int(Qt::Key_Z) << ctrl << "\x1a" << -1;
        QTest::newRow("Ctrl+C copies") << int(Qt::Key_C) << ctrl << "\x03" << -1;
        QTest::newRow("Ctrl+A as a test tool sends it") << int(Qt::Key_A) << ctrl << "a" << -1;
        QTest::newRow("AltGr reported as Ctrl+Alt types its character")
            << int(Qt::Key_Q) << int(Qt::ControlModifier | Qt::AltModifier) << "@" << int(u'@');
        QTest::newRow("an arrow") << int(Qt::Key_Left) << none << "" << -1;
    }
    void keyCarriesItsCharacter()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(int, character);
        // The event is built directly with the row's text, so no window or keyboard takes part;
        // KeyChar reads only this event.
        const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        const QChar ch = forms::KeyChar(&event);
        QCOMPARE(ch.isNull() ? -1 : int(ch.unicode()), character);
    }

    // Minimising a window that is shown modally, or its owner, keeps both modal showings: they
    // come back as they were, and only closing ends them.
    void minimisingKeepsTheModalShowings_data()
    {
        QTest::addColumn<QString>("minimised");
        QTest::newRow("the inner window minimised and restored") << "inner";
        QTest::newRow("the owner minimised under it and restored") << "owner";
    }
    // Runs two nested modal showings, the owner's and, inside its loop, the inner window's, and
    // minimises and restores the chosen window while both run.
    void minimisingKeepsTheModalShowings()
    {
        QFETCH(QString, minimised);
        std::unique_ptr<forms::TForm, FormDeleter> owner(forms::CreateForm<forms::TForm>());
        auto *ownerEdit = new forms::TEdit(owner.get());
        auto *inner = forms::CreateForm<forms::TForm>(owner.get());
        auto *innerEdit = new forms::TEdit(inner);
        int ownerShows = 0, innerShows = 0;
        // Each showing writes its count into its edit, so a restore counted as a new showing would
        // overwrite the typed text with mostrado 2.
        owner->OnShow = [&](QObject *) { ownerEdit->setText(QStringLiteral("mostrado %1").arg(++ownerShows)); };
        inner->OnShow = [&](QObject *) { innerEdit->setText(QStringLiteral("mostrado %1").arg(++innerShows)); };
        QStringList steps;
        int innerResult = -1;
        // Minimises then restores one window, letting the event loop handle each state change
        // before the next.
        auto cycle = [](forms::TForm *w) {
            w->setWindowState(w->windowState() | Qt::WindowMinimized);
            app::Application()->ProcessMessages();
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            app::Application()->ProcessMessages();
        };
        // Each step runs from the event loop of the window shown then: a loop that a minimise
        // ended would return before the next step.
        testsupport::OnNextModal([&](QWidget *) {
            ownerEdit->setText(QStringLiteral("digitado"));
            QTimer::singleShot(0, owner.get(), [&] {
                testsupport::OnNextModal([&](QWidget *) {
                    innerEdit->setText(QStringLiteral("digitado"));
                    cycle(minimised == QStringLiteral("inner") ? inner : owner.get());
                    // Twenty milliseconds after the cycle the inner window must still be modal and
                    // visible; only then is it ended with mrOk.
                    QTimer::singleShot(20, inner, [&] {
                        steps << (inner->Modal() && inner->isVisible() ? "inner still shown" : "inner ended");
                        inner->SetModalResult(app::mrOk);
                    });
                });
                // Returns after the inner window ends; the owner must still be shown modally at
                // that point, and it is ended with mrYes shortly after.
                innerResult = inner->ShowModal();
                steps << (owner->Modal() && owner->isVisible() ? "owner still shown" : "owner ended");
                QTimer::singleShot(20, owner.get(), [&] { owner->SetModalResult(app::mrYes); });
            });
        });
        // never hang the run
        QTimer::singleShot(8000, owner.get(), [&] { owner->SetModalResult(app::mrAbort); });
        // The owner returns mrYes only if every step ran; a stalled run ends through the timer
        // with mrAbort and fails here.
        QCOMPARE(owner->ShowModal(), int(app::mrYes));
        QCOMPARE(innerResult, int(app::mrOk));
        QCOMPARE(steps, (QStringList{"inner still shown", "owner still shown"}));
        // Restoring is no new showing: what was typed stays.
        QCOMPARE(ownerShows, 1);
        QCOMPARE(innerShows, 1);
        QCOMPARE(ownerEdit->text(), QStringLiteral("digitado"));
        QCOMPARE(innerEdit->text(), QStringLiteral("digitado"));
    }

    void menuShortcutsWorkFromAnyControl()
    {
        std::unique_ptr<forms::TForm, FormDeleter> form(forms::CreateForm<forms::TForm>());
        auto *menu = new forms::TPopupMenu(form.get());
        // Zoom answers Ctrl+Z and Sair answers Esc; Sair gets no click handler.
        auto *zoom = menu->AddItem(QStringLiteral("Zoom1"), QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z));
        menu->AddItem(QStringLiteral("Sair1"), QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape));
        // The menu belongs to the window, yet its shortcuts must fire while the edit has focus.
        form->SetPopupMenu(menu);
        int zooms = 0;
        zoom->OnClick = [&](QObject *sender) {
            QCOMPARE(sender, zoom);
            ++zooms;
        };
        auto *edit = new forms::TEdit(form.get());
        ShowActive(form.get());
        edit->setFocus();
        // The edit would take Ctrl+Z as undo; the window's menu comes first.
        QTest::keyClicks(edit, QStringLiteral("12"));
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(zooms, 1);
        // The edit still holds 12, so the undo the edit would do for Ctrl+Z did not run.
        QCOMPARE(edit->text(), QStringLiteral("12"));
        // An item without handler takes its key and does nothing: Esc does not close.
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(form->isVisible());
    }

    // A key goes to the nearest carrier of a menu with an enabled item for it, from the
    // focused control outwards; the window's own menu is the outermost carrier.
    void menuShortcutsResolveNearestCarrierFirst_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("item");
        // Layout: the window's menu has F3, Esc and Enter; the panel's has Enter; EditB inside the
        // panel has its own F3; Other, outside the panel, has Enter and a disabled F3; Plain has
        // no menu. F3 in EditB fires e-f3, while F3 in EditA finds nothing in the panel's menu and
        // reaches w-f3.
        QTest::newRow("Enter in a panel's edit: the panel's menu") << "EditA" << int(Qt::Key_Return) << "p-enter";
        QTest::newRow("F3 in a panel's edit: through to the window's menu") << "EditA" << int(Qt::Key_F3) << "w-f3";
        QTest::newRow("Esc in a panel's edit: the window's menu") << "EditA" << int(Qt::Key_Escape) << "w-esc";
        QTest::newRow("the edit's own menu is the nearest") << "EditB" << int(Qt::Key_F3) << "e-f3";
        QTest::newRow("a key the edit's menu lacks: the panel's") << "EditB" << int(Qt::Key_Return) << "p-enter";
        QTest::newRow("a control outside the panel: its own menu") << "Other" << int(Qt::Key_Return) << "g-enter";
        QTest::newRow("a disabled item lets the key go outwards") << "Other" << int(Qt::Key_F3) << "w-f3";
        QTest::newRow("a control without a carrier: the window's menu") << "Plain" << int(Qt::Key_Return) << "w-enter";
    }

    void menuShortcutsResolveNearestCarrierFirst()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(QString, item);
        std::unique_ptr<forms::TForm, FormDeleter> form(forms::CreateForm<forms::TForm>());
        QStringList clicked;
        // Builds a menu owned by the form with one item per name and key; each click appends the
        // item's name to clicked, the init-capture giving each handler its own copy of the name.
        auto menu = [&](const std::vector<std::pair<QString, int>> &items) {
            auto *m = new forms::TPopupMenu(form.get());
            for (const auto &[name, k] : items)
                m->AddItem(name, name, QKeySequence(k))->OnClick = [&clicked, name = name](QObject *) {
                    clicked << name;
                };
            return m;
        };
        form->SetPopupMenu(menu({{"w-f3", Qt::Key_F3}, {"w-esc", Qt::Key_Escape}, {"w-enter", Qt::Key_Return}}));
        auto *panel = new forms::TPanel(form.get());
        panel->setGeometry(0, 0, 200, 60);
        forms::SetPopupMenu(panel, menu({{"p-enter", Qt::Key_Return}}));
        auto *editA = new forms::TEdit(panel);
        editA->setObjectName(QStringLiteral("EditA"));
        auto *editB = new forms::TEdit(panel);
        editB->setObjectName(QStringLiteral("EditB"));
        editB->move(0, 30);
        forms::SetPopupMenu(editB, menu({{"e-f3", Qt::Key_F3}}));
        auto *other = new forms::TEdit(form.get());
        other->setObjectName(QStringLiteral("Other"));
        other->move(0, 70);
        forms::TPopupMenu *otherMenu = menu({{"g-enter", Qt::Key_Return}, {"g-f3", Qt::Key_F3}});
        // Items().back() is g-f3, disabled so that F3 in Other falls through to the window's menu.
        otherMenu->Items().back()->setEnabled(false);
        forms::SetPopupMenu(other, otherMenu);
        auto *plain = new forms::TEdit(form.get());
        plain->setObjectName(QStringLiteral("Plain"));
        plain->move(0, 100);
        ShowActive(form.get());
        // The data row names the control to focus by its object name.
        auto *target = form->findChild<QWidget *>(focus);
        target->setFocus();
        QTest::keyClick(target, static_cast<Qt::Key>(key));
        // Exactly one item must fire for each key.
        QCOMPARE(clicked, QStringList{item});
    }

    void gridReportsTitleClicksDoubleClicksAndKeys()
    {
        // Everything that uses the handle lives inside the inner block, so it is destroyed before
        // sqlite3_close.
        sqlite3 *handle = nullptr;
        sqlite3_open(":memory:", &handle);
        {
            db::TDatabase database;
            database.SetDriverName(QStringLiteral("PLAIN"));
            database.SetDatabaseName(QStringLiteral("Grid_Base"));
            database.SetHandle(handle);
            db::TQuery query(QStringLiteral("Grid_Base"));
            // A two-row result from literals; the in-memory database needs no table.
            query.SQL << QStringLiteral("select 1 as a, 'x' as b union all select 2, 'y'");
            std::unique_ptr<forms::TForm, FormDeleter> form(forms::CreateForm<forms::TForm>());
            forms::TDataSource source;
            source.SetDataSet(&query);
            auto *grid = new forms::TDBGrid(form.get());
            grid->resize(300, 200);
            grid->SetDataSource(&source);
            // Hot titles make a click on a column title reach OnTitleClick.
            grid->SetHotTitles(true);
            query.Open();
            // Record 1 is made current so the title click can be shown to leave it there.
            query.MoveTo(1);
            QList<int> titles;
            int doubleClicks = 0;
            QList<int> keys;
            grid->OnTitleClick = [&](int column) { titles << column; };
            grid->OnDblClick = [&](QObject *) { ++doubleClicks; };
            grid->OnKeyDown = [&](QObject *, int &key, Qt::KeyboardModifiers) { keys << key; };
            ShowActive(form.get());
            grid->setFocus();
            auto *header = grid->horizontalHeader();
            // Clicks five points inside the title of column 1, at mid height of the header.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
            QCOMPARE(titles, QList<int>{1});
            QCOMPARE(query.RecNo(), 1); // a title click leaves the current row alone
            const QRect cell = grid->visualRect(grid->Model()->index(0, 0));
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            QCOMPARE(doubleClicks, 1);
            // the form leaves Enter to the focused grid's own key-down
            QTest::keyClick(grid, Qt::Key_Return);
            QCOMPARE(keys, QList<int>{Qt::Key_Return});
            // The form, and the grid it owns, goes before the query is closed and the handle is
            // taken from the database.
            form.reset();
            query.Close();
            database.SetHandle(nullptr);
        }
        sqlite3_close(handle);
    }

    void gridKeepsHiddenFieldsAndShowsModuleFormats()
    {
        // The format settings are global: this test sets day-first dates and a comma separator and
        // resets them at the end so later tests start from defaults.
        app::ResetFormatSettings();
        app::FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        app::FormatSettings().DecimalSeparator = u',';
        sqlite3 *handle = nullptr;
        sqlite3_open(":memory:", &handle);
        // Creates and fills the table in one call; the two dates give the midnight and the timed
        // case.
        sqlite3_exec(handle,
                     "create table t (rowid_ text, d date, v real, n integer);"
                     "insert into t values ('a', '2025-01-05 00:00:00', 1.5, 7), ('b', '2025-02-01 13:45:00', 2, 8);",
                     nullptr, nullptr, nullptr);
        {
            db::TDatabase database;
            database.SetDriverName(QStringLiteral("PLAIN"));
            database.SetDatabaseName(QStringLiteral("Grid_Base"));
            database.SetHandle(handle);
            db::TQuery query(QStringLiteral("Grid_Base"));
            query.SQL << QStringLiteral("select rowid_ as ROWID, d, v, n from t");
            forms::TDataSource source;
            source.SetDataSet(&query);
            forms::TDBGrid grid;
            grid.SetDataSource(&source);
            // Hiding is set by field name before the query opens and matches the result's ROWID
            // despite the case, so column 0 is hidden once rows arrive.
            grid.SetFieldVisible(QStringLiteral("rowid"), false);
            query.Open();
            QVERIFY(!grid.ColumnVisible(0));
            QVERIFY(grid.ColumnVisible(1));
            while (grid.Model()->canFetchMore(QModelIndex()))
                grid.Model()->fetchMore(QModelIndex());
            auto text = [&](int row, int column) {
                return grid.Model()->data(grid.Model()->index(row, column), Qt::DisplayRole).toString();
            };
            // The midnight date shows without time, the timed one with seconds, 1.5 with the
            // comma, and the integer unchanged.
            QCOMPARE(text(0, 1), QStringLiteral("05/01/2025"));
            QCOMPARE(text(1, 1), QStringLiteral("01/02/2025 13:45:00"));
            QCOMPARE(text(0, 2), QStringLiteral("1,5"));
            QCOMPARE(text(0, 3), QStringLiteral("7"));
            // another result with the field elsewhere: still hidden after the reopen
            query.Close();
            // The field now sits at position 1 under RowId; the grid hides it there and shows d at
            // position 0.
            query.SQL = QStringList{QStringLiteral("select d, rowid_ as RowId from t")};
            query.Open();
            QVERIFY(grid.ColumnVisible(0));
            QVERIFY(!grid.ColumnVisible(1));
            query.Close();
            database.SetHandle(nullptr);
        }
        sqlite3_close(handle);
        app::ResetFormatSettings();
    }

    void modalResultEndsTheModalShowing_data()
    {
        // A set value of -1 stands for closing the window without a result, which ShowModal
        // reports as mrCancel.
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("returned");
        QTest::newRow("a result closes with it") << int(app::mrOk) << int(app::mrOk);
        QTest::newRow("closing counts as cancel") << -1 << int(app::mrCancel);
    }
    void modalResultEndsTheModalShowing()
    {
        QFETCH(int, set);
        QFETCH(int, returned);
        std::unique_ptr<forms::TForm, FormDeleter> form(forms::CreateForm<forms::TForm>());
        // Runs once the modal showing has started, then ends it.
        testsupport::OnNextModal([&](QWidget *) {
            if (set < 0)
                form->Close();
            else
                form->SetModalResult(set);
        });
        QCOMPARE(form->ShowModal(), returned);
    }

    void resultSetWhileShowingEndsTheModalShowingAtOnce_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("returned");
        QTest::newRow("the show event confirms") << int(app::mrOk) << int(app::mrOk);
        QTest::newRow("the show event closes") << -1 << int(app::mrCancel);
    }
    void resultSetWhileShowingEndsTheModalShowingAtOnce()
    {
        QFETCH(int, set);
        QFETCH(int, returned);
        bool watchdog = false;
        std::unique_ptr<forms::TForm, FormDeleter> form(forms::CreateForm<forms::TForm>());
        // The result is set, or the window closed, from inside the show event, before the modal
        // loop would otherwise wait for input.
        form->OnShow = [&](QObject *) {
            if (set < 0)
                form->Close();
            else
                form->SetModalResult(set);
        };
        int asked = 0;
        form->OnCloseQuery = [&](QObject *, bool &) { ++asked; };
        // Only a modal showing left running would meet the watchdog.
        QTimer::singleShot(3000, form.get(), [&] {
            watchdog = true;
            form->SetModalResult(app::mrAbort);
        });
        QCOMPARE(form->ShowModal(), returned);
        QVERIFY(!watchdog);
        QVERIFY(!form->isVisible());
        // The close query ran exactly once, and no modal widget remains active after ShowModal
        // returns.
        QCOMPARE(asked, 1);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void closeQueryCanKeepTheWindowOpen()
    {
        std::unique_ptr<forms::TForm, FormDeleter> form(forms::CreateForm<forms::TForm>());
        QList<int> asked;
        // The first close query refuses and the second allows; asked keeps the modal result each
        // one saw.
        form->OnCloseQuery = [&](QObject *sender, bool &canClose) {
            QCOMPARE(sender, form.get());
            asked << form->ModalResult();
            canClose = asked.size() > 1;
        };
        bool stayedOpen = false;
        testsupport::OnNextModal([&](QWidget *) {
            // Setting mrOk asks the close query, which refuses: the window stays visible and its
            // modal result goes back to mrNone.
            form->SetModalResult(app::mrOk);
            stayedOpen = form->isVisible() && form->ModalResult() == app::mrNone;
            // Closing then asks again, now with mrCancel, and is allowed, so ShowModal returns
            // mrCancel.
            form->Close();
        });
        QCOMPARE(form->ShowModal(), int(app::mrCancel));
        QVERIFY(stayedOpen);
        QCOMPARE(asked, (QList<int>{app::mrOk, app::mrCancel}));
    }

    void leaveErrorComesBackFromTheFocusMove()
    {
        testsupport::MessageRecorder messages;
        std::unique_ptr<forms::TForm, FormDeleter> form(forms::CreateForm<forms::TForm>());
        auto *edit = new forms::TEdit(form.get());
        auto *other = new forms::TEdit(form.get());
        // Leaving the first edit always throws.
        edit->OnExit = [](QObject *) { throw std::runtime_error("saída recusada"); };
        ShowActive(form.get());
        edit->setFocus();
        // Moving focus through SetActiveControl hands the exception to its caller and records no
        // message.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, form->SetActiveControl(nullptr));
        QVERIFY(messages.texts().isEmpty());
        // Moved by the user, the same error goes to the error event.
        edit->setFocus();
        other->setFocus();
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("saída recusada")});
    }

    void gridFetchesRowsOnDemand()
    {
        sqlite3 *handle = nullptr;
        sqlite3_open(":memory:", &handle);
        {
            db::TDatabase database;
            database.SetDriverName(QStringLiteral("PLAIN"));
            database.SetDatabaseName(QStringLiteral("Grid_Base"));
            database.SetHandle(handle);
            db::TQuery query(QStringLiteral("Grid_Base"));
            // A recursive query yields 5000 rows, i from 1 to 5000 and dobro twice i.
            query.SQL << QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000)")
                      << QStringLiteral("select i, i * 2 as dobro from n");
            forms::TDataSource source;
            source.SetDataSet(&query);
            forms::TDBGrid grid;
            grid.resize(300, 200);
            grid.SetDataSource(&source);
            query.Open();
            QCOMPARE(grid.ColumnCount(), 2);
            // After opening, the model holds fewer than all rows and can fetch more: rows arrive
            // in batches.
            QVERIFY(grid.Model()->rowCount() < 5000);
            QVERIFY(grid.Model()->canFetchMore(QModelIndex()));
            grid.SetSelectedIndex(1);
            QCOMPARE(grid.SelectedIndex(), 1);
            while (grid.Model()->canFetchMore(QModelIndex()))
                grid.Model()->fetchMore(QModelIndex());
            QCOMPARE(grid.Model()->rowCount(), 5000);
            // Row 4999 is i = 5000, so its dobro is 10000.
            QCOMPARE(grid.Model()->data(grid.Model()->index(4999, 1), Qt::DisplayRole).toInt(), 10000);
            // shown with its first column hidden, the grid still fills its view, and no more
            query.Close();
            grid.SetFieldVisible(QStringLiteral("i"), false);
            query.Open();
            grid.show();
            QVERIFY(QTest::qWaitForWindowExposed(&grid));
            QTRY_VERIFY(grid.Model()->rowCount() > 1);
            QTest::qWait(50);
            // After the view has filled and a short wait, the model must still hold far fewer than
            // all rows: showing fetches only enough to cover the view.
            QVERIFY(grid.Model()->rowCount() < 1000);
            const int before = grid.Model()->rowCount();
            grid.scrollToBottom();
            // Scrolling to the bottom must fetch further rows.
            QTRY_VERIFY(grid.Model()->rowCount() > before);
            grid.hide();
            query.Close();
            // Closing the query empties the model.
            QCOMPARE(grid.Model()->rowCount(), 0);
            database.SetHandle(nullptr);
        }
        sqlite3_close(handle);
    }

    // Both grids over one query: shown with their first column hidden they fill the view and
    // fetch no more, scrolling down fetches on, and the current row is the query's both ways.
    void gridsFetchWhatTheyShowAndFollowTheCurrentRow_data()
    {
        QTest::addColumn<bool>("tableView");
        QTest::newRow("data grid") << false;
        QTest::newRow("table view") << true;
    }
    void gridsFetchWhatTheyShowAndFollowTheCurrentRow()
    {
        QFETCH(bool, tableView);
        sqlite3 *handle = nullptr;
        sqlite3_open(":memory:", &handle);
        {
            db::TDatabase database;
            database.SetDriverName(QStringLiteral("PLAIN"));
            database.SetDatabaseName(QStringLiteral("Grid_Base"));
            database.SetHandle(handle);
            db::TQuery query(QStringLiteral("Grid_Base"));
            query.SQL << QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000)")
                      << QStringLiteral("select i, i * 2 as dobro from n");
            forms::TDataSource source;
            source.SetDataSet(&query);
            // Owns whichever grid is built; declared after the database and query, it is destroyed
            // before them.
            std::unique_ptr<QTableView> view;
            if (tableView) {
                auto *table = new forms::TDBTableView;
                // The table view binds upper-case names to the lowercase result fields and hides
                // column 0, matching the data grid's hidden i.
                table->CreateColumn(QStringLiteral("ColI"))->SetFieldName(QStringLiteral("I"));
                table->CreateColumn(QStringLiteral("ColDobro"))->SetFieldName(QStringLiteral("DOBRO"));
                table->Columns(0)->SetVisible(false);
                table->SetDataSource(&source);
                view.reset(table);
            } else {
                auto *grid = new forms::TDBGrid;
                grid->SetFieldVisible(QStringLiteral("i"), false);
                grid->SetDataSource(&source);
                view.reset(grid);
            }
            QAbstractItemModel *model = view->model();
            // taller than one batch of rows
            view->resize(300, 2000);
            query.Open();
            view->show();
            QVERIFY(QTest::qWaitForWindowExposed(view.get()));
            // True once the last fetched row's dobro cell lies outside the viewport, meaning the
            // rows fetched so far cover the whole view.
            auto filled = [&] {
                const int last = model->rowCount() - 1;
                return last >= 0 && !view->viewport()->rect().contains(view->visualRect(model->index(last, 1)));
            };
            QTRY_VERIFY(filled());
            QTest::qWait(50);
            QVERIFY(model->rowCount() < 1000);
            // Shrinking the view leaves rows below it, so scrolling to the bottom must fetch more.
            view->resize(300, 200);
            const int before = model->rowCount();
            view->scrollToBottom();
            QTRY_VERIFY(model->rowCount() > before);
            // The current row follows both ways: moving the query to record 7 makes row 7 current,
            // and choosing row 3 in the view makes RecNo 3.
            query.MoveTo(7);
            QCOMPARE(view->currentIndex().row(), 7);
            view->setCurrentIndex(model->index(3, 1));
            QCOMPARE(query.RecNo(), 3);
            view->hide();
            query.Close();
            QCOMPARE(model->rowCount(), 0);
            database.SetHandle(nullptr);
        }
        sqlite3_close(handle);
    }

    // A layout that binds a name no class of the window registered fails while the window is
    // built: the create event does not run and the window is freed.
    void unregisteredHandlerFailsWhenTheFormIsBuilt_data()
    {
        QTest::addColumn<bool>("registeredEmpty");
        QTest::newRow("never registered") << false;
        QTest::newRow("registered without a callable") << true;
    }
    void unregisteredHandlerFailsWhenTheFormIsBuilt()
    {
        QFETCH(bool, registeredEmpty);
        // Registers FormCreate but binds FormShow, which is either never registered or registered
        // with a null callable; both cases must fail the same way.
        struct Window : forms::TForm {
            Window(bool &created, bool registeredEmpty)
            {
                setObjectName(QStringLiteral("F_Janela"));
                RegisterHandler(QStringLiteral("FormCreate"), [&created](QObject *) { created = true; });
                if (registeredEmpty)
                    RegisterHandler(QStringLiteral("FormShow"), nullptr);
                OnCreate = Handler(QStringLiteral("FormCreate"));
                OnShow = Handler(QStringLiteral("FormShow"));
            }
        };
        bool created = false;
        QString error;
        try {
            forms::CreateForm<Window>(created, registeredEmpty);
        } catch (const std::logic_error &e) {
            error = QString::fromUtf8(e.what());
        }
        // The error, reaching CreateForm's caller as std::logic_error, names the form by its
        // object name and the missing handler.
        QCOMPARE(error, QStringLiteral("form F_Janela binds the handler FormShow, which is not registered"));
        // The create event never ran.
        QVERIFY(!created);
    }

    void dockedControlsFillTheirParent()
    {
        // In a 200 by 100 parent, top keeps its height of 30 at the top and bottom its height of 3
        // at y = 100 - 3 = 97, both stretched to the full width, and the client takes the rest,
        // from y 30 with height 100 - 30 - 3 = 67.
        QWidget parent;
        parent.resize(200, 100);
        auto *top = new QWidget(&parent);
        top->resize(10, 30);
        auto *bottom = new QWidget(&parent);
        bottom->resize(10, 3);
        auto *client = new QWidget(&parent);
        forms::SetAlign(top, forms::TAlign::alTop);
        forms::SetAlign(bottom, forms::TAlign::alBottom);
        forms::SetAlign(client, forms::TAlign::alClient);
        forms::ArrangeAligned(&parent);
        QCOMPARE(top->geometry(), QRect(0, 0, 200, 30));
        QCOMPARE(bottom->geometry(), QRect(0, 97, 200, 3));
        QCOMPARE(client->geometry(), QRect(0, 30, 200, 67));
    }
};

QTEST_MAIN(TestForms)
#include "test_forms.moc"
