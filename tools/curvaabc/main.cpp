#include "CurvaAbcTool.h"
#include "FileNames.h"
#include "OutputSet.h"

#include "platform/app/OwnedHeap.h"
#include "platform/hostdb/HostDatabase.h"

#include <QApplication>
#include <QGuiApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char *argv[])
{
    auto given = [&](const char *option) {
        const size_t length = std::strlen(option);
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], option, length) == 0 && (argv[i][length] == '\0' || argv[i][length] == '='))
                return true;
        return false;
    };
    // The run's threads take turns with the main thread or work on memory of their own, so
    // they share its heap; but the spreadsheet's rows are built on a second thread all the while
    // the spreadsheet library writes, and the two would wait for each other's allocations.
    app::ConfigureOwnedHeap(given("--xlsx") ? app::TArenas::PerThread : app::TArenas::One);
    hostdb::ConfigureOwnedSqlite();
    // The PDF needs fonts, so a GUI application; without a display it runs off screen.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // a reader of a FIFO or a pipe that goes away is a failed output, not a killed process that
    // leaves its staging files behind
    std::signal(SIGPIPE, SIG_IGN);
    // an interrupted run takes its staging files with it
    curvaabc::RemoveStagingFilesOnSignals();
    // Viewing an archive opens the preview window, which needs widgets; the printed outputs and
    // the chart need fonts. The rows and the summary alone need neither: a core application
    // spares them the platform plugin and the font configuration that a GUI application reads
    // again as it ends.
    const bool view = given("--view-archive");
    const bool fonts = given("--pdf") || given("--xlsx") || given("--rtf") || given("--archive") || given("--chart");
    std::unique_ptr<QCoreApplication> app = view    ? std::make_unique<QApplication>(argc, argv)
                                            : fonts ? std::make_unique<QGuiApplication>(argc, argv)
                                                    : std::make_unique<QCoreApplication>(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // the arguments Qt left, file names with their bytes as the shell gave them
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << curvaabc::FileNameText(QByteArray(argv[i]));
    // A run that succeeded ends here: the system takes its memory, threads and files back with
    // the process faster than the run would free them one by one (at 1M items some 20 ms for
    // the rows and the laid-out report, the connections' mappings and the application).
    return curvaabc::Run(args, out, err, [&out, &err] {
        out.flush();
        err.flush();
        std::fflush(nullptr);
        std::_Exit(0);
    });
}
