// Chart objects: hit tests, cached pixels, clipping, replay and link marks.
#include "chart/ChartSurface.h"
#include "chart/ChtObjects.h"
#include "chart/Dchtbmps.h"
#include "chart/EscalaCarta.h"
#include <QPaintDevice>
#include <QPaintEngine>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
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

namespace {

// A paint device that draws nothing and counts the polygons filled on it.
class FillCounter : public QPaintDevice {
public:
    FillCounter(int w, int h) : m_w(w), m_h(h) {}
    int fills() const { return m_engine.fills; }
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_w;
        case PdmHeight: return m_h;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    struct Engine : QPaintEngine {
        int fills = 0;
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode mode) override { fills += mode != PolylineMode; }
        void drawPolygon(const QPoint *, int, PolygonDrawMode mode) override { fills += mode != PolylineMode; }
        void drawLines(const QLine *, int) override {}
        void drawLines(const QLineF *, int) override {}
        void drawPath(const QPainterPath &) override {}
        void drawRects(const QRect *, int) override {}
        void drawRects(const QRectF *, int) override {}
        Type type() const override { return User; }
    };
    mutable Engine m_engine;
    int m_w, m_h;
};

// A chart surface over a FillCounter.
struct CountingSurface : TChartSurface {
    CountingSurface(int w, int h) : device(w, h), escala(this) {}
    TEscalaCarta &Escala() override { return escala; }
    int ViewWidth() const override { return device.width(); }
    int ViewHeight() const override { return device.height(); }
    Canvas &DrawCanvas() override
    {
        if (!canvas)
            canvas = std::make_unique<Canvas>(&device);
        return *canvas;
    }
    FillCounter device;
    TEscalaCarta escala;
    std::unique_ptr<Canvas> canvas;
};

} // namespace

TEST(ChtPolygon, TheWholeWorldFillsLandEndingAt180Once)
{
    // The whole world, 180 W at x 0 and 180 E at x 720. Land that ends
    // exactly at 180 has a copy a turn away that only touches the view's
    // edge: it fills nothing there and is not drawn. Land across 180 shows
    // in two copies, one at each edge.
    const struct {
        const char *what;
        std::vector<std::pair<double, double>> points; // lat, lon (west-positive)
        int fills;
    } cases[] = {
        {"land from 170 W to 180", {{10, 170}, {10, 180}, {20, 180}, {20, 170}}, 1},
        {"land from 180 to 170 E", {{10, -180}, {10, -170}, {20, -170}, {20, -180}}, 1},
        {"land round the south pole, cut at 180",
         {{-78, 180}, {-70, 90}, {-70, 0}, {-70, -90}, {-78, -180}, {-90, -180}, {-90, 180}},
         1},
        {"land by Greenwich", {{10, -10}, {10, 10}, {20, 10}, {20, -10}}, 1},
        {"an island across 180", {{1, 179}, {1, -179}, {3, -179}, {3, 179}}, 2},
        {"an island across 180, kept whole past it", {{1, 179}, {1, 181}, {3, 181}, {3, 179}}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CountingSurface s(720, 360);
        s.Escala().SetView(0, 0, 360);
        TChtPolygon pg;
        for (auto [lat, lon] : c.points)
            pg.AddPoint("", lat, lon, 0);
        pg.Draw(s, true);
        EXPECT_EQ(s.device.fills(), c.fills);
    }
}

TEST(ChtPolygon, LandClosedRoundAPoleHasNoShoreAlongThePoleOrTheMeridian)
{
    // Land round the south pole as a world chart closes it: its coast at
    // 70 S, then down the meridian of 180 to the pole, along the pole and
    // up again. Centred on 180, the two copies of it meet along that
    // meridian: land on both sides, no shore line between, and none along
    // the pole; the coast keeps its shore line.
    TImageSurface s(400, 200);
    s.Escala().SetView(180, -72, 40); // 160..200 W, 75.1..68.9 S
    s.Clear();
    TChtPolygon pg;
    for (auto [lat, lon] : std::vector<std::pair<double, double>>{
             {-70, 180}, {-70, 90}, {-70, 0}, {-70, -90}, {-70, -180}, {-90, -180}, {-90, 180}})
        pg.AddPoint("", lat, lon, 0);
    pg.Draw(s, true);
    const QImage &img = s.Image();
    int x, y;
    s.Escala().LatLonToXY(x, y, 180, -73);
    const QRgb land = Rgb(DefaultLandColor), shore = Rgb(DefaultShoreColor);
    for (int dx : {-1, 0, 1})
        EXPECT_EQ(img.pixel(x + dx, y), land) << dx;
    int coastX, coastY;
    s.Escala().LatLonToXY(coastX, coastY, 170, -70);
    EXPECT_TRUE(img.pixel(coastX, coastY) == shore || img.pixel(coastX, coastY - 1) == shore ||
                img.pixel(coastX, coastY + 1) == shore);
    // A view down to the pole and past it (97.4..62.6 S): nothing yellow along 90 S.
    TImageSurface p(400, 400);
    p.Escala().SetView(0, -80, 200);
    p.Clear();
    pg.Draw(p, true);
    int px, py;
    p.Escala().LatLonToXY(px, py, 10, -90);
    ASSERT_GT(py, 5);
    ASSERT_LT(py, 395);
    for (int dy : {-1, 0, 1})
        EXPECT_NE(p.Image().pixel(px, py + dy), shore) << dy;
}

TEST(ChtPolygon, WhatLandDoesBeyondTheViewsSideChangesNothingInIt)
{
    // Land whose coast leaves the view by its left edge, wanders beyond it
    // (far above and below the view too) and comes back: inside the view it
    // is the land whose coast goes straight from where it leaves to where it
    // comes back, both outside. Likewise beyond the right edge.
    for (double side : {-1.0, 1.0}) {
        SCOPED_TRACE(side);
        auto draw = [&](bool wander) {
            View v(0.1); // 200 x 200 px, 0.1 degree wide
            TChtPolygon pg;
            auto put = [&](double x, double y) { pg.AddPoint("", (100 - y) * 0.0005, side * (x - 100) * 0.0005, 0); };
            put(50, 20);
            put(-60, 40); // beyond the edge
            if (wander)
                for (int i = 0; i < 200; ++i)
                    put(-30 - (i % 7) * 40, i % 2 ? -900 : 1100);
            put(-40, 170);
            put(60, 180);
            put(120, 100);
            pg.Draw(v, true);
            return v.Image().copy();
        };
        EXPECT_EQ(draw(true), draw(false));
    }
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
