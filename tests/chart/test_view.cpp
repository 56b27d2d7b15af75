// The chart view: drawing from a chart and a desktop, colours, files and printing.
#include "base/Errors.h"
#include "chart/ChtFile.h"
#include "chart/Dchtbmps.h"
#include "controls/hintlike.h"
#include "view_fixture.h"
#include "widgets/Prompter.h"
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace bsv;
using namespace bsv::test;

TEST(ChartView, DrawsLandSeaGridRouteTrackAndMark)
{
    ShownView v;
    v.OpenDesk();
    const TColor sea = DefaultSeaColor, land = bsv::DefaultLandColor, grid = DefaultGridColor;
    struct Case {
        const char *what;
        int x, y;
        TColor colour;
    } cases[] = {
        {"sea", 350, 200, sea},
        {"island fill", 160, 80, land},
        {"island shore (north edge)", 160, 30, bsv::DefaultShoreColor},
        {"meridian 0", 200, 200, grid},
        {"parallel 0", 350, 150, grid},
        {"route leg", 75, 170, clRed},
        {"route vertex", 50, 170, clRed},
        {"track", 150, 230, clLime},
        {"coast fill", 120, 290, land},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(v.Px(c.x, c.y), Rgb(c.colour));
    }
    // The link mark's symbol is centred on (190, 120) with its key colour left out.
    const QImage sym = GetChartBitmap("BOAT")->Image;
    int painted = 0;
    for (int y = 0; y < sym.height(); ++y)
        for (int x = 0; x < sym.width(); ++x) {
            const QRgb s = sym.pixel(x, y) & 0xFFFFFF;
            const QRgb d = v.Px(190 - sym.width() / 2 + x, 120 - sym.height() / 2 + y);
            if (s == Rgb(ChartSymbolKey))
                continue;
            EXPECT_EQ(d, s);
            ++painted;
        }
    EXPECT_GT(painted, 10);
}

TEST(ChartView, NoChartDrawsSeaRoutesAndGrid)
{
    ShownView v;
    auto route = std::make_unique<TChtRoute>();
    route->AddPoint("", 0.5, 1.5, 0);
    route->AddPoint("", 0.5, -1.5, 0);
    v.view.Routes.push_back(std::move(route));
    v.view.Invalidate();
    EXPECT_EQ(v.Px(120, 100), Rgb(clRed));
    EXPECT_EQ(v.Px(160, 80), Rgb(DefaultSeaColor));
    EXPECT_EQ(v.Px(100, 40), Rgb(DefaultGridColor)); // meridian 1 W
}

TEST(ChartView, FarOffVerticesNeverWrap)
{
    // Zoomed far in, a leg between two ports hundreds of thousands of pixels
    // apart still crosses the view where it really does.
    ShownView v;
    v.view.SetView(0, 0, 0.001);
    auto route = std::make_unique<TChtRoute>();
    route->AddPoint("", 0.0001, 10, 0);
    route->AddPoint("", 0.0001, -10, 0);
    v.view.Routes.push_back(std::move(route));
    v.view.Invalidate();
    EXPECT_EQ(v.Px(100, 110), Rgb(clRed)); // 400 000 pixels to the degree
    EXPECT_EQ(v.Px(5, 110), Rgb(clRed));
    EXPECT_EQ(v.Px(100, 60), Rgb(DefaultSeaColor));

    // The primitive for owners' overlays takes 32-bit pixels and clips.
    v.view.SetPenColor(clYellow);
    v.view.Line(-70000, 20, 70000, 20);
    v.view.Flush();
    EXPECT_EQ(v.view.Image().pixel(100, 20) & 0xFFFFFF, Rgb(clYellow));
    EXPECT_EQ(v.view.Image().pixel(100, 30) & 0xFFFFFF, Rgb(DefaultSeaColor));
}

TEST(ChartView, ColourSetters)
{
    ShownView v;
    v.view.OpenChart(DataFile("view_island.cht"));
    // A polygon with its own fill keeps it when the default land colour changes.
    auto own = std::make_unique<TChtPolygon>();
    own->SetAttribute("bgcolor", "$00FF0000");
    for (auto [lat, lon] : {std::pair{1.4, 1.9}, {1.4, 1.6}, {1.3, 1.6}, {1.3, 1.9}})
        own->AddPoint("", lat, lon, 0);
    v.view.ChartObjects->push_back(std::move(own));

    (void)v.view.Image();
    // A colour set to the one it has repaints nothing: a pixel drawn over
    // the view stays.
    v.view.SetPixel(5, 5, clFuchsia);
    v.view.Flush();
    v.view.SetSeaColor(DefaultSeaColor);
    v.view.SetGridColor(DefaultGridColor);
    v.view.SetDefaultLandColor(bsv::DefaultLandColor);
    v.view.SetDefaultShoreColor(bsv::DefaultShoreColor);
    EXPECT_EQ(v.Px(5, 5), Rgb(clFuchsia));
    v.view.SetDefaultLandColor(clGreen);
    EXPECT_EQ(v.Px(160, 80), Rgb(clGreen));
    EXPECT_EQ(v.Px(25, 15), Rgb(clBlue));
    v.view.SetSeaColor(clTeal);
    EXPECT_EQ(v.Px(350, 200), Rgb(clTeal));

    // A chart opened later takes the view's default colours too.
    v.view.OpenChart(DataFile("view_island.cht"));
    EXPECT_EQ(v.Px(160, 80), Rgb(clGreen));
    v.view.ResetColors();
    EXPECT_EQ(v.Px(160, 80), Rgb(bsv::DefaultLandColor));
}

TEST(ChartView, ShowNamesLeavesNoTraceOfTheVesselMarker)
{
    ShownView v;
    v.view.OpenChart(DataFile("view_island.cht"));
    // The marker stands where "Ilha Grande" is written: the island's south-west corner.
    int x, y;
    v.view.LatLonToXY(x, y, 0.8, 0.5);
    v.view.SetVesselMarker(true, false, 0.8 - 0.05, 0.5 - 0.05, 0);
    (void)v.view.Image();
    v.view.DrawChartObjectNames();
    v.view.SetVesselMarker(false, false, 0, 0, 0); // puts back what it saved
    const QRect around(x - 20, y - 20, 60, 40);
    const QImage left = v.view.Image().copy(around);
    // The same names drawn on a view that never had the marker.
    v.view.Invalidate();
    (void)v.view.Image();
    v.view.DrawChartObjectNames();
    EXPECT_EQ(left, v.view.Image().copy(around));
}

TEST(ChartView, UnchangedColourDoesNotRepaint)
{
    ShownView v;
    int redraws = 0;
    v.view.OnRedrawChart = [&](TLogCarta *) { ++redraws; };
    (void)v.view.Image();
    const int before = redraws;
    v.view.SetSeaColor(DefaultSeaColor);
    (void)v.view.Image();
    EXPECT_EQ(redraws, before);
    v.view.SetSeaColor(clBlack);
    (void)v.view.Image();
    EXPECT_EQ(redraws, before + 1);
}

TEST(ChartView, DesktopRoundTripAndChangedFlags)
{
    QTemporaryDir dir;
    ShownView v;
    v.OpenDesk();
    EXPECT_FALSE(v.view.DesktopChanged());
    EXPECT_EQ(v.view.Routes.size(), 1u);
    EXPECT_EQ(v.view.Tracks.size(), 1u);
    EXPECT_EQ(v.view.Objects.size(), 1u);
    EXPECT_EQ(v.view.ChartObjectCount(), 3);
    EXPECT_EQ(v.view.ChartPointCount(), 19);

    v.view.SetGridColor(clSilver);
    v.view.ObjectsChanged = true; // a mark added or removed counts too
    EXPECT_TRUE(v.view.DesktopChanged());

    // A failed save keeps the changed flags and the old name.
    EXPECT_THROW(v.view.SaveDesktop(dir.filePath("no/such/dir/x.bsv").toStdString()), Error);
    EXPECT_TRUE(v.view.DesktopChanged());
    EXPECT_EQ(v.view.DesktopFileName, DataFile("view_desk.bsv"));

    const std::string saved = dir.filePath("copy.bsv").toStdString();
    // The chart file sits beside the desktop it was saved with.
    std::filesystem::copy_file(DataFile("view_island.cht"), dir.filePath("view_island.cht").toStdString());
    v.view.SaveDesktop(saved);
    EXPECT_FALSE(v.view.DesktopChanged());
    EXPECT_EQ(v.view.DesktopFileName, saved);

    ShownView w;
    int newDesktops = 0;
    double scaleLat = -1, scaleLon = -1;
    w.view.OnNewDesktop = [&](TLogCarta *) { ++newDesktops; };
    w.view.OnChangeScale = [&](TLogCarta *, double lat, double lon) { scaleLat = lat, scaleLon = lon; };
    w.view.SetView(5, 5, 10);
    w.view.OpenDesktop(saved);
    EXPECT_EQ(newDesktops, 1);
    EXPECT_EQ(scaleLat, 0);
    EXPECT_EQ(scaleLon, 0);
    EXPECT_EQ(w.view.Escala().LonSpan, 4);
    EXPECT_EQ(w.view.GridColor(), clSilver);
    ASSERT_EQ(w.view.Tracks.size(), 1u);
    auto *track = static_cast<TChtTrack *>(w.view.Tracks[0].get());
    EXPECT_EQ(track->PointCount(), 5);
    EXPECT_EQ(track->LastTime(), static_cast<TChtTrack *>(v.view.Tracks[0].get())->LastTime());
    EXPECT_EQ(static_cast<TChtURLObject *>(w.view.Objects[0].get())->URL, "http://example.com/harbour");
    EXPECT_EQ(w.Px(160, 80), Rgb(bsv::DefaultLandColor));
}

// A chart that is there but cannot be read stops the desktop before anything
// is replaced (a missing chart is the chart window's case).
TEST(ChartView, DesktopWithAnUnreadableChartChangesNothing)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("lost.bsv").toStdString();
    std::ofstream(path) << "O;Chart;broken.cht;0;0;4\n\nO;Route;Other\nP;0;0;\n";
    std::ofstream(dir.filePath("broken.cht").toStdString()) << "O;Polygon;Rock\nP;abc;1;\n";
    ShownView v;
    v.OpenDesk();
    try {
        v.view.OpenDesktop(path);
        ADD_FAILURE() << "no error";
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), "Error in line 2: invalid point format.");
    }
    ASSERT_EQ(v.view.Routes.size(), 1u);
    EXPECT_EQ(v.view.Routes[0]->Name, "Leg");
    EXPECT_EQ(v.view.DesktopFileName, DataFile("view_desk.bsv"));
}

// A chart line without a file name: the desktop opens over the current chart.
TEST(ChartView, DesktopWithAnEmptyChartNameOpensOverTheCurrentChart)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("unnamed.bsv").toStdString();
    std::ofstream(path) << "O;Chart;;0;0;4\n\nO;Route;Other\nP;0;0;\n";
    ScriptedPrompter sp;
    PrompterGuard guard(sp);
    ShownView v;
    v.OpenDesk();
    v.view.OpenDesktop(path);
    ASSERT_EQ(v.view.Routes.size(), 1u);
    EXPECT_EQ(v.view.Routes[0]->Name, "Other");
    EXPECT_EQ(v.view.ChartFileName, DataFile("view_island.cht"));
    EXPECT_EQ(v.view.MissingChartFile, "");
    ASSERT_EQ(sp.asked.size(), 1u);
    EXPECT_EQ(sp.asked[0].kind, PromptKind::Warning);
}

TEST(ChartView, SetDesktopReplacesListedCurrentRoute)
{
    // The current route pointed into the old list: it must not survive it.
    ShownView v;
    v.OpenDesk();
    v.view.SelectRoute(static_cast<TChtRoute *>(v.view.Routes[0].get()));
    TObjList list;
    std::unique_ptr<TChtFileObject> chart;
    v.view.ReadDesktopFile(DataFile("view_desk.bsv"), list, chart);
    v.view.SetDesktop(list, nullptr);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(v.view.DesktopFileName, "");
    EXPECT_FALSE(v.view.IsListedRoute(v.view.CurrentRoute()));
    EXPECT_EQ(v.view.CurrentRoute()->Name, "Route1");
    EXPECT_EQ(v.view.CurrentRoute()->PointCount(), 0);
}

TEST(ChartView, MergeAndOpenErrors)
{
    ShownView v;
    v.view.AddChart(DataFile("view_island.cht")); // merging with no chart simply loads
    EXPECT_EQ(v.view.ChartObjectCount(), 3);
    v.view.AddChart(DataFile("view_island.cht"));
    EXPECT_EQ(v.view.ChartObjectCount(), 6);
    EXPECT_EQ(v.view.ChartObjects->back()->Name, "Ilha Grande"); // merged in reverse order
    try {
        v.view.OpenChart("/no/such.cht");
        ADD_FAILURE();
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), "File /no/such.cht not found");
    }
    EXPECT_EQ(v.view.ChartObjectCount(), 6);
}

namespace {

std::string PdfText(const QString &file)
{
    QProcess p;
    p.start("pdftotext", {"-layout", file, "-"});
    p.waitForFinished(30000);
    return p.readAllStandardOutput().toStdString();
}

} // namespace

TEST(ChartView, PrintsPageWithGridAndFooterAndRecalculatesAfter)
{
    QTemporaryDir dir;
    ShownView v;
    v.OpenDesk();
    auto *track = static_cast<TChtTrack *>(v.view.Tracks[0].get());
    v.view.SetTrackTime(track->FirstTime() + 2.5 / 24);
    const int first = track->FirstDrawn, last = track->LastDrawn;
    (void)v.view.Image();

    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.filePath("chart.pdf");
    printer.setOutputFileName(pdf);
    v.view.Print(printer);
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("Brisavant Light"), std::string::npos) << text;
    EXPECT_NE(text.find("1°W"), std::string::npos) << text;
    // A replay leaves its state alone on paper.
    EXPECT_EQ(track->FirstDrawn, first);
    EXPECT_EQ(track->LastDrawn, last);
    // The screen view is recalculated and redrawn at the next paint.
    EXPECT_TRUE(v.view.NeedsRecalc);
    EXPECT_EQ(v.view.Escala().PxPerDegLon, 100);
    EXPECT_EQ(v.Px(50, 170), Rgb(clRed));
    EXPECT_EQ(v.view.CurrentRoute()->PointCount(), 0);

    QPrinter bad;
    bad.setOutputFormat(QPrinter::PdfFormat);
    bad.setOutputFileName("/no/such/dir/x.pdf");
    EXPECT_THROW(v.view.Print(bad), Error);
    EXPECT_FALSE(v.view.Printing());
}

TEST(ChartView, PrintedLandCutByThePageHasNoShoreAlongItAndTheFooterHasItsOwnMargin)
{
    // Land all round the view, with one island inside it.
    QTemporaryDir dir;
    const QString cht = dir.filePath("land.cht");
    {
        std::ofstream out(cht.toStdString());
        out << "O;Polygon;Mainland\nP;-10;10;\nP;10;10;\nP;10;-10;\nP;-10;-10;\n"
               "O;Polygon;Island\nP;0.2;0.2;\nP;0.4;0.2;\nP;0.4;-0.2;\nP;0.2;-0.2;\n";
    }
    ShownView v;
    v.view.OpenChart(cht.toStdString());
    v.view.SetShowGrid(false);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.filePath("chart.pdf");
    printer.setOutputFileName(pdf);
    v.view.Print(printer);
    ASSERT_EQ(QProcess::execute("pdftoppm", {"-r", "100", "-png", "-singlefile", pdf, dir.filePath("page")}), 0);
    const QImage page(dir.filePath("page.png"));
    ASSERT_FALSE(page.isNull());

    // Shore prints dark green: the island's, nowhere along the page's border.
    auto green = [](QRgb c) { return qGreen(c) > 80 && qRed(c) < 60 && qBlue(c) < 60; };
    QRect shore;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (green(page.pixel(x, y)))
                shore |= QRect(x, y, 1, 1);
    ASSERT_FALSE(shore.isEmpty());
    EXPECT_LT(shore.width(), page.width() / 4) << shore.x() << "," << shore.y();
    EXPECT_LT(shore.height(), page.height() / 4) << shore.x() << "," << shore.y();

    // The frame's bottom edge is the lowest long black line; the footer's
    // text lies below it.
    auto dark = [](QRgb c) { return qGray(c) < 100; };
    int frameBottom = -1;
    for (int y = page.height() - 1; y >= 0 && frameBottom < 0; --y) {
        int run = 0;
        for (int x = 0; x < page.width(); ++x)
            run += dark(page.pixel(x, y));
        if (run > page.width() / 2)
            frameBottom = y;
    }
    ASSERT_GT(frameBottom, page.height() / 2);
    int footerInk = 0;
    for (int y = frameBottom + 2; y < page.height(); ++y)
        for (int x = page.width() / 2; x < page.width(); ++x)
            footerInk += dark(page.pixel(x, y));
    EXPECT_GT(footerInk, 20);
    EXPECT_NE(PdfText(pdf).find("Brisavant Light"), std::string::npos);
}

TEST(ChartView, PaintClearsMeasureLabelSaveUnder)
{
    ShownView v;
    v.view.SetFerramenta(fcMeasure);
    (void)v.view.Image();
    v.view.MeasureHint->BackgroundSaved = true;
    v.view.Invalidate();
    (void)v.view.Image();
    EXPECT_FALSE(v.view.MeasureHint->BackgroundSaved);
}

TEST(ChartView, PaintCopiesTheImage)
{
    // What the screen shows is the persistent image, pixel for pixel.
    ShownView v;
    v.OpenDesk();
    v.view.resize(600, 450);
    v.view.SetView(-0.2, 0, 5);
    const QImage shot = v.view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot, v.view.Image().convertToFormat(QImage::Format_RGB32));
    if (const char *dir = std::getenv("BSV_SHOT_DIR")) {
        shot.save(QString(dir) + "/chartview_desk.png");
        ShownView w;
        w.view.resize(800, 500);
        w.view.OpenChart(DataFile("world_crude.cht"));
        w.view.SetView(20, 40, 60);
        w.view.grab().save(QString(dir) + "/chartview_world.png");
    }
}
