// Costs of the settings services a window pays when it opens and closes: an
// INI file read, and its bound values written to and read from the registry.
#include "settings/IniFiles.h"
#include "settings/PSetting.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>

using namespace bsv;

static void BM_IniFileRead(benchmark::State &state)
{
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath("bench.ini").toStdString();
    {
        std::ofstream out(path);
        for (int s = 0; s < 20; ++s) {
            out << "[Section" << s << "]\n";
            for (int k = 0; k < state.range(0) / 20; ++k)
                out << "Key" << k << "=value number " << k << "\n";
        }
    }
    for (auto _ : state) {
        TIniFile ini(path);
        benchmark::DoNotOptimize(ini.ReadInteger("Section19", "Key9", 0));
    }
}
BENCHMARK(BM_IniFileRead)->Arg(200)->Arg(2000);

// A star-finder-sized window: 40 values of mixed kinds saved, then restored.
static void BM_SaveRestore40Values(benchmark::State &state)
{
    QTemporaryDir dir;
    TPRegistry::SetStoreFile(QDir(dir.path()).filePath("registry.conf"));
    std::vector<std::unique_ptr<TPSetting>> values;
    for (int i = 0; i < 40; ++i) {
        auto s = std::make_unique<TPSetting>();
        s->Name = QString("Value%1").arg(i);
        switch (i % 4) {
        case 0: s->SetAsInteger(i); break;
        case 1: s->SetAsFloat(i * 1.25); break;
        case 2: s->SetAsString("True"); break;
        default: s->SetAsString(QString("text %1").arg(i)); break;
        }
        values.push_back(std::move(s));
    }
    const QString key = "Software\\Quorvel\\Brisavant\\CurrentVersion\\FormStarFinder";
    for (auto _ : state) {
        {
            TPRegistry reg;
            for (auto &v : values)
                v->SaveValue(reg, key, true);
            reg.Flush();
        }
        TPRegistry reg;
        for (auto &v : values)
            v->RestoreValue(reg, key);
    }
    TPRegistry::SetStoreFile(QString());
}
BENCHMARK(BM_SaveRestore40Values)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
