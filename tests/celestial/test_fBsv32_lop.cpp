// The celestial window's sight entry, time coupling and one line of
// position, driven through its controls.
#include "ReferenceEphemeris.h"
#include "support_window.h"

#include "astro/Sextante.h"
#include "astro/Trigonom.h"
#include "base/NumText.h"
#include "base/TextCodec.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

using namespace bsv;
using namespace bsv::test;

namespace {

double Rad(double d) { return d * M_PI / 180; }
double Deg(double r) { return r * 180 / M_PI; }

struct Reduction {
    double hc, zn;
};

Reduction Reduce(double dec, double gha, double lat, double lonWest)
{
    const double lha = Rad(gha - lonWest);
    const double hc = std::asin(std::sin(Rad(lat)) * std::sin(Rad(dec)) + std::cos(Rad(lat)) * std::cos(Rad(dec)) * std::cos(lha));
    double zn = Deg(std::atan2(-std::cos(Rad(dec)) * std::sin(lha),
                               std::sin(Rad(dec)) * std::cos(Rad(lat)) - std::cos(Rad(dec)) * std::sin(Rad(lat)) * std::cos(lha)));
    if (zn < 0)
        zn += 360;
    return {Deg(hc), zn};
}

// Bennett's refraction for an apparent altitude, arc minutes.
double Refraction(double h) { return 1 / std::tan(Rad(h + 7.31 / (h + 4.4))); }

} // namespace

namespace {

// The report of a sight, line by line. Its figures come from the reference
// table of tests/data/astro (GHA, Dec, Hc, Zn and the Sun's semidiameter,
// made with other libraries) and from hand computation of Bennett's
// refraction and of the dip at the sextant altitude; no solar parallax, none
// being applied to the Sun. Each sight was chosen so that every printed
// figure that comes from a place lies at least 0.02' from a rounding
// boundary: a tenth that differs from the reference's means an error larger
// than that.
struct ReportCase {
    const char *body;
    const char *ut; // the reference row
    double gha, dec, hc, zn, sd; // the reference values the lines below print
    double lat, lon, hs, dipMeters, ie;
    const char *lines[14];
};

const ReportCase SunSight{
    "Sun", "2016-03-14 15:42:10", 53.28321, -2.18705, 42.68365, 155.2087, 16.084,
    42.25, 71.25, 42.75, 4, 1.5,
    {"LOP for Sun", "14/03/2016 15:42:10 GMT", "Ass.Pos. Lat:42°15.0'N  Lon:71°15.0'W", "Altitude of lower limb",
     "Altitude corrections:",
     "Parallax: 0.0'  Refraction:-1.0'  SD:16.1'", // Bennett at 42°45': 1.047'
     "Dip:-3.5'  IE: 1.5'",                        // 0.97' sqrt(4 m in feet)
     "Total Altitude Correction:13.0'", "H.corr: 42°58.0'  LHA: 342°02.0' ", "GHA: 53°17.0'   Dec:  2°11.2'S",
     "-----------------------------", "H.calc: 42°41.0' ", "Intercept: 17.0 NM (towards)", "Az.calc:  155°"}};

// Arcturus moves 2.3" a year: a place without its proper motion was 1.1'
// out by this date.
const ReportCase StarSight{
    "Arcturus", "2024-11-14 17:21:00", 100.35663, 19.05336, 19.99831, 277.0784, 0,
    46.0, 19.75, 19 + 59 / 60.0, 3, -0.8,
    {"LOP for Arcturus", "14/11/2024 17:21:00 GMT", "Ass.Pos. Lat:46°00.0'N  Lon:19°45.0'W",
     "Altitude corrections:",
     "Parallax: 0.0'  Refraction:-2.7'  SD: 0.0'", // Bennett at 19°59': 2.658'
     "Dip:-3.0'  IE:-0.8'", "Total Altitude Correction:-6.5'", "H.corr: 19°52.5'  LHA: 80°36.4' ",
     "GHA: 100°21.4'   Dec: 19°03.2'N", "-----------------------------", "H.calc: 19°59.9' ",
     "Intercept: -7.4 NM (away)", "Az.calc:  277°", nullptr}};

} // namespace

TEST_F(CelestialWindow, SightReportsMatchTheReferenceLineByLine)
{
    Open();
    for (const ReportCase *c : {&SunSight, &StarSight}) {
        SCOPED_TRACE(c->body);
        // The figures above are those of the reference table.
        const RefPlace place = ReferencePlace(c->ut, c->body);
        ASSERT_NEAR(place.gha, c->gha, 1e-5);
        ASSERT_NEAR(place.dec, c->dec, 1e-5);
        if (c->sd > 0) {
            ASSERT_NEAR(place.sd, c->sd, 1e-3);
        }
        bool found = false;
        for (const RefSight &s : ReferenceSights(c->ut, c->lat, c->lon))
            if (s.body == c->body) {
                ASSERT_NEAR(s.hc, c->hc, 1e-5);
                ASSERT_NEAR(s.zn, c->zn, 1e-4);
                found = true;
            }
        ASSERT_TRUE(found);

        const double day = std::trunc(place.when);
        SetSight(c->body, day, (place.when - day) * 24, c->lat, c->lon, c->hs, c->dipMeters, duMeters, c->ie);
        Mark();
        Click(w->BCalcLOP);
        ASSERT_EQ(ErrorSinceMark(), QString());
        ASSERT_TRUE(w->CurrentLopValid);
        QStringList expected;
        for (const char *l : c->lines)
            if (l)
                expected << QString::fromUtf8(l);
        EXPECT_EQ(MemoLines(w->MemoLOP), expected);

        // The record holds the same, unrounded.
        const TRetaDeAltura &r = w->CurrentLop;
        EXPECT_NEAR(r.GHA, c->gha, 0.1 / 60);
        EXPECT_NEAR(r.Dec, c->dec, 0.1 / 60);
        EXPECT_NEAR(r.Hc, c->hc, 0.1 / 60);
        EXPECT_NEAR(r.Zn, c->zn, 0.1);
        EXPECT_EQ(r.Astro, c->body);
        EXPECT_DOUBLE_EQ(r.APLat, c->lat);
        EXPECT_DOUBLE_EQ(r.APLon, c->lon);
        EXPECT_TRUE(r.Calculated && r.LowerLimb && !r.ArtificialHorizon);
        EXPECT_TRUE(w->BSalvaReta->isEnabled());
    }
    const TRetaDeAltura &r = w->CurrentLop;
    EXPECT_EQ(r.GMTYear, 2024);
    EXPECT_EQ(r.GMTMonth, 11);
    EXPECT_EQ(r.GMTDay, 14);
    // The index-error warning is a show-once box; the calculation goes on.
    EXPECT_EQ(warnings.filter("Index Error (IE)").size(), 2);
}

TEST_F(CelestialWindow, AriesAnchorAndTheTimeZoneWarning)
{
    Open();
    // GHA Aries 2000-01-01 0h = 99.9642 (almanac anchor); Dec 0.
    SetSight("Aries *", EncodeDate(2000, 1, 1), 0, 30, 60, 41);
    w->EdTimeZone->SetValue(-9); // far from 60W: a warning, not an error
    // The zone moved the GMT pair (local time stays): set GMT again.
    EXPECT_EQ(w->EdGMTDate->GetDate(), EncodeDate(1999, 12, 31));
    w->EdGMTDate->SetDate(EncodeDate(2000, 1, 1));
    w->EdGMTTime->SetValue(0);
    Mark();
    Click(w->BCalcLOP);
    ASSERT_EQ(ErrorSinceMark(), QString()) << w->EdLatitude->Position() << " " << w->EdLongitude->Position() << " "
                                           << w->LBStars->currentText().toStdString();
    EXPECT_NEAR(w->CurrentLop.GHA, 99.9642, 0.001);
    EXPECT_NEAR(w->CurrentLop.LHA, 39.9642, 0.001);
    const Reduction red = Reduce(0, 99.9642, 30, 60);
    EXPECT_NEAR(w->CurrentLop.Zn, red.zn, 0.01);
    EXPECT_NEAR(w->CurrentLop.Intercept, (41 - Refraction(41) / 60 - red.hc) * 60, 0.1);
    EXPECT_EQ(w->CurrentLop.TimeZone, -9);
    EXPECT_EQ(warnings.size(), 2);
    // No limb line for a star or point.
    EXPECT_EQ(MemoLines(w->MemoLOP)[3], "Altitude corrections:");
}

TEST_F(CelestialWindow, FailedCalculationsLeaveNoValidLop)
{
    Open();
    struct Case {
        const char *name;
        std::function<void(CelestialWindow &)> change;
        QString error;
        bool inCalculation; // failed inside the computation: the old LOP is no longer valid
    } cases[] = {
        {"empty GMT date", [](CelestialWindow &t) { t.w->EdGMTDate->SetDate(0); }, "Invalid date", false},
        {"sextant altitude 0", [](CelestialWindow &t) { t.w->EdAltitude->SetPosition(0); },
         QString::fromUtf8("Invalid sextant altitude (0\xC2\xB0" "00)"), true},
        {"no body", [](CelestialWindow &t) { t.w->LBStars->setCurrentIndex(-1); }, "Select a star first", false},
        {"below the horizon", [](CelestialWindow &t) { t.w->EdLongitude->SetPosition(-120); },
         "Aries * is not currently visible\nfrom your position. Please check your data", true},
        {"negative height of eye", [](CelestialWindow &t) {
             t.w->CBDipUnit->setCurrentIndex(duMeters);
             t.w->EdDip->SetValue(-2);
         }, "Height of eye / dip: a height of eye cannot be negative", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SaveAriesLop(30, 60, 41); // a valid LOP first
        c.change(*this);
        w->BSalvaReta->setEnabled(false);
        Mark();
        Click(w->BCalcLOP);
        EXPECT_EQ(ErrorSinceMark(), c.error);
        if (c.inCalculation) {
            EXPECT_FALSE(w->CurrentLopValid);
        }
        EXPECT_FALSE(w->BSalvaReta->isEnabled());
    }
    EXPECT_THROW(w->SelectBody("sun"), Error); // case-sensitive
}

// Two star sights whose assumed positions lie on either side of 180 (or on
// one side, with the vessel on the other) give the fix where the vessel is.
// Each sextant altitude is the one the stars had at the true position T:
// Hc from the reference table's GHA and Dec, reduced by hand (Reduce above),
// and Hs found from Ho by undoing Bennett's refraction
// (Ho = Hs - (R0 - 0.06 sin(14.7 R0 + 13)) / 60, R0 at Hs); no dip, no index error.
TEST_F(CelestialWindow, StarSightsAcross180GiveTheFixThere)
{
    const char *const ut = "2024-11-14 17:21:00";
    struct Sight {
        const char *body;
        double apLat, apLon;
    };
    const struct Case {
        const char *what;
        double lat, lon; // T, west-positive
        Sight sights[2];
    } cases[] = {
        {"APs 179 54 E and 179 54 W", 40, 180, {{"Denebola", 40, -179.9}, {"Procyon", 40, 179.9}}},
        {"both APs west, the vessel at 179 56 E", 40, -(179 + 56 / 60.0),
         {{"Denebola", 40, 179.8}, {"Procyon", 40.1, 179.9}}},
        {"both APs east, the vessel at 179 57 W", -10, 179.95, {{"Denebola", -10, -179.8}, {"Procyon", -10.1, -179.7}}},
    };
    auto westOf = [](double lon, double from) { return std::fmod(lon - from + 540.0, 360.0) - 180.0; };
    Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        w->LopCount = 0;
        for (const Sight &s : c.sights) {
            const RefPlace place = ReferencePlace(ut, s.body);
            const double ho = Reduce(place.dec, place.gha, c.lat, c.lon).hc;
            double hs = ho;
            for (int i = 0; i < 10; ++i) {
                const double r0 = Refraction(hs);
                hs = ho + (r0 - 0.06 * std::sin(Rad(14.7 * r0 + 13))) / 60;
            }
            const double day = std::trunc(place.when);
            SetSight(s.body, day, (place.when - day) * 24, s.apLat, s.apLon, hs);
            Mark();
            Click(w->BCalcLOP);
            ASSERT_EQ(ErrorSinceMark(), QString());
            Click(w->BSalvaReta);
            ASSERT_EQ(ErrorSinceMark(), QString());
        }
        ASSERT_EQ(w->LopCount, 2);
        Mark();
        Click(w->BCalcPosAstronomica);
        EXPECT_EQ(ErrorSinceMark(), QString());
        // Within 0.5' of T, with a longitude in (-180, 180].
        EXPECT_NEAR(w->Fix.Lat, c.lat, 0.5 / 60);
        EXPECT_NEAR(westOf(w->Fix.Lon, c.lon) * std::cos(Rad(c.lat)), 0, 0.5 / 60);
        EXPECT_GT(w->Fix.Lon, -180);
        EXPECT_LE(w->Fix.Lon, 180);
        EXPECT_EQ(w->LAstroLon->text().toStdString(), "Lon: " + AngleToStrDM1(w->Fix.Lon, "WE"));
        EXPECT_TRUE(MemoLines(w->MemoPosAstronomica).contains("LOPs 1 and 2:  0.0NM"));
    }
}

// Inputs that no sight can have are refused with a message that names the
// field by its caption, and nothing is computed or saved from them. The
// limits: an index error within 60' either way; Hs within 0..90 degrees
// (0..180 with an artificial horizon, before it is halved); Ho within
// 0..90 degrees as the report shows it, to a tenth of a minute; a height of
// eye not below the sea.
//
// Ho worked by hand for Aries (no parallax, no semi-diameter): Ho = Hs + IE
// + dip - R, with Bennett's refraction R = cot(h + 7.31 / (h + 4.4)) - 0.06
// sin(14.7 R + 13) in minutes at h = Hs:
//   Hs 90°00': cot(90.07744°) = -0.00135, sin(12.980°) = 0.22461,
//     R = -0.00135 - 0.01348 = -0.01483': Ho = 90°00.015' (shows 90°00.0');
//     with IE +0.03' 90°00.045' (90°00.0'), with +0.04' 90°00.055' (90°00.1').
//   Hs 89°59', IE +60': R(89.98333°) = -0.01454': Ho = 90°59.015'.
//   Hs 0°10', 4 m: dip 0.97 sqrt(13.1234 ft) = 3.514'; cot(1.76740°) =
//     32.4079, sin(489.39°) = 0.77278, R = 32.362': Ho = -25.876'.
//   Hs 0°28.8' (typed 288): cot(1.97795°) = 28.9557, sin(438.65°) = 0.98044, R = 28.897':
//     Ho = -0.097' (shows 0°00.1' below), with IE +0.07' -0.027' (0°00.0').
//   With an artificial horizon 180°00' is halved to 90°00' and the IE with
//     it: Ho as for 90°00' with half the IE.
TEST_F(CelestialWindow, SightInputsThatCannotBeASightAreRefusedByName)
{
    const QString deg = QString::fromUtf8("\xC2\xB0");
    const QString ieError =
        "IE ('): an index error lies between -60.0' and 60.0'; a sextant further out must be adjusted first";
    const QString hsError = "Sextant altitude (Hs): a sextant altitude lies between 0" + deg + " and 90" + deg;
    const QString hsAhError = "Sextant altitude (Hs): a sextant altitude lies between 0" + deg + " and 180" + deg +
                              " with an artificial horizon";
    auto hoError = [&deg](const char *ho) {
        return "Sextant altitude (Hs): corrected, it gives H.corr " + QString::fromUtf8(ho) +
               ", which is not between 0" + deg + " and 90" + deg;
    };
    const QString dipError = "Height of eye / dip: a height of eye cannot be negative";
    enum Field { None, IE, Hs, Dip };
    const struct Case {
        const char *ie, *hsDeg, *hsMin, *dip;
        int dipUnit;
        bool artificialHorizon;
        QString error;        // empty: a good sight
        Field field;          // the field that gets the focus
        const char *hcorr{};  // a good sight: the start of its "H.corr:" line
    } cases[] = {
        {"99999999999", "041", "00", "0", duMinutes, false, ieError, IE},
        {"1999", "041", "00", "0", duMinutes, false, ieError, IE},
        {"-60.5", "041", "00", "0", duMinutes, false, ieError, IE},
        {"60", "041", "00", "0", duMinutes, false, "", None}, // the limit itself
        {"0", "120", "00", "0", duMinutes, false, hsError, Hs},
        {"0", "120", "00", "0", duMinutes, true, "", None}, // halved: 60 degrees
        {"0", "190", "00", "0", duMinutes, true, hsAhError, Hs},
        {"0", "041", "00", "-2", duMeters, false, dipError, Dip},
        {"0", "041", "00", "-2", duMinutes, false, "", None}, // a dip in minutes keeps its sign
        {"60", "089", "59", "0", duMinutes, false, hoError("90°59.0'"), Hs},
        {"0", "000", "10", "4", duMeters, false, hoError(" 0°25.9'-"), Hs},
        // The zenith, and the limits as the report shows them.
        {"0", "090", "00", "0", duMinutes, false, "", None, "H.corr: 90°00.0'  LHA:"},
        {"0", "180", "00", "0", duMinutes, true, "", None, "H.corr: 90°00.0'  LHA:"},
        {"0.03", "090", "00", "0", duMinutes, false, "", None, "H.corr: 90°00.0'  LHA:"},
        {"0.04", "090", "00", "0", duMinutes, false, hoError("90°00.1'"), Hs},
        {"0.06", "180", "00", "0", duMinutes, true, "", None, "H.corr: 90°00.0'  LHA:"},
        {"0.08", "180", "00", "0", duMinutes, true, hoError("90°00.1'"), Hs},
        {"0.07", "000", "288", "0", duMinutes, false, "", None, "H.corr:  0°00.0'  LHA:"},
        {"0", "000", "288", "0", duMinutes, false, hoError(" 0°00.1'-"), Hs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "IE " << c.ie << ", Hs " << c.hsDeg << " " << c.hsMin << ", dip "
                                        << c.dip << " unit " << c.dipUnit << (c.artificialHorizon ? ", AH" : ""));
        Open(); // nothing computed before
        SetSight("Aries *", EncodeDate(2000, 1, 1), 0, 30, 60, 41);
        w->CBDipUnit->setCurrentIndex(c.dipUnit);
        if (c.artificialHorizon)
            ClickBox(w->CBArtificialHorizonLOP);
        // Typed as a user types them, each field entered with Tab.
        TabInto(w->EdIE);
        Type(QString::fromLatin1(c.ie));
        TabInto(w->EdDip);
        Type(QString::fromLatin1(c.dip));
        TabInto(w->EdAltitude->Degrees());
        Type(QString::fromLatin1(c.hsDeg));
        TabInto(w->EdAltitude->Minutes());
        Type(QString::fromLatin1(c.hsMin));
        Mark();
        Click(w->BCalcLOP);
        const QString error = ErrorSinceMark();
        if (c.error.isEmpty()) {
            EXPECT_EQ(error, QString());
            EXPECT_TRUE(w->CurrentLopValid);
            EXPECT_TRUE(w->BSalvaReta->isEnabled());
            if (c.hcorr) {
                const QStringList m = MemoLines(w->MemoLOP);
                const auto line =
                    std::find_if(m.begin(), m.end(), [](const QString &l) { return l.startsWith("H.corr:"); });
                EXPECT_TRUE(line != m.end() && line->startsWith(QString::fromUtf8(c.hcorr)))
                    << (line != m.end() ? line->toStdString() : "no H.corr line");
            }
            continue;
        }
        EXPECT_EQ(error, c.error);
        QWidget *field = c.field == IE ? static_cast<QWidget *>(w->EdIE)
                         : c.field == Dip ? static_cast<QWidget *>(w->EdDip)
                                          : static_cast<QWidget *>(w->EdAltitude);
        QWidget *focus = QApplication::focusWidget();
        EXPECT_TRUE(focus == field || field->isAncestorOf(focus));
        // Nothing computed, nothing to save.
        EXPECT_FALSE(w->CurrentLopValid);
        EXPECT_EQ(w->MemoLOP->toPlainText(), QString());
        ASSERT_TRUE(w->BSalvaReta->isEnabled()); // as in a new window: it has nothing to save
        Mark();
        Click(w->BSalvaReta);
        EXPECT_EQ(ErrorSinceMark(), "Invalid LOP.");
        EXPECT_EQ(w->LopCount, 0);
    }
}

// The other page's Sun meridian passage, which gives a position from a
// sextant altitude too, holds to the same limits; so does the body data,
// which reads the index error and the height of eye.
TEST_F(CelestialWindow, OtherCalculationsRefuseTheSameInputs)
{
    const QString deg = QString::fromUtf8("\xC2\xB0");
    Open();
    SetSight("Sun", EncodeDate(2021, 8, 18), 13 + 59 / 60.0, 0, 0, 120);
    Mark();
    Click(w->BPassagemMeridiana);
    EXPECT_EQ(ErrorSinceMark(), "Sextant altitude (Hs): a sextant altitude lies between 0" + deg + " and 90" + deg);
    EXPECT_EQ(MemoLines(w->MemoAstroDados), QStringList{"Position by meridian passage of the Sun"});
    ClickBox(w->CBArtificialHorizonOther);
    Mark();
    Click(w->BPassagemMeridiana); // 120 with an artificial horizon: 60 degrees
    EXPECT_EQ(ErrorSinceMark(), QString());
    EXPECT_TRUE(MemoLines(w->MemoAstroDados).contains("Correcting for artificial horizon."));

    SetSight("Sun", EncodeDate(2021, 8, 18), 13 + 59 / 60.0, 0, 0, 60, 0, duMinutes, 1999);
    for (QPushButton *b : {w->BPassagemMeridiana, w->BCalcAstroDados}) {
        SCOPED_TRACE(b->text().toStdString());
        Mark();
        Click(b);
        EXPECT_TRUE(ErrorSinceMark().startsWith("IE ('): ")) << ErrorSinceMark().toStdString();
    }
}

TEST_F(CelestialWindow, ArtificialHorizonHalvesTheAltitudeAndDropsTheLimbLine)
{
    Open();
    SetSight("Sun", EncodeDate(1992, 10, 13), 0, -40, -150, 99);
    ClickBox(w->CBArtificialHorizonLOP);
    ASSERT_TRUE(w->CBArtificialHorizonLOP->isChecked());
    EXPECT_FALSE(w->CBLowerLimbLOP->isEnabled());
    Mark();
    Click(w->BCalcLOP);
    ASSERT_EQ(ErrorSinceMark(), QString());
    EXPECT_DOUBLE_EQ(w->CurrentLop.InstrumentAltitude, 49.5);
    EXPECT_TRUE(w->CurrentLop.ArtificialHorizon);
    const QStringList m = MemoLines(w->MemoLOP);
    EXPECT_FALSE(m.contains("Altitude of lower limb"));
    EXPECT_EQ(m[3], "Correcting for artificial horizon.");
    EXPECT_EQ(m[4], QString::fromStdString("H.inst: " + AngleToStrDM1(49.5, " -")));
}

TEST_F(CelestialWindow, DipAndIndexErrorFromTheInputs)
{
    Open();
    struct Case {
        double value;
        int unit;
        double dip;
    } cases[] = {{4, duMeters, -0.97 * std::sqrt(4 / 0.3048) / 60}, {9, duFeet, -0.97 * 3 / 60}, {-3.5, duMinutes, -3.5 / 60}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit);
        w->EdDip->SetValue(c.value);
        w->CBDipUnit->setCurrentIndex(c.unit);
        EXPECT_EQ(w->CBDipUnit->Tag(), c.unit);
        w->EdIE->SetValue(2.5);
        w->ReadDipAndIE();
        EXPECT_NEAR(DipCorrection, c.dip, 1e-12);
        EXPECT_DOUBLE_EQ(IECorrection, -2.5 / 60);
    }
}

TEST_F(CelestialWindow, LocalAndGmtTimesFollowEachOther)
{
    Open();
    w->EdTimeZone->SetValue(3);
    w->EdWatchError->setValue(10); // the watch is 10 s fast
    w->EdLocalDate->SetDate(EncodeDate(2024, 3, 5));
    w->EdLocalTime->SetValue(EncodeTime(22, 0, 0));
    EXPECT_EQ(w->EdGMTDate->GetDate(), EncodeDate(2024, 3, 6));
    EXPECT_EQ(w->EdGMTTime->GetTimeText(), "00:59:50");
    // Typing into the GMT time back-computes the local pair by the same rule.
    w->EdGMTTime->Hours()->setFocus();
    w->EdGMTTime->Hours()->selectAll();
    QTest::keyClicks(w->EdGMTTime->Hours(), "23");
    ASSERT_EQ(w->EdGMTTime->GetTimeText(), "23:59:50");
    EXPECT_EQ(w->EdLocalTime->GetTimeText(), "21:00:00");
    EXPECT_EQ(w->EdLocalDate->GetDate(), EncodeDate(2024, 3, 6));
    EXPECT_EQ(w->EdGMTDate->GetDate(), EncodeDate(2024, 3, 6));
    EXPECT_FALSE(w->TimeEditGuard);

    // "Now!" takes the clock's local time and recomputes GMT.
    w->LocalClock = [] { return EncodeDate(2024, 12, 31) + EncodeTime(23, 30, 0); };
    Click(w->BNow);
    EXPECT_EQ(w->EdLocalDate->GetDate(), EncodeDate(2024, 12, 31));
    EXPECT_EQ(w->EdLocalTime->GetTimeText(), "23:30:00");
    EXPECT_EQ(w->EdGMTDate->GetDate(), EncodeDate(2025, 1, 1));
    EXPECT_EQ(w->EdGMTTime->GetTimeText(), "02:29:50");
}

TEST_F(CelestialWindow, AstronomicalPageLocksTheInputs)
{
    Open();
    ShowPage(TFormBsv32::PageFix);
    EXPECT_FALSE(w->EdLatitude->isEnabled());
    EXPECT_FALSE(w->LBStars->isEnabled());
    EXPECT_FALSE(w->EdGMTDate->isEnabled());
    ShowPage(TFormBsv32::PageLOP);
    EXPECT_TRUE(w->EdLatitude->isEnabled());
    EXPECT_TRUE(w->EdDip->isEnabled());
    // The body list: Sun, Moon, four planets, 60 stars, then Aries.
    ASSERT_EQ(w->LBStars->count(), 67);
    EXPECT_EQ(w->LBStars->itemText(0), "Sun");
    EXPECT_EQ(w->LBStars->itemText(1), "Moon");
    EXPECT_EQ(w->LBStars->itemText(66), "Aries *");
    EXPECT_EQ(w->windowTitle(), "Celestial Navigation");
}

TEST_F(CelestialWindow, InputsComeBackInTheNextWindow)
{
    Open();
    SetSight("Sun", EncodeDate(2021, 7, 4), 13.5, -12.5, 45.25, 33.5, 2.5, duFeet, 1.5);
    ClickBox(w->CBArtificialHorizonLOP);
    w->CBLowerLimbOther->SetChecked(false);
    w.reset();

    Open();
    EXPECT_DOUBLE_EQ(w->EdLatitude->Position(), -12.5);
    EXPECT_DOUBLE_EQ(w->EdLongitude->Position(), 45.25);
    EXPECT_DOUBLE_EQ(w->EdAltitude->Position(), 33.5);
    EXPECT_EQ(w->EdGMTDate->GetDate(), EncodeDate(2021, 7, 4));
    EXPECT_EQ(w->EdGMTTime->GetTimeText(), "13:30:00");
    EXPECT_DOUBLE_EQ(w->EdDip->Value(), 2.5);
    EXPECT_EQ(w->CBDipUnit->currentIndex(), int(duFeet));
    EXPECT_DOUBLE_EQ(w->EdIE->Value(), 1.5);
    EXPECT_TRUE(w->CBArtificialHorizonLOP->isChecked());
    EXPECT_FALSE(w->CBLowerLimbLOP->isEnabled());
    EXPECT_FALSE(w->CBLowerLimbOther->Checked());
    // Restoring does not run the time coupling half-way: the local pair is
    // as it was left, not recomputed from a half-restored GMT pair.
    EXPECT_EQ(w->EdLocalTime->GetTimeText(), "13:30:00");
    EXPECT_EQ(w->TabbedNotebook1->currentIndex(), int(TFormBsv32::PageOther));
}

TEST_F(CelestialWindow, NoHeightOfEyeGivesAZeroDipWithoutASign)
{
    Open();
    // -0.97' x sqrt(0) is -0.0: the memo, the LOP dialog and the list file
    // show a plain zero.
    SetSight("Aries *", EncodeDate(2000, 1, 1), 0, 30, 60, 41, 0, duMeters);
    Mark();
    Click(w->BCalcLOP);
    ASSERT_EQ(ErrorSinceMark(), QString());
    EXPECT_TRUE(MemoLines(w->MemoLOP).contains("Dip: 0.0'  IE: 0.0'")) << w->MemoLOP->toPlainText().toStdString();
    Click(w->BSalvaReta);
    ShowPage(TFormBsv32::PageFix);
    SelectGridRow(1);

    QString dipLabel;
    TDlgEditLOP::SetRunner([&](TDlgEditLOP &d) {
        d.show();
        dipLabel = d.LDip->text();
        Click(d.BCancel);
        return d.result();
    });
    Click(w->BEditaLOP);
    EXPECT_EQ(dipLabel, " 0.0'");

    const QString file = QDir(dir.path()).filePath("zero.bll");
    prompts.expectText(PromptKind::SaveFile, file);
    Click(w->BSaveLOPList);
    const auto lines = ReadTextFileLines(file.toStdString());
    ASSERT_EQ(lines.size(), 2u);
    const QStringList fields = QString::fromStdString(lines[1]).split(';');
    ASSERT_GT(fields.size(), 6);
    EXPECT_EQ(fields[6], "  0.0"); // the "Dip" column
}

// A sight before 1900, its watch time typed as local date and time: 08/09/1862
// 22:30:00 with the zone +3 and the watch 10 s fast is 09/09/1862 01:29:50
// GMT (by hand). The saved LOP keeps both: the LOP dialog shows the local
// date-time as typed, and the list file writes it so. Before 1899-12-30 a
// date-time counts its days down and its hours up, so the local date and
// time are joined as such, not added.
TEST_F(CelestialWindow, ALopBefore1900KeepsItsLocalTime)
{
    Open();
    SetSight("Aries *", EncodeDate(2000, 1, 1), 0, 40, 45, 39);
    w->EdTimeZone->SetValue(3);
    w->EdWatchError->setValue(10);
    TabInto(w->EdLocalDate);
    Type("08091862");
    TabInto(w->EdLocalTime->Hours());
    Type("223000");
    ASSERT_EQ(w->EdLocalDate->GetDate(), EncodeDate(1862, 9, 8));
    EXPECT_EQ(w->EdGMTDate->GetDate(), EncodeDate(1862, 9, 9));
    EXPECT_EQ(w->EdGMTTime->GetTimeText(), "01:29:50");

    Mark();
    Click(w->BCalcLOP);
    ASSERT_EQ(ErrorSinceMark(), QString());
    EXPECT_TRUE(MemoLines(w->MemoLOP).contains("09/09/1862 01:29:50 GMT"))
        << w->MemoLOP->toPlainText().toStdString();
    Click(w->BSalvaReta);
    SeeLopDialog(1, [](TDlgEditLOP &d) {
        EXPECT_EQ(d.LLocal->text().toStdString(), "08/09/1862 22:30:00");
        EXPECT_EQ(d.LGMTDate->text().toStdString(), "09/09/1862");
        EXPECT_EQ(d.LGMTTime->text().toStdString(), " 1:29:50  ");
    });

    const auto lines = SavedLopList("1862.bll");
    ASSERT_EQ(lines.size(), 2u);
    const QStringList fields = QString::fromStdString(lines[1]).split(';');
    ASSERT_GT(fields.size(), 2);
    EXPECT_EQ(fields[1], "09/09/1862 01:29:50"); // "GMT Date"
    EXPECT_EQ(fields[2], "08/09/1862 22:30:00"); // "Local Date"
}
