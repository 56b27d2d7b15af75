/*
 * Implements the drawing helpers every chart surface shares. Projections go through the surface's
 * scale. Lines are projected in double, clipped to the view plus a margin, and only then rounded
 * to pixels. TImageSurface keeps one canvas open across calls until EndDraw, and Image() calls
 * EndDraw before handing the pixels out.
 */
#include "chart/ChartSurface.h"
#include "chart/EscalaCarta.h"
#include <cmath>

namespace bsv {

void TChartSurface::LatLonToXY(int &X, int &Y, double Lon, double Lat) { Escala().LatLonToXY(X, Y, Lon, Lat); }

void TChartSurface::XYToLatLon(int X, int Y, double &Lon, double &Lat) { Escala().XYToLatLon(X, Y, Lon, Lat); }

void TChartSurface::TextOut(int X, int Y, const QString &S)
{
    Canvas &c = DrawCanvas();
    c.fontColor = Printing() ? clBlack : GridColor();
    // The caller's brush style is saved and restored, so only this text is drawn with a clear
    // brush and the pixels behind it stay visible.
    const BrushStyle old = c.brushStyle;
    c.brushStyle = BrushStyle::Clear;
    c.TextOut(X, Y, S);
    c.brushStyle = old;
}

void TChartSurface::DrawLineF(PenStyle Style, double X1, double Y1, double X2, double Y2)
{
    // One pixel beyond every edge: the clipped ends (and the pixel a line
    // leaves out at its end) fall outside the view.
    const double m = 2;
    if (!ClipSegment(X1, Y1, X2, Y2, -m, -m, ViewWidth() + m, ViewHeight() + m))
        return;
    Canvas &c = DrawCanvas();
    c.penStyle = Style;
    // Rounding comes after clipping, so a far off-screen point never reaches the int conversion.
    c.Line(int(std::nearbyint(X1)), int(std::nearbyint(Y1)), int(std::nearbyint(X2)), int(std::nearbyint(Y2)));
}

void TChartSurface::DrawLineLatLon(PenStyle Style, double Lon1, double Lat1, double Lon2, double Lat2)
{
    double x1, y1, x2, y2;
    Escala().LatLonToXYF(x1, y1, Lon1, Lat1);
    Escala().LatLonToXYF(x2, y2, Lon2, Lat2);
    DrawLineF(Style, x1, y1, x2, y2);
}

void TChartSurface::DrawMeridian(PenStyle Style, double Lon)
{
    const TEscalaCarta &e = Escala();
    // The line spans the scale's whole latitude range, and DrawLineF clips it to the view.
    DrawLineLatLon(Style, Lon, e.MaxLat, Lon, e.MinLat);
}

void TChartSurface::DrawParallel(PenStyle Style, double Lat)
{
    const TEscalaCarta &e = Escala();
    DrawLineLatLon(Style, e.MaxLon, Lat, e.MinLon, Lat);
}

void TChartSurface::DrawLabel(const QString &S, double Lon, double Lat)
{
    int X, Y;
    LatLonToXY(X, Y, Lon, Lat);
    TextOut(X + 2, Y + 2, S);
}

void TChartSurface::EraseTrackSegment(int X1, int Y1, int X2, int Y2)
{
    Canvas &c = DrawCanvas();
    c.penMode = PenMode::Copy;
    c.penStyle = PenStyle::Solid;
    c.penColor = SeaColor();
    c.penWidth = 3;
    c.Line(X1, Y1, X2, Y2);
}

TImageSurface::TImageSurface(int Width, int Height)
    : m_image(Width, Height, QImage::Format_RGB32), m_escala(std::make_unique<TEscalaCarta>(this))
{
    // The image starts black until Clear paints it in the sea colour.
    m_image.fill(Qt::black);
}

TImageSurface::~TImageSurface() = default;

Canvas &TImageSurface::DrawCanvas()
{
    // The canvas is created once and reused, so pen and brush settings carry over between calls
    // until EndDraw drops it.
    if (!m_canvas)
        m_canvas = std::make_unique<Canvas>(&m_image);
    return *m_canvas;
}

// The next DrawCanvas opens a new canvas, starting from its default settings.
void TImageSurface::EndDraw() { m_canvas.reset(); }

void TImageSurface::Clear()
{
    Canvas &c = DrawCanvas();
    c.brushColor = Sea;
    c.brushStyle = BrushStyle::Solid;
    c.penMode = PenMode::Copy;
    c.FillRect(QRect(0, 0, m_image.width(), m_image.height()));
}

} // namespace bsv
