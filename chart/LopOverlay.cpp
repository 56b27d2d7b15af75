#include "chart/LopOverlay.h"

#include "astro/Trigonom.h"
#include "chart/ChartSurface.h"
#include "chart/EscalaCarta.h"
#include "widgets/Canvas.h"

#include <QString>
#include <algorithm>
#include <cmath>

namespace bsv {

namespace {

bool Inside(const TViewBounds &v, double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon) && lat >= v.MinLat && lat <= v.MaxLat &&
           lon >= v.MinLon && lon <= v.MaxLon;
}

// Clips a segment given in (lon, lat) to the view; false when nothing is left.
bool ClipToView(const TViewBounds &v, double &lat1, double &lon1, double &lat2, double &lon2)
{
    if (!std::isfinite(lat1) || !std::isfinite(lon1) || !std::isfinite(lat2) || !std::isfinite(lon2))
        return false;
    return ClipSegment(lon1, lat1, lon2, lat2, v.MinLon, v.MinLat, v.MaxLon, v.MaxLat);
}

// The copy of lon nearest the view's centre: a view centred on a fix at
// 179 57 W runs past 180, and a LOP from 179 54 E belongs at 180 06 W.
double TowardsView(const TViewBounds &v, double lon) { return LonNear(lon, (v.MinLon + v.MaxLon) / 2); }

} // namespace

bool LOPInterceptPoint(const TRetaDeAltura &r, double &lat, double &lon)
{
    const double cosLat0 = CosD(r.APLat);
    if (IsZero(cosLat0))
        return false;
    const double d = r.Intercept / 60.0;
    lat = r.APLat + CosD(r.Zn) * d;
    lon = r.APLon - SinD(r.Zn) * d / cosLat0;
    return std::isfinite(lat) && std::isfinite(lon);
}

TLopGeometry ComputeLopGeometry(const TRetaDeAltura &lop, const TViewBounds &v, double apLon, double apLat)
{
    TRetaDeAltura r = lop;
    r.APLon = TowardsView(v, r.APLon);
    apLon = TowardsView(v, apLon);
    TLopGeometry g;
    if (!LOPInterceptPoint(r, g.PLat, g.PLon))
        return g;
    const double cosLat0 = CosD(r.APLat);

    g.SegLat1 = g.PLat;
    g.SegLon1 = g.PLon;
    g.SegLat2 = r.APLat;
    g.SegLon2 = r.APLon;
    g.SegmentVisible = ClipToView(v, g.SegLat1, g.SegLon1, g.SegLat2, g.SegLon2);

    const double dLat = (v.MaxLat - v.MinLat) / 10.0;
    const double dLon = (v.MaxLon - v.MinLon) / 10.0;
    const double e = r.Zn + 90.0;
    const double cosE = CosD(e);
    g.Solid = r.Calculated;

    if (IsZero(cosE)) {
        // East-west line through P.
        g.Kind = TLopLineKind::Parallel;
        g.Lat1 = g.Lat2 = g.PLat;
        g.Lon1 = v.MaxLon;
        g.Lon2 = v.MinLon;
        g.LineVisible = g.PLat >= v.MinLat && g.PLat <= v.MaxLat;
        g.LabelLat = g.PLat;
        g.LabelLon = v.MaxLon;
        g.LabelVisible = g.LineVisible;
        return g;
    }
    const double k = TanD(e) / cosLat0;
    if (IsZero(k)) {
        // North-south line through P, always solid.
        g.Kind = TLopLineKind::Meridian;
        g.Solid = true;
        g.Lon1 = g.Lon2 = g.PLon;
        g.Lat1 = v.MaxLat;
        g.Lat2 = v.MinLat;
        g.LineVisible = g.PLon >= v.MinLon && g.PLon <= v.MaxLon;
        g.LabelLon = g.PLon;
        g.LabelLat = v.MaxLat - dLat;
        g.LabelVisible = g.LineVisible;
        return g;
    }

    g.Kind = TLopLineKind::General;
    // The line lat = PLat + (PLon - lon) / k runs along (-sin e / cos Lat0, cos e)
    // in (lon, lat); extending P both ways past the view and clipping gives
    // the visible piece for every slope without dividing by a tiny number.
    double dirLon = -SinD(e) / cosLat0;
    double dirLat = cosE;
    const double norm = std::max(std::fabs(dirLon), std::fabs(dirLat));
    dirLon /= norm;
    dirLat /= norm;
    const double reach = std::fabs(v.MaxLat - v.MinLat) + std::fabs(v.MaxLon - v.MinLon) +
                         std::fabs(g.PLat - (v.MaxLat + v.MinLat) / 2) +
                         std::fabs(g.PLon - (v.MaxLon + v.MinLon) / 2) + 1.0;
    g.Lat1 = g.PLat + dirLat * reach;
    g.Lon1 = g.PLon + dirLon * reach;
    g.Lat2 = g.PLat - dirLat * reach;
    g.Lon2 = g.PLon - dirLon * reach;
    // North end first, as the line is described from the north edge down.
    if (g.Lat2 > g.Lat1) {
        std::swap(g.Lat1, g.Lat2);
        std::swap(g.Lon1, g.Lon2);
    }
    g.LineVisible = ClipToView(v, g.Lat1, g.Lon1, g.Lat2, g.Lon2);

    auto lonAt = [&](double lat) { return g.PLon - k * (lat - g.PLat); };
    auto latAt = [&](double lon) { return g.PLat + (g.PLon - lon) / k; };
    double lat = v.MaxLat - dLat;
    double lon = lonAt(lat);
    if (lon < v.MinLon + dLon || lon > v.MaxLon) {
        lon = apLon + dLon;
        lat = latAt(lon);
    }
    if (lat < v.MinLat + dLat || lat > v.MaxLat) {
        lat = apLat + dLat;
        lon = lonAt(lat);
    }
    g.LabelLat = lat;
    g.LabelLon = lon;
    g.LabelVisible = Inside(v, lat, lon);
    return g;
}

void DrawLopOverlay(TChartSurface &surface, const TRetaDeAltura &r, TColor lineColor, int number,
                    double apLon, double apLat)
{
    const TEscalaCarta &e = surface.Escala();
    Canvas &c = surface.DrawCanvas();
    c.penMode = PenMode::Copy;
    c.penWidth = 1;
    c.penColor = lineColor;
    // The line is drawn as far as half a turn either side of its assumed
    // position, and so in every copy of the world the view holds (a view may
    // be wider than a turn or reach past 180 degrees); each copy's geometry
    // comes in that copy's own longitudes.
    e.ForEachCopyInside(r.APLon - 180, r.APLon + 180, [&](double shift) {
        const TViewBounds v{e.MinLat, e.MaxLat, std::max(e.MinLon, r.APLon + shift - 180),
                            std::min(e.MaxLon, r.APLon + shift + 180)};
        const TLopGeometry g = ComputeLopGeometry(r, v, apLon, apLat);
        if (g.Kind == TLopLineKind::None)
            return;
        c.penColor = clRed;
        if (g.SegmentVisible)
            surface.DrawLineLatLon(PenStyle::Dot, g.SegLon1, g.SegLat1, g.SegLon2, g.SegLat2);
        c.penColor = lineColor;
        if (g.LineVisible)
            surface.DrawLineLatLon(g.Solid ? PenStyle::Solid : PenStyle::Dot, g.Lon1, g.Lat1, g.Lon2, g.Lat2);
        if (number > 0 && g.LabelVisible)
            surface.DrawLabel(QString::number(number), g.LabelLon, g.LabelLat);
    });
}

} // namespace bsv
