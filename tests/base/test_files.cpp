#include "base/AtomicSave.h"
#include "base/Color.h"
#include "base/Errors.h"
#include "base/TextCodec.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
