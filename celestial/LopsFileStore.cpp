#include "celestial/LopsFileStore.h"

#include "base/AtomicSave.h"
#include "base/Errors.h"
#include "base/TextCodec.h"

#include <cerrno>

namespace bsv {

namespace {

// The file's bytes now; none when there is no file.
std::optional<std::string> BytesNow(const std::string &path)
{
    std::string bytes;
    if (const int err = TryReadFileBytes(path, bytes)) {
        if (err == ENOENT)
            return std::nullopt;
        throw InOutError("Cannot read " + path + ": " + FileErrorText(err), err);
    }
    return bytes;
}

} // namespace

void TLopsFileStore::Saw(const std::string &path, std::optional<std::string> bytes)
{
    m_path = path;
    m_seen = std::move(bytes);
    m_looked = true;
}

std::string TLopsFileStore::Store(const std::vector<TRetaDeAltura> &lops)
{
    const std::string bytes = EncodeRetaDeAlturaList(lops);
    if (m_looked && (m_seen ? *m_seen == bytes : bytes.empty()))
        return {};
    const std::optional<std::string> found = BytesNow(m_path);
    if (found == bytes) { // another run stored the same table
        m_seen = found;
        m_looked = true;
        return {};
    }
    // What another run stored since this one last saw the file stays: an
    // empty file or none holds no LOP to keep.
    std::string kept;
    if (found && !found->empty() && (!m_looked || found != m_seen))
        kept = SaveAside(AtomicSaveTarget(m_path), *found);
    AtomicSave(m_path, bytes);
    m_seen = bytes;
    m_looked = true;
    return kept;
}

std::string LopsFileChangedMessage(const std::string &keptIn)
{
    return "LOPS.LST was changed by another run of the program since this window read it. What it held is kept in " +
           keptIn + "; LOPS.LST now holds the LOPs of this window.";
}

} // namespace bsv
