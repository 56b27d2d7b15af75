// The chart window's frame: start-up, read-outs, menus, desktop and chart commands.
#include "support_chartwin.h"

#include "chart/Dcarta.h"
#include "chartwin/HelpViewer.h"
#include "gps/fgpsxf.h"
#include "settings/BsvDirIni.h"
#include "settings/IniFiles.h"
#include "settings/kvutils.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace bsv;
using namespace chartwintest;

namespace {
// Queues the fixture desktop's path as the answer to the next open-file prompt, then clicks the
// open-desktop tool button; the window must be visible, so it is shown first.
void OpenFixtureDesktop(Window &win)
{
    win.show(); // the tool button is clicked where it is on screen
    win.prompts.expectText(PromptKind::OpenFile, QString::fromStdString(ChartData("view_desk.bsv")));
    QTest::mouseClick(win.w().BCarregaDT, Qt::LeftButton);
}
} // namespace

// Checks the state a freshly built window is in, before any file is opened.
TEST(ChartWindowFrame, StartsWithTheCacheFolderAndAPlainView)
{
    Window win;
    TFormCartaNav &w = win.w();
    EXPECT_EQ(w.windowTitle(), "Brisavant Chart Viewer");
    // The cache folder keeps a trailing slash and is handed on to the chart view as a std::string,
    // so both must end in "/".
    EXPECT_EQ(w.CacheDir, win.cache.path() + "/");
    EXPECT_EQ(w.Carta->CacheDir, (win.cache.path() + "/").toStdString());
    EXPECT_EQ(w.OverlayMode, 0);
    EXPECT_FALSE(w.CurrentLopValid);
    EXPECT_FALSE(w.FixValid);
    EXPECT_EQ(w.TrackTimeStep, 3);
    EXPECT_TRUE(w.BZoom->isChecked());
    EXPECT_TRUE(w.CBShowGrid->isChecked());
    EXPECT_FALSE(w.PanelEdRoutes->isVisible());
    // The starting span; CentraCarta below is expected to keep this same value.
    EXPECT_DOUBLE_EQ(w.Carta->Escala().LonSpan, 1.665);
}

TEST(ChartWindowFrame, WithoutACachePathChartsGoToTheDataFolder)
{
    QTemporaryDir data;
    // The startup folder is pointed at an empty temporary folder for this test and set back at the
    // end, so the saved value must be taken first.
    const std::string oldStartup = StartupDir();
    SetStartupDir(data.path().toStdString());
    {
        // The inner scope closes the ini file after UpdateFile, before the window is built; an
        // empty cache Path is written.
        TIniFile ini(IniFileName());
        ini.WriteString("Cache", "Path", "");
        ini.UpdateFile();
    }
    ScriptedPrompter prompts;
    // The guard installs the scripted prompter for the duration of the test.
    PrompterGuard guard(prompts);
    {
        TFormCartaNav w;
        // With an empty cache Path the window falls back to a "charts" folder under the startup
        // folder and creates it.
        EXPECT_EQ(w.CacheDir, data.path() + "/charts/");
        EXPECT_EQ(w.Carta->CacheDir, (data.path() + "/charts/").toStdString());
        EXPECT_TRUE(QFileInfo(data.path() + "/charts").isDir());
    }
    // Runs after the inner scope has destroyed the window; no ASSERT comes before it, so this
    // reset is always reached.
    SetStartupDir(oldStartup);
}

TEST(ChartWindowFrame, ScrollBarsMoveTheCentreInTenthsOfADegree)
{
    Window win;
    win.show();
    TFormCartaNav &w = win.w();
    // West-positive longitudes: the right end of the bar is 180 degrees east.
    w.ScrollLon->setValue(1790);
    // Bar value 1790 gives -179.0: the value is read in tenths of a degree with the sign flipped.
    EXPECT_DOUBLE_EQ(w.ViewCenterLon, -179.0);
    EXPECT_EQ(w.LLonC->text(), "179°00.00'E");
    w.ScrollLon->setValue(1800);
    EXPECT_DOUBLE_EQ(w.ViewCenterLon, -180.0);
    EXPECT_DOUBLE_EQ(w.Carta->Escala().CenterLon, -180.0);
    // The meridian of 180 reads one way, from either end of the bar.
    EXPECT_EQ(w.LLonC->text(), "180°00.00'W");
    // The latitude bar is negated too: -125 becomes 12.5, shown as 12°30.00'N.
    w.ScrollLat->setValue(-125);
    EXPECT_DOUBLE_EQ(w.ViewCenterLat, 12.5);
    EXPECT_EQ(w.LLatC->text(), "12°30.00'N");

    // The view's own changes move the bars without scrolling back.
    w.Carta->CenterOn(-30.5, -10);
    // CenterOn(-30.5, -10) sets the bars to 305 and 100, the same tenths with the sign flipped.
    EXPECT_EQ(w.ScrollLon->value(), 305);
    EXPECT_EQ(w.ScrollLat->value(), 100);
    // Both centres still read -30.5, so moving the bars did not feed a different centre back into
    // the view.
    EXPECT_DOUBLE_EQ(w.ViewCenterLon, -30.5);
    EXPECT_DOUBLE_EQ(w.Carta->Escala().CenterLon, -30.5);
}

TEST(ChartWindowFrame, CentraCartaUsesTheHandedOverCentre)
{
    Window win;
    TFormCartaNav &w = win.w();
    // CentraCarta reads these two fields and moves the chart there, leaving the span at its
    // starting value.
    w.ViewCenterLon = 40;
    w.ViewCenterLat = -20;
    w.CentraCarta();
    EXPECT_DOUBLE_EQ(w.Carta->Escala().CenterLon, 40);
    EXPECT_DOUBLE_EQ(w.Carta->Escala().CenterLat, -20);
    EXPECT_DOUBLE_EQ(w.Carta->Escala().LonSpan, 1.665);
}

TEST(ChartWindowFrame, OpensADesktopFromTheToolButton)
{
    Window win;
    win.show();
    TFormCartaNav &w = win.w();
    OpenFixtureDesktop(win);
    EXPECT_TRUE(win.prompts.allAnswered());
    EXPECT_TRUE(win.prompts.unexpected.empty());
    // The fixture desktop holds one route, one track and a chart of three objects.
    EXPECT_EQ(w.Carta->Routes.size(), 1u);
    EXPECT_EQ(w.Carta->Tracks.size(), 1u);
    EXPECT_EQ(w.Carta->ChartObjectCount(), 3);
    EXPECT_EQ(w.Carta->DesktopFileName, ChartData("view_desk.bsv"));
    // The scale change reached the read-outs.
    EXPECT_DOUBLE_EQ(w.ViewCenterLon, 0);
    // The desktop's view has centre 0 and span 4.
    EXPECT_EQ(w.Carta->Escala().LonSpan, 4);
    // The busy cursor set during the load is removed again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ChartWindowFrame, AFailedOpenRestoresTheCursorAndShowsTheError)
{
    Window win;
    TFormCartaNav &w = win.w();
    // The answered path names a file the cache folder does not hold, so the open fails with an
    // Error prompt.
    win.prompts.expectText(PromptKind::OpenFile, win.cacheFile("missing.cht"));
    w.MIOpenChart->trigger();
    ASSERT_FALSE(win.prompts.asked.empty());
    EXPECT_EQ(win.prompts.asked.back().kind, PromptKind::Error);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // After the failure no chart objects are loaded at all.
    EXPECT_EQ(w.Carta->ChartObjects, nullptr);
}

TEST(ChartWindowFrame, OpenAndMergeCharts)
{
    Window win;
    TFormCartaNav &w = win.w();
    win.prompts.expectText(PromptKind::OpenFile, QString::fromStdString(ChartData("view_island.cht")));
    w.MIOpenChart->trigger();
    EXPECT_EQ(w.Carta->ChartObjectCount(), 3);
    win.prompts.expectText(PromptKind::OpenFile, QString::fromStdString(ChartData("view_island.cht")));
    // Merging the same three-object chart again adds to what is loaded: 3 + 3 = 6.
    w.MIMergeChart->trigger();
    EXPECT_EQ(w.Carta->ChartObjectCount(), 6);
    win.prompts.expectCancel(PromptKind::OpenFile);
    // A cancelled open leaves the merged objects as they were.
    w.MIOpenChart->trigger();
    EXPECT_EQ(w.Carta->ChartObjectCount(), 6);
}

TEST(ChartWindowFrame, SaveOfANeverSavedDesktopAsksForAName)
{
    Window win;
    TFormCartaNav &w = win.w();
    // A route with one point, marked as changed, so the desktop counts as changed and has
    // something to write.
    w.Carta->Routes.push_back(std::make_unique<TChtRoute>());
    static_cast<TChtRoute &>(*w.Carta->Routes.back()).AddPoint("A", 1, 2, 0);
    w.Carta->RoutesChanged = true;
    // No extension typed: the desktop's own is added.
    win.prompts.expectText(PromptKind::SaveFile, win.cacheFile("trip"));
    win.show();
    QTest::mouseClick(w.BSaveDT, Qt::LeftButton);
    // The answer "trip" is saved as "trip.bsv".
    const QString saved = win.cacheFile("trip.bsv");
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_TRUE(ReadAll(saved).contains("O;Route;Route1"));
    EXPECT_EQ(w.Carta->DesktopFileName, saved.toStdString());
    EXPECT_FALSE(w.Carta->DesktopChanged());
    // Saving again writes under the name, asking nothing.
    w.Carta->RoutesChanged = true;
    w.MISaveDesktop->trigger();
    EXPECT_FALSE(w.Carta->DesktopChanged());
    EXPECT_TRUE(win.prompts.allAnswered());
    EXPECT_TRUE(win.prompts.unexpected.empty());
    // The save left no temporary file behind.
    EXPECT_EQ(QDir(win.cache.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"trip.bsv"});
}

TEST(ChartWindowFrame, OverwriteQuestionGuardsAnExistingFile)
{
    Window win;
    TFormCartaNav &w = win.w();
    const QString target = win.cacheFile("old.bsv");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me\n");
    }
    // Two answers are chained: the save dialog gets the existing file, then the overwrite question
    // gets No.
    win.prompts.expectText(PromptKind::SaveFile, target).expect(PromptKind::Question, Answer::No);
    w.MISaveDesktopAs->trigger();
    EXPECT_EQ(win.prompts.asked.back().text, "File " + target + " already exists. Overwrite? ");
    EXPECT_EQ(ReadAll(target), "keep me\n");
    // After No, the desktop still has no file name.
    EXPECT_TRUE(w.Carta->DesktopFileName.empty());

    win.prompts.expectText(PromptKind::SaveFile, target).expect(PromptKind::Question, Answer::Yes);
    w.MISaveDesktopAs->trigger();
    EXPECT_NE(ReadAll(target), "keep me\n");
    EXPECT_EQ(w.Carta->DesktopFileName, target.toStdString());
}

TEST(ChartWindowFrame, ChangedDesktopQuestion)
{
    Window win;
    TFormCartaNav &w = win.w();
    OpenFixtureDesktop(win);
    w.Carta->RoutesChanged = true;

    // No keeps the desktop marked changed; the next desktop still opens.
    win.prompts.expectText(PromptKind::OpenFile, QString::fromStdString(ChartData("view_desk.bsv")))
        .expect(PromptKind::Question, Answer::No);
    w.MIOpenDesktop->trigger();
    // The last question asked names the desktop's file.
    EXPECT_EQ(win.prompts.asked[win.prompts.asked.size() - 1].text,
              QString::fromStdString("Desktop " + ChartData("view_desk.bsv") + " changed. Save?"));
    EXPECT_TRUE(win.prompts.unexpected.empty());

    // Without a file name the question leads to "Save As".
    w.Carta->DesktopFileName.clear();
    w.Carta->TracksChanged = true;
    // The Yes comes before the save dialog's answer: with no file name, answering Yes leads on to
    // the save-as dialog.
    win.prompts.expect(PromptKind::Question, Answer::Yes).expectText(PromptKind::SaveFile, win.cacheFile("new.bsv"));
    w.CheckDesktopChanged();
    // Size minus 2 because the save dialog, asked after the question, is the last entry.
    EXPECT_EQ(win.prompts.asked[win.prompts.asked.size() - 2].text, "Desktop changed. Save?");
    EXPECT_TRUE(QFile::exists(win.cacheFile("new.bsv")));
    EXPECT_FALSE(w.Carta->DesktopChanged());

    // An unchanged desktop asks nothing.
    const size_t before = win.prompts.asked.size();
    w.CheckDesktopChanged();
    EXPECT_EQ(win.prompts.asked.size(), before);
}

TEST(ChartWindowFrame, DestructionAsksNothing)
{
    Window win;
    win.w().Carta->RoutesChanged = true;
    // Destroying the form while the routes are marked changed must not raise the save question.
    win.form.reset();
    EXPECT_TRUE(win.prompts.asked.empty());
}

TEST(ChartWindowFrame, EditorNeedsRoutesOrTracks)
{
    Window win;
    win.show();
    TFormCartaNav &w = win.w();
    // Clicked near the left edge, at mid-height.
    QTest::mouseClick(w.CBEdRoutesTracks, Qt::LeftButton, {}, QPoint(5, w.CBEdRoutesTracks->height() / 2));
    ASSERT_FALSE(win.prompts.asked.empty());
    EXPECT_EQ(win.prompts.asked.back().kind, PromptKind::Error);
    EXPECT_EQ(win.prompts.asked.back().text, "No routes or tracks defined");
    // After the refusal the box is unchecked again.
    EXPECT_FALSE(w.CBEdRoutesTracks->isChecked());
    EXPECT_FALSE(w.PanelEdRoutes->isVisible());

    OpenFixtureDesktop(win);
    // Once the desktop has a route, the menu item checks the box and shows the editor panel.
    w.MIEditRoutes->trigger();
    EXPECT_TRUE(w.CBEdRoutesTracks->isChecked());
    EXPECT_TRUE(w.PanelEdRoutes->isVisible());
    w.MIEditTracks->trigger();
    // Triggering the track editing item after that leaves the panel hidden.
    EXPECT_FALSE(w.PanelEdRoutes->isVisible());
}

TEST(ChartWindowFrame, ToolsFromMenusAndButtons)
{
    Window win;
    win.show();
    TFormCartaNav &w = win.w();
    QTest::mouseClick(w.BMeasure, Qt::LeftButton);
    // The measure button selects the measure tool; the menu items below also move the checked
    // button.
    EXPECT_EQ(w.Carta->Ferramenta(), fcMeasure);
    w.MITracks->trigger();
    EXPECT_EQ(w.Carta->Ferramenta(), fcTrack);
    EXPECT_TRUE(w.BTrack->isChecked());
    EXPECT_FALSE(w.BMeasure->isChecked());
    w.MICursor->trigger();
    EXPECT_EQ(w.Carta->Ferramenta(), fcPointName);
    EXPECT_TRUE(w.BPointName->isChecked());
    // "New Route" informs, then picks the tool and leaves the buttons alone.
    w.MINewRoute->trigger();
    EXPECT_EQ(win.prompts.asked.back().text, "Left click route points.\r\nRight click to end.");
    EXPECT_EQ(w.Carta->Ferramenta(), fcRoute);
    EXPECT_TRUE(w.BPointName->isChecked());
    // The grid box and the menu item follow each other.
    QTest::mouseClick(w.CBShowGrid, Qt::LeftButton, {}, QPoint(5, w.CBShowGrid->height() / 2));
    EXPECT_FALSE(w.Carta->ShowGrid());
    EXPECT_FALSE(w.MIShowGrid->isChecked());
    w.MIShowGrid->trigger();
    EXPECT_TRUE(w.Carta->ShowGrid());
    EXPECT_TRUE(w.CBShowGrid->isChecked());
}

TEST(ChartWindowFrame, ChartMessagesReachTheToolBand)
{
    Window win;
    win.show();
    TFormCartaNav &w = win.w();
    // Calls the chart's message callback directly, with the chart as sender; the text appears in
    // the tool band's label as given.
    w.Carta->OnChartMessage(w.Carta, QStringLiteral("12°00.00'N"));
    EXPECT_EQ(w.LCursorCarta->text(), "12°00.00'N");
}

TEST(ChartWindowFrame, HelpIndexOpensTheHelpContents)
{
    Window win;
    win.w().MIHelpIndex->trigger();
    // The viewer is closed and deleted by the test itself once the contents are checked.
    THelpViewer &help = HelpViewer();
    EXPECT_TRUE(help.isVisible());
    EXPECT_TRUE(help.Browser()->toPlainText().contains("Desktops and charts"));
    EXPECT_TRUE(help.Browser()->toPlainText().contains("Downloading desktops and charts"));
    help.close();
    delete &help;
}

TEST(ChartWindowFrame, PrintsTheChartIntoAPdf)
{
    Window win;
    win.show();
    TFormCartaNav &w = win.w();
    w.Carta->OpenChart(ChartData("view_island.cht"));
    const QString pdf = win.cacheFile("chart.pdf");
    // The print prompt is answered with a file path, and the chart is written there as a PDF,
    // which must start with "%PDF".
    win.prompts.expectText(PromptKind::Print, pdf);
    QTest::mouseClick(w.BPrintChart, Qt::LeftButton);
    EXPECT_TRUE(win.prompts.unexpected.empty());
    EXPECT_TRUE(ReadAll(pdf).startsWith("%PDF"));
    // Cancel prints nothing.
    win.prompts.expectCancel(PromptKind::Print);
    QTest::mouseClick(w.BPrintChart, Qt::LeftButton);
    EXPECT_TRUE(win.prompts.allAnswered());
}

TEST(ChartWindowFrame, IsTheProgramsChartWindow)
{
    {
        Window win;
        // The global FormCartaNav points at the window while it exists and is null again once it
        // is destroyed.
        EXPECT_EQ(FormCartaNav, &win.w());
    }
    EXPECT_EQ(FormCartaNav, nullptr);
}

TEST(ChartWindowFrame, ShowsTheGpsWindowAndTellsItTheTrack)
{
    Window win;
    win.show();
    TFormCartaNav &w = win.w();
    // Without a GPS window the button does nothing.
    QTest::mouseClick(w.BGpsXf, Qt::LeftButton);
    // A GPS window built on the same chart view and attached only through the GpsWindow pointer.
    TFormGPSInterface gps(w.Carta);
    w.GpsWindow = &gps;
    QTest::mouseClick(w.BGpsXf, Qt::LeftButton);
    EXPECT_TRUE(gps.isVisible());
    // Opening a desktop must replace this text with "(none)".
    gps.LTrackName->setText("stale");
    OpenFixtureDesktop(win);
    EXPECT_EQ(gps.LTrackName->text(), "(none)");

    w.ShowRoutesEditor();
    auto &track = static_cast<TChtTrack &>(*w.Carta->Tracks.front());
    // The first track of the opened desktop becomes the GPS track; after it is renamed,
    // ChartRouteChanged passes the new name to the GPS window.
    w.Carta->SetGpsTrack(&track);
    track.Name = "Logged";
    w.ChartRouteChanged(&track);
    EXPECT_EQ(gps.LTrackName->text(), "Logged");
    // gps was declared after win and is destroyed first, so the window must not keep the pointer
    // past this point.
    w.GpsWindow = nullptr;
    EXPECT_TRUE(win.prompts.unexpected.empty());
}
