#pragma once
// Calendar arithmetic and typed-date conversion for the date edit and the
// calendars: leap years, month lengths, two-digit years, reading a date text
// by the short date format or by the date edit's mask, and the default
// formats and masks.
//
// Locale values (short date format, date separator, century window, month
// names, AM/PM texts) come from a FormatSettings argument, the application's
// by default. "Now" comes from CurrentYear(), which tests may redirect.
#include "base/DateTime.h"
#include "base/FormatSettings.h"
#include <QString>

namespace bsv {

enum class TDateOrder { doMDY = 0, doDMY = 1, doYMD = 2 };

// The date edit's "no date": an empty text converts to it.
constexpr TDateTime NullDate = 0.0;

bool YearIsLeap(int year);
int MonthDayCount(int year, int month);          // 0 for a month outside 1..12
bool ValidDateParts(int year, int month, int day); // year 1..9999
bool ValidDateValue(TDateTime value);              // false for any value that does not decode

// The year of the local clock, or of the source installed below.
int CurrentYear();
// Tests fix the current year with this; nullptr returns to the clock.
using YearSource = int (*)();
void SetCurrentYearSource(YearSource source);

// True when the system's own short date format (as the operating system
// gives it, before the program sets its own) shows four year digits. The
// date edit uses it for its default year digits. Taken once, on first use.
bool FourDigitYear();
void SetFourDigitYear(bool on); // tests

// The first of D, M, Y, E (either case) decides; no such letter gives DMY.
TDateOrder DateOrderOfFormat(const QString &format);

// ExpandTwoDigitYear (base/FormatSettings.h) with CurrentYear(), which tests may fix.
int ExpandTwoDigitYearNow(int year, const FormatSettings &fs = AppFormat());
// ExpandTypedYear (base/FormatSettings.h) with CurrentYear(): a year typed
// with three or four digits is that year.
int ExpandTypedYearNow(int year, int digits, const FormatSettings &fs = AppFormat());

// Reads "n1 sep n2 [sep n3 [sep]]" from s starting at pos (0-based; advanced
// past what was read), in the field order of `format`. A two-part text takes
// the current year. Numbers are at most four digits; a year of one or two
// digits is expanded by the century window, one of three or four is that
// year. Blanks may stand before every number and separator. True only for a valid date that uses up the
// whole text. farEastLocale enables the skipping of trailing text that
// Far-East short date formats with "ddd" need.
bool ScanDateText(const QString &s, const QString &format, int &pos, int &day, int &month, int &year,
                  const FormatSettings &fs = AppFormat(), bool farEastLocale = false);

// Reads the date edit's text s by its display format (both of one length:
// each part is cut out where the format holds its letter); when those parts
// do not form a valid date, s is scanned as typed text (ScanDateText). An
// empty s gives NullDate and true.
bool TryTextToDateByMask(const QString &format, const QString &s, TDateTime &date,
                         const FormatSettings &fs = AppFormat());
// Throws ConvertError("'<s>' is not a valid date").
TDateTime TextToDateByMask(const QString &format, const QString &s, const FormatSettings &fs = AppFormat());
// On failure the whole-day part of def (toward zero).
TDateTime TextToDateByMaskDef(const QString &format, const QString &s, TDateTime def,
                              const FormatSettings &fs = AppFormat());

// "MM/DD/YYYY", "DD/MM/YYYY" or "YYYY/MM/DD" by the order of fs.ShortDateFormat;
// "MM/DD/YY", "DD/MM/YY", "YY/MM/DD" with two year digits.
QString DefaultDateFormatText(bool fourDigits, const FormatSettings &fs = AppFormat());
// The date edit's mask in the edit-mask language ("9" a digit that may be
// blank, "!" trim leading blanks, ";1;" keep literals, then the blank
// character): "!99/99/9999;1;_" (MDY, DMY) or "!9999/99/99;1;_" (YMD) with
// four digits, "!99/99/99;1;_" with two. A Qt input mask of the same shape
// writes "0" for "9" and leaves out "!" and ";1".
QString DefaultDateEditMask(QChar blankChar, bool fourDigits, const FormatSettings &fs = AppFormat());

} // namespace bsv
