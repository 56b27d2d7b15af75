#include "base/TextCodec.h"
#include "base/Errors.h"
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bsv {

namespace {
// Windows-1252 0x80..0x9F. The five bytes the code page leaves unassigned
// (81, 8D, 8F, 90, 9D) stand for the C1 control of the same value, so that
// every byte reads as some character and a file's text survives a round trip.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when invalid.
std::size_t decodeOne(std::string_view s, std::size_t i, char32_t &cp)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    static const char32_t minFor[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minFor[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}
// True when the eight bytes at p are all ASCII.
bool AsciiWord(const char *p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ull) == 0;
}
} // namespace

bool IsValidUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        // Runs of ASCII, most of any chart or desktop, eight bytes at a time.
        while (i + 8 <= s.size() && AsciiWord(s.data() + i))
            i += 8;
        if (i == s.size())
            break;
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        std::size_t n = decodeOne(s, i, cp);
        if (!n)
            return false;
        i += n;
    }
    return true;
}

std::string Cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else if (c < 0xA0)
            appendUtf8(out, kCp1252High[c - 0x80]);
        else
            appendUtf8(out, c);
    }
    return out;
}

bool Utf8ToCp1252(std::string_view utf8, std::string &out)
{
    out.clear();
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp;
        std::size_t n = decodeOne(utf8, i, cp);
        if (!n)
            return false;
        i += n;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        bool found = false;
        for (int k = 0; k < 32; ++k)
            if (kCp1252High[k] == cp) {
                out += static_cast<char>(0x80 + k);
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    return true;
}

std::string DecodeText(std::string_view bytes)
{
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    return Cp1252ToUtf8(bytes);
}

std::string DecodeFileText(std::string_view bytes)
{
    // Editors on other systems start UTF-8 files with a byte-order mark; it
    // is no text, and left in it would hide the first line's first field.
    if (bytes.starts_with(ByteOrderMark))
        bytes.remove_prefix(ByteOrderMark.size());
    return DecodeText(bytes);
}

std::string EncodeFileText(std::string_view utf8)
{
    std::string out;
    // Windows-1252 bytes that happen to form valid UTF-8 ("Ã©" is C3 A9, the
    // UTF-8 of "é") would read back as other text, and text beginning with
    // "ï»¿" would begin with a byte-order mark: such a file is written in
    // UTF-8, which reads back as it stands.
    if (Utf8ToCp1252(utf8, out) && (out == utf8 || !IsValidUtf8(out)) && !out.starts_with(ByteOrderMark))
        return out;
    // Text that itself begins with U+FEFF would lose it to the reader, which
    // takes a leading byte-order mark for none of the text: it gets one.
    if (utf8.starts_with(ByteOrderMark))
        return std::string(ByteOrderMark) + std::string(utf8);
    return std::string(utf8);
}

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t b = 0;
    while (b < text.size()) {
        std::size_t e = text.find('\n', b);
        std::size_t end = e == std::string_view::npos ? text.size() : e;
        std::string_view line = text.substr(b, end - b);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        if (e == std::string_view::npos)
            break;
        b = e + 1;
    }
    return lines;
}

namespace {

// Opens a regular file for reading: 0 and the descriptor, or the errno of
// the failure, or NotRegularFile. Whether the file fits into memory is asked
// before any of it is read: a chart of gigabytes fails at once, not after
// the machine's memory is spent. malloc answers a refusal with null where
// new may end the program (as under the address sanitizer); the refusal is
// std::bad_alloc.
int OpenRegularFile(const std::string &path, int &fd, std::size_t &size)
{
    fd = -1;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return NotRegularFile;
    // Non-blocking, in case a pipe took the file's place since the look.
    const int f = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (f < 0)
        return errno;
    const int err = ::fstat(f, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? NotRegularFile : 0;
    if (err) {
        ::close(f);
        return err;
    }
    size = std::size_t(st.st_size);
    if (void *room = std::malloc(size)) {
        std::free(room);
    } else if (size > 0) {
        ::close(f);
        throw std::bad_alloc();
    }
    fd = f;
    return 0;
}

struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
};

// Reads up to n bytes at p: the count, 0 at the end, or -1 with errno set.
ssize_t ReadSome(int fd, char *p, std::size_t n)
{
    for (;;) {
        const ssize_t got = ::read(fd, p, n);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

} // namespace

int TryReadFileBytes(const std::string &path, std::string &bytes)
{
    bytes.clear();
    int fd = -1;
    std::size_t size = 0;
    if (const int err = OpenRegularFile(path, fd, size))
        return err;
    const FileCloser closer{fd};
    // Read straight into the string; a file that grew meanwhile is read on
    // to its new end.
    std::size_t used = 0;
    bytes.resize(size + 1);
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() + bytes.size() / 2 + 4096);
        const ssize_t n = ReadSome(fd, bytes.data() + used, bytes.size() - used);
        if (n == 0)
            break;
        if (n < 0) {
            const int err = errno;
            bytes.clear();
            return err;
        }
        used += std::size_t(n);
    }
    bytes.resize(used);
    return 0;
}

int TryReadFileLineBlocks(const std::string &path, const std::function<bool(std::string_view)> &block)
{
    int fd = -1;
    std::size_t size = 0;
    if (const int err = OpenRegularFile(path, fd, size))
        return err;
    const FileCloser closer{fd};
    constexpr std::size_t BlockSize = 1 << 20;
    std::string buf;
    std::size_t used = 0; // bytes in buf: the unfinished line, then what was read
    for (;;) {
        if (buf.size() < used + BlockSize)
            buf.resize(used + BlockSize);
        const ssize_t n = ReadSome(fd, buf.data() + used, BlockSize);
        if (n < 0)
            return errno;
        if (n == 0) {
            if (used > 0)
                block(std::string_view(buf.data(), used));
            return 0;
        }
        // Only the bytes just read can hold a line end: those before them
        // are a line still open. Searching them all again would make a file
        // with no line end (one of zero bytes, say) cost its size squared.
        const std::size_t fresh = used;
        used += std::size_t(n);
        const std::size_t lf = std::string_view(buf.data() + fresh, std::size_t(n)).rfind('\n');
        if (lf == std::string_view::npos)
            continue; // a line longer than a block: read on
        const std::size_t end = fresh + lf + 1;
        if (!block(std::string_view(buf.data(), end)))
            return 0;
        used -= end;
        std::memmove(buf.data(), buf.data() + end, used);
    }
}

std::string FileErrorText(int err)
{
    return err == NotRegularFile ? std::string("not a regular file") : std::string(std::strerror(err));
}

std::string NotRegularFileMessage(const std::string &path) { return "File " + path + " is not a regular file"; }

std::string ReadFileBytes(const std::string &path)
{
    std::string bytes;
    if (const int err = TryReadFileBytes(path, bytes)) {
        if (err == ENOENT)
            throw InOutError("File " + path + " not found", 2);
        if (err == NotRegularFile)
            throw InOutError(NotRegularFileMessage(path), 5);
        throw InOutError("Cannot read " + path, 5);
    }
    return bytes;
}

std::vector<std::string> ReadTextFileLines(const std::string &path)
{
    return SplitLines(DecodeFileText(ReadFileBytes(path)));
}

std::size_t Utf8Length(std::string_view s)
{
    std::size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string Utf8Left(std::string_view s, std::size_t n)
{
    std::size_t count = 0, i = 0;
    for (; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (count == n)
                break;
            ++count;
        }
    }
    return std::string(s.substr(0, i));
}

std::string Utf8CutBytes(std::string_view s, std::size_t maxBytes)
{
    if (s.size() <= maxBytes)
        return std::string(s);
    std::size_t i = maxBytes;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        --i;
    return std::string(s.substr(0, i));
}

std::string UpperAscii(std::string_view s)
{
    std::string r(s);
    for (char &c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return r;
}

std::string LowerAscii(std::string_view s)
{
    std::string r(s);
    for (char &c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return r;
}

bool SameTextAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace bsv
