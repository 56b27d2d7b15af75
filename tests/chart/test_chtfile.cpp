// The line grammar of chart and desktop files: reading, its messages, and
// desktops written and read back.
#include "base/AtomicSave.h"
#include "base/Errors.h"
#include "base/FormatSettings.h"
#include "chart/ChartSurface.h"
#include "chart/ChtFile.h"
#include "chart/EscalaCarta.h"
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace bsv;
namespace fs = std::filesystem;

namespace {

// Holds what ReadObjects returns: the drawable objects in file order and, kept apart from them,
// the chart reference taken from an "O;Chart" line, which stays null when the text has none.
struct Read {
    TObjList list;
    std::unique_ptr<TChtFileObject> chart;
};

// Parses text held in memory, with the desktop format settings by default or the application's
// when desktop is false; an Error thrown by the reader reaches the caller, which Message relies
// on.
Read ReadText(std::string_view text, bool desktop = true)
{
    Read r;
    ReadObjects(text, r.list, r.chart, desktop ? FormatSettings::Desktop() : AppFormat(), desktop);
    return r;
}

// Returns null both when i is past the end of the list and when the object there is not a T, so
// asserting the pointer non-null catches a missing object and an object of the wrong kind alike.
template <class T> T *As(const Read &r, std::size_t i)
{
    return i < r.list.size() ? dynamic_cast<T *>(r.list[i].get()) : nullptr;
}

// Turns a parse into the text of its Error; text that parses gives "(no error)", which no expected
// message equals, so a case that ought to fail but reads shows up as a mismatch.
std::string Message(std::string_view text)
{
    try {
        ReadText(text);
    } catch (const Error &e) {
        return e.what();
    }
    return "(no error)";
}

// Binary mode keeps CR LF pairs and non-UTF-8 bytes exactly as given; the temporary stream is
// flushed and closed at the end of the statement, before the reader opens the file.
void WriteBytes(const fs::path &p, std::string_view bytes)
{
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace

TEST(ChtFileRead, PaddedPointAddsUnnamedPointEastIsNegative)
{
    // Fields are split at ";" and numbers may carry leading spaces; the second value keeps its
    // sign as written, and a point line with no third field gives an empty name.
    Read r = ReadText("O;Route;R\nP;  12.50000;  -3.25000\n");
    auto *route = As<TChtRoute>(r, 0);
    ASSERT_NE(route, nullptr);
    ASSERT_EQ(route->PointCount(), 1);
    EXPECT_FLOAT_EQ(route->Points[0].Lat, 12.5f);
    EXPECT_FLOAT_EQ(route->Points[0].Lon, -3.25f);
    EXPECT_EQ(route->Points[0].Name, "");
}

TEST(ChtFileRead, KindsLineKindsAndSkippedObjects)
{
    Read r = ReadText("; a comment\n"
                      "\n"
                      "o;route;lower-case line kind is not a line\n"
                      "X;route;unknown line kind\n"
                      "O\n"
                      "P;1;1;before any object\n"
                      "O;  ROUTE ;Upper\n"
                      "P;1;2;first\n"
                      "O;buoy;Unknown kind\n"
                      "A;color=$000000FF\n"
                      "P;5;5;\n"
                      "O;Route;No points\n"
                      "O;Polygon;Land\n"
                      "P;10;20;\n"
                      "P;11;21;Cape\n"
                      "P;9;22\n");
    // Only two objects survive: the comment, the blank line, the lower-case "o", the unknown "X",
    // the bare "O", the point before any object, the unknown kind "buoy" with its lines, and the
    // route with no points all add nothing, and none of them raises an error.
    ASSERT_EQ(r.list.size(), 2u);
    auto *route = As<TChtRoute>(r, 0);
    ASSERT_NE(route, nullptr);
    // The kind "  ROUTE " matched despite its case and spaces, and the name is the field after it.
    EXPECT_EQ(route->Name, "Upper");
    EXPECT_EQ(route->Points[0].Name, "first");
    auto *poly = As<TChtPolygon>(r, 1);
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->PointCount(), 3);
    EXPECT_EQ(poly->PointName(1), "Cape");
    EXPECT_EQ(poly->PointName(0), "");
    // The bounding box follows the three points: latitudes 10, 11 and 9 give 9 to 11, longitudes
    // 20, 21 and 22 give 20 to 22.
    EXPECT_DOUBLE_EQ(poly->MinLat, 9);
    EXPECT_DOUBLE_EQ(poly->MaxLat, 11);
    EXPECT_DOUBLE_EQ(poly->MinLon, 20);
    EXPECT_DOUBLE_EQ(poly->MaxLon, 22);
}

TEST(ChtFileRead, AttributeValues)
{
    // Attribute keys match whatever their case ("VISIBLE", "bgcolor"); objects A to G each try one
    // reading of a flag, colour or brush style.
    Read r = ReadText("O;Route;A\nA;Visible=yes\nA;Color=255\nP;0;0\n"
                      "O;Route;B\nA;VISIBLE=True\nA;color=red\nP;0;0\n"
                      "O;Track;C\nA;GpsTrack=tRuE\nP;0;0\n"
                      "O;Track;D\nA;GpsTrack=1\nA;Visible=false\nP;0;0\n"
                      "O;Polygon;E\nA;BrushStyle=2\nA;bgcolor=$00112233\nA;=nokey\nA;novalue\nP;0;0\n"
                      "O;Polygon;F\nA;BrushStyle=0\nA;Color=x\nP;0;0\n"
                      "O;Polygon;G\nA;BrushStyle=zz\nP;0;0\n");
    ASSERT_EQ(r.list.size(), 7u);
    // Only "true" in any case sets a flag: "yes" on A and "1" on D both read as false.
    EXPECT_FALSE(As<TChtRoute>(r, 0)->Visible);
    EXPECT_EQ(As<TChtRoute>(r, 0)->Color, 255);
    EXPECT_TRUE(As<TChtRoute>(r, 1)->Visible);
    EXPECT_EQ(As<TChtRoute>(r, 1)->Color, DefaultRouteColor); // unreadable: the default
    EXPECT_TRUE(As<TChtTrack>(r, 2)->IsGpsTrack);
    EXPECT_FALSE(As<TChtTrack>(r, 3)->IsGpsTrack);
    EXPECT_FALSE(As<TChtTrack>(r, 3)->Visible);
    auto *e = As<TChtPolygon>(r, 4);
    EXPECT_TRUE(e->BrushSolid); // 2 leaves it unchanged
    // "=nokey" and "novalue" are passed over without an error; the bgcolor line alone sets
    // BGColor.
    EXPECT_EQ(e->BGColor, 0x00112233);
    EXPECT_FALSE(e->UseDefaultColors);
    auto *f = As<TChtPolygon>(r, 5);
    // BrushStyle 0 clears the solid brush; "Color=x" is unreadable and leaves the shore default,
    // yet like E it still turns off UseDefaultColors, while G, with no colour line at all, keeps
    // them on.
    EXPECT_FALSE(f->BrushSolid);
    EXPECT_EQ(f->Color, DefaultShoreColor);
    EXPECT_FALSE(f->UseDefaultColors);
    EXPECT_TRUE(As<TChtPolygon>(r, 6)->BrushSolid); // unreadable reads as 1
    EXPECT_TRUE(As<TChtPolygon>(r, 6)->UseDefaultColors);
}

TEST(ChtFileRead, AttributeKeyAndValueAreCutTo20Characters)
{
    // The probe records what ParseAttributeLine hands to SetAttribute, so the splitting is tested
    // without any real object kind.
    struct Probe : TChtObject {
        std::string key, value;
        void SetAttribute(const std::string &k, const std::string &v) override { key = k, value = v; }
    } probe;
    // The key comes back lower-cased and cut to 20 characters; the 25-digit value comes back as
    // its first 20 characters.
    probe.ParseAttributeLine("ABCDEFGHIJKLMNOPQRSTUVWXYZ=0123456789012345678901234=x");
    EXPECT_EQ(probe.key, "abcdefghijklmnopqrst");
    EXPECT_EQ(probe.value, "01234567890123456789");
}

TEST(ChtFileRead, TrackPointTimes)
{
    // The fifth field is the point's time: day/month/year with an optional time, "." also accepted
    // as the date separator (point d); text that is no date and a missing field both give 0 rather
    // than an error.
    Read r = ReadText("O;Track;T\n"
                      "P;1;1;a;05/03/2024 13:45:10\n"
                      "P;1;1;b;05/03/2024\n"
                      "P;1;1;c;not a date\n"
                      "P;1;1;d;05.03.2024 01:02:03\n"
                      "P;1;1;e\n");
    auto *t = As<TChtTrack>(r, 0);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->PointCount(), 5);
    EXPECT_DOUBLE_EQ(t->Points[0].Time, EncodeDate(2024, 3, 5) + EncodeTime(13, 45, 10));
    EXPECT_DOUBLE_EQ(t->Points[1].Time, EncodeDate(2024, 3, 5));
    EXPECT_EQ(t->Points[2].Time, 0);
    EXPECT_DOUBLE_EQ(t->Points[3].Time, EncodeDate(2024, 3, 5) + EncodeTime(1, 2, 3));
    EXPECT_EQ(t->Points[4].Time, 0);
    // LastDrawn ends as 4, the index of the fifth and last point.
    EXPECT_EQ(t->LastDrawn, 4);
}

TEST(ChtFileRead, ChartReferenceAndLinkMark)
{
    // Only the last chart line counts: the second replaces the first, and its field after the span
    // ("extra") is ignored; the A lines after it set the chart's colours, where an unreadable
    // gridcolor keeps the default, an unknown key is ignored and LandColor, never given, stays -1.
    Read r = ReadText("O;Chart;first.cht;1;2;3\n"
                      "O;Chart;coast.cht; 38.50000 ;  9.25000;  1.66500;extra\n"
                      "A;SeaColor=$00000000\nA;gridcolor=junk\nA;other=1\n"
                      "O;URL;Harbour;38.7;9.1;0.1;http://example.org/a;ANCOR\n"
                      "O;url;Bare;1;2;0.5;;\n");
    ASSERT_TRUE(r.chart);
    EXPECT_EQ(r.chart->FileName, "coast.cht");
    EXPECT_DOUBLE_EQ(r.chart->CenterLat, 38.5);
    EXPECT_DOUBLE_EQ(r.chart->CenterLon, 9.25);
    EXPECT_DOUBLE_EQ(r.chart->LonSpan, 1.665);
    EXPECT_EQ(r.chart->SeaColor, 0);
    EXPECT_EQ(r.chart->GridColor, DefaultGridColor);
    EXPECT_EQ(r.chart->LandColor, -1);
    ASSERT_EQ(r.list.size(), 2u);
    auto *m = As<TChtURLObject>(r, 0);
    EXPECT_EQ(m->Name, "Harbour");
    EXPECT_EQ(m->URL, "http://example.org/a");
    EXPECT_EQ(m->IconName, "ANCOR");
    // A mark's box is its size split around its centre: 38.7 - 0.1 / 2 = 38.65 and 9.1 + 0.1 / 2 =
    // 9.15.
    EXPECT_DOUBLE_EQ(m->MinLat, 38.65);
    EXPECT_DOUBLE_EQ(m->MaxLon, 9.15);
    // An empty icon field falls back to the symbol "HAND".
    EXPECT_EQ(As<TChtURLObject>(r, 1)->SymbolName(), "HAND");
}

TEST(ChtFileRead, ErrorsNameTheLineCountingEveryLine)
{
    // Every physical line counts toward the number, comments and blank lines included, and CR LF
    // ends a line like LF; a URL needs eight fields and a chart six, and "inf" is refused as a
    // number.
    const struct {
        const char *text, *message;
    } cases[] = {
        {"; comment\n\nO;Route;R\nP;1;abc\n", "Error in line 4: invalid point format."},
        {"O;Route;R\r\nP;1\r\n", "Error in line 2: invalid point format."},
        {"P;x;1\n", "Error in line 1: invalid point format."},
        // Plain decimals, but the latitude does not end at its ";".
        {"O;Route;R\nP;12x34.5\nP;10;20\n", "Error in line 2: invalid point format."},
        {"\n\nO;URL;n;1;2;3;http://x\n", "Missing parameters in URL object. Line: 3"},
        {"O;Chart;a.cht;1;2\n", "Missing parameters in Chart object. Line: 1"},
        {";\nO;Chart;a.cht;1;2;wide\n", "Error in line 2: invalid number format."},
        {"O;URL;n;1;east;3;u;s\n", "Error in line 1: invalid number format."},
        {"O;URL;n;1;2;inf;u;s\n", "Error in line 1: invalid number format."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Message(c.text), c.message);
    }
}

TEST(ChtFileRead, OldFilesWithCrLfAndWindows1252)
{
    QTemporaryDir dir;
    const fs::path p = fs::path(dir.path().toStdString()) / "old.bsv";
    // Bytes that are not UTF-8 are read as Windows-1252, which the expected names "Coração €" and
    // "Baía" show; the CR before each LF is not part of the last field, so the colour still reads.
    WriteBytes(p, "O;Route;Cora\xE7\xE3o \x80\r\nA;Color=$00FF0000\r\nP;  1.00000;  2.00000;Ba\xED" "a\r\n");
    TObjList list;
    std::unique_ptr<TChtFileObject> chart;
    ReadDesktopFile(p.string(), list, chart);
    ASSERT_EQ(list.size(), 1u);
    auto *route = dynamic_cast<TChtRoute *>(list[0].get());
    EXPECT_EQ(route->Name, "Coração €");
    EXPECT_EQ(route->Color, 0x00FF0000);
    EXPECT_EQ(route->Points[0].Name, "Baía");
}

TEST(ChtFileRead, MissingFile)
{
    try {
        // A missing file throws an Error naming the path; FAIL turns a return without a throw into
        // a failure.
        ReadChartFile("/nonexistent/x.cht");
        FAIL();
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), "File /nonexistent/x.cht not found");
    }
}

TEST(ChtFileRead, LongLinesAreReadWhole)
{
    const std::string name(300, 'n');
    // The 300-character name is cut to 255, and the line after it still reads as a point of its
    // own, so the long line is consumed whole rather than split in two.
    Read r = ReadText("O;Route;R\nP;1;2;" + name + ";\nP;3;4;x\n");
    auto *route = As<TChtRoute>(r, 0);
    ASSERT_EQ(route->PointCount(), 2);
    EXPECT_EQ(route->Points[0].Name, std::string(255, 'n'));
}

// Large files are read in blocks of lines: the text rule (UTF-8 only when
// the whole file is UTF-8), line numbers, long lines and the last line
// without a line end hold across the blocks.
TEST(ChtFileRead, AChartOfManyMegabytesReadsAsOneText)
{
    QTemporaryDir dir;
    const fs::path p = fs::path(dir.path().toStdString()) / "big.cht";
    // "\xC3\xA9" alone is UTF-8 for one letter, but the file as a whole is
    // Windows-1252 (the "\xE7" megabytes further on), so it is two letters.
    std::string text = "\xEF\xBB\xBFO;Polygon;Caf\xC3\xA9\r\n";
    // Each point line is 23 bytes, so 200000 of them make about 4.6 MB, several blocks of lines.
    constexpr int Points = 200000; // about 4 MB of point lines
    for (int i = 0; i < Points; ++i)
        text += "P;  1.00000;  2.00000\r\n";
    // 3 << 20 is 3,145,728 characters.
    text += ";" + std::string(3 << 20, 'c') + "\n"; // a comment longer than a block
    text += "O;Polygon;Cora\xE7\xE3o\nP;3.5;4.25"; // no line end at the end
    WriteBytes(p, text);
    const TObjList list = ReadChartFile(p.string());
    ASSERT_EQ(list.size(), 2u);
    // Because the file holds "\xE7" later on, it is not UTF-8 as a whole, so "\xC3\xA9" reads as
    // the two letters U+00C3 and U+00A9; the object line after the three leading bytes is still
    // recognised.
    EXPECT_EQ(list[0]->Name, "Caf\u00C3\u00A9");
    EXPECT_EQ(list[0]->PointCount(), Points);
    EXPECT_EQ(list[1]->Name, "Cora\u00E7\u00E3o");
    const auto *last = dynamic_cast<const TChtPolygon *>(list[1].get());
    ASSERT_EQ(last->PointCount(), 1);
    // The last line, with no line end, is still read; 3.5 and 4.25 are exact in float, so plain
    // equality holds.
    EXPECT_EQ(last->Points[0].Lat, 3.5f);
    EXPECT_EQ(last->Points[0].Lon, 4.25f);

    // The same file in UTF-8 keeps its letters; a bad point line far on is
    // named by its line: 1 object line, the points, the comment, then it.
    text = "O;Polygon;Caf\xC3\xA9\n";
    for (int i = 0; i < Points; ++i)
        text += "P;1;2\n";
    text += ";" + std::string(3 << 20, 'c') + "\nP;1;east\n";
    WriteBytes(p, text);
    try {
        ReadChartFile(p.string());
        FAIL();
    } catch (const Error &e) {
        EXPECT_EQ(std::string(e.what()), "Error in line " + std::to_string(Points + 3) + ": invalid point format.");
    }
    // Without the bad line every byte is valid UTF-8, so the same two bytes now read as one "é".
    text.resize(text.size() - std::string("P;1;east\n").size());
    WriteBytes(p, text);
    EXPECT_EQ(ReadChartFile(p.string())[0]->Name, "Caf\u00E9");
}

TEST(ChtObjectList, MoveFromAppendsInReverse)
{
    TObjList a, b;
    for (const char *n : {"A", "B", "C"}) {
        b.push_back(std::make_unique<TChtObject>());
        b.back()->Name = n;
    }
    a.push_back(std::make_unique<TChtObject>());
    a.back()->Name = "first";
    // MoveFrom leaves the source empty and appends its objects after those already there, last
    // first: C, B, A.
    a.MoveFrom(b);
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[1]->Name, "C");
    EXPECT_EQ(a[2]->Name, "B");
    EXPECT_EQ(a[3]->Name, "A");
    EXPECT_TRUE(b.empty());
}

// ---- writing ----

namespace {

// Builds a route with no points; the tests add points after it is in a list.
std::unique_ptr<TChtRoute> MakeRoute(const char *name, TColor color, bool visible)
{
    auto r = std::make_unique<TChtRoute>();
    r->Name = name;
    r->Color = color;
    r->Visible = visible;
    return r;
}

} // namespace

TEST(ChtFileWrite, ExactLines)
{
    TDesktopChart chart;
    chart.ChartFileName = "../charts/coast.cht";
    chart.CenterLat = 38.5;
    chart.CenterLon = -9.25;
    chart.LonSpan = 1.665;
    TObjList routes, tracks, marks;
    routes.push_back(MakeRoute("Leg;one", clRed, true));
    routes[0]->AddPoint("", 12.5, -3.25, 0);
    routes[0]->AddPoint("Cape;x", 1, 2, 0);
    auto t = std::make_unique<TChtTrack>();
    t->Name = "T";
    t->IsGpsTrack = true;
    t->AddPoint("", 1, 2, EncodeDate(2024, 3, 5) + EncodeTime(13, 45, 10));
    t->AddPoint("", 1, 2, EncodeDate(2024, 3, 6));
    tracks.push_back(std::move(t));
    marks.push_back(std::make_unique<TChtURLObject>("http://x/a;b", 1, 2, 0.1, "M", "ROCK"));

    // Each object block ends with a blank line; numbers are right-aligned in ten places with five
    // decimals; a ";" in a name becomes "," since ";" splits fields, while in a URL it becomes
    // "%3B"; an empty point name still leaves its field, and a track time at midnight is written
    // as the date alone.
    EXPECT_EQ(DesktopText(&chart, routes, tracks, marks),
              "O;Chart;../charts/coast.cht;  38.50000;  -9.25000;   1.66500\n"
              "\n"
              "O;Route;Leg,one\n"
              "A;Color=$000000FF\n"
              "A;Visible=TRUE\n"
              "P;  12.50000;  -3.25000;\n"
              "P;   1.00000;   2.00000;Cape,x\n"
              "\n"
              "O;Track;T\n"
              "A;GpsTrack=TRUE\n"
              "A;Color=$000000FF\n"
              "A;Visible=TRUE\n"
              "P;   1.00000;   2.00000;;05/03/2024 13:45:10\n"
              "P;   1.00000;   2.00000;;06/03/2024\n"
              "\n"
              "O;URL;M;   1.00000;   2.00000;   0.10000;http://x/a%3Bb;ROCK\n"
              "\n");
    // Without a chart no chart block is written.
    EXPECT_EQ(DesktopText(nullptr, {}, {}, marks).substr(0, 6), "O;URL;");
}

TEST(ChtFileWrite, DesktopRoundTrip)
{
    QTemporaryDir dir;
    const std::string file = (fs::path(dir.path().toStdString()) / "trip.bsv").string();

    TDesktopChart chart;
    chart.ChartFileName = "coast.cht";
    chart.CenterLat = -33.91;
    chart.CenterLon = -18.42;
    chart.LonSpan = 2.5;
    chart.SeaColor = 0x00102030;
    chart.ShoreColor = clRed;
    TObjList routes, tracks, marks;
    routes.push_back(MakeRoute("Out; and back", 0x00ABCDEF, false));
    routes[0]->AddPoint("Start", -33.9, -18.4, 0);
    routes[0]->AddPoint("", -34.12345, -18.98765, 0);
    auto t = std::make_unique<TChtTrack>();
    t->Name = "Log ç";
    t->IsGpsTrack = true;
    t->Color = clLime;
    const TDateTime t0 = EncodeDate(2023, 12, 31) + EncodeTime(23, 59, 58);
    t->AddPoint("", -33.5, -18.1, t0);
    t->AddPoint("Noon", -33.6, -18.2, EncodeDate(2024, 1, 1) + EncodeTime(12, 0, 0));
    t->AddPoint("", -33.7, -18.3, EncodeDate(2024, 1, 2));
    tracks.push_back(std::move(t));
    // DesktopText skips a track with no points, so only one track is read back.
    tracks.push_back(std::make_unique<TChtTrack>()); // an empty track does not come back
    marks.push_back(std::make_unique<TChtURLObject>("https://example.org/q?a=1;b=2", -33.95, -18.45, 0.2,
                                                    "Cape; Point", "Lighthouse"));

    WriteDesktopFile(file, DesktopText(&chart, routes, tracks, marks));

    TObjList list;
    std::unique_ptr<TChtFileObject> ref;
    ReadDesktopFile(file, list, ref);
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->FileName, "coast.cht");
    // The reader records the folder of the desktop file, from which a relative chart name is later
    // looked for.
    EXPECT_EQ(ref->DesktopFolder, dir.path().toStdString());
    EXPECT_DOUBLE_EQ(ref->CenterLat, -33.91);
    EXPECT_DOUBLE_EQ(ref->CenterLon, -18.42);
    EXPECT_DOUBLE_EQ(ref->LonSpan, 2.5);
    EXPECT_EQ(ref->SeaColor, 0x00102030);
    EXPECT_EQ(ref->ShoreColor, clRed);
    EXPECT_EQ(ref->GridColor, -1); // defaults are not written
    EXPECT_EQ(ref->LandColor, -1);

    // SplitDesktopObjects moves every object out of list into routes, tracks or marks, so the list
    // is empty after it.
    TDesktopLists d = SplitDesktopObjects(list);
    EXPECT_TRUE(list.empty());
    ASSERT_EQ(d.Routes.size(), 1u);
    ASSERT_EQ(d.Tracks.size(), 1u);
    ASSERT_EQ(d.Marks.size(), 1u);
    auto *r = dynamic_cast<TChtRoute *>(d.Routes[0].get());
    EXPECT_EQ(r->Name, "Out, and back");
    EXPECT_FALSE(r->Visible);
    EXPECT_EQ(r->Color, 0x00ABCDEF);
    ASSERT_EQ(r->PointCount(), 2);
    EXPECT_EQ(r->Points[0].Name, "Start");
    // Points are written with five decimals and stored as float, hence the 2e-5 tolerance rather
    // than equality.
    EXPECT_NEAR(r->Points[1].Lat, -34.12345, 2e-5);
    EXPECT_NEAR(r->Points[1].Lon, -18.98765, 2e-5);
    auto *tr = dynamic_cast<TChtTrack *>(d.Tracks[0].get());
    EXPECT_EQ(tr->Name, "Log ç");
    EXPECT_TRUE(tr->IsGpsTrack);
    EXPECT_EQ(tr->Color, clLime);
    ASSERT_EQ(tr->PointCount(), 3);
    EXPECT_DOUBLE_EQ(tr->Points[0].Time, t0);
    EXPECT_EQ(tr->Points[1].Name, "Noon");
    // 12:00:00 reads back as exactly half a day after the date.
    EXPECT_DOUBLE_EQ(tr->Points[1].Time, EncodeDate(2024, 1, 1) + 0.5);
    EXPECT_DOUBLE_EQ(tr->Points[2].Time, EncodeDate(2024, 1, 2));
    auto *m = dynamic_cast<TChtURLObject *>(d.Marks[0].get());
    EXPECT_EQ(m->Name, "Cape, Point");
    // Reading does not turn "%3B" back into ";", so the URL differs from the one written.
    EXPECT_EQ(m->URL, "https://example.org/q?a=1%3Bb=2");
    EXPECT_EQ(m->IconName, "Lighthouse");
    EXPECT_DOUBLE_EQ(m->Size, 0.2);
}

TEST(ChtFileWrite, DefaultColoursWriteNoAttributeLines)
{
    TDesktopChart chart;
    chart.ChartFileName = "c.cht";
    chart.LonSpan = 1;
    // With every colour at its default only the chart line and its blank line are written; a zero
    // centre still prints in full.
    EXPECT_EQ(DesktopText(&chart, {}, {}, {}), "O;Chart;c.cht;   0.00000;   0.00000;   1.00000\n\n");
}

TEST(ChtFileWrite, FailedSaveKeepsTheOldFileAndSaysSo)
{
    QTemporaryDir dir;
    const fs::path folder = fs::path(dir.path().toStdString()) / "missing";
    const std::string file = (folder / "d.bsv").string();
    try {
        // The folder does not exist, so the file cannot be created and the message names the full
        // path.
        WriteDesktopFile(file, "O;Route;R\n");
        FAIL();
    } catch (const Error &e) {
        EXPECT_EQ(std::string(e.what()), "Error creating file " + file);
    }
    // A file that exists and cannot be replaced keeps its bytes.
    const fs::path ro = fs::path(dir.path().toStdString()) / "ro";
    fs::create_directory(ro);
    const fs::path kept = ro / "d.bsv";
    WriteBytes(kept, "old");
    // The folder loses its write permission; root ignores it, so the check runs only for other
    // users.
    fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
    if (geteuid() != 0) {
        EXPECT_THROW(WriteDesktopFile(kept.string(), "new"), Error);
        std::ifstream in(kept);
        std::string s;
        in >> s;
        EXPECT_EQ(s, "old");
    }
    // Write permission comes back so the temporary folder can be removed.
    fs::permissions(ro, fs::perms::owner_all);
}

TEST(ChtFileChartReference, WrittenRelativeToTheDesktop)
{
    const struct {
        const char *chart, *desktop, *ref;
    } cases[] = {
        {"/charts/coast.cht", "/charts/trip.bsv", "coast.cht"},
        {"/charts/coast.cht", "/desks/trip.bsv", "../charts/coast.cht"},
        {"/charts/coast.cht", "/charts/old/trip.bsv", "../coast.cht"},
        {"/charts/sub/coast.cht", "/charts/trip.bsv", "sub/coast.cht"},
        {"/charts/./sub/../coast.cht", "/charts//trip.bsv", "coast.cht"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.desktop);
        // The chart path is given relative to the desktop's folder, with "." and ".." parts and
        // doubled slashes resolved first.
        EXPECT_EQ(ChartReference(c.chart, c.desktop), c.ref);
    }
}

TEST(ChtFileChartReference, LookedForBesideTheDesktopThenCacheThenCurrentDir)
{
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    fs::create_directories(root / "desk");
    fs::create_directories(root / "cache");
    fs::create_directories(root / "cwd");
    const fs::path oldCwd = fs::current_path();
    // The current directory is changed to test the last place searched and restored after the
    // search checks.
    fs::current_path(root / "cwd");

    TChtFileObject ref("c.cht", 0, 0, 1);
    ref.DesktopFolder = (root / "desk").string();
    // The search order is the desktop's folder, then the cache folder, then the bare name in the
    // current directory; each file written next, in a place higher in that order, takes over the
    // answer.
    EXPECT_EQ(ref.FindChartFile((root / "cache").string()), "");
    EXPECT_FALSE(ref.IsValid());
    WriteBytes(root / "cwd" / "c.cht", "");
    // Found in the current directory, the bare name is returned rather than a full path.
    EXPECT_EQ(ref.FindChartFile((root / "cache").string()), "c.cht");
    WriteBytes(root / "cache" / "c.cht", "");
    EXPECT_EQ(ref.FindChartFile((root / "cache").string()), (root / "cache" / "c.cht").string());
    WriteBytes(root / "desk" / "c.cht", "");
    EXPECT_EQ(ref.FindChartFile((root / "cache").string()), (root / "desk" / "c.cht").string());
    EXPECT_TRUE(ref.IsValid());
    fs::current_path(oldCwd);

    // A path is taken from the desktop's folder first; then the bare name.
    TChtFileObject rel("../maps/c.cht", 0, 0, 1);
    rel.DesktopFolder = (root / "desk").string();
    // A relative path is first joined to the desktop's folder, "desk/../maps" resolving to "maps";
    // then the bare name is tried beside the desktop, in the cache and as given.
    EXPECT_EQ(rel.ChartPlaces((root / "cache").string()),
              (std::vector<std::string>{(root / "maps" / "c.cht").string(),
                                        (root / "desk" / "c.cht").string(),
                                        (root / "cache" / "c.cht").string(), "c.cht"}));
    TChtFileObject abs("/elsewhere/c.cht", 0, 0, 1);
    abs.DesktopFolder = (root / "desk").string();
    EXPECT_EQ(abs.ChartPlaces().front(), "/elsewhere/c.cht");
    // The absolute path does not exist, so the file written beside the desktop earlier is the one
    // found.
    EXPECT_EQ(abs.FindChartFile(), (root / "desk" / "c.cht").string());
}

// A real chart made from the GSHHG shorelines (tools/gshhg_to_cht.py, crude
// resolution, features of 1000 km2 and more): it reads, and its land, sea
// and lakes land where they belong.
TEST(ChtFileRealChart, WorldShorelines)
{
    TObjList chart = ReadChartFile(BSV_TEST_DATA "/chart/world_crude.cht");
    ASSERT_EQ(chart.size(), 470u);
    int points = 0, lakes = 0;
    for (const auto &o : chart) {
        auto *p = dynamic_cast<TChtPolygon *>(o.get());
        ASSERT_NE(p, nullptr);
        points += p->PointCount();
        lakes += p->Name == "Lake";
    }
    EXPECT_EQ(points, 7238);
    EXPECT_EQ(lakes, 177);

    // Draws the whole chart into a 400 by 400 image viewed at the given place and span, then
    // samples the pixel where that place lands; longitudes are west-positive, so -20 is 20 E.
    auto colourAt = [&](double lon, double lat, double span) {
        TImageSurface s(400, 400);
        s.Escala().SetView(lon, lat, span);
        s.Clear();
        for (const auto &o : chart)
            o->Draw(s, true);
        int x, y;
        s.LatLonToXY(x, y, lon, lat);
        const QRgb c = s.Image().pixel(x, y);
        // The Qt pixel is turned into a TColor so it compares with the chart's default colours.
        return RGB(qRed(c), qGreen(c), qBlue(c));
    };
    EXPECT_EQ(colourAt(-20, 10, 360), DefaultLandColor); // Africa, 20E
    EXPECT_EQ(colourAt(30, 0, 360), DefaultSeaColor);    // the Atlantic, 30W
    EXPECT_EQ(colourAt(100, 40, 360), DefaultLandColor); // North America, 100W
    EXPECT_EQ(colourAt(-33, -1, 4), DefaultSeaColor);    // Lake Victoria, filled as water
    EXPECT_EQ(colourAt(-30, -1, 4), DefaultLandColor);   // east of it
    EXPECT_EQ(colourAt(0, -85, 40), DefaultLandColor);   // Antarctica, closed over the pole
}
