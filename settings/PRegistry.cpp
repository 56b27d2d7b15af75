#include "settings/PRegistry.h"

#include "base/AtomicSave.h"
#include "base/Errors.h"
#include "settings/IniFiles.h"
#include "settings/PSetting.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string_view>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bsv {

namespace {

QString &StoreOverride()
{
    static QString path;
    return path;
}

// Qt parses a store file once per process and only the first QSettings on it
// learns that its text is damaged; later ones see what could be parsed and
// would write it back merged with new values. So a damaged store is
// remembered until it is set aside, or until a later open finds it gone
// (Qt then reads it as empty too, and there is nothing to keep aside).
std::set<QString> &DamagedStores()
{
    static std::set<QString> files;
    return files;
}

QString StoreKey(const QString &file) { return QFileInfo(file).absoluteFilePath(); }

// Qt writes the store as a temporary file in the store's folder that is
// linked as "<store's name>." and six letters (A-Z, a-z) and then renamed
// over the store; a run killed between the two leaves that whole copy
// behind. Six letters spelt as a word (all small, all capitals, or one
// capital and small ones) are left alone: a copy the user named
// "registry.conf.backup" is not taken for one.
constexpr std::size_t kQtTemporaryLetters = 6;

bool IsStoreTemporaryName(std::string_view name, std::string_view store)
{
    if (name.size() != store.size() + 1 + kQtTemporaryLetters || !name.starts_with(store) ||
        name[store.size()] != '.')
        return false;
    const std::string_view letters = name.substr(store.size() + 1);
    auto small = [](char c) { return c >= 'a' && c <= 'z'; };
    auto capital = [](char c) { return c >= 'A' && c <= 'Z'; };
    if (!std::all_of(letters.begin(), letters.end(), [&](char c) { return small(c) || capital(c); }))
        return false;
    const bool allSmall = std::all_of(letters.begin(), letters.end(), small);
    const bool allCapitals = std::all_of(letters.begin(), letters.end(), capital);
    const bool capitalised =
        capital(letters.front()) && std::all_of(letters.begin() + 1, letters.end(), small);
    return !allSmall && !allCapitals && !capitalised;
}

// Removes the copies of the store that runs killed while writing it left,
// with the care of the atomic save's own clean-up. The store is written
// where its symbolic links lead, and so are the temporaries.
void RemoveInterruptedWrites(const QString &file)
{
    std::string target;
    try {
        target = AtomicSaveTarget(file.toStdString());
    } catch (const InOutError &) {
        return; // a loop of links: Qt cannot write that store either
    }
    const std::string store = std::filesystem::path(target).filename().string();
    RemoveStaleTemporaries(target, [&](std::string_view name) { return IsStoreTemporaryName(name, store); });
}

// QSettings guards each write of the store with "<store>.lock" (a
// QLockFile), which holds a flock() on that file for as long as the write
// takes. A run killed as it took the lock can leave the file behind, empty,
// and QLockFile takes an empty lock for stale only when it is 30 s old:
// until then every save of the settings waits, the windows frozen. A lock
// file no descriptor holds locked belongs to no running write: it is
// removed as QLockFile removes a stale one, locked first and then unlinked,
// and only while it is still the file that was locked.
void RemoveAbandonedLock(const QString &file)
{
    const QByteArray lock = QFile::encodeName(QFileInfo(file).absoluteFilePath() + QStringLiteral(".lock"));
    const int fd = ::open(lock.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(lock.constData(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        ::unlink(lock.constData());
    ::close(fd);
}

// "\a\\b\" -> "a/b": registry separators become QSettings groups.
QString ToGroupPath(const QString &key)
{
    const QStringList parts = QString(key).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('/'));
}

// The system's words for why the store cannot be read.
std::string ReadFailureReason(const QString &file)
{
    if (QFileInfo(file).isDir())
        return "it is a folder";
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return f.errorString().toStdString();
    return "it could not be opened";
}

// The system's words for why the store cannot be written: the store is
// written as a new file in its folder that replaces the old one.
std::string WriteFailureReason(const QString &file)
{
    const std::string folder = QFileInfo(file).absolutePath().toStdString();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return ec.message();
    std::string probe = folder + "/.registry-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    if (QFileInfo(file).isDir())
        return "it is a folder";
    return "the system refused it";
}

// One text for a store that cannot be read, whether it is met on reading or
// on writing, so the user is told of it once.
std::string UnreadableStoreMessage(const QString &file)
{
    return "Cannot read the settings store " + file.toStdString() + " (" + ReadFailureReason(file) +
           "): the windows open with their designed settings, their changes are not kept, and the store "
           "is left unchanged";
}

} // namespace

void TPRegistry::SetStoreFile(const QString &path) { StoreOverride() = path; }

QString TPRegistry::StoreFile(TPRootKeyType root)
{
    if (!StoreOverride().isEmpty())
        return root == prkCurrentUser ? StoreOverride() : StoreOverride() + QStringLiteral(".machine");
    // The same folder as the INI files, whatever mode QStandardPaths is in.
    if (root == prkLocalMachine)
        return QStringLiteral("/etc/xdg/brisavant/registry.conf");
    return QString::fromStdString(TIniFile::ConfigFolder()) + QStringLiteral("/registry.conf");
}

TPRegistry::TPRegistry(TPRootKeyType root)
{
    const QString file = StoreFile(root);
    RemoveInterruptedWrites(file);
    RemoveAbandonedLock(file);
    OpenStore(file);
    const QFileInfo info(file);
    if (m_store->status() == QSettings::FormatError)
        DamagedStores().insert(StoreKey(file));
    else if (!info.exists())
        DamagedStores().erase(StoreKey(file));
    // QSettings reads a file it cannot open as empty; writing it back would
    // lose every entry it holds. (Its AccessError alone does not tell: it
    // also follows a failed write of the same store earlier in the run.)
    if (info.exists()) {
        QFile f(file);
        m_unreadable = info.isDir() || !f.open(QIODevice::ReadOnly);
    }
}

void TPRegistry::OpenStore(const QString &file)
{
    m_store = std::make_unique<QSettings>(file, QSettings::NativeFormat);
    m_store->setFallbacksEnabled(false);
}

// The first write to a damaged store keeps the damaged file aside (as
// "<store>.bad", or ".bad2", ... when an earlier one is there: no copy is
// ever replaced) and starts a new, empty store. For a store that is a
// symbolic link the file it names is moved, beside itself: the link stays,
// and Qt writes the new store where it leads, as it writes every store.
void TPRegistry::SetDamagedStoreAside()
{
    const QString file = m_store->fileName();
    m_store.reset();
    std::error_code ec;
    const bool there = std::filesystem::exists(file.toStdString(), ec);
    QString bad;
    bool moved = !there && !ec;
    if (there) {
        try {
            bad = QString::fromStdString(MoveAside(AtomicSaveTarget(file.toStdString())));
            moved = true;
        } catch (const std::exception &) {
        }
    }
    OpenStore(file);
    if (!moved) {
        m_unreadable = true;
        throw InOutError(UnreadableStoreMessage(file));
    }
    DamagedStores().erase(StoreKey(file));
    if (there)
        ReportSettingsError(
            QStringLiteral("The settings store %1 was damaged: it is kept as %2 and a new one is written")
                .arg(file, bad));
}

TPRegistry::~TPRegistry() = default;

QString TPRegistry::StoreFileName() const { return m_store->fileName(); }

QString TPRegistry::Resolve(const QString &key) const
{
    if (key.startsWith(QLatin1Char('\\')) || !m_open || m_current.isEmpty())
        return ToGroupPath(key);
    return ToGroupPath(m_current + QLatin1Char('\\') + key);
}

bool TPRegistry::GroupExists(const QString &path) const
{
    if (path.isEmpty())
        return true;
    if (m_created.count(path))
        return true;
    m_store->beginGroup(path);
    const bool exists = !m_store->childKeys().isEmpty() || !m_store->childGroups().isEmpty();
    m_store->endGroup();
    return exists;
}

bool TPRegistry::OpenKey(const QString &key, bool canCreate)
{
    const QString path = Resolve(key);
    if (!canCreate || key.isEmpty()) {
        if (!GroupExists(path))
            return false;
    } else {
        m_created.insert(path);
    }
    m_current = path;
    m_current.replace(QLatin1Char('/'), QLatin1Char('\\'));
    m_open = true;
    return true;
}

void TPRegistry::CloseKey()
{
    m_open = false;
    m_current.clear();
}

bool TPRegistry::KeyExists(const QString &key) const { return GroupExists(Resolve(key)); }

QString TPRegistry::ValuePath(const QString &name) const
{
    const QString group = ToGroupPath(m_current);
    return group.isEmpty() ? name : group + QLatin1Char('/') + name;
}

bool TPRegistry::ValueExists(const QString &name) const { return m_store->contains(ValuePath(name)); }

TRegDataType TPRegistry::GetDataType(const QString &name) const
{
    const QVariant v = m_store->value(ValuePath(name));
    switch (v.typeId()) {
    case QMetaType::QByteArray: return TRegDataType::rdBinary;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return TRegDataType::rdInteger;
    case QMetaType::QString: return TRegDataType::rdString;
    default: return TRegDataType::rdUnknown;
    }
}

QString TPRegistry::ReadString(const QString &name) const { return m_store->value(ValuePath(name)).toString(); }

qint32 TPRegistry::ReadInteger(const QString &name) const
{
    bool ok = false;
    const qlonglong v = m_store->value(ValuePath(name)).toLongLong(&ok);
    if (!ok || v < INT32_MIN || v > INT32_MAX)
        throw ConvertError("Invalid registry data type for '" + name.toStdString() + "'");
    return static_cast<qint32>(v);
}

QByteArray TPRegistry::ReadBinaryData(const QString &name) const
{
    const QVariant v = m_store->value(ValuePath(name));
    if (v.typeId() != QMetaType::QByteArray)
        throw ConvertError("Invalid registry data type for '" + name.toStdString() + "'");
    return v.toByteArray();
}

void TPRegistry::CheckReadable() const
{
    if (m_unreadable)
        throw InOutError(UnreadableStoreMessage(m_store->fileName()));
}

void TPRegistry::CheckWritable()
{
    CheckReadable();
    if (DamagedStores().count(StoreKey(m_store->fileName())))
        SetDamagedStoreAside();
}

void TPRegistry::WriteString(const QString &name, const QString &value)
{
    CheckWritable();
    m_store->setValue(ValuePath(name), value);
}

void TPRegistry::WriteInteger(const QString &name, qint32 value)
{
    CheckWritable();
    m_store->setValue(ValuePath(name), int(value));
}

void TPRegistry::WriteBinaryData(const QString &name, const QByteArray &value)
{
    CheckWritable();
    m_store->setValue(ValuePath(name), value);
}

bool TPRegistry::DeleteValue(const QString &name)
{
    if (!ValueExists(name))
        return false;
    CheckWritable();
    m_store->remove(ValuePath(name));
    return true;
}

QStringList TPRegistry::GetValueNames() const
{
    const QString group = ToGroupPath(m_current);
    if (!group.isEmpty())
        m_store->beginGroup(group);
    const QStringList names = m_store->childKeys();
    if (!group.isEmpty())
        m_store->endGroup();
    return names;
}

bool TPRegistry::HasSubKeys() const
{
    const QString group = ToGroupPath(m_current);
    if (!group.isEmpty())
        m_store->beginGroup(group);
    const bool any = !m_store->childGroups().isEmpty();
    if (!group.isEmpty())
        m_store->endGroup();
    return any;
}

bool TPRegistry::DeleteKey(const QString &key)
{
    const QString path = Resolve(key);
    if (path.isEmpty() || !GroupExists(path))
        return false;
    CheckWritable();
    m_store->remove(path);
    const QString below = path + QLatin1Char('/');
    for (auto it = m_created.begin(); it != m_created.end();)
        it = (*it == path || it->startsWith(below)) ? m_created.erase(it) : std::next(it);
    return true;
}

void TPRegistry::Flush()
{
    m_store->sync();
    if (m_store->status() != QSettings::NoError)
        throw InOutError("Cannot write the settings store " + m_store->fileName().toStdString() + " (" +
                         WriteFailureReason(m_store->fileName()) + "): the settings of the windows are not kept");
}

} // namespace bsv
