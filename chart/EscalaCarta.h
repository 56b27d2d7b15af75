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

    // A longitude brought into (-180, 180]; one within -180..180 is kept.
    static double ReduceLon(double Lon);
    // Of Lon and its copies 360 degrees apart, the one nearest Ref.
    static double LonNear(double Lon, double Ref);
    // Where a single position shows on this view: the copy of its longitude
    // nearest the view's centre.
    double ViewLon(double Lon) const { return LonNear(Lon, CenterLon); }
    // Calls f(shift) for every copy of the world, shifted by a multiple of
    // 360 degrees of longitude, in which the longitudes ObjMinLon..ObjMaxLon
    // meet the view's. A copy's longitudes are the object's plus shift.
    template <class F> void ForEachCopy(double ObjMinLon, double ObjMaxLon, F &&f) const
    {
        if (!std::isfinite(ObjMinLon) || !std::isfinite(ObjMaxLon) || !std::isfinite(MinLon) ||
            !std::isfinite(MaxLon))
            return;
        // Real longitudes need shifts of at most two turns either way; the
        // limit keeps absurd coordinates of a damaged file from looping.
        const double k0 = std::max(-3.0, std::ceil((MinLon - ObjMaxLon) / 360));
        const double k1 = std::min(3.0, std::floor((MaxLon - ObjMinLon) / 360));
        for (double k = k0; k <= k1; ++k)
            f(360 * k);
    }

    // Degrees between labels and between ticks for a span (1/5/10/20 and S/10, 10' for 1).
    static int GridLabelStep(double LonSpan);
    static double GridTickStep(int LabelStep);

private:
    void RecalcSize(int W, int H);
};

} // namespace bsv
