#pragma once
// Running out of memory on purpose, bounded: a sparse file claims gigabytes
// on no disk space, and while a MemoryLimit lives the process may map only a
// little more address space than it had, so the program's allocation for
// such a file fails at once instead of taking the machine's memory. The
// destructor restores the limit. In the sanitizer build the test must also
// let the allocator fail as the ordinary one does:
//   extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1"; }
#include <QString>
#include <cstddef>
#include <fcntl.h>
#include <fstream>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>

namespace bsv::test {

// A file of `size` bytes holding firstLine and then holes that read as zero bytes.
inline bool MakeSparseFile(const QString &path, std::string_view firstLine, off_t size)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, firstLine.data(), firstLine.size()) == ssize_t(firstLine.size()) &&
                    ::ftruncate(fd, size) == 0;
    ::close(fd);
    return ok;
}

class MemoryLimit {
public:
    // Allows headroom bytes of address space beyond what the process maps now.
    explicit MemoryLimit(std::size_t headroom)
    {
        std::size_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        if (pages == 0 || ::getrlimit(RLIMIT_AS, &m_old) != 0)
            return;
        rlimit low = m_old;
        low.rlim_cur = rlim_t(pages * std::size_t(::sysconf(_SC_PAGESIZE)) + headroom);
        if (m_old.rlim_cur != RLIM_INFINITY && m_old.rlim_cur <= low.rlim_cur)
            return;
        m_set = ::setrlimit(RLIMIT_AS, &low) == 0;
    }
    ~MemoryLimit()
    {
        if (m_set)
            ::setrlimit(RLIMIT_AS, &m_old);
    }
    MemoryLimit(const MemoryLimit &) = delete;
    MemoryLimit &operator=(const MemoryLimit &) = delete;
    // Whether the limit is in force (tests assert it).
    bool Works() const { return m_set; }

private:
    rlimit m_old{};
    bool m_set = false;
};

} // namespace bsv::test
