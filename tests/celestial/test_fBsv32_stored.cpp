// "LOPS.LST" follows the table while the window is open: every command that
// changes the table stores it, so a program that is killed or whose session
// ends keeps the LOPs of the run. The file is read here by its layout, not
// by the program's reader.
#include "support_window.h"

#include "NoFileOverride.h"

#include "base/TextCodec.h"
#include "celestial/CelNavCalc.h"
#include "widgets/Command.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

#include <bit>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace bsv;
using namespace bsv::test;

namespace {

// A record of "LOPS.LST" as its layout has it: 419 bytes, the fields packed
// in order, numbers little-endian. The body name is a length byte and 15
// bytes at offset 1, the assumed latitude and longitude are doubles at 81
// and 89, the comments a length byte and 255 bytes at 137, the intercept a
// double at 403.
struct StoredLop {
    std::string name, comments;
    double lat = 0, lon = 0, intercept = 0;
};

constexpr std::size_t RecordBytes = 419;

double DoubleAt(const std::string &rec, std::size_t at)
{
    static_assert(std::endian::native == std::endian::little);
    double v = 0;
    std::memcpy(&v, rec.data() + at, sizeof v);
    return v;
}

std::string TextAt(const std::string &rec, std::size_t at)
{
    return rec.substr(at + 1, std::uint8_t(rec[at]));
}

std::string Bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The records on disk; a failure when the file is not whole records.
std::vector<StoredLop> OnDisk(const std::string &path)
{
    const std::string bytes = Bytes(path);
    EXPECT_EQ(bytes.size() % RecordBytes, 0u) << bytes.size() << " bytes";
    std::vector<StoredLop> lops;
    for (std::size_t at = 0; at + RecordBytes <= bytes.size(); at += RecordBytes) {
        const std::string rec = bytes.substr(at, RecordBytes);
        lops.push_back(
            {TextAt(rec, 1), TextAt(rec, 137), DoubleAt(rec, 81), DoubleAt(rec, 89), DoubleAt(rec, 403)});
    }
    return lops;
}

// The assumed positions of the records on disk, "lat/lon".
std::vector<std::string> PlacesOnDisk(const std::string &path)
{
    std::vector<std::string> places;
    for (const StoredLop &l : OnDisk(path))
        places.push_back(QStringLiteral("%1/%2").arg(l.lat).arg(l.lon).toStdString());
    return places;
}

// A LOP of Vega from the assumed position (apLat, apLon).
TRetaDeAltura ListLop(double apLat, double apLon)
{
    TRetaDeAltura r;
    r.Astro = "Vega";
    r.GMTDay = 2;
    r.GMTMonth = 3;
    r.GMTYear = 2001;
    r.APLat = apLat;
    r.APLon = apLon;
    return r;
}

// A LOP list file of the LOPs from the given assumed latitudes (longitude 20).
void WriteList(const QString &file, int from, int count)
{
    std::ofstream out(file.toStdString(), std::ios::binary | std::ios::trunc);
    out << LOPListHeader << "\n";
    for (int i = from; i < from + count; ++i)
        out << LOPToLine(ListLop(i, 20)) << "\n";
}

std::vector<std::string> ListPlaces(int from, int count)
{
    std::vector<std::string> places;
    for (int i = from; i < from + count; ++i)
        places.push_back(std::to_string(i) + "/20");
    return places;
}

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// Each command that changes the table, worked with the window's controls:
// the file holds the table as soon as the command is done, the window still
// open.
TEST_F(CelestialWindow, EveryChangeOfTheTableIsOnDiskAtOnce)
{
    const QString list = QDir(dir.path()).filePath("watch.bll");
    const QString longList = QDir(dir.path()).filePath("long.bll");
    WriteList(list, 10, 2);
    WriteList(longList, 0, 25);
    Open();
    const struct Step {
        const char *what;
        std::function<void()> work;
        std::vector<std::string> places; // of the records on disk, in order
        std::function<void(const std::vector<StoredLop> &)> check = nullptr;
    } steps[] = {
        {"Save LOP", [&] { SaveAriesLop(30, 60, 41); }, {"30/60"}},
        {"Save LOP twice more",
         [&] {
             SaveAriesLop(30, 20, 9);
             SaveAriesLop(25, 40, 27);
         },
         {"30/60", "30/20", "25/40"}},
        {"Delete selected LOP, #2",
         [&] {
             ShowPage(TFormBsv32::PageFix);
             SelectGridRow(2);
             prompts.expect(PromptKind::Question, Answer::Yes);
             Click(w->BLimpaRetaDeAltura);
         },
         {"30/60", "25/40"}},
        {"the LOP dialog's OK after an edit of the comments",
         [&] {
             ShowPage(TFormBsv32::PageFix);
             SelectGridRow(2);
             TDlgEditLOP::SetRunner([&](TDlgEditLOP &d) {
                 d.show();
                 Click(d.MmComments);
                 QTest::keyClicks(d.MmComments, "noon sight");
                 Click(d.BOK);
                 return d.result();
             });
             Click(w->BEditaLOP);
             TDlgEditLOP::SetRunner(nullptr);
         },
         {"30/60", "25/40"},
         [](const std::vector<StoredLop> &lops) {
             ASSERT_EQ(lops.size(), 2u);
             EXPECT_EQ(lops[1].comments, "noon sight");
             EXPECT_EQ(lops[1].name, "Aries *");
             EXPECT_EQ(lops[0].comments, "");
         }},
        {"Open LOP list, the current ones cleared",
         [&] {
             prompts.expectText(PromptKind::OpenFile, list).expect(PromptKind::Question, Answer::Yes);
             Click(w->BOpenLOPList);
         },
         ListPlaces(10, 2)},
        {"Open LOP list of 25, stopped at 20",
         [&] {
             prompts.expectText(PromptKind::OpenFile, longList).expect(PromptKind::Question, Answer::Yes);
             Mark();
             Click(w->BOpenLOPList);
             EXPECT_EQ(ErrorSinceMark(), "Too many LOPs. Max=20");
         },
         ListPlaces(0, 20)},
        {"Delete all LOPs",
         [&] {
             prompts.expect(PromptKind::Question, Answer::Yes);
             Click(w->BClearAllRetas);
         },
         {}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.work();
        EXPECT_TRUE(prompts.allAnswered());
        EXPECT_EQ(PlacesOnDisk(LopsPath()), s.places);
        EXPECT_EQ(int(s.places.size()), w->LopCount);
        if (s.check)
            s.check(OnDisk(LopsPath()));
    }
    EXPECT_TRUE(std::filesystem::exists(LopsPath()));
}

// A store that fails while the window is open (the folder may not be
// written) keeps the old file and the table in the window; the user is told
// once, not at every LOP; once the folder can be written again, the next
// change stores the whole table.
TEST_F(CelestialWindow, AStoreThatFailsKeepsTheTableAndTellsOnce)
{
    const std::string before = EncodeRetaDeAlturaList({ListLop(5, 20)});
    {
        std::ofstream out(LopsPath(), std::ios::binary);
        out << before;
    }
    beginRunReports(); // a run of its own: every text may be told again
    Open();
    ASSERT_EQ(w->LopCount, 1);
    const std::string folder = dir.path().toStdString();
    namespace fs = std::filesystem;
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    {
        NoFileOverride asUser;
        if (!asUser.Works()) {
            fs::permissions(folder, fs::perms::owner_all);
            GTEST_SKIP() << "this system lets the tests write a read-only folder";
        }
        SaveAriesLop(30, 60, 41);
        Settle();
        SaveAriesLop(30, 20, 9);
        Settle();
        fs::permissions(folder, fs::perms::owner_all);
    }
    QStringList errors;
    for (const auto &a : prompts.asked)
        if (a.kind == PromptKind::Error)
            errors << a.text;
    const QString told = "The LOPs of this run are not saved: Cannot write " + QString::fromStdString(LopsPath()) +
                         ": Permission denied (LOPS.LST is left as it was)";
    EXPECT_EQ(errors, QStringList{told});
    EXPECT_EQ(Bytes(LopsPath()), before);
    EXPECT_EQ(w->LopCount, 3);

    SaveAriesLop(25, 40, 27);
    EXPECT_EQ(PlacesOnDisk(LopsPath()), (std::vector<std::string>{"5/20", "30/60", "30/20", "25/40"}));
}

// Two runs over one data folder, each window working on its own table.
// Run A opens over one LOP, run B saves two: A, closed with its table as
// it read it, leaves B's file alone, its bytes and its time. A run that
// changes its table after the other stored keeps what it finds aside, byte
// for byte, tells once where it is, and stores its own table; the other
// run, ending with its table unchanged since it stored it, writes nothing.
TEST_F(CelestialWindow, ARunNeverDropsTheLopsAnotherRunStored)
{
    namespace fs = std::filesystem;
    {
        std::ofstream out(LopsPath(), std::ios::binary);
        out << EncodeRetaDeAlturaList({ListLop(5, 20)});
    }
    beginRunReports();
    // The window worked by the helpers is w: each run takes its turn there.
    auto start = [this] {
        Open();
        return std::move(w);
    };
    std::unique_ptr<TFormBsv32> a = start(), b = start();
    auto as = [this](std::unique_ptr<TFormBsv32> &run, const std::function<void()> &work) {
        std::swap(w, run);
        work();
        Settle();
        std::swap(w, run);
    };
    auto errors = [this] {
        QStringList told;
        for (const auto &p : prompts.asked)
            if (p.kind == PromptKind::Error)
                told << p.text;
        return told;
    };

    as(b, [&] {
        SaveAriesLop(30, 60, 41);
        SaveAriesLop(30, 20, 9);
    });
    const std::string stored = Bytes(LopsPath());
    ASSERT_EQ(PlacesOnDisk(LopsPath()), (std::vector<std::string>{"5/20", "30/60", "30/20"}));
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(LopsPath(), long_ago);
    a.reset();
    EXPECT_EQ(PlacesOnDisk(LopsPath()), (std::vector<std::string>{"5/20", "30/60", "30/20"}));
    EXPECT_TRUE(Bytes(LopsPath()) == stored);
    EXPECT_TRUE(fs::last_write_time(LopsPath()) == long_ago) << "LOPS.LST written again";

    // A again, over B's three LOPs; B stores a fourth, then A saves one.
    a = start();
    as(b, [&] { SaveAriesLop(25, 40, 27); });
    const std::string fromB = Bytes(LopsPath());
    ASSERT_EQ(PlacesOnDisk(LopsPath()), (std::vector<std::string>{"5/20", "30/60", "30/20", "25/40"}));
    ASSERT_EQ(errors(), QStringList());
    as(a, [&] { SaveAriesLop(35, 50, 32); });
    const std::string copy = LopsPath() + ".bad";
    EXPECT_TRUE(Bytes(copy) == fromB) << Bytes(copy).size() << " bytes in " << copy;
    EXPECT_EQ(PlacesOnDisk(LopsPath()), (std::vector<std::string>{"5/20", "30/60", "30/20", "35/50"}));
    const QString told = "LOPS.LST was changed by another run of the program since this window read it. "
                         "What it held is kept in " + QString::fromStdString(copy) +
                         "; LOPS.LST now holds the LOPs of this window.";
    EXPECT_EQ(errors(), QStringList{told});
    // Told once: A's next change finds the file as A left it.
    as(a, [&] { SaveAriesLop(25, 40, 27); });
    const std::string fromA = Bytes(LopsPath());
    EXPECT_EQ(PlacesOnDisk(LopsPath()), (std::vector<std::string>{"5/20", "30/60", "30/20", "35/50", "25/40"}));
    b.reset();
    a.reset();
    EXPECT_TRUE(Bytes(LopsPath()) == fromA);
    EXPECT_TRUE(Bytes(copy) == fromB);
    EXPECT_FALSE(fs::exists(LopsPath() + ".bad2"));
    EXPECT_EQ(errors(), QStringList{told});
}

// A file another run changed is never replaced before it is kept: while no
// copy can be made beside it (every name a copy may take is held), the run
// stores nothing and says why; once a name is free, its next change keeps
// the file there and stores its table.
TEST_F(CelestialWindow, AFileAnotherRunChangedIsNotReplacedUntilItIsKept)
{
    {
        std::ofstream out(LopsPath(), std::ios::binary);
        out << EncodeRetaDeAlturaList({ListLop(5, 20)});
    }
    beginRunReports();
    Open();
    std::unique_ptr<TFormBsv32> a = std::move(w);
    Open();
    SaveAriesLop(30, 60, 41); // run B
    const std::string fromB = Bytes(LopsPath());
    for (int n = 1; n <= 1000; ++n)
        std::ofstream(LopsPath() + ".bad" + (n > 1 ? std::to_string(n) : ""));
    std::swap(w, a);
    Mark();
    SaveAriesLop(30, 20, 9);
    Settle();
    const QString notSaved = "The LOPs of this run are not saved: Cannot write " +
                             QString::fromStdString(LopsPath()) + ".bad: File exists (LOPS.LST is left as it was)";
    EXPECT_EQ(ErrorSinceMark(), notSaved);
    EXPECT_TRUE(Bytes(LopsPath()) == fromB);

    std::filesystem::remove(LopsPath() + ".bad7");
    Mark();
    SaveAriesLop(25, 40, 27);
    Settle();
    EXPECT_TRUE(Bytes(LopsPath() + ".bad7") == fromB);
    EXPECT_EQ(PlacesOnDisk(LopsPath()), (std::vector<std::string>{"5/20", "30/20", "25/40"}));
    EXPECT_EQ(ErrorSinceMark(), "LOPS.LST was changed by another run of the program since this window read it. "
                                "What it held is kept in " + QString::fromStdString(LopsPath()) +
                                ".bad7; LOPS.LST now holds the LOPs of this window.");
}
