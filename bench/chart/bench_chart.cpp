// Loading and drawing a chart of more than two million points: the load
// time, the memory per point and the peak while loading, and the time to draw
// it into a 1920 x 1080 image for a world view and for a 2-degree view.
//
// The chart is synthetic unless BSV_BENCH_CHART names one (generated here,
// so the benchmark needs no data package): 12 continent-sized polygons of 120 000 points each and 8 000
// islands of 80 points, every one a closed, jagged, star-shaped outline.
// The full-resolution world (264 MB, 10.6 million points) is made with
// Debian's gmt and gmt-gshhg-full:
//   tools/gshhg_to_cht.py -D f -o /tmp/world_full.cht
//   BSV_BENCH_CHART=/tmp/world_full.cht build/bench/chart/bench_chart
#include "base/Errors.h"
#include "base/FormatSettings.h"
#include "base/NumText.h"
#include "chart/ChartSurface.h"
#include "chart/ChtFile.h"
#include "chart/EscalaCarta.h"
#include "SyntheticChart.h"
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <sys/resource.h>
#include <random>

using namespace bsv;
using namespace bsv::bench;

namespace {


std::int64_t PointCount(const TObjList &list)
{
    std::int64_t n = 0;
    for (const auto &o : list)
        n += o->PointCount();
    return n;
}

void BM_LoadChart(benchmark::State &state)
{
    const std::string &path = ChartPath();
    std::int64_t points = 0;
    double bytesPerPoint = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        TObjList list = ReadChartFile(path);
        const std::size_t after = mallinfo2().uordblks;
        points = PointCount(list);
        bytesPerPoint = double(after - before) / double(points);
        benchmark::DoNotOptimize(list.data());
    }
    // The process's peak resident size, which loading sets as it runs first:
    // what the reader needs at its busiest, against the size of the file.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMB = double(usage.ru_maxrss) * 1024 / 1e6;
    const double fileMB = double(std::filesystem::file_size(path)) / 1e6;
    state.counters["points"] = double(points);
    state.counters["bytes_per_point"] = bytesPerPoint;
    state.counters["file_MB"] = fileMB;
    state.counters["peak_rss_MB"] = peakMB;
    state.counters["peak_per_file_size"] = peakMB / fileMB;
}
BENCHMARK(BM_LoadChart)->Unit(benchmark::kMillisecond)->Iterations(3);

// A file with no line end at all, as a chart left as zero bytes by a crash:
// it is refused as no chart, in time that grows with its size, not its size
// squared.
void BM_LoadFileWithoutLineEnds(benchmark::State &state)
{
    const std::string path = (std::filesystem::temp_directory_path() / "bsv_bench_zeros.cht").string();
    const std::size_t bytes = std::size_t(state.range(0)) << 20;
    std::ofstream(path, std::ios::binary) << std::string(bytes, '\0');
    for (auto _ : state) {
        try {
            ReadChartFile(path);
            state.SkipWithError("a file of zero bytes was read as a chart");
        } catch (const Error &) {
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadFileWithoutLineEnds)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

const TObjList &Chart()
{
    static TObjList list = ReadChartFile(ChartPath());
    return list;
}

// One full redraw: sea, every polygon (culled by its box), the grid.
void DrawAll(TImageSurface &s)
{
    s.Clear();
    for (const auto &o : Chart())
        o->Draw(s, true);
    s.DrawCanvas().penColor = s.GridColor();
    s.Escala().DrawGrid();
    s.EndDraw();
}

// span 0: a 2-degree view centred on the first point of the first continent,
// on its coast, where the points are densest.
void BM_Draw(benchmark::State &state, double span)
{
    TImageSurface s(1920, 1080);
    Chart(); // loaded before the clock runs
    if (span == 360) {
        s.Escala().SetView(0, 0, 360);
    } else if (ExternalChart()) {
        double lon = 4.5, lat = 48.4;
        if (const char *v = std::getenv("BSV_BENCH_VIEW")) {
            const std::string_view text(v);
            const std::size_t comma = text.find(',');
            lon = TryStrToFloat(text.substr(0, comma)).value_or(lon);
            if (comma != std::string_view::npos)
                lat = TryStrToFloat(text.substr(comma + 1)).value_or(lat);
        }
        s.Escala().SetView(lon, lat, span);
    } else {
        const auto *first = dynamic_cast<const TChtPolygon *>(Chart().front().get());
        s.Escala().SetView(first->Points[0].Lon, first->Points[0].Lat, span);
    }
    for (auto _ : state)
        DrawAll(s);
    state.counters["points"] = double(PointCount(Chart()));
    if (const char *dir = std::getenv("BSV_BENCH_SNAPSHOT"))
        s.Image().save(QString(dir) + QString("/chart_%1.png").arg(span));
}

BENCHMARK_CAPTURE(BM_Draw, world, 360.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Draw, two_degrees, 2.0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Grid labels need fonts, and fonts need the application object.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!ExternalChart())
        std::remove(ChartPath().c_str());
    return 0;
}
