#pragma once
// The two facing pages of a nautical almanac for three consecutive days, as
// lines of fixed-width text: the left page with Aries and the four planets
// hour by hour, the right page with the Sun, the Moon and the sixty stars.
//
// The page maker drives the shared body objects (astro/Astros.h), which
// must exist (CreateAstros) before a page is made; every body's stored
// values are overwritten. Month and day names come from the FormatSettings
// given at construction (the user's locale in the program).
#include "astro/Astros.h"
#include "base/DateTime.h"
#include "base/FormatSettings.h"

#include <string>
#include <vector>

namespace bsv {

class TAlmanacPageMaker {
public:
    // PageDate starts as today's date (no time).
    explicit TAlmanacPageMaker(const FormatSettings &fs = AppFormat());

    TDateTime PageDate; // the first of the three days, 0h GMT

    // "1999 JAN. 30, 31, FEB. 1 (SAT, SUN, MON)".
    std::string MakeTitle() const;
    // One hour row of the left page for hour 0..23 of the given day.
    std::string AriesPlanetsHourLine(int hour, TDateTime day) const;
    // Append the left and the right page to lines.
    void MakeAriesAndPlanetsPage(std::vector<std::string> &lines) const;
    void MakeSunMoonAndStarsPage(std::vector<std::string> &lines) const;
    // The footer cell of a planet: hourly v and d between the 0h values of
    // the second and the third day, arcminutes.
    std::string PlanetVDText(TPlaneta &planet) const;

private:
    FormatSettings m_fs;
};

} // namespace bsv
