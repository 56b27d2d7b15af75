// The recorded almanac pages of 2000-01-01 (the page maker's own output,
// kept as the fixture it is held to) checked against the reference table
// made with other libraries at hours of each of the three days: the Moon's
// GHA, declination and horizontal parallax, and the GHA and declination of
// Aries, the Sun and the four planets.
#include "AlmanacPageText.h"
#include "ReferenceEphemeris.h"
#include "astro/Trigonom.h"
#include "base/NumText.h"
#include "base/TextCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace bsv;
using namespace bsv::test;

namespace {

const std::vector<std::string> &RecordedPages()
{
    static const auto lines = ReadTextFileLines(std::string(BSV_TEST_DATA) + "/celestial/almanac_2000-01-01.txt");
    return lines;
}

// The right page follows the left one (91 lines).
const std::string &Row(bool rightPage, int day, int hour)
{
    return RecordedPages().at((rightPage ? 91 : 0) + HourRowLine(day, hour));
}

// The hours the reference table holds for the page.
const struct {
    int day, hour;
    const char *ut;
} Hours[] = {{0, 0, "2000-01-01 00:00:00"},  {0, 13, "2000-01-01 13:00:00"}, {1, 6, "2000-01-02 06:00:00"},
             {1, 17, "2000-01-02 17:00:00"}, {2, 11, "2000-01-03 11:00:00"}, {2, 23, "2000-01-03 23:00:00"}};

} // namespace

TEST(AlmanacReference, MoonLinesOfTheRecordedPagesMatchTheReference)
{
    for (const auto &h : Hours) {
        SCOPED_TRACE(h.ut);
        const std::string &r = Row(true, h.day, h.hour);
        const RefPlace moon = ReferencePlace(h.ut, "Moon");
        // The Moon within 0.3', plus the page's rounding to 0.1'.
        EXPECT_NEAR(AngleDiff(AlmanacAngle(r.substr(28, 8)), moon.gha) * 60.0, 0.0, 0.35) << r;
        EXPECT_NEAR((AlmanacAngle(r.substr(42, 8)) - moon.dec) * 60.0, 0.0, 0.35) << r;
        EXPECT_NEAR(StrToFloat(r.substr(56, 4)), moon.hp, 0.1) << r;
    }
}

TEST(AlmanacReference, AriesSunAndPlanetsOfTheRecordedPagesMatchTheReference)
{
    const struct {
        const char *body;
        bool rightPage;
        std::size_t gha, dec; // columns of the cells; no declination for Aries
    } cells[] = {{"Aries *", false, 8, 0}, {"Venus", false, 19, 28}, {"Mars", false, 39, 48},
                 {"Jupiter", false, 59, 68}, {"Saturn", false, 79, 88}, {"Sun", true, 8, 17}};
    for (const auto &h : Hours)
        for (const auto &c : cells) {
            SCOPED_TRACE(std::string(h.ut) + " " + c.body);
            const std::string &r = Row(c.rightPage, h.day, h.hour);
            const RefPlace p = ReferencePlace(h.ut, c.body);
            // The page's rounding to 0.1' and 0.05' for the computation.
            EXPECT_NEAR(AngleDiff(AlmanacAngle(r.substr(c.gha, 8)), p.gha) * 60.0, 0.0, 0.1) << r;
            if (c.dec != 0) {
                EXPECT_NEAR((AlmanacAngle(r.substr(c.dec, 8)) - p.dec) * 60.0, 0.0, 0.1) << r;
            }
        }
}
