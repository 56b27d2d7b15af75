// Settings and files the program cannot read or write: the user is told
// what is lost and why, once per run and cause, and what fails as the
// program ends is shown in one box before it ends. Nothing is lost unseen.
#include "support_program.h"
#include "../celestial/support_window.h"

#include "NoFileOverride.h"
#include "app/AppWindows.h"
#include "app/fBsvSpla.h"
#include "astro/Astros.h"
#include "base/DateTime.h"
#include "base/TextCodec.h"
#include "celestial/fBsv32.h"
#include "settings/BsvDirIni.h"
#include "settings/DlgShowOnceMsg.h"
#include "settings/PRegistry.h"
#include "starfinder/fTAstroChart.h"
#include "widgets/Prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace bsv;

namespace {

// The configuration folder (settings store, INI files) and the data folder
// (LOPS.LST, DontShow.msg) of a test run, both new.
class SettingsTrouble : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString config, data;
    QByteArray oldConfig;
    ScriptedPrompter prompts;

    void SetUp() override
    {
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
        config = dir.filePath("config/brisavant");
        data = dir.filePath("data");
        ASSERT_TRUE(QDir().mkpath(config));
        ASSERT_TRUE(QDir().mkpath(data));
        TPRegistry::SetStoreFile(QString()); // the store in the configuration folder
        SetStartupDir(data.toStdString() + "/");
        // Warnings closed with their box ticked: this run's list to save.
        SetShowMsgOnceRunner([](TFormShowMsgOnce &d) {
            d.CBDontShowThisMessageAgain->setChecked(true);
            return int(QDialog::Accepted);
        });
    }
    void TearDown() override
    {
        for (const QString &f : {config, data})
            QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SetShowMsgOnceRunner(nullptr);
        qputenv("XDG_CONFIG_HOME", oldConfig);
        for (const QString &q : prompts.unexpected)
            ADD_FAILURE() << "unexpected question: " << q.toStdString();
    }

    QString Store() const { return QDir(config).filePath("registry.conf"); }
    static void ReadOnly(const QString &folder)
    {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::ExeOther);
    }
    QStringList Errors() const
    {
        QStringList out;
        for (const auto &a : prompts.asked)
            if (a.kind == PromptKind::Error)
                out << a.text;
        return out;
    }
    // Lets the boxes reported from handlers and destructors come up.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // A run of the program: its windows, the body, then the end as main()
    // has it (the start window's "Close", then the windows destroyed).
    void Run(const std::function<void(TAppWindows &)> &body)
    {
        PrompterGuard guard(prompts);
        auto windows = test::CreateProgramWindows();
        windows->Start().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&windows->Start()));
        body(*windows);
        QTest::mouseClick(windows->Start().BCloseBsv, Qt::LeftButton);
        windows.reset();
    }

    // The celestial window, opened from the start window; a LOP of Aries
    // computed and saved; the window closed.
    static void SaveALop(TAppWindows &w, double lat, double lon)
    {
        QTest::mouseClick(w.Start().BCelestialNavigation, Qt::LeftButton);
        TFormBsv32 &cel = w.Celestial();
        ASSERT_TRUE(cel.isVisible());
        cel.EdTimeZone->SetValue(0);
        cel.EdGMTDate->SetDate(EncodeDate(2000, 1, 1));
        cel.EdGMTTime->SetValue(0);
        cel.EdLatitude->SetPosition(lat);
        cel.EdLongitude->SetPosition(lon);
        cel.EdAltitude->SetPosition(30);
        cel.LBStars->setCurrentText("Aries *");
        test::CelestialWindow::Click(cel.BCalcLOP);
        ASSERT_TRUE(cel.CurrentLopValid);
        test::CelestialWindow::Click(cel.BSalvaReta);
        cel.close();
        Settle();
    }
    static void OpenAndCloseTheStarFinder(TAppWindows &w)
    {
        QTest::mouseClick(w.Start().BStarFinder, Qt::LeftButton);
        ASSERT_TRUE(w.StarFinder().isVisible());
        w.StarFinder().close();
        Settle();
    }
};

} // namespace

// A first run stores the settings and a LOP; the user may not write either
// folder in the second. Saving a LOP and closing a window say once that the
// LOPs and the window settings are not kept; the program's end shows, in one
// box, the INI keys and the show-once list it could not save (the LOPs were
// told of already), and keeps the old files.
TEST_F(SettingsTrouble, SavesThatFailAreShownOnceAndAtTheEndInOneBox)
{
    Run([&](TAppWindows &w) { SaveALop(w, 10, 20); });
    ASSERT_TRUE(Errors().isEmpty()) << Errors().join("\n").toStdString();
    const std::string lops = QDir(data).filePath("LOPS.LST").toStdString();
    const std::string lopsBefore = ReadFileBytes(lops);
    ASSERT_FALSE(lopsBefore.empty());
    // The GPS window has its keys to write again.
    ASSERT_TRUE(QFile::remove(QDir(config).filePath("BSV32.INI")));

    test::NoFileOverride asUser;
    if (!asUser.Works())
        GTEST_SKIP() << "this system lets the tests write a read-only folder";
    ReadOnly(config);
    ReadOnly(data);
    QStringList duringTheRun;
    testing::internal::CaptureStderr();
    Run([&](TAppWindows &w) {
        SaveALop(w, 11, 45); // 3 hours from the time zone: a new warning to suppress
        OpenAndCloseTheStarFinder(w);
        duringTheRun = Errors();
    });
    const std::string stderrText = testing::internal::GetCapturedStderr();

    // The LOP cannot be stored as it is saved, and the window's settings as
    // it closes: one box for both. The end of the run, which fails to store
    // the LOPs for the same reason, does not tell it again.
    const QString lopsText = "The LOPs of this run are not saved: Cannot write " + QString::fromStdString(lops) +
                             ": Permission denied (LOPS.LST is left as it was)";
    ASSERT_EQ(duringTheRun.size(), 1) << duringTheRun.join("\n").toStdString();
    EXPECT_EQ(duringTheRun[0], "Not everything could be kept:\n\n" + lopsText + "\n\n" +
                                   "Cannot write the settings store " + Store() +
                                   " (Permission denied): the settings of the windows are not kept");
    const QStringList all = Errors();
    ASSERT_EQ(all.size(), 2) << all.join("\n").toStdString();
    const QString end = all[1];
    EXPECT_FALSE(end.contains(lopsText)) << end.toStdString();
    EXPECT_TRUE(end.contains("Cannot write " + QDir(config).filePath("BSV32.INI") + ": Permission denied"))
        << end.toStdString();
    EXPECT_TRUE(end.contains("The messages chosen not to be shown again are not saved: Cannot write " +
                             QDir(data).filePath("DontShow.msg") + ": Permission denied"))
        << end.toStdString();
    EXPECT_NE(stderrText.find(lopsText.toStdString()), std::string::npos) << stderrText;
    EXPECT_EQ(ReadFileBytes(lops), lopsBefore);
}

// A store that cannot be used is met at once: a damaged one when the first
// window closes (it is kept aside as ".bad"), an unreadable one when the
// windows read their settings. Either is shown once, whatever the windows do.
TEST_F(SettingsTrouble, AStoreThatCannotBeUsedIsShownWhenMetAndOnce)
{
    struct Case {
        const char *name;
        std::function<void(const QString &store)> spoil;
        std::function<QString(const QString &store)> message;
    } cases[] = {
        {"damaged",
         [](const QString &store) {
             QFile f(store);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray("\x13\x88=\xfe\n[\x9c\x00\x41\xe2\x82\n\x07=1\n", 16));
         },
         [](const QString &store) {
             return "The settings store " + store + " was damaged: it is kept as " + store +
                    ".bad and a new one is written";
         }},
        {"unreadable",
         [](const QString &store) {
             QFile f(store);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("[General]\nx=1\n");
             f.close();
             QFile::setPermissions(store, {});
         },
         [](const QString &store) {
             return "Cannot read the settings store " + store +
                    " (Permission denied): the windows open with their designed settings, their changes are not "
                    "kept, and the store is left unchanged";
         }},
    };
    test::NoFileOverride asUser;
    if (!asUser.Works())
        GTEST_SKIP() << "this system lets the tests read a file of mode 000";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        prompts.asked.clear();
        QFile::remove(Store());
        QFile::remove(Store() + ".bad");
        c.spoil(Store());
        QStringList first;
        Run([&](TAppWindows &w) {
            Settle();
            SaveALop(w, 10, 20);
            first = Errors();
            OpenAndCloseTheStarFinder(w);
            SaveALop(w, 11, 21);
        });
        EXPECT_EQ(first, QStringList{c.message(Store())});
        EXPECT_EQ(Errors(), QStringList{c.message(Store())});
        QFile::setPermissions(Store(), QFile::ReadOwner | QFile::WriteOwner);
    }
}

// A run killed as it took the store's lock leaves "registry.conf.lock"
// behind, empty. A lock that another descriptor holds (a save running in
// another copy of the program) is left alone; once nobody holds it, the
// celestial window's settings are saved as it closes, without the 30 s
// QLockFile would wait for an empty lock to grow stale, and the lock is gone.
TEST_F(SettingsTrouble, ALockNobodyHoldsDoesNotHoldUpASave)
{
    const QByteArray lock = QFile::encodeName(Store() + ".lock");
    int holder = ::open(lock.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    struct stat created {};
    ASSERT_EQ(::fstat(holder, &created), 0);
    qint64 closing = -1;
    Run([&](TAppWindows &w) {
        // The windows read their settings at start-up: the lock held stays.
        struct stat now {};
        EXPECT_EQ(::stat(lock.constData(), &now), 0);
        EXPECT_EQ(now.st_ino, created.st_ino);
        ::close(holder);
        holder = -1;
        QElapsedTimer t;
        t.start();
        SaveALop(w, 10, 20);
        closing = t.elapsed();
    });
    if (holder >= 0)
        ::close(holder);
    EXPECT_LT(closing, 5000) << "the celestial window took " << closing << " ms to close";
    EXPECT_FALSE(QFile::exists(QString::fromLocal8Bit(lock)));
    // The window's latitude, as the 14-byte float of a stored number.
    QSettings stored(Store(), QSettings::NativeFormat);
    const QString latitude = "Software/Quorvel/Brisavant/CurrentVersion/FormBsv32/EdLatitude/Position";
    EXPECT_EQ(stored.value(latitude).toByteArray().size(), 14);
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join("\n").toStdString();
}
