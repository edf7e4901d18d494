// Click on "Visualiza" to the preview's first page, on a host database filled by hostdb-fill
// (for example --items 1000000), for the company, the year and the thresholds given.
//
//   bench_preview FOLDER [--company N] [--year YYYY] [--runs N]
//
// Each run opens the report window, types the period, clicks "Visualiza" and stops the clock
// when the preview has produced its pages; then it closes the preview. Two ways are timed:
// "one evaluation" is the window as it is (the report reads the rows the run opened), and
// "two evaluations" closes the ranking query before the report is produced, so that the
// report evaluates the ranking a second time, as the run did before it kept its rows.

#include "reports/U_RCurvaABC_Fornecedor.h"

#include "app/Application.h"
#include "db/Database.h"
#include "db/Query.h"
#include "forms/DBControls.h"
#include "forms/NumEdit.h"
#include "forms/U_Preview.h"
#include "hostdb/HostDatabase.h"
#include "report/Report.h"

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

double OneRun(int company, int year, bool secondEvaluation)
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
    double seconds = -1;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *preview = qobject_cast<TF_Preview *>(QApplication::activeModalWidget());
        if (!preview || !preview->Executed)
            return;
        seconds = clock.nsecsElapsed() / 1e9;
        poll.stop();
        preview->Close();
    });
    poll.start();
    clock.start();
    QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
    return seconds;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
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
    const int year = option("--year", QDate::currentDate().year() - 1);
    const int runs = option("--runs", 3);

    hostdb::RegisterOracleDriver();
    hostdb::HandlePtr handle = hostdb::OpenHostDatabase(args[1], QStringLiteral("ORVIX"));
    hostdb::SetSessionValue(handle.get(), QStringLiteral("EMPRESA"), company);
    db::TDatabase database;
    database.SetDatabaseName(QStringLiteral("Data_Base"));
    database.SetHandle(handle.get());

    OneRun(company, year, false); // warms the caches of the file and of the statement
    for (bool second : {true, false}) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i)
            times.push_back(OneRun(company, year, second));
        std::printf("%-16s click -> first page: median %.3f s over %d runs (min %.3f, max %.3f)\n",
                    second ? "two evaluations" : "one evaluation", Median(times), runs,
                    *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()));
    }
    database.SetHandle(nullptr);
    return 0;
}
