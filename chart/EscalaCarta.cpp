#include "chart/EscalaCarta.h"
#include "astro/Trigonom.h"
#include "base/MathUtil.h"
#include "chart/ChartSurface.h"
#include <algorithm>
#include <cmath>
#include <vector>
#include <string>

namespace bsv {

void TEscalaCarta::RecalcSize(int W, int H)
{
    // A hidden or not yet laid-out view (W or H 0) or a zero span would
    // divide by zero: keep the old values until a usable size arrives.
    if (W <= 0 || H <= 0 || !(LonSpan > 0) || !std::isfinite(LonSpan) || !std::isfinite(CenterLat) ||
        !std::isfinite(CenterLon))
        return;
    WidthUnits = double(W) / UnitPx;
    HeightUnits = double(H) / UnitPx;
    // The pole itself cannot be a centre (cos 90 = 0); keep the hemisphere.
    if (std::fabs(CenterLat) >= 90)
        CenterLat = CenterLat < 0 ? -89 : 89;
    LatSpan = CosD(CenterLat) * (LonSpan * HeightUnits / WidthUnits);
    PxPerDegLon = W / LonSpan;
    PxPerDegLat = H / LatSpan;
    MaxLon = CenterLon + LonSpan / 2;
    MaxLat = CenterLat + LatSpan / 2;
    MinLon = CenterLon - LonSpan / 2;
    MinLat = CenterLat - LatSpan / 2;
}

void TEscalaCarta::Recalc()
{
    UnitPx = 30;
    RecalcSize(Carta ? Carta->ViewWidth() : 0, Carta ? Carta->ViewHeight() : 0);
}

void TEscalaCarta::RecalcForPrinter(int PageWidth, int PageHeight)
{
    UnitPx = 120;
    RecalcSize(PageWidth, PageHeight);
}

void TEscalaCarta::SetView(double CenterLon_, double CenterLat_, double LonSpan_)
{
    CenterLon = CenterLon_;
    CenterLat = CenterLat_;
    LonSpan = LonSpan_;
    Recalc();
}

static int PixelOf(double v)
{
    // Positions far outside the view stay integers; callers clamp further.
    if (!std::isfinite(v))
        return 0;
    v = std::clamp(v, -1e9, 1e9);
    return static_cast<int>(std::nearbyint(v));
}

void TEscalaCarta::LatLonToXY(int &X, int &Y, double Lon, double Lat) const
{
    double x, y;
    LatLonToXYF(x, y, Lon, Lat);
    X = PixelOf(x);
    Y = PixelOf(y);
}

void TEscalaCarta::XYToLatLon(int X, int Y, double &Lon, double &Lat) const
{
    // Beyond 180 degrees the view shows the next copy of the world: the
    // position there is the one a chart, a route or a read-out keeps.
    Lon = LonNear(PxPerDegLon != 0 ? MaxLon - X / PxPerDegLon : MaxLon, 0);
    Lat = PxPerDegLat != 0 ? MaxLat - Y / PxPerDegLat : MaxLat;
}

bool TEscalaCarta::ZoomIn()
{
    if (LonSpan > ZoomInLimit) {
        LonSpan /= ZoomFactor;
        return true;
    }
    return false;
}

bool TEscalaCarta::ZoomOut()
{
    if (LonSpan < ZoomOutLimit) {
        LonSpan *= ZoomFactor;
        return true;
    }
    return false;
}

bool TEscalaCarta::Contains(double Lat, double Lon) const
{
    return MinLon <= Lon && Lon <= MaxLon && MinLat <= Lat && Lat <= MaxLat;
}

int TEscalaCarta::GridLabelStep(double Span)
{
    if (Span < 15)
        return 1;
    if (Span < 75)
        return 5;
    if (Span < 150)
        return 10;
    return 20;
}

double TEscalaCarta::GridTickStep(int LabelStep) { return LabelStep == 1 ? 1.0 / 6 : LabelStep / 10.0; }

static QString GridText(int v, const char *pair)
{
    // pair[0] for negative values, pair[1] otherwise ("EW", "SN").
    return QString::number(std::abs(v)) + QChar(0xB0) + QChar(v < 0 ? pair[0] : pair[1]);
}

// A meridian's label names its longitude in the world, not in the copy of
// the world the view shows it in: 181 degrees west of the view's frame is 179°E.
static QString MeridianText(int i) { return GridText(int(LonNear(i, 0)), "EW"); }

void TEscalaCarta::DrawGrid()
{
    if (!Carta || !(PxPerDegLon > 0) || !(PxPerDegLat > 0))
        return;
    const int S = GridLabelStep(LonSpan);
    const double T = GridTickStep(S);
    // r runs A-1, A-1+T, ... up to B+1; counted in steps so no drift drops the last tick.
    auto ticks = [T](int from, int to, auto &&draw) {
        for (long k = 0;; ++k) {
            const double r = from + k * T;
            if (r > to + 1e-9)
                break;
            draw(r);
        }
    };
    Canvas &c = Carta->DrawCanvas();
    // A label is drawn whole or not at all: one cut by the view's edge, or
    // overwritten by its neighbour on a wide view, would read as another
    // number ("10°W" as "0°W", "180°160°W").
    const QRect view(0, 0, Carta->ViewWidth(), Carta->ViewHeight());
    std::vector<QRect> drawn;
    auto label = [&](const QString &text, double Lon, double Lat) {
        int X, Y;
        LatLonToXY(X, Y, Lon, Lat);
        const QRect r(X + 2, Y + 2, c.TextWidth(text), c.TextHeight(text));
        if (!view.contains(r))
            return;
        // One blank's width keeps neighbours apart.
        const int gap = c.TextWidth(QStringLiteral(" "));
        for (const QRect &d : drawn)
            if (d.adjusted(-gap, 0, gap, 0).intersects(r))
                return;
        drawn.push_back(r);
        Carta->DrawLabel(text, Lon, Lat);
    };

    // Meridians run on past 180 degrees into the next copy of the world. They
    // are counted from the copy that holds the view's centre (frame: whole
    // turns, 0 for a centre within -180..180), so that any centre gives small
    // integers; every label step divides 360.
    const double frame = CenterLon - LonNear(CenterLon, 0);
    // Two and a half turns either way hold the widest view zooming allows.
    int A = int(Trunc(std::clamp(MinLon - frame, -900.0, 900.0)));
    int B = int(Round(std::clamp(MaxLon - frame, -900.0, 900.0)));
    for (int i = A - 1; i <= B; ++i) {
        if (i % S != 0)
            continue;
        if (ShowGrid)
            Carta->DrawMeridian(PenStyle::Solid, i + frame);
        label(MeridianText(i), i + frame, MaxLat);
    }
    if (ShowGrid) {
        c.penStyle = PenStyle::Solid;
        ticks(A - 1, B + 1, [&](double r) {
            int X, Y;
            LatLonToXY(X, Y, r + frame, MinLat);
            c.Line(X, Y - 1, X, Y - 6);
        });
    }

    A = std::max<int>(-90, int(Trunc(MinLat)));
    B = std::min<int>(90, int(Round(MaxLat)));
    for (int j = A - 1; j <= B + 1; ++j) {
        if (j % S != 0)
            continue;
        if (ShowGrid)
            Carta->DrawParallel(PenStyle::Solid, j);
        label(GridText(j, "SN"), MaxLon, j);
    }
    if (ShowGrid) {
        c.penStyle = PenStyle::Solid;
        ticks(A - 1, B + 1, [&](double r) {
            int X, Y;
            LatLonToXY(X, Y, MaxLon, r);
            c.Line(X, Y, X + 5, Y);
        });
    }
}

} // namespace bsv
