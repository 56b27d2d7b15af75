// The chart view in use: a full redraw of a 1920 x 1080 view of a chart of
// about two million points with a desktop over it (a world view and a
// 2-degree view), a pan by a tenth of the width, one replay step and one
// mouse move of the measure tool.
//
// The chart is synthetic (made here: 12 continent-sized polygons of 120 000
// points and 8 000 islands of 80), or the one BSV_BENCH_CHART names.
#include "base/NumText.h"
#include "chart/Dcarta.h"
#include <QApplication>
#include <QMouseEvent>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

using namespace bsv;

namespace {

constexpr int Continents = 12, ContinentPoints = 120000, Islands = 8000, IslandPoints = 80;

// A closed, jagged, star-shaped outline: harmonics falling off like a coast's
// plus a fading random walk.
void AppendPolygon(std::string &out, std::mt19937 &rng, double lat0, double lon0, double radius, int n)
{
    std::uniform_real_distribution<double> u(0, 1);
    constexpr int H = 24;
    double amp[H], ph[H];
    for (int k = 0; k < H; ++k) {
        amp[k] = 0.25 / (k + 2) * u(rng);
        ph[k] = 6.283 * u(rng);
    }
    const double step = 6.283 * radius / n;
    double walk = 0;
    out += "O;Polygon;p\n";
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        double r = 1;
        for (int k = 0; k < H; ++k)
            r += amp[k] * std::sin((k + 2) * a + ph[k]);
        walk = 0.98 * walk + step * (u(rng) - 0.5) * 2;
        r = r * radius + walk * (1 - double(i) / n);
        const double lat = std::clamp(lat0 + r * std::sin(a), -89.9, 89.9);
        const double lon = lon0 + r * std::cos(a) / std::cos(lat0 * 3.14159265 / 180);
        out += "P;" + FormatFixed(lat, 5, 10) + ";" + FormatFixed(lon, 5, 10) + ";\n";
    }
}

bool ExternalChart() { return std::getenv("BSV_BENCH_CHART") != nullptr; }

const std::string &ChartPath()
{
    static std::string path;
    if (!path.empty())
        return path;
    if (ExternalChart())
        return path = std::getenv("BSV_BENCH_CHART");
    path = (std::filesystem::temp_directory_path() / "bsv_bench_view.cht").string();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    std::string text = "; synthetic chart for the view benchmark\n";
    for (int c = 0; c < Continents; ++c)
        AppendPolygon(text, rng, -50 + 100 * (c / 4) / 2.0, -150 + 100 * (c % 4), 18, ContinentPoints);
    for (int i = 0; i < Islands; ++i)
        AppendPolygon(text, rng, -70 + 140 * u(rng), -180 + 360 * u(rng), 0.05 + 0.5 * u(rng), IslandPoints);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// One view for every benchmark, loaded once: the chart, a route of 50 legs,
// a track of 2 000 timed points and 20 link marks.
TLogCarta &View()
{
    static TLogCarta *view = [] {
        auto *v = new TLogCarta;
        v->resize(1920, 1080);
        v->SetView(0, 0, 2);
        v->OpenChart(ChartPath());
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> u(-1, 1);
        auto route = std::make_unique<TChtRoute>();
        for (int i = 0; i < 50; ++i)
            route->AddPoint("", 40 * u(rng), 170 * u(rng), 0);
        v->Routes.push_back(std::move(route));
        auto track = std::make_unique<TChtTrack>();
        for (int i = 0; i < 2000; ++i)
            track->AddPoint("", -0.9 + 0.0009 * i, 0.9 * std::sin(i / 100.0), 45000 + i / 1440.0);
        v->Tracks.push_back(std::move(track));
        for (int i = 0; i < 20; ++i)
            v->Objects.push_back(std::make_unique<TChtURLObject>("", 60 * u(rng), 170 * u(rng), 0.1, "m", "BOAT"));
        return v;
    }();
    return *view;
}

// The view centred on the first continent's first point, on its coast.
void CentreOnCoast(TLogCarta &v, double span)
{
    if (span >= 300) {
        v.SetView(0, 0, span);
        return;
    }
    const auto *first = dynamic_cast<const TChtPolygon *>(v.ChartObjects->front().get());
    v.SetView(first->Points[0].Lon, first->Points[0].Lat, span);
}

void BM_FullRedraw(benchmark::State &state, double span)
{
    TLogCarta &v = View();
    CentreOnCoast(v, span);
    for (auto _ : state) {
        v.Redraw(true, true);
        benchmark::DoNotOptimize(v.Image().constBits());
    }
    state.counters["points"] = double(v.ChartPointCount());
    if (const char *dir = std::getenv("BSV_BENCH_SNAPSHOT"))
        v.Image().save(QString(dir) + QString("/view_%1.png").arg(span));
}
BENCHMARK_CAPTURE(BM_FullRedraw, world, 340.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullRedraw, two_degrees, 2.0)->Unit(benchmark::kMillisecond);

// A pan as the chart window's scroll bars make it: new centre, recalculation
// and a full redraw.
void BM_Pan(benchmark::State &state, double span)
{
    TLogCarta &v = View();
    CentreOnCoast(v, span);
    double dir = 1;
    for (auto _ : state) {
        TEscalaCarta &e = v.Escala();
        e.CenterLon += dir * e.LonSpan / 10;
        dir = -dir;
        e.Recalc();
        v.Redraw(true, true);
        benchmark::DoNotOptimize(v.Image().constBits());
    }
}
BENCHMARK_CAPTURE(BM_Pan, world, 340.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pan, two_degrees, 2.0)->Unit(benchmark::kMillisecond);

// One tick of a track replay (incremental drawing, not a redraw).
void BM_ReplayStep(benchmark::State &state)
{
    TLogCarta &v = View();
    v.SetView(0, 0, 2);
    (void)v.Image();
    TDateTime t = 45000.2;
    v.SetTrackTime(t);
    for (auto _ : state) {
        t += 1.0 / 1440;
        if (t > 45001.3)
            t = 45000.2;
        v.SetTrackTime(t);
    }
    v.SetTrackTime(0);
}
BENCHMARK(BM_ReplayStep)->Unit(benchmark::kMicrosecond);

// One mouse move while measuring: the band and the label follow the cursor.
void BM_MeasureMove(benchmark::State &state)
{
    TLogCarta &v = View();
    v.SetView(0, 0, 2);
    (void)v.Image();
    v.SetFerramenta(fcMeasure);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(500, 500), QPointF(500, 500), Qt::LeftButton,
                      Qt::LeftButton, {});
    QCoreApplication::sendEvent(&v, &press);
    int i = 0;
    for (auto _ : state) {
        const QPointF p(600 + (i % 800), 300 + (i % 500));
        ++i;
        QMouseEvent move(QEvent::MouseMove, p, p, Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&v, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(600, 300), QPointF(600, 300), Qt::LeftButton,
                        Qt::NoButton, {});
    QCoreApplication::sendEvent(&v, &release);
    v.SetFerramenta(fcZoom);
}
BENCHMARK(BM_MeasureMove)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete &View();
    if (!ExternalChart())
        std::remove(ChartPath().c_str());
    return 0;
}
