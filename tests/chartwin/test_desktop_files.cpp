// Desktops and their charts through the chart window's file commands: a
// desktop saved away from its chart, a desktop moved without it, long chart
// names, and files that start with a byte-order mark.
#include "support_chartwin.h"

#include "NoFileOverride.h"
#include "chart/Dcarta.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace bsv;
using namespace chartwintest;

namespace {

// The island chart of the view tests (three polygons) under another name.
void CopyChart(const QString &to) { WriteAll(to, ChartBytes("view_island.cht")); }

// The first line of a desktop file.
QByteArray ChartLine(const QString &desktop) { return ReadAll(desktop).split('\n').value(0); }

void OpenChart(Window &win, const QString &file)
{
    win.prompts.expectText(PromptKind::OpenFile, file);
    win.w().MIOpenChart->trigger();
}

void OpenDesktop(Window &win, const QString &file)
{
    win.prompts.expectText(PromptKind::OpenFile, file);
    win.w().MIOpenDesktop->trigger();
}

void SaveDesktopAs(Window &win, const QString &typed)
{
    win.prompts.expectText(PromptKind::SaveFile, typed);
    win.w().MISaveDesktopAs->trigger();
}

// A chart with a route and a mark drawn over it, not yet saved.
void DrawOverChart(Window &win, const QString &chart)
{
    OpenChart(win, chart);
    TLogCarta &carta = *win.w().Carta;
    carta.Routes.push_back(std::make_unique<TChtRoute>());
    carta.Routes.back()->Name = "Out";
    carta.Routes.back()->AddPoint("", -0.2, 1.5, 0);
    carta.Routes.back()->AddPoint("", 1.4, -1.5, 0);
    carta.Objects.push_back(
        std::make_unique<TChtURLObject>("http://example.com/", 0.3, 0.1, 0.1, "Pier", "BOAT"));
    carta.RoutesChanged = carta.ObjectsChanged = true;
}

} // namespace

TEST(ChartWindowDesktopFiles, ADesktopSavedAwayFromItsChartReopens)
{
    QTemporaryDir root;
    const QString chart = root.filePath("charts/coast.cht");
    CopyChart(chart);
    const QString desktop = root.filePath("desks/trip.bsv");
    QDir().mkpath(root.filePath("desks"));
    {
        Window win;
        DrawOverChart(win, chart);
        SaveDesktopAs(win, root.filePath("desks/trip"));
        EXPECT_TRUE(ChartLine(desktop).startsWith("O;Chart;../charts/coast.cht;"))
            << ChartLine(desktop).data();
        // Beside its chart a desktop names it alone.
        SaveDesktopAs(win, root.filePath("charts/beside"));
        EXPECT_TRUE(ChartLine(root.filePath("charts/beside.bsv")).startsWith("O;Chart;coast.cht;"));
        EXPECT_TRUE(win.prompts.unexpected.empty());
    }
    Window win;
    OpenDesktop(win, desktop);
    TLogCarta &carta = *win.w().Carta;
    EXPECT_TRUE(win.prompts.allAnswered());
    ASSERT_EQ(win.prompts.asked.size(), 1u); // the dialog only: no error
    EXPECT_EQ(QFileInfo(QString::fromStdString(carta.ChartFileName)).canonicalFilePath(),
              QFileInfo(chart).canonicalFilePath());
    EXPECT_EQ(carta.ChartObjectCount(), 3);
    ASSERT_EQ(carta.Routes.size(), 1u);
    EXPECT_EQ(carta.Routes[0]->Name, "Out");
    EXPECT_EQ(carta.Objects.size(), 1u);
}

// A desktop moved without its chart keeps its routes and marks; the message
// names the chart and every place it was looked for, and a later save still
// names the desktop's own chart. The chart is then found by its bare name in
// the cache folder.
TEST(ChartWindowDesktopFiles, ADesktopWhoseChartIsMissingOpensOverTheCurrentChart)
{
    QTemporaryDir root;
    CopyChart(root.filePath("charts/coast.cht"));
    const QString moved = root.filePath("far/away/trip.bsv");
    QDir().mkpath(root.filePath("desks"));
    {
        Window win;
        DrawOverChart(win, root.filePath("charts/coast.cht"));
        SaveDesktopAs(win, root.filePath("desks/trip"));
    }
    ASSERT_TRUE(ChartLine(root.filePath("desks/trip.bsv")).startsWith("O;Chart;../charts/coast.cht;"));
    WriteAll(moved, ReadAll(root.filePath("desks/trip.bsv")));

    Window win;
    const QString current = root.filePath("current.cht");
    CopyChart(current);
    OpenChart(win, current);
    OpenDesktop(win, moved);
    TLogCarta &carta = *win.w().Carta;
    ASSERT_EQ(win.prompts.asked.size(), 3u);
    EXPECT_EQ(win.prompts.asked.back().kind, PromptKind::Warning);
    const QString far = QFileInfo(root.filePath("far")).absoluteFilePath();
    const QString cache = QDir(win.cache.path()).absolutePath();
    EXPECT_EQ(win.prompts.asked.back().text,
              "Chart file ../charts/coast.cht not found. Looked for:\n" + far + "/charts/coast.cht\n" + far +
                  "/away/coast.cht\n" + cache + "/coast.cht\n" + QDir::currentPath() +
                  "/coast.cht\nThe desktop's routes, tracks and marks are shown over the current chart.");
    EXPECT_EQ(carta.ChartFileName, current.toStdString());
    EXPECT_EQ(carta.ChartObjectCount(), 3);
    ASSERT_EQ(carta.Routes.size(), 1u);
    EXPECT_EQ(carta.Routes[0]->Name, "Out");
    EXPECT_EQ(carta.Objects.size(), 1u);
    EXPECT_EQ(carta.DesktopFileName, moved.toStdString());
    EXPECT_FALSE(carta.DesktopChanged());

    // Saved again, it names its own chart, not the current one.
    carta.RoutesChanged = true;
    win.w().MISaveDesktop->trigger();
    EXPECT_TRUE(ChartLine(moved).startsWith("O;Chart;../charts/coast.cht;")) << ChartLine(moved).data();

    // The bare name is found in the cache folder.
    CopyChart(win.cacheFile("coast.cht"));
    const std::size_t asked = win.prompts.asked.size();
    OpenDesktop(win, moved);
    EXPECT_EQ(win.prompts.asked.size(), asked + 1);
    EXPECT_EQ(carta.ChartFileName, win.cacheFile("coast.cht").toStdString());
    EXPECT_EQ(carta.Routes.size(), 1u);
}

TEST(ChartWindowDesktopFiles, LongChartNamesAreReadWhole)
{
    QTemporaryDir root;
    const QString name = QStringLiteral("a chart of the whole coast from the cape to the bay, 1-50000.cht");
    ASSERT_GT(name.size(), 50);
    CopyChart(root.filePath(name));
    {
        Window win;
        DrawOverChart(win, root.filePath(name));
        SaveDesktopAs(win, root.filePath("long"));
    }
    EXPECT_TRUE(ChartLine(root.filePath("long.bsv")).startsWith("O;Chart;" + name.toUtf8() + ";"));
    Window win;
    OpenDesktop(win, root.filePath("long.bsv"));
    EXPECT_EQ(win.prompts.asked.size(), 1u);
    EXPECT_EQ(win.w().Carta->ChartFileName, root.filePath(name).toStdString());
    EXPECT_EQ(win.w().Carta->Routes.size(), 1u);
}

// A byte-order mark must not hide the first line: the chart reference of a
// desktop, the first polygon of a chart.
TEST(ChartWindowDesktopFiles, FilesStartingWithAByteOrderMarkLoseNoLine)
{
    QTemporaryDir root;
    const QByteArray bom("\xEF\xBB\xBF");
    QByteArray chart; // the island chart without its leading comments
    for (const QByteArray &line : ChartBytes("view_island.cht").split('\n'))
        if (!line.startsWith(';'))
            chart += line + '\n';
    ASSERT_TRUE(chart.startsWith("O;Polygon;Ilha Grande"));
    WriteAll(root.filePath("bom.cht"), bom + chart);
    WriteAll(root.filePath("bom.bsv"), bom + "O;Chart;bom.cht;0;0;4\n\nO;Route;Leg\nP;1;2;\n");
    Window win;
    TLogCarta &carta = *win.w().Carta;
    OpenChart(win, root.filePath("bom.cht"));
    ASSERT_EQ(carta.ChartObjectCount(), 3);
    EXPECT_EQ(carta.ChartObjects->front()->Name, "Ilha Grande");

    carta.ChartObjects.reset();
    carta.ChartFileName.clear();
    OpenDesktop(win, root.filePath("bom.bsv"));
    EXPECT_EQ(win.prompts.asked.size(), 2u);
    EXPECT_EQ(carta.ChartFileName, root.filePath("bom.cht").toStdString());
    EXPECT_EQ(carta.ChartObjectCount(), 3);
    EXPECT_EQ(carta.Routes.size(), 1u);
}

// "Save Desktop" replaces the desktop and nothing beside it: the user's
// files whose names only look like a save's temporaries stay. A desktop the
// user may not write is not replaced, though its folder is writable: the
// save fails with the desktop writer's error and the desktop still counts
// as changed.
TEST(ChartWindowDesktopFiles, SaveDesktopKeepsTheUsersFilesAndAWriteProtectedDesktop)
{
    QTemporaryDir root;
    CopyChart(root.filePath("coast.cht"));
    const QString desktop = root.filePath("trip.bsv");
    Window win;
    win.show();
    TFormCartaNav &w = win.w();
    TLogCarta &carta = *w.Carta;
    DrawOverChart(win, root.filePath("coast.cht"));
    SaveDesktopAs(win, root.filePath("trip"));
    ASSERT_EQ(carta.DesktopFileName, desktop.toStdString());

    const QStringList lookAlikes = {"trip.bsv.tmp2024v1", "trip.bsv.tmpAbC123", "trip.bsv.tmpbackup"};
    for (const QString &name : lookAlikes)
        WriteAll(root.filePath(name), "user's " + name.toUtf8());
    carta.Routes.back()->Name = "Second";
    carta.RoutesChanged = true;
    QTest::mouseClick(w.BSaveDT, Qt::LeftButton);
    EXPECT_FALSE(carta.DesktopChanged());
    EXPECT_TRUE(ReadAll(desktop).contains("O;Route;Second"));
    for (const QString &name : lookAlikes)
        EXPECT_EQ(ReadAll(root.filePath(name)), "user's " + name.toUtf8()) << name.toStdString();
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"coast.cht", "trip.bsv"}) + lookAlikes);

    const QByteArray saved = ReadAll(desktop);
    ASSERT_TRUE(QFile::setPermissions(desktop, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    carta.Routes.back()->Name = "Third";
    carta.RoutesChanged = true;
    {
        bsv::test::NoFileOverride asUser;
        if (!asUser.Works())
            GTEST_SKIP() << "this system lets the tests write a read-only file";
        const std::size_t asked = win.prompts.asked.size();
        QTest::mouseClick(w.BSaveDT, Qt::LeftButton);
        ASSERT_EQ(win.prompts.asked.size(), asked + 1);
        EXPECT_EQ(win.prompts.asked.back().kind, PromptKind::Error);
        EXPECT_EQ(win.prompts.asked.back().text, "Error creating file " + desktop);
    }
    EXPECT_EQ(ReadAll(desktop), saved);
    EXPECT_EQ(QFileInfo(desktop).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(carta.DesktopChanged());
    EXPECT_EQ(carta.DesktopFileName, desktop.toStdString());
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden).size(), lookAlikes.size() + 2);
}
