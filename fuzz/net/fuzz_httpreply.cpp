// A web server's whole reply, header and body, arriving in reads of any size
// through a client that plays the connection: the transfer takes the body
// that follows the header's empty line but never a byte past Content-Length
// (more ends it as a failure), refuses a 200 whose body carries a transfer
// coding, takes no body after a 204 or a 304, reports its text lines as the
// line stream must, reads Content-Length as a reading of its own here does,
// ends once with "Ok" only when the body is complete by that length, and
// names the code of any other status.
#include "base/TextCodec.h"
#include "net/Htmldoc.h"
#include "net/SockCmp.h"
#include "net/httpxfer.h"
#include "FuzzApp.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

using namespace bsv;

namespace {

// Plays a connected socket that delivers the reply in pieces of a given size.
class ScriptedCli : public TTCPCli {
public:
    QByteArray reply;
    std::int64_t pos = 0, piece = 1;

    bool OpenConnection() override
    {
        m_state = TTcpCmpState::CONNECTED;
        return true;
    }
    void CloseConnection() override
    {
        if (m_state != TTcpCmpState::CONNECTED)
            return;
        m_state = TTcpCmpState::WSASTARTED;
        if (OnCloseSocket)
            OnCloseSocket(this);
    }
    std::int64_t ReceiveData(void *buffer, std::int64_t size) override
    {
        const std::int64_t n = std::min({size, piece, std::int64_t(reply.size()) - pos});
        std::memcpy(buffer, reply.constData() + pos, size_t(n));
        pos += n;
        return n;
    }
    std::int64_t SendData(const void *, std::int64_t len) override { return len; }
};

// Where the header ends: after the first LF that closes a line holding no
// byte above 30 (the header reader keeps only those).
std::optional<qsizetype> HeaderEnd(const QByteArray &r)
{
    qsizetype kept = 0;
    for (qsizetype i = 0; i < r.size(); ++i) {
        const auto b = static_cast<unsigned char>(r[i]);
        if (b == '\n') {
            if (kept == 0)
                return i + 1;
            kept = 0;
        } else if (b > 30) {
            ++kept;
        }
    }
    return std::nullopt;
}

// The header's lines as the reader keeps their bytes (those above 30), when
// every line is short enough to stay whole.
std::optional<QList<QByteArray>> WholeLines(const QByteArray &header)
{
    QList<QByteArray> lines;
    for (const QByteArray &raw : header.split('\n')) {
        QByteArray line;
        for (char c : raw)
            if (static_cast<unsigned char>(c) > 30)
                line += c;
        if (line.size() > 200)
            return std::nullopt;
        lines << line;
    }
    return lines;
}

// Content-Length as the header says it, when every header line is short
// enough to stay whole: the first line named so (name before ":" without
// regard to case), the value after ":" and blanks, its first 30 characters
// trimmed, all digits, within 64 bits.
std::optional<std::int64_t> ContentLengthOf(const QByteArray &header)
{
    const auto lines = WholeLines(header);
    if (!lines)
        return std::nullopt;
    std::int64_t found = -1;
    bool seen = false;
    for (const QByteArray &line : *lines) {
        const qsizetype colon = line.indexOf(':');
        if (seen || colon < 0 || line.left(colon).left(50).toLower() != "content-length")
            continue;
        seen = true;
        QByteArray value = line.mid(colon + 1);
        while (value.startsWith(' '))
            value.remove(0, 1);
        // Header bytes are Latin-1: NEL and no-break space trim as blanks too.
        const QString v = QString::fromLatin1(value).left(30).trimmed();
        bool digits = !v.isEmpty();
        for (QChar c : v)
            digits = digits && c >= u'0' && c <= u'9';
        bool fits = false;
        const qlonglong number = v.toLongLong(&fits);
        found = digits && fits ? number : -1;
    }
    return found;
}

// Whether a "Transfer-Encoding" line names a coding other than identity,
// when every header line is short enough to stay whole.
std::optional<bool> CodedBody(const QByteArray &header)
{
    const auto lines = WholeLines(header);
    if (!lines)
        return std::nullopt;
    bool coded = false;
    for (const QByteArray &line : *lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || QString::fromLatin1(line.left(colon)).trimmed().toLower() != u"transfer-encoding")
            continue;
        for (const QByteArray &coding : line.mid(colon + 1).split(',')) {
            const QString c = QString::fromLatin1(coding).trimmed().toLower();
            coded = coded || (!c.isEmpty() && c != u"identity");
        }
    }
    return coded;
}

QStringList BodyLines(const QByteArray &body)
{
    QStringList out;
    QByteArray line;
    for (char c : body) {
        if (c == '\n') {
            const std::string_view v(line.constData(), size_t(line.size()));
            out << (IsValidUtf8(v) ? QString::fromUtf8(line) : QString::fromStdString(Cp1252ToUtf8(v)));
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzApp<QCoreApplication>("fuzz_httpreply");
    if (size == 0)
        return 0;
    ScriptedCli cli;
    cli.TimeOutSecs = 0;
    cli.piece = 1 + data[0] % 64 * (data[0] >= 128 ? 97 : 1);
    cli.reply = QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));

    THttpXfer x;
    x.StreamType = THttpStreamType::stLineStream;
    QStringList lines;
    int completions = 0;
    x.OnNewBodyLine = [&](QObject *, const QString &l) { lines << l; };
    x.OnComplete = [&](QObject *, int) { ++completions; };
    x.SetTCPCli(&cli);
    x.SetURL(QStringLiteral("http://example.test/dir/file.cht"));
    x.StartGet();
    if (cli.OnReadyToSendData)
        cli.OnReadyToSendData(&cli);
    while (x.Running() && cli.pos < cli.reply.size() && cli.OnDataReceived)
        cli.OnDataReceived(&cli);
    if (x.Running())
        cli.CloseConnection(); // the server ends the connection

    if (completions != 1 || x.Running())
        std::abort();
    const auto end = HeaderEnd(cli.reply);
    const QByteArray body = end ? cli.reply.mid(*end) : QByteArray();
    const std::int64_t length = x.ContentLength();
    const auto coded = end ? CodedBody(cli.reply.left(*end)) : std::optional<bool>(false);
    if (end) {
        const auto cl = ContentLengthOf(cli.reply.left(*end));
        if (cl && *cl != length)
            std::abort();
    }
    // What the header leaves to read: nothing after a reply without a body
    // or a coded one, else the body up to its announced length.
    const QString codedText = QString::fromUtf8("Codificação de transferência não suportada");
    // (A coding hidden in a line the reader splits is taken as the program reads it.)
    // The reply's own status (a failure then sets Status to 0).
    const int reply = end ? THtmlDoc(QString(), x.HttpHeader(), QString()).StatusCode() : 0;
    const bool refused = end && reply == 200 && coded.value_or(x.StatusText() == codedText);
    const bool noBody = length == 0 || reply == 204 || reply == 304 || refused;
    const bool longer = !noBody && length >= 0 && body.size() > length;
    const QByteArray stored = noBody ? QByteArray() : longer ? body.left(length) : body;
    if (x.BodyBytes() != stored.size())
        std::abort();
    if (refused != (x.StatusText() == codedText) || (refused && x.Status != 0))
        std::abort();
    if (longer && (x.Status != 0 || x.StatusText() != QString::fromUtf8("Arquivo maior que o anunciado")))
        std::abort();
    const bool complete = x.BodyBytes() == length || (length == -1 && x.BodyBytes() > 0);
    if ((x.StatusText() == QLatin1String("Ok")) != (x.Status == 200 && complete))
        std::abort();
    if (x.Status == -1 && (complete || x.StatusText() != QLatin1String("Arquivo truncado")))
        std::abort();
    // Any other status is named by its code.
    if (x.Status != 0 && x.Status != 200 && x.Status != -1 &&
        !x.StatusText().startsWith(QString::number(x.Status) + u' '))
        std::abort();

    // The line stream holds the body and reported its finished lines.
    auto *stream = dynamic_cast<TLineStream *>(x.Stream());
    if (!stream)
        std::abort();
    const QByteArray note = x.Status == 0 ? QStringLiteral("<h2>Transferência Interrompida</h2><br>").toUtf8() : QByteArray();
    if (stream->Memory() != stored + note)
        std::abort();
    if (lines != BodyLines(stored))
        std::abort();
    return 0;
}
