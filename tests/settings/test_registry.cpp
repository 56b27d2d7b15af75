// The settings store as the program opens it (registry.conf in the
// configuration folder): the copies of it that runs killed while writing it
// left are removed when it is opened, and nothing else is.
#include "settings/PRegistry.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace bsv;
namespace fs = std::filesystem;

namespace {

bool IsRename(std::uint64_t nr)
{
#ifdef SYS_rename
    if (nr == SYS_rename)
        return true;
#endif
    return nr == SYS_renameat || nr == SYS_renameat2;
}

// Writes a value to the store in a child process and kills it (SIGKILL) the
// moment it enters the rename that would put Qt's finished temporary over
// the store: what a kill between Qt's link and its rename leaves. The child
// runs under ptrace so that the kill falls exactly there.
void KillAWriteBeforeItsRename()
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(2); // a stop nobody traces would never be reported
        ::raise(SIGSTOP);
        TPRegistry reg;
        reg.OpenKey(QStringLiteral("\\Software\\Test"), true);
        reg.WriteString(QStringLiteral("Value"), QStringLiteral("lost with the kill"));
        reg.Flush();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the system refused to trace the writing process";
    ASSERT_EQ(::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL), 0);
    for (;;) {
        ASSERT_EQ(::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr), 0);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSTOPPED(status)) << "the write ended without a rename";
        if (WSTOPSIG(status) != (SIGTRAP | 0x80))
            continue;
        __ptrace_syscall_info info{};
        ASSERT_GT(::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info), 0);
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY && IsRename(info.entry.nr))
            break;
    }
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}

std::set<std::string> FilesIn(const fs::path &dir)
{
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

void SetAge(const fs::path &file, int seconds)
{
    const timespec when[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), when, AT_SYMLINK_NOFOLLOW), 0) << file;
}

std::string Contents(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A six-letter name a user could give a copy: a word in small letters, in
// capitals, or with a capital first.
bool SpeltAsAWord(const std::string &letters)
{
    static const std::regex word("[a-z]{6}|[A-Z]{6}|[A-Z][a-z]{5}");
    return std::regex_match(letters, word);
}

class StoreLeftovers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toLocal8Bit());
        TPRegistry::SetStoreFile(QString()); // the store in the configuration folder
        folder = fs::path(home.path().toStdString()) / "config" / "brisavant";
        fs::create_directories(folder);
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", oldConfig); }

    // Writes the store, then kills a second write between link and rename
    // until the copy it leaves has a name no user would give it (Qt draws
    // the letters at random). Returns the names of the copies left, aged an
    // hour and a minute.
    std::vector<std::string> LeaveCopies(const fs::path &storeFolder, const std::string &storeName)
    {
        std::vector<std::string> left;
        for (int round = 0; round < 10; ++round) {
            std::set<std::string> before = FilesIn(storeFolder);
            KillAWriteBeforeItsRename();
            for (const std::string &name : FilesIn(storeFolder))
                if (!before.count(name) && name != storeName + ".lock") {
                    left.push_back(name);
                    SetAge(storeFolder / name, 3660);
                }
            if (HasFailure() || (!left.empty() && !SpeltAsAWord(left.back().substr(storeName.size() + 1))))
                break;
        }
        return left;
    }

    QTemporaryDir home;
    QByteArray oldConfig;
    fs::path folder;
};

// The copy a killed write left goes at the next open, in the store's folder
// or, for a store that is a symbolic link, beside the file the link names
// (where Qt writes); the store keeps what it held before the killed write.
TEST_F(StoreLeftovers, ACopyAKilledWriteLeftIsRemovedWhenTheStoreIsOpened)
{
    const fs::path elsewhere = fs::path(home.path().toStdString()) / "elsewhere";
    fs::create_directories(elsewhere);
    struct Case {
        const char *name;
        bool linked;
    };
    for (const Case c : {Case{"plain store", false}, Case{"store reached by a symbolic link", true}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::remove_all(elsewhere);
        fs::create_directories(elsewhere);
        if (c.linked)
            fs::create_symlink(elsewhere / "real.conf", folder / "registry.conf");
        const fs::path written = c.linked ? elsewhere : folder;
        const std::string storeName = c.linked ? "real.conf" : "registry.conf";
        {
            TPRegistry reg;
            reg.OpenKey(QStringLiteral("\\Software\\Test"), true);
            reg.WriteString(QStringLiteral("Value"), QStringLiteral("kept"));
            reg.Flush();
        }
        const std::string kept = Contents(written / storeName);

        const std::vector<std::string> left = LeaveCopies(written, storeName);
        ASSERT_FALSE(left.empty());
        ASSERT_NE(Contents(written / left.back()).find("lost with the kill"), std::string::npos)
            << "not the killed write's copy: " << left.back();

        TPRegistry reg; // the next run opens the store
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Test"), false));
        EXPECT_EQ(reg.ReadString(QStringLiteral("Value")), QStringLiteral("kept"));
        EXPECT_EQ(Contents(written / storeName), kept);
        const std::set<std::string> now = FilesIn(written);
        for (const std::string &name : left) {
            const bool word = SpeltAsAWord(name.substr(storeName.size() + 1));
            EXPECT_EQ(now.count(name), word ? 1u : 0u) << name;
        }
    }
}

// Files beside the store that only look like such copies survive the open,
// however old: other name forms, what is no plain file, a second name of
// another file, a copy still being written (new), one held locked, and one
// of another user.
TEST_F(StoreLeftovers, FilesThatOnlyLookLikeLeftoversSurvive)
{
    {
        TPRegistry reg;
        reg.OpenKey(QStringLiteral("\\Software\\Test"), true);
        reg.WriteString(QStringLiteral("Value"), QStringLiteral("kept"));
        reg.Flush();
    }
    auto plain = [&](const std::string &name, int age) {
        std::ofstream(folder / name, std::ios::binary) << "user's " << name;
        SetAge(folder / name, age);
    };
    const int old = 2 * 3600;
    // Name forms Qt never gives its temporaries of registry.conf, or words.
    for (const char *name : {"registry.conf.AbCdE", "registry.conf.AbCdEfG", "registry.conf.AbC3Ef",
                             "registry.conf.Ab_dEf", "registry.conf-AbCdEf", ".registry.conf.AbCdEf",
                             "registry.confAbCdEf", "Registry.conf.AbCdEf", "registry.conf.AbCdEf.bak",
                             "registry.conf.bad", "registry.conf.backup", "registry.conf.BACKUP",
                             "registry.conf.Backup"})
        plain(name, old);
    // Right form, but no plain file of its own.
    fs::create_directory(folder / "registry.conf.DiReCt");
    SetAge(folder / "registry.conf.DiReCt", old);
    plain("target.txt", old);
    fs::create_symlink("target.txt", folder / "registry.conf.SyMlNk");
    SetAge(folder / "registry.conf.SyMlNk", old);
    ASSERT_EQ(::mkfifo((folder / "registry.conf.FiFoPi").c_str(), 0600), 0);
    SetAge(folder / "registry.conf.FiFoPi", old);
    plain("notes.txt", old);
    fs::create_hard_link(folder / "notes.txt", folder / "registry.conf.HaRdLk");
    // Right form and a plain file, but in use: changed 50 minutes ago, or
    // held locked.
    plain("registry.conf.NeWeRr", 50 * 60);
    plain("registry.conf.LoCkEd", old);
    const int held = ::open((folder / "registry.conf.LoCkEd").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Another user's (the tests run as root in CI; elsewhere no file can be
    // given away, and the case is not made).
    plain("registry.conf.OtHeRs", old);
    if (::chown((folder / "registry.conf.OtHeRs").c_str(), 65534, 65534) != 0)
        fs::remove(folder / "registry.conf.OtHeRs");
    // And one real leftover of Qt's form among them, which goes.
    plain("registry.conf.QtLeFt", old);

    std::set<std::string> expected = FilesIn(folder);
    expected.erase("registry.conf.QtLeFt");
    {
        TPRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Test"), false));
        EXPECT_EQ(reg.ReadString(QStringLiteral("Value")), QStringLiteral("kept"));
    }
    ::close(held);
    EXPECT_EQ(FilesIn(folder), expected);
    for (const std::string &name : expected) {
        if (!fs::is_regular_file(fs::symlink_status(folder / name)) || name == "registry.conf")
            continue;
        const std::string wrote = name == "registry.conf.HaRdLk" ? "notes.txt" : name;
        EXPECT_EQ(Contents(folder / name), "user's " + wrote) << name;
    }
}

} // namespace
