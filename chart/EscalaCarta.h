#pragma once
// The view of one chart: centre, width in degrees of longitude, the derived
// edges and pixel scales, and the graticule. The projection is
// equirectangular with the longitude scale shrunk by the cosine of the centre
// latitude, so a nautical mile has the same length both ways at the centre.
// Longitudes are west-positive: the west edge is MaxLon and lies at x = 0.
//
// A view may reach past 180 degrees (its edges then lie beyond -180..180):
// the world repeats every 360 degrees of longitude, and whatever is drawn
// appears in each copy of the world that falls into the view.
#include "astro/Trigonom.h"
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace bsv {

class TChartSurface;

// The zoom divides the span by ZoomFactor while it is above ZoomInLimit and
// multiplies it while it is below ZoomOutLimit, so the spans a view reaches
// lie between MinLonSpan and MaxLonSpan.
inline constexpr double ZoomFactor = 1.5;
inline constexpr double ZoomInLimit = 0.05, ZoomOutLimit = 350;
inline constexpr double MinLonSpan = ZoomInLimit / ZoomFactor, MaxLonSpan = ZoomOutLimit * ZoomFactor;

class TEscalaCarta {
public:
    explicit TEscalaCarta(TChartSurface *Carta = nullptr) : Carta(Carta) {}
    virtual ~TEscalaCarta() = default;

    int UnitPx = 30; // 30 on screen, 120 for the printer
    double PxPerDegLon = 0, PxPerDegLat = 0;
    double WidthUnits = 0, HeightUnits = 0;
    TChartSurface *Carta; // not owned
    bool ShowGrid = true;
    double MinLat = 0, MinLon = 0, MaxLat = 0, MaxLon = 0; // south, east, north, west
    double CenterLat = 0, CenterLon = 0, LonSpan = 0, LatSpan = 0;

    // Recomputes everything from the centre, the span and the view's size.
    // While the size or the span is not positive (a view not laid out yet)
    // nothing changes: the next resize or SetView recalculates.
    virtual void Recalc();
    virtual void RecalcForPrinter(int PageWidth, int PageHeight);
    virtual void SetView(double CenterLon, double CenterLat, double LonSpan);
    // Rounded to the nearest pixel (half to even); far positions are limited
    // to +-1e9 so that they stay integers.
    virtual void LatLonToXY(int &X, int &Y, double Lon, double Lat) const;
    // The position under a pixel, its longitude reduced into -180..180.
    virtual void XYToLatLon(int X, int Y, double &Lon, double &Lat) const;
    // The unrounded pixel position, for clipping in double.
    void LatLonToXYF(double &X, double &Y, double Lon, double Lat) const
    {
        X = (MaxLon - Lon) * PxPerDegLon;
        Y = (MaxLat - Lat) * PxPerDegLat;
    }
    // Change LonSpan only (the caller sets the view): false at the limits.
    virtual bool ZoomIn();
    virtual bool ZoomOut();
    virtual bool Contains(double Lat, double Lon) const;
    // Graticule lines, ticks and labels on Carta (pen and text colour set by the view).
    virtual void DrawGrid();

    // The copy of a longitude nearest the view's centre: where the pixels
    // that hit tests and labels use are taken (ObjectAt tries a click in
    // each copy of the world against them).
    double ViewLon(double Lon) const { return LonNear(Lon, CenterLon); }

    // Everything drawn shows in every copy of the world that the view holds
    // (a view may be wider than a turn or reach past 180 degrees), by one
    // rule: ForEachCopy calls f(shift) for every shift, a multiple of 360
    // degrees of longitude, that brings the longitudes East..West of what is
    // drawn into the view's, edges included; the copy's longitudes are the
    // object's plus shift. So a route point exactly on the view's edge shows.
    template <class F> void ForEachCopy(double East, double West, F &&f) const
    {
        CopiesOf(East, West, true, f);
    }
    // The same for an area (land): a copy that only touches the view's edge
    // has nothing to fill there and is skipped.
    template <class F> void ForEachCopyInside(double East, double West, F &&f) const
    {
        CopiesOf(East, West, false, f);
    }
    // ForEachCopy for a symbol drawn HalfWidthPx pixels either side of the
    // pixel of Lon: the copies in which some of it shows.
    template <class F> void ForEachCopyOfSymbol(double Lon, double HalfWidthPx, F &&f) const
    {
        const double d = PxPerDegLon > 0 ? HalfWidthPx / PxPerDegLon : 0;
        CopiesOf(Lon - d, Lon + d, true, f);
    }
    // The shifts that bring Lon within half a turn and Reach degrees of the
    // view's centre, where ViewLon keeps the pixels of what is drawn: the
    // copies of the world in which a click at Lon may find an object.
    template <class F> void ForEachCopyNearCentre(double Lon, double Reach, F &&f) const
    {
        CopiesWithin(CenterLon - 180 - Reach, CenterLon + 180 + Reach, Lon, Lon, true, f);
    }

    // Degrees between labels and between ticks for a span (1/5/10/20 and S/10, 10' for 1).
    static int GridLabelStep(double LonSpan);
    static double GridTickStep(int LabelStep);

private:
    void RecalcSize(int W, int H);
    template <class F> void CopiesOf(double East, double West, bool Touching, F &f) const
    {
        CopiesWithin(MinLon, MaxLon, East, West, Touching, f);
    }
    template <class F>
    static void CopiesWithin(double Min, double Max, double East, double West, bool Touching, F &f)
    {
        if (!std::isfinite(East) || !std::isfinite(West) || !std::isfinite(Min) || !std::isfinite(Max))
            return;
        // Copy k meets Min..Max when East + 360k <= Max and West + 360k >=
        // Min; inside it, when both hold strictly.
        const double lo = (Min - West) / 360, hi = (Max - East) / 360;
        // Real longitudes need shifts of at most two turns either way; the
        // limit keeps absurd coordinates of a damaged file from looping.
        const double k0 = std::max(-3.0, Touching ? std::ceil(lo) : std::floor(lo) + 1);
        const double k1 = std::min(3.0, Touching ? std::floor(hi) : std::ceil(hi) - 1);
        for (double k = k0; k <= k1; ++k)
            f(360 * k);
    }
};

} // namespace bsv
