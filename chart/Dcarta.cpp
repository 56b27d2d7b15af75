/*
 * Keeps a chart view: TLogCarta draws the chart's polygons and the desktop's routes, tracks and
 * marks onto an off-screen image, and paintEvent copies that image to the widget. Image() rebuilds
 * the picture lazily when it is marked invalid or the widget's size has changed, and Redraw sets
 * the drawing order: sea, objects, grid, current route and track, overlays, position marker,
 * rubber band. All drawing goes through DrawCanvas, which returns the printer's canvas while
 * printing and otherwise a canvas on m_image created on demand. EndDraw drops that canvas, and it
 * is called before the image is copied or returned. Opening a desktop finds and reads its chart
 * before any list is replaced, then applies the desktop's view and colours. The file also holds
 * the text of a hit and two cursor pictures.
 */
#include "chart/Dcarta.h"
#include "base/Errors.h"
#include "chart/ChtFile.h"
#include "chart/Dchtbmps.h"
#include "chart/fchtset.h"
#include "controls/hintlike.h"
#include "widgets/Command.h"
#include "widgets/Prompter.h"
#include <QCursor>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <filesystem>

namespace bsv {

// Gives a point's name when Point is set and the object is a route, track or polygon, and the
// object's name otherwise; an empty text when nothing was hit. GetPoint uses at(), so an index out
// of range throws std::out_of_range.
std::string TChartHit::Text() const
{
    if (!Object)
        return {};
    if (Point >= 0) {
        if (auto *pp = dynamic_cast<TChtPoliPoints *>(Object))
            return pp->GetPoint(Point).Name;
        if (auto *pg = dynamic_cast<TChtPolygon *>(Object))
            return pg->PointName(Point);
    }
    return Object->Name;
}

// ---- cursors ----

namespace {

// Cursor pictures are kept as images: a pixmap must not outlive the application.
QImage CursorImage(const std::function<void(QPainter &)> &draw)
{
    // A 32 by 32 image starts fully transparent, so only the drawn strokes show in the cursor.
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    draw(p);
    return img;
}

} // namespace

QCursor ZoomCursor()
{
    // A magnifying glass with a plus; the hot spot is the lens centre.
    static const QImage img = CursorImage([](QPainter &p) {
        // The wider white strokes drawn first lie under the black ones and outline them, so the
        // cursor shows on dark and light ground alike.
        p.setPen(QPen(Qt::white, 3));
        p.drawEllipse(2, 2, 16, 16);
        p.drawLine(16, 16, 26, 26);
        p.setPen(QPen(Qt::black, 1));
        p.drawEllipse(2, 2, 16, 16);
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(16, 16, 25, 25);
        p.setPen(QPen(Qt::black, 1));
        // The plus is centred on (10, 10), which is also the centre of the lens drawn from (2, 2)
        // with size 16 (2 + 16 / 2 = 10).
        p.drawLine(6, 10, 14, 10);
        p.drawLine(10, 6, 10, 14);
    });
    return QCursor(QPixmap::fromImage(img), 10, 10);
}

QCursor MeasureCursor()
{
    // A cross-hair with a pair of dividers' legs; the hot spot is the cross.
    static const QImage img = CursorImage([](QPainter &p) {
        p.setPen(QPen(Qt::white, 3));
        p.drawLine(0, 8, 16, 8);
        p.drawLine(8, 0, 8, 16);
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(0, 8, 16, 8);
        p.drawLine(8, 0, 8, 16);
        p.drawLine(10, 10, 18, 28);
        p.drawLine(10, 10, 26, 22);
        p.drawEllipse(8, 8, 4, 4);
    });
    // The hot spot (8, 8) is where the lines along y = 8 and x = 8 cross.
    return QCursor(QPixmap::fromImage(img), 8, 8);
}

// ---- construction ----

TLogCarta::TLogCarta(QWidget *parent) : QWidget(parent), m_escala(std::make_unique<TEscalaCarta>(this))
{
    // The view paints every pixel of the widget from its image, so Qt need not erase the
    // background before a paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Mouse moves are reported even with no button held.
    setMouseTracking(true);
    AcquireChartBitmaps();
    setCursor(ZoomCursor());
    // The default clock gives local time. Clock can be replaced.
    Clock = [] { return NowLocal(); };

    // The current route and track begin as unlisted objects owned by the view, so m_currentRoute
    // and m_currentTrack are never null; Redraw draws them without checking.
    m_unlistedRoute = std::make_unique<TChtRoute>();
    m_currentRoute = m_unlistedRoute.get();
    m_unlistedTrack = std::make_unique<TChtTrack>();
    m_currentTrack = m_unlistedTrack.get();

    MeasureHint = new THintLike(this);
    MeasureHint->SetTransparent(true);
    MeasureHint->SetForeColor(clYellow);
    MeasureHint->SetBackColor(clRed);
    NameHint = new THintLike(this);
    NameHint->SetTransparent(true);
    NameHint->SetForeColor(clAqua);
    NameHint->SetBackColor(clGray);
    // Both labels draw onto m_image itself; the destructor detaches them before the image is
    // destroyed.
    MeasureHint->SetCanvas(&m_image, this);
    NameHint->SetCanvas(&m_image, this);

    ResetColors();
    Marker = std::make_unique<TMarcadorDePosicao>(this);
}

// The canvas goes first, so that no painter is left on the image. ReleaseChartBitmaps pairs with
// the AcquireChartBitmaps of the constructor.
TLogCarta::~TLogCarta()
{
    m_canvas.reset();
    // The labels draw on our image: detach them before it goes.
    MeasureHint->SetCanvas(nullptr);
    NameHint->SetCanvas(nullptr);
    Marker.reset();
    ChartObjects.reset();
    Routes.FreeAll();
    Tracks.FreeAll();
    Objects.FreeAll();
    m_unlistedRoute.reset();
    m_unlistedTrack.reset();
    ReleaseChartBitmaps();
}

// ---- the surface ----

int TLogCarta::ViewWidth() const { return m_printing ? m_pageWidth : width(); }

// While printing, the size is the chart's part of the page set by Print; otherwise it is the
// widget's size.
int TLogCarta::ViewHeight() const { return m_printing ? m_pageHeight : height(); }

// The printer's canvas wins while it is set. Otherwise the canvas on m_image is made on demand,
// after growing the image when the widget's size has changed. expandedTo(1, 1) keeps a zero-sized
// widget at a 1 by 1 image.
Canvas &TLogCarta::DrawCanvas()
{
    if (m_printCanvas)
        return *m_printCanvas;
    if (!m_canvas) {
        if (m_image.size() != size().expandedTo(QSize(1, 1)))
            EnsureImage();
        m_canvas = std::make_unique<Canvas>(&m_image);
    }
    return *m_canvas;
}

// Dropping the canvas ends the drawing; the next DrawCanvas makes a fresh one.
void TLogCarta::EndDraw() { m_canvas.reset(); }

void TLogCarta::Flush()
{
    // Drawing ends before the repaint is asked for, so paintEvent shows everything drawn so far.
    EndDraw();
    update();
}

// Does nothing when the size already matches. Otherwise the canvas goes first because it draws on
// the old image, and the new image is black and marked invalid so that Image() redraws it.
void TLogCarta::EnsureImage()
{
    const QSize want = size().expandedTo(QSize(1, 1));
    if (m_image.size() == want)
        return;
    m_canvas.reset();
    m_image = QImage(want, QImage::Format_RGB32);
    m_image.fill(Qt::black);
    // Whatever the marker and the labels saved belongs to the old image.
    if (Marker)
        Marker->DiscardBackground();
    MeasureHint->BackgroundSaved = false;
    NameHint->BackgroundSaved = false;
    // The base image belongs to the old size; a null base makes EraseTrackSegment fall back to the
    // surface's own erase.
    m_base = QImage();
    m_valid = false;
}

void TLogCarta::EraseTrackSegment(int X1, int Y1, int X2, int Y2)
{
    // Without a base image of the view's size, or while printing, the surface's own erase is used.
    if (m_base.isNull() || m_printing || m_base.size() != m_image.size()) {
        TChartSurface::EraseTrackSegment(X1, Y1, X2, Y2);
        return;
    }
    // Paint the segment with a pen whose brush is the base image, so the
    // pixels under it come back exactly as they were before the replay.
    QPainter &p = DrawCanvas().painter();
    p.save();
    // Source mode writes the base's pixels as they are instead of blending them with what the
    // segment left.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(QBrush(m_base), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // A brush origin of (0, 0) lines the base image up with the view, so each pixel is copied from
    // its own position.
    p.setBrushOrigin(0, 0);
    p.drawLine(X1, Y1, X2, Y2);
    p.restore();
}

// ---- view ----

void TLogCarta::ChangedScale()
{
    // The owner learns the new centre of the view.
    if (OnChangeScale)
        OnChangeScale(this, m_escala->CenterLat, m_escala->CenterLon);
}

// Only the sea and the frame are drawn here. NeedsRecalc makes the next Image() rebuild recompute
// every cached pixel position for the new view.
void TLogCarta::SetView(double CenterLon, double CenterLat, double LonSpan)
{
    m_escala->SetView(CenterLon, CenterLat, LonSpan);
    Clear();
    DrawFrame();
    // The objects are drawn by the owner's Redraw, or at the next paint.
    NeedsRecalc = true;
    EndDraw();
    Invalidate();
    ChangedScale();
}

void TLogCarta::CenterOn(double Lon, double Lat)
{
    // The longitude span stays the same, and the view is cleared and redrawn with fresh pixel
    // positions at once.
    m_escala->SetView(Lon, Lat, m_escala->LonSpan);
    Redraw(true, true);
    ChangedScale();
}

void TLogCarta::Invalidate()
{
    m_valid = false;
    update();
}

const QImage &TLogCarta::Image()
{
    // m_valid is set before Redraw, and NeedsRecalc is used up by this one rebuild.
    if (!m_valid || m_image.size() != size().expandedTo(QSize(1, 1))) {
        EnsureImage();
        m_valid = true;
        // In the measuring tool the label's saved pixels belong to the old picture.
        if (m_tool == fcMeasure)
            MeasureHint->BackgroundSaved = false;
        Redraw(true, NeedsRecalc);
        NeedsRecalc = false;
        if (OnPaintChart)
            OnPaintChart(this);
    }
    // The canvas is ended so that the returned image is complete.
    EndDraw();
    return m_image;
}

// Chart polygons are drawn first, so the routes, tracks and marks lie over the land. WithTracks is
// false only for the replay's base image.
void TLogCarta::DrawObjects(bool Recalc, bool WithTracks)
{
    if (ChartObjects)
        for (auto &o : *ChartObjects)
            o->Draw(*this, Recalc);
    for (auto &o : Routes)
        o->Draw(*this, Recalc);
    if (WithTracks)
        for (auto &o : Tracks)
            o->Draw(*this, Recalc);
    for (auto &o : Objects)
        o->Draw(*this, Recalc);
}

void TLogCarta::Redraw(bool ClearFirst, bool Recalc)
{
    EnsureImage();
    m_valid = true;
    if (ClearFirst) {
        // The labels' saved pixels are stale once the view is painted over.
        MeasureHint->BackgroundSaved = false;
        NameHint->BackgroundSaved = false;
    }
    // The marker's area is taken before anything is drawn; the check near the end uses it.
    const QRect oldMarker = Marker->SavedArea();
    // The marker comes off before anything is drawn: over a cleared view its
    // saved pixels are stale, otherwise they go back first. Overlays drawn
    // meanwhile then find it off, and it is put back on top at the end.
    if (ClearFirst)
        Marker->DiscardBackground();
    else
        Marker->RestoreBackground();
    if (ClearFirst)
        Clear();
    // Replay only on screen: a printed view draws whole tracks.
    if (m_trackTime != 0 && !m_printing) {
        // Replay: keep the view without the tracks, so that the replay can
        // take old segments away by copying back what lay under them.
        DrawObjects(Recalc, false);
        DrawGrid();
        EndDraw();
        // The base holds everything but the tracks, for EraseTrackSegment.
        m_base = m_image.copy();
        for (auto &t : Tracks) {
            auto *track = static_cast<TChtTrack *>(t.get());
            track->FirstDrawn = 0; // nothing of it is on the fresh image yet
            track->Draw(*this, Recalc);
        }
        // The marks are drawn again over the replayed tracks. Their pixels were just recomputed by
        // DrawObjects, so Recalc is false.
        for (auto &o : Objects)
            o->Draw(*this, false);
    } else {
        // Without a replay no base is kept, so EraseTrackSegment falls back to the surface's own
        // erase.
        m_base = QImage();
        DrawObjects(Recalc, true);
        DrawGrid();
    }
    // The current route and track come last among the objects, so they lie on top, listed or not.
    m_currentRoute->Draw(*this, Recalc);
    m_currentTrack->Draw(*this, Recalc);
    EndDraw();
    if (OnDrawOverlays)
        OnDrawOverlays(this);
    EndDraw();
    if (OnRedrawChart)
        OnRedrawChart(this);
    if (Marker->Visible && (oldMarker.isNull() || oldMarker.intersects(m_image.rect())))
        Marker->Draw(*this, true);
    RubberDrawn = false;
    // The rubber band starts again from the last point of the route or track being drawn. With no
    // points it is switched off. RubberDrawn is false because the band is not on the fresh
    // picture.
    if (m_tool == fcRoute && m_currentRoute->PointCount() > 0)
        StartBandFrom(*m_currentRoute);
    else if (m_tool == fcTrack && m_currentTrack->PointCount() > 0)
        StartBandFrom(*m_currentTrack);
    else if (m_tool == fcRoute || m_tool == fcTrack)
        RubberActive = false;
    EndDraw();
    // Inside paintEvent another update() would schedule one more paint; only redraws made
    // elsewhere ask for one.
    if (!m_inPaint)
        update();
}

void TLogCarta::paintEvent(QPaintEvent *e)
{
    // The Done guard clears m_inPaint when the function is left by any path.
    m_inPaint = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_inPaint};
    runCommand(this, [&] {
        const QImage &img = Image();
        QPainter p(this);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // Only the exposed rectangle is copied, pixel for pixel.
        p.drawImage(e->rect(), img, e->rect());
    });
}

void TLogCarta::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    runCommand(this, [&] {
        EnsureImage();
        // The scale is recomputed for the new size, and the picture is rebuilt with fresh pixel
        // positions at the next paint.
        m_escala->Recalc();
        NeedsRecalc = true;
        Invalidate();
    });
}

// ---- colours ----

void TLogCarta::SetSeaColor(TColor c)
{
    // An unchanged colour costs no redraw; this holds for all four colour setters.
    if (c == m_seaColor)
        return;
    m_seaColor = c;
    Invalidate();
}

void TLogCarta::SetGridColor(TColor c)
{
    if (c == m_gridColor)
        return;
    m_gridColor = c;
    Invalidate();
}

void TLogCarta::SetDefaultLandColor(TColor c)
{
    if (c == m_landColor)
        return;
    m_landColor = c;
    // Only polygons that follow the defaults take the new colour; the others keep their own.
    if (ChartObjects)
        for (auto &o : *ChartObjects)
            if (auto *pg = dynamic_cast<TChtPolygon *>(o.get()); pg && pg->UseDefaultColors)
                pg->BGColor = c;
    Invalidate();
}

void TLogCarta::SetDefaultShoreColor(TColor c)
{
    if (c == m_shoreColor)
        return;
    m_shoreColor = c;
    if (ChartObjects)
        for (auto &o : *ChartObjects)
            if (auto *pg = dynamic_cast<TChtPolygon *>(o.get()); pg && pg->UseDefaultColors)
                pg->Color = c;
    Invalidate();
}

void TLogCarta::ResetColors()
{
    // Each colour goes through its setter, so polygons that use the defaults change too.
    SetSeaColor(DefaultSeaColor);
    SetGridColor(DefaultGridColor);
    SetDefaultLandColor(bsv::DefaultLandColor);
    SetDefaultShoreColor(bsv::DefaultShoreColor);
}

void TLogCarta::EditColors()
{
    TFormEditaLogCarta dlg(this);
    dlg.Execute(this);
}

// ---- files ----

void TLogCarta::TakeDefaultColors(TObjList &Chart) const
{
    // Gives polygons that follow the defaults the view's current land and shore colours.
    for (auto &o : Chart)
        if (auto *pg = dynamic_cast<TChtPolygon *>(o.get()); pg && pg->UseDefaultColors) {
            pg->BGColor = m_landColor;
            pg->Color = m_shoreColor;
        }
}

void TLogCarta::LoadChart(const std::string &FileName, bool Merge)
{
    // The file is read before any member changes. Merging appends the new polygons in reverse
    // order, as MoveFrom does.
    TObjList fresh = ReadChartFile(FileName);
    TakeDefaultColors(fresh);
    ChartFileName = FileName;
    // A chart now loaded replaces any reference to a missing one.
    MissingChartFile.clear();
    if (Merge && ChartObjects) {
        ChartObjects->MoveFrom(fresh);
    } else {
        ChartObjects = std::make_unique<TObjList>(std::move(fresh));
    }
    NeedsRecalc = true;
    Invalidate();
}

void TLogCarta::ReadDesktopFile(const std::string &FileName, TObjList &List,
                                std::unique_ptr<TChtFileObject> &ChartObj)
{
    // Forwards to the free function of the same name.
    bsv::ReadDesktopFile(FileName, List, ChartObj);
}

void TLogCarta::OpenDesktop(const std::string &FileName)
{
    TObjList list;
    std::unique_ptr<TChtFileObject> chart;
    bsv::ReadDesktopFile(FileName, list, chart);
    ReplaceDesktop(list, std::move(chart), FileName);
}

void TLogCarta::SetDesktop(TObjList &List, std::unique_ptr<TChtFileObject> ChartObj)
{
    // A desktop given in memory has no file name.
    ReplaceDesktop(List, std::move(ChartObj), std::string());
}

namespace {
std::string AbsolutePath(const std::string &p)
{
    std::error_code ec;
    // On error the path is returned unchanged. lexically_normal folds "." and "..": "/a/b/../c"
    // becomes "/a/c".
    const auto a = std::filesystem::absolute(p, ec);
    return ec ? p : a.lexically_normal().string();
}

std::string MissingChartMessage(const TChtFileObject &Ref, const std::string &CacheDir)
{
    std::string s = "Chart file " + Ref.FileName + " not found. Looked for:";
    // Lists every place that was searched, in the order they were tried.
    for (const std::string &p : Ref.ChartPlaces(CacheDir))
        s += "\n" + AbsolutePath(p);
    return s + "\nThe desktop's routes, tracks and marks are shown over the current chart.";
}
} // namespace

void TLogCarta::ReplaceDesktop(TObjList &List, std::unique_ptr<TChtFileObject> ChartObj, const std::string &Name)
{
    // Everything that can fail happens before anything is replaced: a chart
    // that is there but unreadable leaves the view as it was. A chart that
    // is missing does not cost the user the desktop: it opens over the
    // current chart and keeps naming its own.
    std::unique_ptr<TObjList> chartObjects;
    std::string chartFile;
    if (ChartObj) {
        chartFile = ChartObj->FindChartFile(CacheDir);
        if (!chartFile.empty())
            chartObjects = std::make_unique<TObjList>(ReadChartFile(chartFile));
    }
    // The objects now belong to the split lists, so List is emptied.
    TDesktopLists lists = SplitDesktopObjects(List);
    List.clear();

    EndDraw();
    // The marker's saved pixels are dropped.
    Marker->DiscardBackground();
    Routes = std::move(lists.Routes);
    Tracks = std::move(lists.Tracks);
    Objects = std::move(lists.Marks);
    // A listed current route or track went with the old lists.
    ResetCurrentRoute();
    ResetCurrentTrack();
    // The new tracks take the view's replay time.
    for (auto &t : Tracks)
        static_cast<TChtTrack *>(t.get())->TrackTime = m_trackTime;
    DesktopFileName = Name;
    // A desktop just loaded counts as unchanged.
    RoutesChanged = TracksChanged = ObjectsChanged = false;
    MissingChartFile.clear();
    if (ChartObj) {
        // Colours the desktop does not give (-1) fall back to the defaults instead of keeping the
        // previous desktop's.
        ResetColors();
        if (chartObjects) {
            ChartObjects = std::move(chartObjects);
            TakeDefaultColors(*ChartObjects);
            ChartFileName = chartFile;
        } else if (const auto places = ChartObj->ChartPlaces(CacheDir); !places.empty()) {
            MissingChartFile = AbsolutePath(places.front());
        }
        m_escala->SetView(ChartObj->CenterLon, ChartObj->CenterLat, ChartObj->LonSpan);
        if (ChartObj->GridColor != -1)
            SetGridColor(ChartObj->GridColor);
        if (ChartObj->LandColor != -1)
            SetDefaultLandColor(ChartObj->LandColor);
        if (ChartObj->ShoreColor != -1)
            SetDefaultShoreColor(ChartObj->ShoreColor);
        if (ChartObj->SeaColor != -1)
            SetSeaColor(ChartObj->SeaColor);
    }
    if (OnNewDesktop)
        OnNewDesktop(this);
    if (ChartObj)
        ChangedScale();
    NeedsRecalc = true;
    Invalidate();
    // The warning comes last, after the desktop is shown over the current chart.
    if (ChartObj && chartFile.empty())
        prompter().Warning(this, QString::fromStdString(MissingChartMessage(*ChartObj, CacheDir)));
}

void TLogCarta::SaveDesktop(const std::string &FileName)
{
    TDesktopChart chart;
    // A missing chart's reference is written in preference to the loaded chart's, so saving keeps
    // the desktop's own chart.
    const std::string &chartFile = MissingChartFile.empty() ? ChartFileName : MissingChartFile;
    if (!chartFile.empty())
        chart.ChartFileName = ChartReference(chartFile, FileName);
    chart.CenterLat = m_escala->CenterLat;
    chart.CenterLon = m_escala->CenterLon;
    chart.LonSpan = m_escala->LonSpan;
    chart.SeaColor = m_seaColor;
    chart.GridColor = m_gridColor;
    chart.LandColor = m_landColor;
    chart.ShoreColor = m_shoreColor;
    WriteDesktopFile(FileName, DesktopText(&chart, Routes, Tracks, Objects));
    // Only a desktop that reached the disk counts as saved.
    RoutesChanged = TracksChanged = ObjectsChanged = false;
    DesktopFileName = FileName;
}

int TLogCarta::ChartPointCount() const
{
    // Sums the points of the chart objects: 0 without a chart.
    int n = 0;
    if (ChartObjects)
        for (const auto &o : *ChartObjects)
            n += o->PointCount();
    return n;
}

// ---- printing ----

void TLogCarta::Print(QPrinter &Printer)
{
    // The printer is opened before any state changes, so a failure leaves the view as it was.
    Canvas pc(&Printer);
    if (!pc.isActive())
        throw InOutError("Printer error: the printer could not be opened");
    const QRect page = Printer.pageLayout().paintRectPixels(Printer.resolution());
    EndDraw();
    // On leaving, by any path, the view goes back to the screen: its scale and pixel positions are
    // recomputed and the picture is rebuilt.
    struct Restore {
        TLogCarta &v;
        ~Restore()
        {
            v.m_printing = false;
            v.m_printCanvas = nullptr;
            v.m_escala->Recalc();
            v.NeedsRecalc = true;
            v.Invalidate();
        }
    } restore{*this};
    m_printCanvas = &pc;
    m_printing = true;
    QFont f("Arial");
    f.setPointSize(8);
    pc.font = f;
    pc.fontColor = clBlack;
    // The footer stands in a margin of its own under the chart: the chart
    // and its frame end where the footer's strip begins.
    const QString footer = QStringLiteral("Brisavant Light");
    const int tw = pc.TextWidth(footer), th = pc.TextHeight(footer);
    // The footer's strip takes its text height plus 5 pixels, and the chart ends 5 pixels above
    // it. For a page 3000 pixels high and a text 40 high the footer starts at 2955 and the chart
    // is 2950 high; the chart never drops below 1.
    const int footerTop = page.height() - th - 5;
    m_pageWidth = page.width();
    m_pageHeight = std::max(1, footerTop - 5);
    m_escala->RecalcForPrinter(m_pageWidth, m_pageHeight);

    // The clip keeps objects out of the footer's strip.
    pc.painter().setClipRect(QRect(0, 0, m_pageWidth, m_pageHeight));
    DrawObjects(true, true);
    DrawGrid();
    pc.painter().setClipping(false);
    pc.penMode = PenMode::Copy;
    pc.penStyle = PenStyle::Solid;
    pc.penColor = clBlack;
    pc.penWidth = 1;
    pc.brushStyle = BrushStyle::Clear;
    pc.Rectangle(0, 0, m_pageWidth, m_pageHeight);
    pc.font = f;
    pc.fontColor = clBlack;
    // The footer stands 20 pixels in from the chart's right edge.
    pc.TextOut(m_pageWidth - tw - 20, footerTop, footer);
}

// ---- primitives ----

void TLogCarta::DrawFrame()
{
    // With a clear brush only the outline is drawn. The brush style is restored; pen mode and
    // style are left at copy and solid.
    Canvas &c = DrawCanvas();
    const BrushStyle old = c.brushStyle;
    c.brushStyle = BrushStyle::Clear;
    c.penMode = PenMode::Copy;
    c.penStyle = PenStyle::Solid;
    c.Rectangle(0, 0, ViewWidth(), ViewHeight());
    c.brushStyle = old;
}

void TLogCarta::Circle(int X, int Y, int R) { DrawCanvas().Circle(X, Y, R); }

void TLogCarta::SetPixel(int X, int Y, TColor Color) { DrawCanvas().SetPixel(X, Y, Color); }

void TLogCarta::Line(int X1, int Y1, int X2, int Y2, PenStyle Style) { DrawLineF(Style, X1, Y1, X2, Y2); }

void TLogCarta::Clear()
{
    // Fills the whole view with the sea colour; the brush's style and colour are restored.
    Canvas &c = DrawCanvas();
    const BrushStyle oldStyle = c.brushStyle;
    const TColor oldColor = c.brushColor;
    c.brushStyle = BrushStyle::Solid;
    c.brushColor = m_seaColor;
    c.penMode = PenMode::Copy;
    c.FillRect(QRect(0, 0, ViewWidth(), ViewHeight()));
    c.brushStyle = oldStyle;
    c.brushColor = oldColor;
}

void TLogCarta::DrawGrid()
{
    Canvas &c = DrawCanvas();
    c.penMode = PenMode::Copy;
    c.penWidth = 1;
    // A printed grid is always black.
    c.penColor = m_printing ? clBlack : m_gridColor;
    m_escala->DrawGrid();
}

void TLogCarta::DrawPositionMark(double Lon, double Lat)
{
    // Radius 4, one pixel more on the right and bottom: in every copy of the
    // world where some of the circle shows.
    m_escala->ForEachCopyOfSymbol(Lon, 5, [&](double shift) {
        int X, Y;
        LatLonToXY(X, Y, Lon + shift, Lat);
        Circle(X, Y, 4);
        Canvas &c = DrawCanvas();
        // In copy mode the centre is a single pixel in the grid colour.
        if (c.penMode == PenMode::Copy) {
            SetPixel(X, Y, m_gridColor);
            return;
        }
        // In xor or not mode the centre dot follows the pen mode like the
        // circle, so that drawing the mark a second time takes all of it away.
        const BrushStyle style = c.brushStyle;
        const TColor colour = c.brushColor;
        c.brushStyle = BrushStyle::Solid;
        c.brushColor = m_gridColor;
        c.FillRect(QRect(X, Y, 1, 1));
        c.brushStyle = style;
        c.brushColor = colour;
    });
}

void TLogCarta::TogglePositionMark(double Lon, double Lat, PenMode Mode, TColor Color)
{
    // The mark is drawn in the given mode and colour; the pen goes back to copy mode afterwards.
    DrawOverMarker([&] {
        Canvas &c = DrawCanvas();
        c.penColor = Color;
        c.penMode = Mode;
        c.penWidth = 1;
        DrawPositionMark(Lon, Lat);
        c.penMode = PenMode::Copy;
    });
}

void TLogCarta::DrawChartObjectNames()
{
    // Writes the name of each chart object at its box's south-west corner.
    DrawOverMarker([this] {
        if (ChartObjects)
            for (auto &o : *ChartObjects)
                o->DrawName(*this);
    });
}

// The pen colour of the canvas now in use: the printer's while printing.
TColor TLogCarta::PenColor() { return DrawCanvas().penColor; }

void TLogCarta::SetPenColor(TColor c) { DrawCanvas().penColor = c; }

} // namespace bsv
