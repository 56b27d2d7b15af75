#pragma once
// Body streams of the HTTP transfer: a memory stream, and the line stream, a
// memory stream that also reports every text line written to it.
#include "net/NetEvents.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>

namespace bsv {

// The part of the platform's stream the transfer needs: bytes go in with Write.
class TStream : public QObject {
public:
    // Stores Count bytes; the result is the number stored (less on failure).
    virtual std::int64_t Write(const void *Buffer, std::int64_t Count) = 0;
};

// Bytes kept in memory; Write stores at Position and moves it on.
class TMemoryStream : public TStream {
public:
    std::int64_t Write(const void *Buffer, std::int64_t Count) override;
    // Reads up to Count bytes from Position; the result is the number read.
    std::int64_t Read(void *Buffer, std::int64_t Count);
    std::int64_t Size() const { return m_data.size(); }
    std::int64_t Position() const { return m_pos; }
    void SetPosition(std::int64_t p);
    const QByteArray &Memory() const { return m_data; }
    void Clear();

private:
    QByteArray m_data;
    std::int64_t m_pos = 0;
};

class TLineStream : public TMemoryStream {
public:
    // Stores the bytes; with OnLine assigned, each LF reports the line
    // assembled so far (CR dropped). A tail without LF stays unreported.
    std::int64_t Write(const void *Buffer, std::int64_t Count) override;

    // Lines are decoded as UTF-8 when valid, else as Windows-1252.
    TNotifyMsg OnLine;

private:
    QByteArray m_line;
};

} // namespace bsv
