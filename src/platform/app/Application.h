#pragma once
// The module's application object: owner of the module's windows and data module, keeper of
// the application-wide error event, and the edge at which every exception of an event handler
// stops before it could cross Qt's event loop.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <utility>

namespace app {

// The silent cancel: an action that has already said what is wrong stops with it, and the
// error event never shows it.
class EAbort : public std::exception {
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};
[[noreturn]] void Abort();

class TApplication : public QObject {
    Q_OBJECT
public:
    TApplication();
    ~TApplication() override;

    // Makes sure the process has a Qt application instance. A host without Qt gets one
    // created by the module, after which the host's C locale is restored. An instance the
    // module created itself hands any exception that reaches its notify to the error event,
    // as a backstop for a handler that was not guarded.
    static void EnsureQtApplication();
    // Whether Qt's events run in GLib's default main context, so that a host's GLib main loop
    // drives the module's modeless windows (the module makes sure of it for its own Qt
    // application; a host with its own Qt application runs its own loop).
    static bool UsesGlibEventLoop();
    // Whether the Qt application instance is the module's own.
    static bool OwnsQtApplication();

    // Form creation with an owner: the window is created with its owner as parent (the
    // hidden application window when none is given), so that it goes with its owner while
    // still being a window of its own. Its create event runs before this returns; when that
    // fails the form is freed and the error goes on.
    template <class T, class... Args>
    T *CreateForm(QWidget *owner = nullptr, Args &&...args);

    // The hidden application window; created by CreateHandle, or on first use.
    QWidget *Handle();
    void CreateHandle();
    bool HandleAllocated() const { return !m_handle.isNull(); }

    // The application-wide error event. Called with the sender of the failed event handler
    // and the exception it threw.
    using ExceptionEvent = std::function<void(QObject *sender, const std::exception &e)>;
    ExceptionEvent OnException;

    // To be called inside a catch block: hands the current exception to the error event.
    // The silent cancel is dropped; without an event, or when the event itself fails, the
    // default display shows the error. Never throws.
    void HandleException(QObject *sender = nullptr) noexcept;
    // The toolkit's default display of an error.
    void ShowException(const std::exception &e) noexcept;

    // Processes the pending events, deferred deletions included.
    void ProcessMessages();
    QString Title() const { return m_title; }
    void SetTitle(const QString &t) { m_title = t; }

private:
    QPointer<QWidget> m_handle;
    QString m_title = QStringLiteral("Curva ABC");
};

// The module's application object (created on first use).
TApplication *Application();
// Frees the application object and whatever it still owns (library unload).
void DestroyApplication();

template <class T, class... Args>
T *TApplication::CreateForm(QWidget *owner, Args &&...args)
{
    T *form = new T(owner ? owner : Handle(), std::forward<Args>(args)...);
    if (!form->isWindow())
        form->setWindowFlag(Qt::Window);
    if constexpr (requires { form->AfterConstruction(); }) {
        // a form whose create event fails is freed before the error goes on
        try {
            form->AfterConstruction();
        } catch (...) {
            delete form;
            throw;
        }
    }
    return form;
}

// Runs fn; whatever it throws goes to the application's error event and stops there.
template <class F>
void Guard(QObject *sender, F &&fn) noexcept
{
    try {
        std::forward<F>(fn)();
    } catch (...) {
        Application()->HandleException(sender);
    }
}

// Wraps a handler so that it can be connected to a signal or called from an event override
// without letting an exception escape.
template <class F>
auto Guarded(QObject *sender, F fn)
{
    return [sender, fn = std::move(fn)](auto &&...args) {
        Guard(sender, [&] { fn(std::forward<decltype(args)>(args)...); });
    };
}

} // namespace app
