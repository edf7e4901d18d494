// A host without Qt: the module creates the Qt application itself.

#include "platform/app/Application.h"

#include <QApplication>
#include <QtTest>

#include <clocale>
#include <stdexcept>

namespace {

class Throwing : public QObject {
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("escapou do tratador");
        return QObject::event(e);
    }
};

std::string g_localeAfterCreation;

} // namespace

class TestOwnApplication : public QObject {
    Q_OBJECT
private slots:
    void createdByTheModuleWithTheHostsCLocale()
    {
        QVERIFY(app::TApplication::OwnsQtApplication());
        QVERIFY(qobject_cast<QApplication *>(QCoreApplication::instance()));
        QCOMPARE(QString::fromStdString(g_localeAfterCreation), QStringLiteral("C"));
    }

    void aHostsApplicationIsKept()
    {
        QCoreApplication *before = QCoreApplication::instance();
        app::TApplication::EnsureQtApplication();
        QCOMPARE(QCoreApplication::instance(), before);
    }

    void notifyIsTheBackstopForUnguardedHandlers()
    {
        QString seen;
        app::Application()->OnException = [&](QObject *, const std::exception &e) {
            seen = QString::fromUtf8(e.what());
        };
        Throwing target;
        QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        app::Application()->OnException = nullptr;
        QCOMPARE(seen, QStringLiteral("escapou do tratador"));
    }
};

int main(int argc, char **argv)
{
    // the environment names a locale that creating an application would switch to
    qputenv("LC_ALL", "C.UTF-8");
    std::setlocale(LC_ALL, "C");
    app::TApplication::EnsureQtApplication();
    const char *now = std::setlocale(LC_ALL, nullptr);
    g_localeAfterCreation = now ? now : "";
    TestOwnApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ownapplication.moc"
