#pragma once
// The operating system's time zone and the check that a typed time zone fits
// a typed longitude. Both use the system's sign convention for time zones:
// hours added to local time to obtain GMT, positive west of Greenwich.
#include <ctime>

class QWidget;

namespace bsv {

// The zone in effect when the program loaded (0 when the C library cannot
// tell); not refreshed while the program runs.
float SystemTimeZone();
// The zone in effect at the given moment under the current TZ rules.
float ComputeSystemTimeZone(std::time_t at);

// The text of the time-zone warning.
extern const char *const TimeZoneWarningText;

// Longitude in degrees (positive west), zone in hours (positive west). When
// |Longitude / 15 - TimeZone| is above 1.5 the warning goes through
// ShowMsgOnce with its box unticked, owned by parent's window. Only informs:
// callers go on either way.
void CheckTimeZoneLongitude(double longitude, double timeZone, QWidget *parent = nullptr);

} // namespace bsv
