#include "base/AtomicSave.h"
#include "base/Errors.h"
#include "base/TextCodec.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace bsv {

namespace {
std::string dirOf(const std::string &path)
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

[[noreturn]] void fail(const std::string &path, const std::string &tmp, int err)
{
    if (!tmp.empty())
        ::unlink(tmp.c_str());
    throw InOutError("Cannot write " + path + ": " + std::strerror(err), err);
}
} // namespace

void AtomicSave(const std::string &path, std::string_view bytes)
{
    // The temporary file sits in the target's folder, so the rename cannot
    // cross file systems.
    std::string tmpl = path + ".tmpXXXXXX";
    std::string buf = tmpl;
    int fd = ::mkstemp(buf.data());
    if (fd < 0)
        fail(path, "", errno);
    std::string tmp = buf;
    std::size_t off = 0;
    while (off < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int e = errno;
            ::close(fd);
            fail(path, tmp, e);
        }
        off += static_cast<std::size_t>(n);
    }
    // Keep the old file's permissions, or those an ordinary new file would
    // get (mkstemp makes 0600).
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    if (::fsync(fd) != 0) {
        int e = errno;
        ::close(fd);
        fail(path, tmp, e);
    }
    if (::close(fd) != 0)
        fail(path, tmp, errno);
    if (::rename(tmp.c_str(), path.c_str()) != 0)
        fail(path, tmp, errno);
    // Make the rename itself durable.
    int dfd = ::open(dirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

void AtomicSaveText(const std::string &path, std::string_view utf8Text)
{
    AtomicSave(path, EncodeFileText(utf8Text));
}

} // namespace bsv
