/*
 * An in-memory byte stream that can be written at any position and read back, and a line stream
 * built on it that also splits what is written into text lines. TLineStream::Write first stores
 * the bytes through TMemoryStream::Write, then scans the same bytes for line ends. Each completed
 * line is decoded and passed to OnLine. A line that spans several writes stays in m_line until its
 * LF arrives.
 */
#include "net/LnStream.h"

#include "base/TextCodec.h"

#include <algorithm>
#include <cstring>

namespace bsv {

std::int64_t TMemoryStream::Write(const void *Buffer, std::int64_t Count)
{
    if (Count <= 0)
        return 0;
    const auto *p = static_cast<const char *>(Buffer);
    // Position never passes Size, because SetPosition clamps it. Example: with Size 10, Position 8
    // and Count 5, bytes 8..9 are overwritten, 3 bytes are appended, and Position ends at 13.
    const std::int64_t overlap = std::min<std::int64_t>(Count, m_data.size() - m_pos);
    if (overlap > 0)
        std::memcpy(m_data.data() + m_pos, p, static_cast<std::size_t>(overlap));
    if (overlap < Count)
        m_data.append(p + std::max<std::int64_t>(overlap, 0), Count - std::max<std::int64_t>(overlap, 0));
    m_pos += Count;
    return Count;
}

std::int64_t TMemoryStream::Read(void *Buffer, std::int64_t Count)
{
    // Reads what lies between Position and the end, capped at Count, and never fewer than 0.
    // Example: with Size 10, Position 8 and Count 5, n is 2.
    const std::int64_t n = std::clamp<std::int64_t>(m_data.size() - m_pos, 0, std::max<std::int64_t>(Count, 0));
    if (n > 0)
        std::memcpy(Buffer, m_data.constData() + m_pos, static_cast<std::size_t>(n));
    m_pos += n;
    return n;
}

void TMemoryStream::SetPosition(std::int64_t p)
{
    m_pos = std::clamp<std::int64_t>(p, 0, m_data.size());
}

void TMemoryStream::Clear()
{
    m_data.clear();
    m_pos = 0;
}

static QString DecodeLine(const QByteArray &bytes)
{
    const std::string_view v(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (IsValidUtf8(v))
        return QString::fromUtf8(bytes);
    return QString::fromStdString(Cp1252ToUtf8(v));
}

std::int64_t TLineStream::Write(const void *Buffer, std::int64_t Count)
{
    const std::int64_t written = TMemoryStream::Write(Buffer, Count);
    if (!OnLine)
        return written;
    const auto *p = static_cast<const char *>(Buffer);
    for (std::int64_t i = 0; i < Count; ++i) {
        if (p[i] == '\n') {
            // Each line is decoded on its own, so valid UTF-8 in one line does not depend on how
            // the next line is encoded.
            const QString line = DecodeLine(m_line);
            m_line.clear();
            if (const TNotifyMsg f = OnLine) // the handler may reassign it
                f(this, line);
        } else if (p[i] != '\r') {
            m_line += p[i];
        }
    }
    return written;
}

} // namespace bsv
