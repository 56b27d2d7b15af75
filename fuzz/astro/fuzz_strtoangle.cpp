// Angle text and the field splitter take text typed by users and read from
// files: whatever the bytes, they either give a value or throw bsv::Error,
// never crash, hang or let another exception out.
#include "astro/Trigonom.h"
#include "astro/strtoken.h"

#include "base/Errors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    try {
        const double a = bsv::StrToAngle(text);
        if (!std::isfinite(a))
            std::abort(); // parsing must never produce inf or NaN
        bsv::AngleToStrDM2(a, "NS");
    } catch (const bsv::Error &) {
    }

    bsv::TStringTokenizer tok(text, ";,");
    const auto seps = std::count_if(text.begin(), text.end(), [](char c) { return c == ';' || c == ','; });
    if (tok.Count() != seps + 1)
        std::abort();
    bsv::FormatSettings fs;
    for (int i = -1; i <= tok.Count(); ++i) {
        try { tok.GetToken(i); } catch (const bsv::Error &) {}
        try { tok.GetFloat(i); } catch (const bsv::Error &) {}
        try { tok.GetInteger(i); } catch (const bsv::Error &) {}
        try { tok.GetDateTime(i, fs); } catch (const bsv::Error &) {}
    }
    return 0;
}
