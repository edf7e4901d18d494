#include "Application.h"

#include "Dialogs.h"
#include "Log.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QWidget>

#include <clocale>
#include <stdexcept>
#include <string>
#include <utility>

namespace app {

void Abort()
{
    throw EAbort();
}

namespace {

TApplication *g_application = nullptr;
bool g_ownsQtApplication = false;

// Only created when the host runs without Qt: nothing of the host's can then be guarded, so
// whatever still escapes an event of the module's stops here instead of ending the process.
class ModuleQtApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            Application()->HandleException(receiver);
            return false;
        }
    }
};

} // namespace

TApplication *Application()
{
    if (!g_application) {
        g_application = new TApplication();
        // the windows must go before the Qt application that they belong to
        if (QCoreApplication::instance())
            qAddPostRoutine(&DestroyApplication);
    }
    return g_application;
}

void DestroyApplication()
{
    delete std::exchange(g_application, nullptr);
}

TApplication::TApplication()
{
    setObjectName(QStringLiteral("Application"));
}

TApplication::~TApplication()
{
    delete m_handle.data();
}

void TApplication::EnsureQtApplication()
{
    if (QCoreApplication::instance())
        return;
    // Creating an application resets the process's C locale to the environment's; the host
    // may rely on its own, so put it back.
    const char *current = std::setlocale(LC_ALL, nullptr);
    const std::string saved = current ? current : "C";
    static int argc = 1;
    static char name[] = "curvaabc";
    static char *argv[] = {name, nullptr};
    // A host without Qt that shows windows runs GLib's main loop on its user-interface thread
    // (every GTK host does). Qt's GLib event dispatcher puts the module's events into that
    // loop's default context, so the host's own loop paints and drives the module's modeless
    // windows. QT_NO_GLIB would give Qt a dispatcher that only a Qt loop runs.
    const QByteArray noGlib = qgetenv("QT_NO_GLIB");
    if (!noGlib.isNull())
        qunsetenv("QT_NO_GLIB");
    new ModuleQtApplication(argc, argv);
    if (!noGlib.isNull())
        qputenv("QT_NO_GLIB", noGlib);
    g_ownsQtApplication = true;
    std::setlocale(LC_ALL, saved.c_str());
    if (!UsesGlibEventLoop())
        qCWarning(lcModulo) << "O Qt deste processo não usa o laço de eventos do GLib: as janelas sem modo"
                               " só respondem enquanto uma janela modal do módulo estiver aberta.";
}

bool TApplication::UsesGlibEventLoop()
{
    const QAbstractEventDispatcher *dispatcher = QCoreApplication::eventDispatcher();
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

bool TApplication::OwnsQtApplication()
{
    return g_ownsQtApplication;
}

QWidget *TApplication::Handle()
{
    if (m_handle.isNull())
        CreateHandle();
    return m_handle.data();
}

void TApplication::CreateHandle()
{
    if (!m_handle.isNull())
        return;
    auto *w = new QWidget();
    w->setObjectName(QStringLiteral("ApplicationHandle"));
    w->setWindowTitle(m_title);
    w->setAttribute(Qt::WA_DontShowOnScreen);
    m_handle = w;
}

void TApplication::HandleException(QObject *sender) noexcept
{
    try {
        throw;
    } catch (const EAbort &) {
        return;
    } catch (const std::exception &e) {
        if (OnException) {
            try {
                OnException(sender, e);
                return;
            } catch (const EAbort &) {
                return;
            } catch (const std::exception &inner) {
                ShowException(inner);
                return;
            } catch (...) {
                ShowException(std::runtime_error("Erro desconhecido"));
                return;
            }
        }
        ShowException(e);
    } catch (...) {
        ShowException(std::runtime_error("Erro desconhecido"));
    }
}

void TApplication::ShowException(const std::exception &e) noexcept
{
    try {
        MessageDlg(QString::fromUtf8(e.what()), TMsgDlgType::mtError, mbOK);
    } catch (...) {
        // Nowhere left to report it.
    }
}

void TApplication::ProcessMessages()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace app
