#pragma once
// File text: read as UTF-8 when the bytes are valid UTF-8, else as
// Windows-1252; written as Windows-1252 when every character fits, else UTF-8
// without a byte-order mark (also when the Windows-1252 bytes would read
// back as UTF-8 of other text; text that itself begins with U+FEFF gets a
// mark, which the reader skips). In memory, text is UTF-8.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bsv {

bool IsValidUtf8(std::string_view bytes);
std::string Cp1252ToUtf8(std::string_view bytes);
// One text on its own, with nothing taken away: UTF-8 when the bytes are
// valid UTF-8, else Windows-1252.
std::string DecodeText(std::string_view bytes);
// The UTF-8 of U+FEFF, which some editors put at the start of a file.
inline constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// False when some character has no Windows-1252 byte.
bool Utf8ToCp1252(std::string_view utf8, std::string &out);

// Whole-file rules above; a leading UTF-8 byte-order mark is skipped.
std::string DecodeFileText(std::string_view bytes);
std::string EncodeFileText(std::string_view utf8);

// Splits decoded text into lines at LF, removing a trailing CR from each;
// a final line without LF counts, an empty tail after the last LF does not.
std::vector<std::string> SplitLines(std::string_view text);
// Reads a whole file into bytes: 0, or the errno of the failure (ENOENT for
// a missing file), with bytes left empty. Only regular files are read: a
// folder, a device or a pipe gives NotRegularFile without being opened for
// reading (a pipe would block, a device might never end). The bytes are
// allocated at once for the file's size, so a file too big for memory
// throws std::bad_alloc before any of it is read.
int TryReadFileBytes(const std::string &path, std::string &bytes);
inline constexpr int NotRegularFile = -1;
// Reads a regular file as TryReadFileBytes does, but in blocks of whole
// lines (each ends with LF, the last one at the end of the file), so that a
// large file never sits in memory at once: Block gets each in turn and
// returns false to stop reading. The bytes are raw: the caller decodes them
// (LF never occurs inside a UTF-8 sequence, so a block is whole characters
// too). 0, or the errno of the failure, or NotRegularFile.
int TryReadFileLineBlocks(const std::string &path, const std::function<bool(std::string_view)> &Block);
// The text of a TryReadFileBytes failure.
std::string FileErrorText(int err);
// "File <path> is not a regular file".
std::string NotRegularFileMessage(const std::string &path);
// Reads a whole file; throws InOutError("File <path> not found"),
// (NotRegularFileMessage) or ("Cannot read <path>").
std::string ReadFileBytes(const std::string &path);
std::vector<std::string> ReadTextFileLines(const std::string &path);

// Characters, not bytes, count in the system's limits.
std::size_t Utf8Length(std::string_view s);
// The first n characters of s.
std::string Utf8Left(std::string_view s, std::size_t n);
// The longest prefix of s of at most maxBytes bytes that ends on a character boundary.
std::string Utf8CutBytes(std::string_view s, std::size_t maxBytes);

// ASCII-only case helpers (kinds, keys and names compared without regard to case).
std::string UpperAscii(std::string_view s);
std::string LowerAscii(std::string_view s);
bool SameTextAscii(std::string_view a, std::string_view b);

} // namespace bsv
