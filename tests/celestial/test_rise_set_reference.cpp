// The rising, transit, setting and civil twilight lines of the body-data
// report for every day of a year at places from 70 S to 70 N, against the
// reference table (another ephemeris, the crossings searched independently):
// the status of each UT day, and each printed time within 1 minute (Sun,
// twilight) or 2 minutes (Moon) of the event, with "day before" or "next
// day" only where the day itself has no such event. A month at 89.5 N adds
// days with a rising and no setting within a day of the date.
#include "ReferenceRiseSet.h"

#include "astro/Astros.h"
#include "celestial/CelNavCalc.h"

#include <gtest/gtest.h>

#include <map>

using namespace bsv;
using namespace bsv::test;

namespace {

constexpr double Minute = 1.0 / 60.0;

class RiseSetReference : public testing::Test {
protected:
    static void SetUpTestSuite() { CreateAstros(); }

    // Every row of the table for the body, checked; the failures listed.
    static void CheckAll(const std::string &body, double tolerance)
    {
        static const std::vector<RefRiseSet> table = LoadReferenceRiseSet();
        int rows = 0;
        std::vector<std::string> failures;
        std::map<int, int> statuses;
        for (const RefRiseSet &r : table) {
            if (r.body != body)
                continue;
            ++rows;
            ++statuses[r.status];
            const std::vector<std::string> lines =
                body == "Twilight" ? CivilTwilightLines(*Sol, r.day, r.month, r.year, r.lat, r.lon)
                                   : RiseTransitSetLines(body == "Sun" ? static_cast<TAstro &>(*Sol) : *Lua, r.day,
                                                         r.month, r.year, r.lat, r.lon);
            const std::string why = CheckEventLines(lines, r, tolerance);
            if (!why.empty())
                failures.push_back(why);
        }
        // The table holds every kind of day.
        EXPECT_GT(rows, 4000) << body;
        for (int status : {RiseSetNormal, RiseSetAlwaysBelow, RiseSetAlwaysAbove})
            EXPECT_GT(statuses[status], 0) << body << " " << status;
        for (std::size_t i = 0; i < failures.size() && i < 25; ++i)
            ADD_FAILURE() << failures[i];
        EXPECT_EQ(failures.size(), 0u) << "days that differ from the reference, of " << rows;
    }
};

} // namespace

TEST_F(RiseSetReference, Sun) { CheckAll("Sun", Minute); }

TEST_F(RiseSetReference, CivilTwilight) { CheckAll("Twilight", Minute); }

TEST_F(RiseSetReference, Moon) { CheckAll("Moon", 2 * Minute); }

// The days of the known faults are rows of the table; a regenerated table
// must keep them, and they must read as they are observed.
TEST_F(RiseSetReference, TableHoldsTheObservedCases)
{
    const std::vector<RefRiseSet> table = LoadReferenceRiseSet();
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
        const RefRiseSet *r = FindReferenceDay(table, c.body, c.date, c.lat, c.lon);
        ASSERT_NE(r, nullptr) << c.body << " " << c.date;
        EXPECT_EQ(r->status, c.status) << c.body << " " << c.date;
    }
}
