// The reviewed almanac pages of 2000-01-01 (the fixture the page maker is
// held to) checked against the reference table made with other libraries:
// the Moon's GHA, declination and horizontal parallax at hours of each of
// the three days.
#include "ReferenceEphemeris.h"
#include "astro/Trigonom.h"
#include "base/NumText.h"
#include "base/TextCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace bsv;
using namespace bsv::test;

namespace {

// "ddd mm.m" as the almanac prints a GHA, or "Ndd mm.m" for a declination.
double AlmanacAngle(std::string text)
{
    double sign = 1.0;
    if (text[0] == 'N' || text[0] == 'S') {
        sign = text[0] == 'S' ? -1.0 : 1.0;
        text = text.substr(1);
    }
    const std::size_t dot = text.find('.');
    const double minutes = StrToFloat(Trim(text.substr(dot - 2)));
    return sign * (StrToFloat(Trim(text.substr(0, dot - 2))) + minutes / 60.0);
}

} // namespace

TEST(AlmanacReference, MoonLinesOfTheReviewedPagesMatchTheReference)
{
    const auto lines = ReadTextFileLines(std::string(BSV_TEST_DATA) + "/celestial/almanac_2000-01-01.txt");
    // The right page follows the left one (91 lines); its hour rows start
    // after 6 header lines, 28 lines a day with the group lines after
    // hours 5, 11 and 17.
    auto row = [&](int day, int hour) -> const std::string & {
        return lines.at(91 + 6 + 28 * day + hour + (hour > 5) + (hour > 11) + (hour > 17));
    };
    const struct {
        int day, hour;
        const char *ut;
    } hours[] = {{0, 0, "2000-01-01 00:00:00"},  {0, 13, "2000-01-01 13:00:00"},
                 {1, 6, "2000-01-02 06:00:00"},  {1, 17, "2000-01-02 17:00:00"},
                 {2, 11, "2000-01-03 11:00:00"}, {2, 23, "2000-01-03 23:00:00"}};
    for (const auto &h : hours) {
        SCOPED_TRACE(h.ut);
        const std::string &r = row(h.day, h.hour);
        const RefPlace moon = ReferencePlace(h.ut, "Moon");
        // The Moon within 0.3', plus the page's rounding to 0.1'.
        EXPECT_NEAR(AngleDiff(AlmanacAngle(r.substr(28, 8)), moon.gha) * 60.0, 0.0, 0.35) << r;
        EXPECT_NEAR((AlmanacAngle(r.substr(42, 8)) - moon.dec) * 60.0, 0.0, 0.35) << r;
        EXPECT_NEAR(StrToFloat(r.substr(56, 4)), moon.hp, 0.1) << r;
    }
}
