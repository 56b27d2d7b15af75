/*
 * Draws the vessel marker straight onto a chart view's canvas and keeps, for each drawn copy, the
 * pixels it covered, so the marker can be erased by pasting them back instead of redrawing the
 * chart. Each setter stores its value and, when it changed, redraws through the owning view Carta.
 * Draw first pastes back any earlier save-under, then draws one copy per copy of the world the
 * view's scale reports. ShapeVertices turns the hull or arrow outline by the heading and scales it
 * to pixels; without a valid heading a fixed square is used.
 */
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
// Hull outline in marker units: bow at y = 0.5, widest (±0.24) at y = 0, flat stern at y = -0.5.
const Vertex Hull[] = {{0, 0.5},    {0.19, 0.25}, {0.24, 0},    {0.2, -0.25}, {0.14, -0.5},
                       {-0.14, -0.5}, {-0.2, -0.25}, {-0.24, 0}, {-0.19, 0.25}};
const Vertex Arrow[] = {{0, 0.5}, {0.3, 0.3}, {0.13, 0.3}, {0.13, -0.5}, {-0.13, -0.5}, {-0.13, 0.3}, {-0.3, 0.3}};
// Pixels per marker unit: the hull and the arrow, each one unit long, come out 20 pixels from
// stern to bow.
constexpr double MarkerSize = 20;

} // namespace

TMarcadorDePosicao::TMarcadorDePosicao(TChartSurface *Carta_) : Carta(Carta_) { SetBox(); }

void TMarcadorDePosicao::SetBox()
{
    // The object's box collapses to the single point (Lat, Lon).
    MinLat = MaxLat = Lat;
    MinLon = MaxLon = Lon;
}

std::vector<QPoint> TMarcadorDePosicao::ShapeVertices(int CX, int CY) const
{
    const int X = CX, Y = CY;
    std::vector<QPoint> pts;
    auto turned = [&](const Vertex *v, int n) {
        // Rotation by the heading with screen y growing downward. At Heading 0 (c = 1, s = 0) the
        // bow (0, 0.5) lands at (X, Y - 10), straight up; at Heading 90 (c = 0, s = 1) it lands at
        // (X + 10, Y), to the right.
        const double c = CosD(Heading), s = SinD(Heading), k = MarkerSize;
        for (int i = 0; i < n; ++i)
            pts.emplace_back(X + int(Round(c * k * v[i].x + s * k * v[i].y)),
                             Y + int(Round(s * k * v[i].x - c * k * v[i].y)));
    };
    // Without a valid heading the kind is ignored and the square drawn; the triangle and the
    // square are never turned.
    const int kind = HeadingValid ? int(Kind) : int(KindSquare);
    switch (kind) {
    case KindHull: turned(Hull, 9); break;
    case KindArrow: turned(Arrow, 7); break;
    case KindTriangle: pts = {{X, Y + 6}, {X - 4, Y - 3}, {X + 4, Y - 3}}; break;
    case KindSquare: pts = {{X + 5, Y + 5}, {X + 5, Y - 5}, {X - 5, Y - 5}, {X - 5, Y + 5}}; break;
    // An unknown kind leaves pts empty, so DrawAt neither saves nor draws anything.
    default: break;
    }
    return pts;
}

QRect TMarcadorDePosicao::SavedArea() const
{
    QRect area;
    // Union of every saved rectangle; with Background empty the result stays a null QRect.
    for (const TSaveUnder &s : Background)
        area |= QRect(s.At, s.Pixels.size());
    return area;
}

void TMarcadorDePosicao::PasteBack(TChartSurface &View)
{
    if (Background.empty())
        return;
    Canvas &c = View.DrawCanvas();
    // Last saved first, should two copies ever overlap.
    for (auto it = Background.rbegin(); it != Background.rend(); ++it)
        c.Draw(it->At.x(), it->At.y(), it->Pixels);
    Background.clear();
}

void TMarcadorDePosicao::RestoreBackground()
{
    if (Carta)
        PasteBack(*Carta);
}

void TMarcadorDePosicao::Draw(TChartSurface &View, bool Recalc)
{
    if (!Visible)
        return;
    // Once back on the view the saved pixels are stale: pasting them again
    // later would cut whatever was drawn there since.
    PasteBack(View);
    const TEscalaCarta &E = View.Escala();
    // Returning here after PasteBack leaves nothing of the marker on the view once it is out of
    // view.
    if (!IsVisible(E))
        return;
    // X and Y track only the copy placed by ViewLon; Distance measures against them.
    if (Recalc)
        View.LatLonToXY(X, Y, E.ViewLon(Lon), Lat);
    // The vessel shows in every copy of the world the view holds.
    E.ForEachCopy(Lon, Lon, [&](double shift) {
        int cx, cy;
        View.LatLonToXY(cx, cy, Lon + shift, Lat);
        DrawAt(View, cx, cy);
    });
}

void TMarcadorDePosicao::DrawAt(TChartSurface &View, int CX, int CY)
{
    const std::vector<QPoint> pts = ShapeVertices(CX, CY);
    if (pts.empty())
        return;
    // The bounds start at the centre pixel, so the box holds the centre as well as every vertex.
    int x0 = CX, y0 = CY, x1 = CX, y1 = CY;
    for (const QPoint &p : pts) {
        x0 = std::min(x0, p.x());
        y0 = std::min(y0, p.y());
        x1 = std::max(x1, p.x());
        y1 = std::max(y1, p.y());
    }
    // One pixel wider and taller on the right and bottom.
    const QRect area(x0, y0, x1 - x0 + 2, y1 - y0 + 2);
    // Pixels are saved only when the view exposes its canvas image; otherwise the marker is drawn
    // with nothing to paste back.
    if (QImage *img = View.CanvasImage()) {
        View.DrawCanvas(); // makes sure pending drawing has reached the image
        Background.push_back({area.topLeft(), img->copy(area)});
    }
    Canvas &c = View.DrawCanvas();
    c.penMode = PenMode::Copy;
    c.penStyle = PenStyle::Solid;
    c.penWidth = 1;
    c.penColor = clBlack;
    c.brushStyle = BrushStyle::Solid;
    c.brushColor = clRed;
    c.Polygon(pts);
    // A small cross marks the exact position on top of the shape.
    c.Line(CX - 2, CY, CX + 3, CY);
    c.Line(CX, CY - 2, CX, CY + 3);
}

void TMarcadorDePosicao::Redraw()
{
    if (Carta)
        Draw(*Carta, true);
}

void TMarcadorDePosicao::SetHeading(double Value)
{
    // Exact comparison: an unchanged value returns without a redraw.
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

// Both coordinates are stored before a single redraw, with no equality check, so this always
// redraws.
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
    // Draw returns at once while not Visible, so only hiding needs the explicit paste-back.
    if (Visible)
        Redraw();
    else
        RestoreBackground();
}

} // namespace bsv
