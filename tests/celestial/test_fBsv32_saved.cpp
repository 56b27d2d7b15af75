// Saved LOPs: the table and its grid, "LOPS.LST" across windows, LOP list
// files and the fix, driven through the window's controls.
#include "support_window.h"

#include "NoFileOverride.h"

#include "astro/Sextante.h"
#include "astro/Trigonom.h"
#include "base/NumText.h"
#include "base/TextCodec.h"
#include "celestial/CelNavCalc.h"
#include "widgets/Command.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>

#include <unistd.h>

using namespace bsv;
using namespace bsv::test;

namespace {

// A LOP as a LOP list line gives it: not calculated, so its values need not
// be a calculation's.
TRetaDeAltura Lop(double apLat, double apLon, double intercept, double zn)
{
    TRetaDeAltura r;
    r.Astro = "Vega";
    r.GMTDay = 2;
    r.GMTMonth = 3;
    r.GMTYear = 2001;
    r.GMTHours = 4.5;
    r.LocalDateTime = EncodeDate(2001, 3, 2) + 0.1875;
    r.APLat = apLat;
    r.APLon = apLon;
    r.Intercept = intercept;
    r.Zn = zn;
    return r;
}

void WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// One record as the program's writer lays it in "LOPS.LST".
std::string Rec(const TRetaDeAltura &r)
{
    const TRetaDeAlturaBytes b = EncodeRetaDeAltura(r);
    return std::string(b.begin(), b.end());
}

// A Vega sight as the window calculates it, from an AP at latitude apLat.
TRetaDeAltura Sight(double apLat)
{
    TRetaDeAltura r = Lop(apLat, 80, 0, 0);
    r.Calculated = true;
    r.Dec = 38.8;
    r.GHA = 100.5;
    r.InstrumentAltitude = 45.25;
    r.TotalCorrection = RefractionCorrection(r.InstrumentAltitude); // no index error, dip or semidiameter
    bool above = false;
    SightReduction(r.Dec, r.GHA, r.APLat, r.APLon, r.InstrumentAltitude + r.TotalCorrection / 60, r.Hc, r.LHA,
                   r.Intercept, above, r.Zn);
    return r;
}

TRetaDeAltura Absurd()
{
    TRetaDeAltura r = Lop(10, 20, 6, 0);
    r.Intercept = 99999999953.5;
    return r;
}

} // namespace

TEST_F(CelestialWindow, SaveLopFillsTheTableAndTwoLopsGiveTheFix)
{
    Open();
    SaveAriesLop(30, 60, 41);
    EXPECT_FALSE(w->BSalvaReta->isEnabled());
    SaveAriesLop(30, 20, 9); // a second AP: another azimuth
    ASSERT_EQ(w->LopCount, 2);

    ShowPage(TFormBsv32::PageFix);
    ASSERT_EQ(w->GridRetasPosicao->rowCount(), 3);
    const TRetaDeAltura &r = w->Lops[0];
    EXPECT_EQ(w->GridRetasPosicao->Cell(0, 1), "1");
    EXPECT_EQ(w->GridRetasPosicao->Cell(1, 1).toStdString(), AngleToStrDM1(30, "NS"));
    EXPECT_EQ(w->GridRetasPosicao->Cell(2, 2).toStdString(), AngleToStrDM1(20, "WE"));
    EXPECT_EQ(w->GridRetasPosicao->Cell(3, 1).toStdString(), FormatFixed(r.Intercept, 1, 4));
    // By hand: GHA Aries 99.9642 (the almanac's 99°57.9'), LHA 39.9642 from
    // 30N 60W; Hc = asin(cos 30 cos 39.9642) = 41.58735; Ho = 41 less the
    // refraction cot(41 + 7.31/45.4) = 1.144'; intercept -36.385', Zn 239.18.
    EXPECT_EQ(w->GridRetasPosicao->Cell(3, 1), "-36.4");
    EXPECT_EQ(w->GridRetasPosicao->Cell(4, 1), "Aries *");
    EXPECT_EQ(w->GridRetasPosicao->Cell(5, 1).toStdString(), HoursToHMS(0));
    EXPECT_EQ(w->GridRetasPosicao->Cell(6, 1).toStdString(), AngleToStrDM1(41, " -"));
    EXPECT_EQ(w->GridRetasPosicao->Cell(7, 1).toStdString(), FormatFixed(r.Zn, 0, 3) + "\xC2\xB0");
    EXPECT_EQ(w->GridRetasPosicao->Cell(7, 1), "239\u00B0");
    EXPECT_EQ(w->GridRetasPosicao->Cell(0, 0), "#");

    Mark();
    Click(w->BCalcPosAstronomica);
    ASSERT_EQ(ErrorSinceMark(), QString());
    ASSERT_TRUE(w->FixValid);
    // The fix lies on both lines of position.
    for (const TRetaDeAltura &l : {w->Lops[0], w->Lops[1]}) {
        double pLat = l.APLat + CosD(l.Zn) * l.Intercept / 60;
        double pLon = l.APLon - SinD(l.Zn) * l.Intercept / 60 / CosD(l.APLat);
        // Along the azimuth (in the plane of the LOP lines) the fix is as far as P.
        const double along = (w->Fix.Lat - pLat) * CosD(l.Zn) - (w->Fix.Lon - pLon) * CosD(l.APLat) * SinD(l.Zn);
        EXPECT_NEAR(along, 0, 1e-9);
    }
    const QStringList m = MemoLines(w->MemoPosAstronomica);
    EXPECT_EQ(m[0], "Crossings between LOPs:");
    EXPECT_EQ(m[1], "1 crossings calculated");
    EXPECT_TRUE(m.contains("Average Delta:  0.0NM"));
    EXPECT_TRUE(m.contains("Astronomical Position for 2 LOPs"));
    EXPECT_EQ(w->LAstroLat->text().toStdString(), "Lat: " + AngleToStrDM1(w->Fix.Lat, "NS"));
    EXPECT_EQ(w->LAstroLon->text().toStdString(), "Lon: " + AngleToStrDM1(w->Fix.Lon, "WE"));
    EXPECT_EQ(w->Fix.Lop1, 0);
    EXPECT_NEAR(w->FixPlot->Escala().CenterLat, w->Fix.Lat, 1e-9);
}

// A cocked hat worked by hand, once by Greenwich and once astride 180.
// On the equator the plane of the LOP lines is square (cos 0 = 1); with
// north n and east e in degrees from the centre C of the figure:
//   LOP 1: Zn 0, 6 NM towards           n = 0.1
//   LOP 2: Zn 90, 0.1 degree east of C  e = 0.1
//   LOP 3: Zn 45 through C              n = -e
// Crossings: [1,2] (n 0.1, e 0.1) at 90 degrees, weight 1;
//            [1,3] (0.1, -0.1) at 45, weight sin 45 = 0.70711;
//            [2,3] (-0.1, 0.1) at 45, weight 0.70711.
// Fix: n = (0.1 + 0.070711 - 0.070711) / 2.41421 = 0.041421 = 2.485'
//      e = (0.1 - 0.070711 + 0.070711) / 2.41421 = 0.041421
// Distances from the fix (departure x cos 0.04 = 0.9999997):
//   [1,2] 0.058579 x sqrt 2 x 60 = 4.9706 NM
//   [1,3] sqrt(0.058579^2 + 0.141421^2) x 60 = 0.153073 x 60 = 9.1844 NM
//   [2,3] the same, 9.1844 NM
// Mean (4.9706 + 2 x 9.1844) / 3 = 7.7798;
// standard deviation sqrt((2.8092^2 + 2 x 1.4046^2) / 3) = sqrt(3.9458) = 1.9864
// (a mean of |m - d| would be 1.8728 and print 1.9).
TEST_F(CelestialWindow, CockedHatReportWorkedByHand)
{
    // Astride 180 the APs lie on both sides: LOP 1 from 179 54 E, LOP 2 from
    // 179 57 W with 3 NM (0.05 degree) towards Zn 90 to reach 179 54 W, and
    // LOP 3 from 179 48 E, 0.2 degree west of C, with
    // 0.2 x sin 45 x 60 = 8.485281 NM towards.
    const double i3 = 0.2 * std::sin(M_PI / 4) * 60;
    const struct Case {
        const char *what;
        TRetaDeAltura lops[3];
        double fixLon;
        const char *crossings[3];
        const char *lon;
    } cases[] = {
        {"by Greenwich",
         {Lop(0, 0, 6, 0), Lop(0, 0, 6, 90), Lop(0, 0, 0, 45)},
         -0.041421,
         {"[1,2]:  0\xC2\xB0" "06.0'E :  0\xC2\xB0" "06.0'N", "[1,3]:  0\xC2\xB0" "06.0'W :  0\xC2\xB0" "06.0'N",
          "[2,3]:  0\xC2\xB0" "06.0'E :  0\xC2\xB0" "06.0'S"},
         "Lon:  0\xC2\xB0" "02.5'E"},
        {"astride 180",
         {Lop(0, -179.9, 6, 0), Lop(0, 179.95, 3, 90), Lop(0, -179.8, i3, 45)},
         180 - 0.041421,
         {"[1,2]: 179\xC2\xB0" "54.0'W :  0\xC2\xB0" "06.0'N", "[1,3]: 179\xC2\xB0" "54.0'E :  0\xC2\xB0" "06.0'N",
          "[2,3]: 179\xC2\xB0" "54.0'W :  0\xC2\xB0" "06.0'S"},
         "Lon: 179\xC2\xB0" "57.5'W"},
    };
    Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 3; ++i)
            w->Lops[i] = c.lops[i];
        w->LopCount = 3;
        Mark();
        Click(w->BCalcPosAstronomica);
        ASSERT_EQ(ErrorSinceMark(), QString());
        const QStringList expected = {
            "Crossings between LOPs:",
            "3 crossings calculated",
            QString::fromUtf8(c.crossings[0]),
            QString::fromUtf8(c.crossings[1]),
            QString::fromUtf8(c.crossings[2]),
            "Angles between LOPs",
            QString::fromUtf8("LOPs 1 and 2: 90.0\xC2\xB0"),
            QString::fromUtf8("LOPs 1 and 3: 45.0\xC2\xB0"),
            QString::fromUtf8("LOPs 2 and 3: 45.0\xC2\xB0"),
            "Distances from AP to crossings:",
            "LOPs 1 and 2:  5.0NM",
            "LOPs 1 and 3:  9.2NM",
            "LOPs 2 and 3:  9.2NM",
            "Average Delta:  7.8NM",
            "Standard Deviation:  2.0NM",
            "Astronomical Position for 3 LOPs",
            "3 crossings calculated",
            QString::fromUtf8("Lat:  0\xC2\xB0" "02.5'N"),
            QString::fromUtf8(c.lon),
        };
        EXPECT_EQ(MemoLines(w->MemoPosAstronomica), expected);
        EXPECT_EQ(w->LAstroLon->text(), QString::fromUtf8(c.lon));
        EXPECT_NEAR(w->Fix.Lat, 0.041421, 1e-6);
        EXPECT_NEAR(w->Fix.Lon, c.fixLon, 1e-6);
        // The plot is centred on the fix, in the longitude the report gives.
        EXPECT_NEAR(w->FixPlot->Escala().CenterLon, c.fixLon, 1e-6);
        EXPECT_NEAR(w->FixPlot->Escala().CenterLat, 0.041421, 1e-6);
        // Every LOP shows on the plot, whichever side of 180 its AP lies.
        const TEscalaCarta &e = w->FixPlot->Escala();
        for (int i = 0; i < 3; ++i) {
            const TLopGeometry g =
                ComputeLopGeometry(w->Lops[i], {e.MinLat, e.MaxLat, e.MinLon, e.MaxLon}, w->ApLon, w->ApLat);
            EXPECT_TRUE(g.LineVisible && g.SegmentVisible) << "LOP " << i + 1;
        }
    }
}

// A fix that fails leaves none: the labels, the plot and the chart
// hand-over all lose the earlier one (tests/app/test_fix_chart.cpp follows
// it to the chart window).
TEST_F(CelestialWindow, FixFailuresLeaveNoFix)
{
    Open();
    Mark();
    Click(w->BCalcPosAstronomica);
    EXPECT_EQ(ErrorSinceMark(), "Need at least 2 LOPs to calculate the AP");
    w->Lops[0] = Lop(10, 20, 6, 0);
    w->Lops[1] = Lop(10, 20, 6, 90);
    w->LopCount = 2;
    Click(w->BCalcPosAstronomica);
    ASSERT_TRUE(w->FixValid);
    const TLOPCrossing fix = w->Fix;
    // Same azimuth from two latitudes: they meet at angle 0 and weigh nothing.
    w->Lops[0] = Lop(10, 20, 0, 40);
    w->Lops[1] = Lop(40, 20, 0, 40);
    Mark();
    Click(w->BCalcPosAstronomica);
    EXPECT_EQ(ErrorSinceMark(), "No crossing Found");
    EXPECT_FALSE(w->FixValid);
    EXPECT_NE(w->Fix.Lat, fix.Lat);
    EXPECT_TRUE(std::isfinite(w->Fix.Lon));
    EXPECT_EQ(w->LAstroLat->text(), "");
}

TEST_F(CelestialWindow, SaveLopLimitsAndInvalidLop)
{
    Open();
    Mark();
    Click(w->BSalvaReta);
    EXPECT_EQ(ErrorSinceMark(), "Invalid LOP.");
    EXPECT_FALSE(w->BSalvaReta->isEnabled());
    EXPECT_EQ(w->LopCount, 0);
    for (int i = 0; i < 20; ++i)
        w->Lops[i] = Lop(i, 0, 1, 10);
    w->LopCount = 20;
    SetSight("Aries *", EncodeDate(2000, 1, 1), 0, 30, 60, 41);
    Click(w->BCalcLOP);
    ASSERT_TRUE(w->CurrentLopValid);
    Mark();
    Click(w->BSalvaReta);
    EXPECT_EQ(ErrorSinceMark(), "Too many LOPs. Max=20");
    EXPECT_EQ(w->LopCount, 20);
    EXPECT_DOUBLE_EQ(w->Lops[19].APLat, 19);
}

TEST_F(CelestialWindow, DeleteOneAndAll)
{
    Open();
    for (int i = 0; i < 3; ++i)
        w->Lops[i] = Lop(10 + i, 0, 1, 10);
    w->LopCount = 3;
    ShowPage(TFormBsv32::PageFix);
    SelectGridRow(2);
    prompts.expect(PromptKind::Question, Answer::No);
    Click(w->BLimpaRetaDeAltura);
    EXPECT_EQ(w->LopCount, 3);
    prompts.expect(PromptKind::Question, Answer::Yes);
    Click(w->BLimpaRetaDeAltura);
    EXPECT_EQ(prompts.lastText(), "Delete LOP #2?");
    ASSERT_EQ(w->LopCount, 2);
    EXPECT_DOUBLE_EQ(w->Lops[1].APLat, 12);
    EXPECT_EQ(w->GridRetasPosicao->rowCount(), 3);
    EXPECT_EQ(w->GridRetasPosicao->Cell(0, 2), "2");

    prompts.expect(PromptKind::Question, Answer::Yes);
    Click(w->BClearAllRetas);
    EXPECT_EQ(prompts.lastText(), "Delete ALL LOPs?");
    EXPECT_EQ(w->LopCount, 0);
    EXPECT_EQ(w->GridRetasPosicao->rowCount(), 1);
    Mark();
    Click(w->BClearAllRetas);
    EXPECT_EQ(ErrorSinceMark(), "No LOPs to delete");
}

TEST_F(CelestialWindow, StoredLopsSurviveTheWindow)
{
    Open();
    SaveAriesLop(30, 60, 41);
    w->Lops[1] = Lop(-12.5, 170.25, -3.3, 301.7);
    w->Lops[1].Comments = "second";
    w->LopCount = 2;
    const TRetaDeAltura first = w->Lops[0];
    w.reset();
    EXPECT_EQ(std::filesystem::file_size(LopsPath()), 2 * RetaDeAlturaSize);

    Open();
    ASSERT_EQ(w->LopCount, 2);
    EXPECT_EQ(w->Lops[0].Astro, first.Astro);
    EXPECT_DOUBLE_EQ(w->Lops[0].Intercept, first.Intercept);
    EXPECT_DOUBLE_EQ(w->Lops[0].Zn, first.Zn);
    EXPECT_DOUBLE_EQ(w->Lops[1].APLon, 170.25);
    EXPECT_EQ(w->Lops[1].Comments, "second");
    // The plot opens on the first saved LOP's assumed position.
    EXPECT_NEAR(w->FixPlot->Escala().CenterLat, 30, 1e-9);
}

TEST_F(CelestialWindow, BadOrLongLopsFileAtStart)
{
    // Cut short inside its first record, nothing can be read: the message,
    // an empty table, and the file kept aside. (A file cut after whole
    // records shows them: RecordsThatCannotBeLopsAreKeptAside.)
    WriteFile(LopsPath(), EncodeRetaDeAlturaList({Lop(1, 2, 3, 4)}).substr(0, 200));
    Open();
    EXPECT_EQ(w->LopCount, 0);
    ASSERT_FALSE(prompts.asked.empty());
    EXPECT_EQ(prompts.asked.back().kind, PromptKind::Error);
    EXPECT_EQ(prompts.asked.back().text.toStdString(),
              "File LOPS.LST is corrupted\n\rLOPs list reset\nIt is kept in " + LopsPath() + ".bad.");
    EXPECT_TRUE(std::filesystem::exists(LopsPath() + ".bad"));
    w.reset();

    // 25 records: the first 20, and one warning that says where the other
    // five are kept (nothing is lost: no error box).
    std::vector<TRetaDeAltura> many;
    for (int i = 0; i < 25; ++i)
        many.push_back(Lop(i, 0, 1, 10));
    WriteFile(LopsPath(), EncodeRetaDeAlturaList(many));
    Mark();
    Open();
    ASSERT_EQ(prompts.asked.size(), mark + 1);
    EXPECT_EQ(prompts.asked.back().kind, PromptKind::Warning);
    EXPECT_EQ(prompts.asked.back().text.toStdString(),
              "5 records of LOPS.LST are not loaded: they come after the first 20 LOPs.\nThey are kept in " +
                  LopsPath() + ".bad2.");
    ASSERT_EQ(w->LopCount, 20);
    EXPECT_DOUBLE_EQ(w->Lops[19].APLat, 19);
    w.reset();
    EXPECT_EQ(std::filesystem::file_size(LopsPath()), 20 * RetaDeAlturaSize);

    // Missing: empty, no message.
    std::filesystem::remove(LopsPath());
    Mark();
    Open();
    EXPECT_EQ(w->LopCount, 0);
    EXPECT_EQ(prompts.asked.size(), mark);
}

// LOPs that no sight can give (an intercept of 99999999953.5 NM, an AP at
// latitude 267) never reach the table, and cost only themselves: in
// "LOPS.LST" such a record is kept aside in a file beside it and the user is
// told where; a LOP list skips its line and says so.
TEST_F(CelestialWindow, ImpossibleLopsAreNotLoaded)
{
    const TRetaDeAltura absurd = Absurd();
    WriteFile(LopsPath(), EncodeRetaDeAlturaList({Lop(10, 20, 6, 0), absurd}));
    Mark();
    Open();
    ASSERT_EQ(w->LopCount, 1);
    EXPECT_DOUBLE_EQ(w->Lops[0].Intercept, 6);
    ASSERT_EQ(prompts.asked.size(), mark + 1);
    EXPECT_EQ(prompts.asked.back().kind, PromptKind::Warning);
    EXPECT_EQ(prompts.asked.back().text.toStdString(),
              "1 record of LOPS.LST is not loaded: it cannot be a LOP.\nIt is kept in " + LopsPath() + ".bad.");
    EXPECT_EQ(ReadFileBytes(LopsPath() + ".bad"), Rec(absurd));

    TRetaDeAltura offTheGlobe = Lop(10, 20, 6, 0);
    offTheGlobe.APLat = 267.7;
    const QString file = QDir(dir.path()).filePath("mixed.bll");
    WriteFile(file.toStdString(), LopListText({Lop(10, 20, 6, 0), absurd, offTheGlobe, Lop(10, 20, 6, 90)}));
    prompts.expectText(PromptKind::OpenFile, file).expect(PromptKind::Question, Answer::Yes);
    Mark();
    Click(w->BOpenLOPList);
    EXPECT_EQ(ErrorSinceMark(), QString());
    ASSERT_EQ(w->LopCount, 2);
    EXPECT_DOUBLE_EQ(w->Lops[1].Zn, 90);
    EXPECT_EQ(prompts.asked.back().kind, PromptKind::Warning);
    EXPECT_EQ(prompts.asked.back().text, "2 lines of mixed.bll are not LOPs and were skipped.");
    Click(w->BCalcPosAstronomica);
    ASSERT_EQ(ErrorSinceMark(), QString());
    EXPECT_NEAR(w->Fix.Lat, 10.1, 1e-9);
}

// Three Aries LOPs saved by the earlier build, one of them moved 60 NM east
// across 180 in the LOP dialog, which stored its AP longitude unwrapped:
// -181.05 (+W), that is 178 57.0 W. Its "LOPS.LST" and a LOP list it wrote
// open whole, that LOP at 178 57.0 W, and the file is stored back whole.
TEST_F(CelestialWindow, LopsTheEarlierBuildStoredAcross180Open)
{
    Open();
    SaveAriesLop(25, 179.5, 9);
    SaveAriesLop(25, -179.5, 9);
    SaveAriesLop(24.5, -179.9, 12);
    w->Lops[2].APLon = -181.05; // as the earlier build's transport left it, with its note
    w->Lops[2].Comments = "LOP transported 60.0 NM in direction 90.0 T";
    const std::vector<TRetaDeAltura> saved(w->Lops.begin(), w->Lops.begin() + 3);
    w.reset(); // stored by the program's own writer
    ASSERT_EQ(std::filesystem::file_size(LopsPath()), 3 * RetaDeAlturaSize);
    const QString list = QDir(dir.path()).filePath("earlier.bll");
    WriteFile(list.toStdString(), LopListText(saved));

    Mark();
    Open();
    EXPECT_EQ(prompts.asked.size(), mark) << prompts.lastText().toStdString();
    ASSERT_EQ(w->LopCount, 3);
    ShowPage(TFormBsv32::PageFix);
    EXPECT_EQ(w->GridRetasPosicao->Cell(2, 3), QString::fromUtf8("178\xC2\xB0" "57.0'W"));
    EXPECT_NEAR(w->Lops[2].APLon, 178.95, 1e-12);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w->Lops[i].Intercept, saved[std::size_t(i)].Intercept) << i;
        EXPECT_EQ(w->Lops[i].Zn, saved[std::size_t(i)].Zn) << i;
    }
    EXPECT_EQ(w->Lops[1].APLon, -179.5);
    EXPECT_FALSE(std::filesystem::exists(LopsPath() + ".bad"));

    prompts.expectText(PromptKind::OpenFile, list).expect(PromptKind::Question, Answer::Yes);
    Mark();
    Click(w->BOpenLOPList);
    ASSERT_EQ(prompts.asked.size(), mark + 2); // the file and "Clear current LOPs?", no skipped line
    ASSERT_EQ(w->LopCount, 3);
    EXPECT_NEAR(w->Lops[2].APLon, 178.95, 1e-9);
    EXPECT_EQ(w->GridRetasPosicao->Cell(2, 3), QString::fromUtf8("178\xC2\xB0" "57.0'W"));
    w.reset();
    std::vector<TRetaDeAltura> back;
    EXPECT_EQ(LoadLopFile(LopsPath(), back), TLopFileState::Loaded);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_NEAR(back[2].APLon, 178.95, 1e-9);
}

// "LOPS.LST" as the program's writer lays it, record by record, at times
// cut short inside its last record, and what may stand beside it. Each
// whole record that is a LOP and fits the table loads; every other, and the
// part of a record the file ends in, is copied, in file order, to a new file
// beside it that replaces nothing; the user is told how many and where, in
// one box; at exit the file holds the LOPs loaded, and the next window has
// nothing to tell.
TEST_F(CelestialWindow, RecordsThatCannotBeLopsAreKeptAside)
{
    TRetaDeAltura offTheGlobe = Lop(11, 20, 6, 0);
    offTheGlobe.APLon = 401.7;
    TRetaDeAltura noAzimuth = Lop(12, 20, 6, 0);
    noAzimuth.Zn = std::numeric_limits<double>::quiet_NaN();
    const std::string garbage(RetaDeAlturaSize, 'a'); // a name 97 bytes long
    std::vector<std::string> lop;                    // LOP i: latitude i
    for (int i = 0; i < 22; ++i)
        lop.push_back(Rec(Sight(i)));
    std::vector<std::string> absurdAnd22 = {Rec(Absurd())};
    absurdAnd22.insert(absurdAnd22.end(), lop.begin(), lop.end());
    std::vector<int> oneTo20;
    for (int i = 1; i <= 20; ++i)
        oneTo20.push_back(i);
    const std::vector<int> zeroTo19 = [&] {
        std::vector<int> v;
        for (int i : oneTo20)
            v.push_back(i - 1);
        return v;
    }();
    std::vector<int> zeroTo21 = zeroTo19;
    zeroTo21.insert(zeroTo21.end(), {20, 21});
    std::vector<int> zeroTo22 = zeroTo21;
    zeroTo22.push_back(22);

    const struct Case {
        const char *what;
        std::vector<std::string> records;
        std::vector<int> loaded; // indexes of the records in the table
        std::vector<int> aside;  // indexes of the records in the copy
        bool earlierCopies;      // "LOPS.LST.bad" (a file) and "LOPS.LST.bad2" (a folder) are there
        const char *copy;
        const char *told;        // followed by the copy's path and "."
        std::size_t cutInto = 0; // the file cut this many bytes into its last record (0: whole)
        PromptKind kind = PromptKind::Warning;
    } cases[] = {
        // A record not loaded before a LOP that is: the LOPs stored and the
        // records kept aside would no longer give the file back in its
        // order, so the copy is the whole file.
        {"one of three cannot be a LOP", {lop[0], Rec(Absurd()), lop[1]}, {0, 2}, {0, 1, 2}, false, "LOPS.LST.bad",
         "1 record of LOPS.LST is not loaded: it cannot be a LOP.\nLOPS.LST as it was found is kept in "},
        {"earlier copies and a folder are passed by", {Rec(offTheGlobe), lop[0], Rec(noAzimuth)}, {1}, {0, 1, 2},
         true, "LOPS.LST.bad3",
         "2 records of LOPS.LST are not loaded: they cannot be LOPs.\nLOPS.LST as it was found is kept in "},
        {"the last of three cannot be a LOP", {lop[0], lop[1], Rec(Absurd())}, {0, 1}, {2}, false, "LOPS.LST.bad",
         "1 record of LOPS.LST is not loaded: it cannot be a LOP.\nIt is kept in "},
        {"no record is a LOP", {garbage, garbage}, {}, {0, 1}, false, "LOPS.LST.bad",
         "2 records of LOPS.LST are not loaded: they cannot be LOPs.\nThey are kept in "},
        {"21 LOPs", {lop.begin(), lop.begin() + 21}, zeroTo19, {20}, false, "LOPS.LST.bad",
         "1 record of LOPS.LST is not loaded: it comes after the first 20 LOPs.\nIt is kept in "},
        {"22 LOPs after one that is not", absurdAnd22, oneTo20, zeroTo22, false, "LOPS.LST.bad",
         "3 records of LOPS.LST are not loaded: 1 cannot be a LOP and 2 come after the first 20 LOPs.\n"
         "LOPS.LST as it was found is kept in "},
        {"three LOPs and a fourth cut 200 bytes in", {lop[0], lop[1], lop[2], lop[3]}, {0, 1, 2}, {}, false,
         "LOPS.LST.bad",
         "The last 200 bytes of LOPS.LST are not loaded: they are not a whole record.\nThey are kept in ", 200},
        // The last whole record before the cut cannot be a LOP: nothing
        // shows that the file was read in step up to there.
        {"a LOP cut 418 bytes in after one that is not", {lop[0], Rec(Absurd()), lop[1]}, {}, {0, 1}, true,
         "LOPS.LST.bad3", "File LOPS.LST is corrupted\n\rLOPs list reset\nIt is kept in ", 418,
         PromptKind::Error},
        // The LOPs stored at exit and what is not loaded would no longer
        // give the file back (the record that is not a LOP comes first):
        // the copy is the whole file.
        {"22 LOPs after one that is not, the last cut 1 byte in", absurdAnd22, oneTo20, zeroTo21, false,
         "LOPS.LST.bad",
         "2 records of LOPS.LST are not loaded: 1 cannot be a LOP and 1 comes after the first 20 LOPs. The last "
         "byte of the file is not loaded either: it is not a whole record.\nLOPS.LST as it was found is kept in ",
         1},
    };
    const std::filesystem::path folder = dir.path().toStdString();
    auto join = [](const std::vector<std::string> &records, const std::vector<int> &which) {
        std::string s;
        for (int i : which)
            s += records[std::size_t(i)];
        return s;
    };
    auto namesBeside = [&] {
        std::set<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(folder))
            names.insert(e.path().filename().string());
        return names;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &e : std::filesystem::directory_iterator(folder))
            std::filesystem::remove_all(e.path());
        if (c.earlierCopies) {
            WriteFile((folder / "LOPS.LST.bad").string(), "older");
            std::filesystem::create_directory(folder / "LOPS.LST.bad2");
        }
        std::vector<int> all(c.records.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = int(i);
        WriteFile(LopsPath(), join(c.records, all));
        std::string tail; // the part of its last record the file keeps
        if (c.cutInto) {
            tail = c.records.back().substr(0, c.cutInto);
            std::filesystem::resize_file(LopsPath(), (c.records.size() - 1) * RetaDeAlturaSize + c.cutInto);
        }

        Mark();
        Open();
        const std::string copy = (folder / c.copy).string();
        std::vector<std::pair<PromptKind, std::string>> told, expected = {{c.kind, c.told + copy + "."}};
        for (std::size_t i = mark; i < prompts.asked.size(); ++i)
            told.push_back({prompts.asked[i].kind, prompts.asked[i].text.toStdString()});
        EXPECT_EQ(told, expected);
        ASSERT_EQ(w->LopCount, int(c.loaded.size()));
        for (int k = 0; k < w->LopCount; ++k)
            EXPECT_EQ(Rec(w->Lops[k]), c.records[std::size_t(c.loaded[std::size_t(k)])]) << "LOP " << k + 1;
        ShowPage(TFormBsv32::PageFix);
        EXPECT_EQ(w->GridRetasPosicao->rowCount(), 1 + w->LopCount);
        for (int k = 0; k < w->LopCount; ++k)
            EXPECT_EQ(w->GridRetasPosicao->Cell(0, k + 1), QString::number(k + 1));
        EXPECT_EQ(ReadFileBytes(copy), join(c.records, c.aside) + tail);
        if (c.earlierCopies) {
            EXPECT_EQ(ReadFileBytes((folder / "LOPS.LST.bad").string()), "older");
            EXPECT_TRUE(std::filesystem::is_directory(folder / "LOPS.LST.bad2"));
        }
        w.reset();
        // A file refused whole left its place at start-up, and a run that
        // changed nothing writes none in its stead.
        if (c.kind == PromptKind::Error)
            EXPECT_FALSE(std::filesystem::exists(LopsPath()));
        else
            EXPECT_EQ(ReadFileBytes(LopsPath()), join(c.records, c.loaded));

        const std::set<std::string> names = namesBeside();
        Mark();
        Open();
        EXPECT_EQ(prompts.asked.size(), mark);
        EXPECT_EQ(w->LopCount, int(c.loaded.size()));
        w.reset();
        EXPECT_EQ(namesBeside(), names);
    }
}

// A file that is not whole records and holds no LOP that can be read loads
// nothing, and is kept whole beside itself under a new name each time: an
// earlier copy is never replaced, and the user is told which name it took.
// A window that saves no LOP then writes no empty LOPS.LST.
TEST_F(CelestialWindow, DamagedLopsFileNeverReplacesAnEarlierCopy)
{
    WriteFile(LopsPath() + ".bad", "older");
    const std::string damaged[] = {Rec(Absurd()) + "tail", Rec(Lop(5, 6, 7, 8)).substr(0, 200)};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        WriteFile(LopsPath(), damaged[i]);
        Mark();
        Open();
        EXPECT_EQ(w->LopCount, 0);
        ASSERT_EQ(prompts.asked.size(), mark + 1);
        const std::string copy = LopsPath() + ".bad" + std::to_string(i + 2);
        EXPECT_EQ(prompts.asked.back().text.toStdString(),
                  "File LOPS.LST is corrupted\n\rLOPs list reset\nIt is kept in " + copy + ".");
        EXPECT_EQ(ReadFileBytes(LopsPath() + ".bad"), "older");
        EXPECT_EQ(ReadFileBytes(copy), damaged[i]);
        // The window changed nothing: it leaves the place as the load left it.
        w.reset();
        EXPECT_FALSE(std::filesystem::exists(LopsPath()));
    }
}

namespace {

// The boxes the window showed: their kind and text.
using Boxes = std::vector<std::pair<PromptKind, std::string>>;

// The celestial window over the user's data folder, $XDG_DATA_HOME/brisavant,
// with XDG_DATA_HOME in the test's temporary folder.
class CelestialWindowOverDataFolder : public CelestialWindow {
public:
    QByteArray xdgBefore;
    std::string data; // the data folder, where "LOPS.LST" is

    void SetUp() override
    {
        CelestialWindow::SetUp();
        xdgBefore = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QDir(dir.path()).filePath("xdg").toLocal8Bit());
        data = DataFolder();
        std::filesystem::create_directories(data);
        SetStartupDir(data);
    }
    void TearDown() override
    {
        CelestialWindow::TearDown();
        qputenv("XDG_DATA_HOME", xdgBefore);
    }

    std::string Lops() const { return data + "/LOPS.LST"; }

    // Saves Aries LOPs from n assumed positions with the window's controls;
    // returns the grid's rows as the user then reads them.
    QStringList SaveLops(int n)
    {
        const struct {
            double lat, lon, hs;
        } sights[] = {{30, 60, 41}, {30, 20, 9}, {25, 40, 27}, {35, 50, 32}};
        for (int i = 0; i < n; ++i)
            SaveAriesLop(sights[i].lat, sights[i].lon, sights[i].hs);
        return GridRows();
    }
    QStringList GridRows()
    {
        ShowPage(TFormBsv32::PageFix);
        const TLopGrid &g = *w->GridRetasPosicao;
        QStringList rows;
        for (int row = 1; row < g.rowCount(); ++row) {
            QStringList cells;
            for (int col = 0; col < g.columnCount(); ++col)
                cells << g.Cell(col, row);
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
    // The boxes shown since the mark.
    Boxes BoxesSinceMark() const
    {
        Boxes told;
        for (std::size_t i = mark; i < prompts.asked.size(); ++i)
            told.push_back({prompts.asked[i].kind, prompts.asked[i].text.toStdString()});
        return told;
    }
    std::set<std::string> NamesIn(const std::string &folder) const
    {
        std::set<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(folder))
            names.insert(e.path().filename().string());
        return names;
    }
};

} // namespace

// Four LOPs saved by the program, then the file cut 200 bytes into the
// fourth record (a copy interrupted, a full disk): the three whole ones load
// as any LOP does, the 200 bytes are kept in a new file beside LOPS.LST that
// passes an earlier copy by, and one warning says so. At exit the three are
// stored back, and the next window shows them with nothing to tell.
TEST_F(CelestialWindowOverDataFolder, ALopsFileCutShortShowsItsWholeLops)
{
    Open();
    const QStringList shown = SaveLops(4);
    ASSERT_EQ(shown.size(), 4);
    w.reset();
    const std::string written = ReadFileBytes(Lops());
    ASSERT_EQ(written.size(), 4 * RetaDeAlturaSize);
    ASSERT_EQ(::truncate(Lops().c_str(), off_t(3 * RetaDeAlturaSize + 200)), 0);
    WriteFile(Lops() + ".bad", "older");

    Mark();
    Open();
    EXPECT_EQ(BoxesSinceMark(), (Boxes{{PromptKind::Warning,
                             "The last 200 bytes of LOPS.LST are not loaded: they are not a whole record.\n"
                             "They are kept in " + Lops() + ".bad2."}}));
    EXPECT_EQ(GridRows(), shown.mid(0, 3));
    EXPECT_EQ(ReadFileBytes(Lops() + ".bad2"), written.substr(3 * RetaDeAlturaSize, 200));
    EXPECT_EQ(ReadFileBytes(Lops() + ".bad"), "older");
    w.reset();
    EXPECT_EQ(ReadFileBytes(Lops()), written.substr(0, 3 * RetaDeAlturaSize));

    const std::set<std::string> names = NamesIn(data);
    Mark();
    Open();
    EXPECT_EQ(BoxesSinceMark(), Boxes{});
    EXPECT_EQ(GridRows(), shown.mid(0, 3));
    w.reset();
    EXPECT_EQ(NamesIn(data), names);
    EXPECT_EQ(ReadFileBytes(Lops() + ".bad2"), written.substr(3 * RetaDeAlturaSize, 200));
}

// Twenty LOPs saved by the program, then 8 bytes lost 100 bytes into LOP 2
// (a bad sector, a sync that dropped a piece): every record after the gap
// is read out of step, and would show as a wrong LOP. The file is refused
// whole and kept aside byte for byte, the grid is empty, and one box says
// where the file is. The LOP saved in the run is stored, and the next
// window has nothing to tell.
TEST_F(CelestialWindowOverDataFolder, ALopsFileThatLostBytesInsideIsKeptWhole)
{
    Open();
    for (int i = 0; i < 20; ++i)
        SaveAriesLop(20 + i, 40 + 3 * i, 25 + i);
    ASSERT_EQ(GridRows().size(), 20);
    w.reset();
    std::string found = ReadFileBytes(Lops());
    ASSERT_EQ(found.size(), 20 * RetaDeAlturaSize);
    found.erase(RetaDeAlturaSize + 100, 8);
    WriteFile(Lops(), found);

    Mark();
    Open();
    EXPECT_EQ(BoxesSinceMark(), (Boxes{{PromptKind::Error, "File LOPS.LST is corrupted\n\rLOPs list reset\n"
                                                           "It is kept in " + Lops() + ".bad."}}));
    EXPECT_EQ(GridRows(), QStringList());
    EXPECT_EQ(ReadFileBytes(Lops() + ".bad"), found);
    SaveAriesLop(35, 50, 32);
    const QStringList run = GridRows();
    w.reset();
    EXPECT_EQ(std::filesystem::file_size(Lops()), RetaDeAlturaSize);

    Mark();
    Open();
    EXPECT_EQ(BoxesSinceMark(), Boxes{});
    EXPECT_EQ(GridRows(), run);
    w.reset();
    EXPECT_EQ(NamesIn(data), (std::set<std::string>{"LOPS.LST", "LOPS.LST.bad"}));
    EXPECT_EQ(ReadFileBytes(Lops() + ".bad"), found);
}

// Twenty LOPs saved by the program, then damaged inside in three ways the
// layout of the records does not show: a byte lost in the last whole
// record's intercept (the file then ends 418 bytes into a record), bytes
// 4096-8191 zeroed (a bad sector, the length unchanged), a record of zeros
// put in the middle. No LOP that is not one the program wrote reaches the
// grid; what does not load is kept aside, and the file as found can always
// be had again.
TEST_F(CelestialWindowOverDataFolder, NoDamageInsideShowsAWrongLop)
{
    Open();
    for (int i = 0; i < 20; ++i)
        SaveAriesLop(20 + i, 40 + 3 * i, 25 + i);
    const QStringList saved = GridRows();
    ASSERT_EQ(saved.size(), 20);
    w.reset();
    const std::string written = ReadFileBytes(Lops());
    ASSERT_EQ(written.size(), 20 * RetaDeAlturaSize);
    const std::string zeros(RetaDeAlturaSize, '\0');

    const struct Case {
        const char *what;
        std::string found;
        Boxes told;          // the copy's name follows each text, and "."
        QStringList rows;    // the grid
        std::string stored;  // LOPS.LST at the window's end ("": none)
        bool wholeFileAside; // else the records after the tenth
    } cases[] = {
        // By byte 403 of LOP 19: the intercept out of step.
        {"a byte lost at 7945", std::string(written).erase(7945, 1),
         {{PromptKind::Error, "File LOPS.LST is corrupted\n\rLOPs list reset\nIt is kept in "}}, {}, "", true},
        {"bytes 4096-8191 zeroed", std::string(written).replace(4096, 4096, 4096, '\0'),
         {{PromptKind::Warning, "11 records of LOPS.LST are not loaded: they cannot be LOPs.\nThey are kept in "}},
         saved.mid(0, 9), written.substr(0, 9 * RetaDeAlturaSize), false},
        {"a record of zeros put in after LOP 10", std::string(written).insert(10 * RetaDeAlturaSize, zeros),
         {{PromptKind::Warning,
           "1 record of LOPS.LST is not loaded: it cannot be a LOP.\nLOPS.LST as it was found is kept in "}},
         saved, written, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &e : std::filesystem::directory_iterator(data))
            std::filesystem::remove_all(e.path());
        WriteFile(Lops(), c.found);
        Mark();
        Open();
        Boxes expected = c.told;
        for (auto &box : expected)
            box.second += Lops() + ".bad.";
        EXPECT_EQ(BoxesSinceMark(), expected);
        EXPECT_EQ(GridRows(), c.rows);
        EXPECT_EQ(ReadFileBytes(Lops() + ".bad"), c.wholeFileAside ? c.found : c.found.substr(9 * RetaDeAlturaSize));
        w.reset();
        // A file refused whole left its place at start-up, and a run that
        // changed nothing writes none in its stead.
        if (c.stored.empty()) {
            EXPECT_EQ(NamesIn(data), (std::set<std::string>{"LOPS.LST.bad"}));
        } else {
            EXPECT_EQ(ReadFileBytes(Lops()), c.stored);
            EXPECT_EQ(NamesIn(data), (std::set<std::string>{"LOPS.LST", "LOPS.LST.bad"}));
        }
    }
}

// A LOP on 1 January of the year 1 at 06:00 local time (-693593.25 as a
// date-time: before 30/12/1899 the time of day counts away from zero), as a
// LOP list line can give it, is laid out as the writer lays a record: it
// loads like any other, also from a file cut short after a calculated LOP.
TEST_F(CelestialWindowOverDataFolder, ALopOfTheFirstMorningOfYearOneLoads)
{
    TRetaDeAltura first = Lop(10, 20, 6, 0);
    first.GMTDay = first.GMTMonth = first.GMTYear = 1;
    first.GMTHours = 6;
    first.LocalDateTime = -693593.25;
    const std::string found = Rec(first) + Rec(Sight(12)) + Rec(Sight(13)).substr(0, 100);
    WriteFile(Lops(), found);
    Mark();
    Open();
    EXPECT_EQ(BoxesSinceMark(), (Boxes{{PromptKind::Warning,
                                        "The last 100 bytes of LOPS.LST are not loaded: they are not a whole "
                                        "record.\nThey are kept in " + Lops() + ".bad."}}));
    ASSERT_EQ(w->LopCount, 2);
    EXPECT_EQ(Rec(w->Lops[0]), Rec(first));
    EXPECT_EQ(GridRows().size(), 2);
    w.reset();
    EXPECT_EQ(ReadFileBytes(Lops()) + ReadFileBytes(Lops() + ".bad"), found);
}

// A LOPS.LST the user may not write (mode 444), with more LOPs than the
// table holds or with nothing that can be read, opened in two runs. It
// stays as it is; what is not loaded is kept aside once, and each start
// names that copy; the LOPs of a run are not stored, and the end of each
// run says so, once.
TEST_F(CelestialWindowOverDataFolder, AWriteProtectedLopsFileIsKeptAsideOnceAndStays)
{
    std::vector<TRetaDeAltura> many;
    for (int i = 0; i < 21; ++i)
        many.push_back(Lop(i, 0, 1, 10));
    const struct Case {
        const char *what;
        std::string bytes;
        int loaded;
        std::string copy; // what the copy aside holds
        PromptKind kind;
        std::string told; // followed by the copy's path and "."
    } cases[] = {
        {"21 LOPs", EncodeRetaDeAlturaList(many), 20, Rec(many[20]), PromptKind::Warning,
         "1 record of LOPS.LST is not loaded: it comes after the first 20 LOPs.\nIt is kept in "},
        {"cut inside its first LOP", Rec(Lop(1, 2, 3, 4)).substr(0, 200), 0, Rec(Lop(1, 2, 3, 4)).substr(0, 200),
         PromptKind::Error, "File LOPS.LST is corrupted\n\rLOPs list reset\nIt is kept in "},
    };
    const std::string notSaved =
        "The LOPs of this run are not saved: Cannot write " + Lops() + ": Permission denied (LOPS.LST is left as it was)";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto &e : std::filesystem::directory_iterator(data))
            std::filesystem::remove_all(e.path());
        WriteFile(Lops(), c.bytes);
        const auto readOnly = std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                              std::filesystem::perms::others_read;
        std::filesystem::permissions(Lops(), readOnly);
        NoFileOverride asUser;
        if (!asUser.Works())
            GTEST_SKIP() << "this system lets the tests write a read-only file";
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            beginRunReports();
            Mark();
            Open();
            Boxes told = BoxesSinceMark();
            EXPECT_EQ(w->LopCount, c.loaded);
            if (c.loaded < MaxLops)
                SaveAriesLop(35, 50, 32); // saved in this run
            Mark();
            w.reset();
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents(); // the end of the run's box
            const Boxes atTheEnd = BoxesSinceMark();
            told.insert(told.end(), atTheEnd.begin(), atTheEnd.end());
            EXPECT_EQ(told, (Boxes{{c.kind, c.told + Lops() + ".bad."}, {PromptKind::Error, notSaved}}));
            EXPECT_EQ(ReadFileBytes(Lops()), c.bytes);
            EXPECT_EQ(std::filesystem::status(Lops()).permissions(), readOnly);
            EXPECT_EQ(ReadFileBytes(Lops() + ".bad"), c.copy);
            EXPECT_EQ(NamesIn(data), (std::set<std::string>{"LOPS.LST", "LOPS.LST.bad"}));
        }
    }
}

// A LOP named "\uFEFFVega", its comments beginning with U+FEFF too (pasted
// from another program), in the LOP dialog: the window stores them and
// reads them back the same at each of four starts, and the grid shows the
// name whole.
TEST_F(CelestialWindowOverDataFolder, TextsBeginningWithUFEFFStayAsTyped)
{
    const std::string name = "\xEF\xBB\xBFVega", comments = "\xEF\xBB\xBFnoon sight";
    Open();
    SaveAriesLop(30, 60, 41);
    ShowPage(TFormBsv32::PageFix);
    SelectGridRow(1);
    TDlgEditLOP::SetRunner([&](TDlgEditLOP &d) {
        d.show();
        // QString::fromUtf8 would take the leading U+FEFF for a byte-order mark.
        d.EdNomeAstro->setText(QChar(0xFEFF) + QString("Vega"));
        d.MmComments->setPlainText(QChar(0xFEFF) + QString("noon sight"));
        Click(d.BOK);
        return d.result();
    });
    Click(w->BEditaLOP);
    TDlgEditLOP::SetRunner(nullptr);
    ASSERT_EQ(w->Lops[0].Astro, name);
    ASSERT_EQ(w->Lops[0].Comments, comments);
    w.reset();
    for (int start = 1; start <= 4; ++start) {
        SCOPED_TRACE(start);
        Open();
        ASSERT_EQ(w->LopCount, 1);
        EXPECT_EQ(w->Lops[0].Astro, name);
        EXPECT_EQ(w->Lops[0].Comments, comments);
        ShowPage(TFormBsv32::PageFix);
        EXPECT_EQ(w->GridRetasPosicao->Cell(4, 1).remove(QChar(0xFEFF)), "Vega");
        w.reset();
    }
}

// LOPS.LST a symbolic link to a file in another folder (a synchronised
// one), damaged there: the link stays, what is set aside is kept beside the
// file it leads to, and the LOPs of the run are stored through the link.
// Cut into its third LOP, the two before it load; cut into its first,
// nothing can be read, and the LOP saved in the run is all it holds after.
TEST_F(CelestialWindowOverDataFolder, ALopsFileThatIsALinkStaysALink)
{
    const std::string synced = QDir(dir.path()).filePath("synced").toStdString();
    std::filesystem::create_directory(synced);
    const std::string real = synced + "/LOPS.LST";
    std::filesystem::create_symlink(real, Lops());
    Open();
    const QStringList shown = SaveLops(3);
    w.reset();
    ASSERT_TRUE(std::filesystem::is_symlink(Lops()));
    const std::string written = ReadFileBytes(real);
    ASSERT_EQ(written.size(), 3 * RetaDeAlturaSize);

    const struct Case {
        const char *what;
        std::size_t cut; // the file's length after the cut
        int loaded;
        PromptKind kind;
        std::string told;
    } cases[] = {
        {"cut into the third LOP", 2 * RetaDeAlturaSize + 200, 2, PromptKind::Warning,
         "The last 200 bytes of LOPS.LST are not loaded: they are not a whole record.\nThey are kept in " + real +
             ".bad."},
        {"cut into the first LOP", 200, 0, PromptKind::Error,
         "File LOPS.LST is corrupted\n\rLOPs list reset\nIt is kept in " + real + ".bad2."},
    };
    std::string kept; // the copies made before, as they were made
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(real, written);
        ASSERT_EQ(::truncate(real.c_str(), off_t(c.cut)), 0);
        Mark();
        Open();
        EXPECT_EQ(BoxesSinceMark(), (Boxes{{c.kind, c.told}}));
        EXPECT_EQ(GridRows(), shown.mid(0, c.loaded));
        const std::string copy = real + (kept.empty() ? ".bad" : ".bad2");
        EXPECT_EQ(ReadFileBytes(copy), written.substr(std::size_t(c.loaded) * RetaDeAlturaSize,
                                                      c.cut - std::size_t(c.loaded) * RetaDeAlturaSize));
        if (!kept.empty()) {
            EXPECT_EQ(ReadFileBytes(real + ".bad"), kept);
        }
        kept = ReadFileBytes(real + ".bad");
        SaveAriesLop(35, 50, 32); // saved in this run
        const QStringList run = GridRows();
        ASSERT_EQ(run.size(), c.loaded + 1);
        w.reset();

        EXPECT_TRUE(std::filesystem::is_symlink(Lops()));
        EXPECT_EQ(std::filesystem::read_symlink(Lops()).string(), real);
        EXPECT_EQ(NamesIn(data), std::set<std::string>{"LOPS.LST"});
        const std::string stored = ReadFileBytes(real);
        EXPECT_EQ(stored.size(), std::size_t(c.loaded + 1) * RetaDeAlturaSize);
        EXPECT_EQ(stored.substr(0, std::size_t(c.loaded) * RetaDeAlturaSize),
                  written.substr(0, std::size_t(c.loaded) * RetaDeAlturaSize));
        Mark();
        Open();
        EXPECT_EQ(BoxesSinceMark(), Boxes{});
        EXPECT_EQ(GridRows(), run);
        w.reset();
        EXPECT_TRUE(std::filesystem::is_symlink(Lops()));
    }
}

// When what is not loaded cannot be kept aside (here the folder may not be
// written while the window opens), the user is told why, the LOPs that can
// be read are shown, and "LOPS.LST" is left as it was at exit, whatever this
// run saved.
TEST_F(CelestialWindow, WhatCannotBeKeptAsideLeavesLopsLstAsItWas)
{
    const std::string folder = dir.path().toStdString();
    const std::string bad = LopsPath() + ".bad";
    const struct Case {
        const char *what;
        std::string bytes;
        int loaded;
        std::string told;
    } cases[] = {
        {"a record that cannot be a LOP", Rec(Lop(10, 20, 6, 0)) + Rec(Absurd()), 1,
         "1 record of LOPS.LST is not loaded: it cannot be a LOP.\nIt cannot be kept aside (Cannot write " + bad +
             ": Permission denied), so LOPS.LST is left as it is: LOPs saved now are not stored at exit."},
        {"a LOP and the part of a record it ends in", Rec(Sight(10)) + Rec(Lop(1, 2, 3, 4)).substr(0, 4), 1,
         "The last 4 bytes of LOPS.LST are not loaded: they are not a whole record.\nThey cannot be kept aside "
         "(Cannot write " + bad + ": Permission denied), so LOPS.LST is left as it is: LOPs saved now are not "
         "stored at exit."},
        {"nothing that can be read", Rec(Lop(10, 20, 6, 0)).substr(0, 200), 0,
         "File LOPS.LST is corrupted, and it cannot be kept aside (Cannot write " + bad +
             ": Permission denied).\nThe saved LOPs are not shown, and the file is left as it is: LOPs saved now "
             "are not stored at exit."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(LopsPath(), c.bytes);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        {
            NoFileOverride asUser;
            if (!asUser.Works()) {
                std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
                GTEST_SKIP() << "this system lets the tests write a read-only folder";
            }
            Mark();
            Open();
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
            ASSERT_EQ(prompts.asked.size(), mark + 1);
            EXPECT_EQ(prompts.asked.back().kind, PromptKind::Error);
            EXPECT_EQ(prompts.asked.back().text.toStdString(), c.told);
            EXPECT_EQ(w->LopCount, c.loaded);
            SaveAriesLop(30, 60, 41); // saved in this run, the folder writable again
            w.reset();
        }
        EXPECT_EQ(ReadFileBytes(LopsPath()), c.bytes);
        EXPECT_FALSE(std::filesystem::exists(bad));
    }
}

// A LOP list says how many of its lines it skipped; its header and blank
// lines are not counted.
TEST_F(CelestialWindow, LopListSaysHowManyLinesItSkipped)
{
    const std::string first = LOPToLine(Lop(10, 20, 6, 0)), second = LOPToLine(Lop(10, 20, 6, 90));
    const struct Case {
        const char *what;
        std::vector<std::string> lines;
        const char *told; // "" for nothing
    } cases[] = {
        {"the header, LOPs and blank lines", {LOPListHeader, first, "", "   ", second}, ""},
        {"a line that is not a LOP", {LOPListHeader, first, "not a LOP", second},
         "1 line of list.bll is not a LOP and was skipped."},
        {"a LOP no sight can give and a line cut short", {first, LOPToLine(Absurd()), second.substr(0, 40), second},
         "2 lines of list.bll are not LOPs and were skipped."},
    };
    Open();
    const QString file = QDir(dir.path()).filePath("list.bll");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        for (const std::string &line : c.lines)
            text += line + "\r\n";
        WriteFile(file.toStdString(), text);
        w->LopCount = 0;
        prompts.expectText(PromptKind::OpenFile, file);
        Mark();
        Click(w->BOpenLOPList);
        EXPECT_EQ(w->LopCount, 2);
        QStringList warnings;
        for (std::size_t i = mark; i < prompts.asked.size(); ++i)
            if (prompts.asked[i].kind != PromptKind::OpenFile)
                warnings << prompts.asked[i].text;
        EXPECT_EQ(warnings, *c.told ? QStringList{c.told} : QStringList{});
        if (*c.told) {
            EXPECT_EQ(prompts.asked.back().kind, PromptKind::Warning);
        }
    }
}

// A "LOPS.LST" that is there but cannot be read is neither shown nor written
// over at exit; the user is told why, once.
TEST_F(CelestialWindow, UnreadableLopsFileIsKept)
{
    const std::string stored = EncodeRetaDeAlturaList({Lop(1, 2, 3, 4), Lop(5, 6, 7, 8)});
    struct Case {
        const char *name;
        bool folder; // a folder in the file's place, else a file of mode 000
    };
    for (const Case c : {Case{"mode 000", false}, Case{"a folder", true}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(LopsPath());
        if (c.folder) {
            std::filesystem::create_directory(LopsPath());
        } else {
            WriteFile(LopsPath(), stored);
            std::filesystem::permissions(LopsPath(), std::filesystem::perms::none);
        }
        {
            NoFileOverride asUser;
            if (!asUser.Works())
                GTEST_SKIP() << "this system lets the tests read a file of mode 000";
            Mark();
            Open();
            EXPECT_EQ(w->LopCount, 0);
            ASSERT_EQ(prompts.asked.size(), mark + 1);
            EXPECT_EQ(prompts.asked.back().kind, PromptKind::Error);
            EXPECT_TRUE(prompts.asked.back().text.startsWith("File LOPS.LST cannot be read ("))
                << prompts.asked.back().text.toStdString();
            w->Lops[0] = Lop(9, 9, 9, 9); // saved in this run: not stored over the file
            w->LopCount = 1;
            w.reset();
        }
        EXPECT_FALSE(std::filesystem::exists(LopsPath() + ".bad"));
        if (c.folder) {
            EXPECT_TRUE(std::filesystem::is_directory(LopsPath()));
        } else {
            std::filesystem::permissions(LopsPath(), std::filesystem::perms::owner_read);
            EXPECT_EQ(ReadFileBytes(LopsPath()), stored);
        }
    }
}

TEST_F(CelestialWindow, LopListSavesAndLoads)
{
    Open();
    const QString file = QDir(dir.path()).filePath("watch.bll");
    Mark();
    Click(w->BSaveLOPList);
    EXPECT_EQ(ErrorSinceMark(), "No LOPs to save");

    w->Lops[0] = Lop(10, 20, 6, 0);
    w->Lops[1] = Lop(11, 21, -7, 90);
    w->Lops[1].Comments = "transported;twice\nok";
    w->LopCount = 2;
    prompts.expectText(PromptKind::SaveFile, QDir(dir.path()).filePath("watch"));
    Click(w->BSaveLOPList);
    const auto lines = ReadTextFileLines(file.toStdString());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], LOPListHeader);
    EXPECT_EQ(lines[1], LOPToLine(w->Lops[0]));

    // Open with "Clear current LOPs?" answered Yes: the file's LOPs only.
    prompts.expectText(PromptKind::OpenFile, file).expect(PromptKind::Question, Answer::Yes);
    Click(w->BOpenLOPList);
    ASSERT_EQ(w->LopCount, 2);
    EXPECT_DOUBLE_EQ(w->Lops[1].Intercept, -7);
    EXPECT_EQ(w->Lops[1].Comments, "transported,twice / ok");
    EXPECT_FALSE(w->Lops[1].Calculated);
    // Answered No: appended after the ones there.
    prompts.expectText(PromptKind::OpenFile, file).expect(PromptKind::Question, Answer::No);
    Click(w->BOpenLOPList);
    EXPECT_EQ(prompts.asked.back().text, "Clear current LOPs?");
    ASSERT_EQ(w->LopCount, 4);
    EXPECT_DOUBLE_EQ(w->Lops[2].APLat, 10);
    EXPECT_EQ(w->GridRetasPosicao->rowCount(), 5);

    // A record that cannot be written fails the save and keeps the old file.
    const std::string before = ReadFileBytes(file.toStdString());
    w->Lops[3].GMTMonth = 13;
    prompts.expectText(PromptKind::SaveFile, file).expect(PromptKind::Question, Answer::Yes);
    Mark();
    Click(w->BSaveLOPList);
    EXPECT_EQ(ErrorSinceMark(), "Error saving LOP");
    EXPECT_EQ(ReadFileBytes(file.toStdString()), before);
}

TEST_F(CelestialWindow, LongLopListKeepsTwenty)
{
    Open();
    std::string text = std::string(LOPListHeader) + "\n";
    for (int i = 0; i < 25; ++i)
        text += LOPToLine(Lop(i, 0, 1, 10)) + "\n";
    text += "not a LOP\n";
    const QString file = QDir(dir.path()).filePath("long.bll");
    WriteFile(file.toStdString(), text);
    prompts.expectText(PromptKind::OpenFile, file);
    Mark();
    Click(w->BOpenLOPList);
    EXPECT_EQ(ErrorSinceMark(), "Too many LOPs. Max=20");
    ASSERT_EQ(w->LopCount, 20);
    EXPECT_DOUBLE_EQ(w->Lops[19].APLat, 19);
    EXPECT_EQ(w->GridRetasPosicao->rowCount(), 21);
}

TEST_F(CelestialWindow, TheTableShowsEveryColumnAndFiveRowsUnderAFixedHeader)
{
    // Twenty LOPs with the widest texts the columns take: three-digit
    // longitudes, negative intercepts, the longest body names.
    std::string text = std::string(LOPListHeader) + "\n";
    for (int i = 0; i < 20; ++i) {
        TRetaDeAltura r = Lop(-48.5 - i, -170.25 + i, -123.4, 359);
        r.Astro = i % 2 ? "Miaplacidus" : "Kaus Austr.";
        r.GMTHours = 23.9;
        r.InstrumentAltitude = 88.9;
        text += LOPToLine(r) + "\n";
    }
    const QString file = QDir(dir.path()).filePath("twenty.bll");
    WriteFile(file.toStdString(), text);
    Open(); // at the window's first size
    prompts.expectText(PromptKind::OpenFile, file);
    ShowPage(TFormBsv32::PageFix);
    Mark();
    Click(w->BOpenLOPList);
    ASSERT_EQ(ErrorSinceMark(), QString());
    ASSERT_EQ(w->LopCount, 20);

    TLopGrid *g = w->GridRetasPosicao;
    const QRect view = g->viewport()->rect();
    auto fullyShown = [&](const QRect &r) { return view.contains(r); };
    // The titles stand in the header above the rows.
    QHeaderView *header = g->horizontalHeader();
    ASSERT_TRUE(header->isVisible());
    EXPECT_LE(header->geometry().bottom(), g->viewport()->geometry().top());
    const QStringList titles{"#", "Lat", "Lon", "Intercept", "Object", "Time", "Hi", "Az"};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(g->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);

    // Every column whole, with room for its widest text.
    int columns = 0;
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE(c);
        const QRect cell = g->visualItemRect(g->item(1, c));
        columns += fullyShown(cell);
        // The widths the view asks for to show every cell and the title whole.
        EXPECT_GE(g->columnWidth(c), static_cast<const QAbstractItemView *>(g)->sizeHintForColumn(c));
        EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c));
    }
    EXPECT_EQ(columns, 8);
    auto rowsShown = [&] {
        int rows = 0;
        for (int row = 1; row <= 20; ++row)
            rows += fullyShown(g->visualItemRect(g->item(row, 0)));
        return rows;
    };
    EXPECT_GE(rowsShown(), 5);
    EXPECT_EQ(g->horizontalScrollBar()->maximum(), 0); // nothing to the side

    // Scrolled to the end, the header is still there and row 20 is shown.
    g->scrollToBottom();
    EXPECT_TRUE(header->isVisible());
    EXPECT_TRUE(fullyShown(g->visualItemRect(g->item(20, 0))));
    EXPECT_GE(rowsShown(), 5);
    EXPECT_FALSE(g->visualItemRect(g->item(0, 0)).intersects(view)); // the title row is no data row
}

// A name typed without its suffix is the ".bll" file for the dialog too: the
// overwrite question covers the file that would be replaced, and opening
// "watch" opens "watch.bll".
TEST_F(CelestialWindow, LopListDialogsAddTheSuffixBeforeTheyCheck)
{
    Open();
    const QString typed = QDir(dir.path()).filePath("watch");
    const std::string file = typed.toStdString() + ".bll";
    const std::string kept = std::string(LOPListHeader) + "\n" + LOPToLine(Lop(40, 8, 2, 200)) + "\n";
    WriteFile(file, kept);
    w->Lops[0] = Lop(10, 20, 6, 0);
    w->LopCount = 1;

    prompts.expectText(PromptKind::SaveFile, typed).expect(PromptKind::Question, Answer::No);
    Mark();
    Click(w->BSaveLOPList);
    ASSERT_EQ(prompts.asked.size(), mark + 2);
    EXPECT_EQ(prompts.asked.back().text, "watch.bll already exists.\nDo you want to replace it?");
    EXPECT_EQ(ReadFileBytes(file), kept);
    EXPECT_FALSE(std::filesystem::exists(typed.toStdString()));

    prompts.expectText(PromptKind::OpenFile, typed).expect(PromptKind::Question, Answer::Yes);
    Click(w->BOpenLOPList);
    ASSERT_EQ(w->LopCount, 1);
    EXPECT_DOUBLE_EQ(w->Lops[0].APLat, 40);

    w->Lops[0] = Lop(10, 20, 6, 0);
    prompts.expectText(PromptKind::SaveFile, typed).expect(PromptKind::Question, Answer::Yes);
    Click(w->BSaveLOPList);
    EXPECT_EQ(ReadTextFileLines(file)[1], LOPToLine(w->Lops[0]));
    EXPECT_TRUE(prompts.unexpected.empty());
    EXPECT_TRUE(prompts.allAnswered());
}

// A list saved by an editor that starts UTF-8 files with a byte-order mark:
// the first LOP (no header line before it) is read whole.
TEST_F(CelestialWindow, LopListAfterAByteOrderMark)
{
    Open();
    const QString file = QDir(dir.path()).filePath("marked.bll");
    WriteFile(file.toStdString(), "\xEF\xBB\xBF" + LOPToLine(Lop(40, 8, 2, 200)) + "\n");
    prompts.expectText(PromptKind::OpenFile, file);
    Click(w->BOpenLOPList);
    ASSERT_EQ(w->LopCount, 1);
    EXPECT_EQ(w->Lops[0].Astro, "Vega");
    EXPECT_DOUBLE_EQ(w->Lops[0].APLat, 40);
}

// The real file dialogs, as a user meets them: a LOP list named without a
// folder goes to the data folder (beside "LOPS.LST"), not into the folder the
// program happened to be started from, and the open dialog starts there too.
TEST_F(CelestialWindow, LopListDialogsStartInTheDataFolder)
{
    Open();
    w->Lops[0] = Lop(10, 20, 6, 0);
    w->LopCount = 1;
    QTemporaryDir elsewhere; // the current folder, as under "make run"
    const QString startedIn = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    setPrompter(nullptr); // the program's own dialogs

    QStringList folders; // where each file dialog started
    QTimer user;
    user.setInterval(20);
    int ticks = 0;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (++ticks > 250) { // 5 s: never leave a dialog blocking the run
            ADD_FAILURE() << "no file dialog came up";
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->reject();
            return;
        }
        if (!dlg || !dlg->isVisible())
            return;
        folders << QDir(dlg->directory()).canonicalPath();
        if (dlg->acceptMode() == QFileDialog::AcceptSave) {
            dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("noon"));
            QMetaObject::invokeMethod(dlg, "accept", Qt::QueuedConnection);
        } else {
            dlg->reject();
        }
    });
    user.start();
    Click(w->BSaveLOPList);
    Click(w->BOpenLOPList);
    user.stop();
    setPrompter(&prompts);
    QDir::setCurrent(startedIn);

    const QString data = QDir(dir.path()).canonicalPath();
    EXPECT_EQ(folders, QStringList({data, data}));
    EXPECT_TRUE(QFileInfo::exists(QDir(data).filePath("noon.bll")));
    EXPECT_FALSE(QFileInfo::exists(QDir(elsewhere.path()).filePath("noon.bll")));
}

// "LOPS.LST", stored when the window closes, and a list saved with "Save
// LOP list" replace their file and nothing beside it: the user's files whose
// names only look like a save's temporaries stay. A file the user may not
// write is not replaced, though its folder is writable: saving the list
// fails with an error, and "LOPS.LST" keeps the LOPs it held.
TEST_F(CelestialWindow, LopFilesKeepTheUsersFilesAndWriteProtectedFiles)
{
    const QDir folder(dir.path());
    const std::vector<std::string> lookAlikes = {"LOPS.LST.tmpbackup", "LOPS.LST.tmp2024v1", "watch.bll.tmpnotes"};
    for (const std::string &name : lookAlikes)
        WriteFile(folder.filePath(QString::fromStdString(name)).toStdString(), "user's " + name);
    const QString typed = folder.filePath("watch");
    const std::string list = typed.toStdString() + ".bll";
    Open();
    w->Lops[0] = Lop(10, 20, 6, 0);
    w->LopCount = 1;
    prompts.expectText(PromptKind::SaveFile, typed);
    Click(w->BSaveLOPList);
    prompts.expectText(PromptKind::SaveFile, typed).expect(PromptKind::Question, Answer::Yes);
    Click(w->BSaveLOPList);
    w.reset();
    for (const std::string &name : lookAlikes)
        EXPECT_EQ(ReadFileBytes(folder.filePath(QString::fromStdString(name)).toStdString()), "user's " + name);
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden).size(), int(lookAlikes.size()) + 2);

    const std::string lops = ReadFileBytes(LopsPath());
    const std::string saved = ReadFileBytes(list);
    ASSERT_EQ(ReadTextFileLines(list).size(), 2u);
    for (const std::string &file : {LopsPath(), list})
        std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                               std::filesystem::perms::others_read);
    {
        NoFileOverride asUser;
        if (!asUser.Works())
            GTEST_SKIP() << "this system lets the tests write a read-only file";
        Open();
        ASSERT_EQ(w->LopCount, 1);
        w->Lops[1] = Lop(11, 21, -7, 90);
        w->LopCount = 2;
        prompts.expectText(PromptKind::SaveFile, typed).expect(PromptKind::Question, Answer::Yes);
        Mark();
        Click(w->BSaveLOPList);
        EXPECT_EQ(ErrorSinceMark().toStdString(), "Cannot write " + list + ": Permission denied");
        w.reset();
    }
    EXPECT_EQ(ReadFileBytes(list), saved);
    EXPECT_EQ(ReadFileBytes(LopsPath()), lops);
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden).size(), int(lookAlikes.size()) + 2);
}
