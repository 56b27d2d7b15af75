// The vessel marker on the chart window follows the GPS window: a receiver on
// a pseudo-terminal puts it on the chart, and the receiver going (the other
// end closed) takes it off again.
#include "../gps/NmeaText.h"
#include "../serial/PtyPair.h"
#include "support_chartwin.h"

#include "chart/Dcarta.h"
#include "gps/Gpsxf.h"
#include "gps/fgpsxf.h"
#include "settings/IniFiles.h"
#include "widgets/FrameAnim.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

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

} // namespace

TEST(ChartWindowGps, TheVesselLeavesTheChartWhenTheReceiverGoes)
{
    const std::string ini = TIniFile::ResolvePath(TFormGPSInterface::IniName);
    std::remove(ini.c_str());
    TGpsInterface::BeepFunction() = [] {};
    bsvtest::PtyPair pty;
    pty.SetEnv(1);
    {
        Window win;
        win.show();
        TFormCartaNav &w = win.w();
        TFormGPSInterface gps(w.Carta);
        w.GpsWindow = &gps;
        Click(w.BGpsXf);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&gps));
        Click(gps.BGPSSettings);
        Click(gps.CBComOpen);
        ASSERT_TRUE(gps.GpsInterface1->ComOpen());

        pty.Write(bsvtest::Nmea("GPRMC,101530,A,0030.00,N,00045.00,W,5.0,090.0,141226,,,A"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return gps.PositionCount >= 1; }, 5000));
        EXPECT_TRUE(w.Carta->Marker->Visible);
        EXPECT_NEAR(w.Carta->Marker->Lat, 0.5, 1e-9);
        EXPECT_EQ(gps.LPosStatus->text(), "valid");

        pty.CloseMaster(); // the receiver is unplugged
        ASSERT_TRUE(QTest::qWaitFor([&] { return ErrorCount(win.prompts, "Error reading Com port 1") > 0; }, 5000));
        EXPECT_FALSE(gps.CBComOpen->isChecked());
        EXPECT_FALSE(w.Carta->Marker->Visible);
        EXPECT_EQ(gps.LPosStatus->text(), "Invalid");
        EXPECT_EQ(gps.LPosTime->text(), "Invalid");
        EXPECT_EQ(gps.LPosLat->text(), QString::fromUtf8("---\xC2\xB0--.-"));
        EXPECT_EQ(gps.IndicadorGPSAtivo->Frame(), 1);
        w.GpsWindow = nullptr;
    }
    std::remove(ini.c_str());
    unsetenv("BSV_COM1");
}
