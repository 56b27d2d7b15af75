#include "astro/NavCalc.h"

#include "astro/AAPHYS.h"
#include "astro/Sextante.h"
#include "base/Errors.h"
#include "base/MathUtil.h"
#include "base/NumText.h"
#include "base/TextCodec.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <utility>

namespace bsv {

const char *const LOPToLineError = "Error saving LOP";
const char *const LOPListHeader =
    "Object;GMT Date;Local Date;Time Zone;Watch Error;IE;Dip;H inst;AP Lat;AP Lon;"
    "Total Corr.;Decl;GHA;LHA;H.calc;Semi-diameter;Intercept;Azimuth";

// ---- the 419-byte record --------------------------------------------------

namespace {

// Offsets of the stored form.
enum : std::size_t {
    OffCalculated = 0,
    OffAstro = 1, // 1 + 15
    OffGMTDay = 17,
    OffGMTMonth = 21,
    OffGMTYear = 25,
    OffGMTHours = 29,
    OffLocalDateTime = 37,
    OffTimeZone = 45,
    OffWatchError = 53,
    OffIndexError = 57,
    OffDip = 65,
    OffInstrumentAltitude = 73,
    OffAPLat = 81,
    OffAPLon = 89,
    OffTotalCorrection = 97,
    OffDec = 105,
    OffGHA = 113,
    OffLHA = 121,
    OffHc = 129,
    OffComments = 137, // 1 + 255
    OffSemiDiameterCorr = 393,
    OffLowerLimb = 401,
    OffArtificialHorizon = 402,
    OffIntercept = 403,
    OffZn = 411,
};
static_assert(OffZn + 8 == RetaDeAlturaSize);

class Writer {
public:
    explicit Writer(TRetaDeAlturaBytes &b) : m_b(b) { m_b.fill(0); }
    void u8(std::size_t off, bool v) { m_b[off] = v ? 1 : 0; }
    void i32(std::size_t off, std::int32_t v) { u64(off, static_cast<std::uint32_t>(v), 4); }
    void f64(std::size_t off, double v) { u64(off, std::bit_cast<std::uint64_t>(v), 8); }
    // By the file text rule (Windows-1252 when every character fits and
    // reads back so, else UTF-8, with a byte-order mark before a text that
    // begins with U+FEFF, for the reader takes one away), UTF-8 cut at a
    // character boundary; the rest of the field stays zero.
    void str(std::size_t off, std::size_t maxChars, const std::string &s)
    {
        const std::string text = Utf8Left(s, maxChars);
        std::string bytes = EncodeFileText(text);
        // Where the mark leaves no room for the whole text, the invisible
        // U+FEFF goes rather than the text's end.
        if (bytes.size() > maxChars && text.starts_with(ByteOrderMark))
            bytes = EncodeFileText(std::string_view(text).substr(ByteOrderMark.size()));
        if (bytes.size() > maxChars)
            bytes = Utf8CutBytes(bytes, maxChars); // only UTF-8 is longer than its characters
        m_b[off] = static_cast<std::uint8_t>(bytes.size());
        for (std::size_t i = 0; i < bytes.size(); ++i)
            m_b[off + 1 + i] = static_cast<std::uint8_t>(bytes[i]);
    }

private:
    void u64(std::size_t off, std::uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            m_b[off + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    TRetaDeAlturaBytes &m_b;
};

class Reader {
public:
    explicit Reader(const std::uint8_t *b) : m_b(b) {}
    bool damaged = false;
    bool u8(std::size_t off) const { return m_b[off] != 0; }
    std::int32_t i32(std::size_t off) const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(u64(off, 4))); }
    double f64(std::size_t off)
    {
        const double v = std::bit_cast<double>(u64(off, 8));
        if (!std::isfinite(v))
            damaged = true;
        return v;
    }
    // Each field is decoded on its own by the file text rule, as the writer
    // encoded it: a leading byte-order mark is skipped, then UTF-8 when
    // valid, else Windows-1252.
    std::string str(std::size_t off, std::size_t maxBytes)
    {
        const std::size_t len = m_b[off];
        if (len > maxBytes) {
            damaged = true;
            return {};
        }
        return DecodeFileText(std::string_view(reinterpret_cast<const char *>(m_b + off + 1), len));
    }

private:
    std::uint64_t u64(std::size_t off, int n) const
    {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= static_cast<std::uint64_t>(m_b[off + static_cast<std::size_t>(i)]) << (8 * i);
        return v;
    }
    const std::uint8_t *m_b;
};

} // namespace

void ReduceStoredLongitude(TRetaDeAltura &r)
{
    const double d = std::fabs(r.APLon); // NaN fails both tests
    if (d > 180.0 && d <= 360.0)
        r.APLon = WrapLongitude(r.APLon);
}

bool LOPIsPossible(const TRetaDeAltura &r)
{
    auto within = [](double v, double limit) { return std::fabs(v) <= limit; }; // false for NaN
    return within(r.APLat, 90.0) && within(r.APLon, 180.0) && within(r.IndexError, MaxIndexErrorMinutes) &&
           r.InstrumentAltitude >= 0 && r.InstrumentAltitude <= MaxAltitude && within(r.Intercept, MaxInterceptNM);
}

namespace {

// The unused bytes of a string field after its length byte are zero.
bool stringLaidOut(const std::uint8_t *b, std::size_t off, std::size_t maxBytes)
{
    const std::size_t len = b[off];
    if (len > maxBytes)
        return false;
    for (std::size_t i = off + 1 + len; i <= off + maxBytes; ++i)
        if (b[i] != 0)
            return false;
    return true;
}

} // namespace

namespace {

// A field at off, width bytes wide, lies wholly within the record's first
// size bytes.
bool within(std::size_t off, std::size_t width, std::size_t size) { return off + width <= size; }

} // namespace

bool RetaDeAlturaLaidOutAsWritten(const std::uint8_t *bytes, std::size_t size)
{
    size = std::min(size, RetaDeAlturaSize);
    for (std::size_t off : {OffCalculated, OffLowerLimb, OffArtificialHorizon})
        if (within(off, 1, size) && bytes[off] > 1)
            return false;
    using Field = std::pair<std::size_t, std::size_t>; // offset, characters
    for (auto [off, chars] : {Field{OffAstro, NameMaxChars}, Field{OffComments, CommentsMaxChars}})
        if (within(off, 1 + chars, size) && !stringLaidOut(bytes, off, chars))
            return false;
    Reader rd(bytes);
    for (std::size_t off : {OffGMTHours, OffLocalDateTime, OffTimeZone, OffIndexError, OffDip,
                            OffInstrumentAltitude, OffAPLat, OffAPLon, OffTotalCorrection, OffDec, OffGHA, OffLHA,
                            OffHc, OffSemiDiameterCorr, OffIntercept, OffZn})
        if (within(off, 8, size))
            rd.f64(off);
    if (rd.damaged)
        return false;
    // The GMT date: each part in its range, and together a day of the years
    // 1 to 9999; its hours from 0 to 24.
    const auto part = [&](std::size_t off, int low, int high) {
        if (!within(off, 4, size))
            return true;
        const int v = rd.i32(off);
        return v >= low && v <= high;
    };
    if (!part(OffGMTDay, 1, 31) || !part(OffGMTMonth, 1, 12) || !part(OffGMTYear, 1, 9999))
        return false;
    if (within(OffGMTYear, 4, size) && !IsValidDate(rd.i32(OffGMTYear), rd.i32(OffGMTMonth), rd.i32(OffGMTDay)))
        return false;
    if (within(OffGMTHours, 8, size)) {
        const double hours = rd.f64(OffGMTHours);
        if (!(hours >= 0 && hours <= 24))
            return false;
    }
    // The local date-time's day (its whole days, toward zero: before
    // 30/12/1899 the time of day counts away from zero, so 06:00 of 1/1/1 is
    // -693593.25) is one of the years 1 to 9999, those a date edit or a LOP
    // list line gives.
    if (within(OffLocalDateTime, 8, size)) {
        const double day = DateOf(rd.f64(OffLocalDateTime));
        if (!(day >= EncodeDate(1, 1, 1) && day <= EncodeDate(9999, 12, 31)))
            return false;
    }
    return true;
}

// ---- a calculated LOP in step with itself -------------------------------

namespace {

// The calculation's own arithmetic, in every build, leaves its values in
// step to about 1e-12; a byte lost, gained or zeroed moves a double by far
// more.
constexpr double InterceptStepNM = 1e-6;
constexpr double DirectionStep = 1e-8; // on a component of a unit vector: some 6e-7 degrees
constexpr double CorrectionStep = 1e-6; // arcminutes
constexpr double APStepDegrees = 1e-9;  // LHA against GHA - APLon: some 6e-8 NM
constexpr double AltitudeSineStep = 1e-10; // sin Hc against the altitude from the AP

// Intercept = 60 (Ho - Hc), Ho = Hs + the total correction: it holds
// wherever the AP is, also after a transport.
bool InterceptInStep(const TRetaDeAltura &r)
{
    const double intercept = 60.0 * (r.InstrumentAltitude - r.Hc) + r.TotalCorrection;
    return std::fabs(r.Intercept - intercept) <= InterceptStepNM;
}

// The body's direction seen from latitude lat, as its horizontal
// components cos Hc (sin Zn, cos Zn): east -cos Dec sin LHA, north
// sin Dec cos lat - cos Dec cos LHA sin lat. Components, not the angle Zn,
// so that near the zenith, where Zn swings, the check stays well posed.
bool NorthInStep(const TRetaDeAltura &r, double lat)
{
    const double north = SinD(r.Dec) * CosD(lat) - CosD(r.Dec) * CosD(r.LHA) * SinD(lat);
    return std::fabs(CosD(r.Hc) * CosD(r.Zn) - north) <= DirectionStep;
}

// The azimuth follows from Dec, LHA and Hc and the latitude the sight was
// reduced from: the AP's latitude, or, for a LOP transported since (its
// LHA, Hc and Zn stay those of its first AP), one of the latitudes phi
// with sin Hc = sin phi sin Dec + cos phi cos Dec cos LHA, that is
// R cos(phi - alpha) with R and alpha from (sin Dec, cos Dec cos LHA).
bool AzimuthInStep(const TRetaDeAltura &r)
{
    const double cosHc = CosD(r.Hc);
    if (std::fabs(cosHc * SinD(r.Zn) + CosD(r.Dec) * SinD(r.LHA)) > DirectionStep)
        return false;
    if (NorthInStep(r, r.APLat))
        return true;
    const double a = SinD(r.Dec), b = CosD(r.Dec) * CosD(r.LHA), radius = std::hypot(a, b);
    if (radius == 0)
        return false;
    const double c = SinD(r.Hc) / radius;
    if (!(std::fabs(c) <= 1.0 + 1e-12))
        return false;
    const double alpha = RadToDeg(std::atan2(a, b)), spread = ArcCosD(c);
    for (double lat : {alpha + spread, alpha - spread})
        if (std::fabs(lat) <= 90.0 + 1e-9 && NorthInStep(r, lat))
            return true;
    return false;
}

// The Moon's horizontal parallax (arcminutes) at the distance its
// semidiameter sd (arcminutes) gives, as the Moon's place computes both
// (MoonApparent, MoonSemiDiameterArcsec).
double MoonParallaxForSemiDiameter(double sd)
{
    const double distanceKm = MoonSemiDiameterArcsecKm / (std::fabs(sd) * 60.0);
    return RadToDeg(std::asin(EarthRadiusKm / distanceKm)) * 60.0; // NaN, and no match, for a damaged sd
}

// The total correction is the sum of its parts as the correction made it
// (TotalAltitudeCorrection): the index error, the dip and the semidiameter
// as stored, Bennett's refraction at Hs, and the parallax, which the record
// does not hold: 0 for every body but the Moon, whose horizontal parallax
// follows from its semidiameter; with an artificial horizon, which leaves
// the semidiameter and the dip at 0, only its range (53' to 62') is known.
// The semidiameter is added for a lower limb and taken off for an upper one.
bool CorrectionInStep(const TRetaDeAltura &r)
{
    if (r.ArtificialHorizon && (r.SemiDiameterCorr != 0 || r.Dip != 0))
        return false;
    if (r.LowerLimb ? r.SemiDiameterCorr < 0 : r.SemiDiameterCorr > 0)
        return false;
    const double h = r.InstrumentAltitude;
    const double parallax =
        r.TotalCorrection - r.IndexError - r.Dip - r.SemiDiameterCorr - RefractionCorrection(h);
    if (std::fabs(parallax) <= CorrectionStep)
        return true;
    if (r.ArtificialHorizon) {
        const double horizontal = parallax / CosD(h);
        return horizontal >= 53.0 && horizontal <= 62.0;
    }
    return r.SemiDiameterCorr != 0 &&
           std::fabs(parallax - MoonParallaxForSemiDiameter(r.SemiDiameterCorr) * CosD(h)) <= CorrectionStep;
}

// The AP a LOP was reduced from: its LHA is GHA - APLon, and its Hc the
// altitude seen from APLat (sin Hc = sin APLat sin Dec + cos APLat cos Dec
// cos LHA, which the azimuth, maybe typed, does not enter). A transport
// moves the AP and keeps the rest, and the LOP dialog notes each transport
// in the comments: the AP of a LOP that holds such a note is not judged.
bool APInStep(const TRetaDeAltura &r)
{
    if (r.Comments.find(LopTransportedNote) != std::string::npos)
        return true;
    const double lhaStep = std::remainder(r.GHA - r.APLon - r.LHA, 360.0);
    const double sinHc = SinD(r.APLat) * SinD(r.Dec) + CosD(r.APLat) * CosD(r.Dec) * CosD(r.LHA);
    return std::fabs(lhaStep) <= APStepDegrees && std::fabs(SinD(r.Hc) - sinHc) <= AltitudeSineStep;
}

// A value an earlier build took over from the LOP dialog as the user typed
// it (the dialog shows "%3.0f" and "%4.1f"): not zero, within limit, and
// its shortest decimal form has at most 6 significant digits, 3 of them
// after the point. A double read out of step or zeroed almost never does.
bool ReadsAsTyped(double v, double limit)
{
    if (v == 0 || !(std::fabs(v) <= limit))
        return false;
    char text[400];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, std::fabs(v), std::chars_format::fixed);
    if (ec != std::errc())
        return false;
    const std::string_view s(text, std::size_t(end - text));
    const std::size_t point = s.find('.');
    const std::size_t decimals = point == std::string_view::npos ? 0 : s.size() - point - 1;
    const std::size_t first = s.find_first_not_of("0.");
    if (first == std::string_view::npos)
        return false;
    std::size_t significant = 0;
    for (std::size_t i = first; i < s.size(); ++i)
        significant += s[i] != '.';
    return decimals <= 3 && significant <= 6;
}

} // namespace

bool RetaDeAlturaInStep(const TRetaDeAltura &r)
{
    // The calculation refuses a sextant altitude of 0 and a body below the
    // horizon (Hc from sin Hc >= 0): a record of zeros is no calculated LOP.
    const bool calculable = r.InstrumentAltitude > 0 && r.Hc >= -1e-9 && CorrectionInStep(r);
    if (r.Calculated)
        return calculable && APInStep(r) && (InterceptInStep(r) || ReadsAsTyped(r.Intercept, MaxInterceptNM)) &&
               (AzimuthInStep(r) || ReadsAsTyped(r.Zn, 360.0));
    // No LOP the program marks as not calculated holds a calculation's
    // intercept and azimuth to the digit: a LOP list line rounds them, and
    // the LOP dialog clears the flag only as it takes over a typed value.
    // One that does is a calculated LOP whose first bytes were zeroed (its
    // flag, with its name or not).
    return !(calculable && InterceptInStep(r) && AzimuthInStep(r));
}

TRetaDeAlturaBytes EncodeRetaDeAltura(const TRetaDeAltura &r)
{
    TRetaDeAlturaBytes b;
    Writer w(b);
    w.u8(OffCalculated, r.Calculated);
    w.str(OffAstro, NameMaxChars, r.Astro);
    w.i32(OffGMTDay, r.GMTDay);
    w.i32(OffGMTMonth, r.GMTMonth);
    w.i32(OffGMTYear, r.GMTYear);
    w.f64(OffGMTHours, r.GMTHours);
    w.f64(OffLocalDateTime, r.LocalDateTime);
    w.f64(OffTimeZone, r.TimeZone);
    w.i32(OffWatchError, r.WatchError);
    w.f64(OffIndexError, r.IndexError);
    w.f64(OffDip, r.Dip);
    w.f64(OffInstrumentAltitude, r.InstrumentAltitude);
    w.f64(OffAPLat, r.APLat);
    w.f64(OffAPLon, r.APLon);
    w.f64(OffTotalCorrection, r.TotalCorrection);
    w.f64(OffDec, r.Dec);
    w.f64(OffGHA, r.GHA);
    w.f64(OffLHA, r.LHA);
    w.f64(OffHc, r.Hc);
    w.str(OffComments, CommentsMaxChars, r.Comments);
    w.f64(OffSemiDiameterCorr, r.SemiDiameterCorr);
    w.u8(OffLowerLimb, r.LowerLimb);
    w.u8(OffArtificialHorizon, r.ArtificialHorizon);
    w.f64(OffIntercept, r.Intercept);
    w.f64(OffZn, r.Zn);
    return b;
}

bool DecodeRetaDeAltura(const std::uint8_t *bytes, TRetaDeAltura &out)
{
    Reader rd(bytes);
    TRetaDeAltura r;
    r.Calculated = rd.u8(OffCalculated);
    r.Astro = rd.str(OffAstro, NameMaxChars);
    r.GMTDay = rd.i32(OffGMTDay);
    r.GMTMonth = rd.i32(OffGMTMonth);
    r.GMTYear = rd.i32(OffGMTYear);
    r.GMTHours = rd.f64(OffGMTHours);
    r.LocalDateTime = rd.f64(OffLocalDateTime);
    r.TimeZone = rd.f64(OffTimeZone);
    r.WatchError = rd.i32(OffWatchError);
    r.IndexError = rd.f64(OffIndexError);
    r.Dip = rd.f64(OffDip);
    r.InstrumentAltitude = rd.f64(OffInstrumentAltitude);
    r.APLat = rd.f64(OffAPLat);
    r.APLon = rd.f64(OffAPLon);
    r.TotalCorrection = rd.f64(OffTotalCorrection);
    r.Dec = rd.f64(OffDec);
    r.GHA = rd.f64(OffGHA);
    r.LHA = rd.f64(OffLHA);
    r.Hc = rd.f64(OffHc);
    r.Comments = rd.str(OffComments, CommentsMaxChars);
    r.SemiDiameterCorr = rd.f64(OffSemiDiameterCorr);
    r.LowerLimb = rd.u8(OffLowerLimb);
    r.ArtificialHorizon = rd.u8(OffArtificialHorizon);
    r.Intercept = rd.f64(OffIntercept);
    r.Zn = rd.f64(OffZn);
    ReduceStoredLongitude(r);
    if (rd.damaged || !LOPIsPossible(r))
        return false;
    out = std::move(r);
    return true;
}

std::string EncodeRetaDeAlturaList(const std::vector<TRetaDeAltura> &lops)
{
    std::string s;
    s.reserve(lops.size() * RetaDeAlturaSize);
    for (const auto &r : lops) {
        const auto b = EncodeRetaDeAltura(r);
        s.append(reinterpret_cast<const char *>(b.data()), b.size());
    }
    return s;
}

std::vector<std::optional<TRetaDeAltura>> DecodeRetaDeAlturaRecords(std::string_view bytes)
{
    const auto *p = reinterpret_cast<const std::uint8_t *>(bytes.data());
    const std::size_t whole = bytes.size() / RetaDeAlturaSize;
    std::vector<std::optional<TRetaDeAltura>> records(whole);
    for (std::size_t i = 0; i < whole; ++i) {
        const std::uint8_t *record = p + i * RetaDeAlturaSize;
        TRetaDeAltura r;
        if (RetaDeAlturaLaidOutAsWritten(record) && DecodeRetaDeAltura(record, r) && RetaDeAlturaInStep(r))
            records[i] = std::move(r);
    }
    return records;
}

bool DecodeRetaDeAlturaList(std::string_view bytes, std::vector<TRetaDeAltura> &out)
{
    out.clear();
    for (auto &r : DecodeRetaDeAlturaRecords(bytes)) {
        if (!r)
            return false;
        out.push_back(std::move(*r));
    }
    return bytes.size() % RetaDeAlturaSize == 0;
}

// ---- the text line ----------------------------------------------------------

namespace {

// A ";" would shift or cut the fields and a line break would split the
// line, so neither may reach the file inside a text field.
std::string lineSafe(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == ';') {
            out += ',';
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
            out += " / ";
        } else {
            out += c;
        }
    }
    return out;
}

std::string fixed(double v, int decimals, int width)
{
    CheckFinite(v);
    return FormatFixed(v, decimals, width);
}

} // namespace

std::string LOPToLine(const TRetaDeAltura &r, const FormatSettings &fs)
{
    try {
        const TDateTime gmt = ComposeDateTime(EncodeDate(r.GMTYear, r.GMTMonth, r.GMTDay), CheckFinite(r.GMTHours) / 24.0);
        CheckFinite(r.LocalDateTime);
        const std::string sep = ";";
        return Utf8Left(lineSafe(r.Astro), NameMaxChars) + sep
               + DateTimeToStr(gmt, fs) + sep
               + DateTimeToStr(r.LocalDateTime, fs) + sep
               + fixed(r.TimeZone, 1, 5) + sep
               + IntToStr(r.WatchError) + sep
               + fixed(r.IndexError, 1, 5) + sep
               + fixed(r.Dip, 1, 5) + sep
               + fixed(r.InstrumentAltitude, 5, 12) + sep
               + fixed(r.APLat, 5, 12) + sep
               + fixed(r.APLon, 5, 12) + sep
               + fixed(r.TotalCorrection, 1, 5) + sep
               + fixed(r.Dec, 5, 12) + sep
               + fixed(r.GHA, 5, 12) + sep
               + fixed(r.LHA, 5, 12) + sep
               + fixed(r.Hc, 5, 12) + sep
               + fixed(r.SemiDiameterCorr, 1, 5) + sep
               + fixed(r.Intercept, 1, 5) + sep
               + fixed(r.Zn, 1, 5) + sep
               + Utf8Left(lineSafe(r.Comments), CommentsMaxChars);
    } catch (const Error &) {
        return LOPToLineError;
    }
}

bool LineToLOP(std::string_view line, TRetaDeAltura &out, const FormatSettings &fs)
{
    try {
        TStringTokenizer t(line, ";");
        TRetaDeAltura r;
        r.Astro = Utf8Left(t.GetToken(0), NameMaxChars);
        const TDateTime gmt = t.GetDateTime(1, fs);
        const DateParts d = DecodeDate(gmt);
        r.GMTDay = d.day;
        r.GMTMonth = d.month;
        r.GMTYear = d.year;
        r.GMTHours = TimeOf(gmt) * 24.0;
        r.LocalDateTime = t.GetDateTime(2, fs);
        r.TimeZone = t.GetFloat(3);
        r.WatchError = t.GetInteger(4);
        r.IndexError = t.GetFloat(5);
        r.Dip = t.GetFloat(6);
        r.InstrumentAltitude = t.GetFloat(7);
        r.APLat = t.GetFloat(8);
        r.APLon = t.GetFloat(9);
        r.TotalCorrection = t.GetFloat(10);
        r.Dec = t.GetFloat(11);
        r.GHA = t.GetFloat(12);
        r.LHA = t.GetFloat(13);
        r.Hc = t.GetFloat(14);
        r.SemiDiameterCorr = t.GetFloat(15);
        r.Intercept = t.GetFloat(16);
        r.Zn = t.GetFloat(17);
        r.Comments = Utf8Left(t.GetToken(18), CommentsMaxChars);
        ReduceStoredLongitude(r);
        if (!LOPIsPossible(r))
            return false;
        out = std::move(r);
        return true;
    } catch (const Error &) {
        return false;
    }
}

// ---- crossing ---------------------------------------------------------------

bool LOPAPOnPole(const TRetaDeAltura &r) { return CosD(r.APLat) == 0; }

double LOPCrossingAngle(const TRetaDeAltura &a, const TRetaDeAltura &b)
{
    double d = std::fabs(a.Zn - b.Zn);
    NormalizeAngle(d, 180.0);
    return d > 90.0 ? 180.0 - d : d;
}

namespace {

// A LOP as a straight line in (longitude, latitude): either
// latitude = m * longitude + b, or the meridian longitude = lon.
struct LopLine {
    bool northSouth = false;
    double m = 0, b = 0, lon = 0;
};

// refLon: the longitude the line's longitudes are counted from, so that two
// assumed positions on either side of 180 lie side by side.
LopLine lopLine(const TRetaDeAltura &r, double refLon)
{
    if (LOPAPOnPole(r))
        throw MathError::divisionByZero();
    const double cosLat = CosD(r.APLat);
    // The intercept point: from the AP along the azimuth by the intercept.
    const double i = r.Intercept / 60.0;
    const double latP = r.APLat + i * CosD(r.Zn);
    const double lonP = LonDifference(r.APLon, refLon) - i * SinD(r.Zn) / cosLat;
    const double theta = r.Zn + 90.0; // the LOP runs across the azimuth
    LopLine l;
    if (std::fabs(CosD(theta)) < 1e-10) {
        l.m = 0;
        l.b = latP;
        return l;
    }
    const double k = TanD(theta) / cosLat;
    if (IsZero(k)) {
        l.northSouth = true;
        l.lon = lonP;
        return l;
    }
    l.m = -1.0 / k;
    l.b = latP + lonP / k;
    return l;
}

} // namespace

bool IntersectLOPs(const TRetaDeAltura &a, const TRetaDeAltura &b, double &lat, double &lon)
{
    // Longitudes relative to A's assumed position: a fix between 179 E and
    // 179 W is a few miles from both, not 358 degrees away from one.
    const double refLon = CheckFinite(a.APLon);
    const LopLine la = lopLine(a, refLon), lb = lopLine(b, refLon);
    double rlat, rlon;
    if (la.northSouth && lb.northSouth)
        return false;
    if (la.northSouth) {
        rlon = la.lon;
        rlat = lb.m * rlon + lb.b;
    } else if (lb.northSouth) {
        rlon = lb.lon;
        rlat = la.m * rlon + la.b;
    } else {
        // Parallel up to rounding: slopes read back from text or computed
        // from azimuths 180 apart differ in the last bits.
        const double dm = lb.m - la.m;
        if (std::fabs(dm) <= 1e-12 * (std::fabs(la.m) + std::fabs(lb.m)))
            return false;
        rlat = (la.b * lb.m - lb.b * la.m) / dm;
        rlon = (la.m != 0) ? (rlat - la.b) / la.m : (rlat - lb.b) / lb.m;
    }
    CheckFinite(rlat);
    CheckFinite(rlon);
    // Lines that meet only beyond a pole do not cross on the globe.
    if (std::fabs(rlat) > 90.0)
        return false;
    lat = rlat;
    lon = WrapLongitude(refLon + rlon);
    return true;
}

} // namespace bsv
