#include "chart/MarcadorPosicao.h"
#include "astro/Trigonom.h"
#include "base/MathUtil.h"
#include "chart/ChartSurface.h"
#include "chart/EscalaCarta.h"
#include <algorithm>

namespace bsv {

namespace {

struct Vertex {
    double x, y; // x to starboard, y forward, in marker sizes
};
const Vertex Hull[] = {{0, 0.5},    {0.19, 0.25}, {0.24, 0},    {0.2, -0.25}, {0.14, -0.5},
                       {-0.14, -0.5}, {-0.2, -0.25}, {-0.24, 0}, {-0.19, 0.25}};
const Vertex Arrow[] = {{0, 0.5}, {0.3, 0.3}, {0.13, 0.3}, {0.13, -0.5}, {-0.13, -0.5}, {-0.13, 0.3}, {-0.3, 0.3}};
constexpr double MarkerSize = 20;

} // namespace

TMarcadorDePosicao::TMarcadorDePosicao(TChartSurface *Carta_) : Carta(Carta_) { SetBox(); }

void TMarcadorDePosicao::SetBox()
{
    MinLat = MaxLat = Lat;
    MinLon = MaxLon = Lon;
}

std::vector<QPoint> TMarcadorDePosicao::ShapeVertices() const
{
    std::vector<QPoint> pts;
    auto turned = [&](const Vertex *v, int n) {
        const double c = CosD(Heading), s = SinD(Heading), k = MarkerSize;
        for (int i = 0; i < n; ++i)
            pts.emplace_back(X + int(Round(c * k * v[i].x + s * k * v[i].y)),
                             Y + int(Round(s * k * v[i].x - c * k * v[i].y)));
    };
    const int kind = HeadingValid ? int(Kind) : int(KindSquare);
    switch (kind) {
    case KindHull: turned(Hull, 9); break;
    case KindArrow: turned(Arrow, 7); break;
    case KindTriangle: pts = {{X, Y + 6}, {X - 4, Y - 3}, {X + 4, Y - 3}}; break;
    case KindSquare: pts = {{X + 5, Y + 5}, {X + 5, Y - 5}, {X - 5, Y - 5}, {X - 5, Y + 5}}; break;
    default: break;
    }
    return pts;
}

QRect TMarcadorDePosicao::SavedArea() const
{
    return Background.isNull() ? QRect() : QRect(BackgroundX, BackgroundY, Background.width(), Background.height());
}

void TMarcadorDePosicao::RestoreBackground()
{
    if (Background.isNull() || !Carta)
        return;
    Carta->DrawCanvas().Draw(BackgroundX, BackgroundY, Background);
    Background = QImage();
}

void TMarcadorDePosicao::Draw(TChartSurface &View, bool Recalc)
{
    if (!Visible)
        return;
    if (!Background.isNull()) {
        View.DrawCanvas().Draw(BackgroundX, BackgroundY, Background);
        // Once back on the view the saved pixels are stale: pasting them
        // again later would cut whatever was drawn there since.
        Background = QImage();
    }
    if (!IsVisible(View.Escala()))
        return;
    if (Recalc)
        View.LatLonToXY(X, Y, View.Escala().ViewLon(Lon), Lat);
    const std::vector<QPoint> pts = ShapeVertices();
    if (pts.empty())
        return;
    int x0 = X, y0 = Y, x1 = X, y1 = Y;
    for (const QPoint &p : pts) {
        x0 = std::min(x0, p.x());
        y0 = std::min(y0, p.y());
        x1 = std::max(x1, p.x());
        y1 = std::max(y1, p.y());
    }
    // One pixel wider and taller on the right and bottom.
    const QRect area(x0, y0, x1 - x0 + 2, y1 - y0 + 2);
    if (QImage *img = View.CanvasImage()) {
        View.DrawCanvas(); // makes sure pending drawing has reached the image
        Background = img->copy(area);
        BackgroundX = area.x();
        BackgroundY = area.y();
    }
    Canvas &c = View.DrawCanvas();
    c.penMode = PenMode::Copy;
    c.penStyle = PenStyle::Solid;
    c.penWidth = 1;
    c.penColor = clBlack;
    c.brushStyle = BrushStyle::Solid;
    c.brushColor = clRed;
    c.Polygon(pts);
    c.Line(X - 2, Y, X + 3, Y);
    c.Line(X, Y - 2, X, Y + 3);
}

void TMarcadorDePosicao::Redraw()
{
    if (Carta)
        Draw(*Carta, true);
}

void TMarcadorDePosicao::SetHeading(double Value)
{
    if (Value == Heading)
        return;
    Heading = Value;
    Redraw();
}

void TMarcadorDePosicao::SetHeadingValid(bool Value)
{
    if (Value == HeadingValid)
        return;
    HeadingValid = Value;
    Redraw();
}

void TMarcadorDePosicao::SetKind(std::uint8_t Value)
{
    if (Value == Kind)
        return;
    Kind = Value;
    Redraw();
}

void TMarcadorDePosicao::SetLat(double Value)
{
    if (Value == Lat)
        return;
    Lat = Value;
    SetBox();
    Redraw();
}

void TMarcadorDePosicao::SetLon(double Value)
{
    if (Value == Lon)
        return;
    Lon = Value;
    SetBox();
    Redraw();
}

void TMarcadorDePosicao::SetPosition(double Lon_, double Lat_)
{
    Lon = Lon_;
    Lat = Lat_;
    SetBox();
    Redraw();
}

void TMarcadorDePosicao::SetVisible(bool Value)
{
    if (Value == Visible)
        return;
    Visible = Value;
    if (Visible)
        Redraw();
    else
        RestoreBackground();
}

} // namespace bsv
