#include "base/AtomicSave.h"
#include "base/Errors.h"
#include "base/TextCodec.h"
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <ctime>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace bsv {

namespace {

constexpr std::size_t kPiece = 64 * 1024;
constexpr int kMaxLinks = 40;     // as the kernel's own limit on a chain of links
constexpr int kNameAttempts = 100;
constexpr int kAsideNames = 1000; // "<path>.bad" to "<path>.bad1000"
// A temporary is named ".<target's name><kMarker><kSuffixLength random
// characters>": hidden, and marked as this program's own, so that no name a
// user gives a file is ever taken for one.
constexpr const char *kMarker = ".brisavant-save-";
constexpr std::size_t kSuffixLength = 12;
constexpr std::size_t kNameMax = 255; // bytes in one name on the usual file systems
constexpr const char kSuffixChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// A temporary unchanged for this long belongs to no running save: a save
// writes its temporary without pause and renames it at once. The margin
// covers clocks of a network file server that differ from ours.
constexpr std::time_t kStaleSeconds = 60 * 60;

AtomicSaveProbe g_probe = nullptr;
bool g_unnamedAllowed = true;

void probe(AtomicSaveStage stage)
{
    if (g_probe)
        g_probe(stage);
}

std::string dirOf(const std::string &path)
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string &path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

[[noreturn]] void fail(const std::string &path, int err)
{
    throw InOutError("Cannot write " + path + ": " + std::strerror(err), err);
}

// Seeded again in a child process, so that parent and child do not draw
// the same names.
std::string randomSuffix()
{
    thread_local std::mt19937 rng;
    thread_local pid_t seededIn = 0;
    if (seededIn != ::getpid()) {
        seededIn = ::getpid();
        rng.seed(std::random_device{}() ^ unsigned(seededIn) ^
                 unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));
    }
    std::string s;
    for (std::size_t i = 0; i < kSuffixLength; ++i)
        s += kSuffixChars[rng() % (sizeof kSuffixChars - 1)];
    return s;
}

// The name of every temporary of target, less the random suffix. A long
// name of the target is cut so that the temporary's name still fits.
std::string temporaryPrefix(const std::string &target)
{
    const std::size_t room = kNameMax - 1 - std::strlen(kMarker) - kSuffixLength;
    return "." + Utf8CutBytes(baseOf(target), room) + kMarker;
}

std::string temporaryName(const std::string &target)
{
    const std::string dir = dirOf(target);
    return (dir == "/" ? "" : dir) + "/" + temporaryPrefix(target) + randomSuffix();
}

bool isTemporaryName(std::string_view name, const std::string &prefix)
{
    if (name.size() != prefix.size() + kSuffixLength || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i)
        if (!std::strchr(kSuffixChars, name[i]))
            return false;
    return true;
}

// A temporary file being written: closed and, while it has a name, removed
// unless the rename took it.
struct Temporary {
    int fd = -1;
    std::string name;
    ~Temporary() { discard(); }
    void discard()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (!name.empty())
            ::unlink(name.c_str());
        name.clear();
    }
};

bool unchangedForLong(const struct stat &st)
{
    const std::time_t now = std::time(nullptr);
    return st.st_mtim.tv_sec <= now && now - st.st_mtim.tv_sec >= kStaleSeconds;
}

// Whether the file open as fd, found in its folder under the name full, is
// one an interrupted save left and may go. A save locks its temporary the
// moment it exists, and it is new then, so neither test alone can take a
// running save's temporary; a writer that does not lock relies on the age.
bool isAbandonedTemporary(int fd, const std::string &full)
{
    struct stat st {}, now {};
    return ::fstat(fd, &st) == 0 &&
           S_ISREG(st.st_mode) &&                 // a plain file,
           st.st_uid == ::geteuid() &&            // of this user,
           st.st_nlink == 1 &&                    // with no other name,
           unchangedForLong(st) &&                // untouched for kStaleSeconds,
           ::flock(fd, LOCK_EX | LOCK_NB) == 0 && // held by no running save,
           ::lstat(full.c_str(), &now) == 0 &&    // and still the file of that name
           now.st_ino == st.st_ino &&             // (not swapped for another
           now.st_dev == st.st_dev;               // since it was opened)
}

// An unnamed file in dir, locked; false where the file system has none.
bool openUnnamed(const std::string &dir, Temporary &t)
{
    if (!g_unnamedAllowed)
        return false;
    t.fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (t.fd < 0)
        return false;
    ::flock(t.fd, LOCK_EX);
    return true;
}

// A new named temporary, locked at once: no other save takes it for stale.
void openNamed(const std::string &path, const std::string &target, Temporary &t)
{
    for (int i = 0; i < kNameAttempts; ++i) {
        const std::string name = temporaryName(target);
        t.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (t.fd >= 0) {
            t.name = name;
            ::flock(t.fd, LOCK_EX);
            return;
        }
        if (errno != EEXIST)
            fail(path, errno);
    }
    fail(path, EEXIST);
}

// Gives the unnamed file a name beside the target; false when it cannot be
// linked (no /proc, say): the caller then writes a named file instead.
bool giveName(const std::string &path, const std::string &target, Temporary &t)
{
    const std::string self = "/proc/self/fd/" + std::to_string(t.fd);
    for (int i = 0; i < kNameAttempts; ++i) {
        const std::string name = temporaryName(target);
        int rc = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
        if (rc != 0 && errno == ENOENT) // no /proc: linking a descriptor needs a privilege
            rc = ::linkat(t.fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
        if (rc == 0) {
            t.name = name;
            return true;
        }
        if (errno == ENOENT || errno == EPERM || errno == EACCES || errno == EOPNOTSUPP)
            return false;
        if (errno != EEXIST)
            fail(path, errno);
    }
    fail(path, EEXIST);
}

// Writes all of bytes at the file's end.
void writeAll(const std::string &path, int fd, std::string_view bytes)
{
    std::size_t off = 0;
    while (off < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + off, std::min(kPiece, bytes.size() - off));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(path, errno);
        }
        off += static_cast<std::size_t>(n);
        probe(AtomicSaveStage::Writing);
    }
}

// Sets the permissions and flushes to the disk.
void finish(const std::string &path, const std::string &target, int fd)
{
    // Keep the old file's permissions, or those an ordinary new file would get.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    if (::fsync(fd) != 0)
        fail(path, errno);
}

void fill(const std::string &path, const std::string &target, int fd, std::string_view bytes)
{
    writeAll(path, fd, bytes);
    finish(path, target, fd);
}

// The rename needs only the folder's permission; a file the user may not
// write must not be replaced all the same. Checked with the credentials
// the save runs with: a plain file by opening it for writing (without
// truncating it), anything else by asking the kernel. A new file is the
// folder's affair, and a folder in the target's place fails the rename.
// Check and rename are two steps: a file made read-only between them is
// still replaced, as it would be by any program that saves by rename.
// 0, or the errno that refuses the target.
int writeRefusal(const std::string &target)
{
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return 0;
    if (S_ISREG(st.st_mode)) {
        const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return errno;
        ::close(fd);
    } else if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        return errno;
    }
    return 0;
}

void requireWritable(const std::string &path, const std::string &target)
{
    if (const int err = writeRefusal(target))
        fail(path, err);
}

// Renames the named, flushed temporary over the target, durably.
void putInPlace(const std::string &path, const std::string &target, Temporary &t)
{
    probe(AtomicSaveStage::Named);
    requireWritable(path, target);
    if (::rename(t.name.c_str(), target.c_str()) != 0)
        fail(path, errno);
    t.name.clear(); // it is the target now; the data reached the disk with fsync
    // Make the rename itself durable.
    int dfd = ::open(dirOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace

void RemoveStaleTemporaries(const std::string &target,
                            const std::function<bool(std::string_view)> &isTemporaryName)
{
    const std::string dir = dirOf(target);
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (const dirent *e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (!isTemporaryName(name))
            continue;
        const std::string full = dir + "/" + name;
        const int fd = ::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (isAbandonedTemporary(fd, full))
            ::unlink(full.c_str());
        ::close(fd);
    }
    ::closedir(d);
}

namespace {

// The temporaries of earlier saves of target that were never finished.
void removeOwnStaleTemporaries(const std::string &target)
{
    const std::string prefix = temporaryPrefix(target);
    RemoveStaleTemporaries(target, [&](std::string_view name) { return isTemporaryName(name, prefix); });
}

} // namespace

std::string AtomicSaveTarget(const std::string &path)
{
    std::string p = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        std::error_code ec;
        const std::string to = std::filesystem::read_symlink(p, ec).string();
        if (ec || to.empty())
            return p;
        p = to.front() == '/' ? to : dirOf(p) + "/" + to;
    }
    fail(path, ELOOP);
}

void AtomicSave(const std::string &path, std::string_view bytes)
{
    // The temporary sits in the target's folder, so the rename cannot cross
    // file systems.
    const std::string target = AtomicSaveTarget(path);
    removeOwnStaleTemporaries(target);
    Temporary t;
    bool named = false;
    if (openUnnamed(dirOf(target), t)) {
        fill(path, target, t.fd, bytes);
        named = giveName(path, target, t);
        if (!named)
            t.discard();
    }
    if (!named) {
        openNamed(path, target, t);
        fill(path, target, t.fd, bytes);
    }
    putInPlace(path, target, t);
}

bool AtomicSaveMayReplace(const std::string &path) { return writeRefusal(AtomicSaveTarget(path)) == 0; }

void AtomicSaveText(const std::string &path, std::string_view utf8Text)
{
    AtomicSave(path, EncodeFileText(utf8Text));
}

namespace {

// The n-th name a copy of path may be kept under: "<path>.bad", then
// "<path>.bad2", "<path>.bad3", ...
std::string asideName(const std::string &path, int n)
{
    return path + ".bad" + (n > 1 ? std::to_string(n) : std::string());
}

// Gives the file at from the name to unless something already holds it
// (errno EEXIST). Where the file system cannot rename without replacing,
// the name is first taken by a new empty file (O_EXCL: nothing there is
// replaced) and the file renamed over that placeholder of our own; hard
// links are not needed, which not every file system has.
bool renameNoReplace(const std::string &from, const std::string &to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    const int err = errno;
    ::unlink(to.c_str());
    errno = err;
    return false;
}

// Whether name is a plain file (a link is not one) that holds exactly
// bytes. Its size is compared first: most copies differ there.
bool holdsExactly(const std::string &name, std::string_view bytes)
{
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || std::uint64_t(st.st_size) != bytes.size())
        return false;
    std::string held;
    return TryReadFileBytes(name, held) == 0 && held == bytes;
}

// The number n of a name asideName(path, n) gives, else 0.
int asideNumber(std::string_view name, std::string_view base)
{
    const std::string_view mark = ".bad";
    if (!name.starts_with(base) || !name.substr(base.size()).starts_with(mark))
        return 0;
    const std::string_view digits = name.substr(base.size() + mark.size());
    if (digits.empty())
        return 1;
    int n = 0;
    if (digits.size() > 4 || digits.front() == '0' ||
        std::from_chars(digits.data(), digits.data() + digits.size(), n).ptr != digits.data() + digits.size())
        return 0;
    return n >= 2 && n <= kAsideNames ? n : 0;
}

// The copy kept aside beside path that holds exactly bytes (the first by
// number), or "". The folder is listed once: most of the names are free.
std::string keptCopyOf(const std::string &path, std::string_view bytes)
{
    DIR *d = ::opendir(dirOf(path).c_str());
    if (!d)
        return {};
    std::vector<int> numbers;
    while (const dirent *e = ::readdir(d))
        if (const int n = asideNumber(e->d_name, baseOf(path)))
            numbers.push_back(n);
    ::closedir(d);
    std::sort(numbers.begin(), numbers.end());
    for (int n : numbers)
        if (holdsExactly(asideName(path, n), bytes))
            return asideName(path, n);
    return {};
}

} // namespace

std::string SaveAside(const std::string &path, std::string_view bytes)
{
    if (std::string kept = keptCopyOf(path, bytes); !kept.empty())
        return kept;
    for (int n = 1; n <= kAsideNames; ++n) {
        const std::string name = asideName(path, n);
        // O_EXCL: a name anything holds (a link too, unfollowed) is passed by.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            fail(name, errno);
        }
        try {
            fill(name, name, fd, bytes);
        } catch (...) {
            ::close(fd);
            ::unlink(name.c_str());
            throw;
        }
        ::close(fd);
        return name;
    }
    fail(asideName(path, 1), EEXIST);
}

std::string MoveAside(const std::string &path)
{
    for (int n = 1; n <= kAsideNames; ++n) {
        const std::string name = asideName(path, n);
        if (renameNoReplace(path, name))
            return name;
        if (errno != EEXIST)
            fail(path, errno);
    }
    fail(asideName(path, 1), EEXIST);
}

struct AtomicSaveFile::Impl {
    std::string path, target;
    Temporary t;
    bool finished = false;
};

AtomicSaveFile::AtomicSaveFile(const std::string &path) : m(std::make_unique<Impl>())
{
    m->path = path;
    m->target = AtomicSaveTarget(path);
    removeOwnStaleTemporaries(m->target);
    // Unnamed only where it can be named later through /proc: the bytes are
    // not kept to be written again into a named file, as a save does.
    if (::access("/proc/self/fd", X_OK) != 0 || !openUnnamed(dirOf(m->target), m->t))
        openNamed(path, m->target, m->t);
}

AtomicSaveFile::~AtomicSaveFile() = default; // an uncommitted temporary goes with it

void AtomicSaveFile::Write(std::string_view bytes)
{
    if (m->t.fd < 0 || m->finished)
        fail(m->path, EBADF);
    writeAll(m->path, m->t.fd, bytes);
}

const std::string &AtomicSaveFile::FinishWriting()
{
    if (m->finished)
        return m->t.name;
    if (m->t.fd < 0)
        fail(m->path, EBADF);
    finish(m->path, m->target, m->t.fd);
    if (m->t.name.empty() && !giveName(m->path, m->target, m->t))
        fail(m->path, EOPNOTSUPP);
    m->finished = true;
    return m->t.name;
}

void AtomicSaveFile::Commit()
{
    FinishWriting();
    putInPlace(m->path, m->target, m->t);
    m->t.discard(); // closes the file; its name is the target's now
}

void AtomicSaveFile::Cancel() { m->t.discard(); }

void SetAtomicSaveProbe(AtomicSaveProbe p) { g_probe = p; }
void SetAtomicSaveUnnamedAllowed(bool allowed) { g_unnamedAllowed = allowed; }

} // namespace bsv
