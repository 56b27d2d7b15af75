/*
 * Reports the system time zone in hours, positive west, and warns when a typed longitude and zone
 * disagree. The zone is read once at load, after tzset refreshes the C library's TZ data, and then
 * kept in a file-scope constant.
 */
#include "settings/SysTimeZone.h"

#include "settings/DlgShowOnceMsg.h"

#include <cmath>

namespace bsv {

const char *const TimeZoneWarningText =
    "Warning: Time zone and Longitude values are incompatible. If you are using GMT date/time, "
    "this message can be ignored. Calculation will proceed.";

// Example: a tm_gmtoff of 3600, one hour east of Greenwich, gives -1.0.
float ComputeSystemTimeZone(std::time_t at)
{
    std::tm local{};
    if (!localtime_r(&at, &local))
        return 0.0f;
    // tm_gmtoff is seconds east of Greenwich; the system counts hours west.
    return static_cast<float>(-static_cast<double>(local.tm_gmtoff) / 3600.0);
}

namespace {
float TakeZone()
{
    tzset();
    return ComputeSystemTimeZone(std::time(nullptr));
}
const float zoneAtLoad = TakeZone();
} // namespace

float SystemTimeZone() { return zoneAtLoad; }

void CheckTimeZoneLongitude(double longitude, double timeZone, QWidget *parent)
{
    // Example: longitude 75 and zone 3 give |5 - 3| = 2, which is above 1.5, so the warning shows.
    if (std::fabs(longitude / 15.0 - timeZone) > 1.5)
        ShowMsgOnce(QString::fromUtf8(TimeZoneWarningText), false, parent);
}

} // namespace bsv
