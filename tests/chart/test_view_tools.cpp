// The chart view's mouse tools, route and track editing, replay and GPS entry.
#include "base/Errors.h"
#include "base/NumText.h"
#include "chart/ChartDialogs.h"
#include "chart/extbrow.h"
#include "chart/fEdCObj.h"
#include "controls/hintlike.h"
#include "view_fixture.h"
#include "widgets/Prompter.h"
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <cmath>
#include <gtest/gtest.h>

using namespace bsv;
using namespace bsv::test;

namespace {

void Press(QWidget &w, int x, int y, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {})
{
    QTest::mousePress(&w, b, m, QPoint(x, y));
}

void Release(QWidget &w, int x, int y, Qt::MouseButton b = Qt::LeftButton)
{
    QTest::mouseRelease(&w, b, {}, QPoint(x, y));
}

// QTest::mouseMove carries no modifiers: send the event ourselves.
void Move(QWidget &w, int x, int y, Qt::KeyboardModifiers m = {}, Qt::MouseButtons held = Qt::LeftButton)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(x, y), w.mapToGlobal(QPointF(x, y)), Qt::NoButton, held, m);
    QCoreApplication::sendEvent(&w, &e);
}

// Fills in the link-mark editor instead of running it.
struct EditorScript {
    QString name, url, symbol;
    bool ok = true;
    int runs = 0;
    ChartDialogRunner previous;
    EditorScript()
    {
        previous = SetChartDialogRunner([this](QDialog &d) {
            ++runs;
            auto &ed = dynamic_cast<TFormEditTChtURLObject &>(d);
            if (!name.isNull())
                ed.EdObjName->setText(name);
            if (!url.isNull())
                ed.EdURL->setText(url);
            if (!symbol.isNull())
                ed.LBBitmaps->setCurrentItem(ed.LBBitmaps->findItems(symbol, Qt::MatchExactly).value(0));
            return ok ? QDialog::Accepted : QDialog::Rejected;
        });
    }
    ~EditorScript() { SetChartDialogRunner(previous); }
};

} // namespace

TEST(ChartTools, ZoomClickCentresAndReportsTheScale)
{
    ShownView v;
    std::vector<std::pair<double, double>> scales;
    v.view.OnChangeScale = [&](TLogCarta *, double lat, double lon) { scales.emplace_back(lat, lon); };
    Press(v.view, 100, 50); // 1 W, 1 N
    EXPECT_NEAR(v.view.Escala().LonSpan, 4 / 1.5, 1e-12);
    EXPECT_NEAR(v.view.Escala().CenterLon, 1, 1e-9);
    EXPECT_NEAR(v.view.Escala().CenterLat, 1, 1e-9);
    ASSERT_EQ(scales.size(), 1u);
    EXPECT_NEAR(scales[0].first, 1, 1e-9);
    Press(v.view, 200, 150, Qt::RightButton); // right button zooms out
    EXPECT_NEAR(v.view.Escala().LonSpan, 4, 1e-12);
    Press(v.view, 200, 150, Qt::LeftButton, Qt::ShiftModifier); // so does Shift
    EXPECT_NEAR(v.view.Escala().LonSpan, 6, 1e-12);
    EXPECT_EQ(scales.size(), 3u);

    scales.clear();
    v.view.CenterOn(3, -2);
    ASSERT_EQ(scales.size(), 1u);
    EXPECT_EQ(scales[0], std::make_pair(-2.0, 3.0));
}

TEST(ChartTools, MeasureShowsCourseAndRange)
{
    ShownView v;
    v.view.SetFerramenta(fcMeasure);
    EXPECT_EQ(v.view.cursor().hotSpot(), QPoint(8, 8)); // our own cross-hair
    const QImage before = v.view.Image().copy();
    QStringList messages;
    v.view.OnChartMessage = [&](TLogCarta *, const QString &s) { messages << s; };

    Move(v.view, 100, 150, {}, Qt::NoButton);
    EXPECT_EQ(v.view.MeasureHint->Caption(), QString::fromUtf8(" 0°00.00'N  1°00.00'W"));
    Press(v.view, 100, 150); // 1 W on the equator
    Move(v.view, 200, 150);  // to 0 W: due east, 60 miles
    EXPECT_EQ(v.view.MeasureHint->Caption(), QString::fromUtf8("COG= 90°  Rng= 60.00 NM"));
    EXPECT_TRUE(v.view.MeasureHint->Visible());
    EXPECT_EQ(messages.back(), v.view.MeasureHint->Caption());
    Move(v.view, 100, 50); // due north, 1 degree of latitude
    EXPECT_EQ(v.view.MeasureHint->Caption(), QString::fromUtf8("COG=  0°  Rng= 60.00 NM"));
    // The label keeps inside the view: left of the cursor near the right edge, below it near the top.
    Move(v.view, 390, 3);
    EXPECT_EQ(v.view.MeasureHint->Left(), 390 - v.view.MeasureHint->Width() - 5);
    EXPECT_EQ(v.view.MeasureHint->Top(), 8);
    // The band is drawn on the image in xor and not modes and leaves no trace.
    EXPECT_NE(v.view.Image(), before);
    Release(v.view, 390, 3);
    EXPECT_FALSE(v.view.RubberActive);
    EXPECT_FALSE(v.view.MeasureHint->Visible());
    const QImage after = v.view.Image().copy();
    v.view.Invalidate();
    EXPECT_EQ(v.view.Image(), after);
}

TEST(ChartTools, ShiftSnapsTheBand)
{
    ShownView v;
    v.view.SetFerramenta(fcMeasure);
    struct Case {
        int dx, dy, ex, ey;
    } cases[] = {
        {100, 40, 100, 0},     // r = 0.4: horizontal
        {100, 120, 120, 120},  // r = 1.2: 45 degrees, |dy| wins
        {100, -60, 100, -100}, // r = 0.6: 45 degrees, dx > dy
        {20, 100, 0, 100},     // r = 5: vertical
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dx * 1000 + c.dy);
        Press(v.view, 150, 150);
        Move(v.view, 150 + c.dx, 150 + c.dy, Qt::ShiftModifier);
        EXPECT_EQ(v.view.EndX, 150 + c.ex);
        EXPECT_EQ(v.view.EndY, 150 + c.ey);
        Release(v.view, 150, 150);
    }
}

TEST(ChartTools, RouteToolDrawsAndNamesARoute)
{
    ShownView v;
    ScriptedPrompter asker;
    PrompterGuard guard(asker);
    v.view.SetFerramenta(fcRoute);
    int changes = 0;
    v.view.OnRouteChanged = [&](TChtObject *) { ++changes; };

    // A right click before any point asks nothing and leaves a fresh route.
    Press(v.view, 50, 50, Qt::RightButton);
    EXPECT_TRUE(asker.asked.empty());
    EXPECT_EQ(v.view.CurrentRoute()->PointCount(), 0);

    const QPoint clicks[] = {{110, 60}, {310, 60}, {310, 260}};
    for (QPoint p : clicks) {
        Move(v.view, p.x(), p.y(), {}, Qt::NoButton);
        Press(v.view, p.x(), p.y());
        Release(v.view, p.x(), p.y());
    }
    EXPECT_TRUE(v.view.RubberActive);
    EXPECT_EQ(v.Px(210, 60), Rgb(clRed)); // drawn as it grows
    asker.expectText(PromptKind::Input, "Channel");
    Press(v.view, 310, 260, Qt::RightButton);
    ASSERT_EQ(asker.asked.size(), 1u);
    EXPECT_EQ(asker.asked[0].text, "Enter Name for new route or Cancel to drop");
    ASSERT_EQ(v.view.Routes.size(), 1u);
    auto *route = static_cast<TChtRoute *>(v.view.Routes[0].get());
    EXPECT_EQ(route->Name, "Channel");
    ASSERT_EQ(route->PointCount(), 3);
    const double want[3][2] = {{0.9, 0.9}, {0.9, -1.1}, {-1.1, -1.1}}; // lat, lon of the clicks
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(route->GetPoint(i).Lat, want[i][0], 1e-6);
        EXPECT_NEAR(route->GetPoint(i).Lon, want[i][1], 1e-6);
    }
    EXPECT_TRUE(v.view.RoutesChanged);
    EXPECT_TRUE(v.view.DesktopChanged());
    EXPECT_EQ(changes, 1);
    EXPECT_NE(v.view.CurrentRoute(), route);
    EXPECT_EQ(v.view.CurrentRoute()->Name, "Route1");
    EXPECT_EQ(v.Px(310, 160), Rgb(clRed));

    // Cancelling the name drops the route.
    Press(v.view, 100, 250);
    asker.expectCancel(PromptKind::Input);
    Press(v.view, 100, 250, Qt::RightButton);
    EXPECT_EQ(v.view.Routes.size(), 1u);
}

TEST(ChartTools, TrackToolStampsPointsWithTheClock)
{
    ShownView v;
    ScriptedPrompter asker;
    PrompterGuard guard(asker);
    TDateTime now = 45000.5;
    v.view.Clock = [&] { return now; };
    v.view.SetFerramenta(fcTrack);
    Press(v.view, 100, 100);
    now += 1.0 / 24;
    Press(v.view, 200, 100);
    asker.expectText(PromptKind::Input, "Walk");
    Press(v.view, 200, 100, Qt::RightButton);
    EXPECT_EQ(asker.asked.at(0).text, "Enter Name for new Track or Cancel to drop");
    ASSERT_EQ(v.view.Tracks.size(), 1u);
    auto *t = static_cast<TChtTrack *>(v.view.Tracks[0].get());
    EXPECT_EQ(t->FirstTime(), 45000.5);
    EXPECT_EQ(t->LastTime(), 45000.5 + 1.0 / 24);
    EXPECT_TRUE(v.view.TracksChanged);
}

TEST(ChartTools, NamesOfNewRoutesAndTracks)
{
    ShownView v;
    for (const char *n : {"Route1", "Route2", "route3"}) {
        v.view.Routes.push_back(std::make_unique<TChtRoute>());
        v.view.Routes.back()->Name = n;
    }
    EXPECT_EQ(v.view.NewRouteName(), "Route3"); // names compare case-sensitively
    v.view.DeleteRoute(static_cast<TChtRoute *>(v.view.Routes[1].get()));
    EXPECT_EQ(v.view.NewRouteName(), "Route2");
    v.view.DeleteAllRoutes();
    EXPECT_EQ(v.view.NewRouteName(), "Route1");
    EXPECT_TRUE(v.view.RoutesChanged);
    EXPECT_EQ(v.view.NewTrackName(), "Track1");
}

TEST(ChartTools, SelectAndDeleteTheCurrentRoute)
{
    ShownView v;
    v.OpenDesk();
    ScriptedPrompter asker;
    PrompterGuard guard(asker);
    v.view.SetFerramenta(fcRoute);
    Press(v.view, 100, 100); // an unfinished route with one point
    auto *leg = static_cast<TChtRoute *>(v.view.Routes[0].get());

    asker.expect(PromptKind::Question, Answer::No);
    v.view.SelectRoute(leg);
    EXPECT_EQ(asker.asked.at(0).text, "Save current route before selecting Leg ?");
    EXPECT_EQ(v.view.CurrentRoute(), leg);
    EXPECT_EQ(v.view.Routes.size(), 1u);
    // The band continues from the route's last point.
    EXPECT_TRUE(v.view.RubberActive);
    int x, y;
    v.view.LatLonToXY(x, y, -1.5, 1.4);
    EXPECT_EQ(QPoint(v.view.StartX, v.view.StartY), QPoint(x, y));

    // A click on a listed route adds to it and marks the desktop changed.
    Press(v.view, 390, 10);
    EXPECT_EQ(leg->PointCount(), 4);
    EXPECT_TRUE(v.view.RoutesChanged);

    v.view.DeleteRoute(leg);
    EXPECT_TRUE(v.view.Routes.empty());
    EXPECT_EQ(v.view.CurrentRoute()->Name, "Route1");
    Press(v.view, 100, 100); // still safe to draw
    EXPECT_EQ(v.view.CurrentRoute()->PointCount(), 1);
}

TEST(ChartTools, ObjectToolAddsAndEditsMarks)
{
    ShownView v;
    EditorScript script;
    v.view.SetFerramenta(fcObjects);

    script.name = "Buoy";
    script.url = "http://";
    script.symbol = "REDMARK";
    Press(v.view, 300, 100);
    ASSERT_EQ(v.view.Objects.size(), 1u);
    auto *mark = static_cast<TChtURLObject *>(v.view.Objects[0].get());
    EXPECT_EQ(mark->Name, "Buoy");
    EXPECT_EQ(mark->URL, "");
    EXPECT_EQ(mark->IconName, "REDMARK");
    EXPECT_NEAR(mark->Lon, -1, 1e-9);
    EXPECT_NEAR(mark->Lat, 0.5, 1e-9);
    EXPECT_EQ(mark->Size, 0.1);
    EXPECT_TRUE(v.view.ObjectsChanged);
    EXPECT_TRUE(v.view.DesktopChanged());
    (void)v.view.Image();

    // Clicking the mark edits it.
    v.view.ObjectsChanged = false;
    script.name = "Red buoy";
    script.url = "http://example.org/buoy";
    script.symbol = QString();
    Press(v.view, 302, 101);
    EXPECT_EQ(v.view.Objects.size(), 1u);
    EXPECT_EQ(mark->Name, "Red buoy");
    EXPECT_EQ(mark->URL, "http://example.org/buoy");
    EXPECT_EQ(mark->IconName, "REDMARK");
    EXPECT_TRUE(v.view.ObjectsChanged);

    // Cancel adds nothing.
    script.ok = false;
    Press(v.view, 100, 250);
    EXPECT_EQ(v.view.Objects.size(), 1u);
    EXPECT_EQ(script.runs, 3);
}

TEST(ChartTools, HitTestOrder)
{
    ShownView v;
    v.OpenDesk();
    (void)v.view.Image();
    struct Case {
        int x, y;
        const char *text;
    } cases[] = {
        {192, 121, "Harbour"},    // a link mark within 10 pixels
        {52, 172, "Start"},       // a named route point
        {170, 172, ""},           // on the leg but no point near: nothing
        {302, 168, "Leg"},        // an unnamed point: its route
        {100, 232, "Run"},        // a track point
        {50, 191, "Farol"},       // a named point of a chart polygon
        {187, 66, "Ilha Grande"}, // a chart object's centre
        {300, 100, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(v.view.ObjectAt(c.x, c.y).Text(), c.text);
    }
}

TEST(ChartTools, PointNameToolShowsNamesAndOpensLinks)
{
    ShownView v;
    v.OpenDesk();
    v.view.SetFerramenta(fcPointName);
    Move(v.view, 52, 172, {}, Qt::NoButton);
    EXPECT_TRUE(v.view.NameHint->Visible());
    EXPECT_EQ(v.view.NameHint->Caption(), "Start");
    EXPECT_EQ(v.view.NameHint->ForeColor(), clAqua);
    Move(v.view, 302, 168, {}, Qt::NoButton);
    EXPECT_EQ(v.view.NameHint->Caption(), "Leg");
    EXPECT_EQ(v.view.NameHint->ForeColor(), clRed); // the route's colour
    Move(v.view, 192, 121, {}, Qt::NoButton);
    EXPECT_EQ(v.view.cursor().shape(), Qt::PointingHandCursor);
    Move(v.view, 300, 100, {}, Qt::NoButton);
    EXPECT_FALSE(v.view.NameHint->Visible());
    EXPECT_EQ(v.view.cursor().shape(), Qt::ArrowCursor);

    const std::string oldCommand = BrowserCommand;
    std::vector<QStringList> launched;
    SetBrowserLauncher([&](const QString &p, const QStringList &a) {
        launched.push_back(QStringList{p} + a);
        return true;
    });
    BrowserCommand = "viewer";
    Press(v.view, 192, 121);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], (QStringList{"viewer", "http://example.com/harbour"}));
    Press(v.view, 52, 172); // a point, not a mark: nothing opens
    EXPECT_EQ(launched.size(), 1u);
    SetBrowserLauncher(nullptr);
    BrowserCommand = oldCommand;
}

TEST(ChartTools, ReplayStepsAndErasesOnlyTheTrack)
{
    ShownView v;
    v.OpenDesk();
    auto *run = static_cast<TChtTrack *>(v.view.Tracks[0].get());
    const TDateTime t0 = run->FirstTime(); // 10:00, one point an hour, 100 pixels apart at y = 230
    EXPECT_EQ(v.view.TrackTimeInicial(), t0);
    EXPECT_NEAR(v.view.TrackTimeFinal(), t0 + 4.0 / 24, 1e-9);
    const QRgb track = Rgb(clLime), sea = Rgb(DefaultSeaColor), grid = Rgb(DefaultGridColor);

    v.view.SetTrackTime(t0 + 2.5 / 24); // half way from 12:00 (x 200) to 13:00 (x 300)
    EXPECT_EQ(v.Px(150, 230), track);
    EXPECT_EQ(v.Px(240, 230), track);
    EXPECT_EQ(v.Px(260, 230), sea);
    v.view.SetTrackTime(t0 + 3.5 / 24);
    EXPECT_EQ(v.Px(330, 230), track);
    v.view.SetTrackTime(t0 + 1.5 / 24); // back: later segments go, the grid under them stays
    EXPECT_EQ(v.Px(140, 230), track);
    EXPECT_EQ(v.Px(240, 230), sea);
    EXPECT_EQ(v.Px(200, 231), grid);
    EXPECT_EQ(v.Px(200, 229), grid);
    EXPECT_EQ(v.Px(300, 231), grid);
    EXPECT_EQ(v.Px(250, 231), sea);

    // A tail of one point keeps only the segment behind the head (the window
    // redraws the chart when the tail length changes).
    v.view.SetNumPontosTracks(1);
    v.view.Invalidate();
    for (double h : {1.5, 2.5, 3.5})
        v.view.SetTrackTime(t0 + h / 24);
    EXPECT_EQ(v.Px(50, 230), sea);
    EXPECT_EQ(v.Px(150, 230), sea);
    EXPECT_EQ(v.Px(250, 230), track);
    EXPECT_EQ(v.Px(330, 230), track);
    v.view.SetTrackTime(run->LastTime());
    EXPECT_EQ(v.Px(250, 230), sea);
    EXPECT_EQ(v.Px(340, 230), track);
    EXPECT_EQ(v.Px(200, 231), grid);

    // Back to 0: whole tracks at the next redraw.
    v.view.SetTrackTime(0);
    v.view.SetNumPontosTracks(0);
    EXPECT_EQ(v.Px(50, 230), track);
    EXPECT_EQ(v.Px(250, 230), track);
}

TEST(ChartTools, ReplayAtTheClosestZoomDrawsALegFarBeyondTheView)
{
    // 8000 pixels a degree: the leg's ends lie 7800 pixels west and 64 000
    // east of the view, and it crosses the view's centre with a slope of 1/16.
    ShownView v;
    v.view.SetView(0, 0, 0.05);
    auto t = std::make_unique<TChtTrack>();
    t->AddPoint("", -0.0625, 1.0, 100);
    t->AddPoint("", 0.5, -8.0, 101);
    v.view.Tracks.push_back(std::move(t));
    for (double at : {100.5, 102.0}) { // the head half way (still beyond the view), then the whole leg
        SCOPED_TRACE(at);
        v.view.SetTrackTime(at);
        const QImage &img = v.view.Image();
        int drawn = 0;
        for (int x = 0; x < 400; ++x) {
            // y = 150 - (x - 200) / 16 on the true line
            const int y = 150 - int(std::floor((x - 200) / 16.0 + 0.5));
            bool hit = false;
            for (int dy = -1; dy <= 1; ++dy)
                hit |= (img.pixel(x, y + dy) & 0xFFFFFF) == Rgb(clRed);
            drawn += hit;
        }
        EXPECT_GE(drawn, 398);
    }
}

TEST(ChartTools, ReplayOverLandCopiesLandBack)
{
    ShownView v;
    v.OpenDesk();
    // A track across the island (land from x 120 to 250 at y 60).
    auto t = std::make_unique<TChtTrack>();
    t->AddPoint("", 0.9, 1.8, 100);
    t->AddPoint("", 0.9, 0.0, 101);
    t->AddPoint("", 0.9, -1.5, 102);
    v.view.Tracks.push_back(std::move(t));
    v.view.SetTrackTime(101.9);
    EXPECT_EQ(v.Px(230, 60), Rgb(clRed));
    v.view.SetTrackTime(100.5);
    EXPECT_EQ(v.Px(230, 60), Rgb(bsv::DefaultLandColor));
    EXPECT_EQ(v.Px(230, 59), Rgb(bsv::DefaultLandColor));
    EXPECT_EQ(v.Px(230, 61), Rgb(bsv::DefaultLandColor));
}

TEST(ChartTools, GpsEntryPoints)
{
    ShownView v;
    v.OpenDesk();
    const QImage clean = v.view.Image().copy();
    // The marker at 0.5 E, 0.5 S, heading east: red hull, black cross at the position.
    v.view.SetVesselMarker(true, true, -0.5, -0.5, 90);
    EXPECT_EQ(v.Px(250, 200), Rgb(clBlack));
    EXPECT_EQ(v.Px(256, 201), Rgb(clRed));
    EXPECT_TRUE(v.view.Marker->Visible);
    // An invalid fix hides it and restores the chart.
    v.view.SetVesselMarker(false, false, -0.5, -0.5, 0);
    EXPECT_EQ(v.view.Image(), clean);

    // GPS positions drawn under the marker survive its next move.
    auto *run = static_cast<TChtTrack *>(v.view.Tracks[0].get());
    v.view.SetGpsTrack(run);
    EXPECT_EQ(v.view.GpsTrack(), run);
    EXPECT_TRUE(v.view.TracksChanged);
    v.view.TracksChanged = false;
    v.view.SetVesselMarker(true, true, -1.8, -0.5, 0); // (380, 200)
    v.view.AddTrackPoint(run, "GPS", -0.5, -1.8, run->LastTime() + 0.01);
    EXPECT_TRUE(v.view.TracksChanged);
    v.view.SetVesselMarker(true, true, -1.0, 1.0, 0); // away to (300, 50)
    EXPECT_EQ(v.Px(380, 208), Rgb(clLime));
    EXPECT_EQ(v.Px(380, 203), Rgb(clLime));

    TLogCarta other;
    other.Tracks.push_back(std::make_unique<TChtTrack>());
    auto *foreign = static_cast<TChtTrack *>(other.Tracks[0].get());
    try {
        v.view.AddTrackPoint(foreign, "GPS", 0, 0, 1);
        ADD_FAILURE();
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), "invalid Track.");
    }
    // The unfinished current track takes points too.
    v.view.AddTrackPoint(v.view.CurrentTrack(), "GPS", 0, 0, 1);
    EXPECT_EQ(v.view.CurrentTrack()->PointCount(), 1);
}
