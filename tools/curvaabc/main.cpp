#include "CurvaAbcTool.h"

#include <QGuiApplication>

#include <csignal>
#include <cstdlib>

int main(int argc, char *argv[])
{
    // The PDF needs fonts, so a GUI application; without a display it runs off screen.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // a reader of a FIFO or a pipe that goes away is a failed output, not a killed process that
    // leaves its staging files behind
    std::signal(SIGPIPE, SIG_IGN);
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return curvaabc::Run(args, out, err);
}
