// The vessel marker on the chart window follows the GPS window: a receiver on
// a pseudo-terminal puts it on the chart, and the receiver going (the other
// end closed) takes it off again; a damaged fix neither moves it nor reaches
// the GPS track and the desktop saved after it.
#include "../gps/NmeaText.h"
#include "../serial/PtyPair.h"
#include "support_chartwin.h"

#include "chart/Dcarta.h"
#include "gps/Gpsxf.h"
#include "gps/fgpsxf.h"
#include "settings/IniFiles.h"
#include "widgets/FrameAnim.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace bsv;
using namespace chartwintest;

namespace {

void Click(QAbstractButton *b)
{
    ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

int ErrorCount(const ScriptedPrompter &p, const QString &text)
{
    int n = 0;
    for (const auto &a : p.asked)
        n += a.kind == PromptKind::Error && a.text == text;
    return n;
}

// The chart window and its GPS window, shown from the chart window's tool
// button and connected to a receiver on a pseudo-terminal as COM1.
class ChartWindowGps : public ::testing::Test {
protected:
    const std::string ini = TIniFile::ResolvePath(TFormGPSInterface::IniName);
    bsvtest::PtyPair pty;
    std::unique_ptr<Window> win;
    std::unique_ptr<TFormGPSInterface> gps;

    void SetUp() override
    {
        std::remove(ini.c_str());
        TGpsInterface::BeepFunction() = [] {};
        pty.SetEnv(1);
        win = std::make_unique<Window>();
        win->show();
        gps = std::make_unique<TFormGPSInterface>(w().Carta);
        w().GpsWindow = gps.get();
        Click(w().BGpsXf);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(gps.get()));
        Click(gps->BGPSSettings);
        Click(gps->CBComOpen);
        ASSERT_TRUE(gps->GpsInterface1->ComOpen());
    }
    void TearDown() override
    {
        w().GpsWindow = nullptr;
        gps.reset();
        win.reset();
        std::remove(ini.c_str());
        unsetenv("BSV_COM1");
    }
    TFormCartaNav &w() { return win->w(); }
};

} // namespace

TEST_F(ChartWindowGps, TheVesselLeavesTheChartWhenTheReceiverGoes)
{
    pty.Write(bsvtest::Nmea("GPRMC,101530,A,0030.00,N,00045.00,W,5.0,090.0,141226,,,A"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gps->PositionCount >= 1; }, 5000));
    EXPECT_TRUE(w().Carta->Marker->Visible);
    EXPECT_NEAR(w().Carta->Marker->Lat, 0.5, 1e-9);
    EXPECT_EQ(gps->LPosStatus->text(), "valid");

    pty.CloseMaster(); // the receiver is unplugged
    ASSERT_TRUE(QTest::qWaitFor([&] { return ErrorCount(win->prompts, "Error reading Com port 1") > 0; }, 5000));
    EXPECT_FALSE(gps->CBComOpen->isChecked());
    EXPECT_FALSE(w().Carta->Marker->Visible);
    EXPECT_EQ(gps->LPosStatus->text(), "Invalid");
    EXPECT_EQ(gps->LPosTime->text(), "Invalid");
    EXPECT_EQ(gps->LPosLat->text(), QString::fromUtf8("---\xC2\xB0--.-"));
    EXPECT_EQ(gps->IndicadorGPSAtivo->Frame(), 1);
}

// The log line: 4916 read as 9416 keeps the XOR checksum. The chart
// keeps the vessel at the last good fix, "Save position!" finds nothing new,
// and the desktop saved afterwards opens again with its GPS track.
TEST_F(ChartWindowGps, AFixOffTheGlobeNeitherMovesTheVesselNorSpoilsTheDesktop)
{
    pty.Write(bsvtest::Nmea("GPRMC,140859.00,A,4916.45,N,12311.12,W,0.5,54.7,121226,,,A"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gps->PositionCount >= 1; }, 5000));
    win->prompts.expectText(PromptKind::Input, "Passage");
    Click(gps->BBeginNewTrack);
    TChtTrack *track = w().Carta->GpsTrack();
    ASSERT_TRUE(track);
    ASSERT_EQ(track->PointCount(), 1);

    pty.Write("$GPRMC,140900.00,A,9416.45,N,12311.12,W,0.5,54.7,121226,,,A*7F\r\n");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return gps->GpsInterface1->DamagedSentences == 1 || gps->PositionCount > 1; }, 5000));
    EXPECT_EQ(gps->PositionCount, 1);
    EXPECT_EQ(gps->LPosLat->text(), QString::fromUtf8("49\xC2\xB0" "16.45'N"));
    EXPECT_EQ(gps->LPosStatus->text(), "valid");
    EXPECT_TRUE(w().Carta->Marker->Visible);
    EXPECT_NEAR(w().Carta->Marker->Lat, 49 + 16.45 / 60, 1e-9);
    Click(gps->BSaveLastPosition);
    EXPECT_EQ(ErrorCount(win->prompts, "GPS position old or already saved"), 1);
    EXPECT_EQ(track->PointCount(), 1);

    const QString file = win->cacheFile("passage.bsv");
    win->prompts.expectText(PromptKind::SaveFile, file);
    w().MISaveDesktopAs->trigger();
    win->prompts.expectText(PromptKind::OpenFile, file);
    QTest::mouseClick(w().BCarregaDT, Qt::LeftButton);
    QStringList errors;
    for (const auto &a : win->prompts.asked)
        if (a.kind == PromptKind::Error)
            errors << a.text;
    EXPECT_EQ(errors, QStringList{"GPS position old or already saved"});
    ASSERT_EQ(w().Carta->Tracks.size(), 1u);
    auto *opened = static_cast<TChtTrack *>(w().Carta->Tracks[0].get());
    EXPECT_EQ(opened->Name, "Passage");
    ASSERT_EQ(opened->PointCount(), 1);
    EXPECT_NEAR(opened->Points[0].Lat, 49 + 16.45 / 60, 1e-5);
}
