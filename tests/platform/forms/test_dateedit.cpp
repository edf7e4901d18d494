// The masked date entry as a user types into it: keystroke sequences against the date that
// results, or the refusal on leaving (message naming the field, focus back in the field).

#include "platform/forms/Controls.h"
#include "platform/forms/DateEdit.h"
#include "platform/forms/Forms.h"

#include "platform/app/Application.h"

#include "TestSupport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

// A parameter window in miniature: an edit before the date, the date, an edit after it;
// Enter moves to the next field as in the module's parameter windows.
class Window : public forms::TForm {
public:
    // KeyPreview lets the form's OnKeyPress see each key before the focused field; the three
    // fields sit 30 pixels apart.
    Window()
    {
        KeyPreview = true;
        Before = new forms::TEdit(this);
        Before->setObjectName(QStringLiteral("Before"));
        Before->setGeometry(10, 10, 100, 21);
        Date = new forms::TDateEdit(this);
        Date->setObjectName(QStringLiteral("EdtDataInicial"));
        // The refusal messages quote this name.
        Date->DisplayName = QStringLiteral("Período Aprovação (data inicial)");
        Date->setGeometry(10, 40, 105, 21);
        After = new forms::TEdit(this);
        After->setObjectName(QStringLiteral("After"));
        After->setGeometry(10, 70, 100, 21);
        // Enter (character 13) is cleared so the focused field does not also act on it, and focus
        // moves to the next field.
        OnKeyPress = [this](QObject *, QChar &key) {
            if (key == QChar(13)) {
                key = QChar();
                SelectNext();
            }
        };
        resize(200, 120);
    }
    forms::TEdit *Before;
    forms::TDateEdit *Date;
    forms::TEdit *After;
};

// Forms are released through forms::Free, not delete; cleanup then checks that no top-level window
// is left.
struct FormDeleter {
    void operator()(forms::TForm *f) const { forms::Free(f); }
};

// Plays a sequence: plain characters are typed; {Tab}, {Enter}, {KeypadEnter}, {Bksp}, {Del},
// {Home}, {End}, {Left}, {Right} press those keys; {Click} clicks at the field's left edge,
// {ClickEnd} into its empty right part, {ClickAt:n} where the caret lands after n characters;
// {Paste:text} pastes text with Ctrl+V.
void Play(Window &w, const QString &sequence)
{
    // Group 1 is a key name, group 2 an optional argument after ':' (spaces kept, as in {Paste:
    // 2025-12-31 }), and group 3 any other single character.
    static const QRegularExpression token(QStringLiteral("\\{([A-Za-z]+)(?::([^}]*))?\\}|(.)"));
    auto it = token.globalMatch(sequence);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The target is recomputed for each token because keys such as Tab and Enter move the
        // focus.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
        if (!m.captured(3).isEmpty()) {
            QTest::keyClicks(target, m.captured(3));
            continue;
        }
        const QString name = m.captured(1);
        if (name == QLatin1String("Tab"))
            QTest::keyClick(target, Qt::Key_Tab);
        else if (name == QLatin1String("Enter"))
            QTest::keyClick(target, Qt::Key_Return);
        else if (name == QLatin1String("KeypadEnter"))
            QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
        else if (name == QLatin1String("Bksp"))
            QTest::keyClick(target, Qt::Key_Backspace);
        else if (name == QLatin1String("Del"))
            QTest::keyClick(target, Qt::Key_Delete);
        else if (name == QLatin1String("Home"))
            QTest::keyClick(target, Qt::Key_Home);
        else if (name == QLatin1String("End"))
            QTest::keyClick(target, Qt::Key_End);
        else if (name == QLatin1String("Left"))
            QTest::keyClick(target, Qt::Key_Left);
        else if (name == QLatin1String("Right"))
            QTest::keyClick(target, Qt::Key_Right);
        else if (name == QLatin1String("Click"))
            QTest::mouseClick(w.Date, Qt::LeftButton, {}, QPoint(3, w.Date->height() / 2));
        else if (name == QLatin1String("ClickEnd"))
        {
            // Past the last digit, short of the calendar button.
            const int textEnd = w.Date->fontMetrics().horizontalAdvance(w.Date->text()) + 8;
            // Capped so the click stays left of the calendar button at the field's right edge.
            QTest::mouseClick(w.Date, Qt::LeftButton, {}, QPoint(qMin(textEnd + 4, w.Date->width() - 26), w.Date->height() / 2));
        }
        else if (name == QLatin1String("ClickAt")) {
            // Scans x from the left edge until the caret under x reaches n, clicks there, then
            // checks that the caret really landed at n.
            const int caret = m.captured(2).toInt();
            const int y = w.Date->height() / 2;
            int x = 0;
            while (x < w.Date->width() && w.Date->cursorPositionAt(QPoint(x, y)) < caret)
                ++x;
            QTest::mouseClick(w.Date, Qt::LeftButton, {}, QPoint(x, y));
            QCOMPARE(w.Date->cursorPosition(), caret);
        } else if (name == QLatin1String("Paste")) {
            // Ctrl+V pastes what the clipboard holds, so the text is put there first.
            QApplication::clipboard()->setText(m.captured(2));
            QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        } else
            QFAIL(qPrintable(QStringLiteral("unknown key {%1}").arg(name)));
    }
}

} // namespace

class TestDateEdit : public QObject {
    Q_OBJECT

private slots:
    // Dates are shown and typed as dd/mm/yyyy under this locale.
    void init() { testsupport::UseBrazilianLocale(); }
    void cleanup()
    {
        // Pending events run first, so forms freed during the test are gone before the count.
        app::Application()->ProcessMessages();
        QCOMPARE(QApplication::topLevelWidgets().size(), 0);
    }

    // Every sequence starts with the field showing 15/01/2026 and the focus in the edit before
    // it; the sequence ends by leaving the field.
    void typedSequences_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("date");

        QTest::newRow("Tab in, day/month/year with slashes") << "{Tab}31/12/2025{Tab}" << "31/12/2025";
        QTest::newRow("Tab in, 01/01/2025") << "{Tab}01/01/2025{Tab}" << "01/01/2025";
        QTest::newRow("Tab in, digits only") << "{Tab}31122025{Tab}" << "31/12/2025";
        QTest::newRow("Enter leaves the field") << "{Tab}31122025{Enter}" << "31/12/2025";
        QTest::newRow("keypad Enter leaves the field") << "{Tab}31122025{KeypadEnter}" << "31/12/2025";
        QTest::newRow("click at the start and type over") << "{Click}31122025{Tab}" << "31/12/2025";
        QTest::newRow("click in the empty part and type") << "{ClickEnd}01012025{Tab}" << "01/01/2025";
        QTest::newRow("click and type a slash after the day") << "{Click}{Home}31/12/2025{Tab}" << "31/12/2025";
        // Home and two Rights put the caret after "15"; the slash moves to the month and 03
        // replaces 01, giving 15/03/2026.
        QTest::newRow("a slash after a complete day skips to the month")
            << "{Tab}{Home}{Right}{Right}/03{Tab}" << "15/03/2026";
        // A slash after a single digit pads it with a leading zero, so 1/1 becomes 01/01.
        QTest::newRow("a slash after one digit of the day and of the month") << "{Tab}1/1/2025{Tab}" << "01/01/2025";
        QTest::newRow("typed 1/2/2025 as pasted") << "{Tab}1/2/2025{Tab}" << "01/02/2025";
        QTest::newRow("a slash after one digit of the month") << "{Tab}25/3/2025{Tab}" << "25/03/2025";
        QTest::newRow("click after 15/, eight digits") << "{ClickAt:3}01012025{Tab}" << "01/01/2025";
        QTest::newRow("click after the first digit, eight digits") << "{ClickAt:1}31122025{Tab}" << "31/12/2025";
        QTest::newRow("click after 15/01/, eight digits") << "{ClickAt:6}01012025{Tab}" << "01/01/2025";
        QTest::newRow("click after 15/, a date with slashes") << "{ClickAt:3}1/1/2025{Tab}" << "01/01/2025";
        QTest::newRow("End, eight digits") << "{Tab}{End}31122025{Tab}" << "31/12/2025";
        QTest::newRow("click after 15/, the month alone") << "{ClickAt:3}03{Tab}" << "15/03/2026";
        QTest::newRow("a slash after a month not typed now moves on")
            << "{Tab}{Home}{Right}{Right}{Right}{Right}/2027{Tab}" << "15/01/2027";
        QTest::newRow("Backspace takes back the last digit and the separator")
            << "{Tab}311{Bksp}{Bksp}0/12/2025{Tab}" << "30/12/2025";
        // Delete blanks the first digit of 15, and typing 2 fills that blank, giving 25.
        QTest::newRow("Delete blanks the digit, typing fills it")
            << "{Tab}{Home}{Del}2{Tab}" << "25/01/2026";
        QTest::newRow("paste dd/mm/yyyy") << "{Tab}{Paste:31/12/2025}{Tab}" << "31/12/2025";
        QTest::newRow("paste ddmmyyyy") << "{Tab}{Paste:31122025}{Tab}" << "31/12/2025";
        // Surrounding spaces and year-month-day order are accepted in a paste.
        QTest::newRow("paste yyyy-mm-dd") << "{Tab}{Paste: 2025-12-31 }{Tab}" << "31/12/2025";
        QTest::newRow("paste 1/2/2025") << "{Tab}{Paste:1/2/2025}{Tab}" << "01/02/2025";
        // The x is dropped, and the remaining digits make 31/12/2025.
        QTest::newRow("letters are refused") << "{Tab}3x1122025{Tab}" << "31/12/2025";
        // Text that is no date is refused, and the field keeps 15/01/2026.
        QTest::newRow("a paste that is no date leaves the field as it was")
            << "{Tab}{Paste:amanhã}{Tab}" << "15/01/2026";
        QTest::newRow("a leap day") << "{Tab}29022024{Tab}" << "29/02/2024";
    }
    void typedSequences()
    {
        QFETCH(QString, keys);
        QFETCH(QString, date);
        // Records every message shown; a successful sequence must show none.
        testsupport::MessageRecorder messages;
        std::unique_ptr<Window, FormDeleter> w(new Window);
        w->show();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->Date->SetDate(QDate(2026, 1, 15));
        w->Before->setFocus();

        Play(*w, keys);

        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(w->Date->Text(), date);
        // The date the field holds must equal the expected text read as dd/MM/yyyy.
        QCOMPARE(w->Date->Date(), QDate::fromString(date, QStringLiteral("dd/MM/yyyy")));
        // One Tab (or Enter) leaves the whole date.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->After));
    }

    void refusedSequences_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");

        // Each refusal quotes the field's DisplayName and the text as typed.
        QTest::newRow("31 February") << "{Tab}31/02/2025{Tab}" << "Data inválida em \"Período Aprovação (data inicial)\": 31/02/2025 não existe.";
        QTest::newRow("day 0, month 13") << "{Tab}00132025{Tab}" << "Data inválida em \"Período Aprovação (data inicial)\": 00/13/2025 não existe.";
        QTest::newRow("29 February of a common year") << "{Tab}{Paste:29022025}{Enter}" << "Data inválida em \"Período Aprovação (data inicial)\": 29/02/2025 não existe.";
        QTest::newRow("year missing") << "{Tab}3112{Tab}" << "Data incompleta em \"Período Aprovação (data inicial)\": 31/12/____. Digite dia, mês e ano (dd/mm/aaaa).";
        QTest::newRow("a digit erased") << "{Tab}{End}{Bksp}{Tab}" << "Data incompleta em \"Período Aprovação (data inicial)\": 15/01/202_. Digite dia, mês e ano (dd/mm/aaaa).";
        // The slash closes the day as 01; then 5,0 fill the month (50), 1,2,0,2 fill the year
        // (1202) and the last 5 finds no room.
        QTest::newRow("a slash after one digit closes the day")
            << "{Tab}1/5012025{Tab}" << "Data inválida em \"Período Aprovação (data inicial)\": 01/50/1202 não existe.";
        QTest::newRow("click after 15/, eight digits of an impossible date")
            << "{ClickAt:3}31022025{Tab}" << "Data inválida em \"Período Aprovação (data inicial)\": 31/02/2025 não existe.";
        QTest::newRow("click after 15/, seven digits")
            << "{ClickAt:3}0101202{Tab}" << "Data incompleta em \"Período Aprovação (data inicial)\": 01/01/202_. Digite dia, mês e ano (dd/mm/aaaa).";
        // An empty message marks the case that leaves by clicking into another field; the test
        // supplies the message itself.
        QTest::newRow("a click elsewhere leaves an impossible date") << "{Tab}31042025{Click}" << "";
    }
    void refusedSequences()
    {
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        testsupport::MessageRecorder messages;
        std::unique_ptr<Window, FormDeleter> w(new Window);
        w->show();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->Date->SetDate(QDate(2026, 1, 15));
        w->Before->setFocus();

        if (shown.isEmpty()) {
            // Leaving by a click into another field.
            Play(*w, keys.left(keys.indexOf(QStringLiteral("{Click}"))));
            QTest::mouseClick(w->After, Qt::LeftButton);
            shown = QStringLiteral("Data inválida em \"Período Aprovação (data inicial)\": 31/04/2025 não existe.");
        } else {
            Play(*w, keys);
        }

        // Exactly one message, the date left invalid, and the focus kept in the field.
        QCOMPARE(messages.texts(), QStringList{shown});
        QVERIFY(!w->Date->Date().isValid());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->Date));
        // The text stays as typed: nothing turned it into another date.
        QVERIFY(w->Date->Text().size() == 10);
    }

    // A focus move by code (the tool bar's run leaves the field first) gets the refusal back
    // as its error, so the action stops there.
    void leavingByCodeReportsTheRefusal()
    {
        testsupport::MessageRecorder messages;
        std::unique_ptr<Window, FormDeleter> w(new Window);
        w->show();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->Date->setFocus();
        // "3102" leaves day and month typed and the year empty.
        QTest::keyClicks(w->Date, QStringLiteral("3102"));
        bool aborted = false;
        try {
            // Moving the focus away by code must throw EAbort, show one message and keep the focus
            // in the field.
            w->SetActiveControl(nullptr);
        } catch (const app::EAbort &) {
            aborted = true;
        }
        QVERIFY(aborted);
        QCOMPARE(messages.texts().size(), 1);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->Date));
    }

    void calendarChoosesTheDate()
    {
        std::unique_ptr<Window, FormDeleter> w(new Window);
        w->show();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->Date->SetDate(QDate(2025, 3, 10));
        w->Date->setFocus();
        // Alt+Down opens the calendar, which starts on the field's current date.
        QTest::keyClick(w->Date, Qt::Key_Down, Qt::AltModifier);
        QCalendarWidget *calendar = w->Date->Calendar();
        QVERIFY(calendar && calendar->isVisible());
        QCOMPARE(calendar->selectedDate(), QDate(2025, 3, 10));
        // The clicked signal is emitted directly to choose 21/03/2025; the calendar must close and
        // the focus go back to the field.
        emit calendar->clicked(QDate(2025, 3, 21));
        QVERIFY(!calendar->isVisible());
        QCOMPARE(w->Date->Text(), QStringLiteral("21/03/2025"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->Date));
    }
};

// Widgets need a full QApplication, so this test uses QTEST_MAIN rather than the GUI-less form.
QTEST_MAIN(TestDateEdit)
#include "test_dateedit.moc"
