// Receive throughput of the port core: bytes written into a pseudo-terminal
// reach a handler that reads every announced byte (a 4800-baud GPS line
// brings 480 bytes a second).
#include "serial/SerCore.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Each run opens a pseudo-terminal pair, opens the port on the slave's path and measures how long
// 1 MiB written into the master takes to reach the trigger handler.
void BM_PortReceive(benchmark::State &state)
{
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        state.SkipWithError("openpty failed");
        return;
    }
    // ptsname_r gives the slave's path so the port can open it by name; the slave descriptor is
    // then closed because the port holds its own.
    char name[128];
    ::ptsname_r(master, name, sizeof name);
    ::close(slave);
    int h = 0;
    if (bsv::PortOpen(h, 4, name, 4096, 4096, 1, 8, 0, 115200) != 0) {
        state.SkipWithError("open failed");
        ::close(master);
        return;
    }
    bsv::PortClearOptions(h, bsv::poConsumeOnRead);
    std::atomic<std::int64_t> received{0};
    // The handler captures h and received by reference, so PortClose must run before they leave
    // scope.
    bsv::PortAddTriggerHandler(
        h, nullptr,
        [&](std::uint32_t, std::uint32_t count, std::int32_t) {
            char c;
            for (std::uint32_t i = 0; i < count; ++i)
                bsv::PortReadChar(h, c);
            received += count;
        },
        true);
    bsv::PortSetAvailThreshold(h, 1);
    const std::string chunk(static_cast<std::size_t>(state.range(0)), 'x');
    const std::int64_t total = 1 << 20;
    for (auto _ : state) {
        // The target counts from what was already received, so bytes from earlier iterations never
        // satisfy the wait.
        const std::int64_t target = received + total;
        // A write can be partial or fail while the terminal buffer is full; then poll waits up to
        // 10 ms for room before retrying. With 4096-byte chunks, 1 << 20 bytes take 256 full
        // writes.
        for (std::int64_t sent = 0; sent < total;) {
            const ssize_t n = ::write(master, chunk.data(), chunk.size());
            if (n > 0)
                sent += n;
            else {
                pollfd p{master, POLLOUT, 0};
                ::poll(&p, 1, 10);
            }
        }
        while (received < target)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // Every iteration delivers exactly total bytes, so the throughput is iterations times 1048576.
    state.SetBytesProcessed(state.iterations() * total);
    bsv::PortClose(h);
    ::close(master);
}
BENCHMARK(BM_PortReceive)->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
