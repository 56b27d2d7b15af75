#include "chart/ChtObjects.h"
#include "base/FormatSettings.h"
#include "base/NumText.h"
#include "base/TextCodec.h"
#include "chart/ChartSurface.h"
#include "chart/Dchtbmps.h"
#include "chart/EscalaCarta.h"
#include <QPainter>
#include <QPoint>
#include <algorithm>
#include <cmath>
#include <filesystem>

namespace bsv {

namespace {

std::string Coord(double v) { return FormatFixed(v, 5, 10); }

// Pixels beyond the view where clipped polygons and lines end: their clipped
// edges (and the end pixel a line leaves out) never show.
constexpr double ClipMargin = 4;

} // namespace

int ClampPixel(int v)
{
    if (v > -32000 && v < 32000)
        return v;
    return v < 0 ? -32000 : 32000;
}

std::string FieldText(std::string_view S)
{
    std::string out(S);
    for (char &ch : out) {
        if (ch == ';')
            ch = ',';
        else if (ch == '\r' || ch == '\n')
            ch = ' ';
    }
    return out;
}

std::string URLFieldText(std::string_view S)
{
    std::string out;
    out.reserve(S.size());
    for (char ch : S) {
        if (ch == ';')
            out += "%3B";
        else if (ch == '\r')
            out += "%0D";
        else if (ch == '\n')
            out += "%0A";
        else
            out += ch;
    }
    return out;
}

void TObjList::MoveFrom(TObjList &Other)
{
    reserve(size() + Other.size());
    for (auto it = Other.rbegin(); it != Other.rend(); ++it)
        push_back(std::move(*it));
    Other.clear();
}

// ---- TChtPoint ----

void TChtPoint::SetName(std::string_view S) { Name = Utf8Left(S, 255); }

void TChtPoint::CalcPixel(const TEscalaCarta &E)
{
    int px, py;
    E.LatLonToXY(px, py, E.ViewLon(Lon), Lat);
    X = ClampPixel(px);
    Y = ClampPixel(py);
}

std::string TChtPoint::GetDescription(bool WithTime) const
{
    std::string s = "P;" + Coord(Lat) + ";" + Coord(Lon) + ";" + FieldText(Name);
    if (WithTime)
        s += ";" + DateTimeToStr(Time, FormatSettings::Desktop());
    return s;
}

// ---- TChtObject ----

void TChtObject::SetAttribute(const std::string &, const std::string &) {}

void TChtObject::WriteAttributes(std::string &) const {}

int TChtObject::Distance(int, int) const { return INT_MAX; }

void TChtObject::Draw(TChartSurface &, bool) {}

void TChtObject::DrawName(TChartSurface &Carta)
{
    const TLonBox box = DrawnLonBox();
    const QString text = QString::fromStdString(Name);
    Carta.Escala().ForEachCopy(box.East, box.West, [&](double shift) {
        int X, Y;
        Carta.LatLonToXY(X, Y, box.West + shift, MinLat);
        Carta.TextOut(X, Y, text);
    });
}

TLonBox TChtObject::DrawnLonBox() const { return {MinLon, MaxLon}; }

bool TChtObject::IsVisible(const TEscalaCarta &E) const
{
    if (!(E.MinLat <= MaxLat && E.MaxLat >= MinLat))
        return false;
    const TLonBox box = DrawnLonBox();
    bool meets = false;
    E.ForEachCopy(box.East, box.West, [&](double) { meets = true; });
    return meets;
}

void TChtObject::AddPoint(const std::string &, double Lat, double Lon, TDateTime) { ExtendBounds(Lat, Lon); }

void TChtObject::ExtendBounds(double Lat, double Lon)
{
    if (Lat < MinLat)
        MinLat = Lat;
    if (Lat > MaxLat)
        MaxLat = Lat;
    if (Lon < MinLon)
        MinLon = Lon;
    if (Lon > MaxLon)
        MaxLon = Lon;
}

void TChtObject::ParseAttributeLine(std::string_view S)
{
    const std::size_t eq = S.find('=');
    if (eq == std::string_view::npos || eq == 0)
        return;
    SetAttribute(LowerAscii(Utf8Left(S.substr(0, eq), 20)), Utf8Left(S.substr(eq + 1), 20));
}

void TChtObject::CenterPixel(const TEscalaCarta &E, int &X, int &Y) const
{
    const TLonBox box = DrawnLonBox();
    E.LatLonToXY(X, Y, E.ViewLon((box.West + box.East) / 2), (MaxLat + MinLat) / 2);
}

// ---- TChtURLObject ----

TChtURLObject::TChtURLObject(std::string URL_, double Lat_, double Lon_, double Size_, std::string Name_,
                             std::string IconName_)
    : Lat(Lat_), Lon(Lon_), Size(Size_), URL(std::move(URL_)), IconName(std::move(IconName_))
{
    Name = std::move(Name_);
    MinLat = Lat - Size / 2;
    MaxLat = Lat + Size / 2;
    MinLon = Lon - Size / 2;
    MaxLon = Lon + Size / 2;
}

std::string TChtURLObject::GetDescription() const
{
    return "O;URL;" + FieldText(Name) + ";" + Coord(Lat) + ";" + Coord(Lon) + ";" + Coord(Size) + ";" +
           URLFieldText(URL) + ";" + FieldText(IconName);
}

void TChtURLObject::Draw(TChartSurface &Carta, bool Recalc)
{
    const TEscalaCarta &E = Carta.Escala();
    if (Recalc)
        Carta.LatLonToXY(X, Y, E.ViewLon(Lon), Lat);
    if (!IsVisible(E))
        return;
    // Looked up at each drawing: the shared symbol list lives only while a view does.
    const TChartBitmap *icon = GetChartBitmap(SymbolName());
    if (!icon)
        return;
    Canvas &c = Carta.DrawCanvas();
    c.penMode = PenMode::Copy;
    const TLonBox box = DrawnLonBox();
    E.ForEachCopy(box.East, box.West, [&](double shift) {
        int x, y;
        Carta.LatLonToXY(x, y, Lon + shift, Lat);
        c.DrawTransparent(x - icon->Image.width() / 2, y - icon->Image.height() / 2, icon->Transparent);
    });
}

// ---- TChtFileObject ----

TChtFileObject::TChtFileObject(std::string FileName_, double CenterLat_, double CenterLon_, double LonSpan_)
    : CenterLat(CenterLat_), CenterLon(CenterLon_), LonSpan(LonSpan_), FileName(std::move(FileName_))
{
}

void TChtFileObject::SetAttribute(const std::string &Key, const std::string &Value)
{
    auto colour = [&](TColor def) { return TryStrToInt(Value).value_or(def); };
    if (Key == "gridcolor")
        GridColor = colour(DefaultGridColor);
    else if (Key == "landcolor")
        LandColor = colour(DefaultLandColor);
    else if (Key == "shorecolor")
        ShoreColor = colour(DefaultShoreColor);
    else if (Key == "seacolor")
        SeaColor = colour(DefaultSeaColor);
}

bool TChtFileObject::IsValid() const { return !FileName.empty() && !FindChartFile().empty(); }

std::vector<std::string> TChtFileObject::ChartPlaces(const std::string &CacheDir) const
{
    namespace fs = std::filesystem;
    std::vector<std::string> places;
    if (FileName.empty())
        return places;
    auto add = [&](const fs::path &p) {
        const std::string s = p.lexically_normal().string();
        if (std::find(places.begin(), places.end(), s) == places.end())
            places.push_back(s);
    };
    const fs::path ref(FileName);
    const fs::path bare = ref.filename();
    if (ref.is_absolute() || DesktopFolder.empty())
        add(ref);
    else
        add(fs::path(DesktopFolder) / ref);
    // A desktop moved away from its chart, or a chart moved into the cache.
    if (!DesktopFolder.empty())
        add(fs::path(DesktopFolder) / bare);
    if (!CacheDir.empty())
        add(fs::path(CacheDir) / bare);
    add(bare);
    return places;
}

std::string TChtFileObject::FindChartFile(const std::string &CacheDir) const
{
    for (const std::string &p : ChartPlaces(CacheDir)) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec))
            return p;
    }
    return {};
}

// ---- TChtPolygon ----

TChtPolygon::TChtPolygon() { SetInvertedBox(); }

void TChtPolygon::SetAttribute(const std::string &Key, const std::string &Value)
{
    if (Key == "color") {
        Color = TryStrToInt(Value).value_or(DefaultShoreColor);
        UseDefaultColors = false;
    } else if (Key == "bgcolor") {
        BGColor = TryStrToInt(Value).value_or(DefaultLandColor);
        UseDefaultColors = false;
    } else if (Key == "brushstyle") {
        const int v = TryStrToInt(Value).value_or(1);
        if (v == 0)
            BrushSolid = false;
        else if (v == 1)
            BrushSolid = true;
    }
}

void TChtPolygon::WriteAttributes(std::string &Out) const
{
    Out += "A;Color=" + ColorToHex(Color) + "\n";
    Out += "A;BGColor=" + ColorToHex(BGColor) + "\n";
    Out += std::string("A;BrushStyle=") + (BrushSolid ? "1" : "0") + "\n";
}

void TChtPolygon::AddPoint(const std::string &PName, double Lat, double Lon, TDateTime)
{
    ExtendBounds(Lat, Lon);
    if (!PName.empty())
        PointNames.emplace_back(std::uint32_t(Points.size()), Utf8Left(PName, 255));
    Points.push_back({float(Lat), float(Lon)});
    m_atPole = m_atPole || AtPole(Points.back());
    const double lon = Points.back().Lon;
    if (Points.size() == 1) {
        m_lastLon = m_shortMinLon = m_shortMaxLon = lon;
        return;
    }
    const double near = LonNear(lon, m_lastLon);
    m_jumps = m_jumps || near != lon;
    m_lastLon = near;
    m_shortMinLon = std::min(m_shortMinLon, near);
    m_shortMaxLon = std::max(m_shortMaxLon, near);
}

TLonBox TChtPolygon::DrawnLonBox() const
{
    if (!Straddles())
        return TChtObject::DrawnLonBox();
    return {m_shortMinLon, m_shortMaxLon};
}

void TChtPolygon::Compact()
{
    Points.shrink_to_fit();
    PointNames.shrink_to_fit();
}

const std::string &TChtPolygon::PointName(int Index) const
{
    static const std::string none;
    auto it = std::lower_bound(PointNames.begin(), PointNames.end(), std::uint32_t(Index),
                               [](const auto &e, std::uint32_t i) { return e.first < i; });
    return it != PointNames.end() && it->first == std::uint32_t(Index) ? it->second : none;
}

int TChtPolygon::NamedPointNear(const TEscalaCarta &E, int X, int Y) const
{
    for (const auto &[index, name] : PointNames) {
        int px, py;
        const TGeoPoint &p = Points[index];
        E.LatLonToXY(px, py, E.ViewLon(p.Lon), p.Lat);
        if (std::abs(ClampPixel(px) - X) + std::abs(ClampPixel(py) - Y) <= 5)
            return int(index);
    }
    return -1;
}

namespace {

struct PtF {
    double x, y;
};

// One Sutherland-Hodgman pass against the half-plane inside(p).
template <class Inside, class Cross>
void ClipPass(const std::vector<PtF> &in, std::vector<PtF> &out, Inside inside, Cross cross)
{
    out.clear();
    const std::size_t n = in.size();
    if (n == 0)
        return;
    PtF prev = in[n - 1];
    bool prevIn = inside(prev);
    for (const PtF &cur : in) {
        const bool curIn = inside(cur);
        if (curIn != prevIn)
            out.push_back(cross(prev, cur));
        if (curIn)
            out.push_back(cur);
        prev = cur;
        prevIn = curIn;
    }
}

// The polygon clipped in double to [x0, x1] x [y0, y1].
void ClipPolygon(std::vector<PtF> &pts, std::vector<PtF> &tmp, double x0, double y0, double x1, double y1)
{
    auto atX = [](double X) {
        return [X](const PtF &a, const PtF &b) { return PtF{X, a.y + (b.y - a.y) * (X - a.x) / (b.x - a.x)}; };
    };
    auto atY = [](double Y) {
        return [Y](const PtF &a, const PtF &b) { return PtF{a.x + (b.x - a.x) * (Y - a.y) / (b.y - a.y), Y}; };
    };
    ClipPass(pts, tmp, [x0](const PtF &p) { return p.x >= x0; }, atX(x0));
    ClipPass(tmp, pts, [x1](const PtF &p) { return p.x <= x1; }, atX(x1));
    ClipPass(pts, tmp, [y0](const PtF &p) { return p.y >= y0; }, atY(y0));
    ClipPass(tmp, pts, [y1](const PtF &p) { return p.y <= y1; }, atY(y1));
}

// Appends a pixel unless it repeats the last one: at small scales thousands
// of points fall on one pixel.
inline void PushPixel(std::vector<QPoint> &out, int x, int y)
{
    if (out.empty() || out.back().x() != x || out.back().y() != y)
        out.emplace_back(x, y);
}

// The outline of a polygon given in pixels (closing edge included),
// clipped in double to the rectangle: only its own edges, never the ones
// clipping would add along the rectangle's sides, and of those only the
// edges i (from point i to the next) for which IsShore(i) holds. Drawn as
// runs of joined segments.
template <class ShoreTest>
void OutlineClipped(QPainter &painter, const std::vector<PtF> &pts, double x0, double y0, double x1, double y1,
                    ShoreTest IsShore)
{
    thread_local std::vector<QPoint> run;
    run.clear();
    auto flush = [&] {
        if (run.size() >= 2)
            painter.drawPolyline(run.data(), int(run.size()));
        run.clear();
    };
    const std::size_t n = pts.size();
    for (std::size_t i = 0; i < n; ++i) {
        const PtF &a0 = pts[i], &b0 = pts[(i + 1) % n];
        double ax = a0.x, ay = a0.y, bx = b0.x, by = b0.y;
        if (!IsShore(i) || !ClipSegment(ax, ay, bx, by, x0, y0, x1, y1)) {
            flush();
            continue;
        }
        const QPoint a(int(std::nearbyint(ax)), int(std::nearbyint(ay)));
        if (run.empty() || run.back() != a) {
            flush();
            run.push_back(a);
        }
        PushPixel(run, int(std::nearbyint(bx)), int(std::nearbyint(by)));
        if (bx != b0.x || by != b0.y)
            flush(); // the edge leaves the rectangle
    }
    flush();
}

} // namespace

namespace {

// A chart holds many thousands of small islands: each polygon must cost little
// more than its points. So polygons set the painter's pen, brush and mode
// only when they differ from what it has (the canvas sets them anew on every
// call), and a polygon within one pixel is that pixel.
void PreparePainter(QPainter &p, const QColor &pen, int penWidth, const QColor &fill, bool solid)
{
    if (p.compositionMode() != QPainter::CompositionMode_SourceOver)
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QPen &cur = p.pen();
    if (cur.style() != Qt::SolidLine || cur.color() != pen || cur.width() != penWidth ||
        cur.capStyle() != (penWidth > 1 ? Qt::RoundCap : Qt::FlatCap)) {
        QPen np(pen);
        np.setWidth(penWidth);
        np.setCapStyle(penWidth > 1 ? Qt::RoundCap : Qt::FlatCap);
        np.setJoinStyle(penWidth > 1 ? Qt::RoundJoin : Qt::BevelJoin);
        p.setPen(np);
    }
    const QBrush &b = p.brush();
    if (!solid) {
        if (b.style() != Qt::NoBrush)
            p.setBrush(Qt::NoBrush);
    } else if (b.style() != Qt::SolidPattern || b.color() != fill) {
        p.setBrush(fill);
    }
}

} // namespace

void TChtPolygon::Draw(TChartSurface &Carta, bool)
{
    const TEscalaCarta &E = Carta.Escala();
    if (Points.empty() || !(E.PxPerDegLon > 0) || !(E.PxPerDegLat > 0) || !IsVisible(E))
        return;
    const bool unwrap = Straddles();
    const TLonBox box = DrawnLonBox();
    // A copy that only touches the view's edge (land ending at 180 in a view
    // of the whole world) fills nothing there.
    E.ForEachCopyInside(box.East, box.West, [&](double shift) { DrawCopy(Carta, unwrap, shift); });
}

void TChtPolygon::DrawCopy(TChartSurface &Carta, bool Unwrap, double Shift)
{
    const TEscalaCarta &E = Carta.Escala();
    Canvas &c = Carta.DrawCanvas();
    const bool printing = Carta.Printing();
    const QColor pen = Canvas::toQ(printing ? clGreen : Color);
    const QColor fill = Canvas::toQ(printing ? clWhite : BGColor);
    QPainter &painter = c.painter();

    // This copy of the world lies Shift degrees further west: its x are
    // measured from a west edge Shift degrees further east.
    const double kx = E.PxPerDegLon, ky = E.PxPerDegLat, west = E.MaxLon - Shift, north = E.MaxLat;
    const double x0 = -ClipMargin, y0 = -ClipMargin;
    const double x1 = Carta.ViewWidth() + ClipMargin, y1 = Carta.ViewHeight() + ClipMargin;
    const double boxMinLon = Unwrap ? m_shortMinLon : MinLon, boxMaxLon = Unwrap ? m_shortMaxLon : MaxLon;
    // The points' longitudes, taken the short way for an island across 180.
    auto forPoints = [&](auto &&put) {
        if (!Unwrap) {
            for (const TGeoPoint &p : Points)
                put(double(p.Lon), double(p.Lat));
            return;
        }
        double lon = Points.front().Lon;
        for (const TGeoPoint &p : Points) {
            lon = LonNear(p.Lon, lon);
            put(lon, double(p.Lat));
        }
    };
    // The box in pixels: one pixel, or wholly inside (no clipping), or neither.
    const double bx0 = (west - boxMaxLon) * kx, bx1 = (west - boxMinLon) * kx;
    const double by0 = (north - MaxLat) * ky, by1 = (north - MinLat) * ky;
    // Land that reaches a pole has edges that are not shore (below): it is
    // filled and outlined apart, as a clipped polygon is.
    const bool inside = !m_atPole && bx0 >= x0 && bx1 <= x1 && by0 >= y0 && by1 <= y1;
    if (inside && std::nearbyint(bx0) == std::nearbyint(bx1) && std::nearbyint(by0) == std::nearbyint(by1)) {
        if (painter.compositionMode() != QPainter::CompositionMode_SourceOver)
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.fillRect(QRect(int(std::nearbyint(bx0)), int(std::nearbyint(by0)), 1, 1), pen);
        return;
    }

    // Scratch buffers shared by every polygon drawn on this thread.
    thread_local std::vector<QPoint> pixels;
    thread_local std::vector<PtF> work, tmp, outline;
    thread_local std::vector<std::uint32_t> from; // work's points: their indexes in Points
    pixels.clear();
    if (inside) {
        pixels.reserve(std::min<std::size_t>(Points.size(), 1u << 16));
        forPoints([&](double lon, double lat) {
            PushPixel(pixels, int(std::nearbyint((west - lon) * kx)), int(std::nearbyint((north - lat) * ky)));
        });
    } else {
        work.clear();
        from.clear();
        // A run of points that lie beyond the same side edge (left or
        // right), or on the same pixel, keeps only its first and last point:
        // the edges between them add nothing to the clipped polygon or to its
        // outline (they lie beyond that edge, or within that pixel), and
        // neither does the edge that joins the two. Land far wider than the
        // view (a continent, or its copy a turn away that only reaches in at
        // one side), or of many points to the pixel, then costs little more
        // than a look at each point.
        std::size_t runStart = 0;
        // The run's key: (-1 or 1, INT_MIN) beyond the left or right edge,
        // else the pixel (rows far off stay integers).
        QPoint runKey(0, INT_MIN);
        std::uint32_t index = 0;
        forPoints([&](double lon, double lat) {
            const PtF q{(west - lon) * kx, (north - lat) * ky};
            const QPoint key = q.x < x0   ? QPoint(-1, INT_MIN)
                               : q.x > x1 ? QPoint(1, INT_MIN)
                                          : QPoint(int(std::nearbyint(q.x)),
                                                   int(std::nearbyint(std::clamp(q.y, -1e9, 1e9))));
            if (key == runKey && work.size() - runStart >= 2) {
                work.back() = q;
                from.back() = index++;
                return;
            }
            if (key != runKey) {
                runStart = work.size();
                runKey = key;
            }
            work.push_back(q);
            from.push_back(index++);
        });
        outline = work;
        ClipPolygon(work, tmp, x0, y0, x1, y1);
        for (const PtF &p : work)
            PushPixel(pixels, int(std::nearbyint(p.x)), int(std::nearbyint(p.y)));
    }
    if (pixels.size() > 1 && pixels.front() == pixels.back())
        pixels.pop_back();
    if (pixels.empty())
        return;

    c.penMode = PenMode::Copy;
    c.penStyle = PenStyle::Solid;
    if (pixels.size() >= 3 && !inside) {
        // Clipping adds edges along the view's border. They are filled but
        // not outlined: only the polygon's own edges are shore.
        if (BrushSolid) {
            PreparePainter(painter, pen, 1, fill, true);
            painter.setPen(Qt::NoPen);
            painter.drawPolygon(pixels.data(), int(pixels.size()), Qt::OddEvenFill);
        }
        PreparePainter(painter, pen, std::max(1, c.penWidth), fill, false);
        // No coast reaches a pole: land does so only where a chart of the
        // whole world closed it round the pole (Antarctica, cut at 180), and
        // the edges along the pole and along the meridian down to it are no
        // shore line. Each copy of such land meets the next along that
        // meridian, so the land runs on across 180 without a line.
        const std::size_t n = Points.size();
        OutlineClipped(painter, outline, x0, y0, x1, y1, [&](std::size_t i) {
            const std::uint32_t a = from[i];
            return !m_atPole || (!AtPole(Points[a]) && !AtPole(Points[(a + 1) % n]));
        });
    } else if (pixels.size() >= 3) {
        PreparePainter(painter, pen, std::max(1, c.penWidth), fill, BrushSolid);
        painter.drawPolygon(pixels.data(), int(pixels.size()), Qt::OddEvenFill);
    } else {
        // A polygon of a pixel or two still shows.
        PreparePainter(painter, pen, 1, fill, false);
        painter.drawLine(pixels.front(), pixels.back());
        painter.fillRect(QRect(pixels.back(), QSize(1, 1)), pen);
    }
}

// ---- TChtPoliPoints ----

void TChtPoliPoints::AddPoint(const std::string &PName, double Lat, double Lon, TDateTime)
{
    ExtendBounds(Lat, Lon);
    TChtPoint p;
    p.Lat = float(Lat);
    p.Lon = float(Lon);
    p.SetName(PName);
    Points.push_back(std::move(p));
}

void TChtPoliPoints::DeletePoint(int I)
{
    if (I >= 0 && std::size_t(I) < Points.size())
        Points.erase(Points.begin() + I);
}

int TChtPoliPoints::NearestPoint(int X, int Y) const
{
    int best = -1, bestDist = 6;
    for (std::size_t i = 0; i < Points.size(); ++i) {
        const int d = Points[i].PixelDistance(X, Y);
        if (d < bestDist) {
            bestDist = d;
            best = int(i);
        }
    }
    return best;
}

void TChtPoliPoints::ShortWayLons(std::vector<double> &Lons, double &MinLon_, double &MaxLon_) const
{
    Lons.clear();
    Lons.reserve(Points.size());
    for (const TChtPoint &p : Points)
        Lons.push_back(Lons.empty() ? double(p.Lon) : LonNear(p.Lon, Lons.back()));
    MinLon_ = MaxLon_ = Lons.empty() ? 0 : Lons.front();
    for (double lon : Lons) {
        MinLon_ = std::min(MinLon_, lon);
        MaxLon_ = std::max(MaxLon_, lon);
    }
}

TLonBox TChtPoliPoints::DrawnLonBox() const
{
    thread_local std::vector<double> lons;
    TLonBox box;
    ShortWayLons(lons, box.East, box.West);
    return box;
}

bool TChtPoliPoints::IsVisible(const TEscalaCarta &E) const { return !Points.empty() && TChtObject::IsVisible(E); }

void TChtPoliPoints::WritePoints(std::string &Out) const
{
    for (const TChtPoint &p : Points)
        Out += p.GetDescription(false) + "\n";
}

// ---- TChtRoute ----

namespace {

// Draws the segment between two pixel positions given in double, clipped to
// the view first, continuing the pen's line when it starts where the pen
// stands. Returns whether the pen now stands at the segment's true end.
bool DrawClippedSegment(TChartSurface &Carta, double ax, double ay, double bx, double by, bool joined)
{
    const double ex = bx, ey = by;
    if (!ClipSegment(ax, ay, bx, by, -ClipMargin, -ClipMargin, Carta.ViewWidth() + ClipMargin,
                     Carta.ViewHeight() + ClipMargin))
        return false;
    Canvas &c = Carta.DrawCanvas();
    const QPoint a(int(std::nearbyint(ax)), int(std::nearbyint(ay)));
    if (!joined || c.PenPos() != a)
        c.MoveTo(a.x(), a.y());
    c.LineTo(int(std::nearbyint(bx)), int(std::nearbyint(by)));
    return bx == ex && by == ey;
}

} // namespace

void TChtRoute::SetAttribute(const std::string &Key, const std::string &Value)
{
    if (Key == "color")
        Color = TryStrToInt(Value).value_or(DefaultRouteColor);
    else if (Key == "visible")
        Visible = !Value.empty() && (Value[0] == 't' || Value[0] == 'T');
}

void TChtRoute::WriteAttributes(std::string &Out) const
{
    Out += "A;Color=" + ColorToHex(Color) + "\n";
    Out += std::string("A;Visible=") + (Visible ? "TRUE" : "FALSE") + "\n";
}

std::string TChtRoute::GetDescription() const { return "O;Route;" + FieldText(Name); }

void TChtRoute::Draw(TChartSurface &Carta, bool Recalc)
{
    if (!Visible || !IsVisible(Carta.Escala()))
        return;
    DrawPolyline(Carta, Recalc);
}

void TChtRoute::DrawPolyline(TChartSurface &Carta, bool Recalc)
{
    const TEscalaCarta &E = Carta.Escala();
    Canvas &c = Carta.DrawCanvas();
    c.penMode = PenMode::Copy;
    c.penStyle = PenStyle::Solid;
    c.penColor = Color;
    if (Recalc)
        for (TChtPoint &p : Points)
            p.CalcPixel(E);
    // A leg across 180 degrees goes the short way, not round the world.
    thread_local std::vector<double> lons;
    double lo, hi;
    ShortWayLons(lons, lo, hi);
    E.ForEachCopy(lo, hi, [&](double shift) {
        double px = 0, py = 0;
        bool joined = false; // the pen stands at the previous point's pixel
        for (std::size_t i = 0; i < Points.size(); ++i) {
            double x, y;
            E.LatLonToXYF(x, y, lons[i] + shift, Points[i].Lat);
            if (i > 0)
                joined = DrawClippedSegment(Carta, px, py, x, y, joined);
            px = x;
            py = y;
        }
    });
}

// ---- TChtTrack ----

void TChtTrack::AddPoint(const std::string &PName, double Lat, double Lon, TDateTime Time)
{
    ExtendBounds(Lat, Lon);
    TChtPoint p;
    p.Lat = float(Lat);
    p.Lon = float(Lon);
    p.SetName(PName);
    p.Time = Time;
    Points.push_back(std::move(p));
    LastDrawn = std::int32_t(Points.size() - 1);
}

void TChtTrack::SetAttribute(const std::string &Key, const std::string &Value)
{
    if (Key == "gpstrack" && LowerAscii(Value) == "true")
        IsGpsTrack = true;
    else
        TChtRoute::SetAttribute(Key, Value);
}

void TChtTrack::WriteAttributes(std::string &Out) const
{
    if (IsGpsTrack)
        Out += "A;GpsTrack=TRUE\n";
    TChtRoute::WriteAttributes(Out);
}

std::string TChtTrack::GetDescription() const { return "O;Track;" + FieldText(Name); }

void TChtTrack::WritePoints(std::string &Out) const
{
    for (const TChtPoint &p : Points)
        Out += p.GetDescription(true) + "\n";
}

void TChtTrack::Draw(TChartSurface &Carta, bool Recalc)
{
    if (TrackTime == 0)
        TChtRoute::Draw(Carta, Recalc);
    else if (Visible && IsVisible(Carta.Escala()))
        DrawReplay(Carta, Recalc);
}

void TChtTrack::DrawReplay(TChartSurface &Carta, bool Recalc)
{
    const int n = int(Points.size());
    if (n == 0)
        return;
    const TEscalaCarta &E = Carta.Escala();
    // Pixels in double, like every other line: the clamped X, Y of the points
    // (kept for hit tests) would bend a leg that runs far beyond the view.
    // Legs across 180 degrees go the short way; each copy of the world that
    // the view shows gets the same replay (its pixels Shift degrees west).
    thread_local std::vector<double> lons;
    double lo, hi;
    ShortWayLons(lons, lo, hi);
    std::vector<PtF> px(static_cast<std::size_t>(n));
    // 1. The last point reached at TrackTime.
    int L = 0;
    for (int i = 0; i < n; ++i) {
        if (Recalc)
            Points[i].CalcPixel(E);
        E.LatLonToXYF(px[i].x, px[i].y, lons[i], Points[i].Lat);
        if (Points[i].Time <= TrackTime)
            L = i;
    }
    std::vector<double> shifts;
    E.ForEachCopy(lo, hi, [&](double shift) { shifts.push_back(shift * E.PxPerDegLon); });
    // On paper nothing is erased and the replay state stays as it was.
    const bool erase = !Carta.Printing();
    auto eraseSegmentsEndingAt = [&](int from, int to) {
        for (double dx : shifts)
            for (int k = std::max(from, 1); k <= to && k < n; ++k) {
                double ax = px[k - 1].x - dx, ay = px[k - 1].y, bx = px[k].x - dx, by = px[k].y;
                if (ClipSegment(ax, ay, bx, by, -ClipMargin, -ClipMargin, Carta.ViewWidth() + ClipMargin,
                                Carta.ViewHeight() + ClipMargin))
                    Carta.EraseTrackSegment(int(std::nearbyint(ax)), int(std::nearbyint(ay)),
                                            int(std::nearbyint(bx)), int(std::nearbyint(by)));
            }
    };
    // 2. The tail start.
    int F = 0;
    if (NumPontos > 0) {
        F = L - NumPontos;
        if (erase) {
            if (F < FirstDrawn) {
                FirstDrawn = 0;
            } else if (F > FirstDrawn) {
                if (FirstDrawn > 0)
                    eraseSegmentsEndingAt(FirstDrawn, F);
                FirstDrawn = F;
            }
        }
    }
    // 3. Segments beyond the head that an earlier, later replay time drew.
    const int Eh = std::min(L + 1, n - 1);
    if (erase) {
        if (LastDrawn >= Eh && Eh > 0 && LastDrawn < n)
            eraseSegmentsEndingAt(Eh, LastDrawn);
        LastDrawn = Eh;
    }
    // 4. The polyline up to the interpolated head.
    Canvas &c = Carta.DrawCanvas();
    c.penMode = PenMode::Copy;
    c.penStyle = PenStyle::Solid;
    c.penColor = Color;
    c.penWidth = 1;
    const int start = NumPontos > 0 ? std::max(F, 0) : 0;
    if (Points[start].Time > TrackTime)
        return; // not under way yet
    for (double dx : shifts) {
        bool joined = false;
        for (int i = start + 1; i < n; ++i) {
            const PtF a{px[i - 1].x - dx, px[i - 1].y}, b{px[i].x - dx, px[i].y};
            if (Points[i].Time > TrackTime) {
                const TDateTime tq = Points[i - 1].Time, tp = Points[i].Time;
                if (tp > tq) {
                    const double f = (TrackTime - tq) / (tp - tq);
                    // Rounded like every other end, not truncated: a float point's
                    // pixel a hair short of a whole one would lose the last pixel.
                    if (std::fabs(f) <= 1)
                        DrawClippedSegment(Carta, a.x, a.y, a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), joined);
                }
                break;
            }
            joined = DrawClippedSegment(Carta, a.x, a.y, b.x, b.y, joined);
        }
    }
}

} // namespace bsv
