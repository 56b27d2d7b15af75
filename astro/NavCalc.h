#pragma once
// The line-of-position record: one reduced sight. Its 419-byte form is the
// element of "LOPS.LST"; its ";"-separated text line is the element of LOP
// list files; and two of them give a crossing for the fix.
#include "astro/PACalc.h"
#include "astro/Trigonom.h"
#include "astro/strtoken.h"
#include "base/DateTime.h"
#include "base/FormatSettings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bsv {

struct TRetaDeAltura {
    bool Calculated = false;        // from the LOP calculation: drawn solid, else dotted
    std::string Astro;              // body name, at most 15 characters
    std::int32_t GMTDay = 0;
    std::int32_t GMTMonth = 0;
    std::int32_t GMTYear = 0;
    double GMTHours = 0;            // GMT time of day, hours
    TDateTime LocalDateTime = 0;
    double TimeZone = 0;            // hours, positive west
    std::int32_t WatchError = 0;    // seconds, positive when the watch is fast
    double IndexError = 0;          // arcminutes
    double Dip = 0;                 // arcminutes
    double InstrumentAltitude = 0;  // Hs, degrees
    double APLat = 0;               // assumed position, degrees +N
    double APLon = 0;               // degrees +W
    double TotalCorrection = 0;     // arcminutes
    double Dec = 0;                 // degrees
    double GHA = 0;                 // degrees
    double LHA = 0;                 // degrees
    double Hc = 0;                  // computed altitude, degrees
    std::string Comments;           // at most 255 characters
    double SemiDiameterCorr = 0;    // arcminutes, signed by limb
    bool LowerLimb = false;
    bool ArtificialHorizon = false;
    double Intercept = 0;           // nautical miles, positive towards the body
    double Zn = 0;                  // azimuth, degrees true
};

constexpr std::size_t NameMaxChars = 15;
constexpr std::size_t CommentsMaxChars = 255;

// ---- the 419-byte record --------------------------------------------------
// Little-endian integers and IEEE 754 doubles at fixed offsets, Booleans as
// one byte, strings as a length byte and their field's bytes (16 and 256 in
// all), stored in Windows-1252 when every character fits, else as UTF-8 cut
// at a character boundary to the field. Written and read field by field, so
// the layout never depends on the compiler's struct packing.
constexpr std::size_t RetaDeAlturaSize = 419;
using TRetaDeAlturaBytes = std::array<std::uint8_t, RetaDeAlturaSize>;

TRetaDeAlturaBytes EncodeRetaDeAltura(const TRetaDeAltura &r);
// False (out unspecified) for a damaged record: a length byte beyond its
// field, a double that is not finite, or values no sight can have
// (LOPIsPossible). The assumed longitude is reduced first
// (ReduceStoredLongitude).
bool DecodeRetaDeAltura(const std::uint8_t *bytes, TRetaDeAltura &out);

// Earlier builds could store an assumed longitude just past 180 (a LOP
// transported across it, -181.05 for 178 57 W). Both readers bring a
// longitude past +-180 and within +-360 into (-180, 180] before they judge
// the record; one within +-180 is kept as it is, and one beyond +-360 too,
// for LOPIsPossible to refuse.
void ReduceStoredLongitude(TRetaDeAltura &r);

// Whether a record can come from a sight: its assumed position on the globe
// (latitude within +-90, longitude within +-180), an index error and an
// instrument altitude a sextant can give (Hs is stored halved for an
// artificial horizon, so 0..90), and an intercept no longer than the
// 5400 NM between two altitudes of 0 and 90 degrees. A record that cannot
// is refused by both readers: DecodeRetaDeAltura counts it as damaged and
// LineToLOP rejects its line.
constexpr double MaxInterceptNM = 90.0 * 60.0;
bool LOPIsPossible(const TRetaDeAltura &r);

// Whether the 419 bytes are laid out as the program's writer lays a record,
// whatever the values: each flag byte 0 or 1; each string's length within
// its field and the rest of the field zero; every double finite; the GMT
// date a day of the years 1 to 9999, its hours from 0 to 24; the local
// date-time on a day of those years. Every record the program stores keeps
// to this, from a sight, a LOP list line or the LOP dialog (earlier builds'
// records too, a longitude past 180 and Windows-1252 text included), and a
// block read out of step with the records, or zeroed, almost never does.
// With size below the record's, only the fields wholly within the first
// size bytes are judged (each part of the date on its own range): whether
// the part of a record a file ends in reads as the start of one.
// Unlike LOPIsPossible it says nothing of whether the values can be a sight.
bool RetaDeAlturaLaidOutAsWritten(const std::uint8_t *bytes, std::size_t size = RetaDeAlturaSize);

// Whether a LOP the window calculated (Calculated) is still in step with
// itself as the calculation made it: Hs above 0 and Hc not below the
// horizon, as the calculation requires; its total correction the sum of the
// index error, dip and semidiameter it holds, the refraction at Hs and the
// Moon's parallax (none for other bodies); its intercept 60 (Hs + total
// correction - Hc); its azimuth the body's direction from Dec, LHA and Hc
// seen from the AP's latitude or, for a LOP transported since, from the
// latitude Hc was computed at; its LHA GHA - APLon and its Hc the altitude
// seen from the AP, unless the comments note a transport
// (LopTransportedNote). A value an earlier build's LOP dialog took
// over as typed (not zero, a short decimal) passes in place of an
// intercept or azimuth out of step. A record whose end is lost, shifted or
// zeroed fails. A LOP that was not calculated (read from a LOP list line,
// or whose intercept or azimuth the user typed) carries no such check and
// passes, unless it holds a calculation's values all in step to the digit,
// which only a calculated LOP that lost its flag shows. Not checked: the
// AP of a LOP whose comments note a transport, the GHA and Dec themselves,
// times, name and comments. The values must be finite (a record DecodeRetaDeAltura read).
bool RetaDeAlturaInStep(const TRetaDeAltura &r);
// How the LOP dialog's note of a transport in the comments begins.
constexpr const char *LopTransportedNote = "LOP transported ";

// Records back to back, as "LOPS.LST" holds them.
std::string EncodeRetaDeAlturaList(const std::vector<TRetaDeAltura> &lops);
// Each whole record read on its own, in order: the LOP it holds, or nothing
// when that record is damaged: not laid out as written
// (RetaDeAlturaLaidOutAsWritten), not a sight (DecodeRetaDeAltura) or out of
// step (RetaDeAlturaInStep). One damaged record costs only itself. Bytes
// after the last whole record are not read.
std::vector<std::optional<TRetaDeAltura>> DecodeRetaDeAlturaRecords(std::string_view bytes);
// All or nothing: false when the size is not a whole number of records or a
// record is damaged; out then holds the records before the damage.
bool DecodeRetaDeAlturaList(std::string_view bytes, std::vector<TRetaDeAltura> &out);

// ---- the text line ----------------------------------------------------------

// Nineteen ";"-separated fields (see LineToLOP); dates with the short date
// and long time formats of fs. A ";" in the name or comments is written as
// "," and each line break as " / ", so the line always reads back. Returns
// "Error saving LOP" when a field cannot be converted (an impossible date, a
// value that is not finite).
std::string LOPToLine(const TRetaDeAltura &r, const FormatSettings &fs = AppFormat());
extern const char *const LOPToLineError; // "Error saving LOP"

// Parses a line written by LOPToLine into a fresh record (the computed,
// lower-limb and artificial-horizon flags false). False when a field is
// missing or fails to convert, or the values cannot come from a sight
// (LOPIsPossible); fields beyond the nineteenth are ignored.
bool LineToLOP(std::string_view line, TRetaDeAltura &r, const FormatSettings &fs = AppFormat());

// The header line of LOP list files.
extern const char *const LOPListHeader;

// ---- crossing ---------------------------------------------------------------

// True when the LOP's assumed position is on a pole: there its intercept
// point has no longitude, and the LOP no line to cross another with.
bool LOPAPOnPole(const TRetaDeAltura &r);

// Angle between the two LOPs, degrees 0..90 (from their azimuths).
double LOPCrossingAngle(const TRetaDeAltura &a, const TRetaDeAltura &b);

// Crossing of the two LOPs, as straight lines in latitude and longitude
// near their assumed positions, with longitudes counted from A's assumed
// position (so assumed positions on either side of 180 lie side by side);
// the longitude comes back in (-180, 180]. False (outputs untouched) when
// they are parallel to within rounding, or when the lines would meet only
// beyond a pole (a latitude past +-90). Throws MathError for an assumed position at
// latitude +-90, where the intercept point has no longitude.
bool IntersectLOPs(const TRetaDeAltura &a, const TRetaDeAltura &b, double &lat, double &lon);

} // namespace bsv
