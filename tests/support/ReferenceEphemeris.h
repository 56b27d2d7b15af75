#pragma once
// The reference tables of tests/data/astro, computed with other libraries by
// tools/ephemeris-reference/make_reference.py: apparent places (GHA, Dec,
// semidiameter, horizontal parallax) and sights (Hc, Zn for an observer);
// and by make_dates_reference.py: places at dates far from the present.
// Expected values of the body and sight tests come from here, never from the
// program's own computations.
#include "AngleDiff.h"
#include "astro/Astros.h"
#include "base/DateTime.h"
#include "base/NumText.h"
#include "base/TextCodec.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace bsv::test {

struct RefPlace {
    std::string ut; // "YYYY-MM-DD hh:mm:ss"
    TDateTime when;
    std::string body;
    double gha, dec; // degrees
    double sd, hp;   // arcminutes; NaN where the table gives none
};

struct RefSight {
    std::string ut;
    TDateTime when;
    double lat, lon; // degrees, +N and +W
    std::string body;
    double hc, zn; // degrees
};

inline std::vector<std::string> SplitFields(const std::string &line)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
        out.push_back(line.substr(start, bar - start));
    out.push_back(line.substr(start));
    return out;
}

inline TDateTime ParseUT(const std::string &s)
{
    auto num = [&](std::size_t at, std::size_t n) { return StrToInt(s.substr(at, n)); };
    return ComposeDateTime(EncodeDate(num(0, 4), num(5, 2), num(8, 2)),
                           EncodeTime(num(11, 2), num(14, 2), num(17, 2)));
}

inline std::vector<std::vector<std::string>> ReadReferenceRows(const char *file, std::size_t fields)
{
    std::vector<std::vector<std::string>> rows;
    for (const std::string &line : ReadTextFileLines(std::string(BSV_TEST_DATA) + "/astro/" + file)) {
        if (line.empty() || line[0] == '#')
            continue;
        rows.push_back(SplitFields(line));
        if (rows.back().size() != fields)
            throw std::runtime_error(std::string(file) + ": bad line " + line);
    }
    return rows;
}

// The places table (1990-2050 and the window tests' instants), or the one of
// far dates, "reference_dates.txt".
inline std::vector<RefPlace> LoadReferencePlaces(const char *file = "reference_places.txt")
{
    auto optional = [](const std::string &f) { return f == "-" ? std::nan("") : StrToFloat(f); };
    std::vector<RefPlace> out;
    for (const auto &f : ReadReferenceRows(file, 6))
        out.push_back(
            {f[0], ParseUT(f[0]), f[1], StrToFloat(f[2]), StrToFloat(f[3]), optional(f[4]), optional(f[5])});
    return out;
}

inline std::vector<RefSight> LoadReferenceSights()
{
    std::vector<RefSight> out;
    for (const auto &f : ReadReferenceRows("reference_sights.txt", 6))
        out.push_back({f[0], ParseUT(f[0]), StrToFloat(f[1]), StrToFloat(f[2]), f[3], StrToFloat(f[4]),
                       StrToFloat(f[5])});
    return out;
}

// The row of one body at one instant of the places tables.
inline RefPlace ReferencePlace(const std::string &ut, const std::string &body)
{
    static const std::vector<RefPlace> places = LoadReferencePlaces();
    static const std::vector<RefPlace> far = LoadReferencePlaces("reference_dates.txt");
    for (const auto *table : {&places, &far})
        for (const RefPlace &p : *table)
            if (p.ut == ut && p.body == body)
                return p;
    throw std::runtime_error("no reference place for " + body + " at " + ut);
}

// The table's text of an instant, "YYYY-MM-DD hh:mm:ss" (to the second).
inline std::string UTText(TDateTime t)
{
    DateParts d;
    TimeParts tm;
    DecodeDateTime(t, d, tm);
    auto two = [](int v) { return FormatInt(v, 2, true); };
    return FormatInt(d.year, 4, true) + "-" + two(d.month) + "-" + two(d.day) + " " + two(tm.hour) + ":" +
           two(tm.min) + ":" + two(tm.sec);
}

// The rows of one observer of the sights table, in table order.
inline std::vector<RefSight> ReferenceSights(const std::string &ut, double lat, double lon)
{
    std::vector<RefSight> out;
    for (const RefSight &s : LoadReferenceSights())
        if (s.ut == ut && s.lat == lat && s.lon == lon)
            out.push_back(s);
    if (out.empty())
        throw std::runtime_error("no reference observer at " + ut);
    return out;
}

// The shared body object of a name (CreateAstros must have run).
inline TAstro *BodyNamed(const std::string &name)
{
    for (TAstro *a :
         {static_cast<TAstro *>(Sol), static_cast<TAstro *>(Lua), static_cast<TAstro *>(PtoVernal)})
        if (a->Name == name)
            return a;
    for (TPlaneta *p : Planetas)
        if (p->Name == name)
            return p;
    for (TEstrela *s : Estrelas)
        if (s->Name == name)
            return s;
    throw std::runtime_error("no body " + name);
}

} // namespace bsv::test
