#pragma once
// "LOPS.LST" as one run of the program keeps it. Several runs may work over
// the same data folder, and each stores its table at every change: a run
// must never write over LOPs another run stored since it last read or wrote
// the file. So the store remembers the file's bytes as this run last saw
// them and writes only when its table differs from them; a file found
// changed on disk is first kept aside byte for byte.
#include "astro/NavCalc.h"

#include <optional>
#include <string>
#include <vector>

namespace bsv {

class TLopsFileStore {
public:
    // What this run has seen of the file at path: the bytes the load read
    // and left there, or none (no file, or one the load moved aside whole).
    // Taken from the load, not read again, so that what another run writes
    // after the load is never taken for this run's own.
    void Saw(const std::string &path, std::optional<std::string> bytes);
    // Stores lops in the file looked at, through the atomic save. Writes
    // nothing when the file as last seen holds them already ("no file"
    // holds an empty table). When the file on disk is not what this run
    // last saw (another run stored its LOPs), it is kept aside first
    // (SaveAside, which reuses a copy holding the same bytes) and the copy's
    // name is returned; else "". Throws, with nothing written, when the
    // file cannot be read or kept aside, or the save fails.
    std::string Store(const std::vector<TRetaDeAltura> &lops);

private:
    std::string m_path;
    bool m_looked = false;
    std::optional<std::string> m_seen; // the bytes last read or written; none: no file
};

// Tells that the file was changed on disk by another run and where what it
// held is kept.
std::string LopsFileChangedMessage(const std::string &keptIn);

} // namespace bsv
