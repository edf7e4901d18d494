#pragma once
// The module's application object: owner of the module's windows and data module, keeper of
// the application-wide error event, and the edge at which every exception of an event handler
// stops before it could cross Qt's event loop.

#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <utility>

class QWidget;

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
    // created by the module, after which the host's C locale is restored.
    static void EnsureQtApplication();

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
