// One animation tick of the star finder window: the next instant, the body
// list with its sixty-six reductions, the constellations and the chart
// redrawn. It has to fit well inside the agent's 250 ms resolution.
#include "base/DateTime.h"
#include "controls/NavEdit.h"
#include "controls/tmagentn.h"
#include "starfinder/AstroChart.h"
#include "starfinder/fTAstroChart.h"
#include "widgets/ComboEdits.h"
#include "settings/PRegistry.h"
#include <QApplication>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QSpinBox>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace bsv;

static void BM_StarFinderAnimationTick(benchmark::State &state)
{
    TDateTime now = EncodeDate(2024, 6, 1);
    TFormStarFinder w(nullptr, [&now] { return now; });
    w.TmAgentAnimateAstros->SetClock([&now] { return now; });
    w.resize(900, 640);
    w.SF->resize(600, 600);
    w.SF->SetAntialias(state.range(0) != 0);
    w.EdLatitude->SetPosition(38.7);
    w.EdLongitude->SetPosition(9.1);
    w.EdGMTDate->SetDate(EncodeDate(2024, 6, 1));
    w.EdGMTTime->SetValue(0.9);
    w.SpinAnimateFreq->setValue(1);
    w.CBAnimateAstros->setChecked(true);
    for (auto _ : state) {
        now += 1.0 / 86400.0;
        w.TmAgentAnimateAstros->Tick();
        w.SF->ensureImage();
        benchmark::DoNotOptimize(w.SF->image().constBits());
    }
}
BENCHMARK(BM_StarFinderAnimationTick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QTemporaryDir store; // the window's settings stay out of the user's own
    TPRegistry::SetStoreFile(store.filePath("registry.conf"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
