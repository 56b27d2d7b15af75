// The rising, transit, setting and civil twilight lines of the body-data
// report for every day of a year at places from 70 S to 70 N, against the
// reference table (another ephemeris, the crossings searched independently):
// the status of each UT day, and each printed time within 1 minute (Sun,
// twilight) or 2 minutes (Moon) of the day's first such event, with "day
// before" or "next day" only where the day itself has no such event. A
// month at 89.5 N adds days with a rising and no setting within a day of the
// date.
//
// The table is checked block by block (a place and a year, each a test of
// its own), so that ctest runs the blocks side by side; each test reads the
// table once and checks its three bodies.
#include "ReferenceRiseSet.h"

#include "astro/Astros.h"
#include "celestial/CelNavCalc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace bsv;
using namespace bsv::test;

namespace {

constexpr double Minute = 1.0 / 60.0;

const std::vector<RefRiseSet> &Table()
{
    static const std::vector<RefRiseSet> table = LoadReferenceRiseSet();
    return table;
}

// The places and years of the table (latitude +N, longitude +W).
struct Block {
    double lat, lon;
    int year;
    bool Holds(const RefRiseSet &r) const
    {
        return std::fabs(r.lat - lat) < 1e-6 && std::fabs(r.lon - lon) < 1e-6 && r.year == year;
    }
};
const Block Blocks[] = {
    {-70.0, 0.0, 2025},  {-60.0, -150.0, 2025}, {-45.0, 70.0, 2025}, {-30.0, -120.0, 2025},
    {0.0, 0.0, 2025},    {35.0, 140.0, 2025},   {41.0, 74.0, 2025},  {52.0, -13.0, 2025},
    {60.0, 30.0, 2025},  {62.0, -10.0, 2025},   {65.0, 20.0, 2025},  {69.7, -19.0, 2025},
    {70.0, 170.0, 2025}, {69.7, -19.0, 2031},   {89.5, 30.0, 2025},
};

// "At69_7N19E_2031": test names take letters, digits and underscores only.
std::string BlockName(const testing::TestParamInfo<Block> &info)
{
    auto part = [](double v, const char *signs) {
        const long tenths = std::lround(std::fabs(v) * 10);
        return std::to_string(tenths / 10) + (tenths % 10 ? "_" + std::to_string(tenths % 10) : "") +
               signs[v < 0];
    };
    return "At" + part(info.param.lat, "NS") + part(info.param.lon, "WE") + "_" +
           std::to_string(info.param.year);
}

// The report's event lines for a day of the table.
std::vector<std::string> ReportLines(const RefRiseSet &r)
{
    if (r.body == "Twilight")
        return CivilTwilightLines(*Sol, r.day, r.month, r.year, r.lat, r.lon);
    TAstro &body = r.body == "Sun" ? static_cast<TAstro &>(*Sol) : *Lua;
    return RiseTransitSetLines(body, r.day, r.month, r.year, r.lat, r.lon);
}

class RiseSetReference : public testing::TestWithParam<Block> {
protected:
    static void SetUpTestSuite() { CreateAstros(); }

    // Every row of the block for the body, checked; the failures listed.
    static void CheckBlock(const std::string &body, double tolerance)
    {
        const Block &block = GetParam();
        int rows = 0;
        std::vector<std::string> failures;
        for (const RefRiseSet &r : Table()) {
            if (r.body != body || !block.Holds(r))
                continue;
            ++rows;
            const std::string why = CheckEventLines(ReportLines(r), r, tolerance);
            if (!why.empty())
                failures.push_back(why);
        }
        EXPECT_GT(rows, 0) << body;
        for (std::size_t i = 0; i < failures.size() && i < 25; ++i)
            ADD_FAILURE() << failures[i];
        EXPECT_EQ(failures.size(), 0u) << "days that differ from the reference, of " << rows;
    }
};

} // namespace

TEST_P(RiseSetReference, SunTwilightAndMoon)
{
    CheckBlock("Sun", Minute);
    CheckBlock("Twilight", Minute);
    CheckBlock("Moon", 2 * Minute);
}

INSTANTIATE_TEST_SUITE_P(Blocks, RiseSetReference, testing::ValuesIn(Blocks), BlockName);

// The blocks cover the whole table, and for each body the table holds every
// kind of day.
TEST(RiseSetReferenceTable, BlocksHoldEveryRowAndEveryKindOfDay)
{
    int outside = 0;
    std::map<std::string, int> rows;
    std::map<std::string, std::map<int, int>> statuses;
    for (const RefRiseSet &r : Table()) {
        bool held = false;
        for (const Block &b : Blocks)
            held = held || b.Holds(r);
        outside += held ? 0 : 1;
        ++rows[r.body];
        ++statuses[r.body][r.status];
    }
    EXPECT_EQ(outside, 0);
    for (const char *body : {"Sun", "Twilight", "Moon"}) {
        EXPECT_GT(rows[body], 4000) << body;
        for (int status : {RiseSetNormal, RiseSetAlwaysBelow, RiseSetAlwaysAbove})
            EXPECT_GT(statuses[body][status], 0) << body << " " << status;
    }
}

// The days of the known faults are rows of the table; a regenerated table
// must keep them, and they must read as they are observed.
TEST(RiseSetReferenceTable, HoldsTheObservedCases)
{
    struct Case {
        const char *body, *date;
        double lat, lon;
        int status;
    } cases[] = {
        {"Sun", "18/05/2031", 69.7, -19.0, RiseSetAlwaysAbove},
        {"Moon", "10/01/2025", 65.0, 20.0, RiseSetAlwaysAbove},
        {"Twilight", "31/05/2025", 62.0, -10.0, RiseSetAlwaysAbove},
        {"Moon", "05/01/2025", 89.5, 30.0, RiseSetNormal}, // rises, sets two weeks later
    };
    for (const Case &c : cases) {
        const RefRiseSet *r = FindReferenceDay(Table(), c.body, c.date, c.lat, c.lon);
        ASSERT_NE(r, nullptr) << c.body << " " << c.date;
        EXPECT_EQ(r->status, c.status) << c.body << " " << c.date;
    }
}
