// Files the chart window refuses, each with a message and the view left as
// it was: a desktop whose view the zoom cannot reach, positions off the
// globe, a file that is no desktop or chart at all, what is not a regular
// file (a pipe, a device, a folder), a chart too big for memory, and a chart
// name a desktop cannot hold.
#include "support_chartwin.h"

#include "MemoryLimit.h"

#include "chart/Dcarta.h"
#include "controls/PManager.h"
#include "net/httpxfer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

// The too-big chart test runs under a lowered address-space limit; in the
// sanitizer build the allocator must then fail as the ordinary one does.
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1"; }

using namespace bsv;
using namespace chartwintest;

namespace {

// The view as the user sees it, and what lies in it.
struct ViewState {
    double lat, lon, span;
    std::string desktop, chart;
    std::size_t routes, tracks, marks;
    int chartObjects;
    QImage image;

    explicit ViewState(TLogCarta &c)
        : lat(c.Escala().CenterLat), lon(c.Escala().CenterLon), span(c.Escala().LonSpan),
          desktop(c.DesktopFileName), chart(c.ChartFileName), routes(c.Routes.size()), tracks(c.Tracks.size()),
          marks(c.Objects.size()), chartObjects(c.ChartObjectCount()), image(c.Image())
    {
    }
    void expectSame(TLogCarta &c) const
    {
        EXPECT_EQ(c.Escala().CenterLat, lat);
        EXPECT_EQ(c.Escala().CenterLon, lon);
        EXPECT_EQ(c.Escala().LonSpan, span);
        EXPECT_EQ(c.DesktopFileName, desktop);
        EXPECT_EQ(c.ChartFileName, chart);
        EXPECT_EQ(c.Routes.size(), routes);
        EXPECT_EQ(c.Tracks.size(), tracks);
        EXPECT_EQ(c.Objects.size(), marks);
        EXPECT_EQ(c.ChartObjectCount(), chartObjects);
        EXPECT_TRUE(c.Image() == image) << "the picture changed";
    }
};

// A shown window with the fixture desktop (the island chart, centre 0, 0,
// span 4; one route, one track, one mark) open.
struct OpenWindow {
    Window win;
    OpenWindow()
    {
        win.show();
        openDesktop(QString::fromStdString(ChartData("view_desk.bsv")));
    }
    TLogCarta &carta() { return *win.w().Carta; }
    // The tool button clicked where it is on screen.
    void openDesktop(const QString &file)
    {
        win.prompts.expectText(PromptKind::OpenFile, file);
        QTest::mouseClick(win.w().BCarregaDT, Qt::LeftButton);
    }
    void openChart(const QString &file)
    {
        win.prompts.expectText(PromptKind::OpenFile, file);
        win.w().MIOpenChart->trigger();
    }
    // The error shown by the last command, '' when there was none.
    QString error() const
    {
        const auto &a = win.prompts.asked;
        return !a.empty() && a.back().kind == PromptKind::Error ? a.back().text : QString();
    }
};

// A desktop whose chart line (second line, after a comment) holds lat;lon;span.
QByteArray DesktopWithView(const char *view)
{
    return QByteArray("; a downloaded desktop\nO;Chart;view_island.cht;") + view +
           "\n\nO;Route;Other\nP;1;2;\nP;2;3;\n";
}

} // namespace

// A span of 0 or less left the view a grid no zoom could mend; a centre of
// 1e20 raised an overflow at every click. Such a line is refused; the limits
// the zoom itself reaches (a span written to five decimals) are taken.
TEST(ChartWindowRefusedFiles, AChartLineWhoseViewTheZoomCannotReachIsRefused)
{
    OpenWindow w;
    const QString chart = QString::fromStdString(ChartData("view_island.cht"));
    QTemporaryDir dir;
    const QString file = dir.filePath("view.bsv");
    // The desktop's chart is found beside it.
    ASSERT_TRUE(QFile::copy(chart, dir.filePath("view_island.cht")));
    const char *refused[] = {"0;0;0",     "0;0;-5",    "0;1e20;5",    "0;-1e20;5",    "95;0;5",   "-90.1;0;5",
                             "0;360.1;5", "0;-361;5",  "0;0;1e300",   "0;0;0.03332",  "0;0;525.001"};
    for (const char *view : refused) {
        SCOPED_TRACE(view);
        WriteAll(file, DesktopWithView(view));
        const ViewState before(w.carta());
        w.openDesktop(file);
        EXPECT_EQ(w.error(), "Error in line 2: invalid number format.");
        before.expectSame(w.carta());
    }
    // Each of these opens as it stands.
    struct {
        const char *view;
        double lat, lon, span;
    } taken[] = {{"  1e-300;0;5", 1e-300, 0, 5},
                 {"0;0;0.03333", 0, 0, 0.03333},
                 {"0;0;525.00000", 0, 0, 525},
                 {"-90;-360;5", -89, -360, 5}, // the pole itself is never a centre
                 {"45;360;350", 45, 360, 350}};
    for (const auto &t : taken) {
        SCOPED_TRACE(t.view);
        WriteAll(file, DesktopWithView(t.view));
        const std::size_t asked = w.win.prompts.asked.size();
        w.openDesktop(file);
        EXPECT_EQ(w.win.prompts.asked.size(), asked + 1); // the dialog only
        EXPECT_EQ(w.carta().Escala().CenterLat, t.lat);
        EXPECT_EQ(w.carta().Escala().CenterLon, t.lon);
        EXPECT_EQ(w.carta().Escala().LonSpan, t.span);
        EXPECT_EQ(w.carta().DesktopFileName, file.toStdString());
    }
}

// A point or a mark at latitude 1e20 raised an overflow at every redraw and
// in the route editor. A position off the globe is refused, in a desktop as
// in a chart, with the reader's error for its line.
TEST(ChartWindowRefusedFiles, PositionsOffTheGlobeAreRefused)
{
    OpenWindow w;
    QTemporaryDir dir;
    const struct {
        const char *kind, *text, *message;
    } cases[] = {
        {"bsv", "O;Route;R\nP;1e20;1e20;\nP;0;0;\n", "Error in line 2: invalid point format."},
        {"bsv", "O;Track;T\nP;0;0;;01/01/2024 10:00:00\nP;-90.5;0;;01/01/2024 11:00:00\n",
         "Error in line 3: invalid point format."},
        {"bsv", "; marks\nO;URL;m;95;10;0.1;http://example.com/;BOAT\n", "Error in line 2: invalid number format."},
        {"bsv", "O;URL;m;10;-400;0.1;http://example.com/;BOAT\n", "Error in line 1: invalid number format."},
        {"cht", "O;Polygon;Rock\nP;1;1;\nP;1;1e30;\nP;2;2;\n", "Error in line 3: invalid point format."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString file = dir.filePath(QStringLiteral("bad.") + QLatin1String(c.kind));
        WriteAll(file, c.text);
        const ViewState before(w.carta());
        if (QLatin1String(c.kind) == QLatin1String("bsv"))
            w.openDesktop(file);
        else
            w.openChart(file);
        EXPECT_EQ(w.error(), c.message);
        before.expectSame(w.carta());
    }
    // The poles, the date line and a longitude a turn away are positions.
    const QString file = dir.filePath("edges.bsv");
    WriteAll(file, "O;Route;R\nP;90;180;\nP;-90;-360;\nO;URL;m;-90;360;0.1;http://example.com/;BOAT\n");
    w.openDesktop(file);
    EXPECT_EQ(w.error(), QString());
    ASSERT_EQ(w.carta().Routes.size(), 1u);
    EXPECT_EQ(w.carta().Routes[0]->PointCount(), 2);
    EXPECT_EQ(w.carta().Objects.size(), 1u);
}

// Whatever view the zoom reaches, a saved desktop opens again: the smallest
// span, a centre carried past the date line by clicks at the edge of a wide
// view, which the zoom brings back to the same meridian within 180°, and a
// point clicked past the pole and the date line.
TEST(ChartWindowRefusedFiles, AViewReachedByZoomingReopensAsSaved)
{
    OpenWindow w;
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(QString::fromStdString(ChartData("view_island.cht")), dir.filePath("view_island.cht")));
    TLogCarta &carta = w.carta();
    const int midY = carta.height() / 2;
    auto saveAndReopen = [&](const QString &name) {
        w.win.prompts.expectText(PromptKind::SaveFile, dir.filePath(name));
        w.win.w().MISaveDesktopAs->trigger();
        const ViewState saved(carta);
        w.openDesktop(dir.filePath(name));
        EXPECT_EQ(w.error(), QString());
        EXPECT_NEAR(carta.Escala().CenterLon, saved.lon, 1e-5);
        EXPECT_NEAR(carta.Escala().LonSpan, saved.span, 1e-5);
    };

    // From a span just above the zoom-in limit one click goes below 0.0334.
    WriteAll(dir.filePath("small.bsv"), "O;Chart;view_island.cht;0;0;0.05001\n");
    w.openDesktop(dir.filePath("small.bsv"));
    QTest::mouseClick(&carta, Qt::LeftButton, {}, QPoint(carta.width() / 2, midY));
    EXPECT_NEAR(carta.Escala().LonSpan, 0.05001 / 1.5, 1e-12);
    saveAndReopen("small-again.bsv");

    // Centre 170 (west), span 300: the west edge is 170 + 150 = 320, that is
    // 40 east. Zooming out there centres on -40 with span 450; zooming in at
    // the new west edge, -40 + 225 = 185, centres on -175 with span 300.
    WriteAll(dir.filePath("wide.bsv"), "O;Chart;view_island.cht;0;170;300\n");
    w.openDesktop(dir.filePath("wide.bsv"));
    QTest::mouseClick(&carta, Qt::RightButton, {}, QPoint(0, midY));
    EXPECT_DOUBLE_EQ(carta.Escala().CenterLon, -40);
    EXPECT_DOUBLE_EQ(carta.Escala().LonSpan, 450);
    QTest::mouseClick(&carta, Qt::LeftButton, {}, QPoint(0, midY));
    EXPECT_DOUBLE_EQ(carta.Escala().CenterLon, -175);
    EXPECT_DOUBLE_EQ(carta.Escala().LonSpan, 300);
    EXPECT_EQ(w.win.w().ScrollLon->value(), 1750);
    saveAndReopen("wide-again.bsv");

    // Near the pole a wide view reaches past it: a route point clicked at
    // the top of the west edge lies at the pole, on the meridian
    // 320 - 360 = 40 E. (QTest takes the point 0, 0 for the centre.)
    WriteAll(dir.filePath("polar.bsv"), "O;Chart;view_island.cht;80;170;300\n");
    w.openDesktop(dir.filePath("polar.bsv"));
    QTest::mouseClick(w.win.w().BRoute, Qt::LeftButton);
    ASSERT_GT(carta.Escala().MaxLat - 1 / carta.Escala().PxPerDegLat, 90);
    QTest::mouseClick(&carta, Qt::LeftButton, {}, QPoint(0, 1));
    QTest::mouseClick(&carta, Qt::LeftButton, {}, QPoint(carta.width() / 2, midY));
    w.win.prompts.expectText(PromptKind::Input, QStringLiteral("Polar"));
    QTest::mouseClick(&carta, Qt::RightButton, {}, QPoint(carta.width() / 2, midY));
    ASSERT_EQ(carta.Routes.size(), 1u);
    const auto &polar = static_cast<TChtRoute &>(*carta.Routes[0]);
    EXPECT_EQ(polar.Name, "Polar");
    EXPECT_DOUBLE_EQ(polar.Points[0].Lat, 90);
    EXPECT_DOUBLE_EQ(polar.Points[0].Lon, -40);
    saveAndReopen("polar-again.bsv");
    ASSERT_EQ(carta.Routes.size(), 1u);
    EXPECT_EQ(carta.Routes[0]->PointCount(), 2);
}

// A UTF-16 or binary file read as a desktop or a chart held no line of the
// grammar and replaced the user's desktop (or chart) with nothing.
TEST(ChartWindowRefusedFiles, AFileOfAnotherKindIsNotOpened)
{
    OpenWindow w;
    QTemporaryDir dir;
    QByteArray utf16("\xFF\xFE", 2);
    for (char ch : ChartBytes("view_desk.bsv")) {
        utf16 += ch;
        utf16 += '\0';
    }
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary += char((i * 37 + 11) & 0xFF);
    binary.replace("\nO", "\nX"); // no object line by chance
    QByteArray zeros(2048, '\0');
    const std::pair<const char *, QByteArray> files[] = {
        {"utf16", utf16}, {"binary", binary}, {"zeros", zeros}};
    for (const auto &[name, bytes] : files) {
        SCOPED_TRACE(name);
        const QString desk = dir.filePath(QString::fromLatin1(name) + ".bsv");
        const QString chart = dir.filePath(QString::fromLatin1(name) + ".cht");
        WriteAll(desk, bytes);
        WriteAll(chart, bytes);
        const ViewState before(w.carta());
        w.openDesktop(desk);
        EXPECT_EQ(w.error(), "File " + desk + " is not a desktop file");
        w.openChart(chart);
        EXPECT_EQ(w.error(), "File " + chart + " is not a chart file");
        before.expectSame(w.carta());
    }
    // A desktop of comments and blank lines is an empty desktop, as an empty
    // one saved without a chart is.
    const QString empty = dir.filePath("empty.bsv");
    WriteAll(empty, "; nothing yet\n\n  \n");
    w.openDesktop(empty);
    EXPECT_EQ(w.error(), QString());
    EXPECT_EQ(w.carta().DesktopFileName, empty.toStdString());
    EXPECT_TRUE(w.carta().Routes.empty());
}

// A pipe blocked the reader until someone wrote to it, a device such as
// /dev/zero never ends: only regular files are read, from the Open
// commands and from the command line.
TEST(ChartWindowRefusedFiles, OnlyRegularFilesAreRead)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.bsv");
    const WatchedPipe pipe(fifo);
    ASSERT_TRUE(pipe.Made());

    {
        OpenWindow w;
        for (const QString &path : {fifo, QStringLiteral("/dev/null"), dir.path()}) {
            SCOPED_TRACE(path.toStdString());
            const ViewState before(w.carta());
            w.openDesktop(path);
            EXPECT_EQ(w.error(), "File " + path + " is not a regular file");
            w.openChart(path);
            EXPECT_EQ(w.error(), "File " + path + " is not a regular file");
            w.win.prompts.expectText(PromptKind::OpenFile, path);
            w.win.w().MIMergeChart->trigger();
            EXPECT_EQ(w.error(), "File " + path + " is not a regular file");
            before.expectSame(w.carta());
        }
    }
    // The file named on the command line, read when the window first shows.
    for (const QString &path : {fifo, QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(path.toStdString());
        Window win;
        win.w().CommandLineArgs = {path};
        win.show();
        ASSERT_EQ(win.prompts.asked.size(), 1u);
        EXPECT_EQ(win.prompts.asked[0].kind, PromptKind::Error);
        EXPECT_EQ(win.prompts.asked[0].text, "File " + path + " is not a regular file");
        EXPECT_FALSE(win.w().MPanelLocation->isVisible());
        EXPECT_FALSE(win.w().HttpXferBsv->Running());
    }
    EXPECT_FALSE(pipe.ReaderWaited()) << "the pipe was opened for reading";
}

// A chart larger than the memory the program may take ended in an empty
// sea with "std::bad_alloc". The program runs here under an address-space
// limit 512 MB above what it uses; the chart is a sparse file of 8 GB.
TEST(ChartWindowRefusedFiles, AChartTooBigForMemoryIsNamedInTheMessage)
{
    OpenWindow w;
    QTemporaryDir dir;
    const QString big = dir.filePath("big.cht");
    ASSERT_TRUE(test::MakeSparseFile(big, "O;Polygon;Huge\n", off_t(8) << 30));
    const ViewState before(w.carta());
    w.win.prompts.expectText(PromptKind::OpenFile, big);
    {
        test::MemoryLimit limit(std::size_t(512) << 20);
        ASSERT_TRUE(limit.Works());
        w.win.w().MIOpenChart->trigger();
    }
    EXPECT_EQ(w.error(), "Insufficient memory to open chart " + big);
    before.expectSame(w.carta());
}

// A ";" in the chart's name was written as "," and the saved desktop named a
// chart that does not exist. The save is refused; the old file stays and the
// desktop still counts as changed.
TEST(ChartWindowRefusedFiles, AChartNameADesktopCannotHoldIsRefusedOnSave)
{
    OpenWindow w;
    QTemporaryDir dir;
    const QString chart = dir.filePath("north;south.cht");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(ChartData("view_island.cht")), chart));
    w.openChart(chart);
    ASSERT_EQ(w.error(), QString());
    w.carta().RoutesChanged = true;
    const QString desk = dir.filePath("trip.bsv");
    WriteAll(desk, "; the old trip\n");
    w.win.prompts.expectText(PromptKind::SaveFile, desk).expect(PromptKind::Question, Answer::Yes);
    w.win.w().MISaveDesktopAs->trigger();
    EXPECT_EQ(w.error(), "The desktop cannot name the chart north;south.cht: the name holds \";\" or a line "
                         "break, which a desktop file cannot hold. Rename the chart file (or its folder) and "
                         "open it again.");
    EXPECT_EQ(ReadAll(desk), "; the old trip\n");
    EXPECT_TRUE(w.carta().DesktopChanged());
    EXPECT_EQ(w.carta().DesktopFileName, ChartData("view_desk.bsv"));
    EXPECT_TRUE(w.win.prompts.allAnswered());
}
