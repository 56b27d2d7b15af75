// Time to compute GHA and declination of all 66 bodies (Sun, Moon, Aries,
// 60 stars, 4 planets) for one instant, and for the hourly instants of a
// three-day almanac page set. Also counts heap allocations on that path,
// which must stay at zero.
#include "astro/Astros.h"
#include "astro/Earth.h"
#include "astro/PlanetDe.h"
#include "base/DateTime.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> g_allocations{0};

} // namespace

// All out of line, so the compiler does not pair the malloc/free inside with
// the new/delete of the callers and warn about a mismatch.
[[gnu::noinline]] void *operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void *p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void *p, std::size_t) noexcept { std::free(p); }

using namespace bsv;

namespace {

void ComputeAll(TDateTime dt)
{
    Sol->SetDateTime(dt);
    Lua->SetDateTime(dt);
    PtoVernal->SetDateTime(dt);
    for (TEstrela *s : Estrelas)
        s->SetDateTime(dt);
    for (TPlaneta *p : Planetas)
        p->SetDateTime(dt);
    benchmark::DoNotOptimize(Sol->GHA);
}

void ReportAllocations(benchmark::State &state, long before)
{
    state.counters["allocs/iter"] = benchmark::Counter(
        double(g_allocations.load() - before) / double(state.iterations()));
}

// All 66 bodies at a new instant each time, an hour after the last: the
// Earth's series is summed anew every time, the stars' places only when the
// day changes (as for the pages of an almanac).
void BM_AllBodiesOneInstant(benchmark::State &state)
{
    CreateAstros();
    TDateTime dt = EncodeDate(2025, 6, 15) + 0.4;
    const long before = g_allocations.load();
    for (auto _ : state) {
        ComputeAll(dt);
        dt += 1.0 / 24.0;
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_AllBodiesOneInstant)->Unit(benchmark::kMicrosecond);

// A new day each time: every star is placed anew too (the worst case).
void BM_AllBodiesNewDayEachInstant(benchmark::State &state)
{
    CreateAstros();
    TDateTime dt = EncodeDate(2025, 6, 15) + 0.4;
    const long before = g_allocations.load();
    for (auto _ : state) {
        ComputeAll(dt);
        dt += 1.0;
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_AllBodiesNewDayEachInstant)->Unit(benchmark::kMicrosecond);

// The bodies whose places come from the series: Aries, the Sun, the Moon
// and the four planets at a new instant each time.
void BM_AriesSunMoonPlanets(benchmark::State &state)
{
    CreateAstros();
    TDateTime dt = EncodeDate(2025, 6, 15) + 0.4;
    for (auto _ : state) {
        PtoVernal->SetDateTime(dt);
        Sol->SetDateTime(dt);
        Lua->SetDateTime(dt);
        for (TPlaneta *p : Planetas)
            p->SetDateTime(dt);
        benchmark::DoNotOptimize(Planetas[3]->GHA);
        dt += 1.0 / 24.0;
    }
}
BENCHMARK(BM_AriesSunMoonPlanets)->Unit(benchmark::kMicrosecond);

// The 72 hourly instants of a three-day almanac, all bodies at each.
void BM_ThreeDayAlmanac(benchmark::State &state)
{
    CreateAstros();
    const TDateTime start = EncodeDate(2025, 6, 15);
    const long before = g_allocations.load();
    for (auto _ : state)
        for (int hour = 0; hour < 72; ++hour)
            ComputeAll(start + hour / 24.0);
    ReportAllocations(state, before);
    state.counters["us/instant"] = benchmark::Counter(
        double(state.iterations()) * 72, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ThreeDayAlmanac)->Unit(benchmark::kMillisecond);

// The parts: the Sun, the Moon and each planet alone, at one instant over
// and over, so the Earth's series (shared by the Sun and the planets) is
// summed once and left out; it is measured on its own below.
void BM_OneBody(benchmark::State &state)
{
    CreateAstros();
    TAstro *bodies[] = {Sol, Lua, Planetas[0], Planetas[1], Planetas[2], Planetas[3]};
    TAstro *body = bodies[state.range(0)];
    state.SetLabel(body->Name);
    const TDateTime dt = EncodeDate(2025, 6, 15) + 0.4;
    for (auto _ : state) {
        body->SetDateTime(dt);
        benchmark::DoNotOptimize(body->GHA);
    }
}
BENCHMARK(BM_OneBody)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

void BM_EarthSeries(benchmark::State &state)
{
    double T = 0.25, L, B, R;
    for (auto _ : state) {
        EvalVSOP(EarthSeries, T, L, B, R);
        benchmark::DoNotOptimize(L);
        T += 1e-6;
    }
}
BENCHMARK(BM_EarthSeries)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
