// Feeds arbitrary bytes to the NMEA interpreter's framing and parsers. Any
// input must leave it framing at most a bounded sentence, with a position
// that is finite whenever it was taken from the input.
#include "gps/Gpsxf.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static bool init = [] {
        bsv::TGpsInterface::BeepFunction() = [] {};
        return true;
    }();
    (void)init;
    bsv::TGpsInterface gps;
    gps.AcceptedMessages = bsv::NmeaSet(bsv::nmGLL) | bsv::NmeaSet(bsv::nmRMC);
    gps.NowUTCSource = [] { return 45000.5; };
    for (std::size_t i = 0; i < size; ++i) {
        gps.ProcessChar(static_cast<char>(data[i]));
        if (gps.Sentence().size() > bsv::TGpsInterface::MaxSentenceLength)
            std::abort();
    }
    const auto &p = gps.Position();
    if (!std::isfinite(p.Lat) || !std::isfinite(p.Lon) || !std::isfinite(p.GMTTime))
        std::abort();
    return 0;
}
