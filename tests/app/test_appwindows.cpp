// The whole program's windows: created in order, linked, and closed down
// with their files written.
#include "support_program.h"
#include "../serial/PtyPair.h"

#include "app/AppWindows.h"
#include "app/fBsvSpla.h"
#include "astro/Astros.h"
#include "base/DateTime.h"
#include "celestial/fBsv32.h"
#include "chart/Dcarta.h"
#include "chartwin/fchbsv32.h"
#include "controls/NavEdit.h"
#include "gps/fgpsxf.h"
#include "serial/SerPort.h"
#include "settings/BsvDirIni.h"
#include "settings/DlgShowOnceMsg.h"
#include "starfinder/fTAstroChart.h"
#include "widgets/ComboEdits.h"
#include "widgets/ExplBtn.h"
#include "widgets/Prompter.h"
#include "widgets/SortGrid.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

using namespace bsv;

using test::Program;

TEST(AppWindows, StartUpShowsOnlyTheStartWindowAndShutDownWritesTheFiles)
{
    ScriptedPrompter sp;
    Program program(sp);
    {
        TAppWindows &windows = *program.windows;
        windows.Start().show();
        // Only the start window is visible at first.
        int visible = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            visible += w->isVisible();
        EXPECT_EQ(visible, 1);
        // Its buttons bring up the tools.
        QTest::mouseClick(windows.Start().BChartNavigation, Qt::LeftButton);
        QTest::mouseClick(windows.Start().BCelestialNavigation, Qt::LeftButton);
        QTest::mouseClick(windows.Start().BStarFinder, Qt::LeftButton);
        QStringList titles;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                titles << w->windowTitle();
        EXPECT_TRUE(titles.contains("Brisavant Light 32"));
        EXPECT_TRUE(titles.contains("Celestial Navigation"));
        EXPECT_TRUE(titles.contains("Brisavant Star Finder"));
    }
    program.windows.reset();
    // The celestial window's table stayed as it was found (no file, no LOP):
    // it writes no LOPS.LST, which could hold LOPs another run stored.
    EXPECT_FALSE(QFileInfo::exists(program.dir.filePath("LOPS.LST")));
    EXPECT_TRUE(sp.unexpected.empty()) << (sp.unexpected.empty() ? std::string() : sp.unexpected[0].toStdString());
    // Every window is gone.
    int left = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        left += !w->inherits("QMenu");
    EXPECT_EQ(left, 0);
}

TEST(AppWindows, CelestialWindowHandsItsPlaceToTheStarFinderAndTheChart)
{
    ScriptedPrompter sp;
    Program program(sp);
    TAppWindows &windows = *program.windows;
    // A time-zone warning is recorded, never shown modally.
    QStringList warnings;
    SetShowMsgOnceRunner([&](TFormShowMsgOnce &d) {
        warnings << d.LMessage->text();
        return int(QDialog::Accepted);
    });
    TFormBsv32 &cel = windows.Celestial();
    cel.show();
    cel.EdLatitude->SetPosition(38.7);
    cel.EdLongitude->SetPosition(9.15);
    cel.EdGMTDate->SetDate(EncodeDate(2024, 1, 15));
    cel.EdGMTTime->SetValue(EncodeTime(14, 0, 0));

    QTest::mouseClick(cel.BStarFinder, Qt::LeftButton);
    TFormStarFinder &sf = windows.StarFinder();
    EXPECT_TRUE(sf.isVisible());
    EXPECT_NEAR(sf.EdLatitude->Position(), 38.7, 1e-9);
    EXPECT_NEAR(sf.EdLongitude->Position(), 9.15, 1e-9);
    EXPECT_DOUBLE_EQ(sf.EdGMTDate->GetDate(), EncodeDate(2024, 1, 15));
    EXPECT_GT(sf.GridAstrosVisiveis->RowCount(), 10); // the sky was computed

    // A line of position from that place, then the chart on it.
    cel.EdAltitude->SetPosition(20.0);
    cel.BCalcLOPClick();
    EXPECT_NEAR(cel.ApLat, 38.7, 1e-9);
    QTest::mouseClick(cel.BAbreCarta, Qt::LeftButton);
    TFormCartaNav &chart = windows.Chart();
    EXPECT_TRUE(chart.isVisible());
    EXPECT_NEAR(chart.ViewCenterLat, cel.ApLat, 1e-9);
    EXPECT_NEAR(chart.ViewCenterLon, cel.ApLon, 1e-9);
    EXPECT_TRUE(sp.unexpected.empty());
    for (const auto &a : sp.asked)
        EXPECT_NE(a.kind, PromptKind::Error) << a.text.toStdString();
    SetShowMsgOnceRunner(nullptr);
}

namespace {

// The program with its start window shown and a changed desktop never
// saved, and a name no desktop can be saved under.
struct ChangedDesktop : Program {
    ScriptedPrompter &sp;
    const QString bad = dir.filePath("no/such/folder/trip.bsv");
    TFormBrisavantSplash &start = windows->Start();
    TLogCarta &carta = *windows->Chart().Carta;

    explicit ChangedDesktop(ScriptedPrompter &p) : Program(p), sp(p)
    {
        start.show();
        carta.Routes.push_back(std::make_unique<TChtRoute>());
        carta.Routes.back()->AddPoint("", 1, 2, 0);
        carta.RoutesChanged = true;
    }
    // "Close" with the desktop saved under the bad name; the question that
    // follows the failure gets `then`.
    void CloseWithAFailedSave(Answer then)
    {
        sp.expect(PromptKind::Question, Answer::Yes)
            .expectText(PromptKind::SaveFile, bad)
            .expect(PromptKind::YesNoCancel, then);
    }
};

} // namespace

// Closing the program with a changed desktop whose save fails: the question
// comes again (Yes, No, Cancel). Cancel keeps the program running; Yes offers
// another name, and a cancelled name dialog brings the question back too.
TEST(AppWindows, AFailedSaveAtExitAsksAgain)
{
    ScriptedPrompter sp;
    ChangedDesktop program(sp);
    const QString good = program.dir.filePath("trip.bsv");
    {
        TFormBrisavantSplash &start = program.start;
        program.CloseWithAFailedSave(Answer::Cancel);
        QTest::mouseClick(start.BCloseBsv, Qt::LeftButton);
        EXPECT_TRUE(sp.allAnswered());
        EXPECT_TRUE(start.isVisible()); // still running
        EXPECT_TRUE(program.carta.DesktopChanged());
        ASSERT_GE(sp.asked.size(), 4u);
        EXPECT_EQ(sp.asked[0].text, "Desktop changed. Save?");
        EXPECT_EQ(sp.asked[2].kind, PromptKind::Error);
        EXPECT_EQ(sp.asked[2].text, "Error creating file " + program.bad);
        EXPECT_EQ(sp.asked[3].text, "Desktop changed. Save?");

        program.CloseWithAFailedSave(Answer::Yes);
        sp.expectCancel(PromptKind::SaveFile)
            .expect(PromptKind::YesNoCancel, Answer::Yes)
            .expectText(PromptKind::SaveFile, good);
        QTest::mouseClick(start.BCloseBsv, Qt::LeftButton);
        EXPECT_TRUE(sp.allAnswered());
        EXPECT_FALSE(start.isVisible());
        EXPECT_FALSE(program.carta.DesktopChanged());
    }
    EXPECT_TRUE(QFileInfo::exists(good));
    EXPECT_TRUE(sp.unexpected.empty())
        << (sp.unexpected.empty() ? std::string() : sp.unexpected[0].toStdString());
}

// After a failed save at exit, No gives the changes up knowingly: the
// program ends and writes no desktop.
TEST(AppWindows, NoAfterAFailedSaveAtExitEnds)
{
    ScriptedPrompter sp;
    ChangedDesktop program(sp);
    program.CloseWithAFailedSave(Answer::No);
    QTest::mouseClick(program.start.BCloseBsv, Qt::LeftButton);
    EXPECT_TRUE(sp.allAnswered());
    EXPECT_FALSE(program.start.isVisible());
    ASSERT_EQ(sp.asked.size(), 4u); // no question after the No
    EXPECT_EQ(sp.asked[2].text, "Error creating file " + program.bad);
    EXPECT_TRUE(QDir(program.dir.path()).entryList({"*.bsv"}, QDir::Files).isEmpty());
    EXPECT_TRUE(sp.unexpected.empty());
}

// Error boxes, and whether each came on the main thread.
struct ThreadNotingPrompter : ScriptedPrompter {
    bool offMain = false;
    void ErrorBox(QWidget *parent, const QString &text) override
    {
        offMain = offMain || QThread::currentThread() != QCoreApplication::instance()->thread();
        ScriptedPrompter::ErrorBox(parent, text);
    }
};

// Once the program's windows exist, a failure in a serial port's event
// handler (here a read of one byte more than the port announced) is shown in
// an error box on the main thread, and the port keeps delivering.
TEST(AppWindows, SerialHandlerFailureIsShownAndThePortRunsOn)
{
    ThreadNotingPrompter sp;
    Program program(sp);
    bsvtest::PtyPair pty;
    pty.SetEnv(7);
    TSerComPort port;
    port.SetComNumber(7);
    std::string got;
    bool readTooFar = true;
    port.OnTriggerAvail = [&](QObject *, unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            got += port.ReadChar();
        if (std::exchange(readTooFar, false))
            port.ReadChar();
    };
    port.SetOpen(true);
    pty.Write("$GPGLL");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sp.asked.empty(); }, 5000));
    ASSERT_EQ(sp.asked.size(), 1u);
    EXPECT_EQ(sp.asked[0].kind, PromptKind::Error);
    EXPECT_EQ(sp.asked[0].text, "Buffer is empty");
    EXPECT_FALSE(sp.offMain);
    pty.Write(",4916.45,N");
    EXPECT_TRUE(QTest::qWaitFor([&] { return got == "$GPGLL,4916.45,N"; }, 5000)) << got;
    port.SetOpen(false);
    unsetenv("BSV_COM7");
}
