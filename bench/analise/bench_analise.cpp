// How long the curve takes to follow new thresholds without the database: the classes of every
// supplier, the class table and the chart's data (what the analysis window redraws while a
// threshold line is dragged; a frame is 16 ms), at 25 000 and 250 000 suppliers by default.
// Also the concentration figures and the one-off computation of the shares.
//
//   cmake -S . -B build -G Ninja -DCURVAABC_BENCH=ON && ninja -C build bench_analise
//   build/bench/analise/bench_analise [suppliers ...] [--rounds N]

#include "reports/ConcentracaoCurvaABC.h"
#include "reports/ReclassificacaoCurvaABC.h"

#include <QLocale>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double wallMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Suppliers as a ranking delivers them: a few without a value first, then values falling off
// as purchases do (a long tail), runs of equal values among them.
std::vector<TValorFornecedor> fornecedores(int n, std::mt19937_64 &rng)
{
    std::uniform_real_distribution<double> ruido(0.8, 1.2);
    std::vector<TValorFornecedor> f(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        f[size_t(i)].Codigo = QString::number(i + 1);
        f[size_t(i)].RazaoSocial = QStringLiteral("Fornecedor %1").arg(i + 1);
        if (i % 100 == 99)
            continue;
        const qint64 centavos = std::max<qint64>(1, qint64(5e9 / std::pow(double(i + 1), 1.1) * ruido(rng)));
        f[size_t(i)].Centavos = i % 7 == 0 ? centavos / 1000 * 1000 : centavos;
    }
    std::stable_sort(f.begin(), f.end(), [](const TValorFornecedor &a, const TValorFornecedor &b) {
        if (!a.Centavos || !b.Centavos)
            return !a.Centavos && b.Centavos;
        return *a.Centavos > *b.Centavos;
    });
    return f;
}

struct Medidas {
    double mediana = 0;
    double p95 = 0;
    double maximo = 0;
};

Medidas medidas(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 95 / 100)], v.back()};
}

} // namespace

int main(int argc, char *argv[])
{
    std::vector<int> tamanhos;
    int rodadas = 200;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rodadas = std::max(1, std::atoi(argv[++i]));
        else
            tamanhos.push_back(std::max(1, std::atoi(argv[i])));
    }
    if (tamanhos.empty())
        tamanhos = {25000, 250000};
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    std::printf("%-12s %-34s %10s %10s %10s %10s\n", "fornecedores", "medida", "mediana", "p95", "máximo", "cpu med.");
    for (const int n : tamanhos) {
        std::mt19937_64 rng(42);
        std::vector<TValorFornecedor> dados = fornecedores(n, rng);

        double w0 = wallMs(), c0 = threadCpuMs();
        TCurvaReclassificada curva(dados, 80, 95);
        const double montagemWall = wallMs() - w0, montagemCpu = threadCpuMs() - c0;

        w0 = wallMs();
        c0 = threadCpuMs();
        const TConcentracao concentracao = Concentracao(dados);
        const double concWall = wallMs() - w0, concCpu = threadCpuMs() - c0;

        // thresholds as a dragged line gives them: small steps of A, now and then a jump of B
        std::uniform_int_distribution<int> passo(-50, 50);
        double a = 80, b = 95;
        std::vector<double> wall, cpu;
        for (int r = 0; r < rodadas; ++r) {
            a = std::clamp(a + passo(rng) / 100.0, 0.0, 100.0);
            if (r % 10 == 0)
                b = std::clamp(a + std::abs(passo(rng)) / 5.0, a, 100.0);
            b = std::max(a, b);
            const double w = wallMs(), c = threadCpuMs();
            curva.Reclassificar(a, b);
            wall.push_back(wallMs() - w);
            cpu.push_back(threadCpuMs() - c);
        }
        const Medidas mw = medidas(wall), mc = medidas(cpu);
        std::printf("%-12d %-34s %9.3fms %9.3fms %9.3fms %9.3fms\n", n, "reclassificar (classes+tabela+gráfico)",
                    mw.mediana, mw.p95, mw.maximo, mc.mediana);
        std::printf("%-12d %-34s %9.3fms %10s %10s %9.3fms\n", n, "participações (uma vez)", montagemWall, "", "",
                    montagemCpu);
        std::printf("%-12d %-34s %9.3fms %10s %10s %9.3fms\n", n, "concentração (uma vez)", concWall, "", "", concCpu);
        std::printf("%-12s %s | HHI %lld | Gini %lld‰ | classes A/B/C: %d/%d/%d\n", "",
                    qPrintable(FraseConcentracao80(concentracao)), static_cast<long long>(concentracao.Hhi.value_or(-1)),
                    static_cast<long long>(concentracao.Gini.value_or(-1)), curva.Tabela().Linhas[0].Fornecedores,
                    curva.Tabela().Linhas[1].Fornecedores, curva.Tabela().Linhas[2].Fornecedores);
    }
    return 0;
}
