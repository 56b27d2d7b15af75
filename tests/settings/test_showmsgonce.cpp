// The show-once warning: its window driven with real clicks, and its store
// "DontShow.msg" across runs.
#include "base/AtomicSave.h"
#include "base/TextCodec.h"
#include "settings/BsvDirIni.h"
#include "settings/DlgShowOnceMsg.h"
#include "settings/SysTimeZone.h"

#include "NoFileOverride.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace bsv;

namespace {

const QString Title = QString::fromUtf8(TShowOnceStore::TitleLine);

// How the user ends the window in a test.
struct UserAction {
    bool tick = false;   // set the box to this state first (by clicking when needed)
    bool close = true;   // "&Close"; false: the window's close box
};

class ShowMsgOnceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string oldStartup;
    QStringList shown;
    UserAction action;

    void SetUp() override
    {
        oldStartup = StartupDir();
        SetStartupDir(dir.path().toStdString());
        SetShowMsgOnceRunner([this](TFormShowMsgOnce &dlg) {
            shown << dlg.LMessage->text();
            dlg.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
            if (dlg.CBDontShowThisMessageAgain->isChecked() != action.tick)
                QTest::mouseClick(dlg.CBDontShowThisMessageAgain, Qt::LeftButton);
            EXPECT_EQ(dlg.CBDontShowThisMessageAgain->isChecked(), action.tick);
            if (action.close)
                QTest::mouseClick(dlg.BitBtn1, Qt::LeftButton);
            else
                dlg.close();
            EXPECT_FALSE(dlg.isVisible());
            return dlg.result();
        });
    }
    void TearDown() override
    {
        ReleaseShowMsgOnce();
        SetShowMsgOnceRunner(nullptr);
        SetStartupDir(oldStartup);
    }
    QString StorePath() const { return QDir(dir.path()).filePath("DontShow.msg"); }
    QStringList StoreLines() const
    {
        QStringList out;
        for (const std::string &l : ReadTextFileLines(StorePath().toStdString()))
            out << QString::fromStdString(l);
        return out;
    }
    // Ends this "run" (the store is written) and starts the next.
    void NextRun() { ReleaseShowMsgOnce(); }
    bool Shows(const QString &msg, bool defaultChecked = false)
    {
        const auto before = shown.size();
        ShowMsgOnce(msg, defaultChecked);
        return shown.size() > before;
    }
};

} // namespace

TEST_F(ShowMsgOnceTest, WindowLayoutAndTexts)
{
    SetShowMsgOnceRunner([](TFormShowMsgOnce &dlg) {
        EXPECT_EQ(dlg.windowTitle(), "Brisavant Light");
        EXPECT_EQ(dlg.size(), QSize(319, 117));
        EXPECT_EQ(dlg.CBDontShowThisMessageAgain->text(), "Don' t show this message again");
        EXPECT_EQ(dlg.BitBtn1->text(), "&Close");
        EXPECT_FALSE(dlg.Picture->pixmap().isNull());
        EXPECT_EQ(dlg.LMessage->text(), "Mind the gap");
        EXPECT_TRUE(dlg.LMessage->wordWrap());
        return int(QDialog::Rejected);
    });
    ShowMsgOnce("Mind the gap", false);
}

TEST_F(ShowMsgOnceTest, FirstSuppressionWritesTitleAndText)
{
    action.tick = true;
    EXPECT_TRUE(Shows("Warning: check the index error"));
    EXPECT_FALSE(Shows("Warning: check the index error")); // this run too
    EXPECT_FALSE(QFile::exists(StorePath()));              // written at the end of the run
    NextRun();
    EXPECT_EQ(StoreLines(), (QStringList{Title, "Warning: check the index error"}));
    // A later run: suppressed without regard to letter case.
    EXPECT_FALSE(Shows("WARNING: Check The Index Error"));
}

TEST_F(ShowMsgOnceTest, OnlyCloseWithTickedBoxSuppresses)
{
    action = {false, true}; // box left unticked
    EXPECT_TRUE(Shows("A"));
    EXPECT_TRUE(Shows("A"));
    action = {true, false}; // ticked, but closed with the close box
    EXPECT_TRUE(Shows("A", true));
    EXPECT_TRUE(Shows("A"));
    NextRun();
    EXPECT_FALSE(QFile::exists(StorePath())); // nothing suppressed: the file is not created

    // Ticked by default and closed with "&Close": suppressed without further action.
    action = {true, true};
    EXPECT_TRUE(Shows("Warning: The signal for the Index Error (IE) has changed", true));
    EXPECT_FALSE(Shows("Warning: The signal for the Index Error (IE) has changed", true));
}

TEST_F(ShowMsgOnceTest, OddTextsRoundTripAcrossRuns)
{
    const QString longText = QString("Warning: ") + QString("very long text ").repeated(80);
    const QString multiLine = "First line\r\nsecond line\nthird";
    const QString nonAscii = QString::fromUtf8("Atenção: açúcar θάλασσα ✓ 🌊");
    const QString cp1252 = QString::fromUtf8("Café — 5 °C “quoted”");
    action.tick = true;
    for (const QString &t : {longText, multiLine, nonAscii, cp1252})
        EXPECT_TRUE(Shows(t));
    NextRun();
    const QStringList lines = StoreLines();
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[2], "First line  second line third"); // one line, breaks as blanks
    EXPECT_EQ(lines[3], nonAscii);
    for (const QString &t : {longText, multiLine, nonAscii, cp1252})
        EXPECT_FALSE(Shows(t)) << t.toStdString();
    EXPECT_FALSE(Shows("FIRST LINE\r\nSECOND LINE\nTHIRD"));
}

TEST_F(ShowMsgOnceTest, EarlierEntriesSurviveAStoreUnreadableAtStart)
{
    // Unreadable when the run starts (a folder stands in for a locked file).
    ASSERT_TRUE(QDir().mkpath(StorePath()));
    action.tick = true;
    EXPECT_TRUE(Shows("new text"));
    // Readable again at the end of the run, holding entries of other runs.
    ASSERT_TRUE(QDir(StorePath()).removeRecursively());
    {
        QFile f(StorePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((Title + "\r\nold text\r\n").toUtf8());
    }
    NextRun();
    EXPECT_EQ(StoreLines(), (QStringList{Title, "old text", "new text"}));
}

TEST_F(ShowMsgOnceTest, StoreStillUnreadableAtExitIsLeftAlone)
{
    ASSERT_TRUE(QDir().mkpath(StorePath()));
    action.tick = true;
    EXPECT_TRUE(Shows("text"));
    NextRun(); // reports to standard error, never throws
    EXPECT_TRUE(QFileInfo(StorePath()).isDir());
}

TEST_F(ShowMsgOnceTest, StoreOfMode000IsLeftAlone)
{
    const QByteArray stored = (Title + "\nold text\n").toUtf8();
    {
        QFile f(StorePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(stored);
    }
    QFile::setPermissions(StorePath(), {});
    {
        bsv::test::NoFileOverride asUser;
        if (!asUser.Works())
            GTEST_SKIP() << "this system lets the tests read a file of mode 000";
        action.tick = true;
        EXPECT_TRUE(Shows("old text")); // not readable: nothing counts as suppressed
        NextRun();
    }
    QFile::setPermissions(StorePath(), QFile::ReadOwner | QFile::WriteOwner);
    QFile f(StorePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), stored);
}

// A CR inside a stored line, or U+FEFF opening one (a file edited by hand),
// must not turn the entry into another text when this run's suppressions
// are written.
TEST_F(ShowMsgOnceTest, StrayCarriageReturnsKeepTheirEntriesFound)
{
    {
        QFile f(StorePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((Title + "\nold\rtext\nlast\r\r\n\xEF\xBB\xBF\xEF\xBB\xBFmarked\n").toUtf8());
    }
    action.tick = true;
    EXPECT_FALSE(Shows("old\rtext"));
    EXPECT_FALSE(Shows("last\r"));
    EXPECT_FALSE(Shows("marked"));
    EXPECT_TRUE(Shows("new text"));
    NextRun();
    EXPECT_FALSE(Shows("old\rtext"));
    EXPECT_FALSE(Shows("last\r"));
    EXPECT_FALSE(Shows("marked"));
    EXPECT_FALSE(Shows("new text"));
}

TEST_F(ShowMsgOnceTest, WriteFailureAtExitIsReportedNotThrown)
{
    SetStartupDir(QDir(dir.path()).filePath("missing/folder").toStdString());
    action.tick = true;
    EXPECT_TRUE(Shows("text"));
    NextRun();
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("missing/folder/DontShow.msg")));
}

TEST_F(ShowMsgOnceTest, NoSecondWindowWhileOneIsUp)
{
    int runs = 0;
    SetShowMsgOnceRunner([&](TFormShowMsgOnce &dlg) {
        ++runs;
        dlg.show();
        ShowMsgOnce("another warning from a timer", false); // returns at once
        dlg.hide();
        return int(QDialog::Rejected);
    });
    ShowMsgOnce("first", false);
    EXPECT_EQ(runs, 1);
}

// The time-zone warning needs more lines than the designed 265 x 49 box holds
// in the font in use: the label grows and the controls below make room.
TEST_F(ShowMsgOnceTest, LabelGrowsToTheWholeText)
{
    struct Seen {
        QRect label, checkBox, button;
        QSize window;
        int needed = 0;
    } seen;
    SetShowMsgOnceRunner([&](TFormShowMsgOnce &dlg) {
        dlg.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        const QFontMetrics fm(dlg.LMessage->font());
        seen.needed = fm.boundingRect(QRect(0, 0, 265, 10000), Qt::TextWordWrap, dlg.LMessage->text()).height();
        seen.label = dlg.LMessage->geometry();
        seen.checkBox = dlg.CBDontShowThisMessageAgain->geometry();
        seen.button = dlg.BitBtn1->geometry();
        seen.window = dlg.size();
        dlg.hide();
        return int(QDialog::Rejected);
    });
    CheckTimeZoneLongitude(45, 0);
    ASSERT_GT(seen.needed, 49) << "the warning fits the designed box in this font: nothing to show";
    EXPECT_EQ(seen.label.width(), 265);
    EXPECT_GE(seen.label.height(), seen.needed);
    EXPECT_GE(seen.checkBox.top(), seen.label.bottom() + 1);
    EXPECT_GE(seen.button.top(), seen.checkBox.bottom() + 1);
    EXPECT_LE(seen.button.bottom(), seen.window.height() - 1);
    EXPECT_EQ(seen.window.width(), 319);
}

// Two instances ending at the same moment: each adds its own text and
// saves. Both texts must be in the file afterwards. The save is held for a
// moment before its replace, so without a lock each would replace the file
// with a copy lacking the other's text.
TEST_F(ShowMsgOnceTest, TwoInstancesEndingAtOnceKeepBothTexts)
{
    const std::string path = StorePath().toStdString();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        QFile::remove(StorePath());
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        pid_t children[2];
        for (int i = 0; i < 2; ++i) {
            children[i] = ::fork();
            ASSERT_GE(children[i], 0);
            if (children[i] == 0) {
                ::close(go[1]);
                TShowOnceStore store(path);
                store.Load();
                store.Add(QStringLiteral("text of instance %1").arg(i));
                SetAtomicSaveProbe([](AtomicSaveStage stage) {
                    if (stage == AtomicSaveStage::Named)
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                });
                char c;
                const bool started = ::read(go[0], &c, 1) == 1;
                int rc = started ? 0 : 2;
                try {
                    store.Save();
                } catch (...) {
                    rc = 1;
                }
                ::_exit(rc);
            }
        }
        ::close(go[0]);
        ASSERT_EQ(::write(go[1], "gg", 2), 2); // both at once
        ::close(go[1]);
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const QStringList lines = StoreLines();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.front(), Title);
        EXPECT_TRUE(lines.contains("text of instance 0")) << lines.join(" | ").toStdString();
        EXPECT_TRUE(lines.contains("text of instance 1")) << lines.join(" | ").toStdString();
        EXPECT_EQ(lines.size(), 3);
        if (HasFailure())
            break;
    }
}
