// A full star finder step: place the constellations and the sixty stars for
// one instant, hand them to the sky chart and redraw it.
#include "astro/Astros.h"
#include "astro/PACalc.h"
#include "starfinder/AstroChart.h"
#include "starfinder/Constelations.h"
#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace bsv;

// Rebuilds the chart's contents for the instant ut at latitude 38.7, longitude 9.1: constellation
// lines, their names, the ecliptic, and the stars above the horizon.
static void fill(TStarFinder &sky, TPosicionadorDeConstelacoes &pos, TDateTime ut)
{
    const double lat = 38.7, lon = 9.1;
    pos.CalculaPosicoes(ut, lat, lon);
    // Without Clear each step would pile its points on top of the previous step's.
    sky.Clear();
    for (const auto &p : pos.Pontos()) {
        // A null point lifts the pen, so separate constellation strokes are not joined.
        if (p)
            sky.AddConstelationPoint(p->Hc, p->Zn);
        else
            sky.PenUp();
    }
    for (const auto &n : pos.Nomes())
        sky.AddConstelationName(QString::fromStdString(n.Name), n.Hc, n.Zn);
    for (const auto &e : pos.Ecliptica())
        sky.AddEclipticaPoint(e.Hc, e.Zn);
    const DateParts d = DecodeDate(ut);
    // The fraction of the day as hours: a fraction of 0.9 gives 21.6 h.
    const double hours = (ut - std::floor(ut)) * 24;
    for (TEstrela *s : Estrelas) {
        double gha, dec, hc, lha, ic, zn;
        bool above;
        s->CalcGHADec(d.day, d.month, d.year, hours, gha, dec);
        SightReductionNoRaise(dec, gha, lat, lon, 0, hc, lha, ic, above, zn);
        // Only stars with positive altitude (above the horizon) are drawn.
        if (hc > 0)
            sky.AddAstro(QString::fromStdString(s->Name), aiStar, s->RA, dec, hc, zn);
    }
}

static void BM_SkyChartStep(benchmark::State &state)
{
    // Estrelas must exist before fill walks it.
    CreateAstros();
    TStarFinder sky;
    sky.resize(600, 600);
    sky.SetDrawConstelationNames(true);
    sky.SetDrawObjectNames(true);
    // The argument selects antialiased (1) or plain (0) drawing.
    sky.SetAntialias(state.range(0) != 0);
    TPosicionadorDeConstelacoes pos;
    // The date plus 0.9 of a day starts at 21:36 GMT, and each iteration then advances one hour.
    TDateTime ut = EncodeDate(2024, 6, 1) + 0.9;
    for (auto _ : state) {
        ut += 1.0 / 24; // an animation step of one hour
        fill(sky, pos, ut);
        // Invalidate marks the chart stale so ensureImage really redraws; reading the image bits
        // keeps the drawing from being optimised away.
        sky.Invalidate();
        sky.ensureImage();
        benchmark::DoNotOptimize(sky.image().constBits());
    }
}
BENCHMARK(BM_SkyChartStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The last argument 0 keeps a platform already set in the environment; offscreen lets the
    // widgets run without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The QApplication must exist before the benchmark creates its widget.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
