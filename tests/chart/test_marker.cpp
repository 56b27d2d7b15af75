// The vessel's position marker: shapes, save-under, hiding and moving.
#include "chart/ChartSurface.h"
#include "chart/EscalaCarta.h"
#include "chart/MarcadorPosicao.h"
#include <gtest/gtest.h>

using namespace bsv;

namespace {

// A 200 x 200 view with a pattern, so restored pixels are checked for real.
struct View : TImageSurface {
    View() : TImageSurface(200, 200)
    {
        Escala().SetView(0, 0, 1);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                Image().setPixel(x, y, qRgb(x, y, (x * y) & 0xFF));
    }
    void LatLonAt(int x, int y, double &lon, double &lat) { XYToLatLon(x, y, lon, lat); }
};

void PlaceAt(View &v, TMarcadorDePosicao &m, int x, int y)
{
    double lon, lat;
    v.LatLonAt(x, y, lon, lat);
    m.SetPosition(lon, lat);
}

} // namespace

TEST(Marcador, Shapes)
{
    View v;
    TMarcadorDePosicao m(&v);
    m.X = 50;
    m.Y = 60;
    m.HeadingValid = true;
    m.Kind = TMarcadorDePosicao::KindHull;
    EXPECT_EQ(m.ShapeVertices().front(), QPoint(50, 50)); // heading 0 points up, size 20
    m.Heading = 90;
    EXPECT_EQ(m.ShapeVertices().front(), QPoint(60, 60)); // 90 points right
    EXPECT_EQ(m.ShapeVertices()[2], QPoint(50, 65));      // starboard (0.24, 0) turned down: 4.8 -> 5

    m.Kind = TMarcadorDePosicao::KindTriangle; // never turned
    EXPECT_EQ(m.ShapeVertices(), (std::vector<QPoint>{{50, 66}, {46, 57}, {54, 57}}));
    m.Kind = 4;
    EXPECT_TRUE(m.ShapeVertices().empty());
    m.HeadingValid = false; // without a heading: the square
    EXPECT_EQ(m.ShapeVertices(), (std::vector<QPoint>{{55, 65}, {55, 55}, {45, 55}, {45, 65}}));
    m.Kind = TMarcadorDePosicao::KindArrow;
    EXPECT_EQ(m.ShapeVertices().size(), 4u);
}

TEST(Marcador, HideShowAndMoveLeaveNoTrace)
{
    View v;
    const QImage original = v.Image().copy();
    TMarcadorDePosicao m(&v);
    PlaceAt(v, m, 100, 100);
    EXPECT_EQ(v.Image(), original); // hidden: nothing drawn

    m.SetVisible(true);
    EXPECT_EQ(v.Image().pixel(100, 97), qRgb(255, 0, 0)); // red fill of the square
    EXPECT_NE(v.Image(), original);
    m.SetVisible(false);
    EXPECT_EQ(v.Image(), original);
    EXPECT_TRUE(m.Background.empty());

    m.SetVisible(true);
    m.SetHeadingValid(true);
    m.SetHeading(45);
    PlaceAt(v, m, 30, 40);
    PlaceAt(v, m, 150, 160);
    // Only the marker at its last place differs from the original.
    const QRect area = m.SavedArea();
    ASSERT_FALSE(area.isEmpty());
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (!area.contains(x, y)) {
                ASSERT_EQ(v.Image().pixel(x, y), original.pixel(x, y)) << x << "," << y;
            }
    m.SetVisible(false);
    EXPECT_EQ(v.Image(), original);
}

TEST(Marcador, OutsideTheViewOrUnknownKindRemovesTheOldImage)
{
    View v;
    const QImage original = v.Image().copy();
    TMarcadorDePosicao m(&v);
    m.SetVisible(true);
    PlaceAt(v, m, 100, 100);
    EXPECT_NE(v.Image(), original);
    m.SetPosition(50, 50); // far outside
    EXPECT_EQ(v.Image(), original);

    PlaceAt(v, m, 100, 100);
    m.SetHeadingValid(true);
    m.SetKind(4);
    EXPECT_EQ(v.Image(), original);
    m.SetHeadingValid(false); // the square again
    EXPECT_NE(v.Image(), original);
}

TEST(Marcador, StaleSaveUnderIsNeverPastedBack)
{
    View v;
    TMarcadorDePosicao m(&v);
    m.SetVisible(true);
    PlaceAt(v, m, 100, 100);
    // Something is drawn under the marker: it is taken off first, then put back.
    m.RestoreBackground();
    v.DrawCanvas().SetPixel(100, 104, clBlue);
    m.Draw(v, true);
    m.SetVisible(false);
    EXPECT_EQ(v.Image().pixel(100, 104), qRgb(0, 0, 255));
}
