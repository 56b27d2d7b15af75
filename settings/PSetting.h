#pragma once
// Window and application settings kept in the registry (PRegistry.h) between
// runs. A TPSetting is one value: free (set and read by code through typed
// accessors) or bound to a property path such as "EdLatitude.Position" or
// "SF.HintAstro.Font.Size" on its window. Paths resolve through Qt's property
// system: each element names a Q_PROPERTY (matched without regard to case) of
// the current object, or else a child of the window with that object name;
// QObject-pointer properties lead on to the referenced object.
//
// Stored forms: a text value (Booleans "True"/"False", enumerations by their
// names, flag sets as "fsBold,fsItalic"), an integer value, other kinds as
// binary blocks that begin with the kind as an int32 (floats as
// the 10-byte 80-bit extended value). Bad stored data never reaches a
// property: a value of the wrong type, out of the control's range, naming no
// enumeration value, or a damaged block leaves the property as it was.
#include "base/DateTime.h"
#include "base/Errors.h"
#include "settings/PRegistry.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QAction>
#include <QWidget>

class QDataStream;

class QTableView;

namespace bsv {

enum class TPSettingKind : std::uint8_t {
    None = 0,
    String = 1,
    Integer = 2,
    Float = 3,
    Boolean = 4,
    DateTime = 5,
    Variant = 6,
    Strings = 7,
    HiddenProperty = 8,
    Collection = 9,
};

class EPSettingException : public Error {
public:
    using Error::Error;
};

class EPFormSettingsException : public Error {
public:
    using Error::Error;
};

// Data an object keeps outside its properties (a grid's column widths) is
// declared to this collecting filer: a name with a reader and a writer on a
// QDataStream. A reader must check the stream and leave the object unchanged
// when the data is short or damaged.
class TPHiddenPropsUse {
public:
    using StreamProc = std::function<void(QDataStream &)>;
    struct Entry {
        QString name;
        StreamProc reader, writer;
    };
    // Recorded only when both procedures are given.
    void DefineProperty(const QString &name, StreamProc reader, StreamProc writer);
    const Entry *Find(const QString &name) const;
    const std::vector<Entry> &Entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

// The "ColWidths" hidden property of a table: its column widths, restored
// only when the stored list has one sane width per column.
void DefineColumnWidths(TPHiddenPropsUse &filer, QTableView &table);

// Implemented by objects with hidden properties (found with dynamic_cast).
class IPHiddenProps {
public:
    virtual ~IPHiddenProps() = default;
    virtual void DefineProperties(TPHiddenPropsUse &filer) = 0;
};

// A collection bound by a property path is stored and restored as a whole;
// ReadItems clears the collection first and must reject damaged data.
class IPCollection {
public:
    virtual ~IPCollection() = default;
    virtual void WriteItems(QDataStream &out) const = 0;
    virtual void ReadItems(QDataStream &in) = 0;
};

// One value in memory.
struct TPSettingValue {
    TPSettingKind Kind = TPSettingKind::None;
    QString Text;           // String, Variant, Strings; the name of a hidden property
    qint32 Int = 0;         // Integer
    double Float = 0.0;     // Float, DateTime
    bool Bool = false;      // Boolean
    QPointer<QObject> Ref;  // HiddenProperty, Collection
    void Clear() { *this = TPSettingValue(); }
};

// Encodings of stored values, shared by the tests and the fuzz target.
namespace PSettingCodec {
// 80-bit extended bytes (little-endian: 64-bit mantissa with explicit integer
// bit, then sign and 15-bit exponent) of a double, and back. Decoding rejects
// NaN, infinities, unnormal encodings and values beyond double's range.
QByteArray DoubleToExtended(double v);
bool ExtendedToDouble(const QByteArray &bytes, double &out);
// Scrambled block: random byte, then each plain byte added to the running sum
// modulo 256 and XOR-ed with the key's characters taken cyclically.
QByteArray Scramble(const QByteArray &plain, const QByteArray &key, quint8 seed);
QByteArray Unscramble(const QByteArray &stored, const QByteArray &key);
// The bytes after the kind in a stored block of kinds 1 to 7 (texts as a
// 32-bit length and UTF-8 bytes), and back. Decoding is all or nothing: a
// block of the wrong size, a text length that does not match, a Boolean byte
// other than 0 or 1 or a non-finite float gives false and leaves v alone.
QByteArray EncodePayload(const TPSettingValue &v);
bool DecodePayload(qint32 kind, const QByteArray &payload, TPSettingValue &v);
} // namespace PSettingCodec

class TPSetting {
public:
    // window: the object bound paths resolve from.
    explicit TPSetting(QObject *window = nullptr);
    ~TPSetting();
    TPSetting(const TPSetting &) = delete;
    TPSetting &operator=(const TPSetting &) = delete;

    QString Name;           // value name of a free setting
    QString BoundProperty;  // property path of a bound setting
    QString RelAppSetting;  // takes its value from this application setting
    bool Encrypted = false; // stored as a scrambled block
    // BoundProperty + Name with every non-alphanumeric ASCII character as "_".
    QString UniqueName() const;
    QObject *Window() const { return m_window; }

    // Typed accessors. Getters first refresh a bound value from its property;
    // setters store the value and write a bound value into its property.
    // Getters and setters throw EPSettingException on hidden-property and
    // collection values and for the conversions that have no meaning.
    bool AsBoolean();
    void SetAsBoolean(bool v);
    qint32 AsInteger();
    void SetAsInteger(qint32 v);
    double AsFloat();
    void SetAsFloat(double v);
    TDateTime AsDateTime();
    void SetAsDateTime(TDateTime v);
    QString AsString();
    void SetAsString(const QString &v);
    QVariant AsVariant();
    void SetAsVariant(const QVariant &v);
    void AsStrings(QStringList &list);
    void SetAsStrings(const QStringList &list);

    TPSettingKind Kind() const { return m_value.Kind; }
    const TPSettingValue &Value() const { return m_value; }
    const TPSettingValue &DefaultValue() const { return m_default; }

    // Reads the bound property's current value as the default.
    void CaptureDefault();
    void ReadBoundProperty();
    void WriteBoundProperty();
    // Key below settingsKey and value name of this setting.
    void GetValueLocation(const QString &settingsKey, QString &key, QString &valueName) const;
    bool IsChanged() const;
    void SaveValue(TPRegistry &reg, const QString &settingsKey, bool saveAll);
    void RestoreValue(TPRegistry &reg, const QString &settingsKey);
    // Takes a copy of another setting's value and writes it into the property.
    void CopyValueFrom(const TPSetting &other);

private:
    void Refresh();
    void BeforeSet();
    void AfterSet();
    QString TextOf(const char *getter);
    QByteArray PayloadBytes() const;        // the bytes after the kind in a stored block
    void ApplyBlock(qint32 kind, const QByteArray &payload);
    QByteArray EncryptedBlock() const;

    QPointer<QObject> m_window;
    TPSettingValue m_value;
    TPSettingValue m_default;
    bool m_reading = false;
    bool m_writing = false;
    bool m_restoring = false;
};

// Where failures of saves that run from window events and destructors go (a
// box in the program, standard error by default). Never throws.
using TPSettingsErrorHandler = std::function<void(const QString &message)>;
void SetSettingsErrorHandler(TPSettingsErrorHandler handler);
void ReportSettingsError(const QString &message) noexcept;

class TPAppSettings;

class TPSettings : public QObject {
    Q_OBJECT
public:
    explicit TPSettings(QObject *parent);
    ~TPSettings() override;

    QString CompanyName() const { return m_company; }
    QString SoftwareName() const { return m_software; }
    QString SoftwareVersion() const { return m_version; }
    TPRootKeyType RegistryRootKey() const { return m_root; }
    virtual void SetCompanyName(const QString &v) { m_company = v; }
    virtual void SetSoftwareName(const QString &v) { m_software = v; }
    virtual void SetSoftwareVersion(const QString &v) { m_version = v; }
    virtual void SetRegistryRootKey(TPRootKeyType v) { m_root = v; }
    bool SaveAll = true;

    std::function<void(TPSettings *, TPSetting *)> OnUserSave, OnUserRestore;
    std::function<void(TPSettings *)> OnPreSave, OnPostRestore, OnPostSave, OnPreRestore;
    std::function<void(TPSettings *, bool &)> OnAutoSave, OnAutoRestore;

    virtual void UserSave();
    virtual void UserRestore();
    // "Software\" + company, software and version (each when not empty) + the
    // key of this component.
    virtual QString GetRegistryKey() const = 0;
    // Throw InOutError when the store cannot be written.
    virtual void SaveToRegistry();
    virtual void RestoreFromRegistry();

    TPSetting *FindSetting(const QString &name) const;
    int SettingCount() const { return int(m_settings.size()); }
    TPSetting *Setting(int i) const { return m_settings.at(std::size_t(i)).get(); }

protected:
    QString KeyPrefix() const;
    std::vector<std::unique_ptr<TPSetting>> m_settings;

private:
    QString m_company, m_software, m_version;
    TPRootKeyType m_root = prkCurrentUser;
};

// Where a window whose frame lies at `frame` goes so that its title bar can be
// reached: unchanged when the strip along its top edge (the title bar's
// height, 20 pixels, and at least 20 pixels of its width) lies on one of the
// work areas; otherwise the window is pulled inside the first work area (the
// primary screen's). No work area: unchanged.
QPoint TitleBarOnScreen(const QRect &frame, const QList<QRect> &workAreas);

enum TPFormSaveOpts { pfsLeft = 1, pfsTop = 2, pfsWidth = 4, pfsHeight = 8, pfsState = 16 };
using TPFormSaveOpt = int; // a set of TPFormSaveOpts
constexpr TPFormSaveOpt pfsAll = pfsLeft | pfsTop | pfsWidth | pfsHeight | pfsState;
enum TPSaveLocationType { pslRegistry, pslStream, pslStorage, pslUser };
enum TPMRUDisplayType { pmdFileOnly, pmdFullPath, pmdAbbPath };
enum TPMRUPlacement { pmpDescending, pmpBefore };

// Placed on a window: restores the window's placement and bound values when
// Loaded() is called at the end of the window's construction, and saves them
// when the window is closed (even if the close is refused), hidden after
// having been shown, or destroyed — at most once per showing. A window's
// destructor calls FormDestroying() first, while its controls still live
// (QWidget's own destructor hides a shown window before deleting its
// controls, which saves too, but the explicit call does not rely on that).
class TPFormSettings : public TPSettings {
    Q_OBJECT
public:
    // Throws EPFormSettingsException unless owner is a window.
    explicit TPFormSettings(QObject *owner);
    ~TPFormSettings() override;

    QWidget *Form() const { return m_form; }

    // Adds a value unless one with the same four fields exists.
    TPSetting *AddSetting(const QString &boundProperty);
    TPSetting *AddSetting(const QString &name, const QString &boundProperty, const QString &relAppSetting,
                          bool encrypted);

    TPFormSaveOpt FormSaveOpt = pfsAll;
    TPSaveLocationType SaveLocation = pslRegistry;
    // The window opens centred on the primary screen's work area when no
    // placement was stored (a window "centred on the screen").
    bool ScreenCenter = false;
    // The defaults of a window with a single (fixed) or dialog border: only
    // "Left", "Top" and "ScreenRes" are kept, and no recent-file list.
    void UseSingleBorderDefaults();
    bool AddToRecentDocs = true; // kept only
    bool AutoRestartApp = false; // kept only: no session restart on this platform

    int MRULength() const { return m_mruLength; }
    void SetMRULength(int n);          // 0..9, others ignored
    int MRUMaxItemWidth() const { return m_mruMaxWidth; }
    void SetMRUMaxItemWidth(int w);    // 100..300, others ignored
    TPMRUDisplayType MRUDisplay() const { return m_mruDisplay; }
    void SetMRUDisplay(TPMRUDisplayType d);
    TPMRUPlacement MRUPlacement() const { return m_mruPlacement; }
    void SetMRUPlacement(TPMRUPlacement p);
    bool MRUValidate() const { return m_mruValidate; }
    void SetMRUValidate(bool v);
    // pmpDescending appends under the action's menu; pmpBefore inserts into
    // the menu that holds the action, in front of it.
    QAction *MRUMenuItem() const { return m_mruItem; }
    void SetMRUMenuItem(QAction *item);
    int MRUCount() const { return int(m_mruList.size()); }
    const QStringList &MRUList() const { return m_mruList; }
    void SetMRUList(const QStringList &files); // cut to MRULength, menu rebuilt
    std::function<void(TPFormSettings *, QAction *, const QString &fileName, int index)> OnMRUClick;
    std::function<void(TPFormSettings *, QString &formKeyName)> OnSetFormKeyName;

    TPAppSettings *AppSettingsCtrl() const { return m_app; }
    void SetAppSettingsCtrl(TPAppSettings *app);

    // The window marked as the application's main window ("MainForm").
    static void SetApplicationMainWindow(QWidget *w);
    static QWidget *ApplicationMainWindow();

    QString GetRegistryKey() const override;
    void SaveToRegistry() override;
    void RestoreFromRegistry() override;
    void UserSave() override;
    void UserRestore() override;

    // Captures the designed values as defaults, then restores.
    void Loaded();
    bool IsLoaded() const { return m_loaded; }
    // The whole save: events, then registry or user; failures are reported.
    void Save();
    void FormDestroying();
    bool SavingArmed() const { return m_armed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::vector<std::unique_ptr<TPSetting>> MakePlacementSettings() const;
    void FillPlacement(std::vector<std::unique_ptr<TPSetting>> &values);
    void ApplyPlacement(std::vector<std::unique_ptr<TPSetting>> &values);
    void SaveFromEvent();
    void RemoveMRUItems();
    void RebuildMRUMenu();
    void TrackNormalPlacement();
    friend class TPAppSettings;

    QPointer<QWidget> m_form;
    QPointer<TPAppSettings> m_app;
    QPointer<QAction> m_mruItem;
    QStringList m_mruList;
    int m_mruLength = 4;
    int m_mruMaxWidth = 200;
    TPMRUDisplayType m_mruDisplay = pmdFullPath;
    TPMRUPlacement m_mruPlacement = pmpDescending;
    bool m_mruValidate = true;
    bool m_loaded = false;
    bool m_armed = false;
    bool m_appMinimisedRecorded = false;
    bool m_wasMainWindow = false;
    // The window's normal (restored) rectangle as it is saved and restored:
    // the frame's top-left corner and the client size. Kept while the window
    // is in its normal state, so that a maximised or minimised window stores
    // the place it comes back to.
    QRect m_normal;
};

enum TPAppSaveLocType { palRegistry, palUser };

// Application-wide free values under "...\AppSettings", restored by Loaded()
// and saved when the component is destroyed (never when a window closes).
// Window settings linked through AppSettingsCtrl take values from it by name.
class TPAppSettings : public TPSettings {
    Q_OBJECT
public:
    explicit TPAppSettings(QObject *parent = nullptr);
    ~TPAppSettings() override;

    TPAppSaveLocType SaveLocation = palRegistry;
    TPSetting *AddSetting(const QString &name, bool encrypted = false);

    QString GetRegistryKey() const override;
    void UserSave() override;
    void UserRestore() override;
    void Loaded();

    void SetCompanyName(const QString &v) override;
    void SetSoftwareName(const QString &v) override;
    void SetSoftwareVersion(const QString &v) override;
    void SetRegistryRootKey(TPRootKeyType v) override;

    // Called by TPFormSettings::SetAppSettingsCtrl.
    void Link(TPFormSettings *form);
    void Unlink(TPFormSettings *form);
    static bool IsLive(const TPAppSettings *app);

private:
    void PassValues(TPFormSettings *form) const;
    std::vector<QPointer<TPFormSettings>> m_linked;
};

} // namespace bsv
