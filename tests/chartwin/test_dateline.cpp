// The chart across the 180th meridian: a view that reaches past 180 degrees
// shows each object in the copy of the world that falls into it (in every
// copy, for a view wider than the world), legs across 180 go the short way,
// the world chart runs on across 180, meridians are labelled with their
// longitudes in the world, the mouse gives positions within -180..180, a
// centre past 180 reads and scrolls as its longitude in the world, and the
// printout shows the same.
#include "support_chartwin.h"

#include "chart/Dcarta.h"
#include "controls/PManager.h"
#include "controls/hintlike.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

using namespace bsv;
using namespace chartwintest;

namespace {

const std::string WorldChart = BSV_SOURCE_DIR "/resources/charts/world.cht";

// The projection written out by hand: longitudes west-positive, x counted
// from the west edge (centre + span / 2), y from the north edge; the
// latitude span is the longitude span times the height / width ratio and
// the cosine of the centre latitude. Longitudes are given in the view's own
// frame (190 is 170 E in a view centred on 180).
struct Frame {
    double cLat, cLon, span;
    double w, h;
    double LatSpan() const { return std::cos(cLat * M_PI / 180) * span * h / w; }
    double X(double lon) const { return (cLon + span / 2 - lon) * w / span; }
    double Y(double lat) const { return (cLat + LatSpan() / 2 - lat) * h / LatSpan(); }
    QPoint At(double lon, double lat) const { return {int(std::lround(X(lon))), int(std::lround(Y(lat)))}; }
};

constexpr QRgb Land = 0x808000, Sea = 0x000080, Red = 0xFF0000, Green = 0x00FF00, White = 0xFFFFFF;

QImage Screen(TFormCartaNav &w)
{
    QImage img = w.Carta->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const char *dir = std::getenv("BSV_SHOT_DIR"))
        img.save(QString(dir) + "/dateline_" + QString::number(qulonglong(img.cacheKey())) + ".png");
    return img;
}

QRgb Px(const QImage &img, QPoint p) { return img.pixel(p) & 0xFFFFFF; }

// Whether a pixel of colour c lies within d pixels of p.
bool Near(const QImage &img, QPoint p, QRgb c, int d = 1)
{
    for (int y = p.y() - d; y <= p.y() + d; ++y)
        for (int x = p.x() - d; x <= p.x() + d; ++x)
            if (img.rect().contains(x, y) && (img.pixel(x, y) & 0xFFFFFF) == c)
                return true;
    return false;
}

void OpenDesktop(Window &win, const std::string &path)
{
    win.prompts.expectText(PromptKind::OpenFile, QString::fromStdString(path));
    QTest::mouseClick(win.w().BCarregaDT, Qt::LeftButton);
    ASSERT_TRUE(win.prompts.allAnswered());
    ASSERT_TRUE(win.prompts.unexpected.empty());
}

// A desktop of the given chart and view, written into the window's cache folder.
std::string WriteDesktop(Window &win, const std::string &chart, double lat, double lon, double span)
{
    const std::string path = win.cacheFile("view.bsv").toStdString();
    std::ofstream out(path);
    out << "O;Chart;" << chart << ";" << lat << ";" << lon << ";" << span << "\n";
    return path;
}

// Prints the chart through the window's print button into a PDF.
QString PrintToPdf(Window &win, const QString &name)
{
    const QString pdf = win.cacheFile(name);
    win.prompts.expectText(PromptKind::Print, pdf);
    QTest::mouseClick(win.w().BPrintChart, Qt::LeftButton);
    EXPECT_TRUE(win.prompts.allAnswered());
    return pdf;
}

QString PdfText(const QString &pdf)
{
    QProcess p;
    p.start("pdftotext", {pdf, "-"});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The first page rendered at 100 dots per inch.
QImage PdfPage(const QString &pdf)
{
    const QString base = pdf + "-page";
    if (QProcess::execute("pdftoppm", {"-r", "100", "-png", "-singlefile", pdf, base}) != 0)
        return {};
    return QImage(base + ".png").convertToFormat(QImage::Format_RGB32);
}

// The printed chart's frame: the outermost rows and columns that are dark
// for more than half the page's height or width.
QRect PrintedFrame(const QImage &page)
{
    auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 100; };
    auto row = [&](int y) {
        int n = 0;
        for (int x = 0; x < page.width(); ++x)
            n += dark(x, y);
        return n > page.width() / 2;
    };
    auto col = [&](int x) {
        int n = 0;
        for (int y = 0; y < page.height(); ++y)
            n += dark(x, y);
        return n > page.height() / 2;
    };
    int top = 0, bottom = page.height() - 1, left = 0, right = page.width() - 1;
    while (top < bottom && !row(top))
        ++top;
    while (bottom > top && !row(bottom))
        --bottom;
    while (left < right && !col(left))
        ++left;
    while (right > left && !col(right))
        --right;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

TEST(ChartAcross180, TheWorldChartShowsBothShoresOfTheBeringStrait)
{
    // The view centred on 180 (given as 180 and as -180), 40 degrees wide:
    // Chukotka lies west of 180 (east longitudes), Alaska east of it. The
    // places lie inside (or, the sea, outside) the shipped chart's polygons,
    // at least half a degree from any shore and off the grid's lines.
    struct Place {
        const char *what;
        double lat, lon; // lon west-positive, in the world
        QRgb colour;
    };
    const Place places[] = {
        {"Chukotka, 67N 170.5E", 67, -170.5, Land},
        {"Chukotka, 66N 174.5E", 66, -174.5, Land},
        {"Alaska, 68N 162W", 68, 162, Land},
        {"Alaska, 68N 163W", 68, 163, Land},
        {"Bering Sea, 62.5N 174.5W", 62.5, 174.5, Sea},
    };
    for (double centre : {180.0, -180.0}) {
        SCOPED_TRACE(centre);
        Window win;
        win.show();
        TFormCartaNav &w = win.w();
        OpenDesktop(win, WriteDesktop(win, WorldChart, 65, centre, 40));
        ASSERT_EQ(w.Carta->Escala().CenterLon, centre);
        const Frame f{65, centre, 40, double(w.Carta->width()), double(w.Carta->height())};
        ASSERT_GT(f.LatSpan(), 7.0); // the places lie within 62..68.5 N
        const QImage shot = Screen(w);
        for (const Place &p : places) {
            // The copy of the place's longitude that lies in the view.
            const double lon = std::fabs(p.lon - centre) > 180 ? p.lon + (centre > 0 ? 360 : -360) : p.lon;
            EXPECT_EQ(Px(shot, f.At(lon, p.lat)), p.colour) << p.what << " at " << f.X(lon) << "," << f.Y(p.lat);
        }
    }
}

TEST(ChartAcross180, IslandsRoutesTracksMarksAndTheVesselShowBeyond180)
{
    // dateline.bsv: centre 0 N 180, span 16, so the view runs from 172 W
    // (east edge, frame 172) to 172 E (west edge, frame 188).
    Window win;
    win.show();
    TFormCartaNav &w = win.w();
    OpenDesktop(win, ChartData("dateline.bsv"));
    ASSERT_EQ(w.Carta->ChartObjectCount(), 3);
    const Frame f{0, 180, 16, double(w.Carta->width()), double(w.Carta->height())};
    ASSERT_GT(f.LatSpan(), 8.0); // everything lies within 4 degrees of the equator
    // The GPS window hands a fix at 0.5 S 179 E to the view.
    w.Carta->SetVesselMarker(true, false, -179, -0.5, 0);
    const QImage shot = Screen(w);

    struct Check {
        const char *what;
        double lon, lat; // the view's frame
        QRgb colour;
        int near; // 0: exactly that pixel; else a pixel of that colour this close
    };
    const Check checks[] = {
        // The island across 180 (179 W to 179 E) is a 2 degree square, no band round the world.
        {"island across 180, east half", 179.5, 2, Land, 0},
        {"island across 180, west half", 180.5, 2, Land, 0},
        {"sea east of the island across 180", 177.5, 2, Sea, 0},
        {"sea west of the island across 180", 182.5, 2, Sea, 0},
        {"island at 176-177 E", 183.5, -1.5, Land, 0},
        {"island at 176-177 W", 176.5, -1.5, Land, 0},
        // The route from 178 W to 178 E crosses 180, not the whole world.
        {"route across 180", 180, 3.5, Red, 1},
        {"route west of 180", 181.5, 3.5, Red, 1},
        {"no route east of its start", 176, 3.5, Sea, 0},
        // The track from 178.5 E back to 178.5 W likewise.
        {"track across 180", 180, -3, Green, 1},
        {"no track east of its end", 176, -3, Sea, 0},
        // The meridian of 175 E (frame 185) is drawn.
        {"meridian of 175 E", 185, 1.5, White, 1},
        // The vessel's square marker at 179 E: red inside its black frame.
        {"vessel marker", 181, -0.5, Red, 4},
    };
    for (const Check &c : checks) {
        const QPoint p = f.At(c.lon, c.lat);
        if (c.near == 0)
            EXPECT_EQ(Px(shot, p), c.colour) << c.what << " at " << p.x() << "," << p.y();
        else
            EXPECT_TRUE(Near(shot, p, c.colour, c.near)) << c.what << " at " << p.x() << "," << p.y();
    }
    // The link mark at 0.5 N 179.5 E: its symbol covers its pixel.
    const QPoint mark = f.At(180.5, 0.5);
    int inked = 0;
    for (int y = mark.y() - 4; y <= mark.y() + 4; ++y)
        for (int x = mark.x() - 4; x <= mark.x() + 4; ++x)
            inked += (shot.pixel(x, y) & 0xFFFFFF) != Sea;
    EXPECT_GT(inked, 20) << "link mark at " << mark.x() << "," << mark.y();
}

TEST(ChartAcross180, LinesOfPositionFromEitherSideOf180AreDrawn)
{
    // The celestial window hands over two saved LOPs and a fix near 180:
    // one LOP from an assumed position at 179.6 W, one from 179.7 E. Both
    // run north-south (azimuth 90, intercept 0) through their assumed positions.
    Window win;
    TFormCartaNav &w = win.w();
    TRetaDeAltura west, east;
    west.APLat = east.APLat = 10;
    west.APLon = 179.6;
    east.APLon = -179.7;
    west.Zn = east.Zn = 90;
    west.Calculated = east.Calculated = true;
    w.Lops[0] = west;
    w.Lops[1] = east;
    w.LopCount = 2;
    w.Fix.Lat = 10;
    w.Fix.Lon = 179.9;
    w.FixValid = true;
    w.ApLon = 179.9;
    w.ApLat = 10;
    w.OverlayMode = 2;
    w.ViewCenterLon = w.Fix.Lon;
    w.ViewCenterLat = w.Fix.Lat;
    w.CentraCarta();
    win.show();
    const double span = w.Carta->Escala().LonSpan;
    const Frame f{10, 179.9, span, double(w.Carta->width()), double(w.Carta->height())};
    const QImage shot = Screen(w);
    constexpr QRgb Aqua = 0x00FFFF;
    // 179.6 W lies in the view's own frame, 179.7 E at frame 180.3.
    EXPECT_TRUE(Near(shot, f.At(179.6, 9.7), Aqua)) << "LOP 1 at " << f.X(179.6);
    EXPECT_TRUE(Near(shot, f.At(180.3, 9.7), Aqua)) << "LOP 2 at " << f.X(180.3);
    EXPECT_FALSE(Near(shot, f.At(179.95, 9.7), Aqua, 3)); // nothing between them
}

TEST(ChartAcross180, TheMouseBeyond180GivesPositionsWithin180)
{
    Window win;
    win.show();
    TFormCartaNav &w = win.w();
    OpenDesktop(win, ChartData("dateline.bsv"));
    const Frame f{0, 180, 16, double(w.Carta->width()), double(w.Carta->height())};
    // A pixel 3 degrees west of the view's centre: 177 E.
    const QPoint p = f.At(183, 1);
    const double lon = 183 - 360 + (f.X(183) - p.x()) * 16 / f.w; // 177 E, to the pixel
    const double lat = 1 + (f.Y(1) - p.y()) * f.LatSpan() / f.h;

    // The status bar reads the position under the mouse.
    QTest::mouseMove(w.Carta, p);
    const QString status = w.LCursorCarta->text();
    EXPECT_TRUE(status.startsWith(" 1°") || status.startsWith(" 0°")) << status.toStdString();
    EXPECT_TRUE(status.endsWith("E")) << status.toStdString();
    EXPECT_TRUE(status.contains("177°") || status.contains("176°")) << status.toStdString();

    // A route point clicked there keeps that position.
    QTest::mouseClick(w.BRoute, Qt::LeftButton);
    QTest::mouseClick(w.Carta, Qt::LeftButton, {}, p);
    const TChtRoute *route = w.Carta->CurrentRoute();
    ASSERT_EQ(route->PointCount(), 1);
    EXPECT_NEAR(route->Points[0].Lon, lon, 1e-4);
    EXPECT_NEAR(route->Points[0].Lat, lat, 1e-4);

    // The zoom tool centres the view on a click there at the same place.
    QTest::mouseClick(w.BZoom, Qt::LeftButton);
    QTest::mouseClick(w.Carta, Qt::LeftButton, {}, p);
    EXPECT_NEAR(w.Carta->Escala().CenterLon, lon, 1e-9);
    EXPECT_NEAR(w.ViewCenterLon, lon, 1e-9);
}

TEST(ChartAcross180, ThePointNameToolNamesIslandsOnEitherSideOf180)
{
    // The point-name tool names the island under the mouse at its middle:
    // the island across 180 (179 E to 179 W, frame 181..179) and the one at
    // 176-177 E (frame 183..184), which lies wholly beyond 180.
    Window win;
    win.show();
    TFormCartaNav &w = win.w();
    OpenDesktop(win, ChartData("dateline.bsv"));
    ASSERT_TRUE(w.BPointName->isVisible());
    QTest::mouseClick(w.BPointName, Qt::LeftButton);
    const Frame f{0, 180, 16, double(w.Carta->width()), double(w.Carta->height())};
    const struct {
        const char *name;
        double lon, lat; // the island's middle, in the view's frame
    } islands[] = {{"Across", 180, 2}, {"Beyond", 183.5, -1.5}, {"Hither", 176.5, -1.5}};
    for (const auto &i : islands) {
        SCOPED_TRACE(i.name);
        QTest::mouseMove(w.Carta, f.At(i.lon, i.lat));
        EXPECT_TRUE(w.Carta->NameHint->Visible());
        EXPECT_EQ(w.Carta->NameHint->Caption(), QString::fromLatin1(i.name));
    }
}

TEST(ChartAcross180, TheEditorShowsAPointBeyond180WhereItIsDrawn)
{
    Window win;
    win.show();
    TFormCartaNav &w = win.w();
    OpenDesktop(win, ChartData("dateline.bsv"));
    QTest::mouseClick(w.CBEdRoutesTracks, Qt::LeftButton);
    ASSERT_TRUE(w.PanelEdRoutes->isVisible());
    ASSERT_EQ(w.EdNomeRota->text(), "Across");
    // The route's second point, "Turn" at 3.5 N 178 E (frame 182).
    QTableWidget *g = w.RouteGrid;
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(1, 1)).center());
    const Frame f{0, 180, 16, double(w.Carta->width()), double(w.Carta->height())};
    const QPoint p = f.At(182, 3.5);
    ASSERT_TRUE(w.PointHint->Visible());
    EXPECT_EQ(w.PointHint->Caption(), "Turn");
    EXPECT_NEAR(w.PointHint->Left(), p.x() + 3, 1);
    EXPECT_NEAR(w.PointHint->Top(), p.y() + 3, 1);
}

TEST(ChartAcross180, ATrackAcross180IsReplayedTheShortWay)
{
    Window win;
    win.show();
    TFormCartaNav &w = win.w();
    OpenDesktop(win, ChartData("dateline.bsv"));
    // The track animation band, opened from its tab under the bands.
    TPanelManager *bands = w.PanelManager1;
    QRect tab;
    for (const TPanelManager::Tab &t : bands->CollapsedTabs())
        if (t.band == w.MPanelTrackTime)
            tab = t.rect;
    ASSERT_FALSE(tab.isEmpty());
    QTest::mouseClick(bands, Qt::LeftButton, {}, tab.center());
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.MPanelTrackTime->isVisible());
    const Frame f{0, 180, 16, double(w.Carta->width()), double(w.Carta->height())};

    // The track runs from 178.5 E at 10:00 to 178.5 W at 11:00 (frame 181.5
    // to 178.5): at 10:30 its head stands on 180.
    w.BarraTrackTime->setValue(500);
    QImage shot = Screen(w);
    EXPECT_TRUE(Near(shot, f.At(180.75, -3), Green)) << "the leg behind the head";
    EXPECT_FALSE(Near(shot, f.At(179.25, -3), Green)) << "the leg ahead of the head";
    // Back to 10:15: the head at 180.75, the leg beyond it taken away.
    w.BarraTrackTime->setValue(250);
    shot = Screen(w);
    EXPECT_TRUE(Near(shot, f.At(181.1, -3), Green));
    EXPECT_FALSE(Near(shot, f.At(180.3, -3), Green));
}

TEST(ChartAcross180, MeridianLabelsNameLongitudesWithin180OnPaper)
{
    // Printed labels, read back from the PDF: a view reaching past 180 names
    // its meridians by their longitudes in the world.
    struct Case {
        double lat, lon, span;
        std::vector<const char *> shown, never;
    };
    const Case cases[] = {
        // 17 S 178 E, 8 degrees: the east edge lies at 178 W.
        {-17, -178, 8, {"179°W", "180°E", "178°E"}, {"181°", "182°"}},
        // Centred on 180 in the Bering Strait, from either side.
        {65, 180, 40, {"175°E", "170°E", "180°W", "175°W"}, {"185°", "190°", "195°"}},
        {65, -180, 40, {"175°W", "170°W", "180°E", "175°E"}, {"185°", "190°", "195°"}},
        // Just short of 180, 12 degrees: 181 is 179 E.
        {0, 175, 12, {"179°E", "180°W", "170°W"}, {"181°"}},
        // A view of most of the world centred on 180.
        {0, 180, 300, {"160°E", "100°E", "180°W", "100°W"}, {"200°", "260°", "300°"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat << " " << c.lon << " " << c.span);
        Window win;
        win.show();
        OpenDesktop(win, WriteDesktop(win, ChartData("dateline.cht"), c.lat, c.lon, c.span));
        const QString text = PdfText(PrintToPdf(win, "labels.pdf"));
        ASSERT_TRUE(text.contains("Brisavant Light")) << text.toStdString();
        for (const char *s : c.shown)
            EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << " missing from:\n" << text.toStdString();
        for (const char *s : c.never)
            EXPECT_FALSE(text.contains(QString::fromUtf8(s))) << s << " in:\n" << text.toStdString();
    }
}

TEST(ChartAcross180, ThePrintoutShowsIslandsAndLegsBeyond180)
{
    Window win;
    win.show();
    OpenDesktop(win, ChartData("dateline.bsv"));
    const QImage page = PdfPage(PrintToPdf(win, "chart.pdf"));
    ASSERT_FALSE(page.isNull());
    const QRect frame = PrintedFrame(page);
    ASSERT_GT(frame.width(), page.width() / 2);
    ASSERT_GT(frame.height(), page.height() / 2);
    Frame f{0, 180, 16, double(frame.width()), double(frame.height())};
    auto at = [&](double lon, double lat) { return f.At(lon, lat) + frame.topLeft(); };
    // On paper islands are outlined dark green on white; routes and tracks keep their colours.
    auto green = [](QRgb c) { return qGreen(c) > 80 && qGreen(c) < 200 && qRed(c) < 60 && qBlue(c) < 60; };
    auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; };
    auto bright = [](QRgb c) { return qGreen(c) > 200 && qRed(c) < 80 && qBlue(c) < 80; };
    auto near = [&](QPoint p, auto &&is) {
        for (int y = p.y() - 2; y <= p.y() + 2; ++y)
            for (int x = p.x() - 2; x <= p.x() + 2; ++x)
                if (page.rect().contains(x, y) && is(page.pixel(x, y)))
                    return true;
        return false;
    };
    // The island at 176-177 E (frame 183..184): its north and south shores.
    EXPECT_TRUE(near(at(183.5, -1), green));
    EXPECT_TRUE(near(at(183.5, -2), green));
    // The island across 180: its west shore at 179 E (frame 181), and no
    // shore along the equator-ward edge beyond its east shore at 179 W.
    EXPECT_TRUE(near(at(181, 2), green));
    EXPECT_TRUE(near(at(179, 2), green));
    EXPECT_FALSE(near(at(176, 1), green));
    // The route and the track across 180.
    EXPECT_TRUE(near(at(180, 3.5), red));
    EXPECT_FALSE(near(at(175, 3.5), red));
    EXPECT_TRUE(near(at(180, -3), bright));
    EXPECT_FALSE(near(at(175, -3), bright));
}

// ---- the view at its limits: wider than the world, centred past 180 ----

namespace {

// A desktop over dateline.cht with extra object lines, written into the
// window's cache folder.
std::string WriteDesktopWith(Window &win, double lat, double lon, double span, const std::string &objects)
{
    const std::string path = win.cacheFile("wide.bsv").toStdString();
    std::ofstream out(path);
    out << "O;Chart;" << ChartData("dateline.cht") << ";" << lat << ";" << lon << ";" << span << "\n\n" << objects;
    return path;
}

void GridOff(TFormCartaNav &w)
{
    QTest::mouseClick(w.CBShowGrid, Qt::LeftButton);
    ASSERT_FALSE(w.CBShowGrid->isChecked());
}

// Pixels within 4 of p that are neither sea nor white (the page's or the view's).
int Inked(const QImage &img, QPoint p, QRgb background)
{
    int n = 0;
    for (int y = p.y() - 4; y <= p.y() + 4; ++y)
        for (int x = p.x() - 4; x <= p.x() + 4; ++x)
            n += img.rect().contains(x, y) && (img.pixel(x, y) & 0xFFFFFF) != background;
    return n;
}

// The mark "Buoy" at 20 N 150 W and the route "Coast" from its point "Cape"
// at 60 N 130 W to 60 N 100 W.
const char *const WideObjects = "O;Route;Coast\nA;Color=$000000FF\nA;Visible=TRUE\n"
                                "P;60;130;Cape\nP;60;100;\n\n"
                                "O;URL;Buoy;20;150;0.1;http://example.com/buoy;BOAT\n";

} // namespace

TEST(ChartWiderThanTheWorld, MarksTheVesselTheFixAndLopsShowInEveryCopy)
{
    // Zoomed out to 525 degrees round Greenwich, the view runs from 262.5 W
    // (x 0) to 262.5 E: everything within 82.5 degrees of 180 shows twice,
    // a turn apart. The celestial window hands over a fix at 45 N 125 W and
    // one LOP from 40 S 120 E with azimuth 90 and no intercept: the meridian
    // of 120 E. The GPS window puts the vessel at 20 S 150 E.
    Window win;
    TFormCartaNav &w = win.w();
    TRetaDeAltura lop;
    lop.APLat = -40;
    lop.APLon = -120;
    lop.Zn = 90;
    lop.Intercept = 0;
    lop.Calculated = true;
    w.Lops[0] = lop;
    w.LopCount = 1;
    w.Fix.Lat = 45;
    w.Fix.Lon = 125;
    w.FixValid = true;
    w.ApLat = -40;
    w.ApLon = -120;
    w.OverlayMode = 2;
    win.show();
    OpenDesktop(win, WriteDesktopWith(win, 0, 0, 525, WideObjects));
    GridOff(w);
    w.Carta->SetVesselMarker(true, false, -150, -20, 0);
    const Frame f{0, 0, 525, double(w.Carta->width()), double(w.Carta->height())};
    ASSERT_GT(f.LatSpan(), 130.0); // everything lies within 60 degrees of the equator
    const QImage shot = Screen(w);
    constexpr QRgb Aqua = 0x00FFFF;
    for (double turn : {0.0, 360.0}) {
        SCOPED_TRACE(turn);
        // Each object at its place in the world and a turn east (-360) or
        // west (+360) of it, whichever lies in the view.
        const double mark = turn ? 150 - 360 : 150, vessel = turn ? -150 + 360 : -150;
        const double fix = turn ? 125 - 360 : 125, line = turn ? -120 + 360 : -120;
        EXPECT_GT(Inked(shot, f.At(mark, 20), Sea), 20) << "link mark at " << f.X(mark);
        EXPECT_TRUE(Near(shot, f.At(vessel, -20), Red, 4)) << "vessel at " << f.X(vessel);
        // The position mark's centre pixel is drawn in the grid colour.
        EXPECT_EQ(Px(shot, f.At(fix, 45)), White) << "fix at " << f.X(fix);
        EXPECT_TRUE(Near(shot, f.At(line, -10), Aqua)) << "LOP at " << f.X(line);
        EXPECT_TRUE(Near(shot, f.At(line, 30), Aqua)) << "LOP at " << f.X(line);
    }
    // Nothing half a turn away from them.
    EXPECT_EQ(Inked(shot, f.At(150 - 180, 20), Sea), 0);
    EXPECT_FALSE(Near(shot, f.At(60, -10), Aqua, 3));

    // The point-name tool names the route's point and the mark in each copy.
    QTest::mouseClick(w.BPointName, Qt::LeftButton);
    const struct {
        const char *name;
        double lon, lat;
    } named[] = {{"Cape", 130, 60}, {"Cape", 130 - 360, 60}, {"Buoy", 150, 20}, {"Buoy", 150 - 360, 20}};
    for (const auto &n : named) {
        SCOPED_TRACE(testing::Message() << n.name << " at " << n.lon);
        QTest::mouseMove(w.Carta, f.At(n.lon, n.lat) + QPoint(1, 1));
        EXPECT_TRUE(w.Carta->NameHint->Visible());
        EXPECT_EQ(w.Carta->NameHint->Caption(), QString::fromLatin1(n.name));
    }
    EXPECT_EQ(w.Carta->cursor().shape(), Qt::PointingHandCursor); // on the mark, which has a link
}

TEST(ChartWiderThanTheWorld, ThePrintoutShowsMarksInEveryCopy)
{
    Window win;
    win.show();
    OpenDesktop(win, WriteDesktopWith(win, 0, 0, 525, WideObjects));
    const QImage page = PdfPage(PrintToPdf(win, "wide.pdf"));
    ASSERT_FALSE(page.isNull());
    const QRect frame = PrintedFrame(page);
    ASSERT_GT(frame.width(), page.width() / 2);
    const Frame f{0, 0, 525, double(frame.width()), double(frame.height())};
    for (double lon : {150.0, 150.0 - 360}) {
        const QPoint p = f.At(lon, 20) + frame.topLeft();
        EXPECT_GT(Inked(page, p, White), 10) << "link mark at " << lon << ": " << p.x() << "," << p.y();
    }
}

namespace {

// The left or right arrow of a horizontal scroll bar.
QPoint ScrollArrow(QScrollBar *bar, QStyle::SubControl arrow)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    opt.state |= QStyle::State_Horizontal;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, arrow, bar).center();
}

} // namespace

TEST(ChartCentredPast180, TheCentreReadsAndScrollsWithin180)
{
    // A desktop may centre its view up to a turn past 180. The read-out
    // names the centre's longitude in the world, and one step of the
    // scroll bar's right arrow moves the view a tenth of a degree east.
    const struct {
        double centre;
        const char *shown, *afterStep;
    } cases[] = {
        {185, "175°00.00'E", "175°06.00'E"},   // 185 W is 175 E
        {360, " 0°00.00'W", " 0°06.00'E"},     // a whole turn: Greenwich
        {-185, "175°00.00'W", "174°54.00'W"},  // 185 E is 175 W; the step goes east
        {-360, " 0°00.00'W", " 0°06.00'E"},
        {180, "180°00.00'W", "179°54.00'W"},   // within the world: as before
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.centre);
        Window win;
        win.show();
        TFormCartaNav &w = win.w();
        OpenDesktop(win, WriteDesktop(win, ChartData("dateline.cht"), 0, c.centre, 20));
        EXPECT_EQ(w.LLonC->text(), QString::fromUtf8(c.shown));
        const double before = w.Carta->Escala().CenterLon;
        QTest::mouseClick(w.ScrollLon, Qt::LeftButton, {}, ScrollArrow(w.ScrollLon, QStyle::SC_ScrollBarAddLine));
        const double moved = std::remainder(w.Carta->Escala().CenterLon - before, 360.0);
        EXPECT_NEAR(moved, -0.1, 1e-9);
        EXPECT_EQ(w.LLonC->text(), QString::fromUtf8(c.afterStep));
    }
}

TEST(ChartCentredPast180, TheWorldChartRunsOnAcross180WithoutAShoreLine)
{
    // The shipped world chart, the grid off, views centred on 180: along the
    // meridian the land goes on, with no shore line drawn on it (x = the
    // view's middle, and a pixel either side). The places are inside land,
    // away from every other shore.
    const struct {
        const char *what;
        double lat, span;
        std::vector<double> lats;
    } places[] = {
        {"Wrangel Island", 71.2, 8, {71.1, 71.3}},
        {"Chukotka", 67, 10, {66, 67, 68}},
        {"Taveuni", -16.88, 1, {-16.92, -16.84}},
        {"Vanua Levu", -16.16, 0.4, {-16.162}},
        {"the Ross ice shelf", -80, 20, {-79.5, -80, -80.5}},
    };
    for (const auto &p : places) {
        SCOPED_TRACE(p.what);
        Window win;
        win.show();
        TFormCartaNav &w = win.w();
        OpenDesktop(win, WriteDesktop(win, WorldChart, p.lat, 180, p.span));
        GridOff(w);
        const Frame f{p.lat, 180, p.span, double(w.Carta->width()), double(w.Carta->height())};
        const QImage shot = Screen(w);
        for (double lat : p.lats)
            for (int dx : {-1, 0, 1}) {
                const QPoint at = f.At(180, lat) + QPoint(dx, 0);
                EXPECT_EQ(Px(shot, at), Land) << lat << " at " << at.x() << "," << at.y();
            }
    }
}

TEST(ChartWiderThanTheWorld, ARouteOnTheEdgeOfTheWholeWorldShows)
{
    // The whole world, 180 W at x 0 and 180 E at the right edge (x = width,
    // just outside the image): a route along the meridian of 180 from 10 N
    // to 20 N, given as 180 E, shows at x 0 (its copy a turn west), though
    // that copy only touches the view's edge.
    Window win;
    win.show();
    TFormCartaNav &w = win.w();
    OpenDesktop(win, WriteDesktopWith(win, 0, 0, 360,
                                      "O;Route;Edge\nA;Color=$000000FF\nA;Visible=TRUE\nP;10;-180;\nP;20;-180;\n"));
    GridOff(w);
    const Frame f{0, 0, 360, double(w.Carta->width()), double(w.Carta->height())};
    ASSERT_EQ(f.At(180, 10).x(), 0);
    const QImage shot = Screen(w);
    for (double lat : {11.0, 15.0, 19.0})
        EXPECT_EQ(Px(shot, f.At(180, lat)), Red) << lat;
}
