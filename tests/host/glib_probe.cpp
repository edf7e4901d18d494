// The eyes and hands of the GLib host test: a host written in C cannot look into the
// module's windows, so it loads this small library to see whether the report window was
// painted and to click one of its buttons. The click is posted, so only the host's own
// GLib loop can deliver it to the window.

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace {

const QString kTitulo = QStringLiteral("Curva ABC de Fornecedores");

bool IsReportWindow(const QWidget *w)
{
    return w && w->window()->windowTitle() == kTitulo;
}

class PaintCounter : public QObject {
public:
    int painted = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && IsReportWindow(static_cast<QWidget *>(watched)))
            ++painted;
        return false;
    }
};

QPointer<PaintCounter> g_counter;

} // namespace

extern "C" {

__attribute__((visibility("default"))) void probe_watch(void)
{
    if (!g_counter && QCoreApplication::instance()) {
        g_counter = new PaintCounter;
        QCoreApplication::instance()->installEventFilter(g_counter);
    }
}

__attribute__((visibility("default"))) int probe_painted(void)
{
    return g_counter ? g_counter->painted : 0;
}

__attribute__((visibility("default"))) int probe_open_windows(void)
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == kTitulo)
            ++n;
    return n;
}

// Posts a left click on the named control of the visible report window; 0 when none is there.
__attribute__((visibility("default"))) int probe_click(const char *objectName)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowTitle() != kTitulo)
            continue;
        auto *target = w->findChild<QWidget *>(QString::fromUtf8(objectName));
        if (!target || !target->isVisible() || !target->isEnabled())
            continue;
        const QPointF local = QRectF(target->rect()).center();
        const QPointF global = target->mapToGlobal(local);
        QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                                                            Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                                                            Qt::NoButton, Qt::NoModifier));
        return 1;
    }
    return 0;
}

}
