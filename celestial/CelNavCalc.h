#pragma once
// The celestial window's computations that need no window: the dip from the
// height of eye, the fix from the saved lines of position with its report,
// the saved-LOP file "LOPS.LST", the event-time report lines and the position
// from the Sun's meridian passage.
#include "astro/Astros.h"
#include "astro/NavCalc.h"
#include "chart/LopOverlay.h"

#include <string>
#include <string_view>
#include <vector>

namespace bsv {

// Room in the saved-LOP table.
constexpr int MaxLops = 20;
// "Too many LOPs. Max=20"
std::string TooManyLopsMessage();
// "LOP <number>: its assumed position is on a pole; transport it off the pole to use it"
std::string LopOnPoleMessage(int number);

// Units of the dip input, as the items of the unit drop-down.
enum TDipUnit { duMeters = 0, duFeet = 1, duMinutes = 2 };
// Dip correction in degrees: -0.97 sqrt(height in feet) / 60 for a height of
// eye (metres are converted to feet), or the typed minutes / 60 with their
// sign. A negative height of eye throws MathError.
double DipCorrectionFor(double value, int unit);

// The fix: every pair (i < j) that crosses, weighted by the sine of its
// crossing angle.
struct TFixResult {
    std::vector<TLOPCrossing> Crossings; // in the order [1,2], [1,3], ... [2,3], ...
    double Lat = 0, Lon = 0;
    std::vector<std::string> Report;     // the memo's lines
    std::string LatText, LonText;        // "Lat: ..." and "Lon: ...", at most 30 characters
};
// Throws Error("Need at least 2 LOPs to calculate the AP") for fewer than two
// LOPs, LopOnPoleMessage for the first LOP whose assumed position is on a
// pole, and Error("No crossing Found") when no pair crosses or every
// crossing has weight 0 (same azimuths).
TFixResult CalcFix(const std::vector<TRetaDeAltura> &lops);

// ---- "LOPS.LST" ----
enum class TLopFileState { Loaded, Missing, TooMany, Damaged, Unreadable };
// What a load did not put in the table, and where it went.
struct TLopsSetAside {
    int Refused = 0;        // records that cannot be LOPs
    int Extra = 0;          // LOPs after the first MaxLops
    int TailBytes = 0;      // bytes after the last whole record: a record cut short
    int Unproven = 0;       // LOPs not calculated between the last one that is and the cut (see LoadLopFile)
    bool WholeFile = false; // the copy is the whole file as found, not only what is not loaded
    std::string File;       // the copy kept beside the file (SaveAside), "" when none was made
    std::string Failure;    // why that copy could not be made, "" when it was or none was needed
};
// Reads the records of path into lops (emptied first), each whole record on
// its own (DecodeRetaDeAlturaRecords: laid out as written, a sight, and a
// calculated LOP in step with itself). Missing: no file, the table stays
// empty. Loaded: every good record up to MaxLops is loaded; TooMany: more
// than MaxLops good records, the first MaxLops are. Records that are not
// loaded and the part of a record the file ends in are copied together, in
// file order, to a file beside path (see SaveAside) and counted in aside.
// A file that ends in part of a record loads only when the damage is
// plainly at its end: each whole record, and the part it ends in as far as
// it goes, RetaDeAlturaLaidOutAsWritten, and the last calculated LOP passes
// every check, which shows the records up to it in step; the LOPs not
// calculated after it go aside with the part (aside->Unproven). The LOPs as
// stored again followed by the copy give the file back, else the copy is
// the whole file (aside->WholeFile), as when a record not loaded comes
// before one that is.
// Damaged: a file that ends in part of a record and does not load: the
// table stays empty and the copy is the whole file, which is removed unless
// a save may not replace it (AtomicSaveMayReplace). A copy never replaces
// an earlier one, and one that holds the same bytes serves again. For a
// path that is a symbolic link the copy is made, and a damaged file
// removed, beside the file the link leads to; the link stays, for the table
// to be stored through it. When the copy cannot be made, aside->Failure
// says why, and the file stays where it is: the caller must not write over
// path then. Unreadable: the file is there but cannot be opened or read
// (permissions, an input/output error); the table stays empty, the file is
// left alone and why names the system's reason. found, when given, receives
// the bytes read ("" when none were).

// What a load makes of the bytes of "LOPS.LST", the file left out (see
// LoadLopFile): the LOPs for the table and the bytes to keep aside, or
// Refused, when the file does not load and is kept aside whole.
struct TLopFileReading {
    std::vector<TRetaDeAltura> Lops;
    TLopsSetAside Aside;   // the counts and WholeFile; File and Failure stay empty
    std::string NotLoaded; // what is kept aside, "" when nothing is
    bool Refused = false;
};
TLopFileReading ReadLopFileBytes(std::string_view bytes);
TLopFileState LoadLopFile(const std::string &path, std::vector<TRetaDeAltura> &lops, std::string *why = nullptr,
                          TLopsSetAside *aside = nullptr, std::string *found = nullptr);
// Writes the records through the atomic save; throws on failure (the old file stays).
void StoreLopFile(const std::string &path, const std::vector<TRetaDeAltura> &lops);
// "File LOPS.LST is corrupted" + LF + CR + "LOPs list reset", then where the
// file is kept (keptIn): the table starts empty, yet nothing is lost.
std::string DamagedLopFileMessage(const std::string &keptIn);
// Why the saved LOPs are not shown and will not be stored in this run.
std::string UnreadableLopFileMessage(const std::string &why);
// A damaged file that could not be copied aside: the same consequence.
std::string DamagedLopFileNotKeptMessage(const std::string &why);
// How many records were not loaded, why, and whether the file ended in part
// of a record; where they are kept (or why they could not be kept, and that
// the file is then left as it is).
std::string SetAsideLopsMessage(const TLopsSetAside &aside);

// ---- LOP list files ("*.bll") ----
// The header line and one line per LOP; throws Error("Error saving LOP")
// when a record cannot be written as text.
std::string LopListText(const std::vector<TRetaDeAltura> &lops);
// The LOPs of a list file, read whole: each line LineToLOP accepts, in file
// order, at most room of them; TooMany tells that more followed. Throws
// InOutError when the file cannot be read.
// Skipped counts the lines read that are not LOPs (the header and blank
// lines aside).
struct TLopListRead {
    std::vector<TRetaDeAltura> Lops;
    bool TooMany = false;
    int Skipped = 0;
};
TLopListRead ReadLopList(const std::string &path, int room);
// "2 lines of watch.bll are not LOPs and were skipped."
std::string SkippedLopLinesMessage(int skipped, const std::string &fileName);

// ---- report lines ----
// Label + time + "GMT" + note. The time is rounded first (kind 1: to the
// second, "h:mm:ss"; kind 2: to the minute, "h:mm") and then falls in the
// day before (note ",day before"), the day itself (no note) or the next day
// (",next day"), printed as its time of that day: 24.0 is " 0:00:00" of the
// next day, and so is 23:59:59.6.
std::string EventTimeLine(const std::string &label, int kind, double hours);

// The line that takes the place of the rising, transit and setting lines,
// and of the twilight lines, at a pole.
constexpr const char *EventsUndefinedAtPole = "Rise, meridian passage and set undefined at the pole";
constexpr const char *TwilightUndefinedAtPole = "Civil twilight undefined at the pole";

// The rising, transit and setting lines of the body-data report for the GMT
// date at the place (latitude +N, longitude +W), for the body's standard
// altitude: "Rise:", "Merid.:" and "Set   :" when the body crosses it that
// day, "Body always below horizon", or "Body always above horizon" with
// "Merid.:"; nothing for the first point of Aries. An event with no time
// (none within a day of the date, near the poles) has no line. At a pole
// the one line EventsUndefinedAtPole.
std::vector<std::string> RiseTransitSetLines(TAstro &body, double day, double month, double year,
                                             double latitude, double longitude);
// The morning and evening civil twilight lines, or none when the body does
// not cross -6 degrees that day; at a pole the one line
// TwilightUndefinedAtPole.
std::vector<std::string> CivilTwilightLines(TAstro &body, double day, double month, double year,
                                            double latitude, double longitude);

// True when low <= angle <= high at the precision the reports show angles
// (AngleToStrDM1, a tenth of an arc minute): a value just outside the range
// that shows as one of its ends is held to lie on it, so that what a report
// shows never contradicts what is accepted.
bool WithinAsShown(double angle, double low, double high);

// Position from the Sun's meridian passage: the observed altitude ho, the
// declination dec, the GMT hours of the passage h and the equation of time
// e (degrees). Latitudes for the Sun north and south of the observer;
// longitude west-positive. An alternative whose latitude lies beyond a pole
// (as shown) is not on the globe: the Sun cannot have been on that side.
// At least one of the two is on the globe for any ho from 0 to 90.
struct TMeridianPosition {
    double LatSunNorth = 0, LatSunSouth = 0, Lon = 0;
    bool SunNorthOnGlobe = true, SunSouthOnGlobe = true;
};
TMeridianPosition MeridianPassagePosition(double ho, double dec, double h, double e);

} // namespace bsv
