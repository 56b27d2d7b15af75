#pragma once
// Lines of position drawn over a chart view: the intercept point, the red
// intercept segment and the line itself, for the celestial window's plotting
// sheets and the chart window's overlays alike, so both draw the same thing.
//
// Positions are degrees, latitude north-positive, longitude west-positive.
// Every segment is clipped to the view in double before it becomes pixels,
// so a nearly north-south or east-west line never produces far-away ends,
// and an assumed position at a pole (no longitude for the intercept point)
// draws nothing.
#include "astro/NavCalc.h"
#include "base/Color.h"
#include <cstdint>

namespace bsv {

class TChartSurface;

// One crossing of two saved LOPs (numbers are 1-based indexes in the table).
// The fix handed to the chart window is such a record with only the
// latitude and longitude set.
struct TLOPCrossing {
    std::int32_t Lop1 = 0;
    std::int32_t Lop2 = 0;
    double Angle = 0; // degrees 0..90
    double Lat = 0;
    double Lon = 0;
};

// The view's edges: MinLat south, MaxLat north, MinLon east, MaxLon west.
struct TViewBounds {
    double MinLat = 0, MaxLat = 0, MinLon = 0, MaxLon = 0;
};

// The intercept point: from the record's assumed position, intercept / 60
// degrees along the azimuth. False at an assumed position at latitude +-90.
bool LOPInterceptPoint(const TRetaDeAltura &r, double &lat, double &lon);

enum class TLopLineKind { None, Parallel, Meridian, General };

// What to draw for one LOP in a view.
struct TLopGeometry {
    TLopLineKind Kind = TLopLineKind::None; // None: nothing at all (AP at a pole)
    double PLat = 0, PLon = 0;              // intercept point
    bool SegmentVisible = false;            // intercept segment P - AP, clipped
    double SegLat1 = 0, SegLon1 = 0, SegLat2 = 0, SegLon2 = 0;
    bool LineVisible = false;               // the LOP, clipped to the view
    double Lat1 = 0, Lon1 = 0, Lat2 = 0, Lon2 = 0;
    bool Solid = true;                      // dotted for a LOP that was not computed here
    bool LabelVisible = false;              // where the LOP's number goes
    double LabelLat = 0, LabelLon = 0;
};

// apLat/apLon: the window's assumed position, which places the label when
// the line's point near the north edge lies outside the view. Longitudes
// come back in the view's own range: a LOP from the other side of 180 is
// taken whole turns round to lie beside the view's centre.
TLopGeometry ComputeLopGeometry(const TRetaDeAltura &r, const TViewBounds &view, double apLon,
                                double apLat);

// Draws the intercept segment (red, dotted), the LOP in lineColor and, when
// number > 0, the number as a label. Leaves the surface's pen colour at lineColor.
void DrawLopOverlay(TChartSurface &surface, const TRetaDeAltura &r, TColor lineColor, int number,
                    double apLon, double apLat);

} // namespace bsv
