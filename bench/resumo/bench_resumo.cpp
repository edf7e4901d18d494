// What the closing summary and the class movement add to the supplier ABC curve, against the
// ranking's own time, on a host database (for example one filled with --items 1000000).
//
//   cmake -S . -B build -DCURVAABC_BENCH=ON && ninja -C build bench_resumo
//   build/bench/resumo/bench_resumo DATABASE [runs]

#include "reports/CurvaABCRanking.h"
#include "reports/U_RelatorioCurvaABC.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/hostdb/HostDatabase.h"
#include "platform/report/Chart.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// Processor time of this process: the work is single-threaded, and on a machine shared with
// other jobs the wall clock says more about them than about it.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void bindRanking(db::TQuery &q, const TParametrosCurva &p)
{
    q.SQL = SqlRelatorio();
    BindRanking(q, p);
}

} // namespace

int main(int argc, char *argv[])
{
    hostdb::ConfigureOwnedSqlite();
    if (argc < 2) {
        std::fprintf(stderr, "uso: bench_resumo PASTA_DO_BANCO [execuções]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    hostdb::RegisterOracleDriver();
    hostdb::HandlePtr handle = hostdb::OpenHostDatabase(QString::fromLocal8Bit(argv[1]), QStringLiteral("ORVIX"));
    db::TDatabase database;
    database.SetDatabaseName(QStringLiteral("Data_Base"));
    database.SetHandle(handle.get());

    // Half a year, so that the previous period of the same length holds orders too.
    const TParametrosCurva p{0, QDate(2025, 7, 1), QDate(2025, 12, 31), 80, 95, false, false};
    TParametrosCurva before = p;
    std::tie(before.DataInicial, before.DataFinal) = PeriodoAnterior(p.DataInicial, p.DataFinal);
    std::vector<TLinhaCurva> rows, previous;
    QTemporaryDir dir;
    auto pdf = [&](bool closingPage) {
        db::TQuery q;
        bindRanking(q, p);
        report::TDBPipeline pipeline(&q);
        std::unique_ptr<report::TReport> r = CriarRelatorioCurvaABC(&pipeline);
        *ParametrosResumo(*r) = p;
        r->ClosingPage().Visible = closingPage;
        r->PrintToPdf(dir.filePath(QStringLiteral("curva.pdf")));
    };
    // Each round runs every measurement once, so that a busy machine weighs on all alike.
    // The summary page's cost is the difference of the two PDFs taken within one round (a pair,
    // in alternating order), and its median over the rounds: the difference of two medians taken
    // apart can even come out negative on a busy machine.
    enum { Ranking, LeftOut, Figures, PdfWithout, PdfWith, PageCost, PageRatio, Previous, Matching, Count };
    std::vector<std::vector<double>> times(Count);
    auto measure = [&](int what, const std::function<void()> &work) {
        const double start = cpuMs();
        work();
        times[size_t(what)].push_back(cpuMs() - start);
    };
    for (int i = 0; i < runs; ++i) {
        measure(Ranking, [&] { rows = ExecutarRanking(p); });
        measure(LeftOut, [&] { ConsultarForaDoValor(p.Empresa, p.DataInicial, p.DataFinal); });
        measure(Figures, [&] {
            TabelaClasses(rows);
            report::ChartGeometry(DadosGrafico(rows, p.CurvaA, p.CurvaB), QRectF(0, 0, 197, 118), report::ArialFont(7));
        });
        for (bool closingPage : {i % 2 == 0, i % 2 != 0})
            measure(closingPage ? PdfWith : PdfWithout, [&] { pdf(closingPage); });
        times[PageCost].push_back(times[PdfWith].back() - times[PdfWithout].back());
        times[PageRatio].push_back(times[PdfWith].back() / times[PdfWithout].back());
        measure(Previous, [&] { previous = ExecutarRanking(before); });
        measure(Matching, [&] { Comparar(previous, rows); });
    }
    auto median = [&](int what) {
        std::vector<double> t = times[size_t(what)];
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    };
    const double ranking = median(Ranking), leftOut = median(LeftOut), figures = median(Figures);
    const double withoutPage = median(PdfWithout), withPage = median(PdfWith), pageCost = median(PageCost);
    const double previousRanking = median(Previous), matching = median(Matching);
    const double comparison = previousRanking + matching;

    std::printf("fornecedores no ranking: %zu (mediana de %d execuções, ms de processador)\n", rows.size(), runs);
    std::printf("ranking (a instrução do relatório)           %9.1f\n", ranking);
    std::printf("ordens fora do valor (segunda instrução)     %9.1f\n", leftOut);
    std::printf("tabela de classes e geometria do gráfico     %9.1f\n", figures);
    std::printf("relatório em PDF sem a página de resumo      %9.1f\n", withoutPage);
    std::printf("relatório em PDF com a página de resumo      %9.1f\n", withPage);
    std::printf("  acréscimo da página de resumo (em pares)   %9.1f (%.0f %% do ranking; com / sem em pares %.3f)\n",
                pageCost, 100.0 * pageCost / ranking, median(PageRatio));
    std::printf("comparação com o período anterior            %9.1f (%.0f %% do ranking)\n", comparison,
                100.0 * comparison / ranking);
    std::printf("  ranking do período anterior (%zu fornec.) %9.1f\n", previous.size(), previousRanking);
    std::printf("  movimento e matriz                         %9.1f\n", matching);
    return 0;
}
