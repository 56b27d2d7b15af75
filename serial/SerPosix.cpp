/*
 * Adapts the port core to POSIX serial terminals by building a table of device operations on
 * termios, ioctl, read and write, and installing it in the core when the program's statics are
 * initialised. Names of the form "\\.\COMn" become device paths through an environment variable or
 * by probing /dev, and other names are used as paths. A mutex-guarded map records each descriptor
 * this layer opened or attached, along with the kernel error counters last read for it, so error
 * queries can report which kinds of error occurred since the previous query. Queued output goes
 * through the core's own output queue, while the raw write, bytes-waiting and modem-line helpers
 * are exported for use outside the table.
 */
#include "serial/SerPosix.h"

#include "serial/SerCore.h"
#include "serial/SerExcept.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace bsv {

namespace {

// Open devices of this layer, with the error counters last seen.
struct DeviceEntry {
    serial_icounter_struct counts{};
    // Stays false until the first successful TIOCGICOUNT read, so the first GetErrors call only
    // records a baseline and reports no line errors.
    bool haveCounts = false;
};
// Guards g_entries, which is keyed by file descriptor; an entry is added on open or attach and
// dropped on close or detach.
std::mutex g_entriesMutex;
std::map<TDevHandle, DeviceEntry> g_entries;

void AddEntry(TDevHandle dev)
{
    std::lock_guard lock(g_entriesMutex);
    // Assigning a fresh entry clears any old counters, so a reused descriptor number starts again
    // without a baseline.
    g_entries[dev] = DeviceEntry{};
}

bool DropEntry(TDevHandle dev)
{
    std::lock_guard lock(g_entriesMutex);
    return g_entries.erase(dev) > 0;
}

bool HasEntry(TDevHandle dev)
{
    std::lock_guard lock(g_entriesMutex);
    return g_entries.count(dev) > 0;
}

struct RateCode {
    int rate;
    speed_t code;
};
// Only these rates are accepted: an unlisted rate makes SetState fail, and an unlisted speed code
// reads back as 0.
constexpr RateCode Rates[] = {
    {50, B50},       {75, B75},       {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},     {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

bool RateToCode(int rate, speed_t &code)
{
    for (auto &r : Rates)
        if (r.rate == rate) {
            code = r.code;
            return true;
        }
    return false;
}

int CodeToRate(speed_t code)
{
    for (auto &r : Rates)
        if (r.code == code)
            return r.rate;
    return 0;
}

// The system errors of an open, as the core expects them: -2 for a device that
// does not exist, -5 for one that is in use (or refused), else a general failure.
int OpenError(int err)
{
    switch (err) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTDIR:
        return -2;
    case EACCES:
    case EPERM:
    case EBUSY:
    case EWOULDBLOCK:
        return -5;
    default:
        return -162;
    }
}

int PosixOpen(const std::string &name)
{
    const std::string path = DevicePathForName(name);
    if (path.empty())
        return -2;
    // O_NOCTTY keeps the port from becoming the process's controlling terminal, and O_NONBLOCK
    // stops open from waiting for carrier and makes later reads and writes return at once.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return OpenError(errno);
    // flock is what stops a second open as root; TIOCEXCL stops other users.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        // A lock held elsewhere yields EWOULDBLOCK; it is passed on as EBUSY so that it maps to -5
        // (in use).
        return OpenError(err == EWOULDBLOCK ? EBUSY : err);
    }
    termios t{};
    if (::tcgetattr(fd, &t) != 0) { // not a terminal: no such port
        ::close(fd);
        return -2;
    }
    ::ioctl(fd, TIOCEXCL);
    // Raw, so the carriage return that ends a line arrives as sent.
    ::cfmakeraw(&t);
    // CLOCAL ignores the carrier line and CREAD enables the receiver; with VMIN and VTIME both 0,
    // a read returns at once with whatever is waiting.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        ::close(fd);
        return -162;
    }
    // The descriptor is itself the handle, and it is recorded only after every step has succeeded,
    // so a failed open leaves no entry.
    AddEntry(fd);
    return fd;
}

int PosixClose(TDevHandle dev)
{
    DropEntry(dev);
    // Discard queued output first: closing a real device can otherwise wait the
    // driver's closing time while handshake lines hold the output.
    ::tcflush(dev, TCOFLUSH);
    return ::close(dev) == 0 ? 0 : -1;
}

int PosixWriteBlock(TDevHandle dev, const std::uint8_t *data, int len)
{
    // Nothing is written here: the bytes join the core's output queue for this handle, and the
    // core's result is returned.
    return CoreQueueOutput(dev, data, len);
}

int PosixUnsupported() { return ser::ecNotSupported; }

int PosixTransmitChar(TDevHandle dev, char c)
{
    // A single direct write that bypasses the core's queue; if the byte cannot go out now
    // (EAGAIN), the call returns -1.
    return ::write(dev, &c, 1) == 1 ? 0 : -1;
}

int PosixSetState(TDevHandle dev, const TDeviceState &st)
{
    termios t{};
    if (::tcgetattr(dev, &t) != 0)
        return -1;
    speed_t code;
    if (!RateToCode(st.Baud, code))
        return -1;
    ::cfsetispeed(&t, code);
    ::cfsetospeed(&t, code);
    // All framing and hardware-flow bits are cleared first so that nothing from an earlier setting
    // remains; each field is then set again from st.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    switch (st.DataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    case 8: t.c_cflag |= CS8; break;
    default: return -1;
    }
    // Parity codes 0..4 mean none, odd, even, mark and space, the same order as "noems" in
    // PosixBuildState; CMSPAR fixes the parity bit, at mark with PARODD and at space without it.
    switch (st.Parity) {
    case 0: break;
    case 1: t.c_cflag |= PARENB | PARODD; break;
    case 2: t.c_cflag |= PARENB; break;
    case 3: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: t.c_cflag |= PARENB | CMSPAR; break;
    default: return -1;
    }
    // Any nonzero StopBits value (1 for one and a half, 2 for two) sets CSTOPB; 0 means one stop
    // bit.
    if (st.StopBits != 0)
        t.c_cflag |= CSTOPB;
    // CRTSCTS covers both directions, so either flag turns it on, and PosixGetState then reports
    // both.
    if (st.Flow & (devflow::OutxCts | devflow::RtsHandshake))
        t.c_cflag |= CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (st.Flow & devflow::OutX)
        t.c_iflag |= IXON;
    if (st.Flow & devflow::InX)
        t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = static_cast<cc_t>(st.XOnChar);
    t.c_cc[VSTOP] = static_cast<cc_t>(st.XOffChar);
    return ::tcsetattr(dev, TCSANOW, &t) == 0 ? 0 : -1;
}

int PosixNoOp() { return 0; }

int PosixSetBreak(TDevHandle dev) { return ::ioctl(dev, TIOCSBRK) == 0 ? 0 : -1; }
int PosixClearBreak(TDevHandle dev) { return ::ioctl(dev, TIOCCBRK) == 0 ? 0 : -1; }

int PosixRead(TDevHandle dev, std::uint8_t *buf, int len)
{
    for (;;) {
        // EINTR retries the read, EAGAIN means nothing is waiting and returns 0, and any other
        // failure returns a negative errno such as -EIO.
        const ssize_t n = ::read(dev, buf, static_cast<size_t>(len));
        if (n >= 0)
            return static_cast<int>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN)
            return 0;
        return -errno;
    }
}

int PosixGetState(TDevHandle dev, TDeviceState &st)
{
    termios t{};
    if (::tcgetattr(dev, &t) != 0)
        return -1;
    st.Baud = CodeToRate(::cfgetospeed(&t));
    switch (t.c_cflag & CSIZE) {
    case CS5: st.DataBits = 5; break;
    case CS6: st.DataBits = 6; break;
    case CS7: st.DataBits = 7; break;
    default: st.DataBits = 8; break;
    }
    if (!(t.c_cflag & PARENB))
        st.Parity = 0;
    else if (t.c_cflag & CMSPAR)
        st.Parity = (t.c_cflag & PARODD) ? 3 : 4;
    else
        st.Parity = (t.c_cflag & PARODD) ? 1 : 2;
    // With 5 data bits, CSTOPB gives one and a half stop bits, reported as 1; otherwise it gives
    // two. These are the same codes PosixBuildState produces.
    st.StopBits = (t.c_cflag & CSTOPB) ? (st.DataBits == 5 ? 1 : 2) : 0;
    st.Flow = 0;
    if (t.c_cflag & CRTSCTS)
        st.Flow |= devflow::OutxCts | devflow::RtsHandshake;
    if (t.c_iflag & IXON)
        st.Flow |= devflow::OutX;
    if (t.c_iflag & IXOFF)
        st.Flow |= devflow::InX;
    st.XOnChar = static_cast<char>(t.c_cc[VSTART]);
    st.XOffChar = static_cast<char>(t.c_cc[VSTOP]);
    return 0;
}

int PosixStatusQuery() { return 0; }

int PosixGetErrors(TDevHandle dev, TDeviceErrors &errs)
{
    errs = TDeviceErrors{};
    // errs is zeroed before anything else, and a negative output count from the core means the
    // handle is unknown to it.
    const int out = CoreOutputCount(dev);
    if (out < 0)
        return ser::ecDeviceNotFound;
    errs.OutQue = out;
    errs.InQue = PosixBytesWaiting(dev);
    // Error counters exist only on real UARTs; elsewhere nothing changed.
    serial_icounter_struct now{};
    if (::ioctl(dev, TIOCGICOUNT, &now) == 0) {
        std::lock_guard lock(g_entriesMutex);
        auto it = g_entries.find(dev);
        if (it != g_entries.end()) {
            auto &e = it->second;
            // Example: if the parity counter went from 3 to 4 since the last call, devErrParity is
            // set; the stored counts are then replaced, so each change is reported only once.
            if (e.haveCounts) {
                if (now.overrun != e.counts.overrun || now.buf_overrun != e.counts.buf_overrun)
                    errs.Errors |= devErrOverrun;
                if (now.parity != e.counts.parity)
                    errs.Errors |= devErrParity;
                if (now.frame != e.counts.frame)
                    errs.Errors |= devErrFrame;
                if (now.brk != e.counts.brk)
                    errs.Errors |= devErrBreak;
            }
            e.counts = now;
            e.haveCounts = true;
        }
    }
    return 0;
}

int PosixFlush(TDevHandle dev, int queue)
{
    // Any queue value other than flushInput is treated as the output queue.
    if (queue == flushInput)
        return ::tcflush(dev, TCIFLUSH) == 0 ? 0 : -errno;
    // No handshake with the writer thread: the queue is emptied under the
    // port's lock and the driver's output discarded.
    CoreDiscardOutput(dev);
    return ::tcflush(dev, TCOFLUSH) == 0 ? 0 : -errno;
}

int PosixEscape(TDevHandle dev, int func)
{
    int bits = 0;
    unsigned long req = 0;
    switch (func) {
    case escSetDtr: bits = TIOCM_DTR; req = TIOCMBIS; break;
    case escClrDtr: bits = TIOCM_DTR; req = TIOCMBIC; break;
    case escSetRts: bits = TIOCM_RTS; req = TIOCMBIS; break;
    case escClrRts: bits = TIOCM_RTS; req = TIOCMBIC; break;
    // Escape functions not handled here report success and do nothing.
    default: return 0;
    }
    // A pseudo-terminal has no modem lines (ENOTTY, EINVAL): that counts as done.
    ::ioctl(dev, req, &bits);
    return 0;
}

int PosixBuildState(std::string_view s, TDeviceState &st)
{
    // "4800,n,8,1" or "baud=4800 parity=N data=8 stop=1", optionally after "COMn:".
    if (auto c = s.find(':'); c != std::string_view::npos)
        s.remove_prefix(c + 1);
    std::string text(s);
    for (auto &ch : text)
        if (ch == ',' || ch == '\t')
            ch = ' ';
    // field counts only positional tokens, and a fifth positional token fails; key=value tokens
    // may come in any order and do not advance it.
    int field = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        std::size_t end = pos;
        while (end < text.size() && text[end] != ' ')
            ++end;
        if (end == pos)
            break;
        std::string tok = text.substr(pos, end - pos);
        pos = end;
        std::string key;
        if (auto eq = tok.find('='); eq != std::string::npos) {
            key = tok.substr(0, eq);
            tok = tok.substr(eq + 1);
            for (auto &ch : key)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        } else {
            // Example: "COM2:9600,e,7,2" loses its prefix and becomes "9600 e 7 2", giving Baud
            // 9600, Parity 2, DataBits 7 and StopBits 2.
            static const char *order[] = {"baud", "parity", "data", "stop"};
            if (field > 3)
                return -1;
            key = order[field++];
        }
        if (tok.empty())
            return -1;
        if (key == "parity") {
            static const std::string letters = "noems";
            // Only the first letter is checked, ignoring case, so "even" and "E" both give 2.
            auto p = letters.find(static_cast<char>(std::tolower(static_cast<unsigned char>(tok[0]))));
            if (p == std::string::npos)
                return -1;
            st.Parity = static_cast<int>(p);
            continue;
        }
        // "1.5" is handled before the integer parse, which would stop at the '.'; it is stored as
        // 1, between 0 (one) and 2 (two).
        if (key == "stop" && tok == "1.5") {
            st.StopBits = 1;
            continue;
        }
        int v = 0;
        auto [ptr, ec] = std::from_chars(tok.data(), tok.data() + tok.size(), v);
        if (ec != std::errc() || ptr != tok.data() + tok.size())
            return -1;
        // The baud rate is not range-checked here, because PosixSetState rejects unsupported
        // rates. A bad data or stop value fails the whole string, but fields parsed before it
        // remain written in st.
        if (key == "baud")
            st.Baud = v;
        else if (key == "data" && v >= 5 && v <= 8)
            st.DataBits = v;
        else if (key == "stop" && (v == 1 || v == 2))
            st.StopBits = v == 1 ? 0 : 2;
        else
            return -1;
    }
    return 0;
}

void PosixIdle() {}

// Attach records an existing descriptor as one of this layer's; detach forgets it and closes it.
void PosixAttach(TDevHandle dev, bool attach)
{
    if (attach) {
        AddEntry(dev);
    } else {
        DropEntry(dev);
        ::close(dev);
    }
}

// The requested sizes are ignored; the result only says whether this layer holds the descriptor.
bool PosixQueueSizes(TDevHandle dev, int, int)
{
    // The driver's queues have fixed sizes here; the rings are the port's own.
    return HasEntry(dev);
}

// Entries follow the member order of TDeviceOps; operations with no POSIX counterpart get
// PosixUnsupported (the not-supported code) or a function that succeeds and does nothing.
const TDeviceOps g_posixOps{PosixBuildState, PosixClearBreak, PosixClose,     PosixWriteBlock,
                            PosixUnsupported, PosixTransmitChar, PosixSetState, PosixNoOp,
                            PosixSetBreak,   PosixRead,       PosixOpen,      PosixGetState,
                            PosixStatusQuery, PosixGetErrors, PosixFlush,     PosixEscape,
                            PosixIdle,       PosixAttach,     PosixQueueSizes};

bool Exists(const std::string &p)
{
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0;
}

// The layer is in place before any port opens.
[[maybe_unused]] const bool g_installed = (InstallPosixDeviceLayer(), true);

} // namespace

// Installs the table and then the idle, attach and queue-size hooks separately; g_installed runs
// this during static initialisation.
void InstallPosixDeviceLayer()
{
    SetDeviceLayerOps(g_posixOps);
    SetDeviceIdleOp(PosixIdle);
    SetDeviceAttachOp(PosixAttach);
    SetDeviceQueueSizeOp(PosixQueueSizes);
}

const TDeviceOps &PosixDeviceOps() { return g_posixOps; }

std::string DevicePathForPort(int n)
{
    if (n < 1)
        return {};
    const std::string env = "BSV_COM" + std::to_string(n);
    // A nonempty BSV_COMn variable wins and is returned without checking that the path exists.
    if (const char *v = std::getenv(env.c_str()); v && *v)
        return v;
    for (const char *base : {"/dev/ttyUSB", "/dev/ttyACM", "/dev/ttyS"}) {
        // Probing is zero-based: COM1 tries /dev/ttyUSB0, then /dev/ttyACM0, then /dev/ttyS0, and
        // the first that exists wins; if none exists the result is empty, which PosixOpen turns
        // into -2.
        std::string p = base + std::to_string(n - 1);
        if (Exists(p))
            return p;
    }
    return {};
}

std::string DevicePathForName(const std::string &name)
{
    static const std::string prefix = "\\\\.\\COM";
    if (name.compare(0, prefix.size(), prefix) == 0) {
        int n = 0;
        const char *b = name.data() + prefix.size();
        const char *e = name.data() + name.size();
        auto [ptr, ec] = std::from_chars(b, e, n);
        // No digits or trailing characters, as in "\\.\COM3x", give an empty path.
        if (ec != std::errc() || ptr != e)
            return {};
        return DevicePathForPort(n);
    }
    // Any other name, such as "/dev/ttyUSB0", is used unchanged as the path.
    return name;
}

bool PosixModemLines(TDevHandle dev, std::uint8_t &states)
{
    int bits = 0;
    if (::ioctl(dev, TIOCMGET, &bits) != 0)
        return false;
    // CTS, DSR, RI and CD set 0x10, 0x20, 0x40 and 0x80 of states; every other bit, including DTR
    // and RTS, stays zero.
    states = 0;
    if (bits & TIOCM_CTS)
        states |= 0x10;
    if (bits & TIOCM_DSR)
        states |= 0x20;
    if (bits & TIOCM_RI)
        states |= 0x40;
    if (bits & TIOCM_CD)
        states |= 0x80;
    return true;
}

int PosixWriteRaw(TDevHandle dev, const std::uint8_t *data, int len)
{
    for (;;) {
        // Fewer than len bytes may be written; EAGAIN returns 0, EINTR retries, and other failures
        // return a negative errno.
        const ssize_t n = ::write(dev, data, static_cast<size_t>(len));
        if (n >= 0)
            return static_cast<int>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN)
            return 0;
        return -errno;
    }
}

int PosixBytesWaiting(TDevHandle dev)
{
    int n = 0;
    // If the query fails, the result is 0 bytes waiting rather than an error.
    if (::ioctl(dev, FIONREAD, &n) != 0)
        return 0;
    return n;
}

} // namespace bsv
