#include "base/AtomicSave.h"
#include "base/Color.h"
#include "base/Errors.h"
#include "base/TextCodec.h"
#include "NoFileOverride.h"
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace bsv;
namespace fs = std::filesystem;

TEST(TextCodec, ReadsUtf8OrWindows1252)
{
    // "Baía" + degree sign in Windows-1252, with the euro sign from 0x80.
    std::string cp = "Ba\xED" "a 12\xB0 \x80";
    EXPECT_EQ(DecodeFileText(cp), "Baía 12° €");
    // Valid UTF-8 is taken as it stands.
    EXPECT_EQ(DecodeFileText("Baía 12°"), "Baía 12°");
}

// A leading byte-order mark is no text, whichever decoding follows; one
// further in is left alone.
TEST(TextCodec, SkipsALeadingByteOrderMark)
{
    const std::string bom = "\xEF\xBB\xBF";
    EXPECT_EQ(DecodeFileText(bom + "O;Chart;ba\xC3\xAD" "a.cht"), "O;Chart;baía.cht");
    EXPECT_EQ(DecodeFileText(bom + "Ba\xED" "a"), "Baía"); // the rest in Windows-1252
    EXPECT_EQ(DecodeFileText(bom), "");
    EXPECT_EQ(DecodeFileText("a" + bom), "a" + bom);
    EXPECT_EQ(DecodeFileText("\xEF\xBB" "x"), "ï»x"); // no whole mark: Windows-1252 text

    const fs::path file = fs::temp_directory_path() / ("bsv_bom_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(file, std::ios::binary) << bom << "[Cache]\r\nPath=x\r\n";
    const auto lines = ReadTextFileLines(file.string());
    fs::remove(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[Cache]");
}

TEST(TextCodec, WritesWindows1252WhenEverythingFits)
{
    EXPECT_EQ(EncodeFileText("12° €"), "12\xB0 \x80");
    // A character outside Windows-1252 makes the whole file UTF-8.
    EXPECT_EQ(EncodeFileText("12° Ω"), "12° Ω");
    // "Ã©" in Windows-1252 is C3 A9, which reads as UTF-8 "é": such text is
    // written in UTF-8 and reads back as it was.
    // Text that begins with U+FEFF keeps it past the reader's byte-order mark.
    for (const char *text : {"CÃ©u", "SÃºmula 1Âª", "Baía", "\xEF\xBB\xBF;first cell", "ï»¿®"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DecodeFileText(EncodeFileText(text)), text);
    }
    EXPECT_EQ(EncodeFileText("Baía"), "Ba\xED" "a");
}

TEST(TextCodec, LinesAndCharacterLimits)
{
    auto lines = SplitLines("a\r\nb\n\nc");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "a");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "c");
    EXPECT_EQ(SplitLines("a\n").size(), 1u);
    EXPECT_EQ(Utf8Length("Baía"), 4u);
    EXPECT_EQ(Utf8Left("Baía!", 3), "Baí");
    EXPECT_EQ(Utf8CutBytes("Baía", 3), "Ba"); // never splits the two bytes of í
    EXPECT_TRUE(SameTextAscii("Route", "ROUTE"));
}

TEST(Color, HexText)
{
    EXPECT_EQ(ColorToHex(clOlive), "$00008080");
    EXPECT_EQ(ColorToHex(-1), "$FFFFFFFF");
    EXPECT_EQ(HexToColor("$00FF0000").value(), clBlue);
    EXPECT_EQ(HexToColor("$FFFFFFFF").value(), -1);
    EXPECT_FALSE(HexToColor("$zz").has_value());
    EXPECT_EQ(RGB(255, 0, 0), clRed);
}

class AtomicSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("bsv_atomic_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_F(AtomicSaveTest, ReplacesWholeFileAndLeavesNoTemporary)
{
    std::string path = (dir / "LOPS.LST").string();
    AtomicSave(path, "old contents");
    AtomicSaveText(path, "new 12°");
    EXPECT_EQ(ReadFileBytes(path), "new 12\xB0");
    int files = 0;
    for (auto &e : fs::directory_iterator(dir))
        (void)e, ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(AtomicSaveTest, FailureKeepsOldFileAndThrows)
{
    std::string path = (dir / "desk.bsv").string();
    AtomicSave(path, "precious");
    // A target that is a directory cannot be replaced by rename.
    std::string dirTarget = (dir / "sub").string();
    fs::create_directories(dirTarget + "/x");
    EXPECT_THROW(AtomicSave(dirTarget, "data"), InOutError);
    // A folder we cannot write to (meaningful for non-root users only).
    if (::geteuid() != 0) {
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW(AtomicSave(path, "lost?"), InOutError);
        fs::permissions(dir, fs::perms::owner_all);
    }
    EXPECT_EQ(ReadFileBytes(path), "precious");
    EXPECT_THROW(AtomicSave((dir / "missing" / "f").string(), "x"), InOutError);
    EXPECT_THROW(ReadFileBytes((dir / "nope").string()), InOutError);
}

namespace {

std::set<std::string> FilesIn(const fs::path &dir)
{
    std::set<std::string> names;
    for (auto &e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

int g_toParent = -1;
AtomicSaveStage g_stopAt = AtomicSaveStage::Writing;

// Tells the parent that the save reached the stage, then waits to be killed.
void StopHere(AtomicSaveStage stage)
{
    if (stage != g_stopAt)
        return;
    [[maybe_unused]] auto n = ::write(g_toParent, "x", 1);
    for (;;)
        ::pause();
}

// Dates a file two hours back, as a temporary left long ago.
void MakeOld(const std::string &file)
{
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 2 * 60 * 60;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << file;
}

} // namespace

namespace {

// The folders looked at when a save's temporary has its name, and the
// temporaries found there, as "<folder>/<name>".
std::vector<fs::path> g_lookIn;
std::vector<std::string> g_temporaries;

void NoteTemporaries(AtomicSaveStage stage)
{
    if (stage != AtomicSaveStage::Named)
        return;
    for (const fs::path &folder : g_lookIn)
        for (auto &e : fs::directory_iterator(folder))
            if (e.path().filename().string().find(".brisavant-save-") != std::string::npos)
                g_temporaries.push_back(folder.filename().string() + "/" + e.path().filename().string());
}

} // namespace

// In every way of saving, the temporary is written in the folder of the
// file a link leads to and renamed over that file: the links stay links,
// and neither folder keeps anything of the save.
TEST_F(AtomicSaveTest, SymbolicLinksAreFollowedToTheFileTheyName)
{
    const fs::path real = dir / "data" / "desk.bsv";
    fs::create_directories(real.parent_path());
    AtomicSave(real.string(), "old");
    // A relative link to a link to the file.
    fs::create_symlink("data/desk.bsv", dir / "inner");
    fs::create_symlink(dir / "inner", dir / "outer");
    const struct Way {
        const char *name;
        bool unnamed, streamed;
    } ways[] = {{"unnamed temporary", true, false}, {"named temporary", false, false}, {"in pieces", true, true}};
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        const std::string bytes = std::string("new, ") + way.name;
        SetAtomicSaveUnnamedAllowed(way.unnamed);
        g_lookIn = {dir, real.parent_path()};
        g_temporaries.clear();
        SetAtomicSaveProbe(NoteTemporaries);
        if (way.streamed) {
            AtomicSaveFile file((dir / "outer").string());
            file.Write(bytes.substr(0, 4));
            file.Write(bytes.substr(4));
            file.Commit();
        } else {
            AtomicSave((dir / "outer").string(), bytes);
        }
        SetAtomicSaveProbe(nullptr);
        SetAtomicSaveUnnamedAllowed(true);
        ASSERT_EQ(g_temporaries.size(), 1u);
        EXPECT_EQ(g_temporaries[0].substr(0, 30), "data/.desk.bsv.brisavant-save-");
        EXPECT_TRUE(fs::is_symlink(dir / "outer"));
        EXPECT_EQ(fs::read_symlink(dir / "outer"), dir / "inner");
        EXPECT_TRUE(fs::is_symlink(dir / "inner"));
        EXPECT_EQ(fs::read_symlink(dir / "inner"), "data/desk.bsv");
        EXPECT_EQ(ReadFileBytes(real.string()), bytes);
        EXPECT_EQ(FilesIn(real.parent_path()), std::set<std::string>{"desk.bsv"});
        EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"data", "inner", "outer"}));
    }

    // A link to a file not made yet makes it.
    fs::create_symlink("data/later.bsv", dir / "later");
    AtomicSave((dir / "later").string(), "made");
    EXPECT_EQ(ReadFileBytes((dir / "data" / "later.bsv").string()), "made");
    EXPECT_TRUE(fs::is_symlink(dir / "later"));

    // A loop of links is refused and changes nothing.
    fs::create_symlink("loop2", dir / "loop1");
    fs::create_symlink("loop1", dir / "loop2");
    EXPECT_THROW(AtomicSave((dir / "loop1").string(), "x"), InOutError);
    EXPECT_TRUE(fs::is_symlink(dir / "loop1"));
}

// A save killed with SIGKILL while it writes (or once the temporary has its
// name) leaves the old file whole, and nothing of it stays once the file is
// saved again.
TEST_F(AtomicSaveTest, KilledSaveLeavesTheOldFileAndNoDebris)
{
    struct Case {
        const char *name;
        bool unnamed;
        AtomicSaveStage stage;
        bool streamed = false; // written in pieces (AtomicSaveFile), as a download is
    };
    const Case cases[] = {{"unnamed, writing", true, AtomicSaveStage::Writing},
                          {"unnamed, named for the rename", true, AtomicSaveStage::Named},
                          {"named, writing", false, AtomicSaveStage::Writing},
                          {"streamed, writing", true, AtomicSaveStage::Writing, true},
                          {"streamed, named for the rename", true, AtomicSaveStage::Named, true}};
    const std::string path = (dir / "LOPS.LST").string();
    const std::string big(1 << 20, 'n');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AtomicSave(path, "old contents");
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            g_toParent = fds[1];
            g_stopAt = c.stage;
            SetAtomicSaveUnnamedAllowed(c.unnamed);
            SetAtomicSaveProbe(StopHere);
            try {
                if (c.streamed) {
                    AtomicSaveFile file(path);
                    file.Write(big);
                    file.Commit();
                } else {
                    AtomicSave(path, big);
                }
            } catch (...) {
            }
            ::_exit(3); // the probe never returns: reaching here is a failure
        }
        ::close(fds[1]);
        char got = 0;
        ASSERT_EQ(::read(fds[0], &got, 1), 1);
        ::close(fds[0]);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        EXPECT_EQ(ReadFileBytes(path), "old contents");
        if (c.unnamed && c.stage == AtomicSaveStage::Writing) {
            EXPECT_EQ(FilesIn(dir), std::set<std::string>{"LOPS.LST"}); // nothing had a name yet
            continue;
        }
        std::set<std::string> left = FilesIn(dir);
        left.erase("LOPS.LST");
        ASSERT_EQ(left.size(), 1u); // the killed save's temporary
        const std::string debris = (dir / *left.begin()).string();
        EXPECT_EQ(debris.find(path), std::string::npos) << "a name a user could give the file: " << debris;

        SetAtomicSaveUnnamedAllowed(c.unnamed);
        // Still new, it could be a running save's: it stays.
        AtomicSave(path, "next");
        EXPECT_EQ(ReadFileBytes(path), "next");
        EXPECT_TRUE(fs::exists(debris));
        // Old, but held locked by a save: it stays.
        MakeOld(debris);
        const int held = ::open(debris.c_str(), O_RDONLY);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        AtomicSave(path, "again");
        EXPECT_TRUE(fs::exists(debris));
        ::close(held);
        // Old and held by nobody: the next save removes it.
        AtomicSave(path, "last");
        SetAtomicSaveUnnamedAllowed(true);
        EXPECT_EQ(ReadFileBytes(path), "last");
        EXPECT_EQ(FilesIn(dir), std::set<std::string>{"LOPS.LST"});
    }
}

// Files of the user's whose names look like temporaries survive a save in
// both ways of saving, however old and unlocked they are: names the user
// chose beside the target, one that is a second name (hard link) of another
// file, one another program holds open, and names in the save's own form
// that a save cannot have made.
TEST_F(AtomicSaveTest, FilesThatOnlyLookLikeTemporariesSurvive)
{
    const std::string path = (dir / "trip.bsv").string();
    const std::vector<std::string> lookAlikes = {
        "trip.bsv.tmpbackup", "trip.bsv.tmp2024v1", "trip.bsv.tmpAbC123", "trip.bsv.tmp", "trip.bsv.tmpopened",
        ".trip.bsv.brisavant-save-backup", ".trip.bsv.brisavant-save-ABCDEFGHIJKLM"};
    const std::string linked = ".trip.bsv.brisavant-save-ABCDEFGHIJKL"; // a second name of notes.txt
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporaries" : "named temporaries");
        std::set<std::string> expected = {"trip.bsv", "notes.txt", linked};
        for (const std::string &name : lookAlikes) {
            std::ofstream((dir / name).string(), std::ios::binary) << "user's " << name;
            MakeOld((dir / name).string());
            expected.insert(name);
        }
        std::ofstream((dir / "notes.txt").string(), std::ios::binary) << "notes";
        fs::remove(dir / linked);
        fs::create_hard_link(dir / "notes.txt", dir / linked);
        MakeOld((dir / linked).string());
        const int heldOpen = ::open((dir / "trip.bsv.tmpopened").c_str(), O_RDONLY);
        ASSERT_GE(heldOpen, 0);

        SetAtomicSaveUnnamedAllowed(unnamed);
        AtomicSave(path, "first");
        AtomicSave(path, "second");
        SetAtomicSaveUnnamedAllowed(true);
        ::close(heldOpen);
        EXPECT_EQ(ReadFileBytes(path), "second");
        EXPECT_EQ(FilesIn(dir), expected);
        for (const std::string &name : lookAlikes)
            EXPECT_EQ(ReadFileBytes((dir / name).string()), "user's " + name);
        EXPECT_EQ(ReadFileBytes((dir / linked).string()), "notes");
    }
}

// Where there are no unnamed temporaries (network and FAT file systems),
// saves of one file from two programs at once all succeed: one program's
// clean-up never takes the other's temporary.
TEST_F(AtomicSaveTest, TwoProgramsSavingOneFileWithNamedTemporariesAllSucceed)
{
    const std::string path = (dir / "LOPS.LST").string();
    const std::string contents[2] = {std::string(3000, 'a'), std::string(5000, 'b')};
    AtomicSave(path, "start");
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
        children[i] = ::fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0) {
            SetAtomicSaveUnnamedAllowed(false);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            int failed = 0;
            for (int n = 0; n < 20000 && std::chrono::steady_clock::now() < end; ++n) {
                try {
                    AtomicSave(path, contents[i]);
                } catch (const std::exception &e) {
                    if (failed++ == 0)
                        std::fprintf(stderr, "save failed: %s\n", e.what());
                }
            }
            ::_exit(failed == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
    }
    const std::string last = ReadFileBytes(path);
    EXPECT_TRUE(last == contents[0] || last == contents[1]);
    EXPECT_EQ(FilesIn(dir), std::set<std::string>{"LOPS.LST"});
}

// A file the user may not write is not replaced, though the folder allows
// the rename, in both ways of saving and through a symbolic link; a file
// the user may write and a new file are saved as ever.
TEST_F(AtomicSaveTest, AFileTheUserMayNotWriteIsNotReplaced)
{
    const std::string path = (dir / "desk.bsv").string();
    AtomicSave(path, "precious");
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_symlink("desk.bsv", dir / "link.bsv");
    bsv::test::NoFileOverride asUser;
    if (!asUser.Works())
        GTEST_SKIP() << "this system lets the tests write a read-only file";
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporaries" : "named temporaries");
        SetAtomicSaveUnnamedAllowed(unnamed);
        for (const std::string &name : {path, (dir / "link.bsv").string()}) {
            try {
                AtomicSave(name, "replaced");
                ADD_FAILURE() << name << " was replaced";
            } catch (const InOutError &e) {
                EXPECT_EQ(std::string(e.what()), "Cannot write " + name + ": Permission denied");
            }
        }
        SetAtomicSaveUnnamedAllowed(true);
        EXPECT_EQ(ReadFileBytes(path), "precious");
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"desk.bsv", "link.bsv"}));
    }
    AtomicSave((dir / "new.bsv").string(), "new");
    EXPECT_EQ(ReadFileBytes((dir / "new.bsv").string()), "new");
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    AtomicSave((dir / "link.bsv").string(), "mine again");
    EXPECT_EQ(ReadFileBytes(path), "mine again");
}

// A copy kept aside takes the first name nothing holds and never writes
// over what is there: an earlier copy, a folder, a link (not followed, so
// the file it names is not made either). A folder the user may not write
// fails it, and nothing is left.
TEST_F(AtomicSaveTest, SaveAsideReplacesNothing)
{
    const std::string path = (dir / "LOPS.LST").string();
    auto at = [&](const char *name) { return (dir / name).string(); };
    EXPECT_EQ(SaveAside(path, "first"), at("LOPS.LST.bad"));
    EXPECT_EQ(SaveAside(path, "second"), at("LOPS.LST.bad2"));
    fs::create_directory(dir / "LOPS.LST.bad3");
    fs::create_symlink(dir / "linked", dir / "LOPS.LST.bad4");
    EXPECT_EQ(SaveAside(path, "third"), at("LOPS.LST.bad5"));
    EXPECT_EQ(ReadFileBytes(at("LOPS.LST.bad")), "first");
    EXPECT_EQ(ReadFileBytes(at("LOPS.LST.bad2")), "second");
    EXPECT_EQ(ReadFileBytes(at("LOPS.LST.bad5")), "third");
    EXPECT_TRUE(fs::is_directory(dir / "LOPS.LST.bad3"));
    EXPECT_TRUE(fs::is_symlink(dir / "LOPS.LST.bad4"));
    EXPECT_FALSE(fs::exists(dir / "linked"));

    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    bsv::test::NoFileOverride asUser;
    if (!asUser.Works())
        GTEST_SKIP() << "this system lets the tests write a read-only folder";
    try {
        SaveAside(path, "fourth");
        ADD_FAILURE() << "kept aside in a read-only folder";
    } catch (const InOutError &e) {
        EXPECT_EQ(std::string(e.what()), "Cannot write " + at("LOPS.LST.bad6") + ": Permission denied");
    }
    EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"LOPS.LST.bad", "LOPS.LST.bad2", "LOPS.LST.bad3",
                                                   "LOPS.LST.bad4", "LOPS.LST.bad5"}));
}

// Bytes that a copy kept aside already holds are not kept again: the copy
// that holds them (the first by number) is named, and nothing is made. A
// copy that holds fewer or more bytes, or other ones, or a link, is not
// that copy.
TEST_F(AtomicSaveTest, SaveAsideNamesTheCopyThatHoldsTheBytes)
{
    const std::string path = (dir / "LOPS.LST").string();
    auto at = [&](const char *name) { return (dir / name).string(); };
    std::string big(200 * 1024, 'x'); // more than one piece read at a time
    big[150 * 1024] = 'y';
    std::string bigger = big + "z", other = big;
    other.back() = 'w';
    EXPECT_EQ(SaveAside(path, "abc"), at("LOPS.LST.bad"));
    EXPECT_EQ(SaveAside(path, "ab"), at("LOPS.LST.bad2"));
    EXPECT_EQ(SaveAside(path, "abcd"), at("LOPS.LST.bad3"));
    std::ofstream(at("LOPS.LST.bad9"), std::ios::binary) << "numbered by hand";
    std::ofstream(at("LOPS.LST.bad10"), std::ios::binary) << "abc";
    std::ofstream(at("linked"), std::ios::binary) << "linked";
    fs::create_symlink(dir / "linked", dir / "LOPS.LST.bad4");
    EXPECT_EQ(SaveAside(path, big), at("LOPS.LST.bad5"));
    EXPECT_EQ(SaveAside(path, bigger), at("LOPS.LST.bad6"));
    EXPECT_EQ(SaveAside(path, "linked"), at("LOPS.LST.bad7"));
    const std::set<std::string> made = FilesIn(dir);
    const struct {
        std::string bytes;
        const char *copy;
    } again[] = {{"abc", "LOPS.LST.bad"},   {"ab", "LOPS.LST.bad2"},
                 {"abcd", "LOPS.LST.bad3"}, {big, "LOPS.LST.bad5"},
                 {bigger, "LOPS.LST.bad6"}, {"linked", "LOPS.LST.bad7"},
                 {"numbered by hand", "LOPS.LST.bad9"}};
    for (const auto &a : again)
        EXPECT_EQ(SaveAside(path, a.bytes), at(a.copy)) << a.copy;
    EXPECT_EQ(FilesIn(dir), made);
    EXPECT_EQ(SaveAside(path, other), at("LOPS.LST.bad8"));
    EXPECT_EQ(ReadFileBytes(at("LOPS.LST.bad8")), other);
}

namespace {

// Makes the calling process see a file system that renames only by
// replacing (renameat2 fails with renameError) and, with linkError, one
// without hard links. False when the system refuses the filter.
bool PretendFileSystem(int renameError, int linkError)
{
    auto fail = [](int err) { return SECCOMP_RET_ERRNO | (std::uint32_t(err) & SECCOMP_RET_DATA); };
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, fail(renameError)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, linkError ? fail(linkError) : SECCOMP_RET_ALLOW),
#ifdef __NR_link
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_link, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, linkError ? fail(linkError) : SECCOMP_RET_ALLOW),
#endif
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace

// A file moved aside takes the first name nothing holds (an earlier copy,
// a folder, a link that names nothing) and replaces none of them, also
// where the file system cannot rename without replacing, with or without
// hard links. Each case moves in a process of its own that sees such a
// file system.
TEST_F(AtomicSaveTest, MoveAsideReplacesNothing)
{
    struct Case {
        const char *system;
        int renameError, linkError;
    };
    for (const Case c : {Case{"renames without replacing", 0, 0}, Case{"renames only by replacing", EINVAL, 0},
                         Case{"renames only by replacing and has no hard links", EINVAL, EPERM},
                         Case{"has no call to rename without replacing", ENOSYS, EPERM}}) {
        SCOPED_TRACE(c.system);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string path = (dir / "registry.conf").string();
        std::ofstream(path, std::ios::binary) << "damaged";
        std::ofstream(path + ".bad", std::ios::binary) << "earlier";
        fs::create_directory(path + ".bad2");
        fs::create_symlink(dir / "nothing", path + ".bad3");

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (c.renameError && !PretendFileSystem(c.renameError, c.linkError))
                ::_exit(3);
            try {
                ::_exit(MoveAside(path) == path + ".bad4" ? 0 : 1);
            } catch (const InOutError &) {
                ::_exit(2);
            }
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 3)
            GTEST_SKIP() << "this system refuses a filter of system calls";
        EXPECT_EQ(WEXITSTATUS(status), 0) << (WEXITSTATUS(status) == 2 ? "not moved" : "moved elsewhere");
        EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"registry.conf.bad", "registry.conf.bad2",
                                                       "registry.conf.bad3", "registry.conf.bad4"}));
        EXPECT_EQ(ReadFileBytes(path + ".bad"), "earlier");
        EXPECT_EQ(ReadFileBytes(path + ".bad4"), "damaged");
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(path + ".bad2")));
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path + ".bad3")));
        EXPECT_FALSE(fs::exists(dir / "nothing"));
    }
}
