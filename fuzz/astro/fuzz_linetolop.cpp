// LOP list lines come from files anyone may have edited: any bytes either
// parse or are refused, and a parsed line writes out a line that parses again.
#include "astro/NavCalc.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string line(reinterpret_cast<const char *>(data), size);
    bsv::FormatSettings fs;
    bsv::TRetaDeAltura r;
    if (!bsv::LineToLOP(line, r, fs))
        return 0;
    const std::string again = bsv::LOPToLine(r, fs);
    bsv::TRetaDeAltura r2;
    if (again != bsv::LOPToLineError && !bsv::LineToLOP(again, r2, fs))
        std::abort();
    // Whatever a line held, its record stores and reloads.
    const auto bytes = bsv::EncodeRetaDeAltura(r);
    if (!bsv::DecodeRetaDeAltura(bytes.data(), r2))
        std::abort();
    return 0;
}
