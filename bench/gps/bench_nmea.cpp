// Interpreter throughput: a receiver log of RMC and GLL sentences with noise,
// fed character by character (a 4800-baud line brings 480 characters a second).
#include "gps/Gpsxf.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

std::string Log()
{
    const std::string rmc = "$GPRMC,225446,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E*68\r\n";
    const std::string gll = "$GPGLL,4916.45,N,12311.12,W,225444,A\r\n";
    const std::string gsv = "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74\r\n";
    std::string s;
    for (int i = 0; i < 100; ++i)
        s += rmc + gll + gsv;
    return s;
}

void BM_NmeaInterpreter(benchmark::State &state)
{
    bsv::TGpsInterface::BeepFunction() = [] {};
    bsv::TGpsInterface gps;
    gps.AcceptedMessages = bsv::NmeaSet(bsv::nmGLL) | bsv::NmeaSet(bsv::nmRMC);
    gps.NowUTCSource = [] { return 45000.5; };
    const std::string log = Log();
    for (auto _ : state) {
        for (char c : log)
            gps.ProcessChar(c);
        benchmark::DoNotOptimize(gps.Position().Lat);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}
BENCHMARK(BM_NmeaInterpreter);

} // namespace

BENCHMARK_MAIN();
