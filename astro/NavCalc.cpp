#include "astro/NavCalc.h"

#include "astro/Sextante.h"
#include "base/Errors.h"
#include "base/MathUtil.h"
#include "base/NumText.h"
#include "base/TextCodec.h"

#include <bit>
#include <cmath>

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

bool RetaDeAlturaLaidOutAsWritten(const std::uint8_t *bytes)
{
    for (std::size_t off : {OffCalculated, OffLowerLimb, OffArtificialHorizon})
        if (bytes[off] > 1)
            return false;
    if (!stringLaidOut(bytes, OffAstro, NameMaxChars) || !stringLaidOut(bytes, OffComments, CommentsMaxChars))
        return false;
    Reader rd(bytes);
    for (std::size_t off : {OffGMTHours, OffLocalDateTime, OffTimeZone, OffIndexError, OffDip,
                            OffInstrumentAltitude, OffAPLat, OffAPLon, OffTotalCorrection, OffDec, OffGHA, OffLHA,
                            OffHc, OffSemiDiameterCorr, OffIntercept, OffZn})
        rd.f64(off);
    const double hours = rd.f64(OffGMTHours), local = rd.f64(OffLocalDateTime);
    // The years 1 to 9999 as date-times: those a date edit or a LOP list line gives.
    const double firstDay = EncodeDate(1, 1, 1), afterLastDay = EncodeDate(9999, 12, 31) + 1;
    return !rd.damaged && IsValidDate(rd.i32(OffGMTYear), rd.i32(OffGMTMonth), rd.i32(OffGMTDay)) &&
           hours >= 0 && hours <= 24 && local >= firstDay && local < afterLastDay;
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
        TRetaDeAltura r;
        if (DecodeRetaDeAltura(p + i * RetaDeAlturaSize, r))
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
