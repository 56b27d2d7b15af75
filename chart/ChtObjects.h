#pragma once
// The document model of a vector chart: the objects a chart file or a desktop
// file describes (land polygons, routes, tracks, link marks, the chart
// reference of a desktop) and the points they are made of. Every object knows
// its box in degrees, reads its "A;" attributes, writes its own lines, draws
// itself on a chart surface and answers hit tests in pixels.
//
// Latitudes are north-positive, longitudes WEST-positive (east negative), so
// MinLon is the east edge of a box and MaxLon its west edge.
#include "base/Color.h"
#include "base/DateTime.h"
#include "chart/EscalaCarta.h"
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bsv {

class TChartSurface;

// Defaults of the view's and the polygons' colours.
constexpr TColor DefaultSeaColor = clNavy;     // $800000
constexpr TColor DefaultGridColor = clWhite;   // $FFFFFF
constexpr TColor DefaultLandColor = clOlive;   // $008080
constexpr TColor DefaultShoreColor = clYellow; // $00FFFF
constexpr TColor DefaultRouteColor = clRed;    // $0000FF

// Pixel positions cached for hit tests are kept within +-32000.
int ClampPixel(int v);

class TChtObject;

// The longitudes of a box, west-positive: its east edge and its west edge
// (East <= West).
struct TLonBox {
    double East = 0, West = 0;
};

// A list that owns its objects.
class TObjList : public std::vector<std::unique_ptr<TChtObject>> {
public:
    void FreeAll() { clear(); }
    // Appends Other's items taken from its last to its first (they arrive in
    // reverse order) and leaves Other empty.
    void MoveFrom(TObjList &Other);
};

// One point of a route or track. Plain value: the polygons of a chart keep
// their points even more compactly (TChtPolygon).
struct TChtPoint {
    std::string Name; // '' when the point has no name
    float Lat = 0, Lon = 0;
    std::int32_t X = 0, Y = 0; // pixel cached by the last CalcPixel
    TDateTime Time = 0;        // track points: 0 when unknown

    const std::string &GetName() const { return Name; }
    // At most 255 characters are kept.
    void SetName(std::string_view S);
    void CalcPixel(const TEscalaCarta &E);
    int PixelDistance(int PX, int PY) const { return std::abs(PX - X) + std::abs(PY - Y); }
    // The "P;" line; a track point adds its date and time (desktop formats).
    std::string GetDescription(bool WithTime) const;
};
using TChtTrackPoint = TChtPoint;

class TChtObject {
public:
    TChtObject() = default;
    virtual ~TChtObject() = default;
    TChtObject(const TChtObject &) = delete;
    TChtObject &operator=(const TChtObject &) = delete;

    std::string Name;
    double MinLat = 0, MinLon = 0, MaxLat = 0, MaxLon = 0;

    // One key (already lower-cased) and value of an "A;" line.
    virtual void SetAttribute(const std::string &Key, const std::string &Value);
    // Appends the object's "A;" lines, each ended by a line feed.
    virtual void WriteAttributes(std::string &Out) const;
    // Whether a freshly read object is kept (objects of unknown kinds are not).
    virtual bool IsValid() const { return false; }
    // Manhattan pixel distance for hit tests.
    virtual int Distance(int X, int Y) const;
    // The "O;" header line ('' for objects that are never written).
    virtual std::string GetDescription() const { return {}; }
    // Draws on the surface; Recalc recomputes cached pixel positions first.
    virtual void Draw(TChartSurface &Carta, bool Recalc);
    // Name as view text at the drawn box's south-west corner, in every copy
    // of the world the view shows.
    virtual void DrawName(TChartSurface &Carta);
    // The longitudes of the box as the object is drawn: MinLon and MaxLon,
    // or for an object drawn across 180 degrees the box of its longitudes
    // taken the short way.
    virtual TLonBox DrawnLonBox() const;
    // The drawn box meets the view's box, edges included, in some copy of
    // the world the view shows (a view may reach past 180 degrees).
    virtual bool IsVisible(const TEscalaCarta &E) const;
    virtual void AddPoint(const std::string &Name, double Lat, double Lon, TDateTime Time);
    // Points held (0 for objects without points).
    virtual int PointCount() const { return 0; }

    void ExtendBounds(double Lat, double Lon);
    // An "A;" field: key before the first "=" (lower-cased, at most 20
    // characters), value after it (at most 20); ignored without a key.
    void ParseAttributeLine(std::string_view S);
    // The pixel of the drawn box's centre (hit tests).
    void CenterPixel(const TEscalaCarta &E, int &X, int &Y) const;

protected:
    void SetInvertedBox()
    {
        MinLat = 90;
        MinLon = 180;
        MaxLat = -90;
        MaxLon = -180;
    }
};

// A link mark: a symbol at a position, with a web link.
class TChtURLObject : public TChtObject {
public:
    TChtURLObject(std::string URL, double Lat, double Lon, double Size, std::string Name, std::string IconName);

    std::int32_t X = 0, Y = 0; // pixel of the mark's centre, set by Draw
    double Lat, Lon;
    double Size; // degrees: the side of the mark's box
    std::string URL;
    std::string IconName;

    bool IsValid() const override { return true; }
    int Distance(int PX, int PY) const override { return std::abs(X - PX) + std::abs(Y - PY); }
    std::string GetDescription() const override;
    void Draw(TChartSurface &Carta, bool Recalc) override;
    // The symbol's name to look up ("HAND" when none was given).
    std::string SymbolName() const { return IconName.empty() ? std::string("HAND") : IconName; }
};

// The chart reference of a desktop file ("O;Chart" line).
class TChtFileObject : public TChtObject {
public:
    TChtFileObject(std::string FileName, double CenterLat, double CenterLon, double LonSpan);

    double CenterLat, CenterLon, LonSpan;
    std::string FileName;
    TColor GridColor = -1, LandColor = -1, ShoreColor = -1, SeaColor = -1; // -1: not given
    // The folder of the desktop file the reference was read from ('' when unknown).
    std::string DesktopFolder;

    void SetAttribute(const std::string &Key, const std::string &Value) override;
    // FileName given and the chart found (FindChartFile).
    bool IsValid() const override;
    // Where the chart named by FileName is looked for, in order: the path
    // itself (a relative one taken from the desktop's folder), then its bare
    // name in the desktop's folder, in CacheDir and in the current directory.
    std::vector<std::string> ChartPlaces(const std::string &CacheDir = {}) const;
    // The first of those places that holds a file; '' when none does.
    std::string FindChartFile(const std::string &CacheDir = {}) const;
};

// A filled land polygon of a chart file. Its points are plain (Lat, Lon)
// float pairs: a chart of millions of points must load and draw fast.
class TChtPolygon : public TChtObject {
public:
    struct TGeoPoint {
        float Lat, Lon;
    };

    TChtPolygon();

    bool UseDefaultColors = true;
    TColor BGColor = DefaultLandColor; // fill
    TColor Color = DefaultShoreColor;  // outline
    bool BrushSolid = true;            // brush style: solid or clear

    std::vector<TGeoPoint> Points;
    // Names of the few named points, by point index (ascending).
    std::vector<std::pair<std::uint32_t, std::string>> PointNames;

    void SetAttribute(const std::string &Key, const std::string &Value) override;
    void WriteAttributes(std::string &Out) const override;
    bool IsValid() const override { return !Points.empty(); }
    void AddPoint(const std::string &Name, double Lat, double Lon, TDateTime Time) override;
    int PointCount() const override { return int(Points.size()); }
    void Draw(TChartSurface &Carta, bool Recalc) override;
    TLonBox DrawnLonBox() const override;
    // Releases the room reading reserved beyond the points.
    void Compact();
    // The index of the named point nearest (X, Y) within 5 pixels, -1 when none.
    int NamedPointNear(const TEscalaCarta &E, int X, int Y) const;
    const std::string &PointName(int Index) const;

private:
    // An island that straddles 180 degrees has neighbouring points on both
    // sides (179 and -179): it is drawn from its longitudes taken the short
    // way from point to point (179, 181), which AddPoint follows as it goes.
    // A ring round a pole (land cut at 180 and closed along its parallels)
    // does not close that way and keeps its longitudes as they are.
    bool Straddles() const
    {
        return m_jumps && LonNear(Points.front().Lon, m_lastLon) == Points.front().Lon;
    }
    // Draws the copy of the polygon whose longitudes are Shift degrees more.
    void DrawCopy(TChartSurface &Carta, bool Unwrap, double Shift);
    static bool AtPole(const TGeoPoint &p) { return p.Lat == 90 || p.Lat == -90; }
    bool m_jumps = false; // some neighbours lie more than 180 degrees apart
    bool m_atPole = false; // some point lies at a pole (see DrawCopy)
    double m_lastLon = 0; // the last point's longitude, taken the short way
    double m_shortMinLon = 0, m_shortMaxLon = 0; // the box of the longitudes taken the short way
};

// An object made of a list of points (routes and tracks).
class TChtPoliPoints : public TChtObject {
public:
    TChtPoliPoints() { SetInvertedBox(); }

    std::vector<TChtPoint> Points;

    // Empties the point list.
    virtual void Clear() { Points.clear(); }
    bool IsValid() const override { return !Points.empty(); }
    void AddPoint(const std::string &Name, double Lat, double Lon, TDateTime Time) override;
    int PointCount() const override { return int(Points.size()); }
    TChtPoint &GetPoint(int I) { return Points.at(std::size_t(I)); }
    void DeletePoint(int I);
    TChtPoint *LastPoint() { return Points.empty() ? nullptr : &Points.back(); }
    // The point nearest (X, Y) among those at most 5 pixels away (Manhattan,
    // cached pixels); the first wins ties; -1 when none.
    int NearestPoint(int X, int Y) const;
    // Appends the "P;" lines.
    virtual void WritePoints(std::string &Out) const;
    // The box of the longitudes with each leg taken the short way (ShortWayLons).
    TLonBox DrawnLonBox() const override;
    // Never without points.
    bool IsVisible(const TEscalaCarta &E) const override;
    // The points' longitudes with each leg taken the short way across 180
    // degrees: each is the copy nearest the one before it (the first is kept).
    // Gives the box of those longitudes.
    void ShortWayLons(std::vector<double> &Lons, double &MinLon, double &MaxLon) const;
};

// A route: an open polyline.
class TChtRoute : public TChtPoliPoints {
public:
    TChtRoute() { Name = "Route1"; }

    bool Visible = true;
    TColor Color = DefaultRouteColor;

    void SetAttribute(const std::string &Key, const std::string &Value) override;
    void WriteAttributes(std::string &Out) const override;
    std::string GetDescription() const override;
    void Draw(TChartSurface &Carta, bool Recalc) override;

protected:
    // Clipped polyline in the route's colour, from the points' current projection.
    void DrawPolyline(TChartSurface &Carta, bool Recalc);
};

// A track of time-stamped points, drawn whole or replayed up to TrackTime.
class TChtTrack : public TChtRoute {
public:
    TChtTrack() { Name = "Track1"; }

    std::int32_t FirstDrawn = 0, LastDrawn = 0; // replay tail last drawn
    std::int32_t NumPontos = 0;                 // replay tail length in points, 0 = all
    TDateTime TrackTime = 0;                    // replay time, 0 = whole track
    bool IsGpsTrack = false;

    void AddPoint(const std::string &Name, double Lat, double Lon, TDateTime Time) override;
    void SetAttribute(const std::string &Key, const std::string &Value) override;
    void WriteAttributes(std::string &Out) const override;
    std::string GetDescription() const override;
    void WritePoints(std::string &Out) const override;
    void Draw(TChartSurface &Carta, bool Recalc) override;
    TDateTime FirstTime() const { return Points.empty() ? 0 : Points.front().Time; }
    TDateTime LastTime() const { return Points.empty() ? 0 : Points.back().Time; }

private:
    void DrawReplay(TChartSurface &Carta, bool Recalc);
};

// Text written into a line field: ";" would start another field and a line
// break another line, so names and symbol names get "," and blanks instead,
// and URLs "%3B", "%0D" and "%0A".
std::string FieldText(std::string_view S);
std::string URLFieldText(std::string_view S);

} // namespace bsv
