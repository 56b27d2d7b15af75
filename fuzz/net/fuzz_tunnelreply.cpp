// Replies of an HTTP proxy to CONNECT and of a SOCKS4 server, as they arrive
// in pieces: the parsers' verdicts (open, refused, credentials refused, still
// waiting) and the bytes they take match a reading of the same rules written
// here on the whole reply at once, however the reply is cut.
#include "net/SockCmp.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace bsv;

namespace {

struct Verdict {
    int state;          // as TConnectReplyParse::State after the whole reply
    std::int64_t taken; // bytes the parser takes
};

// Four bytes; blanks; a word; blanks; three code characters; then the reply
// ends at the first LF followed by CRs only and another LF.
Verdict ExpectedConnect(const std::string &r, bool credentials)
{
    const std::int64_t n = std::int64_t(r.size());
    if (n < 4)
        return {n == 0 ? 1 : int(n) + 1, n};
    std::int64_t i = 4;
    while (i < n && r[size_t(i)] == ' ')
        ++i;
    if (i == n)
        return {5, n};
    ++i; // the first byte of the word
    while (i < n && r[size_t(i)] != ' ')
        ++i;
    if (i == n)
        return {6, n};
    while (i < n && r[size_t(i)] == ' ')
        ++i;
    if (i == n)
        return {7, n};
    if (n - i < 3)
        return {int(7 + (n - i)), n};
    const std::string text = r.substr(0, 4) + r.substr(size_t(i), 3);
    i += 3;
    if (text != "HTTP200" && text != "HTTP407")
        return {-1, i};
    const bool auth = text == "HTTP407";
    for (std::int64_t k = i; k < n; ++k) {
        if (r[size_t(k)] != '\n')
            continue;
        std::int64_t j = k + 1;
        while (j < n && r[size_t(j)] == '\r')
            ++j;
        if (j < n && r[size_t(j)] == '\n')
            return {auth ? (credentials ? 1000 : -1) : 0, j + 1};
        if (j == n)
            return {11, n};
    }
    return {10, n};
}

Verdict ExpectedSocks(const std::string &r)
{
    const std::int64_t n = std::int64_t(r.size());
    if (n >= 1 && r[0] != 0)
        return {-1, 1};
    if (n >= 2 && static_cast<unsigned char>(r[1]) != 0x5A)
        return {-1, 2};
    if (n >= 8)
        return {0, 8};
    return {1, n};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // First byte: where the reply is cut into two reads and whether credentials were given.
    const bool credentials = data[0] & 1;
    const std::string reply(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::int64_t n = std::int64_t(reply.size());
    const std::int64_t cut = n > 0 ? (data[0] >> 1) % (n + 1) : 0;

    TConnectReplyParse p;
    std::int64_t taken = ParseConnectReplyBytes(p, reply.data(), cut, credentials);
    if (taken == cut && p.State > 0 && p.State < 1000)
        taken += ParseConnectReplyBytes(p, reply.data() + cut, n - cut, credentials);
    const Verdict want = ExpectedConnect(reply, credentials);
    if (p.State != want.state || taken != want.taken)
        std::abort();
    if (p.State == 0 && p.Text != "HTTP200")
        std::abort();

    int socks = 1;
    TSocksReply verdict = CheckSocksReplyBytes(socks, reply.data(), cut);
    if (verdict == TSocksReply::Pending)
        verdict = CheckSocksReplyBytes(socks, reply.data() + cut, n - cut);
    const Verdict s = ExpectedSocks(reply);
    const TSocksReply wanted = s.state == 0 ? TSocksReply::Granted : s.state < 0 ? TSocksReply::Refused : TSocksReply::Pending;
    if (verdict != wanted || (verdict == TSocksReply::Pending && socks != n + 1) ||
        (verdict != TSocksReply::Pending && socks != 0))
        std::abort();
    return 0;
}
