#pragma once
// Running a client or a transfer on the event loop until it completes.
#include "net/SockCmp.h"
#include "net/httpxfer.h"

#include <QStringList>
#include <vector>

namespace nettest {

// Records what a transfer reports.
struct XferLog {
    QStringList msgs;
    std::vector<int> completions;
    std::vector<std::pair<int, std::int64_t>> progress;
    int lastStatus() const { return completions.empty() ? -999 : completions.back(); }
    QString lastMsg() const { return msgs.isEmpty() ? QString() : msgs.back(); }
};

// Hooks log to x's events (OnStatusMsg, OnComplete, OnProgressMsg).
void Record(bsv::THttpXfer &x, XferLog &log);
// Runs StartGet and the event loop until a completion or timeoutMs; true on completion.
bool GetAndWait(bsv::THttpXfer &x, XferLog &log, int timeoutMs = 20000);
// Waits for the next completion of an already started transfer.
bool WaitForCompletion(XferLog &log, std::size_t count, int timeoutMs = 20000);

// Records what a client reports.
struct CliLog {
    std::vector<int> statuses;
    int ready = 0, closed = 0, connected = 0, timeouts = 0;
    QByteArray received;
};
void Record(bsv::TTCPCli &c, CliLog &log);

} // namespace nettest
