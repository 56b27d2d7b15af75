/*
 * Keeps a process-wide registry of named byte tables and reads text records out of them by numeric
 * id. Registration stores only a span, so each registered byte table must outlive its readers.
 * Each TSerStringResource copies the span of its table when constructed and scans it linearly on a
 * cache miss. The reader's own error messages come from a table this file builds and registers on
 * first construction, so lookups can fail with readable text before anything else registers
 * tables.
 */
#include "serial/SerStRes.h"

#include "serial/SerExcept.h"
#include <map>
#include <vector>

namespace bsv {

namespace {

// Guards every read and write of Registry(); a function-local static, so it exists before any
// static initialiser that looks a table up.
std::mutex &RegistryMutex()
{
    static std::mutex m;
    return m;
}

// std::less<> lets find() take a string_view without building a std::string key.
std::map<std::string, std::span<const std::uint8_t>, std::less<>> &Registry()
{
    static std::map<std::string, std::span<const std::uint8_t>, std::less<>> r;
    return r;
}

// Builds a table in the resource format from (id, text) pairs.
std::vector<std::uint8_t> BuildTable(std::initializer_list<std::pair<int, const char *>> rows)
{
    std::vector<std::uint8_t> out;
    for (auto &[id, text] : rows) {
        // Low byte first, so id 10004 (0x2714) becomes 0x14, 0x27.
        out.push_back(static_cast<std::uint8_t>(id & 0xFF));
        out.push_back(static_cast<std::uint8_t>((id >> 8) & 0xFF));
        for (const char *p = text; *p; ++p)
            out.push_back(static_cast<std::uint8_t>(*p));
        out.push_back(0);
    }
    return out;
}

const std::vector<std::uint8_t> &OwnTable()
{
    // A function-local static keeps these bytes alive to program end, which the registry's span
    // requires.
    static const std::vector<std::uint8_t> t = BuildTable({
        {1, "String not found: %d"},
        {2, "Cannot lock resource"},
        {3, "String resource not found: %s"},
        {4, "Unable to open string resource: %s"},
    });
    return t;
}

const std::vector<std::uint8_t> &SocketTable()
{
    static const std::vector<std::uint8_t> t = BuildTable({
        {10004, "Interrupted system call"},
        {10009, "Bad file number"},
        {10013, "Permission denied"},
        {10014, "Bad address"},
        {10022, "Invalid argument"},
        {10024, "Too many open files"},
        {10035, "Operation would block"},
        {10036, "Operation now in progress"},
        {10037, "Operation already in progress"},
        {10038, "Socket operation on non-socket"},
        {10039, "Destination address required"},
        {10040, "Message too long"},
        {10048, "Address already in use"},
        {10049, "Cannot assign requested address"},
        {10050, "Network is down"},
        {10051, "Network is unreachable"},
        {10053, "Software caused connection abort"},
        {10054, "Connection reset by peer"},
        {10055, "No buffer space available"},
        {10056, "Socket is already connected"},
        {10057, "Socket is not connected"},
        {10060, "Connection timed out"},
        {10061, "Connection refused"},
        {10064, "Host is down"},
        {10065, "No route to host"},
        {11001, "Host not found"},
        {11002, "Non-authoritative host not found"},
        {11004, "Valid name, no data record of requested type"},
    });
    return t;
}

// The library registers its own tables before anyone can look them up.
void RegisterOwnTables()
{
    // Runs once even when several readers are constructed concurrently, and registers before any
    // lookup, whatever the order of static initialisation.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterRawResource("SERSTRES_STRINGS", OwnTable());
        RegisterRawResource("VURNSOCK_ERROR_STRINGS_ENGLISH", SocketTable());
    });
}

std::string Format(std::string_view pattern, std::string_view arg)
{
    // Only the first "%d" is replaced, or, failing that, the first "%s"; a pattern with neither
    // comes back unchanged.
    std::string s(pattern);
    for (const char *tok : {"%d", "%s"}) {
        auto p = s.find(tok);
        if (p != std::string::npos)
            return s.replace(p, 2, arg);
    }
    return s;
}

// A message of the reader itself, from the library's own table.
std::string OwnText(int id, std::string_view arg)
{
    return Format(SerStResStrings().GetString(id), arg);
}

} // namespace

void RegisterRawResource(std::string_view name, std::span<const std::uint8_t> bytes)
{
    std::lock_guard lock(RegistryMutex());
    Registry()[std::string(name)] = bytes;
}

void UnregisterRawResource(std::string_view name)
{
    std::lock_guard lock(RegistryMutex());
    auto &r = Registry();
    auto it = r.find(name);
    if (it != r.end())
        r.erase(it);
}

// The constructor keeps only the span; later changes to the registry do not affect an existing
// reader.
TSerStringResource::TSerStringResource(std::string_view resourceName)
{
    RegisterOwnTables();
    bool found = false;
    {
        std::lock_guard lock(RegistryMutex());
        auto &r = Registry();
        auto it = r.find(resourceName);
        if (it != r.end()) {
            m_data = it->second;
            found = true;
        }
    }
    // The lookup lock is already released here, since building the message takes the same mutex
    // again in RegisterOwnTables and in the own table's constructor.
    if (!found)
        throw ESerStringResourceError(OwnText(3, resourceName));
}

std::string TSerStringResource::Lookup(int id) const
{
    // Every record and text is bounded by the bytes left, so a table whose last
    // record lost its terminator is never read past its end.
    std::size_t pos = 0;
    const std::size_t size = m_data.size();
    // A record needs at least its two id bytes; a trailing single byte is ignored.
    while (pos + 2 <= size) {
        // Id bytes 0x14, 0x27 read as 0x2714 = 10004.
        const int rid = m_data[pos] | (m_data[pos + 1] << 8);
        pos += 2;
        std::size_t end = pos;
        while (end < size && m_data[end] != 0)
            ++end;
        if (end == pos)
            break; // an empty text ends the table
        if (rid == id)
            return std::string(reinterpret_cast<const char *>(m_data.data() + pos), end - pos);
        pos = end + 1;
    }
    return {};
}

std::string TSerStringResource::GetString(int id)
{
    // Cache hits return without rescanning the table, and a hit does not move the entry, so
    // eviction is by insertion order.
    std::unique_lock lock(m_mutex);
    for (auto &[cid, text] : m_cache)
        if (cid == id)
            return text;
    std::string text = Lookup(id);
    if (text.empty()) {
        // Read under the lock; the lock is then dropped because OwnText goes through
        // SerStResStrings(), whose mutex is this one when this reader is the own table.
        const bool report = ReportMissing;
        lock.unlock(); // the message comes from a table that may be this one
        if (report)
            throw ESerStringResourceError(OwnText(1, std::to_string(id)));
        return text;
    }
    // With CacheLimit 50, keep is 45: the oldest entries are dropped until 44 remain, then the new
    // one makes 45.
    if (static_cast<int>(m_cache.size()) >= CacheLimit) {
        const int keep = CacheLimit - CacheLimit / 10;
        while (!m_cache.empty() && static_cast<int>(m_cache.size()) >= keep)
            m_cache.pop_front();
    }
    m_cache.emplace_back(id, text);
    return text;
}

std::size_t TSerStringResource::CacheCount() const
{
    std::lock_guard lock(m_mutex);
    return m_cache.size();
}

bool TSerStringResource::IsCached(int id) const
{
    std::lock_guard lock(m_mutex);
    for (auto &c : m_cache)
        if (c.first == id)
            return true;
    return false;
}

TSerStringResource &SerStResStrings()
{
    // Constructed on first call; the own table is registered by the constructor itself, so this
    // cannot throw for a missing table.
    static TSerStringResource r("SERSTRES_STRINGS");
    return r;
}

TSerStringResource &SerSocketErrorStrings()
{
    static TSerStringResource r("VURNSOCK_ERROR_STRINGS_ENGLISH");
    return r;
}

namespace {
// Loaded at start-up as the socket unit's initialisation did.
[[maybe_unused]] const bool socketTableLoaded = (SerSocketErrorStrings(), true);
} // namespace

} // namespace bsv
