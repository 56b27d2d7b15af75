#pragma once
// Root reads and writes any file whatever its mode, so a file with mode 000
// shows nothing as root. While a NoFileOverride lives, the calling thread
// gives up the two capabilities that allow it, and such a file cannot be
// opened, as for any other user; the destructor takes them back. Tests
// check Works() and skip with a message when the system refuses.
#include <cstdint>
#include <fcntl.h>
#include <linux/capability.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace bsv::test {

class NoFileOverride {
public:
    NoFileOverride()
    {
        if (::geteuid() != 0) {
            m_works = true; // an ordinary user has no override to give up
            return;
        }
        __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
        if (::syscall(SYS_capget, &head, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_lowered = ::syscall(SYS_capset, &head, lowered) == 0;
        m_works = m_lowered && Probe();
    }
    ~NoFileOverride()
    {
        if (m_lowered) {
            __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
            ::syscall(SYS_capset, &head, m_saved);
        }
    }
    NoFileOverride(const NoFileOverride &) = delete;
    NoFileOverride &operator=(const NoFileOverride &) = delete;

    bool Works() const { return m_works; }

private:
    // A file of mode 000 must now refuse to open.
    static bool Probe()
    {
        char name[] = "/tmp/bsv_nooverride_XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0)
            return false;
        ::fchmod(fd, 0);
        ::close(fd);
        const int again = ::open(name, O_RDONLY);
        const bool refused = again < 0;
        if (again >= 0)
            ::close(again);
        ::unlink(name);
        return refused;
    }

    __user_cap_data_struct m_saved[2] = {};
    bool m_lowered = false;
    bool m_works = false;
};

} // namespace bsv::test
