// Click on "Visualiza" to the preview's first page, on a host database filled by hostdb-fill
// (for example --items 1000000), for the company, the year and the thresholds given.
//
//   bench_preview FOLDER [--company N] [--year YYYY] [--runs N]
//
// Each run opens the report window, types the period, clicks "Visualiza" and reads the clock
// twice: when the preview has painted its first page on the screen, and when it has laid out
// every page; then it closes the preview. The year defaults to the one hostdb-fill fills.
// Two ways are timed:
// "one evaluation" is the window as it is (the report reads the rows the run opened), and
// "two evaluations" closes the ranking query before the report is produced, so that the
// report evaluates the ranking a second time, as the run did before it kept its rows.

#include "reports/U_RCurvaABC_Fornecedor.h"

#include "platform/app/Application.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/forms/DBControls.h"
#include "forms/NumEdit.h"
#include "forms/U_Preview.h"
#include "platform/hostdb/DemoData.h"
#include "platform/hostdb/HostDatabase.h"
#include "platform/report/Report.h"
#include "platform/report/Viewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct FormDeleter {
    void operator()(forms::TForm *f) const { forms::Free(f); }
};

// Stops a clock once the viewer's area has painted a page: the paint event is handled inside
// the filter, so the time read includes the painting itself.
class FirstPaintClock : public QObject {
public:
    FirstPaintClock(report::TViewer *viewer, const QElapsedTimer &clock) : m_viewer(viewer), m_clock(clock)
    {
        viewer->viewport()->installEventFilter(this);
    }
    double seconds = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_inside || seconds >= 0 || m_viewer->PageCount() == 0)
            return false;
        m_inside = true;
        QCoreApplication::sendEvent(watched, event);
        m_inside = false;
        seconds = m_clock.nsecsElapsed() / 1e9;
        return true;
    }

private:
    report::TViewer *m_viewer;
    const QElapsedTimer &m_clock;
    bool m_inside = false;
};

struct RunTimes {
    double firstPage = -1;
    double allPages = -1;
};

RunTimes OneRun(int company, int year, bool secondEvaluation)
{
    std::unique_ptr<TF_RCurvaABC_Fornecedor, FormDeleter> w(forms::CreateForm<TF_RCurvaABC_Fornecedor>());
    w->show();
    w->cbEmpresa->SetKeyValue(company);
    w->EdtDataInicial->SetDate(QDate(year, 1, 1));
    w->EdtDataFinal->SetDate(QDate(year, 12, 31));
    w->EdtCurvaA->SetValue(80);
    w->EdtCurvaB->SetValue(95);
    if (secondEvaluation) {
        auto before = w->ppReport1->BeforePrint;
        TF_RCurvaABC_Fornecedor *window = w.get();
        w->ppReport1->BeforePrint = [before, window](report::TReport &r) {
            window->q_Relatorio->Close();
            if (before)
                before(r);
        };
    }
    QElapsedTimer clock;
    RunTimes times;
    std::unique_ptr<FirstPaintClock> firstPaint;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *preview = qobject_cast<TF_Preview *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        if (!firstPaint)
            firstPaint = std::make_unique<FirstPaintClock>(preview->ppViewer1, clock);
        if (times.allPages < 0 && preview->Executed)
            times.allPages = clock.nsecsElapsed() / 1e9;
        if (times.allPages < 0 || firstPaint->seconds < 0)
            return;
        times.firstPage = firstPaint->seconds;
        poll.stop();
        preview->Close();
    });
    poll.start();
    clock.start();
    QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
    return times;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    hostdb::ConfigureOwnedSqlite();
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "uso: bench_preview PASTA [--company N] [--year AAAA] [--runs N]\n");
        return 2;
    }
    auto option = [&](const char *name, int fallback) {
        const int at = args.indexOf(QString::fromLatin1(name));
        return at > 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
    };
    const int company = option("--company", 1);
    const int year = option("--year", hostdb::DemoOptions{}.year);
    const int runs = option("--runs", 3);

    hostdb::RegisterOracleDriver();
    hostdb::HandlePtr handle = hostdb::OpenHostDatabase(args[1], QStringLiteral("ORVIX"));
    hostdb::SetSessionValue(handle.get(), QStringLiteral("EMPRESA"), company);
    db::TDatabase database;
    database.SetDatabaseName(QStringLiteral("Data_Base"));
    database.SetHandle(handle.get());

    OneRun(company, year, false); // warms the caches of the file and of the statement
    // The two ways alternate run by run, so that a change in the machine's load reaches both.
    std::vector<double> firstPage[2], allPages[2];
    for (int i = 0; i < runs; ++i) {
        for (bool second : {true, false}) {
            const RunTimes t = OneRun(company, year, second);
            firstPage[second].push_back(t.firstPage);
            allPages[second].push_back(t.allPages);
        }
    }
    auto print = [runs](const char *way, const char *what, const std::vector<double> &times) {
        std::printf("%-16s click -> %-15s median %.3f s over %d runs (min %.3f, max %.3f)\n", way, what,
                    Median(times), runs, *std::min_element(times.begin(), times.end()),
                    *std::max_element(times.begin(), times.end()));
    };
    for (bool second : {true, false}) {
        const char *way = second ? "two evaluations" : "one evaluation";
        print(way, "first page:", firstPage[second]);
        print(way, "all pages:", allPages[second]);
    }
    database.SetHandle(nullptr);
    return 0;
}
