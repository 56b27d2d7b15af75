// The "Other Calculations" page: body data with rising, transit, setting
// and twilight, and the position from the Sun's meridian passage.
#include "ReferenceEphemeris.h"
#include "ReferenceRiseSet.h"
#include "support_window.h"

#include "astro/Sextante.h"
#include "astro/Trigonom.h"

#include <algorithm>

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

// The body, date, time and assumed position typed into the window as a user
// does ("18082021", "135900", "90000n", "083142w"), then "Object data"
// clicked; the report's lines, or none when the command failed.
QStringList TypedBodyData(CelestialWindow &t, const char *body, const char *date, const char *time,
                          const char *lat, const char *lon)
{
    t.SetSight("Vega", EncodeDate(2000, 1, 1), 6, 10, 10, 0); // all else as before each case
    t.ChooseBody(QString::fromLatin1(body));
    EXPECT_EQ(t.w->LBStars->currentText(), QString::fromLatin1(body));
    TabInto(t.w->EdGMTDate);
    Type(QString::fromLatin1(date));
    TabInto(t.w->EdGMTTime->Hours());
    Type(QString::fromLatin1(time));
    TabInto(t.w->EdLatitude->Degrees());
    Type(QString::fromLatin1(lat));
    TabInto(t.w->EdLongitude->Degrees());
    Type(QString::fromLatin1(lon));
    t.Mark();
    t.Click(t.w->BCalcAstroDados);
    const QString error = t.ErrorSinceMark();
    EXPECT_EQ(error, QString());
    return error.isEmpty() ? t.MemoLines(t.w->MemoAstroDados) : QStringList();
}

} // namespace

// The days of the report's known faults, typed into the window as a user
// does and reported with "Object data": the status of the UT day and every
// time agree with the reference table (another ephemeris): the Sun above the
// horizon all day at 69°42'N on 18/05/2031; the Moon above it all day at
// 65°N on 10/01/2025; civil twilight on the last evening it exists and the
// first day without it at 62°N; the Moon's rising or setting slipping past
// midnight at 41°N, 52°N and 60°N.
TEST_F(CelestialWindow, BodyDataRiseSetAndTwilightOfTheUTDay)
{
    Open();
    const std::vector<RefRiseSet> table = LoadReferenceRiseSet();
    struct Case {
        const char *body, *date, *lat, *lon; // as typed
        double latitude, longitude;          // the table's place
    } cases[] = {
        {"Sun", "18052031", "69420n", "019000e", 69.7, -19.0},
        {"Moon", "10012025", "65000n", "020000w", 65.0, 20.0},
        {"Sun", "30052025", "62000n", "010000e", 62.0, -10.0},
        {"Sun", "31052025", "62000n", "010000e", 62.0, -10.0},
        {"Moon", "12052025", "41000n", "074000w", 41.0, 74.0},
        {"Moon", "02042025", "52000n", "013000e", 52.0, -13.0},
        {"Moon", "27052025", "60000n", "030000w", 60.0, 30.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.body) + " " + c.date);
        const QStringList lines = TypedBodyData(*this, c.body, c.date, "120000", c.lat, c.lon);
        ASSERT_NEAR(w->EdLatitude->Position(), c.latitude, 1e-9);
        ASSERT_NEAR(w->EdLongitude->Position(), c.longitude, 1e-9);
        std::vector<std::string> report;
        for (const QString &l : lines)
            report.push_back(l.toStdString());
        const std::string date = report.empty() ? "" : report[0].substr(std::strlen(c.body) + 1, 10);
        ASSERT_EQ(date, std::string(c.date, 2) + "/" + std::string(c.date + 2, 2) + "/" + std::string(c.date + 4));
        const RefRiseSet *day = FindReferenceDay(table, c.body, date, c.latitude, c.longitude);
        ASSERT_NE(day, nullptr);
        const bool moon = std::string(c.body) == "Moon";
        EXPECT_EQ(CheckEventLines(report, *day, (moon ? 2.0 : 1.0) / 60), "");
        if (!moon) {
            const RefRiseSet *twilight = FindReferenceDay(table, "Twilight", date, c.latitude, c.longitude);
            ASSERT_NE(twilight, nullptr);
            EXPECT_EQ(CheckEventLines(report, *twilight, 1.0 / 60), "");
        }
    }
}

// At a pole the body's place, altitude and azimuth are reported, and
// rising, transit, setting and twilight are said to be undefined there. By
// hand from the reference table (the Sun at 13:59 GMT on 18/08/2021: GHA
// 28.80343, Dec +12.90330, SD 15.802'; Aries' GHA 176.90257): RA = 176.90257
// - 28.80343 = 148.09914 degrees = 9:52:23.8; at a pole the altitude is the
// declination seen from it (+Dec at 90 N, -Dec at 90 S) and the azimuth,
// reckoned from the assumed meridian as the limit of the usual one, is
// 180 + LHA at 90 N (208.80) and 360 - LHA at 90 S (331.20).
TEST_F(CelestialWindow, BodyDataAtThePoles)
{
    Open();
    const double gha = 28.80343, dec = 12.90330;
    struct Case {
        const char *lat;
        double hc;
        const char *zn;
    } cases[] = {{"90000n", dec, "208.80"}, {"90000s", -dec, "331.20"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lat);
        const QStringList m = TypedBodyData(*this, "Sun", "18082021", "135900", c.lat, "000000e");
        QStringList expected = {
            "Sun 18/08/2021 13:59:00 GMT",
            QString::fromStdString("GHA:" + AngleToStrDM1(gha, " -") + "  Dec:" + AngleToStrDM1(dec, "NS")),
            QString::fromStdString("LHA: " + AngleToStrDM1(gha, " -") + "  RA: 9:52:24  "),
            "Semi-diameter: 15.8'",
            "In assumed position:",
        };
        if (c.hc < 0)
            expected << "Not visible (negative altitude)";
        ASSERT_EQ(m.size(), expected.size() + 3);
        EXPECT_EQ(m.mid(0, expected.size()), expected);
        const QString hcLine = m[expected.size()];
        EXPECT_TRUE(hcLine.startsWith(QString::fromStdString("Hc:" + AngleToStrDM1(c.hc, " -") + " Hi:")))
            << hcLine.toStdString();
        EXPECT_TRUE(hcLine.endsWith(QString::fromUtf8(" Az.calc:%1°").arg(QLatin1String(c.zn))))
            << hcLine.toStdString();
        EXPECT_EQ(m[expected.size() + 1], "Rise, meridian passage and set undefined at the pole");
        EXPECT_EQ(m[expected.size() + 2], "Civil twilight undefined at the pole");
    }
}

// Times are rounded before their day is decided. By the reference
// generator's method (python3-ephem places, geocentric altitude of the
// centre): at 0 N 83°14.2'W on 15/06/2025 the evening civil twilight falls
// at 23:59:45.3 GMT, which to the minute is 0:00 of the next day; at
// 08:59:37 GMT on 20/03/2025, 1.6 minutes before the equinox, the Sun's
// right ascension is 359.99897 degrees, 23:59:59.75, which to the second is
// 0:00:00.
TEST_F(CelestialWindow, BodyDataTimesAreRoundedBeforeTheirDay)
{
    Open();
    const QStringList twilight = TypedBodyData(*this, "Sun", "15062025", "120000", "00000n", "083142w");
    EXPECT_EQ(LineStarting(twilight, "evening civil twilight:"),
              "evening civil twilight: 0:00  GMT,next day");
    const QStringList equinox = TypedBodyData(*this, "Sun", "20032025", "085937", "00000n", "000000e");
    EXPECT_TRUE(LineStarting(equinox, "LHA:").endsWith("  RA: 0:00:00  "))
        << LineStarting(equinox, "LHA:").toStdString();
}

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
    // 40S 150E in October: on the GMT day the Sun sets at 08:17 and rises
    // again at 19:14 (python3-ephem: 8.2905 h and 19.2382 h).
    EXPECT_NEAR(EventLineHours(LineStarting(m, "Rise:").toStdString(), "Rise:"), 19.2382, 1.0 / 60);
    EXPECT_FALSE(LineStarting(m, "Merid.:").isEmpty());
    EXPECT_NEAR(EventLineHours(LineStarting(m, "Set   :").toStdString(), "Set   :"), 8.2905, 1.0 / 60);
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
        {"Polaris",
         -60,
         {"Body always below horizon", "Not visible (negative altitude)"},
         {"Rise:", "Merid.:"}},
        // Aries has no rising or setting anywhere, so nothing is said at a pole either.
        {"Aries *", 90, {"In assumed position:"}, {"Rise", "Merid.:", "Set   :", "Civil", "Body always"}},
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

// Noon sights where one of the two latitudes would lie beyond a pole: the
// Sun low in the south in December from 50°N, its mirror in June from 50°S,
// and the Sun in the zenith through an artificial horizon (180°00'), typed
// into the window as a user types them. Declination, GHA and semi-diameter
// come from the reference table; the rest is worked by hand, with Bennett's
// refraction R = cot(h + 7.31 / (h + 4.4)) - 0.06 sin(14.7 R + 13) and no
// parallax for the Sun:
//   19/12/1999 10:12:58: Dec 23.40485°S = 23°24.291'S, GHA 334.02470, SD
//   16.256'. Hs 16°22.8': R = cot(16.73178°) - 0.06 sin(61.90°) = 3.32647 -
//   0.05293 = 3.274'; T = 16.256 - 3.274 = 12.982'; Ho = 16°35.782', z =
//   73°24.218'. Sun south: Dec + z = 49°59.927'N. Sun north: Dec - z =
//   96°48.509'S, beyond the pole. Longitude = GHA = 25°58.518'E; equation
//   of time = GHA - (10:12:58 - 12h) x 15 = 0.78303° = 0°46.98'W.
//   21/06/2024 20:40:00: Dec 23.43482°N = 23°26.089'N, GHA 129.50011, SD
//   15.738'. Hs 16°39.0': R = cot(16.99727°) - 0.06 sin(61.09°) = 3.27141 -
//   0.05252 = 3.219'; T = 12.519'; Ho = 16°51.519', z = 73°08.481'. Sun
//   north: Dec - z = 49°42.392'S. Sun south: 96°34.570'N, beyond the pole.
//   Longitude 129°30.007'W; equation of time 129.50011 - 130 = -0.49989° =
//   0°29.99'E.
//   Zenith: 180°00' halved is 90°00'; R(90°) = -0.015': Ho = 90°00.015',
//   z = -0.015', both latitudes within 0.02' of the declination.
TEST_F(CelestialWindow, SunMeridianPassageOffersOnlyLatitudesOnTheGlobe)
{
    Open();
    const struct Case {
        const char *ut;
        double dec, gha;                           // the reference table's
        const char *date, *time, *hsDeg, *hsMin;  // typed
        double hs;
        bool artificialHorizon;
        QStringList report; // from the line with the date on
    } cases[] = {
        {"1999-12-19 10:12:58", -23.40485, 334.02470, "19121999", "101258", "016", "228", 16.38, false,
         {"19/12/1999  10:12:58   GMT", "Using altitude of lower limb", "Altitude corrections:",
          "Par: 0.0'  Refr:-3.3'  SD:16.3'  Dip: 0.0'  IE: 0.0'", "Total Altitude Correction:13.0'",
          "Corrected Altitude:16°35.8' ", "Equation of Time: 0°47.0'W", "Declination:23°24.3'S", "",
          "Calculated position:", "No latitude if Sun in the North (beyond the pole) or ",
          "Lat: 49°59.9'N if Sun in the South.", "Lon: 25°58.5'E"}},
        {"2024-06-21 20:40:00", 23.43482, 129.50011, "21062024", "204000", "016", "390", 16.65, false,
         {"21/06/2024  20:40:00   GMT", "Using altitude of lower limb", "Altitude corrections:",
          "Par: 0.0'  Refr:-3.2'  SD:15.7'  Dip: 0.0'  IE: 0.0'", "Total Altitude Correction:12.5'",
          "Corrected Altitude:16°51.5' ", "Equation of Time: 0°30.0'E", "Declination:23°26.1'N", "",
          "Calculated position:", "Lat: 49°42.4'S if Sun in the North or ",
          "No latitude if Sun in the South (beyond the pole).", "Lon: 129°30.0'W"}},
        {"1999-12-19 10:12:58", -23.40485, 334.02470, "19121999", "101258", "180", "000", 180, true,
         {"19/12/1999  10:12:58   GMT", "Correcting for artificial horizon.", "H.inst: 90°00.0' ",
          "Altitude corrections:", "Par: 0.0'  Refr: 0.0'  SD: 0.0'  Dip: 0.0'  IE: 0.0'",
          "Total Altitude Correction: 0.0'", "Corrected Altitude:90°00.0' ", "Equation of Time: 0°47.0'W",
          "Declination:23°24.3'S", "", "Calculated position:", "Lat: 23°24.3'S if Sun in the North or ",
          "Lat: 23°24.3'S if Sun in the South.", "Lon: 25°58.5'E"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.ut) + (c.artificialHorizon ? ", artificial horizon" : ""));
        const RefPlace sun = ReferencePlace(c.ut, "Sun");
        ASSERT_NEAR(sun.dec, c.dec, 1e-5); // the values worked above
        ASSERT_NEAR(sun.gha, c.gha, 1e-5);
        SetSight("Sun", EncodeDate(2000, 1, 1), 0, 0, 0, 41);
        if (c.artificialHorizon)
            ClickBox(w->CBArtificialHorizonOther);
        TabInto(w->EdGMTDate);
        Type(QString::fromLatin1(c.date));
        TabInto(w->EdGMTTime->Hours());
        Type(QString::fromLatin1(c.time));
        TabInto(w->EdAltitude->Degrees());
        Type(QString::fromLatin1(c.hsDeg));
        TabInto(w->EdAltitude->Minutes());
        Type(QString::fromLatin1(c.hsMin));
        ASSERT_NEAR(w->EdAltitude->Position(), c.hs, 1e-9);
        Mark();
        Click(w->BPassagemMeridiana);
        ASSERT_EQ(ErrorSinceMark(), QString());
        QStringList expected = c.report;
        expected.prepend("Position by meridian passage of the Sun");
        EXPECT_EQ(MemoLines(w->MemoAstroDados), expected);
    }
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

// Dates outside 1801-03-01 .. 2099-12-31, typed into the window as a user
// does, reported with "Object data": the place is that of the date shown,
// against the reference table (tools/ephemeris-reference's
// make_dates_reference.py, the proleptic Gregorian calendar of the date
// edits). The Sun of 01/03/2100 12h has the declination 7.45214 S, 7°27.13'S
// (the day after gives 7°04'); the Moon of 01/06/1750 12h is at GHA 41.67593,
// Dec 16.39418 N. Tolerances: the text's rounding (0.05') and the
// computation (0.05', the Moon 0.3').
TEST_F(CelestialWindow, ObjectDataForDatesFarFromNowIsThePlaceOfTheDateShown)
{
    Open();
    const struct {
        const char *body, *date, *ut, *line;
        double tolerance;
    } cases[] = {
        {"Sun", "01032100", "2100-03-01 12:00:00", "Sun 01/03/2100 12:00:00 GMT", 0.1},
        {"Moon", "01061750", "1750-06-01 12:00:00", "Moon 01/06/1750 12:00:00 GMT", 0.35},
        {"Sun", "01061750", "1750-06-01 12:00:00", "Sun 01/06/1750 12:00:00 GMT", 0.1},
        {"Moon", "01032100", "2100-03-01 12:00:00", "Moon 01/03/2100 12:00:00 GMT", 0.35},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const QStringList report = TypedBodyData(*this, c.body, c.date, "120000", "40000n", "000000w");
        ASSERT_GE(report.size(), 2);
        EXPECT_EQ(report[0], c.line);
        const QString &l = report[1]; // "GHA:ddd°mm.m'   Dec:dd°mm.m'N"
        const int dec = l.indexOf("  Dec:");
        ASSERT_TRUE(l.startsWith("GHA:") && dec > 0) << l.toStdString();
        const RefPlace p = ReferencePlace(c.ut, c.body);
        EXPECT_NEAR(AngleDiff(StrToAngle(l.mid(4, dec - 4).toStdString()), p.gha) * 60.0, 0.0, c.tolerance);
        EXPECT_NEAR((StrToAngle(l.mid(dec + 6).toStdString()) - p.dec) * 60.0, 0.0, c.tolerance);
    }
    // As an almanac of 2100 prints it (0.02' from a rounding boundary).
    const QStringList sun = TypedBodyData(*this, "Sun", "01032100", "120000", "40000n", "000000w");
    ASSERT_GE(sun.size(), 2);
    EXPECT_TRUE(sun[1].endsWith("Dec: 7°27.1'S")) << sun[1].toStdString();
}

// A year typed with four digits is that year, also below 100: the Sun of
// 15/06/0050 12:00:00 GMT (proleptic Gregorian) has GHA 1°00.9' and Dec
// 23°30.6'N by ERFA and PyEphem; the Sun of 2050, which the window took
// before, has GHA 359°51.0', Dec 23°19.3'N. The local date field (time zone
// 0) shows the same day, not 15/06/2050.
TEST_F(CelestialWindow, AFourDigitYearBelow100IsThatYear)
{
    Open();
    const QStringList report = TypedBodyData(*this, "Sun", "15060050", "120000", "40000n", "000000w");
    ASSERT_GE(report.size(), 2);
    EXPECT_EQ(report[0], "Sun 15/06/0050 12:00:00 GMT");
    EXPECT_EQ(report[1], QString::fromUtf8("GHA: 1°00.9'   Dec:23°30.6'N"));
    EXPECT_EQ(w->EdGMTDate->text(), "15/06/0050");
    EXPECT_EQ(w->EdLocalDate->text(), "15/06/0050");
    EXPECT_DOUBLE_EQ(w->EdLocalDate->GetDate(), EncodeDate(50, 6, 15));
}

// GHA and LHA run 0°00.0' to 359°59.9': the Sun of 01/09/1961 12:00:00 GMT
// has GHA 359.99928 (reference table), 359°59.957', which rounds to 360°00.0'
// and so reads 0°00.0'; from 0°00.04'E its LHA is 359°59.997', read the same.
// Dec 8.27168 N is 8°16.30'N. Object data, the LOP report and the LOP
// dialog show them so.
TEST_F(CelestialWindow, HourAnglesThatRoundTo360ReadZero)
{
    Open();
    const RefPlace sun = ReferencePlace("1961-09-01 12:00:00", "Sun");
    ASSERT_NEAR(sun.gha, 359.99928, 1e-5);
    ASSERT_NEAR(sun.dec, 8.27168, 1e-5);
    SetSight("Sun", EncodeDate(1961, 9, 1), 12, 40, -0.04 / 60, 58);
    Mark();
    Click(w->BCalcAstroDados);
    ASSERT_EQ(ErrorSinceMark(), QString());
    const QStringList data = MemoLines(w->MemoAstroDados);
    ASSERT_GE(data.size(), 3);
    EXPECT_EQ(data[1], QString::fromUtf8("GHA: 0°00.0'   Dec: 8°16.3'N"));
    EXPECT_TRUE(data[2].startsWith(QString::fromUtf8("LHA:  0°00.0'   RA:"))) << data[2].toStdString();

    Click(w->BCalcLOP);
    ASSERT_EQ(ErrorSinceMark(), QString());
    const QStringList lop = MemoLines(w->MemoLOP);
    EXPECT_TRUE(lop.contains(QString::fromUtf8("GHA:  0°00.0'   Dec:  8°16.3'N")))
        << lop.join('\n').toStdString();
    EXPECT_TRUE(std::any_of(lop.begin(), lop.end(), [](const QString &l) {
        return l.endsWith(QString::fromUtf8(" LHA:  0°00.0' "));
    })) << lop.join('\n').toStdString();

    Click(w->BSalvaReta);
    QString gha, lha;
    SeeLopDialog(1, [&](TDlgEditLOP &d) {
        gha = d.LGHA->text();
        lha = d.LLHA->text();
    });
    EXPECT_EQ(gha, QString::fromUtf8(" 0°00.0' "));
    EXPECT_EQ(lha, QString::fromUtf8(" 0°00.0' "));
}
