// Building one almanac page pair (both sides, three days) from the bodies.
#include "celestial/AlmanacPgMaker.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

static void BM_AlmanacPagePair(benchmark::State &state)
{
    bsv::CreateAstros();
    bsv::TAlmanacPageMaker maker{bsv::FormatSettings()};
    bsv::TDateTime day = bsv::EncodeDate(2000, 1, 1);
    for (auto _ : state) {
        maker.PageDate = day;
        day += 3; // a new date each time: no star cache carries over
        std::vector<std::string> lines;
        maker.MakeAriesAndPlanetsPage(lines);
        maker.MakeSunMoonAndStarsPage(lines);
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_AlmanacPagePair)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
