// The INI reader and writer: private-profile rules, damaged lines, atomic
// saving and the configuration folder.
#include "base/Errors.h"
#include "base/TextCodec.h"
#include "settings/IniFiles.h"
#include "settings/PSetting.h"

#include "NoFileOverride.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using namespace bsv;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string Path(const char *name) const { return QDir(dir.path()).filePath(name).toStdString(); }
    void Write(const std::string &path, const QByteArray &bytes)
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    std::string Read(const std::string &path) { return ReadFileBytes(path); }
};

} // namespace

TEST_F(IniFileTest, ReadsByPrivateProfileRules)
{
    const std::string p = Path("bsv32.ini");
    Write(p, "orphan=before any section\r\n"
             "; [GpsInterface]\r\n"
             "[ GpsInterface ]\r\n"
             "  Baud =  9600  \r\n"
             "baud=4800\r\n"                  // the first match wins
             "ComOpen=1\r\n"
             "PlotPos=0\r\n"
             "ComNumber=$0A\r\n"
             "garbage line without equals\r\n"
             "=no key\r\n"
             "[Cache\r\n"                     // damaged header: not a section
             "Path=/not/here\r\n"
             "[cache]\r\n"
             "Path=/var/cache/charts\r\n"
             "Bad=12abc\r\n"
             "Nul=\0x\r\n"_qba);
    TIniFile ini(p);
    EXPECT_EQ(ini.ReadString("gpsinterface", "BAUD", "4800"), "9600");
    EXPECT_EQ(ini.ReadInteger("GpsInterface", "Baud", 0), 9600);
    EXPECT_TRUE(ini.ReadBool("GpsInterface", "ComOpen", false));
    EXPECT_FALSE(ini.ReadBool("GpsInterface", "PlotPos", true));
    EXPECT_EQ(ini.ReadInteger("GpsInterface", "ComNumber", 1), 10);
    EXPECT_EQ(ini.ReadString("Cache", "Path", ""), "/var/cache/charts");
    EXPECT_EQ(ini.ReadString("", "orphan", "def"), "def");
    // Bad values fall back to the default.
    EXPECT_EQ(ini.ReadInteger("Cache", "Bad", 7), 7);
    EXPECT_TRUE(ini.ReadBool("Cache", "Bad", true));
    EXPECT_EQ(ini.ReadInteger("Cache", "Nul", 3), 3);
    EXPECT_EQ(ini.ReadString("Nowhere", "x", "d"), "d");
    EXPECT_FALSE(ini.Modified());
}

// An INI file saved by an editor that starts UTF-8 files with a byte-order
// mark keeps its first section.
TEST_F(IniFileTest, FirstSectionAfterAByteOrderMark)
{
    const std::string p = Path("BSV32.INI");
    Write(p, "\xEF\xBB\xBF[Cache]\r\nPath=/srv/charts\r\n");
    TIniFile ini(p);
    EXPECT_EQ(ini.ReadString("Cache", "Path", "none"), "/srv/charts");
}

TEST_F(IniFileTest, WritesInPlaceAndKeepsOtherLines)
{
    const std::string p = Path("chart.ini");
    Write(p, "; my comment\n[Cache]\nPath=/old\nOther=1\n\n[GpsInterface]\nBaud=4800\n");
    {
        TIniFile ini(p);
        ini.WriteString("CACHE", "path", "/new");       // first match, spelling kept
        ini.WriteInteger("Cache", "Count", 3);          // new key at the end of its section
        ini.WriteBool("GpsInterface", "ComOpen", true);
        ini.WriteBool("New", "PlotPos", false);         // new section at the end
        ini.WriteString("Cache", "Multi", "a\nb");      // a line break cannot split the value
        ini.UpdateFile();
    }
    EXPECT_EQ(Read(p), "; my comment\n[Cache]\nPath=/new\nOther=1\nCount=3\nMulti=a b\n\n"
                       "[GpsInterface]\nBaud=4800\nComOpen=1\n\n[New]\nPlotPos=0\n");
    TIniFile again(p);
    EXPECT_EQ(again.ReadInteger("Cache", "Count", 0), 3);
    EXPECT_FALSE(again.ReadBool("New", "PlotPos", true));
}

TEST_F(IniFileTest, NonAsciiValuesRoundTrip)
{
    const std::string p = Path("names.ini");
    {
        TIniFile ini(p);
        ini.WriteString("Cache", "Path", "/home/joão/cartas");
        ini.WriteString("Cache", "Greek", "θάλασσα"); // not Windows-1252: the file goes UTF-8
    }
    TIniFile ini(p);
    EXPECT_EQ(ini.ReadString("Cache", "Path", ""), "/home/joão/cartas");
    EXPECT_EQ(ini.ReadString("Cache", "Greek", ""), "θάλασσα");
}

TEST_F(IniFileTest, NameWithoutDirectoryLivesInConfigFolder)
{
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QDir(dir.path()).filePath("cfg").toUtf8());
    {
        TIniFile ini("BSV32.INI");
        EXPECT_EQ(ini.FileName(), Path("cfg") + "/brisavant/BSV32.INI");
        EXPECT_EQ(ini.ReadInteger("GpsInterface", "Baud", 4800), 4800); // missing file: defaults
        ini.WriteInteger("GpsInterface", "Baud", 19200);
    } // the destructor saves, creating the folder
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath("cfg/brisavant/BSV32.INI")));
    // Unset, or relative (which the XDG rules call invalid): under the home folder.
    const std::string underHome = qgetenv("HOME").toStdString() + "/.config/brisavant";
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(TIniFile::ConfigFolder(), underHome);
    qputenv("XDG_CONFIG_HOME", "rel/cfg");
    EXPECT_EQ(TIniFile::ConfigFolder(), underHome);
    qputenv("XDG_CONFIG_HOME", oldXdg);
}

TEST_F(IniFileTest, UnreadableFileIsNeverReplaced)
{
    // A folder where the file should be cannot be read (root reads any file).
    const std::string p = Path("blocked.ini");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(p)));
    TIniFile ini(p);
    EXPECT_EQ(ini.ReadString("Cache", "Path", "d"), "d");
    ini.WriteString("Cache", "Path", "/x");
    EXPECT_THROW(ini.UpdateFile(), InOutError);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(p)).isDir());

    // A file of mode 000, as any user but root meets it.
    const std::string locked = Path("locked.ini");
    Write(locked, "[Cache]\nPath=/kept\n");
    QFile::setPermissions(QString::fromStdString(locked), {});
    {
        bsv::test::NoFileOverride asUser;
        if (!asUser.Works())
            GTEST_SKIP() << "this system lets the tests read a file of mode 000";
        TIniFile other(locked);
        EXPECT_EQ(other.ReadString("Cache", "Path", "d"), "d");
        other.WriteString("Cache", "Path", "/x");
        EXPECT_THROW(other.UpdateFile(), InOutError);
    }
    QFile::setPermissions(QString::fromStdString(locked), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(Read(locked), "[Cache]\nPath=/kept\n");
}

// A failed UpdateFile is its caller's to report: the destructor does not
// try again. A save the destructor makes itself and that fails is reported
// as a settings error, once; nothing escapes either way.
TEST_F(IniFileTest, WriteFailureKeepsOldFileAndNeverEscapesDestructor)
{
    const std::string p = Path("sub/gone.ini");
    Write(Path("sub"), "a file where the folder should be");
    QStringList reports;
    SetSettingsErrorHandler([&](const QString &m) { reports << m; });
    {
        TIniFile ini(p);
        ini.WriteString("A", "b", "c");
        EXPECT_THROW(ini.UpdateFile(), InOutError);
        EXPECT_TRUE(ini.Modified());
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.join("\n").toStdString();
    {
        TIniFile ini(p);
        ini.WriteString("A", "b", "c");
    }
    SetSettingsErrorHandler(nullptr);
    EXPECT_EQ(reports, QStringList{QString::fromStdString("Settings not saved: Cannot write " + p + ": Not a directory")});
    EXPECT_EQ(Read(Path("sub")), "a file where the folder should be");
}

// Saving replaces the INI file and nothing beside it: the user's files whose
// names only look like a save's temporaries stay. An INI file the user may
// not write is not replaced, though its folder is writable, and its changes
// stay pending.
TEST_F(IniFileTest, SavingKeepsTheUsersFilesAndAWriteProtectedFile)
{
    const std::string p = Path("BSV32.INI");
    Write(p, "[Cache]\nPath=/old\n");
    const std::vector<std::string> lookAlikes = {"BSV32.INI.tmpnotes1", "BSV32.INI.tmpbackup"};
    for (const std::string &name : lookAlikes)
        Write(Path(name.c_str()), QByteArray::fromStdString("user's " + name));
    {
        TIniFile ini(p);
        ini.WriteString("Cache", "Path", "/new");
        ini.UpdateFile();
    }
    for (const std::string &name : lookAlikes)
        EXPECT_EQ(Read(Path(name.c_str())), "user's " + name);
    EXPECT_EQ(Read(p), "[Cache]\nPath=/new\n");

    QFile::setPermissions(QString::fromStdString(p), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    {
        bsv::test::NoFileOverride asUser;
        if (!asUser.Works())
            GTEST_SKIP() << "this system lets the tests write a read-only file";
        TIniFile ini(p);
        ini.WriteString("Cache", "Path", "/lost?");
        EXPECT_THROW(ini.UpdateFile(), InOutError);
        EXPECT_TRUE(ini.Modified());
    } // the failure was UpdateFile's: the destructor does not try again
    EXPECT_EQ(Read(p), "[Cache]\nPath=/new\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), int(lookAlikes.size()) + 1);
}
