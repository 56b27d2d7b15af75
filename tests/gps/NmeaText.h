#pragma once
// NMEA sentences for the tests, with correct checksums and CR LF ends.
#include <string>

namespace bsvtest {

inline std::string Checksum(const std::string &body)
{
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    static const char *hex = "0123456789ABCDEF";
    return {hex[sum >> 4], hex[sum & 15]};
}

// "$" + body + "*" + checksum + CR LF.
inline std::string Nmea(const std::string &body) { return "$" + body + "*" + Checksum(body) + "\r\n"; }

} // namespace bsvtest
