// The celestial window's sight entry, time coupling and one line of
// position, driven through its controls.
#include "support_window.h"

#include "astro/Sextante.h"
#include "astro/Trigonom.h"
#include "base/NumText.h"
#include "base/TextCodec.h"

#include <cmath>

using namespace bsv;
using namespace bsv::test;

namespace {

double Rad(double d) { return d * M_PI / 180; }
double Deg(double r) { return r * 180 / M_PI; }

// Greenwich apparent sidereal time in degrees at 0h UT of the Julian day
// (IAU 1982 mean time plus the equation of the equinoxes).
double GAST0h(double jd, double eqEqSeconds)
{
    const double t = (jd - 2451545.0) / 36525;
    double gmst = 100.46061837 + 36000.770053608 * t + 0.000387933 * t * t - t * t * t / 38710000;
    gmst = std::fmod(gmst, 360.0);
    if (gmst < 0)
        gmst += 360;
    return gmst + eqEqSeconds * 15 / 3600;
}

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

TEST_F(CelestialWindow, SunSightGivesTheIndependentInterceptAndAzimuth)
{
    Open();
    // The Sun on 1992-10-13 at 0h UT: apparent RA 198.378237, Dec -7.783885,
    // distance 0.99760775 AU, nutation in longitude +15.908" (a published
    // worked example); the equation of the equinoxes is 15.908" cos 23.44 / 15.
    const double ra = 198.378237, dec = -7.783885, dist = 0.99760775;
    const double gha = std::fmod(GAST0h(2448908.5, 15.908 * std::cos(Rad(23.4401443)) / 15) - ra + 360, 360);
    const double lat = -40, lon = -150; // 40S 150E
    const double hs = 49.5;
    SetSight("Sun", EncodeDate(1992, 10, 1), 0, lat, lon, hs);
    // The date typed into the GMT date edit.
    w->EdGMTDate->setFocus();
    w->EdGMTDate->selectAll();
    QTest::keyClicks(w->EdGMTDate, "13101992");
    ASSERT_EQ(w->EdGMTDate->GetDate(), EncodeDate(1992, 10, 13));

    Mark();
    Click(w->BCalcLOP);
    ASSERT_EQ(ErrorSinceMark(), QString());
    ASSERT_TRUE(w->CurrentLopValid);
    const TRetaDeAltura &r = w->CurrentLop;

    const Reduction red = Reduce(dec, gha, lat, lon);
    // Lower limb: + semidiameter, - refraction, + parallax at the altitude.
    const double sd = 959.63 / dist / 60, hp = 8.794 / dist / 60;
    const double ho = hs + (sd - Refraction(hs) + hp * std::cos(Rad(hs))) / 60;
    EXPECT_NEAR(r.GHA, gha, 0.005);
    EXPECT_NEAR(r.Dec, dec, 0.002);
    EXPECT_NEAR(r.Hc, red.hc, 0.01);
    EXPECT_NEAR(r.Zn, red.zn, 0.02);
    EXPECT_NEAR(r.Intercept, (ho - red.hc) * 60, 0.5);
    EXPECT_NEAR(r.SemiDiameterCorr, sd, 0.05);
    EXPECT_EQ(r.Astro, "Sun");
    EXPECT_EQ(r.GMTYear, 1992);
    EXPECT_EQ(r.GMTMonth, 10);
    EXPECT_EQ(r.GMTDay, 13);
    EXPECT_DOUBLE_EQ(r.APLat, -40);
    EXPECT_DOUBLE_EQ(r.APLon, -150);
    EXPECT_TRUE(r.Calculated && r.LowerLimb && !r.ArtificialHorizon);

    const QStringList m = MemoLines(w->MemoLOP);
    ASSERT_GE(m.size(), 14) << w->MemoLOP->toPlainText().toStdString();
    EXPECT_EQ(m[0], "LOP for Sun");
    EXPECT_EQ(m[1], "13/10/1992 00:00:00 GMT");
    EXPECT_EQ(m[2], QString::fromStdString("Ass.Pos. Lat:" + AngleToStrDM1(-40, "NS") + "  Lon:" + AngleToStrDM1(-150, "WE")));
    EXPECT_EQ(m[3], "Altitude of lower limb");
    EXPECT_EQ(m[4], "Altitude corrections:");
    EXPECT_EQ(m[6], "Dip: 0.0'  IE: 0.0'");
    EXPECT_EQ(m[10], "-----------------------------");
    EXPECT_EQ(m[12], QString::fromStdString("Intercept:" + FormatFixed(r.Intercept, 1, 5) + " NM" +
                                            (r.Intercept > 0 ? " (towards)" : " (away)")));
    EXPECT_EQ(m[13], QString::fromStdString("Az.calc: " + FormatFixed(r.Zn, 0, 4) + "\xC2\xB0"));
    EXPECT_TRUE(w->BSalvaReta->isEnabled());
    // The index-error warning is a show-once box; the calculation goes on.
    EXPECT_TRUE(warnings.filter("Index Error (IE)").size() == 1);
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
         }, "Invalid floating point operation", false},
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
