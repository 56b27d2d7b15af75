#pragma once
// A pseudo-terminal pair standing in for a serial line: the port opens the
// slave side (found through BSV_COM<n>), the test writes and reads the master.
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

namespace bsvtest {

class PtyPair {
public:
    PtyPair()
    {
        int m = -1, s = -1;
        if (::openpty(&m, &s, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        char name[128];
        if (::ptsname_r(m, name, sizeof name) != 0)
            throw std::runtime_error("ptsname failed");
        m_slave = name;
        ::close(s);
        ::fcntl(m, F_SETFD, FD_CLOEXEC);
        ::fcntl(m, F_SETFL, ::fcntl(m, F_GETFL) | O_NONBLOCK);
        m_master = m;
    }
    ~PtyPair() { CloseMaster(); }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    const std::string &SlavePath() const { return m_slave; }
    int Master() const { return m_master; }
    void SetEnv(int comNumber = 1) const
    {
        ::setenv(("BSV_COM" + std::to_string(comNumber)).c_str(), m_slave.c_str(), 1);
    }

    void CloseMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    // Writes everything (waiting while the line is busy).
    void Write(const std::string &data) const
    {
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = ::write(m_master, data.data() + done, data.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EAGAIN) {
                pollfd p{m_master, POLLOUT, 0};
                ::poll(&p, 1, 100);
            } else if (n < 0 && errno != EINTR) {
                throw std::runtime_error("write to pty master failed");
            }
        }
    }

    // Writes in pieces of `chunk` bytes at the pace of a line at `baud` (ten bits a byte).
    void WritePaced(const std::string &data, int baud, std::size_t chunk) const
    {
        for (std::size_t i = 0; i < data.size(); i += chunk) {
            const std::string piece = data.substr(i, chunk);
            Write(piece);
            std::this_thread::sleep_for(std::chrono::microseconds(piece.size() * 10'000'000 / baud));
        }
    }

    // What the port sent, read until `want` bytes came or the time ran out.
    std::string Read(std::size_t want, int timeoutMs) const
    {
        std::string out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < want && std::chrono::steady_clock::now() < end) {
            char buf[4096];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0) {
                out.append(buf, static_cast<std::size_t>(n));
            } else {
                pollfd p{m_master, POLLIN, 0};
                ::poll(&p, 1, 20);
            }
        }
        return out;
    }

private:
    int m_master = -1;
    std::string m_slave;
};

} // namespace bsvtest
