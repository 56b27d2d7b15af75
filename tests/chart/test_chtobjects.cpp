// Chart objects: hit tests, cached pixels, clipping, replay and link marks.
#include "chart/ChartSurface.h"
#include "chart/ChtObjects.h"
#include "chart/Dchtbmps.h"
#include "chart/EscalaCarta.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

using namespace bsv;

namespace {

const QRgb Sea = qRgb(0, 0, 128); // clNavy
QRgb Rgb(TColor c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A 200 x 200 view whose pixel (x, y) is easy to turn into degrees.
struct View : TImageSurface {
    View(double span = 0.1) : TImageSurface(200, 200)
    {
        Escala().SetView(0, 0, span);
        Clear();
    }
    void At(int x, int y, double &lat, double &lon) { XYToLatLon(x, y, lon, lat); }
    struct Erase {
        int x1, y1, x2, y2;
    };
    std::vector<Erase> erased;
    bool printing = false;
    bool Printing() const override { return printing; }
    void EraseTrackSegment(int X1, int Y1, int X2, int Y2) override { erased.push_back({X1, Y1, X2, Y2}); }
};

void AddPixelPoint(View &v, TChtObject &o, int x, int y, TDateTime t = 0)
{
    double lat, lon;
    v.At(x, y, lat, lon);
    o.AddPoint("", lat, lon, t);
}

} // namespace

TEST(ChtPoint, PixelsAreClampedTo32000)
{
    const struct {
        int in, out;
    } cases[] = {{40000, 32000}, {-40000, -32000}, {32000, 32000}, {31999, 31999}, {-31999, -31999}, {0, 0}};
    for (auto c : cases)
        EXPECT_EQ(ClampPixel(c.in), c.out) << c.in;

    View v;
    TChtPoint p;
    p.Lon = -30; // 60 000 pixels east of the view's west edge
    p.CalcPixel(v.Escala());
    EXPECT_EQ(p.X, 32000);
    EXPECT_EQ(p.Y, 100);
}

TEST(ChtPoliPoints, NearestPointWithinFivePixels)
{
    TChtRoute r;
    auto put = [&](int x, int y) {
        r.AddPoint("", 0, 0, 0);
        r.Points.back().X = x;
        r.Points.back().Y = y;
    };
    put(103, 102); // 5 away from (100, 100)
    put(104, 102); // 6 away
    put(97, 98);   // 5 away as well: the first one wins
    EXPECT_EQ(r.NearestPoint(100, 100), 0);
    EXPECT_EQ(r.NearestPoint(109, 102), 1);
    EXPECT_EQ(r.NearestPoint(110, 103), -1);
    EXPECT_EQ(r.NearestPoint(200, 200), -1);
}

TEST(ChtPoliPoints, EmptyRouteIsInvalidAndNeverVisible)
{
    TChtRoute r;
    View v(10);
    EXPECT_FALSE(r.IsValid());
    EXPECT_FALSE(r.IsVisible(v.Escala()));
    r.AddPoint("", 1, 2, 0);
    EXPECT_TRUE(r.IsValid());
    EXPECT_TRUE(r.IsVisible(v.Escala()));
    // The box edge touching the view's edge counts as visible.
    TChtRoute edge;
    edge.AddPoint("", 0, v.Escala().MinLon, 0);
    edge.AddPoint("", 0, v.Escala().MinLon - 5, 0);
    EXPECT_TRUE(edge.IsVisible(v.Escala()));
}

// A far vertex clamped to 32000 pixels would bend the edge towards it; the
// polygon is clipped in double instead.
TEST(ChtPolygon, FarVerticesDoNotBendEdges)
{
    View v;
    TChtPolygon p;
    AddPixelPoint(v, p, 100, 50);
    AddPixelPoint(v, p, 100100, 30050); // slope 0.3 from the first vertex
    AddPixelPoint(v, p, 100, 190);
    p.Draw(v, true);
    const QImage &img = v.Image();
    EXPECT_EQ(img.pixel(190, 100), Rgb(DefaultLandColor)); // below the true edge (y 77 there)
    EXPECT_EQ(img.pixel(190, 70), Sea);                    // above it
    EXPECT_EQ(img.pixel(150, 120), Rgb(DefaultLandColor));
    EXPECT_EQ(img.pixel(50, 120), Sea); // west of the first and last vertices
}

TEST(ChtPolygon, ColoursBrushAndPrinting)
{
    View v;
    TChtPolygon p;
    for (auto [x, y] : {std::pair{20, 20}, {180, 20}, {180, 180}, {20, 180}})
        AddPixelPoint(v, p, x, y);
    p.BGColor = clRed;
    p.Draw(v, true);
    EXPECT_EQ(v.Image().pixel(100, 100), Rgb(clRed));
    EXPECT_EQ(v.Image().pixel(180, 100), Rgb(DefaultShoreColor));

    View clear;
    p.BrushSolid = false;
    p.Draw(clear, true);
    EXPECT_EQ(clear.Image().pixel(100, 100), Sea);

    View paper;
    paper.printing = true;
    p.BrushSolid = true;
    p.Draw(paper, true);
    EXPECT_EQ(paper.Image().pixel(100, 100), Rgb(clWhite));
    EXPECT_EQ(paper.Image().pixel(180, 100), Rgb(clGreen));
}

TEST(ChtPolygon, SubPixelIslandStillShows)
{
    View v(360);
    TChtPolygon p;
    for (double d : {0.0, 0.01, 0.02})
        p.AddPoint("", d, d * 2, 0);
    p.Draw(v, true);
    int x, y;
    v.LatLonToXY(x, y, 0, 0);
    EXPECT_EQ(v.Image().pixel(x, y), Rgb(DefaultShoreColor));
}

TEST(ChtRoute, FarEndIsClippedNotClamped)
{
    View v;
    TChtRoute r;
    AddPixelPoint(v, r, 10, 10);
    AddPixelPoint(v, r, 100010, 50010); // slope 0.5
    r.Draw(v, true);
    EXPECT_EQ(r.Points[1].X, 32000); // hit tests keep the clamped pixel
    EXPECT_EQ(v.Image().pixel(190, 100), Rgb(DefaultRouteColor));
    EXPECT_EQ(v.Image().pixel(100, 55), Rgb(DefaultRouteColor));
    EXPECT_EQ(v.Image().pixel(190, 190), Sea);

    r.Visible = false;
    View hidden;
    r.Draw(hidden, true);
    EXPECT_EQ(hidden.Image().pixel(100, 55), Sea);
}

TEST(ChtTrack, ReplayDrawsUpToTheInterpolatedHead)
{
    View v;
    TChtTrack t;
    t.Color = clLime;
    for (int i = 0; i < 4; ++i)
        AddPixelPoint(v, t, 20 + 40 * i, 100, 1 + i); // times 1, 2, 3, 4
    t.TrackTime = 2.5;
    t.Draw(v, true);
    EXPECT_EQ(v.Image().pixel(70, 100), Rgb(clLime));
    EXPECT_EQ(v.Image().pixel(79, 100), Rgb(clLime));
    EXPECT_EQ(v.Image().pixel(81, 100), Sea);
    // A track starts out as drawn whole: the segments beyond the head go.
    ASSERT_EQ(v.erased.size(), 2u);
    EXPECT_EQ(v.erased[0].x2, 100);
    EXPECT_EQ(v.erased[1].x2, 140);
    EXPECT_EQ(t.LastDrawn, 2);
    v.erased.clear();

    // Going back in time removes the segments beyond the new head.
    t.TrackTime = 1.5;
    t.Draw(v, false);
    ASSERT_EQ(v.erased.size(), 2u);
    EXPECT_EQ(v.erased[0].x2, 60);
    EXPECT_EQ(v.erased[1].x2, 100);
    EXPECT_EQ(t.LastDrawn, 1);

    // A tail of one point: the segments that fell behind are removed.
    v.erased.clear();
    t.NumPontos = 1;
    t.TrackTime = 3.5;
    t.Draw(v, false);
    EXPECT_EQ(t.FirstDrawn, 1);
    t.TrackTime = 4;
    t.Draw(v, false);
    EXPECT_EQ(t.FirstDrawn, 2);
    // The segment into point 2 fell behind the one-point tail.
    EXPECT_TRUE(std::any_of(v.erased.begin(), v.erased.end(), [](const View::Erase &e) {
        return e.x1 == 60 && e.x2 == 100;
    }));
}

TEST(ChtTrack, PrintingAReplayErasesNothingAndKeepsItsState)
{
    View paper;
    paper.printing = true;
    TChtTrack t;
    for (int i = 0; i < 4; ++i)
        AddPixelPoint(paper, t, 20 + 40 * i, 100, 1 + i);
    t.TrackTime = 1.5;
    t.NumPontos = 1;
    t.FirstDrawn = 2;
    t.LastDrawn = 3;
    t.Draw(paper, true);
    EXPECT_TRUE(paper.erased.empty());
    EXPECT_EQ(t.FirstDrawn, 2);
    EXPECT_EQ(t.LastDrawn, 3);
    EXPECT_EQ(paper.Image().pixel(30, 100), Rgb(DefaultRouteColor));
}

TEST(ChtURLObject, SymbolCentredWithTheKeyTransparent)
{
    View v;
    double lat, lon;
    v.At(100, 100, lat, lon);
    TChtURLObject m("http://x", lat, lon, 0.01, "m", "ROCK");
    m.Draw(v, true); // no view holds the symbols: nothing drawn, no failure
    EXPECT_EQ(v.Image().pixel(100, 100), Sea);

    AcquireChartBitmaps();
    const TChartBitmap *rock = GetChartBitmap("ROCK");
    ASSERT_NE(rock, nullptr);
    m.Draw(v, true);
    const int left = 100 - rock->Image.width() / 2, top = 100 - rock->Image.height() / 2;
    int keyPixels = 0, same = 0;
    for (int y = 0; y < rock->Image.height(); ++y)
        for (int x = 0; x < rock->Image.width(); ++x) {
            const QRgb s = rock->Image.pixel(x, y) | 0xFF000000, d = v.Image().pixel(left + x, top + y);
            if (s == Rgb(ChartSymbolKey)) {
                ++keyPixels;
                EXPECT_EQ(d, Sea);
            } else if (s == d) {
                ++same;
            }
        }
    EXPECT_GT(keyPixels, 0);
    EXPECT_EQ(same + keyPixels, rock->Image.width() * rock->Image.height());
    EXPECT_EQ(m.Distance(103, 98), 5);
    ReleaseChartBitmaps();
}
