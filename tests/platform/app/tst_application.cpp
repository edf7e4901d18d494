/*
 * Checks the application layer the windows run on: how an exception thrown from a guarded signal
 * handler reaches the OnException event or the default error box, how CreateForm parents forms and
 * runs their create event, how wait cursors nest, and how ProcessMessages runs deferred deletes.
 * It also covers the conversions driven by the format settings and how the localizer loads a file
 * and switches its translations on and off. cleanup clears OnException and the format settings
 * after each test, so a handler one row installs never sees the next row's exceptions.
 */
#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "platform/app/FormatSettings.h"
#include "platform/app/Localizer.h"
#include "platform/app/WaitCursor.h"

#include "TestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

#include <stdexcept>

namespace {

// A window with the create event that forms run once they are laid out.
class CountingForm : public QWidget {
public:
    // With fails set, AfterConstruction throws after counting, which lets createFormWithOwner
    // check that a failed form is removed.
    explicit CountingForm(QWidget *owner, bool fails = false) : QWidget(owner), m_fails(fails) {}
    void AfterConstruction()
    {
        // The count goes up before the throw, so even a failing form shows that its create event
        // ran.
        ++created;
        if (m_fails)
            throw std::runtime_error("create event failed");
    }
    int created = 0;

private:
    bool m_fails;
};

enum class Thrown { Error, Abort };
// Thrown sets what the button handler throws; EventKind sets how the installed OnException handler
// behaves.
enum class EventKind { None, Records, Fails, Aborts };

} // namespace

class TestApplication : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        // OnException lives on the single application object; the lambda set in errorEvent
        // captures locals by reference, so it must be cleared before they go out of scope.
        app::Application()->OnException = nullptr;
        app::ResetFormatSettings();
    }

    void errorEvent_data()
    {
        QTest::addColumn<Thrown>("thrown");
        QTest::addColumn<EventKind>("event");
        QTest::addColumn<QString>("eventSees");
        QTest::addColumn<QStringList>("defaultDisplay");
        QTest::newRow("an error reaches the installed event")
            << Thrown::Error << EventKind::Records << "falhou" << QStringList();
        // Abort is silent: it reaches neither the event nor a message box.
        QTest::newRow("the silent cancel reaches nothing")
            << Thrown::Abort << EventKind::Records << QString() << QStringList();
        QTest::newRow("without an event the default display shows it")
            << Thrown::Error << EventKind::None << QString() << QStringList{"falhou"};
        // When the event throws, the default display shows the event's own error instead of the
        // original one.
        QTest::newRow("a failing event falls back to the default display")
            << Thrown::Error << EventKind::Fails << "falhou" << QStringList{"o evento falhou"};
        // The event saw the error, but ending with Abort keeps any box from appearing.
        QTest::newRow("an event that ends with the silent cancel shows nothing")
            << Thrown::Error << EventKind::Aborts << "falhou" << QStringList();
    }

    void errorEvent()
    {
        QFETCH(Thrown, thrown);
        QFETCH(EventKind, event);
        QFETCH(QString, eventSees);
        QFETCH(QStringList, defaultDisplay);

        // boxes records the message dialogs raised while it lives; texts() gives their texts in
        // order.
        testsupport::MessageRecorder boxes;
        QString seen;
        QObject *seenSender = nullptr;
        if (event != EventKind::None) {
            app::Application()->OnException = [&](QObject *sender, const std::exception &e) {
                seen = QString::fromUtf8(e.what());
                seenSender = sender;
                if (event == EventKind::Fails)
                    throw std::runtime_error("o evento falhou");
                if (event == EventKind::Aborts)
                    app::Abort();
            };
        }
        // the handler runs from a signal, as every handler of a window does
        QPushButton button;
        // Guarded routes an exception from the handler to the application instead of out of the
        // signal emission, and passes the button as the sender that OnException receives.
        QObject::connect(&button, &QPushButton::clicked, app::Guarded(&button, [thrown](bool) {
            if (thrown == Thrown::Abort)
                app::Abort();
            throw std::runtime_error("falhou");
        }));
        button.click();

        QCOMPARE(seen, eventSees);
        // The sender is only checked when the event actually ran.
        if (!eventSees.isEmpty())
            QCOMPARE(seenSender, &button);
        QCOMPARE(boxes.texts(), defaultDisplay);
        for (const auto &m : boxes.messages)
            QCOMPARE(m.type, app::TMsgDlgType::mtError);
    }

    void createFormWithOwner()
    {
        app::TApplication *application = app::Application();
        // Without an owner the form is parented to the application's Handle widget, yet it stays a
        // top-level window.
        auto *owned = application->CreateForm<CountingForm>();
        QCOMPARE(owned->parentWidget(), application->Handle());
        QVERIFY(owned->isWindow());
        QCOMPARE(owned->created, 1);

        auto *byWindow = application->CreateForm<CountingForm>(owned);
        QCOMPARE(byWindow->parentWidget(), owned);
        QVERIFY(byWindow->isWindow());

        QPointer<QWidget> child(byWindow);
        // Deleting the owner deletes the form it owns as a Qt child, which the QPointer shows.
        delete owned;
        QVERIFY(child.isNull());
        QVERIFY(!application->Handle()->isVisible());

        // a form whose create event fails does not stay behind
        const int before = static_cast<int>(application->Handle()->children().size());
        // The child count before and after shows that the failed form is removed from Handle
        // instead of staying behind.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, application->CreateForm<CountingForm>(nullptr, true));
        QCOMPARE(static_cast<int>(application->Handle()->children().size()), before);
    }

    // The hourglass comes back to the cursor that was there, also when the step fails, and
    // a nested step keeps it until the outer one ends.
    void waitCursorIsRestoredOnEveryPath()
    {
        QVERIFY(!QApplication::overrideCursor());
        try {
            app::TWaitCursor outer;
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            {
                // The inner cursor ends here, yet the wait cursor remains because Qt stacks
                // override cursors and each TWaitCursor restores only its own.
                app::TWaitCursor inner;
            }
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            // Throwing makes the cursor's destructor run during stack unwinding.
            throw std::runtime_error("the step fails");
        } catch (const std::runtime_error &) {
        }
        QVERIFY(!QApplication::overrideCursor());
    }

    void processMessagesRunsDeferredDeletes()
    {
        QPointer<QObject> doomed(new QObject);
        doomed->deleteLater();
        // deleteLater only queues a deferred delete, so the object goes only if ProcessMessages
        // processes it.
        app::Application()->ProcessMessages();
        QVERIFY(doomed.isNull());
    }

    void formatSettingsFollowTheUserLocale()
    {
        // the tests run in pt_BR: the separators are the user's, the date format the module's
        const app::TFormatSettings &s = app::FormatSettings();
        QCOMPARE(s.DecimalSeparator, QChar(u','));
        QCOMPARE(s.ThousandSeparator, QChar(u'.'));
        QCOMPARE(app::DateToStr(QDate(2025, 3, 7)), QStringLiteral("07/03/2025"));
        QCOMPARE(app::StrToDate(QStringLiteral("31/12/2024")), QDate(2024, 12, 31));
        // Only the module's day/month/year format is accepted, so the ISO text gives an invalid
        // date.
        QVERIFY(!app::StrToDate(QStringLiteral("2024-12-31")).isValid());
        QCOMPARE(app::FloatToStr(2.5), QStringLiteral("2,5"));
    }

    void strToFloat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("decimal comma") << "1,5" << true << 1.5;
        QTest::newRow("blanks around and a sign") << " -12 " << true << -12.0;
        QTest::newRow("exponent") << "1,5e2" << true << 150.0;
        QTest::newRow("a point is not the decimal separator") << "1.5" << false << 0.0;
        // Thousands separators are refused even when they are the locale's own.
        QTest::newRow("thousands separators are refused") << "1.000,5" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("letters") << "12a" << false << 0.0;
        QTest::newRow("a stray mark") << "1#5" << false << 0.0;
    }

    void strToFloat()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        double v = 0;
        QCOMPARE(app::TryStrToFloat(text, v), ok);
        // The value is only compared when the conversion succeeds.
        if (ok)
            QCOMPARE(v, value);
    }

    void localizerUsesTheSecondLanguage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("two languages: the second")
            << "; textos do toolkit\n[English]\nQPlatformTheme::Cancel=Cancel\n"
               "[Português]\r\nQPlatformTheme::Cancel=Cancelar\r\nQLineEdit::&Undo=&Desfazer\\nagora\n"
            << "Cancelar";
        // With a single section, index 1 still yields that section's translation.
        QTest::newRow("one language: the only one") << "[Português]\nQPlatformTheme::Cancel=Desistir\n"
                                                    << "Desistir";
    }

    void localizerUsesTheSecondLanguage()
    {
        QFETCH(QString, file);
        QFETCH(QString, cancel);
        app::TLocalizer localizer;
        localizer.LoadFromText(file);
        localizer.SetLanguageIndex(1);
        // Loading a file and choosing a language change nothing until SetActive(true), and
        // SetActive(false) brings back the untranslated text.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
        localizer.SetActive(true);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
        localizer.SetActive(false);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }

    void localizerRefusesAFileNotInItsFormat_data()
    {
        QTest::addColumn<QString>("file");
        // An entry before any section and an entry without "Context::" both make LoadFromText
        // throw ELocalizerError.
        QTest::newRow("an entry before any language") << "QPlatformTheme::Cancel=Cancelar\n[Português]\n";
        QTest::newRow("an entry without context") << "[Português]\nCancel=Cancelar\n";
    }

    void localizerRefusesAFileNotInItsFormat()
    {
        QFETCH(QString, file);
        app::TLocalizer localizer;
        QVERIFY_THROWS_EXCEPTION(app::ELocalizerError, localizer.LoadFromText(file));
    }
};

QTEST_MAIN(TestApplication)
#include "tst_application.moc"
