// The program ended by the system (SIGTERM at a shutdown or logout, SIGHUP,
// SIGINT) writes what its own Close writes: the window settings, the INI
// keys, "LOPS.LST" and the show-once list. The program runs as a child
// (program_driver.cpp), with configuration and data folders of its own.
#include "StopProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <sys/prctl.h>

namespace {

// Files by their path in the run's home, and their bytes.
using Files = std::map<std::string, std::string>;

// One run of the program with its own folders.
struct ProgramRun {
    QTemporaryDir home;
    QProcess p;

    // prepare puts files in the run's folders before the program starts.
    explicit ProgramRun(const QStringList &args, const std::function<void(const QDir &home)> &prepare = nullptr)
    {
        if (prepare)
            prepare(QDir(home.path()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_RUNTIME_DIR", home.path());
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        p.start(QStringLiteral(BSV_PROGRAM_DRIVER), args);
    }
    ~ProgramRun() { bsv::test::StopProcess(p, 2000); }

    // Waits for "ready" on the program's output.
    bool Ready()
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000 && p.state() != QProcess::NotRunning) {
            if (p.canReadLine() && p.readLine().startsWith("ready"))
                return true;
            p.waitForReadyRead(100);
        }
        return false;
    }
    // Only to the program: once it has ended, its id is 0, which would be
    // this process's whole group.
    void Send(int sig)
    {
        const pid_t pid = pid_t(p.processId());
        ASSERT_GT(pid, 0) << "the program has ended";
        ::kill(pid, sig);
    }
    bool Ended(int ms) { return p.waitForFinished(ms); }
    QString Errors() { return QString::fromLocal8Bit(p.readAllStandardError()); }

    // Every file the run left in its folders, by its path there, and its bytes.
    Files Written() const
    {
        Files files;
        for (const char *folder : {"config", "data"}) {
            QDirIterator it(home.filePath(folder), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                if (f.open(QIODevice::ReadOnly))
                    files[QDir(home.path()).relativeFilePath(f.fileName()).toStdString()] = f.readAll().toStdString();
            }
        }
        return files;
    }
};

std::vector<std::string> Names(const Files &files)
{
    std::vector<std::string> names;
    for (const auto &f : files)
        names.push_back(f.first);
    return names;
}

// What the program writes when its own Close ends it.
const Files &ClosedFiles()
{
    static const Files files = [] {
        ProgramRun run({"close"});
        EXPECT_TRUE(run.Ended(60000)) << "the program did not end on its Close";
        EXPECT_EQ(run.p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.p.exitCode(), 0) << run.Errors().toStdString();
        return run.Written();
    }();
    return files;
}

} // namespace

// Each signal, at rest or with a question open, before the message loop or
// as a logout sends them (SIGTERM and SIGHUP at once): the program ends
// within seconds and has written every file its Close writes, byte for byte.
TEST(EndSignals, TheProgramEndsAsItsCloseEndsIt)
{
    const Files &closed = ClosedFiles();
    for (const char *file : {"config/brisavant/registry.conf", "config/brisavant/BSV32.INI",
                             "data/brisavant/LOPS.LST", "data/brisavant/DontShow.msg"})
        ASSERT_TRUE(closed.count(file)) << file << " is not written by a Close";
    ASSERT_EQ(closed.at("data/brisavant/LOPS.LST").size(), 419); // the LOP saved

    const struct Case {
        const char *what;
        const char *then; // the driver's scenario
        std::vector<int> sent; // in this order, at once
    } cases[] = {
        {"SIGTERM", "wait", {SIGTERM}},
        {"SIGHUP", "wait", {SIGHUP}},
        {"SIGINT", "wait", {SIGINT}},
        {"SIGTERM with the question of Delete all LOPs open", "question", {SIGTERM}},
        {"SIGTERM and SIGHUP at once", "wait", {SIGTERM, SIGHUP}},
        {"SIGTERM before the message loop runs", "early", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run({c.then});
        if (!c.sent.empty()) {
            ASSERT_TRUE(run.Ready()) << run.Errors().toStdString();
            for (int sig : c.sent)
                run.Send(sig);
        }
        ASSERT_TRUE(run.Ended(10000)) << "the program did not end";
        EXPECT_EQ(run.p.exitStatus(), QProcess::NormalExit);
        // 128 + the signal that ended it (of two pending at once, the
        // system hands over the lower number first).
        const std::vector<int> ending = c.sent.empty() ? std::vector<int>{SIGTERM} : c.sent;
        EXPECT_NE(std::find(ending.begin(), ending.end(), run.p.exitCode() - 128), ending.end())
            << run.p.exitCode() << "\n" << run.Errors().toStdString();
        const Files files = run.Written();
        EXPECT_EQ(Names(files), Names(closed));
        for (const auto &[name, bytes] : closed)
            EXPECT_EQ(files.count(name) ? files.at(name) : "(missing)", bytes) << name;
    }
}

// A desktop changed and never saved when the system ends the program: no
// question holds the end up (also when its box is already open, after the
// start window's Close), the desktop's own file is left as the user last
// saved it, and the changes are kept in a new desktop file beside it.
TEST(EndSignals, AChangedDesktopIsKeptBesideItsFile)
{
    const Files &closed = ClosedFiles();
    const std::string own = "data/brisavant/charts/world.bsv", kept = "data/brisavant/charts/world.unsaved.bsv";
    ASSERT_TRUE(closed.count(own)); // a first run opens the world's desktop
    for (const char *then : {"wait", "closing"}) {
        SCOPED_TRACE(then);
        ProgramRun run({then, "desktop"});
        ASSERT_TRUE(run.Ready()) << run.Errors().toStdString();
        run.Send(SIGTERM);
        ASSERT_TRUE(run.Ended(10000)) << "the program did not end";
        const QString errors = run.Errors();
        EXPECT_EQ(run.p.exitCode(), 128 + SIGTERM) << errors.toStdString();
        Files files = run.Written();
        ASSERT_TRUE(files.count(kept)) << errors.toStdString();
        EXPECT_EQ(files.at(own), closed.at(own));
        const QString told = "the desktop's changes that were not saved are kept in " +
                             run.home.filePath(QString::fromStdString(kept));
        EXPECT_TRUE(errors.contains(told)) << errors.toStdString();
        // The route drawn, from 1 N 2 W to 3 N 4 W, is in the copy.
        EXPECT_NE(files.at(kept).find("O;Route;Route1\n"), std::string::npos) << files.at(kept);
        EXPECT_NE(files.at(kept).find("P;   1.00000;   2.00000;\nP;   3.00000;   4.00000;"), std::string::npos);
        files.erase(kept);
        EXPECT_EQ(Names(files), Names(closed));
        EXPECT_EQ(files.at("data/brisavant/LOPS.LST"), closed.at("data/brisavant/LOPS.LST"));
    }
}

// A shut-down that hangs (here in a handler of aboutToQuit) can still be
// ended: the second SIGTERM has its default action.
TEST(EndSignals, ASecondSignalEndsAStuckEnd)
{
    ProgramRun run({"stuck"});
    ASSERT_TRUE(run.Ready()) << run.Errors().toStdString();
    run.Send(SIGTERM);
    EXPECT_FALSE(run.Ended(500)); // stuck
    run.Send(SIGTERM);
    ASSERT_TRUE(run.Ended(5000));
    EXPECT_EQ(run.p.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(run.p.exitCode(), SIGTERM);
}

// A signal while a box raised as the windows are made is open (LOPS.LST of
// 21 LOPs: the 21st is kept aside and a warning says so), before the
// message loop has ever run: the program ends within seconds, and every
// file is as when the user answers the box and presses Close.
TEST(EndSignals, ASignalWhileAStartUpBoxIsOpenEndsAsClose)
{
    const std::string lops = "data/brisavant/LOPS.LST";
    const std::string record = ClosedFiles().at(lops); // one LOP as the program writes it
    std::string many;
    for (int i = 0; i < 21; ++i)
        many += record;
    const auto prepare = [&](const QDir &home) {
        ASSERT_TRUE(home.mkpath("data/brisavant"));
        QFile f(home.filePath(QString::fromStdString(lops)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(many.data(), qint64(many.size())), qint64(many.size()));
    };
    Files closed;
    {
        ProgramRun run({"boxclose"}, prepare);
        ASSERT_TRUE(run.Ended(60000)) << "the program did not end on its Close";
        ASSERT_EQ(run.p.exitCode(), 0) << run.Errors().toStdString();
        closed = run.Written();
    }
    // The box was there: its LOP is kept aside, the table of 20 stored.
    ASSERT_EQ(closed[lops], many.substr(0, 20 * record.size()));
    ASSERT_EQ(closed[lops + ".bad"], record);

    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        ProgramRun run({"boxwait"}, prepare);
        ASSERT_TRUE(run.Ready()) << run.Errors().toStdString();
        run.Send(sig);
        ASSERT_TRUE(run.Ended(10000)) << "the program did not end";
        EXPECT_EQ(run.p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.p.exitCode(), 128 + sig) << run.Errors().toStdString();
        const Files files = run.Written();
        EXPECT_EQ(Names(files), Names(closed));
        for (const auto &[name, bytes] : closed)
            EXPECT_EQ(files.count(name) ? files.at(name) : "(missing)", bytes) << name;
    }
}
