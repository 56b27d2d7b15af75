// The "Other Calculations" page: body data with rising, transit, setting
// and twilight, and the position from the Sun's meridian passage.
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

TEST_F(CelestialWindow, SunMeridianPassage)
{
    Open();
    SetSight("Vega", EncodeDate(2024, 6, 21), 12, 0, 0, 60);
    Mark();
    Click(w->BPassagemMeridiana);
    EXPECT_EQ(ErrorSinceMark(), "Select the Sun for meridian passage calculation");

    w->LBStars->setCurrentText("Sun");
    Click(w->BPassagemMeridiana);
    QStringList m = MemoLines(w->MemoAstroDados);
    ASSERT_GE(m.size(), 14) << w->MemoAstroDados->toPlainText().toStdString();
    EXPECT_EQ(m[0], "Position by meridian passage of the Sun");
    EXPECT_EQ(m[1].toStdString(), "21/06/2024  " + HoursToHMS(12) + " GMT");
    EXPECT_EQ(m[2], "Using altitude of lower limb");
    EXPECT_EQ(m[3], "Altitude corrections:");
    EXPECT_TRUE(m[4].startsWith("Par:"));
    EXPECT_EQ(m[9], "");
    EXPECT_EQ(m[10], "Calculated position:");
    // Near the solstice the Sun is about 23.4N; Ho about 60.2: the Sun-south
    // latitude is Dec + 90 - Ho, the Sun-north one Dec - 90 + Ho.
    EXPECT_TRUE(m[11].endsWith(" if Sun in the North or "));
    EXPECT_TRUE(m[12].endsWith(" if Sun in the South."));
    const double north = StrToAngle(m[11].mid(5, 9).toStdString());
    const double south = StrToAngle(m[12].mid(5, 9).toStdString());
    EXPECT_NEAR(north + south, 2 * 23.43, 0.05); // both sides of the declination
    // 12:00 GMT at the June solstice: the equation of time is about -1.7 min.
    EXPECT_TRUE(m[13].startsWith("Lon:  0\xC2\xB0"));

    ClickBox(w->CBArtificialHorizonOther);
    EXPECT_FALSE(w->CBLowerLimbOther->isEnabled());
    w->EdAltitude->SetPosition(120);
    Click(w->BPassagemMeridiana);
    m = MemoLines(w->MemoAstroDados);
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
