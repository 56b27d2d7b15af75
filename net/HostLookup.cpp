/*
 * Resolves host names to IPv4 addresses, either at once or on a detached worker thread per
 * request. A process-wide resolver, the system's when none is set, is copied under a mutex into
 * each look-up. Asynchronous requests are registered by id in LookupHub, a child of the
 * application object. Workers post their result to it through a queued call, and deliver runs the
 * stored callback on the hub's thread only if the id was not cancelled.
 */
#include "net/HostLookup.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <map>
#include <mutex>
#include <thread>

namespace bsv {

namespace {

// Guards g_resolver, which SetHostResolver may replace while look-ups are copying it.
std::mutex g_resolverMutex;
THostResolver g_resolver; // empty: the system's

// Lives on the user-interface thread as a child of the application object.
// Workers post to it only while `accepting` is set; the flag is cleared under
// the same mutex when the hub goes, so no post can reach a dead object.
class LookupHub : public QObject {
public:
    static LookupHub *instance();
    ~LookupHub() override
    {
        // Workers test the flag and post under this lock, so once the destructor holds it no
        // worker is mid-post and none posts afterwards.
        std::lock_guard lock(s_postMutex);
        s_accepting = false;
        s_hub = nullptr;
    }

    std::uint64_t start(const std::string &host, std::function<void(const TLookupResult &)> done);
    void cancel(std::uint64_t id) { m_waiting.erase(id); }

private:
    explicit LookupHub(QObject *parent) : QObject(parent) {}
    void deliver(std::uint64_t id, const TLookupResult &r);

    std::map<std::uint64_t, std::function<void(const TLookupResult &)>> m_waiting;
    std::uint64_t m_nextId = 1;

    static inline std::mutex s_postMutex;
    static inline bool s_accepting = false;
    static inline LookupHub *s_hub = nullptr;
};

LookupHub *LookupHub::instance()
{
    std::lock_guard lock(s_postMutex);
    // Without an application object there is no hub, so StartHostLookup returns 0 and
    // CancelHostLookup does nothing.
    if (!s_hub && QCoreApplication::instance()) {
        s_hub = new LookupHub(QCoreApplication::instance());
        s_accepting = true;
    }
    return s_hub;
}

std::uint64_t LookupHub::start(const std::string &host, std::function<void(const TLookupResult &)> done)
{
    // Ids start at 1 and only grow, so 0 never names a request.
    const std::uint64_t id = m_nextId++;
    m_waiting.emplace(id, std::move(done));
    THostResolver resolver;
    {
        std::lock_guard lock(g_resolverMutex);
        resolver = g_resolver;
    }
    // The host and resolver are captured by value because the thread outlives this call and is
    // never joined.
    std::thread([id, host, resolver = std::move(resolver)] {
        const TLookupResult r = resolver ? resolver(host) : SystemResolveHost(host);
        std::lock_guard lock(s_postMutex);
        if (!s_accepting || !s_hub)
            return;
        LookupHub *hub = s_hub;
        QMetaObject::invokeMethod(hub, [hub, id, r] { hub->deliver(id, r); }, Qt::QueuedConnection);
    }).detach();
    return id;
}

void LookupHub::deliver(std::uint64_t id, const TLookupResult &r)
{
    auto it = m_waiting.find(id);
    if (it == m_waiting.end())
        return; // cancelled meanwhile
    // The entry is removed before the callback runs, so the callback may start or cancel look-ups
    // without altering the entry in use.
    auto done = std::move(it->second);
    m_waiting.erase(it);
    done(r);
}

} // namespace

void SetHostResolver(THostResolver resolver)
{
    std::lock_guard lock(g_resolverMutex);
    g_resolver = std::move(resolver);
}

TLookupResult ResolveHost(const std::string &host)
{
    THostResolver resolver;
    {
        std::lock_guard lock(g_resolverMutex);
        resolver = g_resolver;
    }
    return resolver ? resolver(host) : SystemResolveHost(host);
}

TLookupResult SystemResolveHost(const std::string &host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;        // the client speaks IPv4 only
    hints.ai_socktype = SOCK_STREAM;  // no AI_ADDRCONFIG: it hides loopback-only hosts
    addrinfo *res = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &res);
    TLookupResult r;
    if (rc == 0 && res) {
        r.error = TLookupError::None;
        // Only the first returned address is used, turned into host byte order.
        r.address = ntohl(reinterpret_cast<const sockaddr_in *>(res->ai_addr)->sin_addr.s_addr);
    } else if (rc == EAI_NONAME) {
        r.error = TLookupError::NotFound;
    } else if (rc == EAI_NODATA || rc == EAI_ADDRFAMILY) {
        r.error = TLookupError::NoData;
    } else {
        r.error = TLookupError::Failed;
    }
    if (res)
        freeaddrinfo(res);
    return r;
}

bool ParseDottedQuad(const std::string &text, std::uint32_t &address)
{
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1)
        return false;
    address = ntohl(a.s_addr);
    return true;
}

std::uint64_t StartHostLookup(const std::string &host, std::function<void(const TLookupResult &)> done)
{
    LookupHub *hub = LookupHub::instance();
    if (!hub)
        return 0;
    return hub->start(host, std::move(done));
}

void CancelHostLookup(std::uint64_t id)
{
    if (LookupHub *hub = LookupHub::instance())
        hub->cancel(id);
}

} // namespace bsv
