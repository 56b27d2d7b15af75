// Typed date text against the mask and scan readers: any text gives a valid
// date or a refusal, never a crash or an impossible date.
#include "widgets/DateUtil.h"
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace bsv;
    const std::string in(reinterpret_cast<const char *>(data), size);
    const auto cut = in.find('\n');
    const QString format = QString::fromUtf8(in.substr(0, cut == std::string::npos ? 0 : cut));
    const QString text = QString::fromUtf8(cut == std::string::npos ? in : in.substr(cut + 1));

    for (const char *shortDate : {"dd/MM/yyyy", "MM/dd/yyyy", "yyyy/MM/dd", "gg yyyy/MM/dd ddd"}) {
        FormatSettings fs;
        fs.ShortDateFormat = shortDate;
        TDateTime d = -1;
        if (TryTextToDateByMask(format, text, d, fs) && !(d == NullDate && text.isEmpty()) && !ValidDateValue(d))
            std::abort();
        int pos = 0, day = 0, month = 0, year = 0;
        if (ScanDateText(text, format, pos, day, month, year, fs, true) && !ValidDateParts(year, month, day))
            std::abort();
        if (pos < 0 || pos > text.size())
            std::abort();
    }
    return 0;
}
