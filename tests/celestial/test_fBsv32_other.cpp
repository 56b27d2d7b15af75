// The "Other Calculations" page: body data with rising, transit, setting
// and twilight, and the position from the Sun's meridian passage.
#include "ReferenceEphemeris.h"
#include "support_window.h"

#include "astro/Sextante.h"
#include "astro/Trigonom.h"

using namespace bsv;
using namespace bsv::test;

namespace {

// The value of "Hi:" in a body-data report line.
double HiOf(const QString &line)
{
    const int at = line.indexOf(" Hi:");
    const int end = line.indexOf(" Az.calc:");
    return StrToAngle(line.mid(at + 4, end - at - 4).trimmed().toStdString());
}

QString LineStarting(const QStringList &lines, const QString &start)
{
    for (const QString &l : lines)
        if (l.startsWith(start))
            return l;
    return QString();
}

} // namespace

TEST_F(CelestialWindow, SunDataWithRiseSetAndTwilight)
{
    Open();
    SetSight("Sun", EncodeDate(1992, 10, 13), 0, -40, -150, 0);
    ShowPage(TFormBsv32::PageOther);
    Mark();
    Click(w->BCalcAstroDados);
    ASSERT_EQ(ErrorSinceMark(), QString());
    const QStringList m = MemoLines(w->MemoAstroDados);
    EXPECT_EQ(m[0], "Sun 13/10/1992 00:00:00 GMT");
    EXPECT_TRUE(m[1].startsWith("GHA:183"));
    EXPECT_TRUE(m[2].startsWith("LHA: 333"));
    EXPECT_EQ(m[3], "Semi-diameter: 16.0'");
    EXPECT_EQ(m[4], "In assumed position:");
    EXPECT_TRUE(m[5].startsWith("Hc:49"));
    // 40S 150E in October: the Sun rose the day before (GMT) and sets the same day.
    EXPECT_TRUE(LineStarting(m, "Rise:").endsWith("GMT,day before") || LineStarting(m, "Rise:").endsWith("GMT"));
    EXPECT_FALSE(LineStarting(m, "Merid.:").isEmpty());
    EXPECT_FALSE(LineStarting(m, "Set   :").isEmpty());
    EXPECT_FALSE(LineStarting(m, "morning civil twilight:").isEmpty());
    EXPECT_FALSE(LineStarting(m, "evening civil twilight:").isEmpty());
    EXPECT_TRUE(LineStarting(m, "Mag:").isEmpty());
}

TEST_F(CelestialWindow, BodyDataHiUsesTheDipShownNow)
{
    Open();
    SetSight("Vega", EncodeDate(2000, 1, 1), 20, 40, 0, 0);
    Click(w->BCalcAstroDados);
    const double hi0 = HiOf(LineStarting(MemoLines(w->MemoAstroDados), "Hc:"));
    // A height of eye typed now counts at once, without a LOP calculation first.
    w->EdDip->SetValue(4);
    w->CBDipUnit->setCurrentIndex(duMeters);
    Click(w->BCalcAstroDados);
    const QStringList m = MemoLines(w->MemoAstroDados);
    const double hi4 = HiOf(LineStarting(m, "Hc:"));
    EXPECT_NEAR((hi4 - hi0) * 60, 0.97 * std::sqrt(4 / 0.3048), 0.11);
    EXPECT_FALSE(LineStarting(m, "Mag:").isEmpty());
    EXPECT_TRUE(LineStarting(m, "Semi-diameter").isEmpty());
}

TEST_F(CelestialWindow, BodyDataSpecialCases)
{
    Open();
    struct Case {
        const char *body;
        double lat;
        QStringList present, absent;
    } cases[] = {
        // Aries from the equator: declination 0 seen from latitude 0 has no
        // azimuth by the LOP formula; the report must still come.
        {"Aries *", 0, {"In assumed position:"}, {"Rise:", "Merid.:", "Set   :", "Body always"}},
        {"Polaris", 60, {"Body always above horizon", "Merid.:", "Mag:"}, {"Rise:", "Set   :"}},
        {"Polaris", -60, {"Body always below horizon", "Not visible (negative altitude)"}, {"Rise:", "Merid.:"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        SetSight(c.body, EncodeDate(2000, 1, 1), 6, c.lat, 10, 0);
        Mark();
        Click(w->BCalcAstroDados);
        ASSERT_EQ(ErrorSinceMark(), QString());
        const QStringList m = MemoLines(w->MemoAstroDados);
        for (const QString &s : c.present)
            EXPECT_FALSE(LineStarting(m, s).isEmpty()) << s.toStdString();
        for (const QString &s : c.absent)
            EXPECT_TRUE(LineStarting(m, s).isEmpty()) << s.toStdString();
    }
    w->EdGMTDate->SetDate(0);
    Mark();
    Click(w->BCalcAstroDados);
    EXPECT_EQ(ErrorSinceMark(), "Invalid date");
}

// The Sun observed on the meridian, reported line by line. The equation of
// time, declination, latitudes and longitude follow from the reference
// table (the Sun's GHA 28.80343 and Dec +12.90330 at 13:59 GMT, SD 15.802')
// with the corrections computed by hand (Bennett's refraction at 67°54':
// 0.385'; dip for 4 m: 3.514'); the instant and altitude leave every figure
// at least 0.04' from a rounding boundary. Equation of time = GHA -
// (13:59 - 12h) x 15 = -0.94657 degrees; longitude = the GHA.
TEST_F(CelestialWindow, SunMeridianPassage)
{
    Open();
    SetSight("Vega", EncodeDate(2021, 8, 18), 12, 0, 0, 60);
    Mark();
    Click(w->BPassagemMeridiana);
    EXPECT_EQ(ErrorSinceMark(), "Select the Sun for meridian passage calculation");

    const RefPlace sun = ReferencePlace("2021-08-18 13:59:00", "Sun");
    ASSERT_NEAR(sun.gha, 28.80343, 1e-5);
    ASSERT_NEAR(sun.dec, 12.90330, 1e-5);
    ASSERT_NEAR(sun.sd, 15.802, 1e-3);
    SetSight("Sun", EncodeDate(2021, 8, 18), 13 + 59 / 60.0, 0, 0, 67 + 54 / 60.0, 4, duMeters, 2.0);
    Click(w->BPassagemMeridiana);
    const QStringList expected = {
        "Position by meridian passage of the Sun",
        "18/08/2021  13:59:00   GMT",
        "Using altitude of lower limb",
        "Altitude corrections:",
        "Par: 0.0'  Refr:-0.4'  SD:15.8'  Dip:-3.5'  IE: 2.0'",
        "Total Altitude Correction:13.9'",
        QString::fromUtf8("Corrected Altitude:68°07.9' "),
        QString::fromUtf8("Equation of Time: 0°56.8'E"),
        QString::fromUtf8("Declination:12°54.2'N"),
        "",
        "Calculated position:",
        QString::fromUtf8("Lat:  8°57.9'S if Sun in the North or "),
        QString::fromUtf8("Lat: 34°46.3'N if Sun in the South."),
        QString::fromUtf8("Lon: 28°48.2'W"),
    };
    EXPECT_EQ(MemoLines(w->MemoAstroDados), expected);

    ClickBox(w->CBArtificialHorizonOther);
    EXPECT_FALSE(w->CBLowerLimbOther->isEnabled());
    w->EdAltitude->SetPosition(120);
    Click(w->BPassagemMeridiana);
    const QStringList m = MemoLines(w->MemoAstroDados);
    EXPECT_EQ(m[2], "Correcting for artificial horizon.");
    EXPECT_EQ(m[3].toStdString(), "H.inst: " + AngleToStrDM1(60, " -"));
}

TEST_F(CelestialWindow, SunPrecisionSwitch)
{
    Open();
    ShowPage(TFormBsv32::PageOther);
    ASSERT_TRUE(w->CBSolHighPrecision->isChecked());
    ClickBox(w->CBSolHighPrecision);
    EXPECT_FALSE(Sol->Precise);
    ClickBox(w->CBSolHighPrecision);
    EXPECT_TRUE(Sol->Precise);
}
