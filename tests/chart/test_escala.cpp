// The chart scale: projection, view edges, zoom and the graticule.
#include "chart/ChartSurface.h"
#include "chart/EscalaCarta.h"
#include <QRect>
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

using namespace bsv;

namespace {

// Records the graticule calls instead of drawing them.
struct GridRecorder : TImageSurface {
    using TImageSurface::TImageSurface;
    std::vector<double> meridians, parallels;
    std::vector<QString> labels;
    void DrawMeridian(PenStyle, double Lon) override { meridians.push_back(Lon); }
    void DrawParallel(PenStyle, double Lat) override { parallels.push_back(Lat); }
    void DrawLabel(const QString &S, double, double) override { labels.push_back(S); }
};

template <class T>
bool Has(const std::vector<T> &v, const T &s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

} // namespace

TEST(EscalaCarta, WorkedView600x400)
{
    TImageSurface s(600, 400);
    TEscalaCarta &e = s.Escala();
    e.SetView(0, 0, 1.665);
    EXPECT_NEAR(e.LatSpan, 1.11, 1e-12);
    EXPECT_NEAR(e.PxPerDegLon, 360.36, 0.01);
    EXPECT_NEAR(e.PxPerDegLat, 360.36, 0.01);
    EXPECT_DOUBLE_EQ(e.MaxLon, 0.8325);
    EXPECT_DOUBLE_EQ(e.MinLon, -0.8325);
    int x, y;
    e.LatLonToXY(x, y, 0.8325, 0.555);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    e.LatLonToXY(x, y, 0, 0);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
    double lon, lat;
    e.XYToLatLon(600, 400, lon, lat);
    EXPECT_NEAR(lon, -0.8325, 1e-12);
    EXPECT_NEAR(lat, -0.555, 1e-12);
    EXPECT_TRUE(e.Contains(0.555, 0.8325));
    EXPECT_FALSE(e.Contains(0.556, 0));

    e.SetView(0, 60, 1.665);
    EXPECT_NEAR(e.LatSpan, 0.555, 1e-12);
    EXPECT_NEAR(e.PxPerDegLat / e.PxPerDegLon, 2, 1e-12);
}

TEST(EscalaCarta, PoleCentresKeepTheirHemisphere)
{
    TImageSurface s(600, 400);
    TEscalaCarta &e = s.Escala();
    const struct {
        double in, out;
    } cases[] = {{-90, -89}, {-95, -89}, {90, 89}, {120, 89}, {-89.5, -89.5}};
    for (auto c : cases) {
        e.SetView(0, c.in, 10);
        EXPECT_EQ(e.CenterLat, c.out) << c.in;
        EXPECT_GT(e.LatSpan, 0);
    }
}

TEST(EscalaCarta, ZeroSizeOrSpanChangesNothing)
{
    TImageSurface s(600, 400);
    TEscalaCarta &e = s.Escala();
    e.SetView(0, 0, 1.665);
    const double kx = e.PxPerDegLon, west = e.MaxLon;
    e.SetView(5, 5, 0);
    EXPECT_EQ(e.PxPerDegLon, kx);
    EXPECT_EQ(e.MaxLon, west);
    e.SetView(5, 5, -3);
    EXPECT_EQ(e.MaxLon, west);

    TEscalaCarta detached; // no view: width and height 0
    detached.SetView(1, 2, 3);
    EXPECT_EQ(detached.PxPerDegLon, 0);
    int x = 7, y = 7;
    detached.LatLonToXY(x, y, 1, 2);
    EXPECT_EQ(x, 0);
    detached.DrawGrid(); // nothing to draw on, no failure
}

TEST(EscalaCarta, ZoomLimits)
{
    TEscalaCarta e;
    e.LonSpan = 0.06;
    EXPECT_TRUE(e.ZoomIn());
    EXPECT_NEAR(e.LonSpan, 0.04, 1e-15);
    EXPECT_FALSE(e.ZoomIn());
    EXPECT_NEAR(e.LonSpan, 0.04, 1e-15);
    e.LonSpan = 349;
    EXPECT_TRUE(e.ZoomOut());
    EXPECT_DOUBLE_EQ(e.LonSpan, 523.5);
    EXPECT_FALSE(e.ZoomOut());
}

TEST(EscalaCarta, GridSteps)
{
    const struct {
        double span;
        int label;
        double tick;
    } cases[] = {{10, 1, 1.0 / 6}, {14.99, 1, 1.0 / 6}, {15, 5, 0.5}, {74.9, 5, 0.5},
                 {75, 10, 1},      {100, 10, 1},        {150, 20, 2},  {360, 20, 2}};
    for (auto c : cases) {
        SCOPED_TRACE(c.span);
        EXPECT_EQ(TEscalaCarta::GridLabelStep(c.span), c.label);
        EXPECT_DOUBLE_EQ(TEscalaCarta::GridTickStep(c.label), c.tick);
    }
}

TEST(EscalaCarta, GridLinesAndLabels)
{
    GridRecorder s(600, 400);
    TEscalaCarta &e = s.Escala();
    e.SetView(-2.5, 10.2, 10); // east of Greenwich: negative longitudes
    e.DrawGrid();
    // MinLon -7.5, MaxLon 2.5: meridians from Trunc(-7.5) - 1 = -8 to Round(2.5) = 2.
    EXPECT_EQ(s.meridians, (std::vector<double>{-8, -7, -6, -5, -4, -3, -2, -1, 0, 1, 2}));
    // The label of -8 would stand beyond the east edge: only whole labels are drawn.
    ASSERT_FALSE(s.labels.empty());
    EXPECT_FALSE(Has(s.labels, QString("8") + QChar(0xB0) + "E"));
    EXPECT_EQ(s.labels.front(), QString("7") + QChar(0xB0) + "E");
    EXPECT_TRUE(Has(s.labels, QString("0") + QChar(0xB0) + "W"));
    EXPECT_TRUE(Has(s.labels, QString("2") + QChar(0xB0) + "W"));
    EXPECT_NEAR(e.MinLat, 6.92, 0.01);
    EXPECT_EQ(s.parallels.front(), 5.0);

    GridRecorder south(600, 400);
    south.Escala().SetView(0, -40, 100);
    south.Escala().ShowGrid = false;
    south.Escala().DrawGrid();
    EXPECT_TRUE(south.meridians.empty());
    EXPECT_TRUE(south.parallels.empty());
    // Labels stay without the grid: every 10 degrees, south negative.
    EXPECT_TRUE(Has(south.labels, QString("50") + QChar(0xB0) + "W"));
    EXPECT_TRUE(Has(south.labels, QString("40") + QChar(0xB0) + "S"));
    EXPECT_FALSE(Has(south.labels, QString("45") + QChar(0xB0) + "S"));
}

TEST(EscalaCarta, ALabelCutByTheEdgeIsNotDrawn)
{
    // 60 pixels a degree both ways; the meridian of 10 W lies 10 pixels off
    // the west edge and the parallel of 4 S 5 pixels above the south edge.
    GridRecorder s(600, 490);
    TEscalaCarta &e = s.Escala();
    e.SetView(10 - 10.0 / 60 - 5, 0, 10);
    ASSERT_NEAR(e.PxPerDegLat, 60, 1e-9);
    e.DrawGrid();
    const QString deg(QChar(0xB0));
    // Its label would start 8 pixels off the view and read "0°W".
    EXPECT_TRUE(Has(s.meridians, 10.0));
    EXPECT_FALSE(Has(s.labels, "10" + deg + "W"));
    EXPECT_TRUE(Has(s.labels, "9" + deg + "W"));
    EXPECT_TRUE(Has(s.labels, "1" + deg + "W"));
    EXPECT_FALSE(Has(s.labels, "0" + deg + "W")); // 10 pixels from the east edge
    // A parallel's label needs its height above the south edge.
    EXPECT_TRUE(Has(s.parallels, -4.0));
    EXPECT_FALSE(Has(s.labels, "4" + deg + "S"));
    EXPECT_TRUE(Has(s.labels, "3" + deg + "S"));
    EXPECT_TRUE(Has(s.labels, "4" + deg + "N"));
}

TEST(EscalaCarta, LabelsOfAWholeWorldViewDoNotOverwriteEachOther)
{
    // 589 pixels for 360 degrees: a label every 20 degrees is 33 pixels from
    // the next, narrower than "160°W".
    struct Placed : GridRecorder {
        using GridRecorder::GridRecorder;
        std::vector<QRect> rects;
        void DrawLabel(const QString &S, double Lon, double Lat) override
        {
            GridRecorder::DrawLabel(S, Lon, Lat);
            int x, y;
            LatLonToXY(x, y, Lon, Lat);
            rects.emplace_back(x + 2, y + 2, DrawCanvas().TextWidth(S), DrawCanvas().TextHeight(S));
        }
    } s(589, 400);
    s.Escala().SetView(0, 0, 360);
    s.Escala().DrawGrid();
    const QString deg(QChar(0xB0));
    EXPECT_GE(std::count_if(s.labels.begin(), s.labels.end(), [](const QString &l) { return l.endsWith('W'); }), 3);
    EXPECT_GE(std::count_if(s.labels.begin(), s.labels.end(), [](const QString &l) { return l.endsWith('E'); }), 3);
    EXPECT_TRUE(Has(s.labels, "0" + deg + "N"));
    for (std::size_t i = 0; i < s.rects.size(); ++i)
        for (std::size_t j = i + 1; j < s.rects.size(); ++j)
            EXPECT_FALSE(s.rects[i].intersects(s.rects[j]))
                << s.labels[i].toStdString() << " and " << s.labels[j].toStdString();
}

TEST(EscalaCarta, GridTicksAreDrawnOnlyWithTheGrid)
{
    for (bool grid : {true, false}) {
        TImageSurface s(300, 200);
        s.Clear();
        s.Escala().SetView(0.5, 0.5, 5);
        s.Escala().ShowGrid = grid;
        s.DrawCanvas().penColor = clWhite;
        s.Escala().DrawGrid();
        // A 10-minute tick on the bottom edge, away from every label.
        int x, y;
        s.Escala().LatLonToXY(x, y, 1.0 / 6 + 1, s.Escala().MinLat);
        const QImage &img = s.Image();
        EXPECT_EQ(img.pixel(x, 196) == qRgb(255, 255, 255), grid) << grid;
    }
}

TEST(EscalaCarta, PositionsUnderAViewPast180LieWithin180)
{
    // One pixel to the degree, the west edge 180 degrees west of the centre.
    TImageSurface s(360, 180);
    TEscalaCarta &e = s.Escala();
    const struct {
        double centre;
        int x;
        double lon;
    } cases[] = {
        {180, 0, 0},    {180, 1, -1},  {180, 179, -179}, {180, 180, 180}, {180, 181, 179},
        {180, 359, 1},  {-180, 0, 0},  {-180, 179, -179}, {-180, 180, -180}, {-180, 181, 179},
        {900, 181, 179}, {-900, 1, -1},
    };
    for (const auto &c : cases) {
        e.SetView(c.centre, 0, 360);
        double lon, lat;
        e.XYToLatLon(c.x, 90, lon, lat);
        EXPECT_NEAR(lon, c.lon, 1e-9) << "centre " << c.centre << " x " << c.x;
        EXPECT_NEAR(lat, 0, 1e-9);
    }
}

TEST(EscalaCarta, MeridiansPast180CarryTheirLongitudesInTheWorld)
{
    // Centred on 180 given as 180 and two turns further on: the same
    // meridians in the view's frame, labelled by their longitudes.
    for (double centre : {180.0, 900.0}) {
        GridRecorder g(400, 300);
        g.Escala().SetView(centre, 0, 40);
        g.Escala().DrawGrid();
        SCOPED_TRACE(centre);
        for (double m : {165.0, 180.0, 195.0})
            EXPECT_TRUE(Has(g.meridians, centre - 180 + m)) << m;
        for (const char *l : {"165°W", "180°W", "175°E", "165°E"})
            EXPECT_TRUE(Has(g.labels, QString::fromUtf8(l))) << l;
        for (const QString &l : g.labels)
            EXPECT_LE(l.left(l.indexOf(QChar(0xB0))).toInt(), 180) << l.toStdString();
    }
}
