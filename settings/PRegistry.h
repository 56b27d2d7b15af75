#pragma once
// The registry of the settings components: keys and values below a root, kept
// in the current user's QSettings store (native format). Key paths are written
// with "\" as the stored settings name them ("Software\Quorvel\...") and stored
// with "/" as QSettings separates groups.
//
// Value types (TRegDataType): a text (rdString) is a QString, an integer
// (rdInteger) an int, binary data (rdBinary) a QByteArray. A store read back in a new process
// gives every non-binary value as text, so readers convert by the kind they
// expect.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <set>

class QSettings;

namespace bsv {

enum TPRootKeyType { prkCurrentUser, prkLocalMachine };
enum class TRegDataType { rdUnknown, rdString, rdInteger, rdBinary };

class TPRegistry {
public:
    // Opens the store of root. Copies of the store that runs killed while
    // writing it left in its folder are removed first (old ones only, of
    // the form Qt gives its temporaries), and so is a lock of the store that
    // no running write holds.
    explicit TPRegistry(TPRootKeyType root = prkCurrentUser);
    ~TPRegistry();
    TPRegistry(const TPRegistry &) = delete;
    TPRegistry &operator=(const TPRegistry &) = delete;

    // A key beginning with "\" is absolute (below the root); any other key is
    // relative to the open key, else to the root. With canCreate the key is
    // created, otherwise it must exist (hold values or subkeys). On success
    // the key becomes the current key.
    bool OpenKey(const QString &key, bool canCreate);
    void CloseKey();
    QString CurrentPath() const { return m_current; }
    bool KeyExists(const QString &key) const;

    bool ValueExists(const QString &name) const;
    TRegDataType GetDataType(const QString &name) const;
    QString ReadString(const QString &name) const;
    // Throws ConvertError when the value is not a 32-bit integer.
    qint32 ReadInteger(const QString &name) const;
    QByteArray ReadBinaryData(const QString &name) const;

    // Throws InOutError when the store exists but could not be read: what
    // it holds is then unknown (reads give nothing).
    void CheckReadable() const;
    // Writes throw InOutError when the store could not be read: it is never
    // replaced by a copy holding fewer entries. A store whose text is damaged
    // is kept aside as "<store>.bad" (".bad2", ... beside an earlier copy;
    // for a symbolic link, beside the file it names) before the first write
    // starts a new one.
    void WriteString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, qint32 value);
    void WriteBinaryData(const QString &name, const QByteArray &value);
    bool DeleteValue(const QString &name);
    QStringList GetValueNames() const;
    bool HasSubKeys() const;
    // Deletes a key with its values and subkeys.
    bool DeleteKey(const QString &key);

    // Writes pending changes; throws InOutError when the store cannot be written.
    void Flush();
    QString StoreFileName() const;

    // The store file of a root: "registry.conf" in the folder of the INI files
    // for the current user, /etc/xdg/brisavant for the local machine (read-only
    // for ordinary users). Tests point the store at a temporary file; an empty
    // path restores the default.
    static void SetStoreFile(const QString &path);
    static QString StoreFile(TPRootKeyType root);

private:
    QString Resolve(const QString &key) const;
    QString ValuePath(const QString &name) const;
    bool GroupExists(const QString &path) const;
    void OpenStore(const QString &file);
    void CheckWritable();
    void SetDamagedStoreAside();

    std::unique_ptr<QSettings> m_store;
    QString m_current;
    bool m_open = false;
    bool m_unreadable = false;
    std::set<QString> m_created; // keys created but still empty
};

} // namespace bsv
