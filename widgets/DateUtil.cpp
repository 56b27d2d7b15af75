/*
 * Turns typed or masked date text into year, month and day, and answers calendar questions for the
 * date edit and the calendars. TryTextToDateByMask first cuts each field out of the text at the
 * positions where the display format holds its letter. If those pieces do not form a valid date,
 * it falls back to ScanDateText, which reads separated numbers in the order DateOrderOfFormat
 * finds. Years typed with one or two digits are expanded around CurrentYear(), which uses
 * g_yearSource when one is set. FourDigitYear asks the system locale once and caches the answer in
 * g_fourDigitYear.
 */
#include "widgets/DateUtil.h"
#include "base/Errors.h"
#include <QLocale>
#include <cmath>
#include <optional>

namespace bsv {

namespace {

// The last day a TDateTime can name (9999-12-31) and the first (0001-01-01).
constexpr double kMinDateValue = -693593.0;
constexpr double kMaxDateValue = 2958466.0;
// A part cut out of a mask text is never longer than this.
constexpr int kMaxPartLength = 20;

// Null means the local clock; SetCurrentYearSource replaces it, and tests use that to fix "now".
YearSource g_yearSource = nullptr;
// Empty until the first FourDigitYear() call or a SetFourDigitYear(); from then on the cached
// answer is used.
std::optional<bool> g_fourDigitYear;

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

void skipBlanks(const QString &s, int &pos)
{
    while (pos < s.size() && s[pos] == QLatin1Char(' '))
        ++pos;
}

void skipToDigit(const QString &s, int &pos)
{
    while (pos < s.size() && !isDigit(s[pos]))
        ++pos;
}

// Up to four digits, leading zeros among them; `digits` says how many were
// read, which is what tells the year 0050 from 50.
bool scanNumber(const QString &s, int &pos, int &n, int *digits = nullptr)
{
    skipBlanks(s, pos);
    int value = 0, count = 0;
    // Stops after four digits, so "12345" reads 1234 and leaves the 5 for the next scan, which
    // then fails to find the separator.
    while (pos < s.size() && isDigit(s[pos]) && count < 4) {
        value = value * 10 + (s[pos].unicode() - '0');
        ++pos;
        ++count;
    }
    // With no digit, n is left untouched, but pos has already moved past any blanks.
    if (count == 0)
        return false;
    n = value;
    if (digits)
        *digits = count;
    return true;
}

bool scanChar(const QString &s, int &pos, QChar c)
{
    skipBlanks(s, pos);
    // Blanks are consumed even when c does not follow them.
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

bool startsWithNoCase(const QString &s, int pos, const QString &what)
{
    // An empty AM/PM string never matches, so it cannot end the word skipping early.
    return !what.isEmpty() && s.mid(pos, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Far-East short date formats with a day name leave text after the date.
void skipFarEastTrailer(const QString &s, int &pos, const FormatSettings &fs)
{
    const QString shortTime = QString::fromStdString(fs.ShortTimeFormat);
    // A time format that starts with a digit means the time is numeric, so everything up to the
    // next digit is trailer.
    if (!shortTime.isEmpty() && isDigit(shortTime[0])) {
        skipToDigit(s, pos);
        return;
    }
    const QString am = QString::fromStdString(fs.TimeAMString);
    const QString pm = QString::fromStdString(fs.TimePMString);
    // Skips whole blank-separated words until one starts with the AM or PM text, or the text ends.
    while (pos < s.size() && !startsWithNoCase(s, pos, am) && !startsWithNoCase(s, pos, pm)) {
        while (pos < s.size() && s[pos] != QLatin1Char(' '))
            ++pos;
        skipBlanks(s, pos);
    }
}

// The characters of s where the format holds `letter`, blanks left out.
QString cutPart(const QString &format, const QString &s, QChar letter)
{
    QString part;
    // A text longer than its format yields an empty part, which numericPart turns into -1 and so
    // into an invalid date.
    if (s.size() > format.size())
        return part;
    // Example: format "DD/MM/YYYY" and s "05/11/2023" give "11" for 'M'. Lower-case format letters
    // count too, because of toUpper().
    for (int i = 0; i < s.size() && part.size() < kMaxPartLength; ++i)
        if (format[i].toUpper() == letter && s[i] != QLatin1Char(' '))
            part += s[i];
    return part;
}

int numericPart(const QString &part)
{
    // -1 is never a valid day, month or year, so ValidDateParts rejects a missing or non-numeric
    // part.
    if (part.isEmpty())
        return -1;
    bool ok = false;
    const int v = part.toInt(&ok);
    return ok ? v : -1;
}

int monthByName(const QString &part, const FormatSettings &fs)
{
    if (part.isEmpty())
        return -1;
    for (int m = 0; m < 12; ++m) {
        const QString name = QString::fromStdString(fs.LongMonthNames[size_t(m)]);
        // Prefix match in month order: the first month whose long name starts with the part wins.
        if (name.left(part.size()).compare(part, Qt::CaseInsensitive) == 0)
            return m + 1;
    }
    return -1;
}

bool formatHas(const QString &format, QChar letter)
{
    return format.contains(letter, Qt::CaseInsensitive);
}

} // namespace

bool YearIsLeap(int year) { return IsLeapYear(year); }

int MonthDayCount(int year, int month) { return DaysInMonth(year, month); }

bool ValidDateParts(int year, int month, int day) { return IsValidDate(year, month, day); }

bool ValidDateValue(TDateTime value)
{
    // The range is checked before DecodeDate, and anything DecodeDate throws counts as invalid.
    if (!std::isfinite(value) || value < kMinDateValue || value >= kMaxDateValue)
        return false;
    try {
        const DateParts d = DecodeDate(value);
        return ValidDateParts(d.year, d.month, d.day);
    } catch (...) {
        return false;
    }
}

int CurrentYear() { return g_yearSource ? g_yearSource() : DecodeDate(NowLocal()).year; }

void SetCurrentYearSource(YearSource source) { g_yearSource = source; }

bool FourDigitYear()
{
    if (!g_fourDigitYear)
        g_fourDigitYear = QLocale::system().dateFormat(QLocale::ShortFormat).toUpper().contains(QLatin1String("YYYY"));
    return *g_fourDigitYear;
}

void SetFourDigitYear(bool on) { g_fourDigitYear = on; }

TDateOrder DateOrderOfFormat(const QString &format)
{
    // For "yyyy-mm-dd" the 'y' comes first, so the order is YMD; 'E' also counts as a year letter.
    for (QChar c : format) {
        switch (c.toUpper().unicode()) {
        case 'D': return TDateOrder::doDMY;
        case 'M': return TDateOrder::doMDY;
        case 'Y':
        case 'E': return TDateOrder::doYMD;
        default: break;
        }
    }
    return TDateOrder::doDMY;
}

int ExpandTwoDigitYearNow(int year, const FormatSettings &fs)
{
    return ExpandTwoDigitYear(year, CurrentYear(), fs.TwoDigitYearCenturyWindow);
}

int ExpandTypedYearNow(int year, int digits, const FormatSettings &fs)
{
    return ExpandTypedYear(year, digits, CurrentYear(), fs.TwoDigitYearCenturyWindow);
}

bool ScanDateText(const QString &s, const QString &format, int &pos, int &day, int &month, int &year,
                  const FormatSettings &fs, bool farEastLocale)
{
    // On every early return below, the outputs are still 0.
    day = month = year = 0;
    const TDateOrder order = DateOrderOfFormat(format);
    const QString shortDate = QString::fromStdString(fs.ShortDateFormat);
    const QChar sep = QLatin1Char(fs.DateSeparator);
    if (shortDate.startsWith(QLatin1Char('g')))
        skipToDigit(s, pos);

    int n1 = 0, n2 = 0, n3 = 0, digits1 = 0, digits3 = 0;
    if (!scanNumber(s, pos, n1, &digits1) || !scanChar(s, pos, sep) || !scanNumber(s, pos, n2))
        return false;
    if (scanChar(s, pos, sep)) {
        if (!scanNumber(s, pos, n3, &digits3))
            return false;
        // The year's digit count comes from whichever number holds the year. For example, DMY
        // "5/3/0050" keeps year 50, while "5/3/50" goes through the century window.
        int yearDigits = digits3;
        switch (order) {
        case TDateOrder::doMDY: month = n1, day = n2, year = n3; break;
        case TDateOrder::doDMY: day = n1, month = n2, year = n3; break;
        case TDateOrder::doYMD: year = n1, month = n2, day = n3, yearDigits = digits1; break;
        }
        year = ExpandTypedYearNow(year, yearDigits, fs);
    } else {
        // A two-number text takes the current year; YMD reads it month first, like MDY.
        year = CurrentYear();
        if (order == TDateOrder::doDMY)
            day = n1, month = n2;
        else
            month = n1, day = n2;
    }
    // One trailing separator is allowed.
    scanChar(s, pos, sep);
    skipBlanks(s, pos);
    if (farEastLocale && shortDate.contains(QLatin1String("ddd")))
        skipFarEastTrailer(s, pos, fs);
    // The whole text must be consumed, so "5/3/2020x" fails.
    return ValidDateParts(year, month, day) && pos == s.size();
}

bool TryTextToDateByMask(const QString &format, const QString &s, TDateTime &date, const FormatSettings &fs)
{
    if (s.isEmpty()) {
        date = NullDate;
        return true;
    }
    int month = format.contains(QLatin1String("MMM"), Qt::CaseInsensitive)
                    ? monthByName(cutPart(format, s, QLatin1Char('M')), fs)
                    : numericPart(cutPart(format, s, QLatin1Char('M')));
    // A format without D places the date on the 1st.
    int day = formatHas(format, QLatin1Char('D')) ? numericPart(cutPart(format, s, QLatin1Char('D'))) : 1;
    // A missing year (-1) stays missing: expanding it would invent 1999.
    int year = CurrentYear();
    if (formatHas(format, QLatin1Char('Y'))) {
        const QString part = cutPart(format, s, QLatin1Char('Y'));
        // The digit count is the part's length, so "0050" stays year 50 and "50" is expanded.
        year = ExpandTypedYearNow(numericPart(part), int(part.size()), fs);
    }
    if (!ValidDateParts(year, month, day)) {
        int pos = 0;
        // Rescans from the start and overwrites all three parts.
        if (!ScanDateText(s, format, pos, day, month, year, fs))
            return false;
    }
    return TryEncodeDate(year, month, day, date);
}

TDateTime TextToDateByMask(const QString &format, const QString &s, const FormatSettings &fs)
{
    TDateTime d = NullDate;
    if (!TryTextToDateByMask(format, s, d, fs))
        throw ConvertError("'" + s.toStdString() + "' is not a valid date");
    return d;
}

TDateTime TextToDateByMaskDef(const QString &format, const QString &s, TDateTime def, const FormatSettings &fs)
{
    TDateTime d = NullDate;
    if (TryTextToDateByMask(format, s, d, fs))
        return d;
    // trunc drops the time of day, keeping the whole-day part.
    return std::trunc(def);
}

QString DefaultDateFormatText(bool fourDigits, const FormatSettings &fs)
{
    switch (DateOrderOfFormat(QString::fromStdString(fs.ShortDateFormat))) {
    case TDateOrder::doMDY: return fourDigits ? QStringLiteral("MM/DD/YYYY") : QStringLiteral("MM/DD/YY");
    case TDateOrder::doYMD: return fourDigits ? QStringLiteral("YYYY/MM/DD") : QStringLiteral("YY/MM/DD");
    case TDateOrder::doDMY: break;
    }
    return fourDigits ? QStringLiteral("DD/MM/YYYY") : QStringLiteral("DD/MM/YY");
}

QString DefaultDateEditMask(QChar blankChar, bool fourDigits, const FormatSettings &fs)
{
    QString mask;
    // The two-digit mask has the same shape for every field order.
    if (!fourDigits)
        mask = QStringLiteral("!99/99/99;1;");
    else if (DateOrderOfFormat(QString::fromStdString(fs.ShortDateFormat)) == TDateOrder::doYMD)
        mask = QStringLiteral("!9999/99/99;1;");
    else
        mask = QStringLiteral("!99/99/9999;1;");
    return mask + blankChar;
}

} // namespace bsv
