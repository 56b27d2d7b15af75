// The chart view in use: a full redraw of a 1920 x 1080 view of a chart of
// about two million points with a desktop over it (a world view, the whole
// world and a 2-degree view), a pan by a tenth of the width, one replay step and one
// mouse move of the measure tool.
//
// The chart is synthetic (made here: 12 continent-sized polygons of 120 000
// points and 8 000 islands of 80), or the one BSV_BENCH_CHART names.
#include "base/NumText.h"
#include "chart/Dcarta.h"
#include "SyntheticChart.h"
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
using namespace bsv::bench;

namespace {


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
// The whole world, 180 W to 180 E, as the shipped desktop shows it.
BENCHMARK_CAPTURE(BM_FullRedraw, whole_world, 360.0)->Unit(benchmark::kMillisecond);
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
