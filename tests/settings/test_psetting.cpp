// Settings values: typed accessors, stored encodings, the scrambled form and
// the registry store.
#include "base/FormatSettings.h"
#include "settings/PSetting.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace bsv;

namespace {

// Builds the expected stored bytes from hex text. Adjacent literals such as "03000000" "…" join
// into one text before they are converted.
QByteArray Hex(const char *hex) { return QByteArray::fromHex(hex); }

// Fixture for tests that touch the store. Each test gets its own temporary folder, and TPRegistry
// is pointed at a file inside it, so tests never read or write the default store.
class StoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString storePath;
    void SetUp() override
    {
        storePath = QDir(dir.path()).filePath("registry.conf");
        TPRegistry::SetStoreFile(storePath);
    }
    // An empty path brings back the default store location, as the last test checks. Without this
    // reset, later tests would keep writing into a folder that QTemporaryDir has already deleted.
    void TearDown() override { TPRegistry::SetStoreFile(QString()); }
    // What a new process would read back.
    QVariant Stored(const QString &key)
    {
        // Opens a fresh QSettings on the file each time, so the value comes from disk and not from
        // anything TPRegistry holds in memory. A value shows up here only after the registry has
        // flushed.
        QSettings s(storePath, QSettings::NativeFormat);
        return s.value(key);
    }
};

} // namespace

TEST(PSettingAccessors, GettersByKind)
{
    // A setting that was never assigned reads as false, 0 and an empty string, and as a variant it
    // holds an empty QString.
    TPSetting s;
    EXPECT_FALSE(s.AsBoolean());
    EXPECT_EQ(s.AsInteger(), 0);
    EXPECT_EQ(s.AsString(), "");
    EXPECT_EQ(s.AsVariant(), QVariant(QString()));

    // Each row gives a text and what AsBoolean, AsInteger and AsFloat must return for it. After
    // every SetAsString the kind stays String.
    struct Case {
        const char *text;
        bool asBool;
        int asInt;
        double asFloat;
    } texts[] = {
        {"True", true, 0, 0},
        {"true", false, 0, 0},   // case counts
        {"12.7", false, 12, 12.7},
        {"-12.7", false, -12, -12.7},
        {"1e3", false, 1000, 1000},
        {"abc", false, 0, 0},    // not a number: 0
        {"", false, 0, 0},
    };
    for (const auto &c : texts) {
        SCOPED_TRACE(c.text);
        s.SetAsString(c.text);
        // Only the exact text "True" reads as true. Any other text, including "true", is false.
        EXPECT_EQ(s.AsBoolean(), c.asBool);
        // Integers come from the parsed float, truncated: "12.7" gives 12, "-12.7" gives -12, and
        // "1e3" gives 1000. A text that does not parse gives 0.
        EXPECT_EQ(s.AsInteger(), c.asInt);
        EXPECT_DOUBLE_EQ(s.AsFloat(), c.asFloat);
        EXPECT_EQ(s.Kind(), TPSettingKind::String);
    }

    s.SetAsFloat(-2.9);
    EXPECT_EQ(s.AsInteger(), -2);   // toward zero
    EXPECT_TRUE(s.AsBoolean());
    EXPECT_EQ(s.AsString(), "-2.9");
    s.SetAsFloat(0.0);
    EXPECT_FALSE(s.AsBoolean());
    s.SetAsFloat(3e10);
    // 3e10 is beyond the int range, so AsInteger throws ConvertError.
    EXPECT_THROW(s.AsInteger(), ConvertError); // never a wrapped integer
    s.SetAsInteger(-5);
    EXPECT_EQ(s.AsString(), "-5");
    EXPECT_DOUBLE_EQ(s.AsFloat(), -5);
    EXPECT_EQ(s.AsVariant(), QVariant(-5));
    s.SetAsBoolean(true);
    EXPECT_EQ(s.AsString(), "True");
    EXPECT_EQ(s.AsInteger(), 1);
    EXPECT_EQ(s.AsVariant(), QVariant(true));
    // EncodeDate gives whole days and EncodeTime gives the fraction of a day. 13:45 is 13.75
    // hours, so the fraction is 13.75/24.
    s.SetAsDateTime(EncodeDate(2024, 3, 5) + EncodeTime(13, 45, 0));
    // Days since 30/12/1899 (45356 to 5 March 2024) and the fraction of the day.
    EXPECT_DOUBLE_EQ(s.AsDateTime(), 45356 + 13.75 / 24);
    // As text, a DateTime is formatted as two-digit day, month and four-digit year, followed by
    // the time with seconds.
    EXPECT_EQ(s.AsString(), "05/03/2024 13:45:00");
    EXPECT_EQ(s.Kind(), TPSettingKind::DateTime);

    s.SetAsStrings({"one", "two"});
    // Every line, the last one included, is followed by CRLF.
    EXPECT_EQ(s.AsString(), "one\r\ntwo\r\n");
    QStringList list{"kept"};
    // For a Strings value, AsStrings replaces whatever the list held.
    s.AsStrings(list);
    EXPECT_EQ(list, (QStringList{"one", "two"})); // replaced
    s.SetAsString("x");
    // For a String value, AsStrings appends the text as one more line and keeps the earlier lines.
    s.AsStrings(list);
    EXPECT_EQ(list, (QStringList{"one", "two", "x"})); // appended as one line

    // A Variant value converts through what it holds: 2.5 gives "2.5", and as an integer it
    // truncates to 2.
    s.SetAsVariant(QVariant(2.5));
    EXPECT_EQ(s.Kind(), TPSettingKind::Variant);
    EXPECT_EQ(s.AsString(), "2.5");
    EXPECT_EQ(s.AsInteger(), 2);
}

TEST(PSettingAccessors, ExceptionMessages)
{
    // Runs f and returns the message of any EPSettingException it throws, or a marker text if
    // nothing is thrown. Other exception types are not caught and fail the test.
    auto message = [](const std::function<void()> &f) -> std::string {
        try {
            f();
        } catch (const EPSettingException &e) {
            return e.what();
        }
        return "(no exception)";
    };
    TPSetting s;
    // A DateTime value refuses the Boolean and Integer getters with a message naming the getter
    // and the source kind.
    s.SetAsDateTime(1.5);
    EXPECT_EQ(message([&] { s.AsBoolean(); }), "TPSetting.AsBoolean cannot convert from TDateTime type");
    EXPECT_EQ(message([&] { s.AsInteger(); }), "TPSetting.AsInteger cannot convert from TDateTime type");
    s.SetAsStrings({"a"});
    EXPECT_EQ(message([&] { s.AsBoolean(); }), "TPSetting.AsBoolean cannot convert from TStrings type");
    EXPECT_EQ(message([&] { s.AsInteger(); }), "TPSetting.AsInteger cannot convert from TStrings type");
    EXPECT_EQ(message([&] { s.AsFloat(); }), "TPSetting.AsFloat cannot convert from TStrings type");
    EXPECT_EQ(message([&] { s.AsDateTime(); }), "TPSetting.AsFloat cannot convert from TStrings type");
    // A variant holding a list is rejected.
    EXPECT_EQ(message([&] { s.SetAsVariant(QVariantList{1, 2}); }), "TPSetting.AsVariant cannot accept variant arrays");
    // The rejected SetAsVariant threw before changing anything, so the earlier Strings value is
    // still there.
    EXPECT_EQ(s.AsString(), "a\r\n"); // the failed setter changed nothing
}

TEST(PSettingAccessors, UniqueNameAndLocation)
{
    TPSetting s;
    s.BoundProperty = "EdLatitude.Position";
    // UniqueName turns each dot into an underscore.
    EXPECT_EQ(s.UniqueName(), "EdLatitude_Position");
    QString key, value;
    s.GetValueLocation("K", key, value);
    // GetValueLocation splits BoundProperty at its last dot. Everything before that dot becomes
    // subkeys under the given key, with dots turned into backslashes, and the last part becomes
    // the value name.
    EXPECT_EQ(key, "K\\EdLatitude");
    EXPECT_EQ(value, "Position");
    s.BoundProperty = "SF.HintAstro.Font.Size";
    s.GetValueLocation("K", key, value);
    EXPECT_EQ(key, "K\\SF\\HintAstro\\Font");
    EXPECT_EQ(value, "Size");
    s.BoundProperty.clear();
    s.Name = "Left";
    // Without a BoundProperty, Name is the value name, directly under the given key.
    s.GetValueLocation("K", key, value);
    EXPECT_EQ(key, "K");
    EXPECT_EQ(value, "Left");
    s.Name = "Ünï cödé";
    // Each non-ASCII letter and the blank become an underscore. The eight characters keep only n,
    // c and d.
    EXPECT_EQ(s.UniqueName(), "_n__c_d_");
}

TEST(PSettingCodec, ExtendedBytes)
{
    EXPECT_EQ(PSettingCodec::DoubleToExtended(1.0), Hex("0000000000000080ff3f"));
    EXPECT_EQ(PSettingCodec::DoubleToExtended(-2.0), Hex("000000000000008000c0"));
    // Each result is ten bytes long. The nine-byte input below is rejected for its length alone.
    EXPECT_EQ(PSettingCodec::DoubleToExtended(0.0), Hex("00000000000000000000"));
    const double values[] = {0.0, -0.0, 1.0, -1.5, M_PI, 1e-300, 4.9e-324 /* smallest subnormal */,
                             2.2250738585072014e-308, std::numeric_limits<double>::max(), -123456.789};
    for (double v : values) {
        SCOPED_TRACE(v);
        // back starts at 7 so that a call which never writes its output cannot pass for a round
        // trip.
        double back = 7;
        ASSERT_TRUE(PSettingCodec::ExtendedToDouble(PSettingCodec::DoubleToExtended(v), back));
        EXPECT_EQ(back, v);
        // Checking signbit separately catches -0.0 coming back as +0.0, which operator== cannot
        // tell apart.
        EXPECT_EQ(std::signbit(back), std::signbit(v));
    }
    double out = 0;
    // On each rejected input ExtendedToDouble returns false.
    EXPECT_FALSE(PSettingCodec::ExtendedToDouble(Hex("0000000000000080ff7f"), out)); // infinity
    EXPECT_FALSE(PSettingCodec::ExtendedToDouble(Hex("00000000000000c0ff7f"), out)); // NaN
    EXPECT_FALSE(PSettingCodec::ExtendedToDouble(Hex("0000000000000040ff3f"), out)); // unnormal
    EXPECT_FALSE(PSettingCodec::ExtendedToDouble(Hex("0000000000000080fe7f"), out)); // beyond double
    EXPECT_FALSE(PSettingCodec::ExtendedToDouble(Hex("00000000000080ff3f"), out));   // 9 bytes
    // Extended precision beyond double rounds to the nearest double.
    ASSERT_TRUE(PSettingCodec::ExtendedToDouble(Hex("0104000000000080ff3f"), out));
    EXPECT_EQ(out, 1.0 + std::ldexp(1.0, -52));
}

TEST(PSettingCodec, ScrambleRoundTripsEveryByte)
{
    QByteArray plain;
    // The plain text covers every byte value, plus a repeated 255, so every input byte and a
    // repeat are both exercised.
    for (int i = 0; i < 256; ++i)
        plain.append(char(i));
    plain.append(char(255));
    for (quint8 seed : {quint8(0), quint8(1), quint8(254), quint8(255)}) {
        const QByteArray stored = PSettingCodec::Scramble(plain, "EdLatitude_Position", seed);
        // Scramble adds exactly one byte, the seed, in front.
        ASSERT_EQ(stored.size(), plain.size() + 1);
        EXPECT_EQ(quint8(stored[0]), seed);
        EXPECT_EQ(PSettingCodec::Unscramble(stored, "EdLatitude_Position"), plain);
        // Unscrambling under a different name must not give back the plain bytes, so the name
        // takes part in the scramble.
        EXPECT_NE(PSettingCodec::Unscramble(stored, "other"), plain);
    }
    // The formula by hand: seed 10, plain 5 then 250: sums 15, 9 (mod 256), key "AB".
    EXPECT_EQ(PSettingCodec::Scramble(Hex("05fa"), "AB", 10), Hex("0a" "4e" "4b"));
}

TEST_F(StoreTest, FreeValuesAreStoredInTheirRegistryForms)
{
    const QString K = "Software\\Quorvel\\Brisavant\\CurrentVersion\\AppSettings";
    struct Case {
        const char *name;
        std::function<void(TPSetting &)> set;
        QVariant stored;
    } cases[] = {
        {"Text", [](TPSetting &s) { s.SetAsString("Açores, 12"); }, QVariant(QString("Açores, 12"))},
        {"Count", [](TPSetting &s) { s.SetAsInteger(-7); }, QVariant(QString("-7"))},
        {"Float", [](TPSetting &s) { s.SetAsFloat(1.0); }, QVariant(Hex("03000000" "0000000000000080ff3f"))},
        {"When", [](TPSetting &s) { s.SetAsDateTime(1.0); }, QVariant(Hex("05000000" "0000000000000080ff3f"))},
        {"Flag", [](TPSetting &s) { s.SetAsBoolean(true); }, QVariant(Hex("0400000001"))},
        {"Var", [](TPSetting &s) { s.SetAsVariant(QVariant(42)); }, QVariant(Hex("06000000" "02000000" "3432"))},
        {"List", [](TPSetting &s) { s.SetAsStrings({"a", "b"}); },
         QVariant(Hex("07000000" "06000000" "610d0a620d0a"))},
    };
    {
        // Each setting has no BoundProperty, so it is written under K with its Name as the value
        // name.
        TPRegistry reg;
        for (const auto &c : cases) {
            TPSetting s;
            s.Name = c.name;
            c.set(s);
            s.SaveValue(reg, K, false); // free values always count as changed
        }
        // Flush writes the file. The enclosing scope then destroys reg before Stored reads the
        // file.
        reg.Flush();
    }
    // On disk QSettings separates groups with slashes, where TPRegistry paths use backslashes.
    const QString group = "Software/Quorvel/Brisavant/CurrentVersion/AppSettings/";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Strings and integers are stored as QString, and every other kind as a byte block.
        EXPECT_EQ(Stored(group + c.name), c.stored);
    }
    // And back, from a store read as a new process reads it (texts for integers).
    TPRegistry::SetStoreFile(storePath + ".copy");
    ASSERT_TRUE(QFile::copy(storePath, storePath + ".copy"));
    TPRegistry reg;
    TPSetting s;
    s.Name = "Count";
    // Count was stored as the text "-7", yet it reads back as the integer -7.
    s.RestoreValue(reg, K);
    EXPECT_EQ(s.AsInteger(), -7);
    s.Name = "Float";
    s.RestoreValue(reg, K);
    EXPECT_EQ(s.Kind(), TPSettingKind::Float);
    EXPECT_EQ(s.AsFloat(), 1.0);
    s.Name = "List";
    s.RestoreValue(reg, K);
    EXPECT_EQ(s.Kind(), TPSettingKind::Strings);
    EXPECT_EQ(s.AsString(), "a\r\nb\r\n");
    s.Name = "Var";
    s.RestoreValue(reg, K);
    EXPECT_EQ(s.Kind(), TPSettingKind::Variant);
    EXPECT_EQ(s.AsInteger(), 42);
    s.Name = "Flag";
    s.RestoreValue(reg, K);
    EXPECT_EQ(s.Kind(), TPSettingKind::Boolean);
    EXPECT_TRUE(s.AsBoolean());
    s.Name = "Text";
    s.RestoreValue(reg, K);
    EXPECT_EQ(s.AsString(), "Açores, 12");
}

TEST_F(StoreTest, DamagedBinaryValuesKeepThePreviousValue)
{
    const QString K = "Software\\T";
    struct Case {
        const char *why;
        QByteArray data;
    } cases[] = {
        {"too short for a kind", Hex("0300")},
        {"float cut short", Hex("03000000" "00000000000080ff3f")},
        {"float NaN", Hex("03000000" "00000000000000c0ff7f")},
        {"Boolean byte 2", Hex("0400000002")},
        {"Boolean with extra", Hex("040000000100")},
        {"text longer than its block", Hex("07000000" "09000000" "6162")},
        {"negative text length", Hex("06000000" "ffffffff")},
        {"text with trailing bytes", Hex("07000000" "01000000" "6162")},
        {"unknown kind", Hex("63000000" "00")},
        {"kind 2 as binary", Hex("02000000" "05000000")},
        {"hidden property without object", Hex("08000000" "0102")},
        {"collection without object", Hex("09000000" "0e")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        {
            // The raw write is in its own scope, so QSettings syncs to the file when it is
            // destroyed, before TPRegistry opens it.
            QSettings raw(storePath, QSettings::NativeFormat);
            raw.setValue("Software/T/V", c.data);
        }
        TPRegistry reg;
        TPSetting s;
        s.Name = "V";
        // The Integer 1234 is the marker: any change to the kind or value by a damaged block fails
        // the two checks below.
        s.SetAsInteger(1234);
        s.RestoreValue(reg, K);
        EXPECT_EQ(s.Kind(), TPSettingKind::Integer);
        EXPECT_EQ(s.AsInteger(), 1234);
    }
}

TEST_F(StoreTest, EncryptedValuesRoundTripAndRejectForeignBlocks)
{
    const QString K = "Software\\Enc";
    {
        TPRegistry reg;
        TPSetting a, b, c, d, e;
        a.Name = "Int";
        a.Encrypted = true;
        a.SetAsInteger(-1); // four bytes of 255
        b.Name = "Text";
        b.Encrypted = true;
        b.SetAsString("segredo ção");
        c.Name = "Float";
        c.Encrypted = true;
        c.SetAsFloat(-273.15);
        d.Name = "List";
        d.Encrypted = true;
        d.SetAsStrings({"x", "y"});
        e.Name = "Marked"; // a text that begins with U+FEFF keeps it
        e.Encrypted = true;
        e.SetAsString(QChar(0xFEFF) + QString("segredo"));
        for (TPSetting *s : {&a, &b, &c, &d, &e})
            s->SaveValue(reg, K, true);
        reg.Flush();
    }
    const QByteArray stored = Stored("Software/Enc/Text").toByteArray();
    // The length is a seed byte plus fixed overhead plus the UTF-8 length of the text, so the
    // text's bytes appear only once.
    EXPECT_EQ(stored.size(), 1 + 13 + 4 + QByteArray("segredo ção").size());
    // The scrambled block must not contain the plain text.
    EXPECT_FALSE(stored.contains("segredo"));

    TPRegistry reg;
    TPSetting s;
    s.Encrypted = true;
    s.Name = "Int";
    s.RestoreValue(reg, K);
    EXPECT_EQ(s.Kind(), TPSettingKind::Integer);
    EXPECT_EQ(s.AsInteger(), -1);
    s.Name = "Text";
    s.RestoreValue(reg, K);
    EXPECT_EQ(s.AsString(), "segredo ção");
    s.Name = "Float";
    s.RestoreValue(reg, K);
    EXPECT_EQ(s.AsFloat(), -273.15);
    s.Name = "List";
    s.RestoreValue(reg, K);
    EXPECT_EQ(s.Kind(), TPSettingKind::Strings);
    EXPECT_EQ(s.AsString(), "x\r\ny\r\n");
    s.Name = "Marked";
    s.RestoreValue(reg, K);
    // A leading U+FEFF survives the round trip and is not dropped as a byte-order mark.
    EXPECT_EQ(s.AsString(), QChar(0xFEFF) + QString("segredo"));

    // A block scrambled under another name fails its check: the value is empty.
    {
        QSettings raw(storePath, QSettings::NativeFormat);
        // Copies the block saved under Text into the value named Other. The scramble depends on
        // the name, so the check fails when it is read as Other.
        raw.setValue("Software/Enc/Other", Stored("Software/Enc/Text"));
    }
    // A new registry reads the file after the raw write.
    TPRegistry reg2;
    s.Name = "Other";
    s.SetAsInteger(5);
    s.RestoreValue(reg2, K);
    // Unlike a damaged block, a block that fails its check empties the setting: the 5 is gone and
    // the kind is None.
    EXPECT_EQ(s.Kind(), TPSettingKind::None);
}

TEST_F(StoreTest, RegistryKeysOpenAbsoluteAndRelative)
{
    TPRegistry reg;
    // With create false, a missing key does not open.
    EXPECT_FALSE(reg.OpenKey("Software\\A", false));
    ASSERT_TRUE(reg.OpenKey("Software\\A", true));
    reg.WriteString("x", "1");
    // A path without a leading backslash is taken below the open key.
    ASSERT_TRUE(reg.OpenKey("B", true)); // relative to the open key
    EXPECT_EQ(reg.CurrentPath(), "Software\\A\\B");
    reg.WriteInteger("y", 2);
    // A leading backslash makes the path absolute, whatever key is open.
    ASSERT_TRUE(reg.OpenKey("\\Software\\A", false)); // absolute
    // Only the values of this key are listed. y belongs to the subkey B.
    EXPECT_EQ(reg.GetValueNames(), QStringList{"x"});
    EXPECT_TRUE(reg.HasSubKeys());
    EXPECT_EQ(reg.GetDataType("x"), TRegDataType::rdString);
    // Reading an integer that does not exist throws ConvertError.
    EXPECT_THROW(reg.ReadInteger("nothing"), ConvertError);
    reg.CloseKey();
    // Deleting the key removes its subkeys with it.
    EXPECT_TRUE(reg.DeleteKey("Software\\A"));
    EXPECT_FALSE(reg.KeyExists("Software\\A\\B"));
    reg.Flush();
    // "General" is a group name QSettings treats specially: it still round-trips.
    ASSERT_TRUE(reg.OpenKey("Software\\General", true));
    reg.WriteString("Name", "v");
    reg.Flush();
    EXPECT_EQ(Stored("Software/General/Name"), QVariant("v"));
}

TEST_F(StoreTest, DefaultStoreLiesInTheConfigurationFolder)
{
    // An empty path selects the default store, which lies under XDG_CONFIG_HOME.
    TPRegistry::SetStoreFile(QString());
    const QString file = TPRegistry::StoreFile(prkCurrentUser);
    EXPECT_TRUE(file.startsWith(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")))) << file.toStdString();
    EXPECT_TRUE(file.endsWith("brisavant/registry.conf")) << file.toStdString();
}
