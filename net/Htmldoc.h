#pragma once
// Reader of the response header lines collected by the HTTP transfer: the
// status code of the first line, header values by name, the base directory.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace bsv {

// Assembles the response header lines from the bytes received: LF ends a
// line; CR, tabs and other control bytes are dropped; a line longer than 200
// characters ends at the next blank and one longer than 250 ends anyway. The
// empty line ends the header. A header larger than MaxBytes is refused.
class THeaderLines {
public:
    static constexpr std::int64_t MaxBytes = 256 * 1024;

    // Takes bytes up to and including the line that ends the header; the
    // result is the number of bytes used (the rest belongs to the body).
    std::int64_t Feed(const char *p, std::int64_t n);
    // The connection closed in the header: the partial line counts.
    void Flush();
    void Clear();

    bool Complete() const { return m_complete; }
    bool TooLong() const { return m_bytes > MaxBytes; }
    const QStringList &Lines() const { return m_lines; }

private:
    void EndLine();

    QStringList m_lines;
    QByteArray m_line;
    std::int64_t m_bytes = 0;
    bool m_complete = false;
};

class THtmlDoc {
public:
    // Keeps the header lines; the base directory is URI cut after its last
    // "/" (prefixed with "/" when needed); the status code is the second word
    // of the first line as a number, 0 when there is none.
    THtmlDoc(const QString &Host, const QStringList &Headers, const QString &URI);

    // The value of the first header line named Name (given in lower case),
    // searched up to the first empty line; empty when there is none.
    void HeaderValue(const QString &Name, QString &Value) const;
    QString HeaderValue(const QString &Name) const;
    // False when a "Transfer-Encoding" line (any of them, the name read
    // without regard to case or blanks) names a coding other than identity:
    // the body that follows is then not the file itself.
    bool IdentityTransferCoding() const;

    int StatusCode() const { return m_status; }
    const QString &Host() const { return m_host; }
    const QString &URI() const { return m_uri; }
    const QString &BaseDir() const { return m_baseDir; }
    const QStringList &Headers() const { return m_headers; }

    // The words of a header line: split at tab, LF, CR, blank, backspace and
    // ",", each cut to 20 characters.
    static QStringList Words(const QString &Line);

private:
    QStringList m_headers;
    QString m_host, m_uri, m_baseDir;
    int m_status = 0;
};

} // namespace bsv
