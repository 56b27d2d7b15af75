#include "celestial/CelNavCalc.h"

#include "astro/Trigonom.h"
#include "base/AtomicSave.h"
#include "base/Errors.h"
#include "base/NumText.h"
#include "base/TextCodec.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

namespace bsv {

std::string TooManyLopsMessage() { return "Too many LOPs. Max=" + IntToStr(MaxLops); }

std::string LopOnPoleMessage(int number)
{
    return "LOP " + IntToStr(number) + ": its assumed position is on a pole; transport it off the pole to use it";
}

double DipCorrectionFor(double value, int unit)
{
    if (unit >= duMinutes)
        return value / 60.0;
    double feet = value;
    if (unit == duMeters)
        feet = value / 0.3048;
    if (feet < 0)
        throw MathError("Invalid floating point operation");
    return -0.97 * std::sqrt(feet) / 60.0;
}

namespace {

std::string F41(double v) { return FormatFixed(v, 1, 4); }

std::string PairText(const TLOPCrossing &c) { return IntToStr(c.Lop1) + " and " + IntToStr(c.Lop2); }

} // namespace

TFixResult CalcFix(const std::vector<TRetaDeAltura> &lops)
{
    const int n = int(lops.size());
    if (n < 2)
        throw Error("Need at least 2 LOPs to calculate the AP");
    for (int i = 0; i < n; ++i)
        if (LOPAPOnPole(lops[i]))
            throw Error(LopOnPoleMessage(i + 1));
    TFixResult f;
    // Longitudes are summed relative to the first crossing, so crossings on
    // either side of 180 average to a point between them.
    double refLon = 0;
    double sumLat = 0, sumLon = 0, sumW = 0;
    for (int i = 0; i < n - 1; ++i)
        for (int j = i + 1; j < n; ++j) {
            double lat = 0, lon = 0;
            if (!IntersectLOPs(lops[i], lops[j], lat, lon))
                continue;
            TLOPCrossing c;
            c.Lop1 = i + 1;
            c.Lop2 = j + 1;
            c.Angle = LOPCrossingAngle(lops[i], lops[j]);
            c.Lat = lat;
            c.Lon = lon;
            if (f.Crossings.empty())
                refLon = lon;
            f.Crossings.push_back(c);
            const double w = SinD(c.Angle);
            sumLat += lat * w;
            sumLon += LonDifference(lon, refLon) * w;
            sumW += w;
        }
    // Crossings at angle 0 weigh nothing: with only those there is no fix.
    if (f.Crossings.empty() || !(sumW > 0))
        throw Error("No crossing Found");
    f.Lat = sumLat / sumW;
    f.Lon = WrapLongitude(refLon + sumLon / sumW);

    const std::string k = IntToStr(std::int64_t(f.Crossings.size()));
    auto &r = f.Report;
    r.push_back("Crossings between LOPs:");
    r.push_back(k + " crossings calculated");
    for (const auto &c : f.Crossings)
        r.push_back("[" + IntToStr(c.Lop1) + "," + IntToStr(c.Lop2) + "]: " + AngleToStrDM1(c.Lon, "WE") + " : " +
                    AngleToStrDM1(c.Lat, "NS"));
    r.push_back("Angles between LOPs");
    for (const auto &c : f.Crossings)
        r.push_back("LOPs " + PairText(c) + ": " + F41(c.Angle) + DegreeSign);
    r.push_back("Distances from AP to crossings:");
    std::vector<double> dist;
    double sum = 0;
    for (const auto &c : f.Crossings) {
        const double d = PlaneSailingDist(f.Lat, f.Lon, c.Lat, c.Lon);
        dist.push_back(d);
        sum += d;
        r.push_back("LOPs " + PairText(c) + ": " + F41(d) + "NM");
    }
    const double m = sum / double(dist.size());
    double sq = 0;
    for (double d : dist)
        sq += (m - d) * (m - d);
    const double s = std::sqrt(sq / double(dist.size()));
    r.push_back("Average Delta: " + F41(m) + "NM");
    r.push_back("Standard Deviation: " + F41(s) + "NM");
    r.push_back("Astronomical Position for " + IntToStr(n) + " LOPs");
    r.push_back(k + " crossings calculated");
    f.LatText = Utf8Left("Lat: " + AngleToStrDM1(f.Lat, "NS"), 30);
    f.LonText = Utf8Left("Lon: " + AngleToStrDM1(f.Lon, "WE"), 30);
    r.push_back(f.LatText);
    r.push_back(f.LonText);
    return f;
}

namespace {

// A record count with its noun: "1 record", "3 records".
std::string Count(int n, const char *one, const char *many) { return IntToStr(n) + " " + (n == 1 ? one : many); }

// Keeps the bytes aside beside the file path names: for a link, beside the
// file the link leads to, where a save through the link writes too. Says
// where, or why not.
void KeepAside(const std::string &path, std::string_view bytes, TLopsSetAside &aside)
{
    try {
        aside.File = SaveAside(AtomicSaveTarget(path), bytes);
    } catch (const std::exception &e) {
        aside.Failure = e.what();
    }
}

// A file kept aside whole leaves its place, unless a save may not replace
// it (a file the user may not write stays as it is, and the save at exit
// fails on it as on any such file); for a link, the file the link leads to
// goes, and the link stays for the save at exit to write through.
void RemoveKeptFile(const std::string &path, const TLopsSetAside &aside)
{
    try {
        if (!AtomicSaveMayReplace(path))
            return;
        std::error_code ec;
        std::filesystem::remove(AtomicSaveTarget(path), ec);
    } catch (const std::exception &) {
        // a loop of links made since the copy: the save at exit fails on it too
    }
    std::fprintf(stderr, "brisavant: the damaged %s is kept as %s\n", path.c_str(), aside.File.c_str());
}

// Nothing can be read from the file: the table stays empty and the file as
// found is kept aside whole.
TLopFileState RefuseWholeFile(const std::string &path, std::string_view bytes, std::vector<TRetaDeAltura> &lops,
                              TLopsSetAside &kept)
{
    lops.clear();
    kept.WholeFile = true;
    KeepAside(path, bytes, kept);
    if (kept.Failure.empty())
        RemoveKeptFile(path, kept);
    return TLopFileState::Damaged;
}

// Whether the damage of a file that ends in part of a record is plainly at
// its end: every whole record laid out as the writer lays one, and the part
// it ends in as the start of one. A file that lost or gained bytes before
// its end is read out of step from there on, and almost never passes.
bool DamageOnlyAtTheEnd(std::string_view bytes)
{
    const auto *p = reinterpret_cast<const std::uint8_t *>(bytes.data());
    std::size_t off = 0;
    for (; off + RetaDeAlturaSize <= bytes.size(); off += RetaDeAlturaSize)
        if (!RetaDeAlturaLaidOutAsWritten(p + off))
            return false;
    return RetaDeAlturaLaidOutAsWritten(p + off, bytes.size() - off);
}

// In a file that ends in part of a record, the whole records read in step
// up to the last calculated LOP that passes every check: its own
// redundancy shows that nothing before its end was lost or gained. LOPs
// after it that were not calculated carry no such check and could hold the
// place where bytes went missing; they are not loaded. Returns how many
// records lead up to that LOP, or nothing when the last calculated record
// fails a check or there is none: then the file cannot be read in step.
std::optional<std::size_t> RecordsProvenInStep(const std::vector<std::optional<TRetaDeAltura>> &records)
{
    std::size_t end = records.size();
    while (end > 0 && records[end - 1] && !records[end - 1]->Calculated)
        --end;
    if (end == 0 || !records[end - 1])
        return std::nullopt;
    return end;
}

} // namespace

TLopFileReading ReadLopFileBytes(std::string_view bytes)
{
    TLopFileReading out;
    TLopsSetAside &kept = out.Aside;
    kept.TailBytes = int(bytes.size() % RetaDeAlturaSize);
    // A file that is not whole records was cut short, or lost or gained
    // bytes somewhere: then every record after that place is read out of
    // step, and would show as a wrong LOP. Its leading LOPs are read only
    // where the damage is plainly at its end.
    if (kept.TailBytes > 0 && !DamageOnlyAtTheEnd(bytes)) {
        out.Refused = true;
        return out;
    }
    // Every whole record is judged on its own.
    std::vector<std::optional<TRetaDeAltura>> records = DecodeRetaDeAlturaRecords(bytes);
    if (kept.TailBytes > 0) {
        const std::optional<std::size_t> inStep = RecordsProvenInStep(records);
        if (!inStep) {
            out.Refused = true;
            return out;
        }
        kept.Unproven = int(records.size() - *inStep);
        records.resize(*inStep);
    }
    // The LOPs that fit the table are loaded; every other record, and what
    // follows the last record read, is kept aside, for "LOPS.LST" is
    // written over at each change.
    std::string &notLoaded = out.NotLoaded;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i] && int(out.Lops.size()) < MaxLops) {
            out.Lops.push_back(*records[i]);
            continue;
        }
        ++(records[i] ? kept.Extra : kept.Refused);
        notLoaded.append(bytes.substr(i * RetaDeAlturaSize, RetaDeAlturaSize));
    }
    notLoaded.append(bytes.substr(records.size() * RetaDeAlturaSize));
    // A damaged file must stay whole in what the program leaves: the LOPs
    // stored followed by the copy. Where they would not give it back (a
    // record not loaded before a LOP that is, or a LOP the writer lays out
    // otherwise than it was found), the copy is the whole file.
    if (!notLoaded.empty() && !bytes.starts_with(EncodeRetaDeAlturaList(out.Lops))) {
        kept.WholeFile = true;
        notLoaded = bytes;
    }
    return out;
}

TLopFileState LoadLopFile(const std::string &path, std::vector<TRetaDeAltura> &lops, std::string *why,
                          TLopsSetAside *aside, std::string *found)
{
    lops.clear();
    TLopsSetAside local;
    TLopsSetAside &kept = aside ? *aside : local;
    kept = TLopsSetAside();
    std::string bytes;
    if (const int err = TryReadFileBytes(path, bytes)) {
        if (err == ENOENT)
            return TLopFileState::Missing;
        if (why)
            *why = FileErrorText(err);
        return TLopFileState::Unreadable;
    }
    if (found)
        *found = bytes;
    TLopFileReading read = ReadLopFileBytes(bytes);
    kept = read.Aside;
    if (read.Refused)
        return RefuseWholeFile(path, bytes, lops, kept);
    lops = std::move(read.Lops);
    if (!read.NotLoaded.empty())
        KeepAside(path, read.NotLoaded, kept);
    return kept.Extra > 0 ? TLopFileState::TooMany : TLopFileState::Loaded;
}

void StoreLopFile(const std::string &path, const std::vector<TRetaDeAltura> &lops)
{
    AtomicSave(path, EncodeRetaDeAlturaList(lops));
}

std::string DamagedLopFileMessage(const std::string &keptIn)
{
    return "File LOPS.LST is corrupted\n\rLOPs list reset\nIt is kept in " + keptIn + ".";
}

std::string UnreadableLopFileMessage(const std::string &why)
{
    return "File LOPS.LST cannot be read (" + why +
           ").\nThe saved LOPs are not shown, and the file is left as it is: LOPs saved now are not stored at exit.";
}

std::string DamagedLopFileNotKeptMessage(const std::string &why)
{
    return "File LOPS.LST is corrupted, and it cannot be kept aside (" + why +
           ").\nThe saved LOPs are not shown, and the file is left as it is: LOPs saved now are not stored at exit.";
}

std::string SetAsideLopsMessage(const TLopsSetAside &aside)
{
    const int n = aside.Refused + aside.Extra, cut = aside.TailBytes;
    std::string text;
    if (n > 0) {
        text = Count(n, "record", "records") + " of LOPS.LST " + (n == 1 ? "is" : "are") + " not loaded: ";
        if (aside.Extra == 0)
            text += n == 1 ? "it cannot be a LOP." : "they cannot be LOPs.";
        else if (aside.Refused == 0)
            text += std::string(n == 1 ? "it comes" : "they come") + " after the first " + IntToStr(MaxLops) +
                    " LOPs.";
        else
            text += IntToStr(aside.Refused) + " cannot be " + (aside.Refused == 1 ? "a LOP" : "LOPs") +
                    " and " + IntToStr(aside.Extra) + (aside.Extra == 1 ? " comes" : " come") +
                    " after the first " + IntToStr(MaxLops) + " LOPs.";
    }
    if (cut > 0) {
        const std::string last = cut == 1 ? "The last byte" : "The last " + Count(cut, "byte", "bytes");
        text += n > 0 ? " " + last + " of the file " + (cut == 1 ? "is" : "are") + " not loaded either: "
                      : last + " of LOPS.LST " + (cut == 1 ? "is" : "are") + " not loaded: ";
        text += cut == 1 ? "it is not a whole record." : "they are not a whole record.";
    }
    if (const int u = aside.Unproven; u > 0)
        text += std::string(" The ") + (u == 1 ? "LOP" : Count(u, "LOP", "LOPs")) + " before " +
                (cut == 1 ? "it " : "them ") + (u == 1 ? "is" : "are") + " not loaded either: " +
                (u == 1 ? "it was" : "they were") +
                " not calculated by the program, so nothing shows that the file is whole up to there.";
    const bool one = aside.Unproven == 0 && ((n == 1 && cut == 0) || (n == 0 && cut == 1)); // "It", else "They"
    if (aside.Failure.empty() && aside.WholeFile)
        return text + "\nLOPS.LST as it was found is kept in " + aside.File + ".";
    if (aside.Failure.empty())
        return text + "\n" + (one ? "It is" : "They are") + " kept in " + aside.File + ".";
    return text + "\n" + (one ? "It" : "They") + " cannot be kept aside (" + aside.Failure +
           "), so LOPS.LST is left as it is: LOPs saved now are not stored at exit.";
}

std::string LopListText(const std::vector<TRetaDeAltura> &lops)
{
    std::string text = LOPListHeader;
    text += '\n';
    for (const auto &r : lops) {
        const std::string line = LOPToLine(r);
        if (line == LOPToLineError)
            throw Error(LOPToLineError);
        if (line.empty())
            continue;
        text += line;
        text += '\n';
    }
    return text;
}

namespace {

// A line a list may hold besides its LOPs: the header, or one left blank.
bool IsLopListFrame(const std::string &line)
{
    return line == LOPListHeader || line.find_first_not_of(" \t") == std::string::npos;
}

} // namespace

TLopListRead ReadLopList(const std::string &path, int room)
{
    TLopListRead out;
    for (const std::string &line : ReadTextFileLines(path)) {
        TRetaDeAltura r;
        if (!LineToLOP(line, r)) {
            out.Skipped += IsLopListFrame(line) ? 0 : 1;
            continue;
        }
        if (int(out.Lops.size()) >= room) {
            out.TooMany = true;
            break;
        }
        out.Lops.push_back(r);
    }
    return out;
}

std::string SkippedLopLinesMessage(int skipped, const std::string &fileName)
{
    return Count(skipped, "line", "lines") + " of " + fileName + (skipped == 1 ? " is not a LOP" : " are not LOPs") +
           " and " + (skipped == 1 ? "was" : "were") + " skipped.";
}

std::string EventTimeLine(const std::string &label, int kind, double hours)
{
    // The day is that of the time as shown: 23:59:40 is 24:00 to the minute,
    // that is 0:00 of the next day.
    const TTimeOfDay t = RoundedTimeOfDay(hours, kind == 1 ? 1 : 60);
    const std::string note = t.Days < 0 ? ",day before" : t.Days > 0 ? ",next day" : "";
    return label + (kind == 1 ? HoursToHMS(t.Hours) : HoursToHM(t.Hours)) + "GMT" + note;
}

namespace {

void AddEventTime(std::vector<std::string> &lines, const std::string &label, int kind, double hours)
{
    if (!std::isnan(hours))
        lines.push_back(EventTimeLine(label, kind, hours));
}

bool IsFirstPointOfAries(const TAstro &body)
{
    return dynamic_cast<const TPtoVernal *>(&body) != nullptr;
}

} // namespace

std::vector<std::string> RiseTransitSetLines(TAstro &body, double day, double month, double year,
                                             double latitude, double longitude)
{
    if (AtPole(latitude)) // the first point of Aries has no such lines anywhere
        return IsFirstPointOfAries(body) ? std::vector<std::string>{}
                                         : std::vector<std::string>{EventsUndefinedAtPole};
    const TRiseTransitSet r = body.CalcRiseTransitSet(day, month, year, latitude, longitude, body.h0);
    std::vector<std::string> lines;
    switch (r.Status) {
    case RiseSetNormal:
        AddEventTime(lines, "Rise:", 1, r.Rise);
        AddEventTime(lines, "Merid.:", 1, r.Transit);
        AddEventTime(lines, "Set   :", 1, r.Set);
        break;
    case RiseSetAlwaysBelow:
        lines.push_back("Body always below horizon");
        break;
    case RiseSetAlwaysAbove:
        lines.push_back("Body always above horizon");
        AddEventTime(lines, "Merid.:", 1, r.Transit);
        break;
    default:
        break;
    }
    return lines;
}

std::vector<std::string> CivilTwilightLines(TAstro &body, double day, double month, double year,
                                            double latitude, double longitude)
{
    if (AtPole(latitude))
        return {TwilightUndefinedAtPole};
    const TCivilTwilight t = CalcCivilTwilight(body, day, month, year, latitude, longitude);
    std::vector<std::string> lines;
    if (t.Found) {
        AddEventTime(lines, "morning civil twilight:", 2, t.Morning);
        AddEventTime(lines, "evening civil twilight:", 2, t.Evening);
    }
    return lines;
}

bool WithinAsShown(double angle, double low, double high)
{
    if (angle >= low && angle <= high)
        return true;
    if (!std::isfinite(angle))
        return false;
    const std::string shown = AngleToStrDM1(angle, " -");
    return shown == AngleToStrDM1(low, " -") || shown == AngleToStrDM1(high, " -");
}

TMeridianPosition MeridianPassagePosition(double ho, double dec, double h, double e)
{
    TMeridianPosition p;
    const double z = 90.0 - ho;
    p.LatSunNorth = dec - z;
    p.LatSunSouth = dec + z;
    p.SunNorthOnGlobe = WithinAsShown(p.LatSunNorth, -90.0, 90.0);
    p.SunSouthOnGlobe = WithinAsShown(p.LatSunSouth, -90.0, 90.0);
    p.Lon = WrapLongitude((h - 12.0) * 15.0 + e); // near midnight GMT it runs past 180
    return p;
}

} // namespace bsv
