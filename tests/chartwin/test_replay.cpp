// Track animation and the overlays handed over by the celestial window.
#include "support_chartwin.h"

#include "chart/Dcarta.h"
#include "controls/PManager.h"
#include "widgets/ComboEdits.h"
#include "widgets/QtColor.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace bsv;
using namespace chartwintest;

namespace {

QRgb Rgb(TColor c) { return ToQColor(c).rgb() & 0xFFFFFF; }

struct Shown : Window {
    Shown() { show(); }
    QRgb px(double lon, double lat)
    {
        int x, y;
        w().Carta->LatLonToXY(x, y, lon, lat);
        return w().Carta->Image().pixel(x, y) & 0xFFFFFF;
    }
    // The track animation band shown as a user shows it: a click on its tab
    // under the bands. The window then gives the band area the room it needs.
    void showTrackBand()
    {
        TPanelManager *bands = w().PanelManager1;
        QRect tab;
        for (const TPanelManager::Tab &t : bands->CollapsedTabs())
            if (t.band == w().MPanelTrackTime)
                tab = t.rect;
        ASSERT_FALSE(tab.isEmpty()) << "no tab for the closed band";
        QTest::mouseClick(bands, Qt::LeftButton, {}, tab.center());
        QCoreApplication::processEvents();
        ASSERT_TRUE(w().MPanelTrackTime->isVisible());
    }
    void openDesk()
    {
        prompts.expectText(PromptKind::OpenFile, QString::fromStdString(ChartData("view_desk.bsv")));
        w().MIOpenDesktop->trigger();
    }
};

TRetaDeAltura Lop(double apLat, double apLon, double zn, double intercept, bool calculated = true)
{
    TRetaDeAltura r;
    r.APLat = apLat;
    r.APLon = apLon;
    r.Zn = zn;
    r.Intercept = intercept;
    r.Calculated = calculated;
    return r;
}

} // namespace

TEST(ChartWindowReplay, LabelFormatFollowsTheSpan)
{
    const std::tuple<double, const char *, const char *> cases[] = {
        {10, "dd/MM/yyyy", "dd/MM hh:nn"},
        {400, "dd/MM/yyyy", "dd/MM/yyyy hh:nn"},
        {2.0 / 24, "dd/MM/yyyy", "hh:nn:ss"},
        {1, "dd/MM/yyyy", "hh:nn:ss"},
        {10, "MM-dd-YYYY", "MM-dd hh:nn"},
        {10, "yyyy/MM/dd", "yyyy/MM/dd hh:nn"}, // no separator before the year: kept whole
    };
    for (auto [span, shortDate, format] : cases)
        EXPECT_EQ(TFormCartaNav::TrackLabelFormat(span, shortDate), format) << span << " " << shortDate;
}

TEST(ChartWindowReplay, ReplayStepsThroughTheTracksTimes)
{
    Shown s;
    TFormCartaNav &w = s.w();
    s.openDesk();
    s.showTrackBand();
    QTest::mouseClick(w.BUpdateTimes, Qt::LeftButton);
    EXPECT_TRUE(s.prompts.asked.empty() || s.prompts.asked.back().kind != PromptKind::Information);
    const TDateTime start = EncodeDate(2024, 6, 1) + EncodeTime(10, 0, 0);
    EXPECT_DOUBLE_EQ(w.TrackTimeInicial, start);
    EXPECT_NEAR(w.TrackTimeSpan, 4.0 / 24, 1e-9);
    EXPECT_EQ(w.LTrackTimeInicial->text(), "10:00:00");
    EXPECT_EQ(w.LTrackTimeFinal->text(), "14:00:00");
    EXPECT_TRUE(w.EdTrackDateIni->isEnabled());

    // Speed 5 would step 0 marks per tick; the replay still moves.
    w.TrackTimeTimerSpeed->setValue(5);
    EXPECT_EQ(w.TrackTimeStep, 1);
    EXPECT_EQ(w.TimerTrackTime->interval(), 600);
    w.TrackTimeTick();
    EXPECT_EQ(w.BarraTrackTime->value(), 1);
    EXPECT_NEAR(w.Carta->TrackTime(), start + (4.0 / 24) / 1000, 1e-9);

    w.TrackTimeTimerSpeed->setValue(30);
    EXPECT_EQ(w.TrackTimeStep, 3);
    EXPECT_EQ(w.TimerTrackTime->interval(), 100);
    w.BarraTrackTime->setValue(500);
    EXPECT_NEAR(w.Carta->TrackTime(), start + 2.0 / 24, 1e-9);
    EXPECT_EQ(w.LTrackTimeAtual->text(), "12:00:00");

    // Play runs the timer until the bar reaches its end.
    QTest::mouseClick(w.BPlay, Qt::LeftButton);
    EXPECT_TRUE(w.TimerTrackTime->isActive());
    w.BarraTrackTime->setValue(999);
    w.TrackTimeTick();
    EXPECT_EQ(w.BarraTrackTime->value(), 1000);
    EXPECT_FALSE(w.TimerTrackTime->isActive());
    EXPECT_NEAR(w.Carta->TrackTime(), start + 4.0 / 24, 1e-9);
    QTest::mouseClick(w.BRewind, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(w.Carta->TrackTime(), start);

    // The number of shown points reaches the view.
    w.EdNumPointsShowing->setValue(2);
    EXPECT_EQ(static_cast<TChtTrack &>(*w.Carta->Tracks.front()).NumPontos, 2);
}

TEST(ChartWindowReplay, TheLopOverlaySurvivesAReplayStep)
{
    Shown s;
    TFormCartaNav &w = s.w();
    s.openDesk();
    // Azimuth 90, 30' towards the body: the meridian of 0.5 E, which the
    // track (0.8 S, an hour a degree eastwards from 10:00) crosses at 12:30.
    w.ApLat = w.ApLon = 0;
    w.CurrentLop = Lop(0, 0, 90, 30);
    w.CurrentLopValid = true;
    w.OverlayMode = 1;
    s.showTrackBand();
    QTest::mouseClick(w.BUpdateTimes, Qt::LeftButton);
    w.BarraTrackTime->setValue(700); // 12:48, past the crossing
    EXPECT_EQ(s.px(-0.5, -0.8), Rgb(clYellow)); // the overlay lies over the track
    EXPECT_EQ(s.px(-0.7, -0.8), Rgb(clLime));
    w.BarraTrackTime->setValue(550); // 12:12: the leg past the head is taken back
    EXPECT_EQ(s.px(-0.7, -0.8), Rgb(DefaultSeaColor));
    EXPECT_EQ(s.px(-0.5, -0.8), Rgb(clYellow));
    EXPECT_EQ(s.px(-0.5, -0.7), Rgb(clYellow));
}

TEST(ChartWindowReplay, NothingToAnimate)
{
    Shown s;
    TFormCartaNav &w = s.w();
    s.showTrackBand();
    QTest::mouseClick(w.BUpdateTimes, Qt::LeftButton);
    ASSERT_FALSE(s.prompts.asked.empty());
    EXPECT_EQ(s.prompts.asked.back().kind, PromptKind::Information);
    EXPECT_EQ(s.prompts.asked.back().text, "No tracks visible to animate");
    EXPECT_FALSE(w.EdTrackDateIni->isEnabled());
    EXPECT_EQ(w.LTrackTimeInicial->text(), "");
}

TEST(ChartWindowOverlay, LopOverlayDrawsTheHandedOverLine)
{
    Shown s;
    TFormCartaNav &w = s.w();
    w.Carta->SetView(0, 0, 4);
    // Azimuth 0 and 30' towards the body: an east-west line half a degree north.
    w.ApLat = 0;
    w.ApLon = 0;
    w.CurrentLop = Lop(0, 0, 0, 30);
    w.CurrentLopValid = false;
    w.OverlayMode = 1;
    w.Carta->Invalidate();
    EXPECT_NE(s.px(0.3, 0.5), Rgb(clYellow));

    w.CurrentLopValid = true;
    w.Carta->Invalidate();
    EXPECT_EQ(s.px(0.3, 0.5), Rgb(clYellow));
    EXPECT_EQ(s.px(-1.2, 0.5), Rgb(clYellow));
    // Back to the plain chart.
    w.OverlayMode = 0;
    w.Carta->Invalidate();
    EXPECT_NE(s.px(0.3, 0.5), Rgb(clYellow));
}

TEST(ChartWindowOverlay, FixOverlayDrawsEveryHandedOverLop)
{
    Shown s;
    TFormCartaNav &w = s.w();
    w.Carta->SetView(0, 0, 6);
    // Twenty LOPs of azimuth 90: meridians 0.1 degree apart, east of the AP.
    w.LopCount = 20;
    for (int d = 1; d <= 20; ++d)
        w.Lops[std::size_t(d - 1)] = Lop(0, 0, 90, d * 6.0);
    w.FixValid = true;
    w.Fix.Lat = 0.2;
    w.Fix.Lon = -0.35;
    w.OverlayMode = 2;
    w.Carta->Invalidate();
    for (int d = 1; d <= 20; ++d)
        EXPECT_EQ(s.px(-0.1 * d, -0.4), Rgb(clAqua)) << d;
    EXPECT_NE(s.px(-2.15, -0.4), Rgb(clAqua));

    // A LOP from an AP at the pole has no intercept point: nothing is drawn,
    // and the repaint goes on.
    w.LopCount = 1;
    w.Lops[0] = Lop(90, 0, 45, 10);
    w.Carta->Invalidate();
    EXPECT_NE(s.px(-0.1, -0.4), Rgb(clAqua));
    EXPECT_TRUE(s.prompts.asked.empty());
}
