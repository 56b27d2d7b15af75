#pragma once
// The chart view control: it owns the chart's objects, the desktop's routes,
// tracks and link marks, the scale, the vessel marker and two floating labels,
// draws everything into a persistent image (paintEvent only copies it) or on
// a printer page, and offers line, text and mark primitives for the owners'
// overlays. The mouse tools (zoom, measure, route, track, link marks, names),
// route and track editing, track replay and the GPS entry points are in
// DcartaTools.cpp.
//
// Positions pass the longitude (west-positive) before the latitude, except
// AddPoint, AddTrackPoint and OnChangeScale, which take the latitude first.
#include "base/DateTime.h"
#include "chart/ChartSurface.h"
#include "chart/ChtObjects.h"
#include "chart/EscalaCarta.h"
#include "chart/MarcadorPosicao.h"
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class QPrinter;

namespace bsv {

class THintLike;

enum TTipoFerramentaCarta { fcZoom, fcMeasure, fcRoute, fcTrack, fcObjects, fcPointName };

// What a hit test found: a chart object, or one named point of it.
struct TChartHit {
    TChtObject *Object = nullptr;
    int Point = -1; // index of a named point of Object, -1 for the object itself

    explicit operator bool() const { return Object != nullptr; }
    bool IsPoint() const { return Object && Point >= 0; }
    // The point's name, or the object's Name.
    std::string Text() const;
};

class TLogCarta : public QWidget, public TChartSurface {
    Q_OBJECT
public:
    explicit TLogCarta(QWidget *parent = nullptr);
    ~TLogCarta() override;

    // ---- the chart surface ----
    TEscalaCarta &Escala() override { return *m_escala; }
    int ViewWidth() const override;
    int ViewHeight() const override;
    Canvas &DrawCanvas() override;
    QImage *CanvasImage() override { return m_printCanvas ? nullptr : &m_image; }
    bool Printing() const override { return m_printing; }
    TColor SeaColor() const override { return m_seaColor; }
    TColor GridColor() const override { return m_gridColor; }
    // While a replay time is set the pixels come back from the base image.
    void EraseTrackSegment(int X1, int Y1, int X2, int Y2) override;

    // ---- events (owners assign them) ----
    std::function<void(TLogCarta *)> OnRedrawChart;
    // Owners' overlays over the chart and its tracks (lines of position, a
    // fix): drawn after every redraw, before OnRedrawChart, and again after
    // each replay step, so that what a replayed track covered or uncovered
    // comes back. Drawn twice it must leave the same pixels (copy mode).
    std::function<void(TLogCarta *)> OnDrawOverlays;
    std::function<void(TLogCarta *)> OnNewDesktop;
    std::function<void(TLogCarta *)> OnPaintChart;
    std::function<void(TChtObject *)> OnRouteChanged;
    std::function<void(TChtObject *)> OnTrackChanged;
    std::function<void(TLogCarta *, const QString &)> OnChartMessage;
    std::function<void(TLogCarta *, double CenterLat, double CenterLon)> OnChangeScale;

    // ---- state: rubber band, labels, marker, the chart, the desktop and its files ----
    bool RubberActive = false, RubberDrawn = false;
    double StartLon = 0, StartLat = 0;
    int StartX = 0, StartY = 0, EndX = 0, EndY = 0;
    THintLike *MeasureHint = nullptr;
    THintLike *NameHint = nullptr;
    bool NeedsRecalc = true;
    std::unique_ptr<TMarcadorDePosicao> Marker;
    std::unique_ptr<TObjList> ChartObjects; // nullptr while no chart is loaded
    TObjList Routes, Tracks, Objects;       // Objects holds the link marks
    bool RoutesChanged = false, TracksChanged = false, ObjectsChanged = false;
    std::string ChartFileName, DesktopFileName;
    // The chart the open desktop names when it was not found (its routes,
    // tracks and marks lie over the current chart): a save names this chart,
    // not the current one. '' when the desktop's chart is the one loaded.
    std::string MissingChartFile;
    // Where downloaded charts are cached: a desktop's chart is looked for in
    // the desktop's folder, then here, then in the current directory.
    std::string CacheDir;
    // The clock that stamps track points drawn with the mouse.
    std::function<TDateTime()> Clock;

    // ---- view ----
    void SetView(double CenterLon, double CenterLat, double LonSpan);
    void CenterOn(double Lon, double Lat);
    void Redraw(bool Clear, bool Recalc);
    void Invalidate();
    // The persistent image, redrawn first when it is out of date.
    const QImage &Image();
    bool ShowGrid() const { return m_escala->ShowGrid; }
    void SetShowGrid(bool v) { m_escala->ShowGrid = v; }

    // ---- colours ----
    TColor DefaultLandColor() const { return m_landColor; }
    TColor DefaultShoreColor() const { return m_shoreColor; }
    void SetSeaColor(TColor c);
    void SetGridColor(TColor c);
    void SetDefaultLandColor(TColor c);
    void SetDefaultShoreColor(TColor c);
    void ResetColors();
    void EditColors();

    // ---- files ----
    void LoadChart(const std::string &FileName, bool Merge);
    void OpenChart(const std::string &FileName) { LoadChart(FileName, false); }
    void AddChart(const std::string &FileName) { LoadChart(FileName, true); }
    void OpenDesktop(const std::string &FileName);
    void ReadDesktopFile(const std::string &FileName, TObjList &List, std::unique_ptr<TChtFileObject> &ChartObj);
    void SetDesktop(TObjList &List, std::unique_ptr<TChtFileObject> ChartObj);
    void SaveDesktop(const std::string &FileName);
    bool DesktopChanged() const { return RoutesChanged || TracksChanged || ObjectsChanged; }
    int ChartPointCount() const;
    int ChartObjectCount() const { return ChartObjects ? int(ChartObjects->size()) : 0; }

    // ---- printing ----
    void Print(QPrinter &Printer);

    // ---- primitives on the drawing canvas (owners' overlays) ----
    void DrawFrame();
    void Circle(int X, int Y, int R);
    void SetPixel(int X, int Y, TColor Color);
    // Pixels are 32-bit; the segment is clipped to the view before drawing.
    void Line(int X1, int Y1, int X2, int Y2, PenStyle Style = PenStyle::Solid);
    void Clear();
    void DrawGrid();
    void DrawPositionMark(double Lon, double Lat);
    // The position mark in a pen mode that inverts what lies under it (xor
    // or not), drawn outside a redraw: drawing it again at the same place
    // takes it away. The editors show a chosen point so.
    void TogglePositionMark(double Lon, double Lat, PenMode Mode, TColor Color);
    void DrawChartObjectNames();
    TColor PenColor();
    void SetPenColor(TColor c);
    // Ends drawing on the image and shows what was drawn (owners call it
    // after drawing overlays outside OnRedrawChart).
    void Flush();
    // Draws into the view outside a redraw and shows the result. The vessel
    // marker is taken off first and put back after, saving afresh, so that
    // its save-under never brings back the pixels from before the drawing.
    // Every drawing that is not a whole redraw goes through here.
    void DrawOverMarker(const std::function<void()> &Draw);

    // ---- tools (DcartaTools.cpp) ----
    TTipoFerramentaCarta Ferramenta() const { return m_tool; }
    void SetFerramenta(TTipoFerramentaCarta Tool);
    // What lies under the pixel (X, Y), in whichever copy of the world.
    TChartHit ObjectAt(int X, int Y);

    // ---- routes and tracks ----
    TChtRoute *CurrentRoute() const { return m_currentRoute; }
    TChtTrack *CurrentTrack() const { return m_currentTrack; }
    // A listed route (track) becomes the current one; an unlisted current
    // one is dropped. Anything else raises "invalid Route." ("invalid Track.").
    void SetCurrentRoute(TChtRoute *Route);
    void SetCurrentTrack(TChtTrack *Track);
    bool IsListedRoute(const TChtObject *Route) const;
    bool IsListedTrack(const TChtObject *Track) const;
    void FinishRoute();
    void FinishTrack();
    std::string NewRouteName() const;
    std::string NewTrackName() const;
    void SelectRoute(TChtRoute *Route);
    void SelectTrack(TChtTrack *Track);
    void DeleteRoute(TChtRoute *Route);
    void DeleteTrack(TChtTrack *Track);
    void DeleteAllRoutes();
    void DeleteAllTracks();
    void AddTrackPoint(TChtTrack *Track, const std::string &Name, double Lat, double Lon, TDateTime Time);
    TChtTrack *GpsTrack() const;
    void SetGpsTrack(TChtTrack *Track);

    // ---- replay ----
    TDateTime TrackTime() const { return m_trackTime; }
    void SetTrackTime(TDateTime T);
    void SetNumPontosTracks(int N);
    TDateTime TrackTimeInicial() const;
    TDateTime TrackTimeFinal() const;

    // ---- GPS ----
    void SetVesselMarker(bool Visible, bool HeadingValid, double Lon, double Lat, double Heading);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    friend class MarkerOff;
    void EnsureImage();
    void EndDraw();
    void ChangedScale();
    void ForEachVisibleTrack(const std::function<void(TChtTrack &)> &f);
    void DrawObjects(bool Recalc, bool WithTracks);
    void ReplaceDesktop(TObjList &List, std::unique_ptr<TChtFileObject> ChartObj, const std::string &Name);
    // Polygons of a chart read anew take the view's land and shore colours.
    void TakeDefaultColors(TObjList &Chart) const;
    void ResetCurrentRoute();
    void ResetCurrentTrack();

    // Tools.
    void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    void MouseUp();
    void StartBand(int X, int Y);
    void StartBandFrom(TChtPoliPoints &Obj);
    void DrawStartCross();
    void DrawRubberLine(int X2, int Y2);
    void EraseBand();
    void ClickPoliPoint(bool Track, Qt::MouseButton Button, int X, int Y);
    void ClickObjects(int X, int Y);
    // The position a click places: within +-180 and the poles.
    void ClickPosition(int X, int Y, double &Lon, double &Lat);
    QString PositionText(double Lon, double Lat) const;
    // ObjectAt for the objects' pixels as they stand (copies nearest the centre).
    TChartHit ObjectAtPixel(int X, int Y);
    void PlaceMeasureHint(const QString &Text, int X, int Y, bool Inside);
    void ShowName(int X, int Y);
    void HideHint(THintLike *Hint);

    std::unique_ptr<TEscalaCarta> m_escala;
    QImage m_image;
    bool m_valid = false;
    bool m_inPaint = false; // a redraw inside paintEvent needs no further update()
    std::unique_ptr<Canvas> m_canvas;      // open on m_image while drawing
    Canvas *m_printCanvas = nullptr;       // the printer's while printing
    int m_pageWidth = 0, m_pageHeight = 0; // while printing
    bool m_printing = false;
    QImage m_base; // the view without replayed tracks, while a replay time is set

    TColor m_seaColor = DefaultSeaColor, m_gridColor = DefaultGridColor;
    TColor m_landColor = bsv::DefaultLandColor, m_shoreColor = bsv::DefaultShoreColor;
    TDateTime m_trackTime = 0;
    TTipoFerramentaCarta m_tool = fcZoom;

    TChtRoute *m_currentRoute = nullptr;
    TChtTrack *m_currentTrack = nullptr;
    std::unique_ptr<TChtRoute> m_unlistedRoute; // owns the current route while it is not listed
    std::unique_ptr<TChtTrack> m_unlistedTrack;
};

// The screen cursors of the zoom and measure tools (drawn here, with hot spots).
QCursor ZoomCursor();
QCursor MeasureCursor();

} // namespace bsv
