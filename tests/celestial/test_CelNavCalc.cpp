// The celestial window's computations without a window: dip, the fix and
// its report, "LOPS.LST", LOP list text, report time lines and the
// meridian-passage position.
#include "celestial/CelNavCalc.h"

#include "astro/Sextante.h"
#include "astro/Trigonom.h"
#include "base/Errors.h"
#include "base/NumText.h"
#include "base/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>
#include <fstream>

using namespace bsv;

namespace {

// A LOP as a LOP list line gives it: not calculated, so its values need not
// be a calculation's.
TRetaDeAltura Lop(double apLat, double apLon, double intercept, double zn, const char *name = "Sun")
{
    TRetaDeAltura r;
    r.Astro = name;
    r.GMTDay = 1;
    r.GMTMonth = 1;
    r.GMTYear = 2000;
    r.GMTHours = 12;
    r.LocalDateTime = 36526.5;
    r.APLat = apLat;
    r.APLon = apLon;
    r.Intercept = intercept;
    r.Zn = zn;
    return r;
}

// The LOP's results as the window's calculation gives them: the sight
// reduced from its AP, Ho its instrument altitude plus the total correction.
// The AP is put where the body stands above the horizon (the calculation
// refuses one below it), and Hs within a few miles of Hc.
void Reduce(TRetaDeAltura &r, int i)
{
    r.APLat = r.Dec + 30 - 2.5 * i;
    r.APLon = WrapLongitude(r.GHA - (300 + 7.3 * i)); // LHA 300 on to 79
    const auto reduce = [&] {
        bool above = false;
        SightReduction(r.Dec, r.GHA, r.APLat, r.APLon, r.InstrumentAltitude + r.TotalCorrection / 60, r.Hc, r.LHA,
                       r.Intercept, above, r.Zn);
    };
    reduce();
    r.InstrumentAltitude = r.Hc - r.TotalCorrection / 60 + (i - 8) * 0.1;
    // The correction's parts: no semidiameter or dip with an artificial
    // horizon; the semidiameter added for a lower limb, taken off for an
    // upper one; the total their sum with the refraction at Hs.
    if (r.ArtificialHorizon)
        r.SemiDiameterCorr = r.Dip = 0;
    r.SemiDiameterCorr = r.LowerLimb ? std::fabs(r.SemiDiameterCorr) : -std::fabs(r.SemiDiameterCorr);
    r.TotalCorrection = r.IndexError + r.Dip + r.SemiDiameterCorr + RefractionCorrection(r.InstrumentAltitude);
    reduce();
}

// n LOPs as sights give them, no two alike: bodies, dates and times,
// comments (empty, short, long, in Windows-1252), flags, and values in every
// field.
std::vector<TRetaDeAltura> VariedLops(int n)
{
    const char *bodies[] = {"Sun", "Moon", "Vega", "Aries *", "Jupiter", "Kaus Australis", "Acrux"};
    const char *comments[] = {"", "noon sight", "C\xC3\xA9u limpo; horizonte n\xC3\xADtido", "",
                              "haze on the horizon, three sights averaged, the second one left out"};
    std::vector<TRetaDeAltura> lops;
    for (int i = 0; i < n; ++i) {
        TRetaDeAltura r = Lop(-40 + 4.25 * i, -170 + 17.5 * i, -12.3 + 1.7 * i, 7.5 + 17.25 * i, bodies[i % 7]);
        r.Calculated = i % 4 != 3;
        r.GMTDay = 1 + (i * 3) % 28;
        r.GMTMonth = 1 + i % 12;
        r.GMTYear = 1999 + i;
        r.GMTHours = 0.25 + 1.15 * i;
        r.LocalDateTime = EncodeDate(r.GMTYear, r.GMTMonth, r.GMTDay) + r.GMTHours / 24 - 0.125;
        r.TimeZone = 3;
        r.WatchError = i - 5;
        r.IndexError = -1.5 + 0.1 * i;
        r.Dip = -2.8 - 0.05 * i;
        r.InstrumentAltitude = 12 + 3.1 * i;
        r.TotalCorrection = -7.4 + 0.2 * i;
        r.Dec = -23 + 2.2 * i;
        r.GHA = 13.7 * i;
        r.LHA = 359.9 - 11.3 * i;
        r.Hc = 11.8 + 3.05 * i;
        r.Comments = comments[i % 5];
        r.SemiDiameterCorr = i % 7 < 2 ? 16.1 : 0;
        r.LowerLimb = i % 2 == 0;
        r.ArtificialHorizon = i % 5 == 4;
        if (r.Calculated)
            Reduce(r, i);
        lops.push_back(r);
    }
    return lops;
}

// n LOPs as the window calculates them (VariedLops, every one calculated).
std::vector<TRetaDeAltura> CalculatedLops(int n)
{
    std::vector<TRetaDeAltura> lops = VariedLops(n);
    for (int i = 0; i < n; ++i) {
        lops[std::size_t(i)].Calculated = true;
        Reduce(lops[std::size_t(i)], i);
    }
    return lops;
}

std::string Rec(const TRetaDeAltura &r)
{
    const TRetaDeAlturaBytes b = EncodeRetaDeAltura(r);
    return std::string(b.begin(), b.end());
}

std::string ThrowText(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(DipCorrection, UnitsAndSign)
{
    EXPECT_NEAR(DipCorrectionFor(4, duMeters), -0.97 * std::sqrt(4 / 0.3048) / 60, 1e-12);
    EXPECT_NEAR(DipCorrectionFor(9, duFeet), -0.97 * 3 / 60, 1e-12);
    EXPECT_DOUBLE_EQ(DipCorrectionFor(-3.5, duMinutes), -3.5 / 60);
    EXPECT_DOUBLE_EQ(DipCorrectionFor(2, duMinutes), 2.0 / 60);
    // A negative height of eye has no square root.
    EXPECT_THROW(DipCorrectionFor(-1, duMeters), MathError);
    EXPECT_THROW(DipCorrectionFor(-1, duFeet), MathError);
}

TEST(Fix, ThreeCrossingLopsInPairOrderWithSineWeights)
{
    // From one AP: an east-west LOP (Zn 0), a north-south one (Zn 90) and
    // one at Zn 30; crossings at 90, 30 and 60 degrees.
    const std::vector<TRetaDeAltura> lops = {Lop(10, 20, 6, 0), Lop(10, 20, 6, 90), Lop(10, 20, -3, 30)};
    const TFixResult f = CalcFix(lops);
    ASSERT_EQ(f.Crossings.size(), 3u);
    const int order[3][2] = {{1, 2}, {1, 3}, {2, 3}};
    const double angles[3] = {90, 30, 60};
    double sumLat = 0, sumLon = 0, sumW = 0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.Crossings[i].Lop1, order[i][0]);
        EXPECT_EQ(f.Crossings[i].Lop2, order[i][1]);
        EXPECT_NEAR(f.Crossings[i].Angle, angles[i], 1e-9);
        const double w = std::sin(angles[i] * M_PI / 180); // 1, 0.5, 0.866
        sumLat += f.Crossings[i].Lat * w;
        sumLon += f.Crossings[i].Lon * w;
        sumW += w;
    }
    EXPECT_NEAR(f.Lat, sumLat / sumW, 1e-12);
    EXPECT_NEAR(f.Lon, sumLon / sumW, 1e-12);
    EXPECT_EQ(f.Report[0], "Crossings between LOPs:");
    EXPECT_EQ(f.Report[1], "3 crossings calculated");
    EXPECT_EQ(f.Report[2].substr(0, 6), "[1,2]:");
    EXPECT_EQ(f.Report[5], "Angles between LOPs");
    EXPECT_EQ(f.Report[6], "LOPs 1 and 2: 90.0\xC2\xB0");
    EXPECT_EQ(f.Report[7], "LOPs 1 and 3: 30.0\xC2\xB0");
    EXPECT_EQ(f.Report.back(), f.LonText);
    EXPECT_EQ(f.Report[f.Report.size() - 4], "Astronomical Position for 3 LOPs");
}

TEST(Fix, SingleCrossingIsTheFixWithZeroSpread)
{
    const TFixResult f = CalcFix({Lop(10, 20, 6, 0), Lop(10, 20, 6, 90)});
    ASSERT_EQ(f.Crossings.size(), 1u);
    EXPECT_DOUBLE_EQ(f.Lat, f.Crossings[0].Lat);
    EXPECT_DOUBLE_EQ(f.Lon, f.Crossings[0].Lon);
    EXPECT_NEAR(f.Lat, 10.1, 1e-9);
    const auto has = [&](const std::string &s) { return std::find(f.Report.begin(), f.Report.end(), s) != f.Report.end(); };
    EXPECT_TRUE(has("Average Delta:  0.0NM"));
    EXPECT_TRUE(has("Standard Deviation:  0.0NM"));
    EXPECT_TRUE(has("Lat: " + AngleToStrDM1(f.Lat, "NS")));
    EXPECT_LE(Utf8Length(f.LatText), 30u);
}

TEST(Fix, Failures)
{
    EXPECT_EQ(ThrowText([] { CalcFix({Lop(10, 20, 6, 0)}); }), "Need at least 2 LOPs to calculate the AP");
    // Parallel: same azimuth from the same AP.
    EXPECT_EQ(ThrowText([] { CalcFix({Lop(10, 20, 6, 40), Lop(10, 20, -2, 220)}); }), "No crossing Found");
    // An assumed position on a pole (either) is named with its LOP's number,
    // never a bare "Division by zero"; the first such LOP is named.
    EXPECT_EQ(ThrowText([] { CalcFix({Lop(10, 20, 6, 40), Lop(12, 21, 3, 130), Lop(90, 20, 4, 0)}); }),
              "LOP 3: its assumed position is on a pole; transport it off the pole to use it");
    EXPECT_EQ(ThrowText([] { CalcFix({Lop(10, 20, 6, 40), Lop(-90, 0, 3, 130), Lop(90, 20, 4, 0)}); }),
              "LOP 2: its assumed position is on a pole; transport it off the pole to use it");
}

TEST(Fix, OnlyZeroAngleCrossingsGiveNoFix)
{
    // Same azimuth seen from different AP latitudes: the lines meet (their
    // slopes differ by the cosine of the latitude) at an angle of 0, which
    // weighs nothing; the fix would be 0 / 0. The second LOP is drawn
    // through the first one's AP, so that they meet there, on the globe:
    // its intercept is that AP's offset along Zn, -30 cos 40 degrees.
    const std::vector<TRetaDeAltura> lops = {Lop(10, 20, 0, 40),
                                             Lop(40, 20, -30 * 60 * std::cos(40 * M_PI / 180), 40)};
    double lat, lon;
    ASSERT_TRUE(IntersectLOPs(lops[0], lops[1], lat, lon));
    EXPECT_EQ(ThrowText([&] { CalcFix(lops); }), "No crossing Found");
}

class LopFile : public testing::Test {
protected:
    QTemporaryDir dir;
    std::string path = QDir(dir.path()).filePath("LOPS.LST").toStdString();
    void Write(const std::string &bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
};

TEST_F(LopFile, RoundTripAndMissing)
{
    std::vector<TRetaDeAltura> lops;
    EXPECT_EQ(LoadLopFile(path, lops), TLopFileState::Missing);
    EXPECT_TRUE(lops.empty());
    const std::vector<TRetaDeAltura> saved = {Lop(10, 20, 6, 0, "Vega"), Lop(-33.5, -151.25, -4.2, 271.3, "Acrux"),
                                              CalculatedLops(1)[0]};
    StoreLopFile(path, saved);
    EXPECT_EQ(std::filesystem::file_size(path), 3 * RetaDeAlturaSize);
    EXPECT_EQ(LoadLopFile(path, lops), TLopFileState::Loaded);
    ASSERT_EQ(lops.size(), 3u);
    EXPECT_EQ(lops[1].Astro, "Acrux");
    EXPECT_DOUBLE_EQ(lops[1].APLon, -151.25);
    EXPECT_DOUBLE_EQ(lops[1].Zn, 271.3);
    EXPECT_FALSE(lops[1].Calculated);
    EXPECT_EQ(Rec(lops[2]), Rec(saved[2]));
    EXPECT_TRUE(lops[2].Calculated);
}

TEST_F(LopFile, LongFileKeepsTheFirstTwenty)
{
    std::vector<TRetaDeAltura> many;
    for (int i = 0; i < 25; ++i)
        many.push_back(Lop(i, 0, 0, 0));
    Write(EncodeRetaDeAlturaList(many));
    std::vector<TRetaDeAltura> lops;
    EXPECT_EQ(LoadLopFile(path, lops), TLopFileState::TooMany);
    ASSERT_EQ(lops.size(), 20u);
    EXPECT_DOUBLE_EQ(lops[19].APLat, 19);
    EXPECT_EQ(TooManyLopsMessage(), "Too many LOPs. Max=20");
}

// A file that is not whole records and holds no LOP that can be read is
// copied aside whole under a new name each time, and an earlier copy stays
// as it was.
TEST_F(LopFile, DamagedFileIsKeptAsideAndTableEmpty)
{
    std::ofstream(path + ".bad") << "older";
    int copy = 2;
    for (const std::string &bytes : {std::string(RetaDeAlturaSize, 'a') + "xyz", std::string(100, 'a')}) {
        Write(bytes);
        std::vector<TRetaDeAltura> lops;
        TLopsSetAside aside;
        EXPECT_EQ(LoadLopFile(path, lops, nullptr, &aside), TLopFileState::Damaged);
        EXPECT_TRUE(lops.empty());
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(aside.File, path + ".bad" + std::to_string(copy++));
        EXPECT_EQ(aside.Failure, "");
        EXPECT_EQ(ReadFileBytes(aside.File), bytes);
        EXPECT_EQ(ReadFileBytes(path + ".bad"), "older");
    }
    EXPECT_EQ(DamagedLopFileMessage("/data/LOPS.LST.bad2"),
              "File LOPS.LST is corrupted\n\rLOPs list reset\nIt is kept in /data/LOPS.LST.bad2.");
}

// A file saved by the writer that lost 1 to 418 bytes at places inside LOP
// 2 or at LOP 3's start: every record after the gap is read out of step.
// No such record may reach the table: a load gives the leading LOPs as they
// were written, or nothing; and what the program leaves, the LOPs as they
// will be stored followed by the copy kept aside, is the file as found.
TEST_F(LopFile, BytesLostBeforeTheEndNeverGiveAWrongLop)
{
    int wrong = 0;
    std::string first; // the first load that went wrong
    for (int count : {5, 20}) {
        const std::string written = EncodeRetaDeAlturaList(VariedLops(count));
        for (std::size_t at : {1u, 17u, 60u, 100u, 137u, 300u, 405u, 419u}) {
            for (std::size_t gap = 1; gap < RetaDeAlturaSize; ++gap) {
                const std::string found = std::string(written).erase(RetaDeAlturaSize + at, gap);
                Write(found);
                std::vector<TRetaDeAltura> lops;
                TLopsSetAside aside;
                const TLopFileState state = LoadLopFile(path, lops, nullptr, &aside);
                bool right = lops.size() <= std::size_t(count) && aside.Failure.empty();
                for (std::size_t k = 0; right && k < lops.size(); ++k)
                    right = Rec(lops[k]) == written.substr(k * RetaDeAlturaSize, RetaDeAlturaSize);
                const std::string stored = state == TLopFileState::Damaged ? "" : EncodeRetaDeAlturaList(lops);
                right = right && stored + ReadFileBytes(aside.File) == found;
                if (!right && wrong++ == 0)
                    first = std::to_string(count) + " LOPs, " + std::to_string(gap) + " bytes lost at " +
                            std::to_string(RetaDeAlturaSize + at) + ": " + std::to_string(lops.size()) + " loaded";
                std::filesystem::remove(aside.File);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "first: " << first;
}

namespace {

// The values a calculated LOP's checks tie together. Not the limb and
// horizon flags of a body with no semidiameter (they change nothing), nor
// the declination:
// a LOP transported since keeps no sign of the latitude it was reduced
// from, and Hc, LHA and Zn then fit the declination of either sign (at
// another latitude).
constexpr double TRetaDeAltura::*SightFields[] = {
    &TRetaDeAltura::IndexError, &TRetaDeAltura::Dip,     &TRetaDeAltura::InstrumentAltitude,
    &TRetaDeAltura::TotalCorrection, &TRetaDeAltura::LHA, &TRetaDeAltura::Hc,
    &TRetaDeAltura::SemiDiameterCorr, &TRetaDeAltura::Intercept, &TRetaDeAltura::Zn};

// What loads of damaged LOP files gave.
struct SweepFigures {
    long files = 0, refused = 0, someLoaded = 0;
    long wrong = 0;   // loads that showed a LOP not at its place in the file as written
    long spliced = 0; // of those, the LOPs whose sight is one of the originals: the rest spliced in
    long moved = 0;   // of those, the LOPs whose AP is not that sight's: the line itself moved
    long lost = 0;    // loads after which the file as found could not be rebuilt
    std::string first, firstSpliced;
    void Add(const SweepFigures &o)
    {
        files += o.files, refused += o.refused, someLoaded += o.someLoaded, wrong += o.wrong;
        spliced += o.spliced, moved += o.moved, lost += o.lost;
        if (first.empty())
            first = o.first;
        if (firstSpliced.empty())
            firstSpliced = o.firstSpliced;
    }
};

// The values that a calculated LOP's redundancy ties together, its sight,
// are the same to 1e-4 (degrees, minutes, miles): what the checks let pass
// (1e-8 on a direction's components is some 6e-7 degrees of azimuth) draws
// the same line to a fraction of a metre.
bool SameSight(const TRetaDeAltura &a, const TRetaDeAltura &b)
{
    const auto near = [&](double TRetaDeAltura::*v) { return std::fabs(a.*v - b.*v) <= 1e-4; };
    return a.Calculated == b.Calculated && std::all_of(std::begin(SightFields), std::end(SightFields), near);
}

// One damaged file through the loader. Every LOP it loads must be an
// original record, byte for byte, standing whole at a record's place in the
// file found, in order; a load that shows another is wrong, and is counted as spliced when
// the LOP's sight is still one the program calculated (damage confined to
// the fields no check ties to it). What the program leaves must give the
// file back: the copy alone when it is the whole file, else the LOPs as
// stored followed by the copy.
void Judge(const std::vector<TRetaDeAltura> &originals, const std::string &written, const std::string &found,
           const std::string &what, SweepFigures &f)
{
    const TLopFileReading read = ReadLopFileBytes(found);
    ++f.files;
    f.refused += read.Refused;
    f.someLoaded += !read.Lops.empty();
    // Whether record k of the file found is rec, and rec an original record.
    const auto original = [&](std::size_t k, const std::string &rec) {
        if (found.compare(k * RetaDeAlturaSize, RetaDeAlturaSize, rec) != 0)
            return false;
        for (std::size_t off = 0; off < written.size(); off += RetaDeAlturaSize)
            if (written.compare(off, RetaDeAlturaSize, rec) == 0)
                return true;
        return false;
    };
    const std::size_t records = found.size() / RetaDeAlturaSize;
    std::size_t k = 0; // the first record a loaded LOP may be
    bool right = !read.Refused || read.Lops.empty(), spliced = !right, moved = false;
    for (std::size_t i = 0; right && i < read.Lops.size(); ++i, ++k) {
        const TRetaDeAltura &lop = read.Lops[i];
        const std::string rec = Rec(lop);
        while (k < records && !original(k, rec))
            ++k;
        right = k < records;
        const auto sight = std::find_if(originals.begin(), originals.end(),
                                        [&](const TRetaDeAltura &o) { return SameSight(o, lop); });
        spliced = !right && sight != originals.end();
        moved = spliced && (sight->APLat != lop.APLat || sight->APLon != lop.APLon);
    }
    const bool kept = read.Refused ? true
                      : read.Aside.WholeFile ? read.NotLoaded == found
                                             : EncodeRetaDeAlturaList(read.Lops) + read.NotLoaded == found;
    f.wrong += !right;
    f.spliced += spliced;
    f.moved += moved;
    f.lost += !kept;
    std::string said = what + ": " + std::to_string(read.Lops.size()) + " loaded";
    if (!right && !spliced)
        for (std::size_t i = 0; i < read.Lops.size() && i < originals.size(); ++i)
            for (double TRetaDeAltura::*v : SightFields)
                if (read.Lops[i].*v != originals[i].*v)
                    said += "; LOP " + std::to_string(i + 1) + " has " + FloatToStr(read.Lops[i].*v) + " for " +
                            FloatToStr(originals[i].*v);
    if (!right && spliced && f.firstSpliced.empty())
        f.firstSpliced = said;
    if (((!right && !spliced) || !kept) && f.first.empty())
        f.first = said + (right || spliced ? "" : ", a wrong LOP") + (kept ? "" : ", the file as found not kept");
}

std::string Zeroed(std::string s, std::size_t at, std::size_t n)
{
    s.replace(at, n, n, '\0');
    return s;
}

// Runs sweep(part, parts, figures) on a few threads and adds their figures.
SweepFigures OnThreads(const std::function<void(int, int, SweepFigures &)> &sweep)
{
    const int parts = 4;
    std::vector<SweepFigures> figures(parts);
    std::vector<std::thread> threads;
    for (int p = 0; p < parts; ++p)
        threads.emplace_back([&, p] { sweep(p, parts, figures[std::size_t(p)]); });
    SweepFigures all;
    for (int p = 0; p < parts; ++p) {
        threads[std::size_t(p)].join();
        all.Add(figures[std::size_t(p)]);
    }
    return all;
}

void Print(const char *what, const SweepFigures &f)
{
    std::printf("%s: %ld damaged files, %ld refused whole, %ld with LOPs loaded, %ld with a wrong LOP (%ld of them a "
                "sight spliced with other fields, %ld of those with another AP), %ld not kept\n  first spliced: %s\n"
                "  first wrong: %s\n",
                what, f.files, f.refused, f.someLoaded, f.wrong, f.spliced, f.moved, f.lost, f.firstSpliced.c_str(),
                f.first.c_str());
}

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t SweepStride = 7; // a sample of the offsets: the sanitizers run it some ten times slower
#else
constexpr std::size_t SweepStride = 1;
#endif

} // namespace

// Program-written files of 5 and 20 calculated LOPs, damaged as disks and
// copies damage files: every single gap of 1 to 418 bytes at every offset;
// blocks of zeros, the length unchanged, at every offset and on 512- and
// 4096-byte boundaries; a record of zeros put in. No load may show a wrong
// LOP, and the file as found always stays in what the program leaves.
TEST(LopFileDamage, NoGapOrZerosGiveAWrongLop)
{
    SweepFigures gaps, zeros;
    for (int count : {5, 20}) {
        const std::vector<TRetaDeAltura> lops = CalculatedLops(count);
        const std::string written = EncodeRetaDeAlturaList(lops);
        const std::string name = std::to_string(count) + " LOPs, ";
        ASSERT_EQ(ReadLopFileBytes(written).Lops.size(), std::size_t(count)) << "undamaged";
        gaps.Add(OnThreads([&](int part, int parts, SweepFigures &f) {
            for (std::size_t gap = 1 + std::size_t(part); gap < RetaDeAlturaSize; gap += std::size_t(parts))
                for (std::size_t at = 0; at + gap <= written.size(); at += SweepStride)
                    Judge(lops, written, std::string(written).erase(at, gap),
                          name + std::to_string(gap) + " bytes lost at " + std::to_string(at), f);
        }));
        for (std::size_t block : {419u, 512u, 1000u, 4096u})
            for (std::size_t at = 0; at < written.size(); at += SweepStride)
                Judge(lops, written, Zeroed(written, at, std::min(block, written.size() - at)),
                      name + std::to_string(block) + " zeros at " + std::to_string(at), zeros);
        for (std::size_t sector : {512u, 4096u})
            for (std::size_t at = 0; at < written.size(); at += sector)
                Judge(lops, written, Zeroed(written, at, std::min(sector, written.size() - at)),
                      name + "sector of zeros at " + std::to_string(at), zeros);
        for (std::size_t at = 0; at <= written.size(); at += SweepStride)
            Judge(lops, written, std::string(written).insert(at, RetaDeAlturaSize, '\0'),
                  name + "a record of zeros put in at " + std::to_string(at), zeros);
    }
    Print("gaps", gaps);
    Print("zeros", zeros);
    EXPECT_EQ(gaps.wrong + gaps.lost, 0) << gaps.first;
    EXPECT_EQ(zeros.wrong + zeros.lost, 0) << zeros.first;
}

// n bytes lost at one place and as many gained further on (the bytes before
// the second place written twice), so that the file is whole records again
// and each is judged on its own. Damage that stays within the fields no
// check ties to the sight (times, the name, the AP, the comments), or that
// splices two records where every checked field comes from one, cannot be
// seen in a record: such loads are counted. Every other LOP shown must be
// an original at its place, and the file as found always stays whole.
TEST(LopFileDamage, LostAndGainedBytesShowNoSightThatWasNotCalculated)
{
    SweepFigures splices;
    for (int count : {5, 20}) {
        const std::vector<TRetaDeAltura> lops = CalculatedLops(count);
        const std::string written = EncodeRetaDeAlturaList(lops);
        const std::string name = std::to_string(count) + " LOPs, ";
        splices.Add(OnThreads([&](int part, int parts, SweepFigures &f) {
            const std::size_t sizes[] = {1, 8, 100, 418, 419};
            for (std::size_t n : sizes)
                for (std::size_t at = std::size_t(part) * SweepStride; at + n <= written.size();
                     at += std::size_t(parts) * SweepStride)
                    for (std::size_t further : {n, n + 1, std::size_t(RetaDeAlturaSize), std::size_t(1000)}) {
                        std::string found = std::string(written).erase(at, n);
                        const std::size_t to = at + further;
                        if (to > found.size() || to < n)
                            continue;
                        found.insert(to, found.substr(to - n, n));
                        Judge(lops, written, found,
                              name + std::to_string(n) + " bytes lost at " + std::to_string(at) + " and gained at " +
                                  std::to_string(to),
                              f);
                    }
        }));
    }
    Print("lost and gained", splices);
    EXPECT_EQ(splices.wrong - splices.spliced + splices.lost, 0) << splices.first;
}

// An earlier build's LOP stored at -181.05 (+W) loads as 178.95 and is
// stored so at exit: in a file cut short, the LOPs stored again and the cut
// tail would no longer give the file back, so the copy aside is the whole
// file as found, and the message says so.
TEST_F(LopFile, ACutFileWhoseLopsAreStoredOtherwiseIsKeptWhole)
{
    const std::vector<TRetaDeAltura> sights = CalculatedLops(3);
    TRetaDeAltura earlier = sights[0];
    earlier.APLon = -181.05;
    earlier.Comments = "LOP transported 60.0 NM in direction 90.0 T"; // the dialog notes each transport
    const std::string found = Rec(earlier) + Rec(sights[1]) + Rec(sights[2]).substr(0, 200);
    Write(found);
    std::vector<TRetaDeAltura> lops;
    TLopsSetAside aside;
    EXPECT_EQ(LoadLopFile(path, lops, nullptr, &aside), TLopFileState::Loaded);
    ASSERT_EQ(lops.size(), 2u);
    EXPECT_NEAR(lops[0].APLon, 178.95, 1e-12);
    EXPECT_EQ(aside.File, path + ".bad");
    EXPECT_EQ(ReadFileBytes(aside.File), found);
    EXPECT_EQ(ReadFileBytes(path), found);
    EXPECT_EQ(SetAsideLopsMessage(aside), "The last 200 bytes of LOPS.LST are not loaded: they are not a whole "
                                          "record.\nLOPS.LST as it was found is kept in " + path + ".bad.");
}

// A file cut short whose last whole records are LOPs not calculated (from
// a LOP list): nothing in them shows that bytes were not lost before the
// cut, so they go aside with the part of a record, and the LOPs up to the
// last calculated one load. With no calculated LOP the file is refused.
TEST_F(LopFile, LopsNotCalculatedBeforeACutGoAsideWithIt)
{
    const std::vector<TRetaDeAltura> sights = CalculatedLops(2);
    const std::string listed = Rec(Lop(10, 20, 6, 0)) + Rec(Lop(-33.5, -151.25, -4.2, 271.3));
    const std::string found = Rec(sights[0]) + Rec(Lop(1, 2, 3, 4)) + Rec(sights[1]) + listed +
                              Rec(sights[0]).substr(0, 300);
    Write(found);
    std::vector<TRetaDeAltura> lops;
    TLopsSetAside aside;
    EXPECT_EQ(LoadLopFile(path, lops, nullptr, &aside), TLopFileState::Loaded);
    EXPECT_EQ(EncodeRetaDeAlturaList(lops), found.substr(0, 3 * RetaDeAlturaSize));
    EXPECT_EQ(ReadFileBytes(aside.File), listed + Rec(sights[0]).substr(0, 300));
    EXPECT_EQ(SetAsideLopsMessage(aside),
              "The last 300 bytes of LOPS.LST are not loaded: they are not a whole record. The 2 LOPs before them "
              "are not loaded either: they were not calculated by the program, so nothing shows that the file is "
              "whole up to there.\nThey are kept in " + path + ".bad.");

    Write(listed + "tail");
    EXPECT_EQ(LoadLopFile(path, lops, nullptr, &aside), TLopFileState::Damaged);
    EXPECT_TRUE(lops.empty());
    EXPECT_EQ(ReadFileBytes(aside.File), listed + "tail");
}

TEST_F(LopFile, FailedStoreKeepsTheOldFile)
{
    StoreLopFile(path, {Lop(1, 2, 3, 4)});
    const std::string before = ReadFileBytes(path);
    EXPECT_ANY_THROW(StoreLopFile(QDir(dir.path()).filePath("no/such/LOPS.LST").toStdString(), {Lop(1, 2, 3, 4)}));
    EXPECT_EQ(ReadFileBytes(path), before);
}

TEST(LopList, HeaderLinesAndErrors)
{
    const std::string text = LopListText({Lop(10, 20, 6, 0), Lop(11, 21, 7, 90)});
    const auto lines = SplitLines(text);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Object;GMT Date;Local Date;Time Zone;Watch Error;IE;Dip;H inst;AP Lat;AP Lon;Total Corr.;"
                        "Decl;GHA;LHA;H.calc;Semi-diameter;Intercept;Azimuth");
    TRetaDeAltura back;
    ASSERT_TRUE(LineToLOP(lines[2], back));
    EXPECT_DOUBLE_EQ(back.APLat, 11);
    // A record that cannot be written as text fails the whole save.
    TRetaDeAltura bad = Lop(1, 2, 3, 4);
    bad.GMTMonth = 13;
    EXPECT_EQ(ThrowText([&] { LopListText({Lop(1, 2, 3, 4), bad}); }), "Error saving LOP");
}

// The time is rounded to what the line shows before its day is decided:
// 24:00 of a day is 0:00 of the next one (hand computed).
TEST(ReportLines, EventTimes)
{
    const double second = 1.0 / 3600, minute = 1.0 / 60;
    EXPECT_EQ(EventTimeLine("Rise:", 1, -1.5), "Rise:22:30:00  GMT,day before");
    EXPECT_EQ(EventTimeLine("Set   :", 1, 25), "Set   : 1:00:00  GMT,next day");
    EXPECT_EQ(EventTimeLine("Merid.:", 1, 24), "Merid.: 0:00:00  GMT,next day");
    EXPECT_EQ(EventTimeLine("morning civil twilight:", 2, 6.25), "morning civil twilight: 6:15  GMT");
    const struct {
        int kind;
        double hours;
        const char *line;
    } rounded[] = {
        {1, 23 + 59 * minute + 59.6 * second, "Set   : 0:00:00  GMT,next day"},
        {1, 23 + 59 * minute + 59.4 * second, "Set   :23:59:59  GMT"},
        {1, -0.3 * second, "Set   : 0:00:00  GMT"},
        {1, -0.7 * second, "Set   :23:59:59  GMT,day before"},
        {2, 23 + 59 * minute + 40 * second, "Set   : 0:00  GMT,next day"},
        {2, 23 + 59 * minute + 20 * second, "Set   :23:59  GMT"},
        {2, -20 * second, "Set   : 0:00  GMT"},
        {2, -40 * second, "Set   :23:59  GMT,day before"},
        {2, 24 + 59 * minute + 40 * second, "Set   : 1:00  GMT,next day"},
    };
    for (const auto &c : rounded)
        EXPECT_EQ(EventTimeLine("Set   :", c.kind, c.hours), c.line) << c.hours;
}

TEST(MeridianPassage, LatitudesAndLongitude)
{
    const TMeridianPosition p = MeridianPassagePosition(60, 10, 12, 0);
    EXPECT_DOUBLE_EQ(p.LatSunNorth, -20);
    EXPECT_DOUBLE_EQ(p.LatSunSouth, 40);
    EXPECT_DOUBLE_EQ(p.Lon, 0);
    EXPECT_DOUBLE_EQ(MeridianPassagePosition(60, 10, 14, -1).Lon, 29);
    // Near 180: a passage at 00:06 GMT with the equation of time -3 degrees
    // is (0.1 - 12) x 15 - 3 = -181.5, that is 178 30' W.
    EXPECT_NEAR(MeridianPassagePosition(60, 10, 0.1, -3).Lon, 178.5, 1e-9);
    EXPECT_NEAR(MeridianPassagePosition(60, 10, 23.9, 3).Lon, -178.5, 1e-9); // 178.5 + 3
}
