// Sorting a 10,000-row grid as a header click does (style detected from the
// column: numbers, text, and "dd/mm/yyyy" texts, which read as month/year).
#include "widgets/SortGrid.h"
#include <QApplication>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace {

QApplication &App()
{
    static int argc = 1;
    static char name[] = "bench_sortgrid";
    static char *argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

std::unique_ptr<bsv::TSortGrid> MakeGrid(int rows)
{
    App();
    auto g = std::make_unique<bsv::TSortGrid>();
    g->SetFixedCols(0);
    g->SetColCount(3);
    g->SetRowCount(rows + 1);
    unsigned seed = 12345;
    for (int r = 1; r <= rows; ++r) {
        seed = seed * 1103515245u + 12345u;
        const unsigned v = (seed >> 8) % 100000;
        g->SetCells(0, r, QString::number(v / 100.0, 'f', 2));
        g->SetCells(1, r, QString("Body %1").arg(v % 997));
        g->SetCells(2, r, QString("%1/%2/20%3").arg(1 + v % 28, 2, 10, QChar('0')).arg(1 + v % 12, 2, 10, QChar('0')).arg(v % 30, 2, 10, QChar('0')));
    }
    return g;
}

void SortColumn(benchmark::State &state, int col, unsigned char style = bsv::ssAutomatic,
                std::function<int(const QString &, const QString &)> cmp = {})
{
    auto g = MakeGrid(int(state.range(0)));
    unsigned char dir = 0;
    for (auto _ : state) {
        bsv::TSortOptions o;
        o.SortStyle = style;
        o.SortCompare = cmp;
        o.SortDirection = dir;
        dir ^= 1; // alternate, so every run really reorders
        g->SortColumn(col, o);
    }
}

void BM_SortNumbers(benchmark::State &s) { SortColumn(s, 0); }
void BM_SortText(benchmark::State &s) { SortColumn(s, 1); }
void BM_SortDateTexts(benchmark::State &s) { SortColumn(s, 2); }
void BM_SortDateTime(benchmark::State &s) { SortColumn(s, 2, bsv::ssDateTime); }
// A window's compare callback runs on every comparison (nothing can be
// precomputed); a plain text comparison shows the cost of the sort itself.
void BM_SortCallback(benchmark::State &s)
{
    SortColumn(s, 1, bsv::ssCustom, [](const QString &a, const QString &b) { return a.compare(b); });
}

} // namespace

BENCHMARK(BM_SortNumbers)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortText)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortDateTexts)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortDateTime)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortCallback)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
