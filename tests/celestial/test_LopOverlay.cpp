// The LOP overlay geometry shared by the plotting sheets and the chart
// window, and its drawing on an image-backed chart surface.
#include "chart/LopOverlay.h"

#include "chart/ChartSurface.h"
#include "chart/EscalaCarta.h"
#include "widgets/QtColor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace bsv;

namespace {

TRetaDeAltura Lop(double apLat, double apLon, double intercept, double zn, bool computed = true)
{
    TRetaDeAltura r;
    r.Calculated = computed;
    r.APLat = apLat;
    r.APLon = apLon;
    r.Intercept = intercept;
    r.Zn = zn;
    return r;
}

// A view of about 1.665 degrees around (lat 40, lon 10).
const TViewBounds View{39.4, 40.6, 9.2, 10.8};

bool InView(double lat, double lon)
{
    return lat >= View.MinLat - 1e-9 && lat <= View.MaxLat + 1e-9 && lon >= View.MinLon - 1e-9 &&
           lon <= View.MaxLon + 1e-9;
}

} // namespace

TEST(LopGeometry, InterceptPointFollowsAzimuthAndSign)
{
    double lat, lon;
    ASSERT_TRUE(LOPInterceptPoint(Lop(60, 10, 30, 90), lat, lon));
    EXPECT_NEAR(lat, 60, 1e-12);
    EXPECT_NEAR(lon, 9, 1e-12); // half a degree of latitude east at 60N is a whole degree of longitude
    // A negative intercept puts P on the side away from the body.
    ASSERT_TRUE(LOPInterceptPoint(Lop(60, 10, -30, 90), lat, lon));
    EXPECT_NEAR(lon, 11, 1e-12);
    ASSERT_TRUE(LOPInterceptPoint(Lop(40, 10, 12, 0), lat, lon));
    EXPECT_NEAR(lat, 40.2, 1e-12);
    EXPECT_FALSE(LOPInterceptPoint(Lop(90, 10, 12, 0), lat, lon));
}

TEST(LopGeometry, KindsByAzimuth)
{
    struct Case {
        double zn;
        bool computed;
        TLopLineKind kind;
        bool solid;
    } cases[] = {
        {0, true, TLopLineKind::Parallel, true},    {180, false, TLopLineKind::Parallel, false},
        {90, false, TLopLineKind::Meridian, true},  {270, true, TLopLineKind::Meridian, true},
        {45, false, TLopLineKind::General, false}, {123, true, TLopLineKind::General, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zn);
        const TLopGeometry g = ComputeLopGeometry(Lop(40, 10, 6, c.zn, c.computed), View, 10, 40);
        EXPECT_EQ(g.Kind, c.kind);
        EXPECT_EQ(g.Solid, c.solid);
        EXPECT_TRUE(g.LineVisible);
        if (c.kind == TLopLineKind::Parallel) {
            EXPECT_DOUBLE_EQ(g.Lat1, g.PLat);
            EXPECT_DOUBLE_EQ(g.Lat2, g.PLat);
            EXPECT_DOUBLE_EQ(g.LabelLon, View.MaxLon);
        }
        if (c.kind == TLopLineKind::Meridian) {
            EXPECT_DOUBLE_EQ(g.Lon1, g.PLon);
            EXPECT_NEAR(g.LabelLat, View.MaxLat - 0.12, 1e-12);
        }
    }
}

TEST(LopGeometry, GeneralLinePassesThroughPPerpendicularToAzimuth)
{
    const TRetaDeAltura r = Lop(40, 10, 6, 45);
    const TLopGeometry g = ComputeLopGeometry(r, View, 10, 40);
    ASSERT_TRUE(g.LineVisible);
    ASSERT_TRUE(InView(g.Lat1, g.Lon1));
    ASSERT_TRUE(InView(g.Lat2, g.Lon2));
    // lat = PLat + (PLon - lon) / k with k = tan(Zn + 90) / cos(APLat).
    const double k = std::tan((45 + 90) * M_PI / 180) / std::cos(40 * M_PI / 180);
    for (auto [lat, lon] : {std::pair{g.Lat1, g.Lon1}, std::pair{g.Lat2, g.Lon2}, std::pair{g.LabelLat, g.LabelLon}})
        EXPECT_NEAR(lat, g.PLat + (g.PLon - lon) / k, 1e-9);
    // The ends lie on the view's border.
    const auto onBorder = [](double lat, double lon) {
        return std::fabs(lat - View.MinLat) < 1e-9 || std::fabs(lat - View.MaxLat) < 1e-9 ||
               std::fabs(lon - View.MinLon) < 1e-9 || std::fabs(lon - View.MaxLon) < 1e-9;
    };
    EXPECT_TRUE(onBorder(g.Lat1, g.Lon1));
    EXPECT_TRUE(onBorder(g.Lat2, g.Lon2));
    EXPECT_TRUE(g.LabelVisible);
}

TEST(LopGeometry, NearlyAxisParallelLinesStayInsideTheView)
{
    // Just off a meridian or a parallel the slope is huge or tiny: the ends
    // must still be clipped to the view on both sides.
    for (double zn : {90 + 1e-9, 90 - 1e-7, 1e-8, 180 + 1e-6, 47.1}) {
        SCOPED_TRACE(zn);
        const TLopGeometry g = ComputeLopGeometry(Lop(40, 10, 6, zn), View, 10, 40);
        ASSERT_TRUE(g.LineVisible);
        EXPECT_TRUE(InView(g.Lat1, g.Lon1));
        EXPECT_TRUE(InView(g.Lat2, g.Lon2));
        if (g.SegmentVisible) {
            EXPECT_TRUE(InView(g.SegLat1, g.SegLon1));
            EXPECT_TRUE(InView(g.SegLat2, g.SegLon2));
        }
        if (g.LabelVisible) {
            EXPECT_TRUE(InView(g.LabelLat, g.LabelLon));
        }
    }
}

TEST(LopGeometry, AViewPast180TakesLopsFromTheOtherSide)
{
    // A view centred on 179 57 W runs to 180 47 W. A LOP from 179 54 E
    // (-179.9), Zn 90 with 3 NM towards, lies on 180 00 W: 179.9 E is
    // 180.1 W in the view's longitudes, less 0.05 / cos 0 degree.
    const TViewBounds past180{-0.8, 0.8, 179.12, 180.79};
    const TLopGeometry g = ComputeLopGeometry(Lop(0, -179.9, 3, 90), past180, -179.9, 0);
    ASSERT_EQ(g.Kind, TLopLineKind::Meridian);
    EXPECT_NEAR(g.PLon, 180.05, 1e-9);
    EXPECT_TRUE(g.LineVisible);
    EXPECT_TRUE(g.SegmentVisible);
    EXPECT_NEAR(g.SegLon2, 180.1, 1e-9); // the AP end of the intercept segment
    // The same LOP in a view by Greenwich is where it always was.
    const TLopGeometry h = ComputeLopGeometry(Lop(0, 10, 3, 90), {-0.8, 0.8, 9.2, 10.8}, 10, 0);
    EXPECT_NEAR(h.PLon, 9.95, 1e-12);
}

TEST(LopGeometry, OutsideOrAtAPoleDrawsNothingUnsafe)
{
    EXPECT_EQ(ComputeLopGeometry(Lop(90, 10, 6, 45), View, 10, 40).Kind, TLopLineKind::None);
    EXPECT_EQ(ComputeLopGeometry(Lop(-90, 10, 6, 0), View, 10, 40).Kind, TLopLineKind::None);
    // A LOP far away: nothing of it is visible.
    const TLopGeometry far = ComputeLopGeometry(Lop(10, 100, 6, 30), View, 10, 40);
    EXPECT_FALSE(far.LineVisible);
    EXPECT_FALSE(far.SegmentVisible);
    EXPECT_FALSE(far.LabelVisible);
}

TEST(LopOverlay, DrawsTheLineInItsColourAndTheSegmentInRed)
{
    TImageSurface s(200, 200);
    s.Escala().SetView(10, 40, 1.665);
    s.Clear();
    DrawLopOverlay(s, Lop(40, 10, 12, 0), clYellow, 3, 10, 40);
    const QImage &img = s.Image();
    int yellow = 0, red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            yellow += p == qRgb(255, 255, 0);
            red += p == qRgb(255, 0, 0);
        }
    EXPECT_GT(yellow, 150); // the parallel crosses the whole view
    EXPECT_GT(red, 3);      // dotted segment from P to the AP
    // Nothing is drawn for an AP at the pole, and nothing throws.
    TImageSurface pole(100, 100);
    pole.Escala().SetView(10, 89.5, 1.665);
    pole.Clear();
    const QImage before = pole.Image().copy();
    EXPECT_NO_THROW(DrawLopOverlay(pole, Lop(90, 10, 12, 45), clAqua, 1, 10, 89.5));
    EXPECT_EQ(pole.Image(), before);
}
