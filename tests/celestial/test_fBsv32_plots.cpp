// The plotting sheets and the hand-over to the chart window and the star finder.
#include "support_window.h"

#include "base/Color.h"

using namespace bsv;
using namespace bsv::test;

namespace {

// Counts pixels whose QRgb equals colour exactly, alpha included, so blended or translucent edge
// pixels are not counted; the tests therefore compare against lower bounds rather than exact
// totals.
int CountPixels(const QImage &img, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) == colour;
    return n;
}

const QRgb Yellow = qRgb(255, 255, 0), Aqua = qRgb(0, 255, 255), Red = qRgb(255, 0, 0);

// Records each call the window makes so the tests can check which steps a press took;
// RestoreNormal clears minimised, so the press after a restore goes on to copy data.
struct FakeChart : IChartWindowLink {
    TChartHandOverData data;
    bool minimised = false;
    int restores = 0, centres = 0, shows = 0;
    QString caption;
    TChartHandOverData &HandOver() override { return data; }
    bool IsVisibleMinimised() const override { return minimised; }
    void RestoreNormal() override
    {
        ++restores;
        minimised = false;
    }
    void SetCaption(const QString &c) override { caption = c; }
    void CentraCarta() override { ++centres; }
    void ShowWindow() override { ++shows; }
};

// Starts minimised, and RestoreNormal leaves that flag set, so every press of the star finder
// button restores the window once.
struct FakeStarFinder : IStarFinderLink {
    double lat = 0, lon = 0, time = 0, date = 0;
    int calcs = 0, restores = 0, shows = 0;
    bool minimised = true;
    // Keeps the four values exactly as passed, so the test can compare them with the sight it
    // entered.
    void SetObserver(double la, double lo, double t, double d) override
    {
        lat = la;
        lon = lo;
        time = t;
        date = d;
    }
    void Calculate() override { ++calcs; }
    bool IsVisibleMinimised() const override { return minimised; }
    void RestoreNormal() override { ++restores; }
    void ShowWindow() override { ++shows; }
};

} // namespace

TEST_F(CelestialWindow, PlotsShowTheCurrentAndSavedLops)
{
    Open();
    EXPECT_EQ(w->LopPlot->size(), QSize(265, 248));
    EXPECT_EQ(w->FixPlot->size(), QSize(300, 147));
    SaveAriesLop(30, 60, 41.5);
    ShowPage(TFormBsv32::PageLOP);
    const QImage lop = w->LopPlot->Image();
    // Lower bounds keep the checks independent of how the lines are rasterised.
    EXPECT_GT(CountPixels(lop, Yellow), 100);
    EXPECT_GT(CountPixels(lop, Red), 3);
    EXPECT_NEAR(w->LopPlot->Escala().CenterLat, 30, 1e-9);
    EXPECT_NEAR(w->LopPlot->Escala().CenterLon, 60, 1e-9);

    ShowPage(TFormBsv32::PageFix);
    const QImage fix = w->FixPlot->Image();
    EXPECT_GT(CountPixels(fix, Aqua), 50);
    // Yellow appears only on the LOP sheet: the fix sheet draws none of it.
    EXPECT_EQ(CountPixels(fix, Yellow), 0);

    // Tool buttons choose the plot's tool.
    Click(w->BMeasurePos);
    EXPECT_EQ(w->FixPlot->Ferramenta(), fcMeasure);
    Click(w->BZoomPos);
    EXPECT_EQ(w->FixPlot->Ferramenta(), fcZoom);
    Click(w->BMeasureLOP);
    EXPECT_EQ(w->LopPlot->Ferramenta(), fcMeasure);

    // The plots' messages (cursor position) go to the labels under them.
    ShowPage(TFormBsv32::PageLOP);
    // A mouse move alone has to fill the label, with no click.
    QTest::mouseMove(w->LopPlot, QPoint(100, 100));
    EXPECT_FALSE(w->LCursorCartaLOP->text().isEmpty());
    ShowPage(TFormBsv32::PageFix);
    QTest::mouseMove(w->FixPlot, QPoint(50, 50));
    EXPECT_FALSE(w->LCursorCartaPos->text().isEmpty());
}

TEST_F(CelestialWindow, ChartHandOverByPage)
{
    Open();
    FakeChart chart;
    int creations = 0;
    // Returns the same fake on every call and counts the calls, so the final check shows the
    // window asks for the chart on each press, including the one that only restores.
    w->ChartWindow = [&]() -> IChartWindowLink * {
        ++creations;
        return &chart;
    };
    SaveAriesLop(30, 60, 41);
    SaveAriesLop(30, 20, 9);

    // Minimised: only restored, nothing copied; the next press copies.
    chart.minimised = true;
    // Set before the first press so that press takes the restore-only path.
    ShowPage(TFormBsv32::PageLOP);
    Click(w->BAbreCarta);
    EXPECT_EQ(chart.restores, 1);
    EXPECT_EQ(chart.shows, 0);
    EXPECT_FALSE(chart.data.CurrentLopValid);
    Click(w->BAbreCarta);
    EXPECT_EQ(chart.data.OverlayMode, 1);
    EXPECT_EQ(chart.caption, "Line of Position Chart");
    EXPECT_TRUE(chart.data.CurrentLopValid);
    EXPECT_DOUBLE_EQ(chart.data.CurrentLop.Intercept, w->CurrentLop.Intercept);
    // The view is centred on the assumed position of the sight calculated last, the second one, at
    // longitude 20.
    EXPECT_DOUBLE_EQ(chart.data.ViewCenterLon, 20);
    EXPECT_DOUBLE_EQ(chart.data.ApLat, 30);
    EXPECT_EQ(chart.centres, 1);
    EXPECT_EQ(chart.shows, 1);

    // No fix yet: centred on the AP.
    ShowPage(TFormBsv32::PageFix);
    Click(w->BAbreCarta);
    EXPECT_EQ(chart.caption, "Astronomical Position Chart");
    EXPECT_EQ(chart.data.OverlayMode, 2);
    EXPECT_FALSE(chart.data.FixValid);
    EXPECT_DOUBLE_EQ(chart.data.ViewCenterLat, 30);
    EXPECT_EQ(chart.data.LopCount, 2);
    EXPECT_DOUBLE_EQ(chart.data.Lops[1].Zn, w->Lops[1].Zn);
    // Calculating the fix between presses makes the next hand-over centre on the fix instead of
    // the AP.
    Click(w->BCalcPosAstronomica);
    ASSERT_TRUE(w->FixValid);
    Click(w->BAbreCarta);
    EXPECT_TRUE(chart.data.FixValid);
    EXPECT_DOUBLE_EQ(chart.data.ViewCenterLat, w->Fix.Lat);
    EXPECT_DOUBLE_EQ(chart.data.Fix.Lon, w->Fix.Lon);

    ShowPage(TFormBsv32::PageOther);
    Click(w->BAbreCarta);
    EXPECT_EQ(chart.caption, "Chart");
    EXPECT_EQ(chart.data.OverlayMode, 0);
    EXPECT_DOUBLE_EQ(chart.data.ViewCenterLon, 20);
    // The five presses of BAbreCarta each produced one creation.
    EXPECT_EQ(creations, 5);
}

TEST_F(CelestialWindow, StarFinderHandOver)
{
    Open();
    FakeStarFinder sf;
    w->StarFinderWindow = [&]() -> IStarFinderLink * { return &sf; };
    SetSight("Sun", EncodeDate(2020, 2, 29), 6, -33.5, 151.25, 0);
    Click(w->BStarFinder);
    EXPECT_DOUBLE_EQ(sf.lat, -33.5);
    EXPECT_DOUBLE_EQ(sf.lon, 151.25);
    // The time is passed as a fraction of a day: 6 h / 24 = 0.25.
    EXPECT_DOUBLE_EQ(sf.time, 0.25);
    EXPECT_DOUBLE_EQ(sf.date, EncodeDate(2020, 2, 29));
    EXPECT_EQ(sf.calcs, 1);
    // The fake starts minimised, so the single press also restores it.
    EXPECT_EQ(sf.restores, 1);
    EXPECT_EQ(sf.shows, 1);
}

TEST_F(CelestialWindow, OtherButtonsCallTheirWindows)
{
    Open();
    int almanac = 0, disclaimer = 0, help = 0;
    w->OnShowAlmanacPages = [&] { ++almanac; };
    w->OnShowDisclaimer = [&] { ++disclaimer; };
    w->OnShowHelp = [&] { ++help; };
    ShowPage(TFormBsv32::PageOther);
    Click(w->BAlmanacPages);
    Click(w->BDisclaimer);
    Click(w->BHelp);
    // The sum catches a press that reached the wrong handler, which the per-handler counts alone
    // might miss.
    EXPECT_EQ(almanac + disclaimer + help, 3);
    EXPECT_EQ(almanac, 1);
    EXPECT_EQ(help, 1);
    EXPECT_EQ(w->BDisclaimer->Caption(), "&Important information");
    // Its Alt letter opens it too (a button clicks after its press animation).
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w.get(), Qt::Key_I, Qt::AltModifier);
    // qWaitFor keeps the event loop running until the count reaches 2 or the wait times out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return disclaimer == 2; }));
}
