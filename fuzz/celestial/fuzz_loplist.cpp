// A LOP list file (".bll") as the window reads it: the whole file through the
// text codec and its lines, each line LineToLOP accepts taken in order up to
// the room left in the table of 20. What is read is finite, counted right
// against the room, and the list written from it reads back to the same lines.
#include "astro/NavCalc.h"
#include "base/AtomicSave.h"
#include "base/TextCodec.h"
#include "celestial/CelNavCalc.h"
#include "FuzzFolder.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace bsv;

namespace {

std::string Folder() { return FuzzFolder("fuzz_loplist"); }

bool Finite(const TRetaDeAltura &r)
{
    for (double v : {r.GMTHours, r.TimeZone, r.IndexError, r.Dip, r.InstrumentAltitude, r.APLat, r.APLon,
                     r.TotalCorrection, r.Dec, r.GHA, r.LHA, r.Hc, r.SemiDiameterCorr, r.Intercept, r.Zn,
                     r.LocalDateTime})
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const int room = size > 0 ? data[0] % (MaxLops + 2) : MaxLops;
    const std::string file = Folder() + "/list.bll";
    AtomicSave(file, bytes);

    const TLopListRead read = ReadLopList(file, room);
    int valid = 0;
    for (const std::string &line : SplitLines(DecodeFileText(bytes))) {
        TRetaDeAltura r;
        valid += LineToLOP(line, r) ? 1 : 0;
    }
    if (int(read.Lops.size()) != std::min(valid, room) || read.TooMany != (valid > room))
        std::abort();
    for (const TRetaDeAltura &r : read.Lops)
        if (!Finite(r))
            std::abort();

    // Saved and opened again: the same LOPs, whose lines no longer change.
    const std::string text = LopListText(read.Lops);
    AtomicSaveText(file, text);
    const TLopListRead again = ReadLopList(file, MaxLops);
    if (again.Lops.size() != read.Lops.size() || again.TooMany)
        std::abort();
    for (std::size_t i = 0; i < read.Lops.size(); ++i)
        if (LOPToLine(again.Lops[i]) != LOPToLine(read.Lops[i]))
            std::abort();
    return 0;
}
