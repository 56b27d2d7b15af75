// Arbitrary bytes as a web server's response header: assembled into lines in
// two pieces (as two reads would bring them), then read for the status and
// the values the transfer uses (a transfer coding read as the transfer reads
// it); the location then goes through the address parser, as a redirect's
// target would.
#include "net/Htmldoc.h"
#include "net/httpxfer.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *p = reinterpret_cast<const char *>(data);
    const auto n = static_cast<std::int64_t>(size);
    const std::int64_t cut = n > 0 ? data[0] % (n + 1) : 0;

    bsv::THeaderLines lines;
    std::int64_t used = lines.Feed(p, cut);
    if (!lines.Complete())
        used += lines.Feed(p + used, n - used);
    if (used > n)
        std::abort();
    if (!lines.Complete())
        lines.Flush();
    for (const QString &l : lines.Lines()) {
        if (l.size() > 251)
            std::abort();
        for (QChar c : l)
            if (c.unicode() <= 30 || c.unicode() > 255)
                std::abort();
    }

    const bsv::THtmlDoc doc("host", lines.Lines(), "/dir/file.cht");
    (void)doc.StatusCode();
    for (const char *name : {"content-length", "content-type", "pragma", "set-cookie"})
        (void)doc.HeaderValue(QString::fromLatin1(name));
    // A body whose first "Transfer-Encoding" line names one coding other
    // than identity is never taken as the file itself.
    const QString coding = doc.HeaderValue(QStringLiteral("transfer-encoding")).trimmed().toLower();
    if (!coding.isEmpty() && !coding.contains(u',') && coding != u"identity" && doc.IdentityTransferCoding())
        std::abort();
    const QString location = doc.HeaderValue(QStringLiteral("location"));
    QString host = "host", uri = "/dir/file.cht", port = "80", base = "/dir/";
    if (bsv::ParseUrl(location, host, uri, port, base)) {
        if (!base.startsWith(u'/') || !base.endsWith(u'/'))
            std::abort();
        (void)bsv::CollapseDotSegments(uri);
    }
    return 0;
}
