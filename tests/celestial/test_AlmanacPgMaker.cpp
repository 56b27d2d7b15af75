// Almanac pages: title, layout rules, the recorded page pair and spot checks
// of its figures against the body objects and the reference libraries.
#include "celestial/AlmanacPgMaker.h"

#include "astro/Trigonom.h"
#include "base/Errors.h"
#include "base/NumText.h"
#include "base/TextCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace bsv;

namespace {

class AlmanacPages : public testing::Test {
protected:
    static void SetUpTestSuite() { CreateAstros(); }

    TAlmanacPageMaker maker(int y, int m, int d, const FormatSettings &fs = FormatSettings())
    {
        TAlmanacPageMaker mk(fs);
        mk.PageDate = EncodeDate(y, m, d);
        return mk;
    }
    static std::vector<std::string> left(const TAlmanacPageMaker &mk)
    {
        std::vector<std::string> l;
        mk.MakeAriesAndPlanetsPage(l);
        return l;
    }
    static std::vector<std::string> right(const TAlmanacPageMaker &mk)
    {
        std::vector<std::string> l;
        mk.MakeSunMoonAndStarsPage(l);
        return l;
    }
};

// Line index of hour h of day n (0..2) on either page: 6 header lines, then
// per day 24 rows, 3 group lines and a closing line.
std::size_t rowIndex(int day, int hour) { return 6 + 28 * day + hour + (hour > 5) + (hour > 11) + (hour > 17); }

} // namespace

TEST_F(AlmanacPages, Titles)
{
    struct Case {
        int y, m, d;
        const char *title;
    } cases[] = {
        {1999, 1, 30, "1999 JAN. 30, 31, FEB. 1 (SAT, SUN, MON)"},
        {1999, 12, 30, "1999 DEC. 30, 31, 2000 JAN. 1 (THU, FRI, SAT)"},
        {2000, 2, 28, "2000 FEB. 28, 29, MAR. 1 (MON, TUE, WED)"},
        {2001, 3, 15, "2001 MAR. 15, 16, 17 (THU, FRI, SAT)"},
        {2001, 3, 31, "2001 MAR. 31, APR. 1, 2 (SAT, SUN, MON)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(maker(c.y, c.m, c.d).MakeTitle(), c.title);
    // Names come from the locale settings, upper-cased beyond ASCII too.
    FormatSettings pt;
    pt.ShortMonthNames = {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"};
    pt.ShortDayNames = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
    pt.LongDayNames = {"domingo", "segunda", "terça", "quarta", "quinta", "sexta", "sábado"};
    EXPECT_EQ(maker(1999, 1, 30, pt).MakeTitle(), "1999 JAN. 30, 31, FEV. 1 (SÁB, DOM, SEG)");
    const auto l = left(maker(1999, 1, 30, pt));
    // "SÁBADO" down the second column from the row of hour 5.
    EXPECT_EQ(l[rowIndex(0, 5)].substr(0, 2), " S");
    EXPECT_EQ(l[rowIndex(0, 5) + 1].substr(0, 3), " Á");
    EXPECT_EQ(l[rowIndex(0, 5) + 1].size(), 3u); // the group line "  " with its second character replaced
}

TEST_F(AlmanacPages, LayoutRules)
{
    const auto mk = maker(2001, 3, 15);
    const auto l = left(mk), r = right(mk);
    ASSERT_EQ(l.size(), 6u + 3 * 28 + 1);
    ASSERT_EQ(r.size(), 6u + 3 * 28 + 1);
    EXPECT_EQ(l[0], "     " + mk.MakeTitle());
    EXPECT_EQ(r[0], "      " + mk.MakeTitle());
    for (int day = 0; day < 3; ++day) {
        for (int hour = 0; hour < 24; ++hour) {
            SCOPED_TRACE(testing::Message() << day << " " << hour);
            const std::string &row = l[rowIndex(day, hour)];
            ASSERT_EQ(row.size(), 96u);
            if (hour == 0) {
                EXPECT_EQ(row.substr(0, 8), std::to_string(15 + day) + "  0 | ");
            } else if (hour < 5 || hour > 14) {
                EXPECT_EQ(row.substr(0, 8), "   " + FormatInt(hour, 2) + " | ");
            }
            EXPECT_EQ(r[rowIndex(day, hour)].substr(8, 55).size(), 55u);
        }
        EXPECT_EQ(l[rowIndex(day, 5) + 1].substr(2), "");             // group line: two characters
        EXPECT_EQ(l[rowIndex(day, 23) + 1].substr(0, 10), "------+---");
        EXPECT_EQ(r[rowIndex(day, 23) + 1].substr(0, 63), "------+-------------------+----------------------------------| ");
    }
    // The day names run down the second column from hour 5.
    const std::string names[3] = {"THURSDAY", "FRIDAY", "SATURDAY"};
    for (int day = 0; day < 3; ++day) {
        std::string col;
        for (std::size_t i = rowIndex(day, 5); i < rowIndex(day, 5) + names[day].size(); ++i)
            col += l[i][1];
        EXPECT_EQ(col, names[day]);
        EXPECT_EQ(r[rowIndex(day, 5) + names[day].size()][1], ' ');
    }
    // Stars: five, one line left out, five more...; star 6 on the line after hour 5.
    EXPECT_EQ(r[rowIndex(0, 0)].substr(63, 11), "Acamar     ");
    EXPECT_EQ(r[rowIndex(0, 5)].size(), 63u);
    EXPECT_EQ(r[rowIndex(0, 5) + 1].substr(63, 11), "Aldebaran  ");
    EXPECT_EQ(r[6 + 59 + 11].substr(63, 11), "Zuben'ubi  ");
    EXPECT_EQ(r[6 + 59 + 11].size(), 63u + 29);
    EXPECT_EQ(r[6 + 41 + 8].substr(63, 12), "Miaplacidus "); // star 42: a name of exactly 11
    EXPECT_EQ(l.back().substr(0, 18), "                 |");
    EXPECT_EQ(r.back().substr(0, 12), "      |S.D. ");
    EXPECT_EQ(r.back().substr(r.back().size() - 2), " |");
}

TEST_F(AlmanacPages, RecordedPagePair)
{
    // The pages for 2000-01-01 as the page maker wrote them, recorded so that
    // any change to the text shows; they were never compared with a printed
    // almanac as a whole. What holds them to independent figures: the GHA of
    // Aries at 0h equals the published 99°57.9' (below), and the rows of six
    // hours (Aries, the Sun, the Moon, the planets) match the reference table
    // made with other libraries (test_almanac_reference.cpp). A change to the
    // text passes both before the file is recorded again.
    const auto mk = maker(2000, 1, 1);
    auto lines = left(mk);
    mk.MakeSunMoonAndStarsPage(lines);
    const auto golden = ReadTextFileLines(std::string(BSV_TEST_DATA) + "/celestial/almanac_2000-01-01.txt");
    ASSERT_EQ(lines.size(), golden.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], golden[i]) << "line " << i;
    EXPECT_EQ(lines[rowIndex(0, 0)].substr(8, 8), " 99 57.9");
}

TEST_F(AlmanacPages, FiguresMatchTheBodies)
{
    const auto mk = maker(2000, 1, 1);
    const auto l = left(mk), r = right(mk);
    const TDateTime d0 = mk.PageDate;

    // One cell of each kind held to figures made with the reference
    // libraries by tools/ephemeris-reference/almanac_cells.py; exact where
    // the reference lies clear of a rounding boundary of the page.
    EXPECT_EQ(l[rowIndex(1, 13)].substr(8, 8), "296 29.0"); // 296°29.03'; by hand: 99°57.9' + 37 h x 15.04107°
    EXPECT_EQ(l[rowIndex(1, 13)].substr(39, 17), "325 11.6 S12 53.4"); // Mars 325°11.64', S12°53.36'
    EXPECT_EQ(r[rowIndex(2, 20)].substr(8, 17), "118 54.3 S22 49.6");  // Sun 118°54.31', S22°49.60'
    EXPECT_EQ(r[6 + 55 + 11].substr(63), "Sirius      258 42.6 S16 43.1"); // SHA 258°42.59', S16°43.07'
    // The Moon to 0.3' (its shortened theory) plus the page's rounding: GHA
    // 152°37.25', Dec S17°57.88', v 13.00' and d 5.66' at 3 January 20h, v
    // 14.62' at 1 January 0h.
    auto minutes = [](const std::string &cell) {
        return StrToFloat(Trim(cell.substr(0, cell.size() - 5))) * 60 + StrToFloat(cell.substr(cell.size() - 4));
    };
    const std::string &moonRow = r[rowIndex(2, 20)];
    EXPECT_NEAR(minutes(moonRow.substr(28, 8)), 152 * 60 + 37.25, 0.35) << moonRow;
    EXPECT_EQ(moonRow[42], 'S');
    EXPECT_NEAR(minutes(moonRow.substr(43, 7)), 17 * 60 + 57.88, 0.35) << moonRow;
    EXPECT_NEAR(StrToFloat(Trim(moonRow.substr(37, 4))), 13.00, 0.15) << moonRow;
    EXPECT_NEAR(StrToFloat(Trim(moonRow.substr(51, 4))), 5.66, 0.15) << moonRow;
    EXPECT_NEAR(StrToFloat(Trim(r[rowIndex(0, 0)].substr(37, 4))), 14.62, 0.15);

    // Each cell prints its body's value.
    // Day 2, hour 13: Aries and Mars on the left page.
    PtoVernal->SetDateTime(d0 + 1 + 13 / 24.0);
    EXPECT_EQ(l[rowIndex(1, 13)].substr(8, 8), AngleToAlmanacStr(PtoVernal->GHA));
    Planetas[2]->SetDateTime(d0 + 1 + 13 / 24.0);
    EXPECT_EQ(l[rowIndex(1, 13)].substr(39, 17),
              AngleToAlmanacStr(Planetas[2]->GHA) + " " + DeclToAlmanacStr(Planetas[2]->Dec));
    // Day 3, hour 20: Sun and Moon; the Moon's v and d from the hour before.
    const TDateTime t = d0 + 2 + 20 / 24.0;
    Sol->SetDateTime(t);
    EXPECT_EQ(r[rowIndex(2, 20)].substr(8, 17), AngleToAlmanacStr(Sol->GHA) + " " + DeclToAlmanacStr(Sol->Dec));
    Lua->SetDateTime(t - 1 / 24.0);
    const double g1 = Lua->GHA, dec1 = Lua->Dec;
    Lua->SetDateTime(t);
    double dg = Lua->GHA - g1;
    if (dg < 0)
        dg += 360;
    const double v = dg * 60 - (14 * 60 + 19); // excess over 14°19'
    EXPECT_EQ(r[rowIndex(2, 20)].substr(28, 8), AngleToAlmanacStr(Lua->GHA));
    EXPECT_EQ(r[rowIndex(2, 20)].substr(37, 4), FormatFixed(v, 1, 4));
    EXPECT_EQ(r[rowIndex(2, 20)].substr(51, 4), FormatFixed(std::fabs(Lua->Dec - dec1) * 60, 1, 4));
    // Sirius (star 56) at noon of the middle day.
    PtoVernal->SetDateTime(d0 + 1.5);
    Estrelas[55]->SetDateTime(d0 + 1.5);
    double sha = Estrelas[55]->GHA - PtoVernal->GHA;
    if (sha < 0)
        sha += 360;
    EXPECT_EQ(r[6 + 55 + 11].substr(63), "Sirius      " + AngleToAlmanacStr(sha) + " " + DeclToAlmanacStr(Estrelas[55]->Dec));
    // The first Moon row uses the Moon of the hour before the page.
    Lua->SetDateTime(d0 - 1 / 24.0);
    const double g0 = Lua->GHA;
    Lua->SetDateTime(d0);
    EXPECT_EQ(r[rowIndex(0, 0)].substr(37, 4), FormatFixed(((Lua->GHA - g0 < 0 ? 360 : 0) + Lua->GHA - g0) * 60 - 859, 1, 4));
}

TEST_F(AlmanacPages, PlanetVAcrossTheZeroOfGHA)
{
    // Find a day on which a planet's 0h GHA passes 360/0 between the second
    // and the third day of the page: v must stay a few arcminutes per hour.
    const int pageOrder[4] = {0, 2, 3, 1};
    int found = 0;
    for (TDateTime d = EncodeDate(2000, 1, 1); d < EncodeDate(2002, 1, 1) && found < 2; d += 1) {
        for (int p : pageOrder) {
            TPlaneta &pl = *Planetas[static_cast<std::size_t>(p)];
            pl.SetDateTime(d + 1);
            const double g1 = pl.GHA;
            pl.SetDateTime(d + 2);
            if (std::fabs(pl.GHA - g1) < 180)
                continue;
            ++found;
            TAlmanacPageMaker mk{FormatSettings()};
            mk.PageDate = d;
            const std::string cell = mk.PlanetVDText(pl);
            SCOPED_TRACE(pl.Name + ": " + cell);
            const double v = StrToFloat(cell.substr(5, 4));
            EXPECT_LT(std::fabs(v), 5.0);
        }
    }
    EXPECT_GT(found, 0);
}

TEST_F(AlmanacPages, NeedsTheBodies)
{
    ReleaseAstros();
    std::vector<std::string> l;
    EXPECT_THROW(maker(2000, 1, 1).MakeAriesAndPlanetsPage(l), Error);
    EXPECT_THROW(maker(2000, 1, 1).MakeSunMoonAndStarsPage(l), Error);
    CreateAstros();
}
