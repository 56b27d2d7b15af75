/*
 * Links the network classes' callbacks to plain log structs and waits on them while the Qt event
 * loop runs. Record has to be called before a transfer starts so that each message, progress step
 * and completion reaches the log. After that, waiting only means comparing the log's size.
 */
#include "support_xfer.h"

#include <QTest>

namespace nettest {

void Record(bsv::THttpXfer &x, XferLog &log)
{
    x.OnStatusMsg = [&log](QObject *, const QString &m) { log.msgs << m; };
    x.OnComplete = [&log](QObject *, int s) { log.completions.push_back(s); };
    x.OnProgressMsg = [&log](QObject *, int p, std::int64_t b) { log.progress.emplace_back(p, b); };
}

bool WaitForCompletion(XferLog &log, std::size_t count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return log.completions.size() >= count; }, timeoutMs);
}

bool GetAndWait(bsv::THttpXfer &x, XferLog &log, int timeoutMs)
{
    // Counting from the completions already logged lets one log serve several transfers in a row.
    const std::size_t before = log.completions.size();
    x.StartGet();
    return WaitForCompletion(log, before + 1, timeoutMs);
}

void Record(bsv::TTCPCli &c, CliLog &log)
{
    c.OnConnectStatus = [&log](QObject *, bsv::TConnectStatus s) { log.statuses.push_back(static_cast<int>(s)); };
    c.OnReadyToSendData = [&log](QObject *) { ++log.ready; };
    c.OnCloseSocket = [&log](QObject *) { ++log.closed; };
    c.OnConnect = [&log](QObject *) { ++log.connected; };
    c.OnConnectTimeout = [&log](QObject *) { ++log.timeouts; };
    c.OnDataReceived = [&log, &c](QObject *) {
        char buf[4096];
        const auto n = c.ReceiveData(buf, sizeof buf);
        if (n > 0)
            log.received.append(buf, n);
    };
}

} // namespace nettest
