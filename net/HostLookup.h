#pragma once
// Host name look-up for the TCP client. Names are resolved to IPv4 addresses
// with getaddrinfo; asynchronous look-ups run on a worker thread each and post
// (request id, result) back to the user-interface thread, where a cancelled
// id is simply ignored. getaddrinfo cannot be interrupted, so the workers are
// detached and post only while the application object exists.
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>

namespace bsv {

enum class TLookupError {
    None,     // found
    NotFound, // no such name
    NoData,   // the name exists but has no IPv4 address
    Failed,   // the resolver could not answer
};

struct TLookupResult {
    TLookupError error = TLookupError::Failed;
    std::uint32_t address = 0; // IPv4, host byte order
};

using THostResolver = std::function<TLookupResult(const std::string &host)>;

// The resolver in use: getaddrinfo (AF_INET, SOCK_STREAM) unless one was set.
// Tests install their own; nullptr restores the system's. The resolver is
// copied into each look-up, so it must not refer to state that may go away.
void SetHostResolver(THostResolver resolver);
TLookupResult ResolveHost(const std::string &host);
TLookupResult SystemResolveHost(const std::string &host);

// A dotted quad ("10.0.0.5") as an address in host byte order.
bool ParseDottedQuad(const std::string &text, std::uint32_t &address);

// Starts an asynchronous look-up; done runs later on the user-interface thread
// unless the look-up was cancelled first. Returns the request id (never 0).
std::uint64_t StartHostLookup(const std::string &host, std::function<void(const TLookupResult &)> done);
// Forgets the request: its answer, when it comes, is dropped.
void CancelHostLookup(std::uint64_t id);

} // namespace bsv
