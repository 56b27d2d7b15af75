#pragma once
// Stopping a helper process a test started: asked to end (SIGTERM), then
// killed if it has not ended within the grace time.
#include <QProcess>

namespace bsv::test {

inline void StopProcess(QProcess &p, int graceMs)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(graceMs)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

} // namespace bsv::test
