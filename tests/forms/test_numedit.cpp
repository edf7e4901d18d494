// The numeric edit: its key filter, its reading of any text, its two notations, the range
// check on leaving and the selection on entering.

#include "forms/NumEdit.h"
#include "platform/forms/Forms.h"

#include "platform/app/FormatSettings.h"

#include "TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QImage>
#include <QtTest>

#include <algorithm>
#include <array>
#include <memory>

namespace {

// Key sequences in the tables: '\b' is Backspace, '\r' Enter, editing keys in braces
// (testsupport::TypeKeys).
void Type(QWidget *w, QString keys)
{
    // Control characters become the brace names TypeKeys understands; for example "3\b" is sent as
    // "3{Backspace}".
    keys.replace(u'\b', QStringLiteral("{Backspace}")).replace(u'\r', QStringLiteral("{Enter}"));
    testsupport::TypeKeys(w, keys);
}

// A window with the numeric edit under test and a plain edit to move the focus to.
struct Window {
    // Declared first, so it is constructed before the constructor body creates the two edits as
    // its children, and its destruction takes them with it.
    forms::TForm form;
    TNumEdit *edit;
    forms::TEdit *other;
    Window()
    {
        form.resize(300, 100);
        edit = new TNumEdit(&form);
        edit->setObjectName(QStringLiteral("EdtValor"));
        edit->setGeometry(10, 10, 120, 21);
        other = new forms::TEdit(&form);
        other->setGeometry(10, 40, 120, 21);
        form.show();
        // The window must be active for setFocus and the later focus moves to reach the edits.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }
};

} // namespace

class TestNumEdit : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Comma decimals and point thousands make the tables read as written, for example
        // "1.234,5" as 1234.5.
        testsupport::UseBrazilianLocale();
        app::FormatSettings().DecimalSeparator = u',';
        app::FormatSettings().ThousandSeparator = u'.';
        m_beeps = 0;
        // Every beep goes to the counter; the previous seam is kept so cleanup can put it back.
        m_previousBeep = forms::SetBeepSeam([this] { ++m_beeps; });
    }
    void cleanup()
    {
        forms::SetBeepSeam(m_previousBeep);
        // Each test's window or edit lives on the stack, so by now none may remain, including
        // popups such as the context menu.
        QCOMPARE(QApplication::topLevelWidgets().size(), 0);
    }

    // Each row starts from text with the caret, or a selection of selLength from caret, types
    // keys, and checks text, caret and beep count. For example, "12,34" with caret 4 and 2
    // decimals, typing 9 inserts it after the 3 and the last decimal is dropped, giving "12,39"
    // with the caret at 5.
    void typedKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedCaret");
        QTest::addColumn<int>("beeps");

        QTest::newRow("digits and a separator make a number") << "" << 0 << 0 << 2 << "12,5" << "12,5" << 4 << 0;
        QTest::newRow("a point becomes the decimal separator") << "12" << 2 << 0 << 2 << "." << "12," << 3 << 0;
        QTest::newRow("with no decimals the separator beeps") << "12" << 2 << 0 << 0 << "," << "12" << 2 << 1;
        QTest::newRow("letters and enter beep") << "12" << 2 << 0 << 2 << "a\r" << "12" << 2 << 2;
        QTest::newRow("minus over the whole text then a number is negative") << "0,00" << 0 << 4 << 2 << "-5" << "-5" << 2 << 0;
        QTest::newRow("minus with zero and part selected changes nothing") << "0,00" << 1 << 0 << 2 << "-" << "0,00" << 1 << 0;
        QTest::newRow("minus on a positive number adds the sign beside the caret") << "12" << 1 << 0 << 2 << "-" << "-12" << 2 << 0;
        QTest::newRow("a digit before the sign beeps") << "-5" << 0 << 0 << 2 << "7" << "-5" << 0 << 1;
        QTest::newRow("minus before the sign removes it") << "-5" << 0 << 0 << 2 << "-" << "5" << 0 << 0;
        QTest::newRow("second separator only moves behind the first") << "12,34" << 2 << 0 << 2 << "," << "12,34" << 3 << 0;
        QTest::newRow("a digit inside full decimals drops the last one") << "12,34" << 4 << 0 << 2 << "9" << "12,39" << 5 << 0;
        QTest::newRow("a digit after full decimals beeps") << "12,34" << 5 << 0 << 2 << "9" << "12,34" << 5 << 1;
        QTest::newRow("backspace after full decimals deletes") << "12,34" << 5 << 0 << 2 << "\b" << "12,3" << 4 << 0;
        // "12345" with the caret at 2 and a comma typed becomes "12,345", then only two decimals
        // are kept: "12,34", caret 3.
        QTest::newRow("separator in a long integer keeps only the decimals") << "12345" << 2 << 0 << 2 << "," << "12,34" << 3 << 0;
        QTest::newRow("separator over the whole text replaces it") << "12,34" << 0 << 5 << 2 << "," << "," << 1 << 0;
        // Editing keys edit; the character filter never sees them.
        QTest::newRow("delete removes the digit after the caret") << "12,34" << 0 << 0 << 2 << "{Del}" << "2,34" << 0 << 0;
        QTest::newRow("keypad delete removes it too") << "12,34" << 0 << 0 << 2 << "{KpDel}" << "2,34" << 0 << 0;
        QTest::newRow("delete inside full decimals") << "12,34" << 3 << 0 << 2 << "{Del}" << "12,4" << 3 << 0;
        QTest::newRow("delete at the sign removes it") << "-5" << 0 << 0 << 2 << "{Del}" << "5" << 0 << 0;
        QTest::newRow("delete with the whole text selected empties it") << "12,34" << 0 << 5 << 2 << "{Del}" << "" << 0 << 0;
        QTest::newRow("ctrl+a selects all, a digit replaces the number") << "12,34" << 2 << 0 << 2 << "{Ctrl+A}7" << "7" << 1 << 0;
        QTest::newRow("ctrl+a with the caret after full decimals") << "12,34" << 5 << 0 << 2 << "{Ctrl+A}9" << "9" << 1 << 0;
        QTest::newRow("ctrl+z undoes the typed digit") << "12" << 2 << 0 << 2 << "3{Ctrl+Z}" << "12" << 2 << 0;
        QTest::newRow("shift+delete cuts the selection") << "12,34" << 0 << 2 << 2 << "{Shift+Del}" << ",34" << 0 << 0;
    }
    void typedKeys()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(int, selLength);
        QFETCH(int, decimals);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        QFETCH(int, expectedCaret);
        QFETCH(int, beeps);

        // A bare edit with no window: the key filter works without focus.
        TNumEdit edit;
        edit.resize(200, 21);
        edit.SetDecimals(decimals);
        edit.setText(text);
        // A positive length selects from caret; otherwise only the caret is placed.
        if (selLength > 0)
            edit.setSelection(caret, selLength);
        else
            edit.setCursorPosition(caret);
        Type(&edit, keys);
        QCOMPARE(edit.text(), expected);
        QCOMPARE(edit.cursorPosition(), expectedCaret);
        QCOMPARE(m_beeps, beeps);
    }

    void textNotTypedGoesThroughTheKeyFilter_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("beeps");

        // route picks how the text arrives. The rows expect one beep per insertion however many
        // characters are refused: "áb-" on "12" drops á and b with one beep and the minus makes
        // the number negative.
        QTest::newRow("an input method's commit with accent, letter and sign") << "commit" << "12" << "áb-" << "-12" << 1;
        QTest::newRow("a dead key's composed letter") << "dead key" << "12" << "é" << "12" << 1;
        QTest::newRow("an input method's digits") << "commit" << "12" << ",5" << "12,5" << 0;
        QTest::newRow("dropped text") << "drop" << "12" << "3x4" << "1234" << 1;
        QTest::newRow("ctrl+v") << "ctrl+v" << "" << "5,5a" << "5,5" << 1;
        QTest::newRow("shift+insert") << "shift+insert" << "" << "7\n8" << "78" << 1;
        // the focus comes back from the menu, and entering shows the fixed form
        QTest::newRow("the context menu's paste") << "menu" << "" << "-9z" << "-9,00" << 1;
    }
    void textNotTypedGoesThroughTheKeyFilter()
    {
        QFETCH(QString, route);
        QFETCH(QString, text);
        QFETCH(QString, inserted);
        QFETCH(QString, expected);
        QFETCH(int, beeps);

        Window window;
        TNumEdit &edit = *window.edit;
        // Clipboard shortcuts and the context menu need the edit focused in an active window.
        edit.setFocus();
        edit.setText(text);
        edit.setCursorPosition(int(text.size()));
        if (route == u"commit") {
            QInputMethodEvent commit;
            commit.setCommitString(inserted);
            QApplication::sendEvent(&edit, &commit);
        } else if (route == u"dead key") {
            QInputMethodEvent compose(QStringLiteral("´"), {});
            // While only the accent is being composed, the text must stay unchanged.
            QApplication::sendEvent(&edit, &compose);
            QCOMPARE(edit.text(), text);
            QInputMethodEvent commit;
            commit.setCommitString(inserted);
            QApplication::sendEvent(&edit, &commit);
        } else if (route == u"drop") {
            QMimeData data;
            data.setText(inserted);
            // Dropping near the right end puts the text after what is there: "12" plus the kept
            // "34" gives "1234".
            const QPoint end(edit.width() - 4, edit.height() / 2);
            QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&edit, &enter);
            // The drag must be accepted on entering for the drop that follows to be meaningful.
            QVERIFY(enter.isAccepted());
            QDropEvent drop(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&edit, &drop);
        } else {
            QGuiApplication::clipboard()->setText(inserted);
            if (route == u"ctrl+v") {
                QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
            } else if (route == u"shift+insert") {
                QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
            } else {
                const QPoint at(5, 5);
                QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, edit.mapToGlobal(at));
                QApplication::sendEvent(&edit, &menuEvent);
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                QVERIFY(menu);
                QAction *paste = nullptr;
                for (QAction *action : menu->actions())
                    if (action->objectName() == u"edit-paste" || action->text().startsWith(QLineEdit::tr("&Paste")))
                        paste = action;
                QVERIFY(paste);
                paste->trigger();
                // Closed so no popup is left among the top-level widgets that cleanup counts.
                menu->close();
            }
        }
        QCOMPARE(edit.text(), expected);
        QCOMPARE(m_beeps, beeps);
    }

    void aPastedHugeNumberStopsAtTheEdgeWithOneBeep()
    {
        Window window;
        window.edit->setFocus();
        window.edit->setText(QString());
        // 510 nines pasted at once: the edit keeps as many as it can, all nines, and beeps once
        // for the rest.
        QGuiApplication::clipboard()->setText(QString(510, u'9'));
        QTest::keyClick(window.edit, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(!window.edit->text().isEmpty());
        QVERIFY(window.edit->text().size() < 510);
        QCOMPARE(window.edit->text(), QString(window.edit->text().size(), u'9'));
        QCOMPARE(m_beeps, 1);
    }

    void aCharacterThatWouldNotFitIsRefused()
    {
        TNumEdit edit;
        // At 40 pixels wide only a few digits fit; typed one by one, each refused digit beeps, so
        // beeps equal 13 minus the kept length and the kept text is a prefix of what was typed.
        edit.resize(40, 21);
        edit.setText(QString());
        Type(&edit, QStringLiteral("1234567890123"));
        QVERIFY(edit.text().size() < 13);
        QVERIFY(QString::fromLatin1("1234567890123").startsWith(edit.text()));
        QCOMPARE(m_beeps, 13 - int(edit.text().size()));
    }

    // Value reads any text: separators other than the first decimal one are dropped, a minus
    // counts only at the front ("--5" is -5), and no digits read as 0. For example "1,2,3" keeps
    // the first comma and drops the second, giving 1.23.
    void textReadsAsNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("decimal") << "12,5" << 12.5;
        QTest::newRow("pasted thousands separator is dropped") << "1.234,5" << 1234.5;
        QTest::newRow("minus inside is ignored") << "12-3" << 123.0;
        QTest::newRow("a lone minus") << "-" << 0.0;
        QTest::newRow("double minus") << "--5" << -5.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("no digits") << "abc" << 0.0;
        QTest::newRow("trailing separator") << "7," << 7.0;
        QTest::newRow("second separator dropped") << "1,2,3" << 1.23;
        // Too many digits overflow to infinity rather than collapsing to 0.
        QTest::newRow("5001 pasted digits are too large, not 0") << QString(5001, u'9') << qInf();
        QTest::newRow("a fraction too small to tell from 0") << "0," + QString(5000, u'0') + "1" << 0.0;
    }
    void textReadsAsNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        TNumEdit edit;
        edit.setText(text);
        QCOMPARE(static_cast<double>(edit.Value()), value);
    }

    void displayText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("grouping");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("shown");
        // Decimals are padded or cut to the set count and grouping adds thousand separators;
        // "1234567,891" with 2 decimals shows "1.234.567,89".
        QTest::newRow("short decimals are filled") << "12,5" << true << 2 << "12,50";
        QTest::newRow("grouped") << "1234567,891" << true << 2 << "1.234.567,89";
        QTest::newRow("not grouped") << "1234567,891" << false << 2 << "1234567,89";
        QTest::newRow("negative grouped") << "-1234,5" << true << 2 << "-1.234,50";
        QTest::newRow("no decimals") << "1234" << true << 0 << "1.234";
    }
    void displayText()
    {
        QFETCH(QString, text);
        QFETCH(bool, grouping);
        QFETCH(int, decimals);
        QFETCH(QString, shown);
        TNumEdit edit;
        edit.SetDecimals(decimals);
        edit.SetShowSeparator(grouping);
        edit.setText(text);
        QCOMPARE(edit.DisplayText(), shown);
    }

    void valueReadsBackRounded()
    {
        TNumEdit edit;
        // With the default decimals 0.125 is stored as "0,13", and Value reads the stored text
        // back, 0.13, not 0.125.
        edit.SetValue(0.125L);
        QCOMPARE(edit.text(), QStringLiteral("0,13"));
        QCOMPARE(static_cast<double>(edit.Value()), 0.13);
        edit.SetValue(-2.5L);
        QCOMPARE(static_cast<double>(edit.Value()), -2.5);
        // Lowering decimals to 0 rewrites the text: -2.5 rounds away from zero to "-3".
        edit.SetDecimals(0);
        QCOMPARE(edit.text(), QStringLiteral("-3"));
        // a fixed form longer than any fixed buffer: every digit, and the same value back
        edit.SetValue(1e600L);
        const QString fixed = edit.text();
        // With 0 decimals, 1e600 is a 1 followed by 600 zeros: 601 characters.
        QCOMPARE(fixed.size(), 601);
        QVERIFY(std::all_of(fixed.begin(), fixed.end(), [](QChar c) { return c.isDigit(); }));
        QVERIFY(edit.Value() == 1e600L);
    }

    void rangeCheckOnLeaving_data()
    {
        // 0 and 0 mean no range; a maximum with minimum 0 still refuses negatives; 5001 nines read
        // as infinity, above 100.
        QTest::addColumn<double>("minValue");
        QTest::addColumn<double>("maxValue");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("below the range keeps the focus") << 10.0 << 100.0 << "5" << false;
        QTest::newRow("bounds are inclusive") << 10.0 << 100.0 << "100" << true;
        QTest::newRow("maximum alone refuses negatives") << 0.0 << 100.0 << "-1" << false;
        QTest::newRow("no range accepts anything") << 0.0 << 0.0 << "-99999" << true;
        QTest::newRow("5001 pasted digits get the range message") << 0.0 << 100.0 << QString(5001, u'9') << false;
    }
    void rangeCheckOnLeaving()
    {
        QFETCH(double, minValue);
        QFETCH(double, maxValue);
        QFETCH(QString, text);
        QFETCH(bool, leaves);
        // the counters outlive the window: closing it moves the focus once more
        int outOfRange = 0;
        int exits = 0;
        Window w;
        w.edit->MinValue = minValue;
        w.edit->MaxValue = maxValue;
        // Captures w and the counters by reference; the counters are declared before w, so they
        // are still valid when closing it fires these once more.
        w.edit->OnOutOfRange = [&](QObject *sender) {
            QCOMPARE(sender, w.edit);
            ++outOfRange;
        };
        w.edit->OnExit = [&](QObject *) { ++exits; };
        w.edit->setFocus();
        w.edit->setText(text);
        // Moving the focus runs the range check: in range the edit lets go and OnExit fires; out
        // of range it keeps the focus and only OnOutOfRange fires.
        w.other->setFocus();
        QCOMPARE(w.edit->hasFocus(), !leaves);
        QCOMPARE(exits, leaves ? 1 : 0);
        QCOMPARE(outOfRange, leaves ? 0 : 1);
        // A refused value is not cleared: Value still reads the typed text.
        QCOMPARE(static_cast<double>(w.edit->Value()), TNumEdit::TextToValue(text) + 0.0);
        if (!leaves)
            QCOMPARE(w.edit->selectedText(), w.edit->text());
    }

    void rangeFailureWithoutHandlerBeeps()
    {
        Window w;
        w.edit->MinValue = 10;
        w.edit->MaxValue = 100;
        w.edit->setFocus();
        w.edit->setText(QStringLiteral("5"));
        // Clearing the active control is another way of leaving; with no OnOutOfRange handler the
        // failure beeps once instead and the focus stays.
        w.form.SetActiveControl(nullptr);
        QCOMPARE(m_beeps, 1);
        QVERIFY(w.edit->hasFocus());
    }

    void enteringNormalisesAndSelectsAll()
    {
        Window w;
        w.edit->setFocus();
        Type(w.edit, QStringLiteral("5"));
        w.other->setFocus();
        // Leaving keeps the typed text; only the painting shows the decimals.
        QCOMPARE(w.edit->text(), QStringLiteral("5"));
        // DisplayText pads the kept "5" to two decimals for painting.
        QCOMPARE(w.edit->DisplayText(), QStringLiteral("5,00"));
        w.edit->setFocus();
        // Entering rewrites the text in the fixed form and selects it all.
        QCOMPARE(w.edit->text(), QStringLiteral("5,00"));
        QCOMPARE(w.edit->selectedText(), QStringLiteral("5,00"));
    }

    // Another window in front, or the window minimised, moves no focus between controls: the
    // edit keeps what was typed, checks no range and sends no exit or enter event.
    void windowAwayAndBackIsNoLeaving()
    {
        int enters = 0, exits = 0, outOfRange = 0;
        Window w;
        // The edit starts unfocused so the setFocus below counts as one entering.
        w.other->setFocus();
        w.edit->MinValue = 10;
        w.edit->MaxValue = 100;
        w.edit->OnEnter = [&](QObject *) { ++enters; };
        w.edit->OnExit = [&](QObject *) { ++exits; };
        w.edit->OnOutOfRange = [&](QObject *) { ++outOfRange; };
        w.edit->setFocus();
        // Ctrl+A then 5 replaces the number with 5, below the minimum of 10.
        Type(w.edit, QStringLiteral("{Ctrl+A}5"));
        // Activating another window takes the focus from the edit without moving it to another
        // control of the form.
        QWidget away;
        away.show();
        QApplication::setActiveWindow(&away);
        QVERIFY(QTest::qWaitForWindowActive(&away));
        QVERIFY(!w.edit->hasFocus());
        QApplication::setActiveWindow(&w.form);
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        QVERIFY(w.edit->hasFocus());
        QCOMPARE(w.edit->text(), QStringLiteral("5"));
        QCOMPARE(w.edit->cursorPosition(), 1);
        // The only entering is the setFocus above; returning to the window adds none, and going
        // away raised no exit or range check.
        QCOMPARE((std::array{enters, exits, outOfRange}), (std::array{1, 0, 0}));
        // Leaving for another control still checks the range.
        w.other->setFocus();
        // "5" is still below 10, so leaving for the other edit is refused once; with 50 the next
        // move succeeds and OnExit fires.
        QCOMPARE(outOfRange, 1);
        w.edit->setText(QStringLiteral("50"));
        w.other->setFocus();
        QCOMPARE(exits, 1);
    }

    void firstClickSelectsAllSecondPlacesCaret()
    {
        Window w;
        // The value is shown in fixed form with two decimals, "1234,00", once the edit is entered.
        w.edit->SetValue(1234);
        w.other->setFocus();
        // A click into the unfocused edit enters it and selects everything; the second click, with
        // the focus already there, places the caret and clears the selection.
        QTest::mouseClick(w.edit, Qt::LeftButton, {}, QPoint(60, 10));
        QVERIFY(w.edit->hasFocus());
        QCOMPARE(w.edit->selectedText(), QStringLiteral("1234,00"));
        QTest::mouseClick(w.edit, Qt::LeftButton, {}, QPoint(60, 10));
        QVERIFY(!w.edit->hasSelectedText());
    }

    void disabledPaintsInDisabledTextColour()
    {
        Window w;
        QPalette p = w.edit->palette();
        // Red only for disabled text and blue for active and inactive text, so counting strongly
        // red and strongly blue pixels tells which colour painted the number.
        const QColor disabled(255, 0, 0);
        const QColor normal(0, 0, 255);
        p.setColor(QPalette::Disabled, QPalette::Text, disabled);
        p.setColor(QPalette::Active, QPalette::Text, normal);
        p.setColor(QPalette::Inactive, QPalette::Text, normal);
        w.edit->setPalette(p);
        w.edit->SetValue(888);
        // Moving the focus away means the edit paints its value rather than editing it.
        w.other->setFocus();

        auto textColours = [&] {
            QImage image(w.edit->size(), QImage::Format_RGB32);
            w.edit->render(&image);
            int red = 0, blue = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Strict thresholds count only clearly red or clearly blue pixels, so grey
                    // frame and edge pixels are ignored.
                    if (c.red() > 150 && c.green() < 100 && c.blue() < 100)
                        ++red;
                    if (c.blue() > 150 && c.red() < 100 && c.green() < 100)
                        ++blue;
                }
            return std::pair{red, blue};
        };
        auto [redEnabled, blueEnabled] = textColours();
        QVERIFY(blueEnabled > 0);
        QCOMPARE(redEnabled, 0);
        w.edit->setEnabled(false);
        auto [redDisabled, blueDisabled] = textColours();
        QVERIFY(redDisabled > 0);
        QCOMPARE(blueDisabled, 0);
    }

    void paintedTextFollowsAlignment_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::newRow("left") << static_cast<int>(TAlignment::taLeftJustify);
        QTest::newRow("right") << static_cast<int>(TAlignment::taRightJustify);
        QTest::newRow("centre") << static_cast<int>(TAlignment::taCenter);
    }
    void paintedTextFollowsAlignment()
    {
        QFETCH(int, alignment);
        Window w;
        w.edit->SetAlignment(static_cast<TAlignment>(alignment));
        w.edit->SetValue(7);
        w.other->setFocus();
        QImage image(w.edit->size(), QImage::Format_RGB32);
        w.edit->render(&image);
        const QColor base = w.edit->palette().color(QPalette::Base);
        // first starts past the right edge and last at -1, so a scan that finds no ink leaves last
        // below 0, which the check below catches.
        int first = image.width(), last = -1;
        // A 4-pixel margin keeps the frame out of the scan; only the painted text differs from the
        // base colour inside it.
        for (int y = 4; y < image.height() - 4; ++y)
            for (int x = 4; x < image.width() - 4; ++x)
                if (image.pixelColor(x, y) != base) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        QVERIFY(last >= 0);
        const int leftGap = first, rightGap = image.width() - 1 - last;
        switch (static_cast<TAlignment>(alignment)) {
        // In the 120-pixel edit, "7,00" left-aligned leaves more than 40 pixels on the right, and
        // the mirror holds for right alignment; centred, the two gaps may differ by at most 3.
        case TAlignment::taLeftJustify: QVERIFY(leftGap < 8); QVERIFY(rightGap > 40); break;
        case TAlignment::taRightJustify: QVERIFY(rightGap < 8); QVERIFY(leftGap > 40); break;
        case TAlignment::taCenter: QVERIFY(std::abs(leftGap - rightGap) <= 3); break;
        }
    }

    // The number does not move when the focus comes or goes: painted, it stands where the
    // edit shows it while editing.
    void paintedNumberStandsWhereTheEditedOneDoes_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("pixelSize"); // 0: the window's font
        QTest::newRow("right, as the thresholds") << static_cast<int>(TAlignment::taRightJustify) << 0;
        QTest::newRow("centred, as the page field's bold 13 px")
            << static_cast<int>(TAlignment::taCenter) << 13;
        QTest::newRow("left") << static_cast<int>(TAlignment::taLeftJustify) << 0;
    }
    void paintedNumberStandsWhereTheEditedOneDoes()
    {
        QFETCH(int, alignment);
        QFETCH(int, pixelSize);
        Window w;
        if (pixelSize) {
            QFont font = w.edit->font();
            font.setBold(true);
            font.setPixelSize(pixelSize);
            w.edit->setFont(font);
        }
        QPalette p = w.edit->palette();
        // Text blue, highlight green and base white in both focus states, so only the number's own
        // pixels are blue whether or not a selection is shown.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(group, QPalette::Text, QColor(0, 0, 255));
            p.setColor(group, QPalette::Highlight, QColor(0, 160, 0));
            p.setColor(group, QPalette::Base, Qt::white);
        }
        w.edit->setPalette(p);
        w.edit->SetAlignment(static_cast<TAlignment>(alignment));
        w.edit->SetValue(7);
        auto inkBox = [&] {
            QImage image(w.edit->size(), QImage::Format_RGB32);
            w.edit->render(&image);
            QRect box;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.blue() > 150 && c.red() < 100 && c.green() < 100)
                        box |= QRect(x, y, 1, 1);
                }
            return box;
        };
        // Entering selects all, so the selection is cleared to leave plain blue text for the ink
        // box.
        w.edit->setFocus();
        w.edit->deselect();
        // no caret in the picture
        w.edit->setReadOnly(true);
        // Entering rewrote 7 as "7,00", the same string painted after leaving, so the two ink
        // boxes compare the same text.
        QCOMPARE(w.edit->text(), QStringLiteral("7,00"));
        const QRect editing = inkBox();
        w.edit->setReadOnly(false);
        w.other->setFocus();
        QCOMPARE(w.edit->DisplayText(), QStringLiteral("7,00"));
        const QRect painted = inkBox();
        QVERIFY(!editing.isEmpty());
        // The bounding boxes must match pixel for pixel: the number may not shift when the focus
        // comes or goes.
        QCOMPARE(painted, editing);
    }

private:
    // Reset in init; counts beeps through the seam for the current test only.
    int m_beeps = 0;
    forms::BeepSeam m_previousBeep;
};

QTEST_MAIN(TestNumEdit)
#include "test_numedit.moc"
