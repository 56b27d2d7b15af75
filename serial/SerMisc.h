#pragma once
// Small helpers of the port core.
#include <chrono>
#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace bsv {

constexpr int TickMs = 55; // one tick of the trigger timers

inline bool FlagsContain(unsigned flags, unsigned mask) { return (flags & mask) == mask; }

// Milliseconds of a monotonic clock, top bit cleared.
inline std::uint32_t MaskedTickCount()
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<std::uint32_t>(ms) & 0x7FFFFFFFu;
}

// Wrap-safe: has `ticks` ticks passed since `startMs` (a MaskedTickCount)?
inline bool TickTimerExpired(std::uint32_t startMs, std::uint32_t ticks)
{
    const std::uint32_t elapsed = (MaskedTickCount() - startMs) & 0x7FFFFFFFu;
    return elapsed >= ticks * static_cast<std::uint32_t>(TickMs);
}

// Exists and is a regular file.
inline bool PlainFileExists(const std::string &path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace bsv
