// Loading and drawing a chart of more than two million points: the load time
// and the memory per point, and the time to draw it into a 1920 x 1080 image
// for a world view and for a 2-degree view.
//
// The chart is synthetic unless BSV_BENCH_CHART names one (generated here,
// so the benchmark needs no data package): 12 continent-sized polygons of 120 000 points each and 8 000
// islands of 80 points, every one a closed, jagged, star-shaped outline.
#include "base/FormatSettings.h"
#include "base/NumText.h"
#include "chart/ChartSurface.h"
#include "chart/ChtFile.h"
#include "chart/EscalaCarta.h"
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <random>

using namespace bsv;

namespace {

constexpr int Continents = 12, ContinentPoints = 120000, Islands = 8000, IslandPoints = 80;

// One polygon: a radius made of harmonics falling off like a coastline's
// (amplitude 1/k) plus a small random walk, so neighbouring points stay
// neighbours at every scale; points in angle order.
void AppendPolygon(std::string &out, std::mt19937 &rng, double lat0, double lon0, double radius, int n)
{
    std::uniform_real_distribution<double> u(0, 1);
    constexpr int H = 24;
    double amp[H], ph[H];
    for (int k = 0; k < H; ++k) {
        amp[k] = 0.25 / (k + 2) * u(rng);
        ph[k] = 6.283 * u(rng);
    }
    const double step = 6.283 * radius / n; // degrees between points
    double walk = 0;
    out += "O;Polygon;p\n";
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        double r = 1;
        for (int k = 0; k < H; ++k)
            r += amp[k] * std::sin((k + 2) * a + ph[k]);
        walk = 0.98 * walk + step * (u(rng) - 0.5) * 2;
        r = r * radius + walk * (1 - double(i) / n); // the walk fades out to close the ring
        const double lat = std::clamp(lat0 + r * std::sin(a), -89.9, 89.9);
        const double lon = lon0 + r * std::cos(a) / std::cos(lat0 * 3.14159265 / 180);
        out += "P;" + FormatFixed(lat, 5, 10) + ";" + FormatFixed(lon, 5, 10) + ";\n";
    }
}

bool ExternalChart() { return std::getenv("BSV_BENCH_CHART") != nullptr; }

// BSV_BENCH_CHART names a chart to use instead (for example one made from the
// GSHHG shorelines by tools/gshhg_to_cht.py); its 2-degree view is centred on
// BSV_BENCH_VIEW ("lon,lat", west-positive), by default the coast of Brittany.
const std::string &ChartPath()
{
    static std::string path;
    if (!path.empty())
        return path;
    if (ExternalChart())
        return path = std::getenv("BSV_BENCH_CHART");
    path = (std::filesystem::temp_directory_path() / "bsv_bench_chart.cht").string();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    std::string text = "; synthetic chart for the benchmark\n";
    for (int c = 0; c < Continents; ++c)
        AppendPolygon(text, rng, -50 + 100 * (c / 4) / 2.0, -150 + 100 * (c % 4), 18, ContinentPoints);
    for (int i = 0; i < Islands; ++i)
        AppendPolygon(text, rng, -70 + 140 * u(rng), -180 + 360 * u(rng), 0.05 + 0.5 * u(rng), IslandPoints);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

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
    state.counters["points"] = double(points);
    state.counters["bytes_per_point"] = bytesPerPoint;
    state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
}
BENCHMARK(BM_LoadChart)->Unit(benchmark::kMillisecond)->Iterations(3);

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
