// The star finder window driven as a user would: place and instant typed in,
// "&Calculate" clicked, a body picked from the list, the sky animated by
// ticks of an injected clock, the list and the chart printed into PDFs.
#include "ReferenceEphemeris.h"
#include "astro/Astros.h"
#include "astro/PACalc.h"
#include "astro/Trigonom.h"
#include "base/DateTime.h"
#include "base/Errors.h"
#include "base/NumText.h"
#include "controls/NavEdit.h"
#include "controls/NumEdit.h"
#include "controls/tmagentn.h"
#include "settings/PRegistry.h"
#include "settings/SysTimeZone.h"
#include "starfinder/AstroChart.h"
#include "starfinder/fTAstroChart.h"
#include "widgets/ComboEdits.h"
#include "widgets/ExplBtn.h"
#include "widgets/Prompter.h"
#include "widgets/SortGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace bsv;

namespace {

// The instant shared by most window tests; at this place it is night, so the Sun is not in the
// list and the sky is black.
const TDateTime Instant = EncodeDate(2024, 1, 15) + EncodeTime(22, 0, 0);
// Longitude is positive westward, as the printed position text 009°09.0'W shows.
const double Lat = 38.7, Lon = 9.15; // 38°42.0'N 009°09.0'W

QString PdfText(const QString &pdf)
{
    QProcess p;
    // -layout keeps the columns apart in the text. The result of waitForFinished is ignored: if
    // the tool fails the text is empty and the callers' contains checks fail instead.
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Hc of every body (degrees) seen from a place at an instant, from the
// reference table made with other libraries.
std::map<std::string, double> ReferenceHc(TDateTime ut, double lat, double lon)
{
    // Keyed by body name as the reference table spells it; callers look names up with at(), so a
    // body missing from the table throws instead of reading as altitude 0.
    std::map<std::string, double> hc;
    for (const test::RefSight &s : test::ReferenceSights(test::UTText(ut), lat, lon))
        hc[s.body] = s.hc;
    return hc;
}

// The bodies above the horizon by the reference table, in the window's
// order (Sun, Moon, planets, stars). None of them may lie so near the
// horizon (0.2') that the reference cannot decide.
QStringList VisibleBodies(TDateTime ut, double lat, double lon)
{
    const std::map<std::string, double> hc = ReferenceHc(ut, lat, lon);
    // Same order as the window's rows, so comparing the two lists also checks the order.
    std::vector<TAstro *> all{Sol, Lua};
    for (TPlaneta *p : Planetas)
        all.push_back(p);
    for (TEstrela *s : Estrelas)
        all.push_back(s);
    QStringList names;
    for (TAstro *a : all) {
        const double h = hc.at(a->Name);
        // Within 0.2' of the horizon the window's reduction and the reference could disagree on
        // the sign of Hc, and the expected list would then depend on rounding rather than on the
        // sky.
        EXPECT_GT(std::fabs(h) * 60.0, 0.2) << a->Name << " at the horizon";
        // Strictly above: a body at exactly 0 counts as not visible.
        if (h > 0.0)
            names << QString::fromStdString(a->Name);
    }
    return names;
}

// Each test gets scripted prompts installed for its whole length, a private settings file and a
// clock held in now, which it moves by hand.
struct StarFinderWindow : ::testing::Test {
    ScriptedPrompter prompts;
    PrompterGuard guard{prompts};
    // Noon of the clock's day, used whenever a test does not set its own time.
    TDateTime now = EncodeDate(2024, 3, 20) + 0.5;
    QTemporaryDir store;
    std::unique_ptr<TFormStarFinder> w;

    void SetUp() override
    {
        // A fresh file in a fresh temporary directory, so settings saved by one test never reach
        // another.
        TPRegistry::SetStoreFile(store.filePath("registry.conf")); // each test starts with no settings
        open();
    }
    void TearDown() override
    {
        // The window is destroyed while the store file is still set, because it writes its
        // settings as it is destroyed; clearing the file first would send them elsewhere.
        w.reset();
        TPRegistry::SetStoreFile(QString());
    }
    void open()
    {
        // The window and its animation agent read the same lambda, so moving now moves both. The
        // lambda captures this, which is why TearDown destroys the window before the fixture goes.
        w = std::make_unique<TFormStarFinder>(nullptr, [this] { return now; });
        w->TmAgentAnimateAstros->SetClock([this] { return now; });
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }
    void placeAndInstant(double lat = Lat, double lon = Lon, TDateTime ut = Instant)
    {
        w->EdLatitude->SetPosition(lat);
        w->EdLongitude->SetPosition(lon);
        // Date and time are typed into separate fields, so the instant is split into its day and
        // its time of day.
        w->EdGMTDate->SetDate(DateOf(ut));
        w->EdGMTTime->SetValue(TimeOf(ut));
    }
    void click(QWidget *b) { QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); }
    void calculate() { click(w->BCalcAstrosVisiveis); }
    // Row 0 of Cells is the header, so body names are read from row 1 on, column 0.
    QStringList gridNames() const
    {
        QStringList names;
        for (int r = 1; r < w->GridAstrosVisiveis->RowCount(); ++r)
            names << w->GridAstrosVisiveis->Cells(0, r);
        return names;
    }
};

} // namespace

TEST_F(StarFinderWindow, ListsAndDrawsTheBodiesAboveTheHorizon)
{
    placeAndInstant();
    calculate();
    // An empty prompt record means no error box came up; on failure the last prompt text is
    // printed.
    ASSERT_TRUE(prompts.asked.empty()) << prompts.lastText().toStdString();

    const QStringList expected = VisibleBodies(Instant, Lat, Lon);
    ASSERT_GT(expected.size(), 10);
    EXPECT_EQ(gridNames(), expected);
    // One more row than bodies, for the header.
    EXPECT_EQ(w->GridAstrosVisiveis->RowCount(), expected.size() + 1);
    EXPECT_EQ(w->LNumAstrosVisiveis->text(), QString::number(expected.size()) + " visible");
    ASSERT_EQ(int(w->SF->Astros().size()), expected.size());
    EXPECT_FALSE(expected.contains("Sun")); // 22h GMT in January at Lisbon: night, black sky
    EXPECT_EQ(w->SF->BackColor(), clBlack);
    EXPECT_EQ(w->LAstrosVisiveisTime->text(),
              "Lat: " + w->EdLatitude->GetPositionText() + "  Lon: " + w->EdLongitude->GetPositionText() + " - " +
                  w->EdGMTDate->text() + " 22:00:00 GMT");

    // Each row shows the body's place as the chart holds it, and the
    // reference's altitude.
    const std::map<std::string, double> hc = ReferenceHc(Instant, Lat, Lon);
    // Grid rows and the chart's bodies are kept in the same order, so row r belongs to body r - 1.
    // The tolerance is 0.2 arcminute written in degrees.
    for (int r = 1; r <= expected.size(); ++r) {
        const TAstroStarFinder &a = w->SF->Astros()[size_t(r - 1)];
        SCOPED_TRACE(a.Name.toStdString());
        EXPECT_NEAR(a.Hc, hc.at(a.Name.toStdString()), 0.2 / 60.0);
        // Hc is shown in degrees and decimal minutes with a trailing space for positive altitudes
        // and a minus sign for negative ones; Zn is a whole number of degrees right-aligned in
        // four characters.
        EXPECT_EQ(w->GridAstrosVisiveis->Cells(1, r), QString::fromStdString(AngleToStrDM1(a.Hc, " -")));
        EXPECT_EQ(w->GridAstrosVisiveis->Cells(2, r), QString::fromStdString(FormatFixed(a.Zn, 0, 4)) + "°");
        EXPECT_GE(a.Hc, 0);
        EXPECT_TRUE(a.IconIndex == aiMoon || a.IconIndex == aiPlanet || a.IconIndex == aiStar);
    }
    const int sirius = expected.indexOf("Sirius") + 1;
    ASSERT_GT(sirius, 0);
    // Column 3 holds the magnitude.
    EXPECT_EQ(w->GridAstrosVisiveis->Cells(3, sirius), "-1.6");
    // The reference table's Sirius: Hc 29.49434 (29°29.66'), Zn 151.33.
    EXPECT_EQ(w->GridAstrosVisiveis->Cells(1, sirius), "29\u00B029.7' ");
    // 151.33 rounds to 151, padded to four characters.
    EXPECT_EQ(w->GridAstrosVisiveis->Cells(2, sirius), " 151\u00B0");
    EXPECT_EQ(w->SF->GetSelectedName(), ""); // nothing blinks until a row is picked

    // Striped rows, numbers to the right, the selection grey on white.
    TSortGrid *g = w->GridAstrosVisiveis;
    // Name column left-aligned, numeric columns right-aligned; odd rows white, even rows light
    // grey, and a selected cell dark grey with white text.
    EXPECT_EQ(g->CellFormat(0, 1, 0).AlignmentHorz, TAlignment::taLeftJustify);
    EXPECT_EQ(g->CellFormat(2, 1, 0).AlignmentHorz, TAlignment::taRightJustify);
    EXPECT_EQ(g->CellFormat(0, 1, 0).Brush, 0xFFFFFF);
    EXPECT_EQ(g->CellFormat(0, 2, 0).Brush, 0xE0E0E0);
    EXPECT_EQ(g->CellFormat(3, 2, gdSelected).Brush, 0x808080);
    EXPECT_EQ(g->CellFormat(3, 2, gdSelected).FontColor, 0xFFFFFF);
}

TEST_F(StarFinderWindow, FontAndTimeZoneButtons)
{
    QFont f("Arial");
    f.setPointSize(12);
    // Queued answers, taken in order: the first button gets a 12-point font and a cancelled
    // colour, the second a cancelled font, after which no colour may be asked.
    prompts.expectFont(f);
    prompts.expectCancel(PromptKind::Color); // the font stands, the colour stays
    prompts.expectCancel(PromptKind::Font);  // no colour is asked after a cancelled font
    // The second tab holds the chart options.
    w->PageControlStarFinder->setCurrentIndex(1);
    QTest::mouseClick(w->BObjNamesFont, Qt::LeftButton);
    EXPECT_EQ(w->SF->ObjNamesFont().pointSize(), 12);
    EXPECT_EQ(w->SF->ObjNamesColor(), clYellow);
    QTest::mouseClick(w->BConstNamesFont, Qt::LeftButton);
    EXPECT_EQ(w->SF->ConstNamesFont().pointSize(), 8); // cancelled: unchanged
    // The click goes near the left edge, at mid-height, where the check box is, rather than at the
    // label's middle.
    QTest::mouseClick(w->CBEcliptica, Qt::LeftButton, Qt::NoModifier, QPoint(8, w->CBEcliptica->height() / 2));
    EXPECT_TRUE(w->SF->DrawEcliptica());
    QTest::mouseClick(w->CBGridAzimuths, Qt::LeftButton, Qt::NoModifier,
                      QPoint(8, w->CBGridAzimuths->height() / 2));
    EXPECT_FALSE(w->SF->GridAzimuths());
    EXPECT_TRUE(prompts.allAnswered());

    w->PageControlStarFinder->setCurrentIndex(0);
    // A value other than the system zone, so the check proves the button replaced it.
    w->EdTimeZone->SetValue(7);
    click(w->BGetSystemTimeZone);
    EXPECT_DOUBLE_EQ(w->EdTimeZone->Value(), SystemTimeZone());
}

// The sky chart's pixels of one colour.
static int PixelsOf(QWidget *chart, QRgb colour)
{
    // Converted to one format so pixel() values compare alike whatever the grabbed image used; the
    // alpha byte is masked off on both sides.
    const QImage img = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

TEST_F(StarFinderWindow, NameButtonsChooseTheFontThenTheColour)
{
    placeAndInstant();
    calculate();
    ASSERT_GT(w->SF->Astros().size(), 10u);
    w->PageControlStarFinder->setCurrentIndex(1);
    // Turns on the drawing of body names and of constellation names, which the colour counts below
    // depend on.
    click(w->CBObjectNames);
    click(w->CBNomes);
    // Colours that do not already appear on the chart, as the two zero counts confirm, so every
    // matching pixel afterwards is a name.
    const QColor objects(0x12, 0x9A, 0x56), constellations(0xC8, 0x10, 0x7E);
    ASSERT_EQ(PixelsOf(w->SF, objects.rgb()), 0);
    ASSERT_EQ(PixelsOf(w->SF, constellations.rgb()), 0);

    QFont f("Arial");
    f.setPointSize(10);
    prompts.expectFont(f).expectColor(objects);
    QTest::mouseClick(w->BObjNamesFont, Qt::LeftButton);
    prompts.expectFont(f).expectColor(constellations);
    QTest::mouseClick(w->BConstNamesFont, Qt::LeftButton);
    EXPECT_TRUE(prompts.allAnswered());
    // TColor keeps blue in the high byte, so red 0x12, green 0x9A, blue 0x56 reads 0x569A12.
    EXPECT_EQ(w->SF->ObjNamesColor(), 0x569A12); // $00BBGGRR
    EXPECT_EQ(w->SF->ConstNamesColor(), 0x7E10C8);
    // The names are drawn in them.
    EXPECT_GT(PixelsOf(w->SF, objects.rgb()), 20);
    EXPECT_GT(PixelsOf(w->SF, constellations.rgb()), 20);

    // Destroying the window saves the colours; the reopened window must load them from the same
    // store.
    w.reset(); // kept with the window's settings
    open();
    EXPECT_EQ(w->SF->ObjNamesColor(), 0x569A12);
    EXPECT_EQ(w->SF->ConstNamesColor(), 0x7E10C8);
    EXPECT_TRUE(prompts.unexpected.empty());
}

TEST_F(StarFinderWindow, SunAltitudeColoursTheSkyAndTheEquatorWorks)
{
    struct Case {
        const char *what;
        double lat, lon;
        TDateTime ut;
        TColor sky;
    } cases[] = {
        {"noon on the equator", 0.0, 0.0, EncodeDate(2024, 3, 20) + 0.5, clBlue},
        {"midnight on the equator", 0.0, 0.0, EncodeDate(2024, 3, 20), clBlack},
        {"Greenwich at sunset", 51.5, 0.0, EncodeDate(2024, 6, 21) + EncodeTime(20, 40, 0), clNavy},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        placeAndInstant(c.lat, c.lon, c.ut);
        calculate();
        EXPECT_TRUE(prompts.asked.empty()) << prompts.lastText().toStdString();
        EXPECT_EQ(w->SF->BackColor(), c.sky);
        EXPECT_EQ(gridNames(), VisibleBodies(c.ut, c.lat, c.lon));
    }
    EXPECT_EQ(SkyColorForSunAltitude(-3), clNavy);
    EXPECT_EQ(SkyColorForSunAltitude(-6.5), clBlack);
    EXPECT_EQ(SkyColorForSunAltitude(0.1), clBlue);
}

TEST_F(StarFinderWindow, PickingARowBlinksThatBody)
{
    placeAndInstant();
    calculate();
    TSortGrid *g = w->GridAstrosVisiveis;
    // Model row 2 is Cells row 3, because Cells counts the header as row 0.
    const QRect cell = g->visualRect(g->model()->index(2, 0)); // grid row 3
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    const QString name = g->Cells(0, 3);
    EXPECT_EQ(w->SF->GetSelectedName(), name);
    EXPECT_TRUE(w->SF->Timer().isActive());
    // Each blink tick flips the phase, so a single call must change it.
    const bool phase = w->SF->BlinkPhase();
    w->SF->BlinkTimer();
    EXPECT_NE(w->SF->BlinkPhase(), phase);

    // The down arrow moves the grid selection to Cells row 4, and the chart follows it as it does
    // for a click.
    QTest::keyClick(g, Qt::Key_Down); // the keyboard picks too
    EXPECT_EQ(w->SF->GetSelectedName(), g->Cells(0, 4));
}

TEST_F(StarFinderWindow, HeaderClicksSortAltitudeAndAzimuthAsNumbers)
{
    placeAndInstant();
    calculate();
    TSortGrid *g = w->GridAstrosVisiveis;
    QHeaderView *h = g->horizontalHeader();
    for (int col : {1, 2}) {
        SCOPED_TRACE(col);
        const QPoint at(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // After each header click every row must compare less than or equal to the next, using the
        // numeric compare of that column.
        auto cmp = col == 1 ? CompareHcText : CompareAzText;
        for (int r = 2; r < g->RowCount(); ++r)
            EXPECT_LE(cmp(g->Cells(col, r - 1), g->Cells(col, r)), 0) << g->Cells(col, r).toStdString();
    }
    // Text order would put " 9°..." after "45°...": the numbers decide.
    EXPECT_EQ(CompareHcText(" 9°05.0' ", "45°12.3' "), -1);
    EXPECT_EQ(CompareHcText("45°05.9' ", "45°12.3' "), -1);
    EXPECT_EQ(CompareHcText("45°12.3' ", "45°12.3' "), 0);
    // A trailing minus marks a negative altitude: -0°30' lies below +0°10'.
    EXPECT_EQ(CompareHcText(" 0°30.0'-", " 0°10.0' "), -1);
    EXPECT_EQ(CompareAzText("  95°", " 100°"), -1);
    // Azimuths compare as numbers with no wrap at 360: 350 is greater than 10.
    EXPECT_EQ(CompareAzText(" 350°", "  10°"), 1);
}

TEST(StarFinderText, MagnitudesAndPrintColumns)
{
    // The sign is always written, so zero shows as +0.0.
    EXPECT_EQ(MagnitudeText(1.5), "+1.5");
    EXPECT_EQ(MagnitudeText(-1.4), "-1.4");
    EXPECT_EQ(MagnitudeText(0.0), "+0.0");
    // Names longer than 15 characters keep their first 13 and end in two dots; shorter ones are
    // padded with spaces to 15, and exactly 15 pass unchanged.
    EXPECT_EQ(FitColumnText("Alpha Centaurus Major", 15), "Alpha Centaur..");
    EXPECT_EQ(FitColumnText("ABCDEFGHIJKLMNOPQRST", 15), "ABCDEFGHIJKLM..");
    EXPECT_EQ(FitColumnText("Vega", 15), "Vega           ");
    EXPECT_EQ(FitColumnText("123456789012345", 15), "123456789012345");
}

TEST_F(StarFinderWindow, AnimationAdvancesByTheStepAtTheInterval)
{
    placeAndInstant();
    calculate();
    w->SpinAnimateQuant->setValue(2);
    w->CBAnimateUnit->SetText("hours");
    w->SpinAnimateFreq->setValue(5);
    // The step is in days: 2 hours is 2/24.
    EXPECT_DOUBLE_EQ(w->AnimationStep(), 2.0 / 24.0);
    click(w->CBAnimateAstros);
    ASSERT_TRUE(w->CBAnimateAstros->isChecked());
    // The interval is in days too: 5 seconds is 5/86400.
    EXPECT_DOUBLE_EQ(w->TmAgentAnimateAstros->FireInterval(), 5.0 / 86400.0);

    // Four seconds after arming is short of the interval, so the tick changes nothing.
    now += 4.0 / 86400.0;
    w->TmAgentAnimateAstros->Tick();
    EXPECT_EQ(w->EdGMTTime->GetTimeText(), "22:00:00");
    // The fifth second fires one step: 22:00 plus 2 hours is 00:00 on the next day, and the list
    // is recomputed for that instant.
    now += 1.0 / 86400.0;
    w->TmAgentAnimateAstros->Tick();
    EXPECT_EQ(w->EdGMTTime->GetTimeText(), "00:00:00"); // past midnight: the next day
    EXPECT_DOUBLE_EQ(w->EdGMTDate->GetDate(), EncodeDate(2024, 1, 16));
    EXPECT_EQ(gridNames(), VisibleBodies(EncodeDate(2024, 1, 16), Lat, Lon));

    // Quantity and unit are read at each step, so changing them takes effect on the next tick
    // without re-arming: 00:00 minus 30 minutes goes back to 23:30 the day before.
    w->SpinAnimateQuant->setValue(-30); // backwards, in minutes
    w->CBAnimateUnit->SetText("minutes");
    now += 5.0 / 86400.0;
    w->TmAgentAnimateAstros->Tick();
    EXPECT_EQ(w->EdGMTTime->GetTimeText(), "23:30:00");
    EXPECT_DOUBLE_EQ(w->EdGMTDate->GetDate(), EncodeDate(2024, 1, 15));

    // An interval of 0 disarms the agent even though the box stays checked; a whole day later a
    // tick still moves nothing.
    w->SpinAnimateFreq->setValue(0); // interval 0 stops, though "Animate" stays checked
    EXPECT_TRUE(w->CBAnimateAstros->isChecked());
    EXPECT_FALSE(w->TmAgentAnimateAstros->Armed());
    now += 1.0;
    w->TmAgentAnimateAstros->Tick();
    EXPECT_EQ(w->EdGMTTime->GetTimeText(), "23:30:00");
    EXPECT_TRUE(prompts.asked.empty());
}

// Before 1899-12-30 a date-time counts its days down and its hours up: the
// animation steps through the hours as the calendar does (by hand: 08/09/1862
// 23:30 and an hour is 09/09/1862 00:30), forwards and back, and across
// 30/12/1899.
TEST_F(StarFinderWindow, AnimationStepsThroughDatesBefore1900)
{
    // Date and time are composed rather than added, because before day 0 the days count down while
    // the hours count up.
    placeAndInstant(Lat, Lon, ComposeDateTime(EncodeDate(1862, 9, 8), EncodeTime(23, 30, 0)));
    calculate();
    w->SpinAnimateQuant->setValue(1);
    w->CBAnimateUnit->SetText("hours");
    w->SpinAnimateFreq->setValue(5);
    click(w->CBAnimateAstros);
    ASSERT_TRUE(w->CBAnimateAstros->isChecked());
    // Each tick moves the clock by exactly one interval, so each tick makes exactly one step.
    auto tick = [this] {
        now += 5.0 / 86400.0;
        w->TmAgentAnimateAstros->Tick();
    };
    const struct {
        int step; // hours
        const char *date, *time;
    } steps[] = {{1, "09/09/1862", "00:30:00"},
                 {1, "09/09/1862", "01:30:00"},
                 {-3, "08/09/1862", "22:30:00"},
                 {25, "09/09/1862", "23:30:00"}};
    // From 08/09 23:30: +1 h gives 00:30 on the 9th, +1 h gives 01:30, -3 h gives 22:30 on the
    // 8th, and +25 h gives 23:30 on the 9th.
    for (const auto &s : steps) {
        w->SpinAnimateQuant->setValue(s.step);
        tick();
        EXPECT_EQ((w->EdGMTDate->text() + " " + w->EdGMTTime->GetTimeText()).toStdString(),
                  std::string(s.date) + " " + s.time);
    }
    // Two days back from 31/12/1899 06:00 passes over day 0 into the days
    // counted down, and two days on comes back.
    placeAndInstant(Lat, Lon, EncodeDate(1899, 12, 31) + EncodeTime(6, 0, 0));
    // The window is still animating from the loop above; -48 h from 31/12/1899 06:00 crosses
    // 30/12/1899, day 0, into the negative days, and +48 h comes back.
    for (const auto &s : {std::pair{-48, "29/12/1899 06:00:00"}, std::pair{48, "31/12/1899 06:00:00"}}) {
        w->SpinAnimateQuant->setValue(s.first);
        tick();
        EXPECT_EQ((w->EdGMTDate->text() + " " + w->EdGMTTime->GetTimeText()).toStdString(), s.second);
    }
    EXPECT_TRUE(w->CBAnimateAstros->isChecked());
    EXPECT_TRUE(prompts.asked.empty()) << prompts.lastText().toStdString();
}

TEST_F(StarFinderWindow, CurrentSkyAndNowFollowTheClockAndTimeZone)
{
    // 45° west divided by 15 gives zone +3, matching the zone set next, so no time-zone warning is
    // raised.
    placeAndInstant(Lat, 45.0); // 45°W fits zone +3: no time-zone warning
    w->EdTimeZone->SetValue(3);
    // The clock gives local time; with zone +3 the GMT fields get 22:30 + 3 h = 01:30 on the next
    // day.
    now = EncodeDate(2024, 3, 20) + EncodeTime(22, 30, 0);
    click(w->BNow);
    EXPECT_DOUBLE_EQ(w->EdGMTDate->GetDate(), EncodeDate(2024, 3, 21));
    EXPECT_EQ(w->EdGMTTime->GetTimeText(), "01:30:00");
    EXPECT_EQ(gridNames(), VisibleBodies(EncodeDate(2024, 3, 21) + EncodeTime(1, 30, 0), Lat, 45.0));

    // Current sky hides the step controls and shows the update label, because each step then
    // follows the clock.
    click(w->CBCurrentSky);
    EXPECT_TRUE(w->SpinAnimateQuant->isHidden());
    EXPECT_TRUE(w->CBAnimateUnit->isHidden());
    EXPECT_FALSE(w->LUpdateStarFinder->isHidden());
    click(w->CBAnimateAstros);
    now += 1.0 / 86400.0;
    w->TmAgentAnimateAstros->Tick();
    // One second on the clock gives one second on the chart, whatever step is set.
    EXPECT_EQ(w->EdGMTTime->GetTimeText(), "01:30:01"); // the clock, not the step
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(StarFinderWindow, AFailedAnimationStepStopsBeforeTheMessage)
{
    // Records whether the animation was still on when the box came up.
    struct Watching : ScriptedPrompter {
        TFormStarFinder *w = nullptr;
        std::vector<bool> animating;
        void ErrorBox(QWidget *p, const QString &text) override
        {
            // True if either the check box or the agent was still on when the error box came up;
            // the expected false shows both are stopped before the message.
            animating.push_back(w->CBAnimateAstros->isChecked() || w->TmAgentAnimateAstros->Armed());
            ScriptedPrompter::ErrorBox(p, text);
        }
    } watching;
    watching.w = w.get();
    PrompterGuard g2(watching);

    placeAndInstant();
    calculate();
    click(w->CBAnimateAstros);
    ASSERT_TRUE(w->TmAgentAnimateAstros->Armed());
    // With no date, the next step fails while reading the fields.
    w->EdGMTDate->clear(); // the next step has no date
    now += 2.0 / 86400.0;
    w->TmAgentAnimateAstros->Tick();
    ASSERT_EQ(watching.asked.size(), 1u);
    EXPECT_EQ(watching.asked[0].text, "Invalid date");
    EXPECT_EQ(watching.animating, std::vector<bool>{false});
    EXPECT_FALSE(w->CBAnimateAstros->isChecked());
    // Once stopped, a later tick must not raise a second box.
    now += 2.0 / 86400.0;
    w->TmAgentAnimateAstros->Tick(); // no second box
    EXPECT_EQ(watching.asked.size(), 1u);
}

TEST_F(StarFinderWindow, AnEmptyDateComputesNothing)
{
    placeAndInstant();
    calculate();
    const int rows = w->GridAstrosVisiveis->RowCount();
    const QString caption = w->LAstrosVisiveisTime->text();
    // Both an empty date and an impossible one give "Invalid date" and leave the rows, the bodies
    // and the caption from the last good run.
    for (const char *text : {"", "31/02/2024"}) {
        SCOPED_TRACE(text);
        prompts.asked.clear();
        w->EdGMTDate->setText(text);
        calculate();
        ASSERT_EQ(prompts.asked.size(), 1u);
        EXPECT_EQ(prompts.asked[0].text, "Invalid date");
        EXPECT_EQ(w->GridAstrosVisiveis->RowCount(), rows);
        // The chart's bodies stay paired with the rows, one fewer for the header.
        EXPECT_EQ(int(w->SF->Astros().size()), rows - 1);
        EXPECT_EQ(w->LAstrosVisiveisTime->text(), caption);
    }
}

TEST_F(StarFinderWindow, AFailurePartWayKeepsTheRowsFilledAndRestoresTheCursor)
{
    placeAndInstant();
    int calls = 0;
    // Only the 20th reduction throws; the others delegate to the real one, so the run fails
    // partway through the bodies.
    w->Reduce = [&calls](double dec, double gha, double lat, double lon, double ho, double &hc, double &lha,
                         double &ic, bool &above, double &zn) {
        if (++calls == 20)
            throw Error("Error calculating do Z: x=0");
        SightReductionNoRaise(dec, gha, lat, lon, ho, hc, lha, ic, above, zn);
    };
    calculate();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "Error calculating do Z: x=0");
    // The busy cursor is removed even though the run ended in an exception.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    const int n = int(w->SF->Astros().size());
    EXPECT_GT(n, 0);
    // The grid is cut to the bodies reduced before the failure instead of keeping blank rows.
    EXPECT_EQ(w->GridAstrosVisiveis->RowCount(), n + 1); // not 70 rows with blanks
    EXPECT_FALSE(w->GridAstrosVisiveis->Cells(0, n).isEmpty());
}

TEST_F(StarFinderWindow, PrintsTheListAndTheChart)
{
    placeAndInstant();
    calculate();
    QTemporaryDir dir;
    const QString listPdf = dir.filePath("list.pdf"), chartPdf = dir.filePath("chart.pdf");
    // A print prompt answered with a path sends the printer's output to that PDF.
    prompts.expectText(PromptKind::Print, listPdf);
    w->PrintObjectList->trigger();
    prompts.expectText(PromptKind::Print, chartPdf);
    w->PrintChart->trigger();
    ASSERT_TRUE(prompts.allAnswered());
    ASSERT_TRUE(prompts.unexpected.empty());
    ASSERT_EQ(prompts.asked.size(), 2u); // the two print dialogs, no error

    const QStringList &lines = w->PrintedLines();
    const int n = w->GridAstrosVisiveis->RowCount() - 1;
    // Five lines before the column header at index 5, one row per body, and two lines after them,
    // the last being the footer text.
    ASSERT_EQ(lines.size(), 5 + n + 1 + 2);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[2], w->LAstrosVisiveisTime->text());
    EXPECT_EQ(lines[3], "38°42.0'N  009°09.0'W - " + QString::number(n) + " visible");
    EXPECT_EQ(lines[5], " Body           Hc          Az          ");
    const QString first = lines[6];
    // A leading space, the name fitted to 15 characters and two 12-character columns for Hc and
    // Az; Hc starts at offset 16.
    EXPECT_EQ(first.size(), 1 + 15 + 12 + 12);
    EXPECT_TRUE(first.startsWith(" " + w->GridAstrosVisiveis->Cells(0, 1)));
    EXPECT_EQ(first.mid(16, 12).trimmed(), w->GridAstrosVisiveis->Cells(1, 1).trimmed());
    EXPECT_EQ(lines.back(), "Brisavant Light");

    const QString list = PdfText(listPdf);
    EXPECT_TRUE(list.contains("Brisavant Light"));
    EXPECT_TRUE(list.contains(QString::number(n) + " visible"));
    EXPECT_TRUE(list.contains("Sirius"));
    // Sirius's magnitude -1.6 must not appear, since the printed list has no magnitude column.
    EXPECT_FALSE(list.contains("-1.6")); // no magnitude column

    const QString chart = PdfText(chartPdf);
    EXPECT_TRUE(chart.contains("Brisavant Light Star Finder"));
    EXPECT_TRUE(chart.contains("Lat: 38°42.0'N")) << chart.toStdString();
    // Printing the chart in black on white must not change the colours on the screen.
    EXPECT_EQ(w->SF->BackColor(), clBlack); // the screen keeps its colours

    // A cancelled print dialog leaves the last printed lines as they were.
    prompts.expectCancel(PromptKind::Print); // a cancelled dialog prints nothing
    w->PrintObjectList->trigger();
    EXPECT_EQ(w->PrintedLines(), lines);
}

TEST_F(StarFinderWindow, CopyPutsTheWholeChartOnTheClipboard)
{
    placeAndInstant();
    calculate();
    click(w->BCopyVisStarChart);
    const QImage img = QGuiApplication::clipboard()->image();
    // The clipboard gets the whole chart at the widget's size.
    EXPECT_EQ(img.size(), w->SF->size());
    // Halfway between the centre and the bottom of the rim, inside the sky, so a non-zero pixel
    // shows the lower half was copied too.
    const QPoint centre(w->SF->CenterX(), w->SF->CenterY() + w->SF->Radius() / 2);
    EXPECT_NE(img.pixel(centre), 0u);
}

TEST_F(StarFinderWindow, SettingsKeepTheUnitAndTheChartsLook)
{
    w->SpinAnimateQuant->setValue(5);
    w->CBAnimateUnit->SetText("minutes");
    w->CBEcliptica->setChecked(true);
    placeAndInstant();
    QFont f = w->SF->ObjNamesFont();
    f.setPointSize(11);
    f.setBold(true);
    w->SF->SetObjNamesFont(f);
    w->SF->SetConstNamesColor(0x0000FF);
    w->SF->HintAstro()->SetBackColor(0x00FF00);
    w->SF->HintAstro()->SetShadow(true);
    w.reset(); // saved when destroyed
    open();

    EXPECT_EQ(w->CBAnimateUnit->Text(), "minutes");
    EXPECT_EQ(w->SpinAnimateQuant->value(), 5);
    // The step follows the restored unit: 5 minutes is 5/1440 of a day.
    EXPECT_DOUBLE_EQ(w->AnimationStep(), 5.0 / 1440.0); // the step of the shown unit, not an hour
    EXPECT_TRUE(w->CBEcliptica->isChecked());
    EXPECT_TRUE(w->SF->DrawEcliptica());
    EXPECT_NEAR(w->EdLatitude->Position(), Lat, 1e-9);
    // Only the date part is compared, the time of day dropped by trunc.
    EXPECT_DOUBLE_EQ(w->EdGMTDate->GetDate(), std::trunc(Instant));
    EXPECT_EQ(w->SF->ObjNamesFont().pointSize(), 11);
    EXPECT_TRUE(w->SF->ObjNamesFont().bold());
    EXPECT_EQ(w->SF->ConstNamesColor(), 0x0000FF);
    EXPECT_EQ(w->SF->HintAstro()->BackColor(), 0x00FF00);
    EXPECT_TRUE(w->SF->HintAstro()->Shadow());
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(StarFinderWindow, FirstRunShowsHoursAndOneHourStep)
{
    // With no stored settings the unit is hours and the step one hour, 1/24 of a day.
    EXPECT_EQ(w->CBAnimateUnit->Text(), "hours");
    EXPECT_DOUBLE_EQ(w->AnimationStep(), 1.0 / 24.0);
}
