// TFormBsv32: the "Other Calculations" page: what a body looks like from
// the assumed position, and the position from the Sun's meridian passage.
#include "celestial/fBsv32.h"

#include "astro/Astros.h"
#include "astro/PACalc.h"
#include "astro/Sextante.h"
#include "astro/Trigonom.h"
#include "base/Errors.h"
#include "base/NumText.h"
#include "controls/KvCheckBox.h"
#include "controls/NavEdit.h"
#include "widgets/ComboEdits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>

namespace bsv {

namespace {
std::string S(const QString &s) { return s.toStdString(); }
std::string F41(double v) { return FormatFixed(v, 1, 4); }
} // namespace

void TFormBsv32::BCalcAstroDadosClick()
{
    SelectBody(LBStars->currentText());
    ReadAssumedPosition();
    ReadGMTDateTime();
    MemoAstroDados->clear();
    TAstro &body = *AstroAtual;

    const std::vector<std::string> events = RiseTransitSetLines(body, GMTDay, GMTMonth, GMTYear, ApLat, ApLon);

    // The search above leaves the body at an instant of its own: the place
    // read below (RA, semidiameter, parallax) is computed for the GMT instant
    // after it.
    double gha = 0, dec = 0;
    body.CalcGHADec(GMTDay, GMTMonth, GMTYear, GMTHours, gha, dec);
    double hc = 0, lha = 0, intercept = 0, zn = 0;
    bool above = false;
    // Must not fail on the equator for a body of declination 0.
    SightReductionNoRaise(dec, gha, ApLat, ApLon, 0, hc, lha, intercept, above, zn);

    // The instrument reading the body would give: with the dip and index
    // error the window shows now.
    ReadDipAndIE();
    const bool lower = CBLowerLimbOther->Checked();
    const double hi =
        hc - TotalAltitudeCorrection(body, hc, -IECorrection, DipCorrection, lower, false).Total;

    auto add = [this](const std::string &l) { AddLine(MemoAstroDados, l); };
    add(body.Name + " " + S(EdGMTDate->text()) + " " + S(EdGMTTime->GetTimeText()) + " GMT");
    add("GHA:" + HourAngleToStrDM1(gha) + "  Dec:" + AngleToStrDM1(dec, "NS"));
    add("LHA: " + HourAngleToStrDM1(lha) + "  RA:" + RightAscensionToHMS(body.GetRA()));
    if (&body == Sol || &body == Lua)
        add("Semi-diameter: " + F41(body.GetSemiDiameter()) + "'");
    add("In assumed position:");
    if (!above)
        add("Not visible (negative altitude)");
    add("Hc:" + AngleToStrDM1(hc, " -") + " Hi:" + AngleToStrDM1(hi, " -") + " Az.calc:" + FormatFixed(zn, 2, 6) +
        DegreeSign);
    for (const std::string &l : events)
        add(l);
    if (dynamic_cast<TEstrela *>(&body))
        add("Mag:" + F41(body.GetMagnitude()));
    if (&body == Sol)
        for (const std::string &l : CivilTwilightLines(body, GMTDay, GMTMonth, GMTYear, ApLat, ApLon))
            add(l);
}

void TFormBsv32::CalcMeridianPassage()
{
    SelectBody(LBStars->currentText());
    if (AstroAtual != Sol)
        throw Error("Select the Sun for meridian passage calculation");
    MemoAstroDados->clear();
    auto add = [this](const std::string &l) { AddLine(MemoAstroDados, l); };
    add("Position by meridian passage of the Sun");
    ReadSextantAltitude();
    ReadGMTDateTime();
    ReadDipAndIE();
    const double h = GMTHours;
    Sol->CalcPosition(GMTDay, GMTMonth, GMTYear, h);
    const double e = Sol->GetEquationOfTime() * 15.0;
    const double dec = Sol->GetDecl();
    const bool artificial = CBArtificialHorizonOther->isChecked();
    const bool lower = CBLowerLimbOther->Checked();
    const TAltitudeCorrection c = CorrectSight(*Sol, lower, artificial);

    add(S(EdGMTDate->text()) + "  " + HoursToHMS(h) + " GMT");
    if (!artificial) {
        add(lower ? "Using altitude of lower limb" : "Using altitude of upper limb");
    } else {
        add("Correcting for artificial horizon.");
        add("H.inst: " + AngleToStrDM1(c.Altitude, " -"));
    }
    add("Altitude corrections:");
    add("Par:" + F41(c.Parallax) + "'  Refr:" + F41(c.Refraction) + "'  SD:" + F41(c.SemiDiameter) +
        "'  Dip:" + F41(c.Dip * 60) + "'  IE:" + F41(c.Index * 60) + "'");
    add("Total Altitude Correction:" + F41(c.Total * 60) + "'");
    add("Corrected Altitude:" + AngleToStrDM1(c.Ho, " -"));
    add("Equation of Time:" + AngleToStrDM1(e, "WE"));
    add("Declination:" + AngleToStrDM1(dec, "NS"));
    add("");
    add("Calculated position:");
    // A latitude beyond a pole is no position: its line says so in words,
    // so the two alternatives keep their places and their "or".
    const TMeridianPosition p = MeridianPassagePosition(c.Ho, dec, h, e);
    add(p.SunNorthOnGlobe ? "Lat: " + AngleToStrDM1(p.LatSunNorth, "NS") + " if Sun in the North or "
                          : std::string("No latitude if Sun in the North (beyond the pole) or "));
    add(p.SunSouthOnGlobe ? "Lat: " + AngleToStrDM1(p.LatSunSouth, "NS") + " if Sun in the South."
                          : std::string("No latitude if Sun in the South (beyond the pole)."));
    add("Lon: " + AngleToStrDM1(p.Lon, "WE"));
}

void TFormBsv32::CBSolHighPrecisionClick()
{
    if (Sol)
        Sol->Precise = CBSolHighPrecision->isChecked();
}

void TFormBsv32::CBArtificialHorizonOtherClick()
{
    CBLowerLimbOther->setEnabled(!CBArtificialHorizonOther->isChecked());
}

} // namespace bsv
