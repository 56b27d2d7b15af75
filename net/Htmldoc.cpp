/*
 * Splits a raw HTTP response header into lines and reads it. THeaderLines collects bytes until the
 * blank line ending the header. THtmlDoc takes those lines, derives the base directory and status
 * code, and looks up fields, stopping at the first empty line.
 */
#include "net/Htmldoc.h"

namespace bsv {

namespace {

constexpr int kMaxWord = 20;
constexpr int kMaxName = 50;

bool IsWordBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == 8 || u == 9 || u == 10 || u == 13 || u == ' ' || u == ',';
}

// A status code is at most three digits in practice; anything that is not a
// plain decimal number that fits reads as 0.
int ToStatus(const QString &word)
{
    bool ok = false;
    const int v = word.toInt(&ok, 10);
    if (!ok || word.isEmpty() || !word.at(0).isDigit())
        return 0;
    return v;
}

} // namespace

std::int64_t THeaderLines::Feed(const char *p, std::int64_t n)
{
    std::int64_t used = 0;
    // Returns the bytes consumed, so any bytes after the header's end can be handled elsewhere.
    while (used < n && !m_complete && !TooLong()) {
        const auto b = static_cast<unsigned char>(p[used++]);
        ++m_bytes;
        if (b == '\n') {
            EndLine();
        } else if (b > 30) {
            // Over-long lines are split: at a space after 200 characters, or unconditionally after
            // 250; the space starts the next line.
            if ((m_line.size() > 200 && b == ' ') || m_line.size() > 250)
                EndLine();
            m_line += static_cast<char>(b);
        }
    }
    return used;
}

void THeaderLines::EndLine()
{
    // Header bytes are ISO 8859-1: each byte stays one character.
    m_lines << QString::fromLatin1(m_line);
    // The empty line that ends a header marks it complete.
    m_complete = m_line.isEmpty();
    m_line.clear();
}

void THeaderLines::Flush()
{
    if (!m_line.isEmpty())
        m_lines << QString::fromLatin1(m_line);
    m_line.clear();
}

void THeaderLines::Clear()
{
    m_lines.clear();
    m_line.clear();
    m_bytes = 0;
    m_complete = false;
}

THtmlDoc::THtmlDoc(const QString &Host, const QStringList &Headers, const QString &URI)
    : m_headers(Headers), m_host(Host), m_uri(URI)
{
    // E.g. "/docs/a.html" gives base "/docs/"; "a.html" gives "/".
    const qsizetype slash = URI.lastIndexOf(u'/');
    m_baseDir = slash >= 0 ? URI.left(slash + 1) : QString();
    if (!m_baseDir.startsWith(u'/'))
        m_baseDir.prepend(u'/');
    // A status line such as "HTTP/1.1 404 Not Found" gives the words "HTTP/1.1", "404", ..., so
    // the status is 404.
    if (!m_headers.isEmpty()) {
        const QStringList w = Words(m_headers.first());
        if (w.size() >= 2)
            m_status = ToStatus(w.at(1));
    }
}

QStringList THtmlDoc::Words(const QString &Line)
{
    QStringList words;
    QString cur;
    for (QChar c : Line) {
        if (IsWordBreak(c)) {
            if (!cur.isEmpty())
                words << cur;
            cur.clear();
        } else if (cur.size() < kMaxWord) {
            cur += c;
        }
    }
    if (!cur.isEmpty())
        words << cur;
    return words;
}

void THtmlDoc::HeaderValue(const QString &Name, QString &Value) const
{
    Value.clear();
    for (const QString &line : m_headers) {
        if (line.isEmpty())
            return;
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        // The field name is lowercased and cut to 50 characters before comparing, so Name must be
        // given in lowercase; the first matching line wins.
        if (line.left(colon).toLower().left(kMaxName) != Name)
            continue;
        qsizetype start = colon + 1;
        while (start < line.size() && line.at(start) == u' ')
            ++start;
        Value = line.mid(start);
        return;
    }
}

QString THtmlDoc::HeaderValue(const QString &Name) const
{
    QString v;
    HeaderValue(Name, v);
    return v;
}

bool THtmlDoc::IdentityTransferCoding() const
{
    for (const QString &line : m_headers) {
        if (line.isEmpty())
            break;
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0 || line.left(colon).trimmed().compare(QLatin1String("transfer-encoding"), Qt::CaseInsensitive))
            continue;
        // Any listed coding other than identity, in any transfer-encoding field, returns false; no
        // such field means identity.
        for (const QString &coding : line.mid(colon + 1).split(u',')) {
            const QString c = coding.trimmed();
            if (!c.isEmpty() && c.compare(QLatin1String("identity"), Qt::CaseInsensitive) != 0)
                return false;
        }
    }
    return true;
}

} // namespace bsv
