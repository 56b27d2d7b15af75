// "DontShow.msg" as the user's folder may hold it: any bytes load (a damaged
// or odd file never stops a warning from showing), every text in the file
// counts as suppressed, and a suppression saved over it keeps every earlier
// entry and is found again in the next run.
#include "settings/DlgShowOnceMsg.h"

#include "base/AtomicSave.h"
#include "FuzzFolder.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace bsv;

namespace {

std::string Folder() { return FuzzFolder("fuzz_dontshow"); }

// The same text with the case of its ASCII letters swapped.
QString SwapCase(const QString &s)
{
    QString out = s;
    for (QChar &c : out)
        if (c.unicode() < 128 && c.isLetter())
            c = c.isUpper() ? c.toLower() : c.toUpper();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string path = Folder() + "/" + TShowOnceStore::FileName;
    AtomicSave(path, std::string(reinterpret_cast<const char *>(data), size));

    TShowOnceStore before(path);
    before.Load();
    const QStringList old = before.Lines();
    for (const QString &line : old)
        if (!before.Contains(line) || !before.Contains(SwapCase(line)))
            std::abort();

    // A warning with a line break, as the time-zone check may word one.
    const QString added = QStringLiteral("Check the time zone:\r\nthe clock says %1").arg(size);
    TShowOnceStore run(path);
    run.Load();
    const bool known = run.Contains(added);
    if (!known)
        run.Add(added);
    run.Save();

    TShowOnceStore next(path);
    next.Load();
    if (!next.Contains(added))
        std::abort();
    for (const QString &line : old)
        if (!next.Contains(line))
            std::abort();
    const qsizetype expected = std::max<qsizetype>(old.size(), 1) + (known ? 0 : 1);
    if (next.Lines().size() != expected && !(known && next.Lines().size() == old.size()))
        std::abort();
    return 0;
}
