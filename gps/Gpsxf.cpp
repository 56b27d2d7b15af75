#include "gps/Gpsxf.h"

#include "astro/Trigonom.h"
#include "astro/strtoken.h"
#include "base/FormatSettings.h"
#include "base/MathUtil.h"
#include "base/NumText.h"
#include "base/TextCodec.h"

#include "widgets/UiUtils.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

namespace bsv {

// ---- TGpsPosition ----

void TGpsPosition::SetText(std::string_view text)
{
    m_text = Utf8Length(text) > 255 ? Utf8Left(text, 255) : std::string(text);
}

std::string TGpsPosition::GMTTimeStr() const
{
    return FormatDateTime(AppFormat().LongTimeFormat, TimeOf(GMTTime));
}

std::string TGpsPosition::LatStr() const { return AngleToStrDM1(Lat, "NS"); }
std::string TGpsPosition::LonStr() const { return AngleToStrDM1(Lon, "WE"); }

void TGpsPosition::CopyFrom(const TGpsPosition *source)
{
    if (!source)
        return;
    GMTTime = source->GMTTime;
    Lat = source->Lat;
    Lon = source->Lon;
    Valid = source->Valid;
    m_text = source->m_text;
}

std::unique_ptr<TGpsPosition> TGpsPosition::Clone() const
{
    auto p = std::make_unique<TGpsPosition>();
    p->CopyFrom(this); // the history keeps whether each fix was valid
    return p;
}

// ---- TSpeedAverage ----

TSpeedAverage::TSpeedAverage(QObject *owner) : QObject(owner) {}

void TSpeedAverage::AddPosition(const TGpsPosition &p)
{
    Positions.push_back(p.Clone());
    while (MaxPositions != 0 && static_cast<int>(Positions.size()) > MaxPositions)
        Positions.pop_front();
}

// ---- helpers ----

double NmeaDegMinToDegrees(double x)
{
    const double a = x / 100;
    return std::trunc(a) + Frac(a) * 100 / 60;
}

unsigned NmeaChecksum(std::string_view s)
{
    unsigned sum = 0;
    for (std::size_t i = 1; i < s.size() && s[i] != '*'; ++i)
        sum ^= static_cast<unsigned char>(s[i]);
    return sum;
}

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A sentence with a "*" must end in exactly two hexadecimal digits after it
// that match its characters; a damaged field (cut, not hexadecimal, trailed
// by noise) could otherwise pass as the last field and give a false fix. The
// checksum is taken off a good sentence; one without any "*" passes as it is.
bool TakeOffChecksum(std::string &s)
{
    const std::size_t star = s.find('*');
    if (star == std::string::npos)
        return true;
    if (star + 3 != s.size())
        return false;
    const int hi = HexDigit(s[star + 1]), lo = HexDigit(s[star + 2]);
    if (hi < 0 || lo < 0 || static_cast<unsigned>(hi * 16 + lo) != NmeaChecksum(s))
        return false;
    s.resize(star);
    return true;
}

// Two decimal digits at pos of s.
int TwoDigits(std::string_view s, std::size_t pos)
{
    if (s.size() < pos + 2 || !std::isdigit(static_cast<unsigned char>(s[pos])) ||
        !std::isdigit(static_cast<unsigned char>(s[pos + 1])))
        throw ConvertError("'" + std::string(s.substr(pos, 2)) + "' is not a valid integer value");
    return (s[pos] - '0') * 10 + (s[pos + 1] - '0');
}

// hhmmss[.ss]: fractions of a second are dropped.
TDateTime ParseTime(const std::string &field)
{
    const std::string_view f = std::string_view(field).substr(0, 10);
    return EncodeTime(TwoDigits(f, 0), TwoDigits(f, 2), TwoDigits(f, 4), 0);
}

// ddmmyy; years 80..99 are 19xx.
TDateTime ParseDate(const std::string &field)
{
    const std::string_view f = std::string_view(field).substr(0, 10);
    const int yy = TwoDigits(f, 4);
    return EncodeDate(yy >= 80 ? 1900 + yy : 2000 + yy, TwoDigits(f, 2), TwoDigits(f, 0));
}

char Upper(const std::string &s)
{
    return s.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
}

std::string UpperText(const std::string &s)
{
    std::string u = s;
    for (auto &c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// A position field that no receiver writes: the sentence is damaged (two
// digits swapped keep the XOR checksum), not a receiver without a fix.
class DamagedField : public std::runtime_error {
public:
    DamagedField() : std::runtime_error("damaged position field") {}
};

bool AllDigits(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An NMEA latitude (ddmm.mmmm: degreeDigits 2, up to 90) or longitude
// (dddmm.mmmm: 3, up to 180) with its hemisphere field; `letters` gives
// the positive letter, then the negative one ("NS", "WE"). An empty field
// is a receiver without a fix and fails as any unreadable field does;
// anything else must be digits with at most degreeDigits degrees, minutes
// below 60, a value on the globe and one of the two letters, or the whole
// sentence is damaged.
double NmeaAngle(const std::string &field, const std::string &hemisphere, int degreeDigits, int limit,
                 const char *letters)
{
    const std::string f = Trim(field);
    if (f.empty())
        throw ConvertError("No position");
    const std::size_t point = f.find('.');
    const std::string_view whole = std::string_view(f).substr(0, point);
    const std::string_view fraction =
        point == std::string::npos ? std::string_view() : std::string_view(f).substr(point + 1);
    if (whole.empty() || whole.size() > std::size_t(degreeDigits) + 2 || !AllDigits(whole) || !AllDigits(fraction))
        throw DamagedField();
    const std::size_t degreeLength = whole.size() > 2 ? whole.size() - 2 : 0;
    int degrees = 0;
    for (char c : whole.substr(0, degreeLength))
        degrees = degrees * 10 + (c - '0');
    const double minutes = StrToFloat(std::string(whole.substr(degreeLength)) + "." + std::string(fraction) + "0");
    if (minutes >= 60 || degrees > limit || (degrees == limit && minutes > 0))
        throw DamagedField();
    const std::string h = UpperText(Trim(hemisphere));
    if (h.size() != 1 || (h[0] != letters[0] && h[0] != letters[1]))
        throw DamagedField();
    // The text is within the limit; the conversion must not round past it.
    const double value = std::min(NmeaDegMinToDegrees(StrToFloat(f)), double(limit));
    return h[0] == letters[1] ? -value : value;
}

// A float field; an empty one reads as 0 where `emptyIsZero`.
double FloatField(const TStringTokenizer &t, int i, bool emptyIsZero = false)
{
    if (emptyIsZero && Trim(t.GetToken(i)).empty())
        return 0;
    return t.GetFloat(i);
}

} // namespace

// ---- TGpsInterface ----

std::function<void()> &TGpsInterface::BeepFunction()
{
    static std::function<void()> beep = ApplicationBeep;
    return beep;
}

TGpsInterface::TGpsInterface(QObject *owner) : QObject(owner), NowUTCSource(NowUTC)
{
    m_comPort = new TSerComPort(this);
    m_comPort->SetParity(pNone);
    m_comPort->SetBaud(4800);
    m_comPort->SetDataBits(8);
    m_comPort->SetStopBits(1);
    m_comPort->OnTriggerAvail = [this](QObject *cp, unsigned count) { TriggerAvail(cp, count); };
    m_comPort->OnPortError = [this](QObject *, int code) {
        if (OnPortError)
            OnPortError(this, code);
    };
    m_comPort->AutoOpen = false;
    m_comPort->SetComNumber(1);
    m_speedAverage = new TSpeedAverage(this);
}

TGpsInterface::~TGpsInterface()
{
    // The port goes first so no notification reaches a half-destroyed interpreter.
    delete m_comPort;
    m_comPort = nullptr;
}

int TGpsInterface::BaudRate() const { return m_comPort->Baud(); }
void TGpsInterface::SetBaudRate(int v) { m_comPort->SetBaud(v); }
int TGpsInterface::ComNumber() const { return m_comPort->ComNumber(); }
bool TGpsInterface::ComOpen() const { return m_comPort->Open(); }
bool TGpsInterface::ComAutoOpen() const { return m_comPort->AutoOpen; }
void TGpsInterface::SetComAutoOpen(bool v) { m_comPort->AutoOpen = v; }

void TGpsInterface::RaiseCommError() const
{
    throw Error("Comm error: port " + std::to_string(m_comPort->ComNumber()) + "\r\n in use by other device.");
}

void TGpsInterface::SetComNumber(int v)
{
    try {
        m_comPort->SetComNumber(v);
    } catch (...) {
        RaiseCommError();
    }
}

void TGpsInterface::SetComOpen(bool v)
{
    try {
        m_comPort->SetOpen(v);
    } catch (...) {
        RaiseCommError();
    }
}

void TGpsInterface::TriggerAvail(QObject *, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        ProcessChar(m_comPort->ReadChar());
}

void TGpsInterface::ProcessChar(char c)
{
    if (m_inSentence == 0) {
        if (c == '$') {
            m_sentence = "$";
            m_inSentence = 1;
        }
        return;
    }
    if (c == '\r') {
        if (!m_sentence.empty())
            ProcessSentence();
        m_inSentence = 0;
        m_sentence.clear();
    } else if (c == '$') {
        m_sentence = "$";
    } else if (m_sentence.size() >= MaxSentenceLength) {
        // No carriage return in sight (wrong rate, binary data): drop it and
        // wait for the next "$".
        m_inSentence = 0;
        m_sentence.clear();
    } else {
        m_sentence += c;
    }
}

void TGpsInterface::ProcessSentence()
{
    std::string s = m_sentence;
    if (s.size() < 6 || s[1] == 'P') // proprietary sentences are not fixes
        return;
    const std::string kindText = s.substr(3, 3);
    TNMeaMessage kind;
    if (kindText == "GLL")
        kind = nmGLL;
    else if (kindText == "RMC")
        kind = nmRMC;
    else
        return;
    if (!(AcceptedMessages & NmeaSet(kind)))
        return;
    // A damaged sentence leaves no trace but its count: no fix, no beep,
    // no event, no history entry.
    if (!TakeOffChecksum(s)) {
        ++DamagedSentences;
        return;
    }
    {
        TStringTokenizer t(s, ",");
        if ((kind == nmGLL ? ParseGLL(t) : ParseRMC(t)) == TParseResult::Damaged) {
            ++DamagedSentences;
            return;
        }
    }
    if (m_speedAverage)
        m_speedAverage->AddPosition(m_position);
    if (Beep && BeepFunction())
        BeepFunction()();
    if (OnNewPosition)
        OnNewPosition(this);
}

// A receiver without a fix says "V" (or nothing) with empty position fields:
// the position stays where it was but is no longer valid.
void TGpsInterface::MarkNoFix(const TStringTokenizer &t, int statusField)
{
    if (statusField >= t.Count())
        return;
    const std::string status = Trim(t.GetToken(statusField));
    if (status.empty() || Upper(status) == 'V')
        m_position.Valid = false;
}

TDateTime TGpsInterface::DateForTimeOfDay(TDateTime timeOfDay) const
{
    // The best estimate of the receiver's present time: the last RMC's time
    // moved on by the time since it was read, or the system's UTC time. The
    // date is the one that puts the fix within half a day of that estimate,
    // so a fix just after midnight is not dated the day before.
    const TDateTime now = NowUTCSource ? NowUTCSource() : NowUTC();
    TDateTime estimate = now;
    if (m_haveRmc && now - m_lastRmcReadAt >= 0 && now - m_lastRmcReadAt <= 1.0)
        estimate = AddDays(m_lastRmcTime, now - m_lastRmcReadAt);
    TDateTime t = ComposeDateTime(DateOf(estimate), timeOfDay);
    if (t - estimate > 0.5)
        t = AddDays(t, -1);
    else if (estimate - t > 0.5)
        t = AddDays(t, 1);
    return t;
}

TGpsInterface::TParseResult TGpsInterface::ParseGLL(const TStringTokenizer &t)
{
    try {
        const double lat = NmeaAngle(t.GetToken(1), t.GetToken(2), 2, 90, "NS");
        const double lon = NmeaAngle(t.GetToken(3), t.GetToken(4), 3, 180, "WE");
        const TDateTime tod = ParseTime(t.GetToken(5));
        const std::string status = t.GetToken(6);
        LastMessage = nmGLL;
        m_position.Lat = lat;
        m_position.Lon = lon;
        m_position.GMTTime = DateForTimeOfDay(tod);
        m_position.Valid = Upper(status) == 'A';
        return TParseResult::Taken;
    } catch (const DamagedField &) {
        return TParseResult::Damaged;
    } catch (const std::exception &) {
        MarkNoFix(t, 6);
        return TParseResult::Failed;
    }
}

TGpsInterface::TParseResult TGpsInterface::ParseRMC(const TStringTokenizer &t)
{
    try {
        const double lat = NmeaAngle(t.GetToken(3), t.GetToken(4), 2, 90, "NS");
        const double lon = NmeaAngle(t.GetToken(5), t.GetToken(6), 3, 180, "WE");
        if (t.GetToken(1).empty())
            throw Error("Invalid time");
        const TDateTime tod = ParseTime(t.GetToken(1));
        if (t.GetToken(9).empty())
            throw Error("Invalid date");
        const TDateTime date = ParseDate(t.GetToken(9));
        const std::string status = t.GetToken(2);
        // Many receivers send no speed or course at rest: that reads as 0, and
        // the course is marked missing so no heading is drawn from it.
        SpeedOverGround = FloatField(t, 7, true);
        CourseOverGroundValid = !Trim(t.GetToken(8)).empty();
        CourseOverGround = FloatField(t, 8, true);
        LastMessage = nmRMC;
        m_position.Lat = lat;
        m_position.Lon = lon;
        m_position.GMTTime = ComposeDateTime(date, tod);
        m_position.Valid = Upper(status) == 'A';
        m_haveRmc = true;
        m_lastRmcTime = m_position.GMTTime;
        m_lastRmcReadAt = NowUTCSource ? NowUTCSource() : NowUTC();
        return TParseResult::Taken;
    } catch (const DamagedField &) {
        return TParseResult::Damaged;
    } catch (const std::exception &) {
        MarkNoFix(t, 2);
        return TParseResult::Failed;
    }
}

} // namespace bsv
