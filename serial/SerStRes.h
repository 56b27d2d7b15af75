#pragma once
// Text tables stored as raw data resources: records of a 16-bit little-endian
// id followed by a zero-terminated text. The program's raw resources are
// registered by name (RegisterRawResource); TSerStringResource reads one table
// and keeps a small cache of the texts it has looked up.
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace bsv {

// Makes bytes findable as the raw resource "name" (the bytes must outlive the
// program's use of them). A second registration of a name replaces the first.
void RegisterRawResource(std::string_view name, std::span<const std::uint8_t> bytes);
void UnregisterRawResource(std::string_view name);

class TSerStringResource {
public:
    // Throws ESerStringResourceError ("String resource not found: <name>") when
    // no raw resource of that name exists.
    explicit TSerStringResource(std::string_view resourceName);

    // The text of an id: empty when missing, or ESerStringResourceError
    // ("String not found: <id>") when ReportMissing is set.
    std::string GetString(int id);
    std::string operator[](int id) { return GetString(id); }

    int CacheLimit = 50;
    bool ReportMissing = false;
    std::size_t CacheCount() const;
    bool IsCached(int id) const;

private:
    std::string Lookup(int id) const;

    mutable std::mutex m_mutex;
    std::deque<std::pair<int, std::string>> m_cache; // oldest first
    std::span<const std::uint8_t> m_data;
};

// The library's own table "SERSTRES_STRINGS" (ids 1..4: the reader's messages).
TSerStringResource &SerStResStrings();
// The socket error table "VURNSOCK_ERROR_STRINGS_ENGLISH", loaded at start-up;
// nothing in the program reads it.
TSerStringResource &SerSocketErrorStrings();

} // namespace bsv
