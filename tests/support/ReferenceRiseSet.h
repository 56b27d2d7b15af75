#pragma once
// The rising and setting table of tests/data/astro, computed with other
// libraries by tools/ephemeris-reference/make_rise_set.py, and the check of
// a body-data report's event lines against one of its days.
#include "ReferenceEphemeris.h"
#include "base/NumText.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace bsv::test {

// One UT day of the table: the status of the day (0 crosses, 1 always below,
// 2 always above) and every event from 0h of the day before to 24h of the
// day after, in hours from 0h of the date.
struct RefRiseSet {
    std::string date; // "dd/mm/yyyy"
    int day, month, year;
    double lat, lon;  // degrees, +N and +W
    std::string body; // "Sun", "Moon", or "Twilight" (the Sun at -6 degrees)
    int status;
    std::vector<double> rises, sets, transits;
};

inline std::vector<RefRiseSet> LoadReferenceRiseSet()
{
    // "-" or hours separated by commas.
    auto times = [](const std::string &f) {
        std::vector<double> out;
        std::size_t start = 0;
        for (std::size_t comma = 0; f != "-" && comma != std::string::npos; start = comma + 1) {
            comma = f.find(',', start);
            out.push_back(StrToFloat(f.substr(start, comma - start)));
        }
        return out;
    };
    std::vector<RefRiseSet> out;
    for (const auto &f : ReadReferenceRows("reference_rise_set.txt", 8)) {
        RefRiseSet r;
        r.date = f[0];
        r.day = StrToInt(f[0].substr(0, 2));
        r.month = StrToInt(f[0].substr(3, 2));
        r.year = StrToInt(f[0].substr(6, 4));
        r.lat = StrToFloat(f[1]);
        r.lon = StrToFloat(f[2]);
        r.body = f[3];
        r.status = StrToInt(f[4]);
        r.rises = times(f[5]);
        r.sets = times(f[6]);
        r.transits = times(f[7]);
        out.push_back(r);
    }
    return out;
}

// The day of the table for a body at a place (null when there is none).
inline const RefRiseSet *FindReferenceDay(const std::vector<RefRiseSet> &table, const std::string &body,
                                          const std::string &date, double lat, double lon)
{
    for (const RefRiseSet &r : table)
        if (r.body == body && r.date == date && std::fabs(r.lat - lat) < 1e-6 && std::fabs(r.lon - lon) < 1e-6)
            return &r;
    return nullptr;
}

// The time of an event line, label + "h:mm[:ss]" + sign character + "GMT" +
// note, in hours from 0h of the date (",day before" -24, ",next day" +24).
// NaN when the line does not read so.
inline double EventLineHours(const std::string &line, const std::string &label)
{
    if (line.compare(0, label.size(), label) != 0)
        return std::nan("");
    const std::string rest = line.substr(label.size());
    const std::size_t gmt = rest.find("GMT");
    if (gmt == std::string::npos || gmt < 2 || rest[gmt - 1] != ' ' || rest[gmt - 2] != ' ')
        return std::nan(""); // a time of day is never negative: the sign character is a blank
    std::vector<std::string> parts;
    std::string field;
    for (char c : rest.substr(0, gmt - 2) + ":") {
        if (c == ':') {
            parts.push_back(field);
            field.clear();
        } else if (c != ' ') {
            field += c;
        }
    }
    double hours = 0, unit = 1;
    for (const std::string &p : parts) {
        hours += StrToInt(p) * unit;
        unit /= 60;
    }
    const std::string note = rest.substr(gmt + 3);
    if (note == ",day before")
        return hours - 24;
    if (note == ",next day")
        return hours + 24;
    return note.empty() ? hours : std::nan("");
}

inline bool WithinDay(double t)
{
    return t >= 0 && t < 24;
}
// How far a time outside the UT day lies from it, in hours.
inline double HoursOutsideDay(double t)
{
    return t < 0 ? -t : t - 24;
}

// The reference event a printed time must stand for: the first one within
// the UT day; when the day has none, the one nearest to the day, before 0h
// or from 24h. NaN when there is none.
inline double EventOfDay(const std::vector<double> &events)
{
    double first = std::nan(""), nearest = std::nan("");
    for (double t : events) {
        if (WithinDay(t)) {
            if (std::isnan(first) || t < first)
                first = t;
        } else if (std::isnan(nearest) || HoursOutsideDay(t) < HoursOutsideDay(nearest)) {
            nearest = t;
        }
    }
    return std::isnan(first) ? nearest : first;
}

// Checks the event lines of a report (any other lines are passed over)
// against a day of the table: the status, the lines it calls for (without
// the line of an event that has none within a day of the date), and every
// time within tolerance (hours) of the event it stands for. "" when they
// agree, else what differs.
inline std::string CheckEventLines(const std::vector<std::string> &report, const RefRiseSet &ref, double tolerance)
{
    const bool twilight = ref.body == "Twilight";
    const std::vector<std::string> labels = twilight
                                                ? std::vector<std::string>{"morning civil twilight:",
                                                                           "evening civil twilight:"}
                                                : std::vector<std::string>{"Rise:", "Merid.:", "Set   :"};
    const std::vector<const std::vector<double> *> refs = twilight
                                                              ? std::vector<const std::vector<double> *>{&ref.rises,
                                                                                                         &ref.sets}
                                                              : std::vector<const std::vector<double> *>{
                                                                    &ref.rises, &ref.transits, &ref.sets};
    std::vector<std::string> lines;
    bool below = false, above = false;
    for (const std::string &l : report) {
        below = below || l == "Body always below horizon";
        above = above || l == "Body always above horizon";
        for (const std::string &label : labels)
            if (l.compare(0, label.size(), label) == 0)
                lines.push_back(l);
    }
    std::ostringstream why;
    auto describe = [&] {
        why << ref.body << " " << ref.date << " " << ref.lat << " " << ref.lon << ": ";
        for (const std::string &l : report)
            why << "[" << l << "] ";
    };
    const int status = below ? 1 : above ? 2 : 0;
    if (!twilight && status != ref.status) {
        describe();
        why << "status " << status << ", reference " << ref.status;
        return why.str();
    }
    // Which lines the status calls for.
    std::vector<std::size_t> expected;
    if (ref.status == 0)
        expected = twilight ? std::vector<std::size_t>{0, 1} : std::vector<std::size_t>{0, 1, 2};
    else if (ref.status == 2 && !twilight)
        expected = {1};
    std::size_t next = 0;
    for (std::size_t i : expected) {
        const double event = EventOfDay(*refs[i]);
        const bool printed = next < lines.size() && lines[next].compare(0, labels[i].size(), labels[i]) == 0;
        if (std::isnan(event) && !printed)
            continue; // none within a day of the date (near a pole): no line
        if (!printed) {
            describe();
            why << "no line " << labels[i];
            return why.str();
        }
        const double t = EventLineHours(lines[next++], labels[i]);
        if (!(std::fabs(t - event) <= tolerance)) {
            describe();
            why << labels[i] << " at " << t << " h; reference";
            for (double r : *refs[i])
                why << " " << r;
            return why.str();
        }
    }
    if (next != lines.size()) {
        describe();
        why << "more event lines than the status calls for";
        return why.str();
    }
    return "";
}

} // namespace bsv::test
