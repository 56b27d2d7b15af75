// "LOPS.LST" is read back at every start: a damaged or foreign file must be
// refused record by record, never read past a field or crash. Reading the
// records one by one and reading the list whole agree.
#include "astro/NavCalc.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    std::vector<bsv::TRetaDeAltura> lops;
    const bool ok = bsv::DecodeRetaDeAlturaList(bytes, lops);
    if (ok && lops.size() * bsv::RetaDeAlturaSize != size)
        std::abort();
    const auto records = bsv::DecodeRetaDeAlturaRecords(bytes);
    if (records.size() != size / bsv::RetaDeAlturaSize)
        std::abort();
    std::size_t good = 0;
    while (good < records.size() && records[good])
        ++good;
    if (lops.size() != good || ok != (good == records.size() && size % bsv::RetaDeAlturaSize == 0))
        std::abort();
    bsv::FormatSettings fs;
    for (const auto &read : records) {
        if (!read)
            continue;
        const bsv::TRetaDeAltura &r = *read;
        if (r.Astro.size() > 3 * bsv::NameMaxChars || r.Comments.size() > 3 * bsv::CommentsMaxChars)
            std::abort();
        if (!bsv::LOPIsPossible(r) || !bsv::RetaDeAlturaInStep(r))
            std::abort();
        bsv::LOPToLine(r, fs);
        bsv::TRetaDeAltura back;
        if (!bsv::DecodeRetaDeAltura(bsv::EncodeRetaDeAltura(r).data(), back))
            std::abort();
    }
    return 0;
}
