// The fix from a full table of 20 LOPs (190 pairs), and the saved-LOP file.
#include "celestial/CelNavCalc.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

using namespace bsv;

namespace {

// Builds MaxLops computed LOPs on one date, with assumed positions drifting a little from LOP to
// LOP so that no two coincide.
std::vector<TRetaDeAltura> TwentyLops()
{
    std::vector<TRetaDeAltura> lops;
    for (int i = 0; i < MaxLops; ++i) {
        TRetaDeAltura r;
        r.Calculated = true;
        r.Astro = "Star";
        r.GMTDay = 1;
        r.GMTMonth = 1;
        r.GMTYear = 2000;
        r.APLat = 40 + i * 0.01;
        r.APLon = 10 - i * 0.02;
        // Intercepts cycle through -3 to 3: i = 0 gives -3, i = 6 gives 3 and i = 7 gives -3
        // again.
        r.Intercept = (i % 7) - 3;
        // Azimuths step 17.3 degrees, from 0 to 328.7 at i = 19.
        r.Zn = i * 17.3;
        lops.push_back(r);
    }
    return lops;
}

void BM_CalcFix20(benchmark::State &state)
{
    const auto lops = TwentyLops();
    for (auto _ : state)
        benchmark::DoNotOptimize(CalcFix(lops));
}
BENCHMARK(BM_CalcFix20);

void BM_LopFileStoreLoad20(benchmark::State &state)
{
    const auto lops = TwentyLops();
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath("LOPS.LST").toStdString();
    std::vector<TRetaDeAltura> back;
    // Each pass writes the whole file and reads it back into the same vector, so the time covers
    // both halves.
    for (auto _ : state) {
        StoreLopFile(path, lops);
        benchmark::DoNotOptimize(LoadLopFile(path, back));
    }
}
BENCHMARK(BM_LopFileStoreLoad20);

} // namespace

BENCHMARK_MAIN();
