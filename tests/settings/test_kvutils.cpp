// String routines, the INI name rule, the start-up directory, the system time
// zone and the time-zone check.
#include "base/Errors.h"
#include "base/FormatSettings.h"
#include "settings/BsvDirIni.h"
#include "settings/DlgShowOnceMsg.h"
#include "settings/SysTimeZone.h"
#include "settings/kvutils.h"

#include <QCheckBox>
#include <QLabel>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

using namespace bsv;

TEST(KvUtils, IniFileNameRule)
{
    struct Case {
        const char *program, *ini;
    } cases[] = {
        {"/opt/apps/BSV32.EXE", "bsv32.ini"},
        {"/usr/bin/navtool", "navtool.ini"}, // no dot: the name + ".ini"
        {"/home/u/a.b.exe", "a.ini"},         // the FIRST dot counts
        {"my.tool.exe", "my.ini"},
        {"/usr/bin/Brisavant", "brisavant.ini"},
        {"/weird.dir/prog", "prog.ini"},      // dots in folders do not count
        {"", "noname.ini"},
        {"/usr/bin/", "noname.ini"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(IniFileName(c.program), c.ini);
    }
    // The running program's name has no directory either.
    EXPECT_EQ(IniFileName().find('/'), std::string::npos);
    EXPECT_EQ(IniFileName(), "settings_test_kvutils.ini");
}

TEST(KvUtils, AddBackslash)
{
    EXPECT_EQ(AddBackslash(""), "");
    EXPECT_EQ(AddBackslash("/"), "/");
    EXPECT_EQ(AddBackslash("/data"), "/data/");
    EXPECT_EQ(AddBackslash("/data/"), "/data/");
}

TEST(KvUtils, FilterChars)
{
    EXPECT_EQ(FilterChars("1,234.5", "", ","), "1234.5");
    EXPECT_EQ(FilterChars("a1b2", "0123456789", ""), "12");
    EXPECT_EQ(FilterChars("a1b2", "", ""), "a1b2");
    EXPECT_EQ(FilterChars("a1b2a", "ab", "b"), "aa"); // both sets apply, order and repeats kept
    // Characters, not bytes: a non-ASCII character is kept or dropped whole.
    EXPECT_EQ(FilterChars("Açores 3", "", "ç"), "Aores 3");
    EXPECT_EQ(FilterChars("Açores", "çA", ""), "Aç");
}

TEST(KvUtils, CharacterClasses)
{
    EXPECT_TRUE(IsNumberChar('-'));
    EXPECT_TRUE(IsNumberChar(','));
    EXPECT_TRUE(IsNumberChar('.'));
    EXPECT_TRUE(IsNumberChar('7'));
    EXPECT_FALSE(IsNumberChar('+'));
    EXPECT_FALSE(IsNumberChar(' '));
    EXPECT_TRUE(IsLetterChar('v'));
    EXPECT_TRUE(IsLetterChar('V'));
    EXPECT_FALSE(IsLetterChar(U'é')); // accented letters are not letters here
    EXPECT_FALSE(IsDigitChar(U'²'));
}

TEST(KvUtils, MatchMask)
{
    struct Case {
        const char *mask, *text;
        bool match;
    } cases[] = {
        {"##/##", "12/2001", true}, // characters beyond the mask are not examined
        {"##/##", "12/20", true},
        {"##/##", "1/2005", false}, // "/" where a digit is required
        {"L#", "v1", true},
        {"L#", "V1", true},
        {"L#", "é1", false},
        {"##/##", "12/2", false},   // shorter than the mask
        {"##/##", "1a/20", false},  // a letter where a digit is required
        {"##/##", "12/2 ", false},  // a blank where a digit is required
        {"L#", "vx", false},
        {"N?x", "-Zx", true},
        {"N?x", "-ZX", false},      // literal characters count case
        {"", "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " / " + c.text);
        EXPECT_EQ(MatchMask(c.mask, c.text), c.match);
    }
}

TEST(KvUtils, PadRightAndMinMax)
{
    EXPECT_EQ(PadRight("abc", 5), "abc  ");
    EXPECT_EQ(PadRight("abcdef", 3), "abc");
    EXPECT_EQ(PadRight("abc", 0), "");
    EXPECT_EQ(PadRight("abc", -2), "");
    EXPECT_EQ(PadRight("°C", 3), "°C "); // counts characters
    EXPECT_EQ(IntMin(-3, 2), -3);
    EXPECT_EQ(IntMax(-3, 2), 2);
}

TEST(KvUtils, StrToFloatLoose)
{
    EXPECT_DOUBLE_EQ(StrToFloatLoose("1,234.5"), 1234.5);
    EXPECT_DOUBLE_EQ(StrToFloatLoose("-0,5"), -5.0); // every "," goes, as the rule says
    EXPECT_THROW(StrToFloatLoose("abc"), ConvertError);
    EXPECT_THROW(StrToFloatLoose(""), ConvertError);

    // With a decimal comma, "." groups thousands.
    FormatSettings saved = AppFormat();
    AppFormat().DecimalSeparator = ',';
    AppFormat().ThousandSeparator = '.';
    EXPECT_DOUBLE_EQ(StrToFloatLoose("1.234,5"), 1234.5);
    AppFormat() = saved;
}

TEST(KvUtils, StartupDirIsTheUsersDataFolderTakenOnce)
{
    // The test main points XDG_DATA_HOME at a fresh folder; nothing has
    // asked for the start-up directory yet in this process.
    const QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    ASSERT_FALSE(data.isEmpty());
    QTemporaryDir cwd;
    const QString old = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    const std::string atFirstUse = StartupDir();
    EXPECT_EQ(atFirstUse, (data + "/brisavant/").toStdString()); // never the current directory
    EXPECT_TRUE(QFileInfo(data + "/brisavant").isDir());          // created on first use
    EXPECT_EQ(DefaultChartsDir(), atFirstUse + "charts/");
    QDir::setCurrent(old);
    EXPECT_EQ(StartupDir(), atFirstUse); // a later change of directory does not move it
    SetStartupDir("/tmp/x");
    EXPECT_EQ(StartupDir(), "/tmp/x/");
    SetStartupDir(atFirstUse);

    // Where the data folder is by the environment.
    const QByteArray oldXdg = qgetenv("XDG_DATA_HOME"), oldHome = qgetenv("HOME");
    struct Case {
        const char *xdg, *home, *folder;
    } cases[] = {
        {"/data/x", "/home/u", "/data/x/brisavant"},
        {"", "/home/u", "/home/u/.local/share/brisavant"},
        {nullptr, "/home/u", "/home/u/.local/share/brisavant"},
        {"rel/dir", "/home/u", "/home/u/.local/share/brisavant"}, // a relative path is ignored
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        if (c.xdg)
            qputenv("XDG_DATA_HOME", c.xdg);
        else
            qunsetenv("XDG_DATA_HOME");
        qputenv("HOME", c.home);
        EXPECT_EQ(DataFolder(), c.folder);
    }
    qputenv("XDG_DATA_HOME", oldXdg);
    qputenv("HOME", oldHome);
}

// ------------------------------------------------------------ time zones

namespace {
struct TzGuard {
    std::string old;
    bool had;
    explicit TzGuard(const char *tz)
    {
        const char *o = std::getenv("TZ");
        had = o != nullptr;
        old = o ? o : "";
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TzGuard()
    {
        if (had)
            setenv("TZ", old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
};
std::time_t Utc(int y, int m, int d)
{
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = 12;
    return timegm(&t);
}
} // namespace

TEST(SysTimeZone, SignIsHoursWestOfGreenwich)
{
    {
        TzGuard tz("<-03>3"); // three hours behind GMT, no daylight saving
        EXPECT_FLOAT_EQ(ComputeSystemTimeZone(Utc(2024, 1, 15)), 3.0f);
        EXPECT_FLOAT_EQ(ComputeSystemTimeZone(Utc(2024, 7, 15)), 3.0f);
    }
    {
        TzGuard tz("CET-1CEST,M3.5.0,M10.5.0/3"); // one hour ahead, two in summer
        EXPECT_FLOAT_EQ(ComputeSystemTimeZone(Utc(2024, 7, 15)), -2.0f);
        EXPECT_FLOAT_EQ(ComputeSystemTimeZone(Utc(2024, 1, 15)), -1.0f);
    }
    {
        TzGuard tz("<+0530>-5:30");
        EXPECT_FLOAT_EQ(ComputeSystemTimeZone(Utc(2024, 1, 15)), -5.5f);
    }
}

TEST(SysTimeZone, CheckWarnsOnlyBeyondOneAndAHalfHours)
{
    QTemporaryDir dir;
    const std::string oldStartup = StartupDir();
    SetStartupDir(dir.path().toStdString());
    QStringList shown;
    QList<bool> ticked;
    SetShowMsgOnceRunner([&](TFormShowMsgOnce &dlg) {
        shown << dlg.LMessage->text();
        ticked << dlg.CBDontShowThisMessageAgain->isChecked();
        return int(QDialog::Rejected);
    });
    struct Case {
        double lon, zone;
        bool warns;
    } cases[] = {
        {45, 3, false},
        {45, 0, true},
        {22.5, 0, false},   // exactly 1.5 passes
        {-22.5, 0, false},
        {22.6, 0, true},
        {-45, -3, false},   // east longitude, zone ahead of GMT
        {-45, 3, true},
        {180, 12, false},
        {180, -12, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lon << " / " << c.zone);
        shown.clear();
        CheckTimeZoneLongitude(c.lon, c.zone);
        ASSERT_EQ(shown.size(), c.warns ? 1 : 0);
        if (c.warns) {
            EXPECT_EQ(shown[0].toStdString(), TimeZoneWarningText);
            EXPECT_FALSE(ticked.back()); // the box starts unticked
        }
    }
    SetShowMsgOnceRunner(nullptr);
    ReleaseShowMsgOnce();
    SetStartupDir(oldStartup);
}
