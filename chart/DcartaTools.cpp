// The interactive side of the chart view: the mouse tools, hit tests, route
// and track editing, track replay and the GPS entry points.
#include "astro/Trigonom.h"
#include "base/Errors.h"
#include "base/NumText.h"
#include "chart/Dcarta.h"
#include "chart/extbrow.h"
#include "chart/fEdCObj.h"
#include "controls/hintlike.h"
#include "widgets/Command.h"
#include "widgets/Prompter.h"
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

namespace bsv {

// Takes the vessel marker off the view for the lifetime of the guard and puts
// it back (saving afresh) after: whatever is drawn meanwhile under the marker
// stays, instead of being cut by an old save-under later.
class MarkerOff {
public:
    // The guard acts only when the marker is visible and holds a save-under. Otherwise the
    // constructor restores nothing and the destructor draws nothing, so a hidden marker stays
    // hidden.
    explicit MarkerOff(TLogCarta &v) : m_v(v), m_on(v.Marker->Visible && !v.Marker->SavedArea().isNull())
    {
        if (m_on)
            m_v.Marker->RestoreBackground();
    }
    // Draw with false puts the marker back over the pixels as they now stand, so its new
    // save-under holds whatever was drawn while the guard lived.
    ~MarkerOff()
    {
        if (m_on)
            m_v.Marker->Draw(m_v, false);
    }

private:
    TLogCarta &m_v;
    // Decided once, at construction, so the destructor puts back only a marker that the
    // constructor took off.
    bool m_on;
};

// The inner scope ends the guard before EndDraw. The marker is therefore back on the image before
// drawing ends and the widget is updated.
void TLogCarta::DrawOverMarker(const std::function<void()> &Draw)
{
    {
        MarkerOff off(*this);
        Draw();
    }
    EndDraw();
    // During paintEvent the image is about to be copied anyway; calling update() there would only
    // queue a second repaint.
    if (!m_inPaint) // an overlay drawn during a repaint shows with it
        update();
}

namespace {

const char *const RoutePrompt = "Enter Name for new route or Cancel to drop";
const char *const TrackPrompt = "Enter Name for new Track or Cancel to drop";

// Compares pointers only and casts without checking the type, so callers pass the list that holds
// objects of type T.
template <class T>
T *FindIn(TObjList &list, const TChtObject *obj)
{
    for (auto &o : list)
        if (o.get() == obj)
            return static_cast<T *>(o.get());
    return nullptr;
}

// Returns the stem with the smallest unused number from 1 up. For example, with "Route1" and
// "Route3" listed, it returns "Route2". The list is finite, so the loop always ends.
std::string NewName(const TObjList &list, const char *stem)
{
    for (int n = 1;; ++n) {
        const std::string name = stem + std::to_string(n);
        const bool used =
            std::any_of(list.begin(), list.end(), [&](const auto &o) { return o->Name == name; });
        if (!used)
            return name;
    }
}

} // namespace

// ---- tool choice ----

void TLogCarta::SetFerramenta(TTipoFerramentaCarta Tool)
{
    // Choosing the tool already in use changes nothing: the band, the cursor and the labels stay
    // as they are.
    if (Tool == m_tool)
        return;
    const TTipoFerramentaCarta old = m_tool;
    // The band is erased by drawing it again, which must happen before the tool or the band state
    // changes.
    EraseBand();
    RubberActive = false;
    m_tool = Tool;
    switch (Tool) {
    case fcZoom: setCursor(ZoomCursor()); break;
    case fcMeasure: setCursor(MeasureCursor()); break;
    case fcRoute:
    case fcTrack: setCursor(Qt::CrossCursor); break;
    default: setCursor(Qt::ArrowCursor); break;
    }
    EndDraw();
    if (Tool == fcMeasure)
        MeasureHint->SetVisible(true);
    else
        HideHint(MeasureHint);
    // The band resumes from the last point of the current route or track, so the next click links
    // to it. With no points, no band is started.
    if (Tool == fcRoute && m_currentRoute->PointCount() > 0)
        StartBandFrom(*m_currentRoute);
    else if (Tool == fcTrack && m_currentTrack->PointCount() > 0)
        StartBandFrom(*m_currentTrack);
    // Leaving a route or track tool marks the image out of date, so the next redraw draws it
    // whole.
    if (old == fcRoute || old == fcTrack)
        Invalidate();
    // Shows the erased band, the new band and the label changes at once.
    Flush();
}

// ---- the rubber band ----

void TLogCarta::DrawStartCross()
{
    Canvas &c = DrawCanvas();
    c.penMode = PenMode::Xor;
    c.penStyle = PenStyle::Solid;
    c.penColor = clYellow;
    c.penWidth = 1;
    // Xor mode makes the cross its own eraser: drawing it twice at the same start leaves the
    // pixels as they were. Each arm spans from 3 pixels before the start to 4 after.
    c.Line(StartX - 3, StartY, StartX + 4, StartY);
    c.Line(StartX, StartY - 3, StartX, StartY + 4);
    c.penMode = PenMode::Copy;
}

void TLogCarta::DrawRubberLine(int X2, int Y2)
{
    Canvas &c = DrawCanvas();
    // Not mode inverts the pixels under the line, so drawing the same line twice restores them; no
    // pen colour is needed.
    c.penMode = PenMode::Not;
    c.penStyle = PenStyle::Solid;
    c.penWidth = 1;
    c.Line(StartX, StartY, X2, Y2);
    c.penMode = PenMode::Copy;
    // The end of the line just drawn is kept so that EraseBand, or the next mouse move, can draw
    // exactly that line again to remove it.
    EndX = X2;
    EndY = Y2;
}

// Callers set StartLon and StartLat first; this sets the pixel ends and draws the cross with a
// zero-length line under the marker guard.
void TLogCarta::StartBand(int X, int Y)
{
    MarkerOff off(*this);
    StartX = EndX = X;
    StartY = EndY = Y;
    RubberActive = true;
    DrawStartCross();
    DrawRubberLine(X, Y);
    RubberDrawn = true;
}

void TLogCarta::StartBandFrom(TChtPoliPoints &Obj)
{
    TChtPoint *p = Obj.LastPoint();
    if (!p)
        return;
    // The point's pixel is recomputed for the current scale, since it may date from another view.
    p->CalcPixel(*m_escala);
    StartLon = p->Lon;
    StartLat = p->Lat;
    StartBand(p->X, p->Y);
}

// Draws the last line and then the cross again; both invert themselves, so the image returns to
// what lay under the band. It does nothing when no band is drawn.
void TLogCarta::EraseBand()
{
    if (!RubberDrawn)
        return;
    MarkerOff off(*this);
    DrawRubberLine(EndX, EndY);
    DrawStartCross();
    RubberDrawn = false;
}

// ---- mouse ----

void TLogCarta::mousePressEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    runCommand(this, [&] { MouseDown(e->button(), e->modifiers(), p.x(), p.y()); });
}

void TLogCarta::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    runCommand(this, [&] { MouseMove(e->modifiers(), p.x(), p.y()); });
}

void TLogCarta::mouseReleaseEvent(QMouseEvent *)
{
    runCommand(this, [&] { MouseUp(); });
}

void TLogCarta::ClickPosition(int X, int Y, double &Lon, double &Lat)
{
    // A wide view shows past the date line and, near a pole, past the pole.
    // What a click places (a point, a mark, the centre) is a position on
    // the globe: the same meridian within +-180 (as XYToLatLon gives it),
    // the pole itself at most. So clicks at the edges of wide views cannot
    // carry a centre off without bound, and every position the program
    // saves reads again.
    XYToLatLon(X, Y, Lon, Lat);
    // XYToLatLon already keeps the longitude within +-180; only the latitude needs clamping. For
    // example, a click drawn at 93 N places 90 N.
    Lat = std::clamp(Lat, -90.0, 90.0);
}

void TLogCarta::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)
{
    // Draw on an up-to-date image: a pending full redraw would wipe the band.
    Image();
    double lon, lat;
    // The measure tool uses this raw position, clamped or not, while placing tools call
    // ClickPosition.
    XYToLatLon(X, Y, lon, lat);
    switch (m_tool) {
    case fcZoom: {
        // Shift or the right button zooms out; any other click zooms in.
        const bool out = (Shift & Qt::ShiftModifier) || Button == Qt::RightButton;
        // Only when the zoom step took effect is the view centred on the click at the new span,
        // redrawn and the scale change reported.
        if (out ? m_escala->ZoomOut() : m_escala->ZoomIn()) {
            ClickPosition(X, Y, lon, lat);
            m_escala->SetView(lon, lat, m_escala->LonSpan);
            Redraw(true, true);
            ChangedScale();
        }
        break;
    }
    case fcMeasure:
        EraseBand();
        StartLon = lon;
        StartLat = lat;
        StartBand(X, Y);
        Flush();
        break;
    case fcRoute: ClickPoliPoint(false, Button, X, Y); break;
    case fcTrack: ClickPoliPoint(true, Button, X, Y); break;
    case fcObjects: ClickObjects(X, Y); break;
    case fcPointName: {
        const TChartHit hit = ObjectAt(X, Y);
        auto *mark = dynamic_cast<TChtURLObject *>(hit.Object);
        // Only the link mark itself opens its URL; a hit on one of its named points, or a mark
        // without a URL, does nothing.
        if (mark && !hit.IsPoint() && !mark->URL.empty())
            OpenURLInBrowser(mark->URL, true);
        break;
    }
    }
}

void TLogCarta::ClickPoliPoint(bool IsTrack, Qt::MouseButton Button, int X, int Y)
{
    // The band is erased and shown before FinishRoute or FinishTrack, because those clear
    // RubberDrawn without erasing what is on the image.
    if (Button == Qt::RightButton) {
        EraseBand();
        Flush();
        if (IsTrack)
            FinishTrack();
        else
            FinishRoute();
        return;
    }
    if (Button != Qt::LeftButton)
        return;
    double lon, lat;
    ClickPosition(X, Y, lon, lat);
    // One pointer serves both cases, as a TChtTrack converts to a TChtRoute.
    TChtRoute *obj = IsTrack ? m_currentTrack : m_currentRoute;
    // Track points are stamped by Clock; route points carry time 0. AddPoint takes the latitude
    // first.
    obj->AddPoint("", lat, lon, IsTrack ? Clock() : 0);
    // Only a listed route or track marks the desktop changed. An unlisted one becomes part of the
    // desktop when FinishRoute or FinishTrack lists it.
    if (IsTrack && IsListedTrack(obj)) {
        TracksChanged = true;
        if (OnTrackChanged)
            OnTrackChanged(obj);
    } else if (!IsTrack && IsListedRoute(obj)) {
        RoutesChanged = true;
        if (OnRouteChanged)
            OnRouteChanged(obj);
    }
    // The old band goes first, the object is drawn with its new point, and a new band starts at
    // the click, all under one marker guard.
    DrawOverMarker([&] {
        EraseBand();
        obj->Draw(*this, true);
        StartLon = lon;
        StartLat = lat;
        StartBand(X, Y);
    });
}

void TLogCarta::ClickObjects(int X, int Y)
{
    const TChartHit hit = ObjectAt(X, Y);
    // A click on an existing link mark (not on one of its points) edits it; any other click
    // creates a new mark at the click.
    if (auto *mark = dynamic_cast<TChtURLObject *>(hit.Object); mark && !hit.IsPoint()) {
        if (EditURLObject(this, *mark)) {
            ObjectsChanged = true;
            DrawOverMarker([&] { mark->Draw(*this, true); });
            Invalidate(); // the old symbol and name go
        }
        return;
    }
    double lon, lat;
    ClickPosition(X, Y, lon, lat);
    // The position mark shows where the new mark will go while its editor is open. The Invalidate
    // below removes it whether the edit is kept or cancelled.
    DrawOverMarker([&] { DrawPositionMark(lon, lat); });
    auto mark = std::make_unique<TChtURLObject>("", lat, lon, 0.1, "Untitled", "HAND");
    // A cancelled mark is never listed and is freed when mark goes out of scope.
    if (EditURLObject(this, *mark)) {
        DrawOverMarker([&] { mark->Draw(*this, true); });
        Objects.push_back(std::move(mark));
        ObjectsChanged = true;
    }
    Invalidate();
}

QString TLogCarta::PositionText(double Lon, double Lat) const
{
    // The latitude is written first, then the longitude, each with its hemisphere letters.
    return QString::fromStdString(AngleToStrDM2(Lat, "NS") + " " + AngleToStrDM2(Lon, "WE"));
}

void TLogCarta::HideHint(THintLike *Hint)
{
    EndDraw();
    Hint->SetVisible(false);
}

void TLogCarta::PlaceMeasureHint(const QString &Text, int X, int Y, bool Inside)
{
    EndDraw();
    THintLike &h = *MeasureHint;
    // Outside the view the label hides but still takes the text, so its caption stays current.
    if (!Inside) {
        h.SetVisible(false);
        h.SetCaption(Text);
        return;
    }
    // The label measures its text only while it shows: show it first.
    h.SetCaption(Text);
    h.SetVisible(true);
    const int w = h.Width(), ht = h.Height();
    // The label goes right of the cursor unless it would pass the right edge. For example, with a
    // width of 800, w 100 and X 720, 825 is not below 800, so left is 615.
    const int left = X + w + 5 < width() ? X + 5 : X - w - 5;
    int top = Y - ht - 5;
    // The label goes above the cursor, or below it when above would leave the top.
    if (top < 0)
        top = Y + 5;
    h.MoveTo(left, top);
}

void TLogCarta::MouseMove(Qt::KeyboardModifiers Shift, int X, int Y)
{
    // Hit tests and the band need an up-to-date image and pixel positions.
    Image();
    bool inside = false;
    if (m_tool == fcMeasure) {
        // Edge pixels count as outside: X and Y must be strictly between 0 and the size.
        inside = X > 0 && X < width() && Y > 0 && Y < height();
        if (RubberActive)
            HideHint(MeasureHint);
    }
    double lon = 0, lat = 0;
    if (RubberActive) {
        // Shift snaps the band to horizontal, vertical or diagonal by the slope ratio r. With dx
        // 10 and dy 3, r is 0.3, so Y becomes StartY. With dx 10 and dy -8, r is 0.8 and dx > dy,
        // so Y becomes StartY - 10. X == StartX is skipped, which avoids dividing by zero.
        if ((Shift & Qt::ShiftModifier) && X != StartX) {
            const int dx = X - StartX, dy = Y - StartY;
            const double r = std::fabs(double(dy) / dx);
            auto sign = [](int v) { return v <= 0 ? -1 : 1; };
            if (r < 0.58)
                Y = StartY;
            else if (r >= 1.73)
                X = StartX;
            else if (dx > dy)
                Y = StartY + sign(dy) * std::abs(dx);
            else
                X = StartX + sign(dx) * std::abs(dy);
        }
        XYToLatLon(X, Y, lon, lat);
        // Drawing the previous line again removes it. When the band is not yet drawn, the cross
        // goes on first, then the line to the (possibly snapped) cursor.
        DrawOverMarker([&] {
            if (RubberDrawn) {
                DrawRubberLine(EndX, EndY);
            } else {
                DrawStartCross();
                RubberDrawn = true;
            }
            DrawRubberLine(X, Y);
        });
    }
    QString text;
    if (m_tool == fcMeasure) {
        if (RubberActive) {
            double course = 0, dist = 0;
            int status = 0;
            // Course and range are taken along the great circle from the band's start to the
            // cursor. If the status is not 0, no text is set here.
            GreatCircle(StartLat, StartLon, lat, lon, course, dist, status);
            if (status == 0)
                text = QString::fromStdString("COG=" + FormatFixed(course, 0, 3) + DegreeSign + "  Rng=" +
                                              FormatFixed(dist, 2, 6) + " NM");
        } else {
            double clon, clat;
            XYToLatLon(X, Y, clon, clat);
            text = PositionText(clon, clat);
        }
        PlaceMeasureHint(text, X, Y, inside);
    }
    if (m_tool == fcPointName)
        ShowName(X, Y);
    // The message carries the measure text when there is one, else the cursor's position.
    if (OnChartMessage) {
        if (text.isEmpty()) {
            double clon, clat;
            XYToLatLon(X, Y, clon, clat);
            text = PositionText(clon, clat);
        }
        OnChartMessage(this, text);
    }
}

void TLogCarta::ShowName(int X, int Y)
{
    // Any earlier name label is hidden first, so a move onto empty chart leaves no stale label.
    HideHint(NameHint);
    const TChartHit hit = ObjectAt(X, Y);
    if (!hit) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    auto *mark = dynamic_cast<TChtURLObject *>(hit.Object);
    // The pointing hand marks exactly the hits that a click of this tool opens in MouseDown.
    setCursor(mark && !hit.IsPoint() && !mark->URL.empty() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const std::string text = hit.Text();
    if (text.empty())
        return;
    auto *route = dynamic_cast<TChtRoute *>(hit.Object);
    // A route or track itself shows its name in its colour; points and other objects show theirs
    // in aqua.
    NameHint->SetForeColor(route && !hit.IsPoint() ? route->Color : clAqua);
    NameHint->SetCaption(QString::fromStdString(text));
    NameHint->SetVisible(true);
    NameHint->MoveTo(X + 10, Y + 2);
}

void TLogCarta::MouseUp()
{
    // Only the measure band ends on release; the route and track bands stay to follow the next
    // click.
    if (m_tool != fcMeasure || !RubberActive)
        return;
    HideHint(MeasureHint);
    EraseBand();
    RubberActive = false;
    Flush();
}

// ---- hit test ----

TChartHit TLogCarta::ObjectAt(int X, int Y)
{
    if (TChartHit h = ObjectAtPixel(X, Y))
        return h;
    // Objects keep the pixels of their copies nearest the view's centre
    // (ViewLon), within half a turn of it. A click on another copy of the
    // world is tried again whole turns away, where the same spot lies in the
    // copy nearest the centre (up to the widest hit test, 10 pixels, beyond
    // half a turn).
    const TEscalaCarta &E = *m_escala;
    // A zero or undefined scale cannot map pixels to longitudes, so there is no hit.
    if (!(E.PxPerDegLon > 0))
        return {};
    // The longitude of the clicked column, counted west from MaxLon, and the 10-pixel reach in
    // degrees. For example, at 4 pixels per degree the reach is 2.5 degrees.
    const double lon = E.MaxLon - X / E.PxPerDegLon, reach = 10 / E.PxPerDegLon;
    TChartHit found;
    E.ForEachCopyNearCentre(lon, reach, [&](double shift) {
        // Shift 0 is the direct test already made, and the first copy that finds something wins.
        if (shift != 0 && !found)
            found = ObjectAtPixel(int(std::lround(X - shift * E.PxPerDegLon)), Y);
    });
    return found;
}

TChartHit TLogCarta::ObjectAtPixel(int X, int Y)
{
    // Precedence is link marks, then visible routes, then visible tracks, then chart objects; the
    // first match returns.
    for (auto &o : Objects)
        if (o->Distance(X, Y) <= 10)
            return {o.get(), -1};
    auto nearIn = [&](TObjList &list) -> TChartHit {
        for (auto &o : list) {
            // Tracks are tested through the same route interface.
            auto *r = static_cast<TChtRoute *>(o.get());
            if (!r->Visible || !r->IsVisible(*m_escala))
                continue;
            const int i = r->NearestPoint(X, Y);
            // A point with a name is returned as that point; a point without a name counts as a
            // hit on the whole route or track.
            if (i >= 0)
                return {r, r->GetPoint(i).Name.empty() ? -1 : i};
        }
        return {};
    };
    if (TChartHit h = nearIn(Routes))
        return h;
    if (TChartHit h = nearIn(Tracks))
        return h;
    if (!ChartObjects)
        return {};
    TChtObject *best = nullptr;
    // Among chart objects, a named polygon point nearby wins at once. Otherwise the object whose
    // centre is nearest, by the sum of the x and y distances, wins if that sum is under 10 pixels.
    int bestDist = 10;
    for (auto &o : *ChartObjects) {
        if (!o->IsVisible(*m_escala))
            continue;
        if (auto *pg = dynamic_cast<TChtPolygon *>(o.get())) {
            const int i = pg->NamedPointNear(*m_escala, X, Y);
            if (i >= 0)
                return {pg, i};
        }
        int cx, cy;
        o->CenterPixel(*m_escala, cx, cy);
        const long d = std::labs(long(cx) - X) + std::labs(long(cy) - Y);
        if (d < bestDist) {
            bestDist = int(d);
            best = o.get();
        }
    }
    return {best, -1};
}

// ---- routes and tracks ----

bool TLogCarta::IsListedRoute(const TChtObject *Route) const
{
    // const_cast only lets the const query reuse FindIn; the list is not changed.
    return FindIn<TChtRoute>(const_cast<TObjList &>(Routes), Route) != nullptr;
}

bool TLogCarta::IsListedTrack(const TChtObject *Track) const
{
    return FindIn<TChtTrack>(const_cast<TObjList &>(Tracks), Track) != nullptr;
}

std::string TLogCarta::NewRouteName() const { return NewName(Routes, "Route"); }

std::string TLogCarta::NewTrackName() const { return NewName(Tracks, "Track"); }

void TLogCarta::ResetCurrentRoute()
{
    // Assigning frees any earlier unlisted route, so its points are lost; afterwards the current
    // route is never null.
    m_unlistedRoute = std::make_unique<TChtRoute>();
    m_unlistedRoute->Name = NewRouteName();
    m_currentRoute = m_unlistedRoute.get();
}

void TLogCarta::ResetCurrentTrack()
{
    m_unlistedTrack = std::make_unique<TChtTrack>();
    m_unlistedTrack->Name = NewTrackName();
    // A new track takes the current replay time, like the listed ones.
    m_unlistedTrack->TrackTime = m_trackTime;
    m_currentTrack = m_unlistedTrack.get();
}

void TLogCarta::SetCurrentRoute(TChtRoute *Route)
{
    if (Route == m_currentRoute)
        return;
    // A listed route becomes current and any unlisted current route is freed.
    if (!IsListedRoute(Route))
        throw Error("invalid Route.");
    m_unlistedRoute.reset();
    m_currentRoute = Route;
}

void TLogCarta::SetCurrentTrack(TChtTrack *Track)
{
    if (Track == m_currentTrack)
        return;
    if (!IsListedTrack(Track))
        throw Error("invalid Track.");
    m_unlistedTrack.reset();
    m_currentTrack = Track;
}

void TLogCarta::FinishRoute()
{
    // Only an unlisted current route is offered for listing, and only if it has points. Cancelling
    // the prompt drops it; an empty one is dropped without asking.
    if (m_unlistedRoute) {
        if (m_unlistedRoute->PointCount() > 0) {
            const auto name = prompter().InputBox(this, "Edit", RoutePrompt,
                                                  QString::fromStdString(m_unlistedRoute->Name));
            if (name) {
                m_unlistedRoute->Name = name->toStdString();
                // The raw pointer is taken before the move empties m_unlistedRoute.
                TChtRoute *r = m_unlistedRoute.get();
                Routes.push_back(std::move(m_unlistedRoute));
                RoutesChanged = true;
                if (OnRouteChanged)
                    OnRouteChanged(r);
            }
        }
        Invalidate();
    }
    // Afterwards there is always a new, empty, unlisted current route, even when the current one
    // was listed.
    ResetCurrentRoute();
    RubberActive = false;
    RubberDrawn = false;
}

void TLogCarta::FinishTrack()
{
    if (m_unlistedTrack) {
        if (m_unlistedTrack->PointCount() > 0) {
            const auto name = prompter().InputBox(this, "Edit", TrackPrompt,
                                                  QString::fromStdString(m_unlistedTrack->Name));
            if (name) {
                m_unlistedTrack->Name = name->toStdString();
                TChtTrack *t = m_unlistedTrack.get();
                Tracks.push_back(std::move(m_unlistedTrack));
                TracksChanged = true;
                if (OnTrackChanged)
                    OnTrackChanged(t);
            }
        }
        Invalidate();
    }
    ResetCurrentTrack();
    RubberActive = false;
    RubberDrawn = false;
}

void TLogCarta::SelectRoute(TChtRoute *Route)
{
    if (Route == m_currentRoute)
        return;
    if (!IsListedRoute(Route))
        throw Error("invalid Route.");
    // The question is asked only about unsaved points. Answering yes still goes through the name
    // prompt, and whatever remains unlisted is dropped by SetCurrentRoute.
    if (m_unlistedRoute && m_unlistedRoute->PointCount() > 0 &&
        prompter().Question(this, QString::fromStdString("Save current route before selecting " + Route->Name +
                                                         " ?")))
        FinishRoute();
    EraseBand();
    RubberActive = false;
    SetCurrentRoute(Route);
    // With the route tool active, the band continues from the selected route's last point.
    if (m_tool == fcRoute)
        StartBandFrom(*Route);
    Flush();
}

void TLogCarta::SelectTrack(TChtTrack *Track)
{
    if (Track == m_currentTrack)
        return;
    if (!IsListedTrack(Track))
        throw Error("invalid Track.");
    if (m_unlistedTrack && m_unlistedTrack->PointCount() > 0 &&
        prompter().Question(this, QString::fromStdString("Save current Track before selecting " + Track->Name +
                                                         " ?")))
        FinishTrack();
    EraseBand();
    RubberActive = false;
    SetCurrentTrack(Track);
    if (m_tool == fcTrack)
        StartBandFrom(*Track);
    Flush();
}

void TLogCarta::DeleteRoute(TChtRoute *Route)
{
    auto it = std::find_if(Routes.begin(), Routes.end(), [&](const auto &o) { return o.get() == Route; });
    // A route that is not listed, including an unlisted current one, is left alone.
    if (it == Routes.end())
        return;
    // The removed object lives until the function returns and is destroyed then.
    std::unique_ptr<TChtObject> gone = std::move(*it);
    Routes.erase(it);
    if (Route == m_currentRoute)
        ResetCurrentRoute();
    RoutesChanged = true;
}

void TLogCarta::DeleteTrack(TChtTrack *Track)
{
    auto it = std::find_if(Tracks.begin(), Tracks.end(), [&](const auto &o) { return o.get() == Track; });
    if (it == Tracks.end())
        return;
    std::unique_ptr<TChtObject> gone = std::move(*it);
    Tracks.erase(it);
    if (Track == m_currentTrack)
        ResetCurrentTrack();
    TracksChanged = true;
}

void TLogCarta::DeleteAllRoutes()
{
    const bool any = !Routes.empty();
    while (!Routes.empty())
        Routes.pop_back();
    // The current route is freed too, whether it was listed or not.
    ResetCurrentRoute();
    // The desktop counts as changed only if a listed route was removed.
    if (any)
        RoutesChanged = true;
    Invalidate();
}

void TLogCarta::DeleteAllTracks()
{
    const bool any = !Tracks.empty();
    while (!Tracks.empty())
        Tracks.pop_back();
    ResetCurrentTrack();
    if (any)
        TracksChanged = true;
    Invalidate();
}

void TLogCarta::AddTrackPoint(TChtTrack *Track, const std::string &Name, double Lat, double Lon, TDateTime Time)
{
    // The current track is accepted even while unlisted. Any other track must be listed, and null
    // is rejected.
    if (!Track || (Track != m_currentTrack && !IsListedTrack(Track)))
        throw Error("invalid Track.");
    Track->AddPoint(Name, Lat, Lon, Time);
    // This is set even for an unlisted current track.
    TracksChanged = true;
    if (OnTrackChanged)
        OnTrackChanged(Track);
    DrawOverMarker([&] { Track->Draw(*this, true); });
}

TChtTrack *TLogCarta::GpsTrack() const
{
    // Returns the first flagged track, or null when none is flagged.
    for (const auto &o : Tracks)
        if (auto *t = static_cast<TChtTrack *>(o.get()); t->IsGpsTrack)
            return t;
    return nullptr;
}

void TLogCarta::SetGpsTrack(TChtTrack *Track)
{
    for (auto &o : Tracks) {
        auto *t = static_cast<TChtTrack *>(o.get());
        const bool flag = t == Track;
        // Afterwards only the given track is flagged; null clears every flag. TracksChanged is set
        // only where a flag actually flips.
        if (t->IsGpsTrack != flag) {
            t->IsGpsTrack = flag;
            TracksChanged = true; // the flag is part of the desktop
        }
    }
    if (Track && OnTrackChanged)
        OnTrackChanged(Track);
}

// ---- replay ----

void TLogCarta::ForEachVisibleTrack(const std::function<void(TChtTrack &)> &f)
{
    for (auto &o : Tracks)
        if (auto *t = static_cast<TChtTrack *>(o.get()); t->Visible)
            f(*t);
}

void TLogCarta::SetTrackTime(TDateTime T)
{
    if (T == m_trackTime)
        return;
    m_trackTime = T;
    for (auto &o : Tracks)
        static_cast<TChtTrack *>(o.get())->TrackTime = T;
    // The current track may be unlisted, so it is set apart from the list.
    m_currentTrack->TrackTime = T;
    // Time 0 ends the replay: the base image is dropped and the next redraw shows the tracks
    // whole.
    if (T == 0) {
        // Back to whole tracks: the next redraw shows them.
        m_base = QImage();
        Invalidate();
        return;
    }
    // A missing or wrongly sized base, or an out-of-date image, calls for a full redraw in place
    // of a step; the pending recalculation is done in that redraw.
    if (m_base.isNull() || m_base.size() != m_image.size() || !m_valid) {
        // The replay starts: draw the view once without the tracks to
        // have the pixels that erased segments get back.
        Redraw(true, NeedsRecalc);
        NeedsRecalc = false;
        return;
    }
    DrawOverMarker([&] {
        ForEachVisibleTrack([&](TChtTrack &t) { t.Draw(*this, false); });
        for (auto &o : Objects)
            o->Draw(*this, false);
        // Erased segments took back the pixels from under the overlays too.
        if (OnDrawOverlays)
            OnDrawOverlays(this);
    });
}

void TLogCarta::SetNumPontosTracks(int N)
{
    // Only visible tracks take N.
    ForEachVisibleTrack([&](TChtTrack &t) { t.NumPontos = N; });
}

TDateTime TLogCarta::TrackTimeInicial() const
{
    TDateTime best = 0;
    const_cast<TLogCarta *>(this)->ForEachVisibleTrack([&](TChtTrack &t) {
        const TDateTime f = t.FirstTime();
        // A FirstTime of 0 counts as no time and is skipped; the result is the earliest time of
        // the visible tracks, or 0 if there is none.
        if (f != 0 && (best == 0 || f < best))
            best = f;
    });
    return best;
}

TDateTime TLogCarta::TrackTimeFinal() const
{
    TDateTime best = 0;
    const_cast<TLogCarta *>(this)->ForEachVisibleTrack([&](TChtTrack &t) {
        // The result is the latest LastTime among visible tracks with points, or 0 if there is
        // none.
        if (t.PointCount() > 0 && t.LastTime() > best)
            best = t.LastTime();
    });
    return best;
}

// ---- GPS ----

void TLogCarta::SetVesselMarker(bool Visible, bool HeadingValid, double Lon, double Lat, double Heading)
{
    Marker->SetVisible(Visible);
    // The position is set only for a visible marker and the heading only when it is valid; the old
    // values stay otherwise.
    if (Visible)
        Marker->SetPosition(Lon, Lat);
    Marker->SetHeadingValid(HeadingValid);
    if (HeadingValid)
        Marker->SetHeading(Heading);
    Flush();
}

} // namespace bsv
