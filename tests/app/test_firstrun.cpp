// A user's first run and the next one, through the whole start-up: the
// program keeps its files in the user's data folder, and a newcomer's chart
// window shows the shipped world chart.
//
// This process starts with fresh configuration and data folders (the test
// main points XDG_CONFIG_HOME and XDG_DATA_HOME at new temporary folders),
// and nothing asks for the start-up directory before the first test does.
#include "support_program.h"

#include "app/AppWindows.h"
#include "app/FirstRun.h"
#include "app/fBsvSpla.h"
#include "astro/Astros.h"
#include "base/DateTime.h"
#include "celestial/fBsv32.h"
#include "chart/Dcarta.h"
#include "chartwin/fchbsv32.h"
#include "controls/NavEdit.h"
#include "settings/DlgShowOnceMsg.h"
#include "widgets/ComboEdits.h"
#include "widgets/ExplBtn.h"
#include "widgets/Prompter.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace bsv;

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString Shipped = QStringLiteral(BSV_SOURCE_DIR "/resources/charts/");

// The colour of the chart view's pixel at a place.
QRgb PixelAt(TLogCarta &view, double lonWest, double lat)
{
    int x = 0, y = 0;
    view.Escala().LatLonToXY(x, y, lonWest, lat);
    return view.Image().pixel(x, y);
}

// The program started from folder cwd, as `make run` starts it from the
// source checkout.
struct ProgramRun {
    explicit ProgramRun(const QString &cwd)
    {
        oldCwd = QDir::currentPath();
        QDir::setCurrent(cwd);
        windows = test::CreateProgramWindows();
        windows->Start().show();
    }
    ~ProgramRun()
    {
        windows.reset();
        QDir::setCurrent(oldCwd);
    }
    ScriptedPrompter prompts;
    PrompterGuard guard{prompts};
    QString oldCwd;
    std::unique_ptr<TAppWindows> windows;
};

} // namespace

TEST(FirstRun, NewcomerSeesTheWorldAndTheFilesStayInTheDataFolder)
{
    const QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/brisavant/";
    ASSERT_FALSE(QFileInfo::exists(data));
    QTemporaryDir cwd1, cwd2, cwd3;
    {
        ProgramRun run(cwd1.path());
        TFormCartaNav &chart = run.windows->Chart();
        // The charts folder of the data folder holds the shipped chart and desktop.
        EXPECT_EQ(chart.CacheDir, data + "charts/");
        EXPECT_EQ(ReadAll(data + "charts/world.cht"), ReadAll(Shipped + "world.cht"));
        EXPECT_EQ(ReadAll(data + "charts/world.bsv"), ReadAll(Shipped + "world.bsv"));
        // The chart window has that desktop open, the whole world in view.
        EXPECT_EQ(chart.Carta->DesktopFileName, (data + "charts/world.bsv").toStdString());
        EXPECT_EQ(chart.Carta->ChartObjectCount(), ReadAll(Shipped + "world.cht").count("\nO;Polygon;"));
        EXPECT_DOUBLE_EQ(chart.Carta->Escala().LonSpan, 360.0);

        // Shown from the start window, it draws land where land is.
        QTest::mouseClick(run.windows->Start().BChartNavigation, Qt::LeftButton);
        ASSERT_TRUE(chart.isVisible());
        const QRgb land = qRgb(0x80, 0x80, 0x00), sea = qRgb(0x00, 0x00, 0x80);
        EXPECT_EQ(PixelAt(*chart.Carta, -25, 5), land);    // central Africa
        EXPECT_EQ(PixelAt(*chart.Carta, 95, 35), land);    // North America
        EXPECT_EQ(PixelAt(*chart.Carta, -135, -25), land); // Australia
        EXPECT_EQ(PixelAt(*chart.Carta, 150, 10), sea);    // the Pacific
        EXPECT_FALSE(chart.Carta->DesktopChanged());       // nothing to save at exit
        EXPECT_TRUE(run.prompts.unexpected.empty());
    }
    EXPECT_TRUE(QDir(cwd1.path()).isEmpty()) << QDir(cwd1.path()).entryList().join(' ').toStdString();

    // The next run, started from another folder, is no first run although
    // the first only showed the chart window: it starts with the plain view.
    // A line of position is saved in its celestial window.
    {
        ProgramRun run(cwd2.path());
        TFormCartaNav &chart = run.windows->Chart();
        EXPECT_EQ(chart.Carta->ChartObjectCount(), 0);
        EXPECT_TRUE(chart.Carta->DesktopFileName.empty());
        EXPECT_DOUBLE_EQ(chart.Carta->Escala().LonSpan, 1.665);

        // The show-once warnings are closed unticked, not run modally.
        SetShowMsgOnceRunner([](TFormShowMsgOnce &) { return int(QDialog::Rejected); });
        QTest::mouseClick(run.windows->Start().BCelestialNavigation, Qt::LeftButton);
        TFormBsv32 &cel = run.windows->Celestial();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&cel));
        QTabBar *pages = cel.TabbedNotebook1->tabBar();
        QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(TFormBsv32::PageLOP).center());
        cel.EdLatitude->SetPosition(38.7);
        cel.EdLongitude->SetPosition(9.15);
        cel.EdGMTDate->SetDate(EncodeDate(2024, 1, 15));
        cel.EdGMTTime->SetValue(EncodeTime(14, 0, 0));
        cel.EdAltitude->SetPosition(20.0);
        QTest::mouseClick(cel.BCalcLOP, Qt::LeftButton);
        QTest::mouseClick(cel.BSalvaReta, Qt::LeftButton);
        SetShowMsgOnceRunner(nullptr);
        ASSERT_EQ(cel.LopCount, 1);
        EXPECT_TRUE(run.prompts.unexpected.empty());
    }
    // The saved LOPs went to the data folder; nothing was written where the
    // program was started.
    EXPECT_EQ(QFileInfo(data + "LOPS.LST").size(), 419);
    EXPECT_TRUE(QDir(cwd2.path()).isEmpty()) << QDir(cwd2.path()).entryList().join(' ').toStdString();

    // A run started from yet another folder finds the saved LOP.
    {
        ProgramRun run(cwd3.path());
        EXPECT_EQ(run.windows->Celestial().LopCount, 1);
    }
    EXPECT_TRUE(QDir(cwd3.path()).isEmpty());
}

TEST(FirstRun, TheWorldChartGoesOnlyIntoAFolderWithoutAChart)
{
    QTemporaryDir dir;
    const QString charts = dir.path() + '/';
    // A chart of the user's own (any case of the extension): nothing is added.
    QFile own(charts + "Coast.CHT");
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    EXPECT_FALSE(InstallWorldChart(charts));
    EXPECT_FALSE(QFileInfo::exists(charts + "world.cht"));
    EXPECT_FALSE(QFileInfo::exists(charts + "world.bsv"));
    // Without a chart the world chart comes in, and a desktop of that name
    // already there is kept.
    own.remove();
    QFile desk(charts + "world.bsv");
    ASSERT_TRUE(desk.open(QIODevice::WriteOnly));
    desk.write("; mine\n");
    desk.close();
    EXPECT_TRUE(InstallWorldChart(charts));
    EXPECT_EQ(ReadAll(charts + "world.cht"), ReadAll(Shipped + "world.cht"));
    EXPECT_EQ(ReadAll(charts + "world.bsv"), QByteArray("; mine\n"));
}
