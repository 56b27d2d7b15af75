#include "app/FirstRun.h"

#include "base/AtomicSave.h"
#include "base/Errors.h"
#include "chart/Dcarta.h"
#include "chartwin/fchbsv32.h"
#include "settings/IniFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

static void InitChartResources() { Q_INIT_RESOURCE(app_charts); }

namespace bsv {

namespace {

const char *const WorldChart = "world.cht";
const char *const WorldDesktop = "world.bsv"; // its chart line names the chart beside it

bool HoldsAChart(const QString &folder)
{
    const QDir dir(folder);
    return !dir.entryList({QStringLiteral("*.cht")}, QDir::Files, QDir::NoSort).isEmpty();
}

QByteArray ShippedFile(const char *name)
{
    InitChartResources();
    QFile f(QStringLiteral(":/charts/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        throw InOutError(std::string("The program's own ") + name + " is missing");
    return f.readAll();
}

} // namespace

bool IsFirstRun()
{
    // Every run stores something there as it ends (the GPS window's INI keys
    // at least); the window settings and INI files share the folder.
    return QDir(QString::fromStdString(TIniFile::ConfigFolder())).isEmpty();
}

bool InstallWorldChart(const QString &chartsDir)
{
    if (HoldsAChart(chartsDir))
        return false;
    bool copied = false;
    for (const char *name : {WorldChart, WorldDesktop}) {
        const QString target = chartsDir + QLatin1String(name);
        if (QFileInfo::exists(target))
            continue;
        const QByteArray bytes = ShippedFile(name);
        AtomicSave(target.toStdString(), std::string_view(bytes.constData(), std::size_t(bytes.size())));
        copied = true;
    }
    return copied;
}

void OpenWorldChart(TFormCartaNav &chartWindow)
{
    InstallWorldChart(chartWindow.CacheDir);
    const QString desktop = chartWindow.CacheDir + QLatin1String(WorldDesktop);
    if (QFileInfo::exists(desktop))
        chartWindow.Carta->OpenDesktop(desktop.toStdString());
}

} // namespace bsv
