#pragma once
// The GPS interpreter: frames NMEA 0183 sentences arriving on a serial port,
// parses "GLL" and "RMC" sentences from any talker into a position and raises
// OnNewPosition on the thread that owns the component (the user-interface
// thread, where the port raises its received-data event).
#include "base/DateTime.h"
#include "serial/SerPort.h"

#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace bsv {

class TStringTokenizer;

// One fix. Longitude is west-positive (the chart model's convention).
class TGpsPosition {
public:
    TDateTime GMTTime = 0; // after GLL: the last RMC's date (or today's UTC date) + time
    double Lat = 0;        // degrees, north positive
    double Lon = 0;        // degrees, WEST positive
    bool Valid = false;    // the receiver's status said "A"

    // Free text, at most 255 characters (longer values are cut).
    const std::string &Text() const { return m_text; }
    void SetText(std::string_view text);

    std::string GMTTimeStr() const; // time of day in the long time format
    std::string LatStr() const;     // " 5°07.3'N"
    std::string LonStr() const;     // W for values >= 0, E below

    // Copies every field; a null source changes nothing.
    void CopyFrom(const TGpsPosition *source);
    std::unique_ptr<TGpsPosition> Clone() const;

private:
    std::string m_text;
};

// A bounded history of fixes, oldest first.
class TSpeedAverage : public QObject {
    Q_OBJECT
    Q_PROPERTY(int NumPeriods MEMBER NumPeriods)
    Q_PROPERTY(double Speed READ Speed WRITE SetSpeed)
    Q_PROPERTY(double ETA READ ETA WRITE SetETA)
public:
    explicit TSpeedAverage(QObject *owner = nullptr);

    std::deque<std::unique_ptr<TGpsPosition>> Positions;
    int MaxPositions = 1000;
    int NumPeriods = 10;
    TGpsPosition CurrPosition;
    TGpsPosition EndPoint;

    // Appends a clone; the oldest entries go while more than MaxPositions are held.
    void AddPosition(const TGpsPosition &p);

    // Kept for stored forms; nothing computes them.
    double Speed() const { return 0; }
    void SetSpeed(double) {}
    double ETA() const { return 0; }
    void SetETA(double) {}
};

enum TNMeaMessage { nmGLL, nmRMC, nmNONE };
using TNMeaMessages = unsigned; // a set: bit (1 << TNMeaMessage)
constexpr TNMeaMessages NmeaSet(TNMeaMessage m) { return 1u << m; }

// dddmm.mmmm to degrees.
double NmeaDegMinToDegrees(double x);
// The XOR of the characters between "$" and "*".
unsigned NmeaChecksum(std::string_view sentence);

class TGpsInterface : public QObject {
    Q_OBJECT
    Q_PROPERTY(int BaudRate READ BaudRate WRITE SetBaudRate)
    Q_PROPERTY(int ComNumber READ ComNumber WRITE SetComNumber)
    Q_PROPERTY(bool ComOpen READ ComOpen WRITE SetComOpen)
    Q_PROPERTY(bool ComAutoOpen READ ComAutoOpen WRITE SetComAutoOpen)
    Q_PROPERTY(bool Beep MEMBER Beep)
public:
    static constexpr std::size_t MaxSentenceLength = 256;

    explicit TGpsInterface(QObject *owner = nullptr);
    ~TGpsInterface() override;

    TSerComPort *ComPort() const { return m_comPort; }
    const TGpsPosition &Position() const { return m_position; }
    void SetPosition(const TGpsPosition &p) { m_position.CopyFrom(&p); }
    TSpeedAverage *SpeedAverage() const { return m_speedAverage; }

    int BaudRate() const;
    void SetBaudRate(int v);
    int ComNumber() const;
    void SetComNumber(int v);
    bool ComOpen() const;
    void SetComOpen(bool v);
    bool ComAutoOpen() const;
    void SetComAutoOpen(bool v);

    std::function<void(QObject *sender)> OnNewPosition;
    // The port's device went away while open (the port is closed already).
    std::function<void(QObject *sender, int errorCode)> OnPortError;
    bool Beep = true;
    TNMeaMessages AcceptedMessages = NmeaSet(nmGLL);
    double SpeedOverGround = 0;         // knots, RMC field 7
    double CourseOverGround = 0;        // degrees true, RMC field 8
    bool CourseOverGroundValid = false; // the last RMC carried a course
    TNMeaMessage LastMessage = nmNONE;
    // Sentences of an accepted kind dropped as damaged: a checksum that does
    // not match, or a position no receiver writes (a latitude past 90, a
    // longitude past 180, minutes of 60 or more, too many degree digits).
    int DamagedSentences = 0;

    // Framing state, kept between received-data events.
    const std::string &Sentence() const { return m_sentence; }
    int InSentence() const { return m_inSentence; }

    // Handler of the port's received-data event: reads Count characters.
    void TriggerAvail(QObject *cp, unsigned count);
    // Feeds one received character to the framing.
    void ProcessChar(char c);
    void ProcessSentence();

    // Sources that tests replace: the beep and the UTC clock.
    static std::function<void()> &BeepFunction();
    std::function<TDateTime()> NowUTCSource;

private:
    // Taken: the fix is read; Failed: a field could not be read (no fix,
    // a bad time), the position stays; Damaged: the sentence is dropped.
    enum class TParseResult { Taken, Failed, Damaged };
    TParseResult ParseGLL(const TStringTokenizer &t);
    TParseResult ParseRMC(const TStringTokenizer &t);
    void MarkNoFix(const TStringTokenizer &t, int statusField);
    TDateTime DateForTimeOfDay(TDateTime timeOfDay) const;
    [[noreturn]] void RaiseCommError() const;

    TSerComPort *m_comPort;
    TGpsPosition m_position;
    std::string m_sentence;
    int m_inSentence = 0;
    TSpeedAverage *m_speedAverage;
    // The last RMC fix and the system's UTC time when it was read.
    bool m_haveRmc = false;
    TDateTime m_lastRmcTime = 0;
    TDateTime m_lastRmcReadAt = 0;
};

} // namespace bsv
