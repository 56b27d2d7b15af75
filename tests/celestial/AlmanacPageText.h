#pragma once
// Reading an almanac page as printed: its angle cells and where its hour
// rows lie.
#include "base/NumText.h"
#include "base/TextCodec.h"

#include <cstddef>
#include <string>

namespace bsv::test {

// "ddd mm.m" as the almanac prints a GHA or SHA, or "Ndd mm.m" for a
// declination, in degrees.
inline double AlmanacAngle(std::string text)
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

// The line of a page (either side) that holds the row of an hour of its
// day 0, 1 or 2: the rows start after 6 header lines, 28 lines a day, with
// the group lines after hours 5, 11 and 17.
inline std::size_t HourRowLine(int day, int hour)
{
    return static_cast<std::size_t>(6 + 28 * day + hour + (hour > 5) + (hour > 11) + (hour > 17));
}

} // namespace bsv::test
