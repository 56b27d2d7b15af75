#include "celestial/AlmanacPgMaker.h"

#include "astro/Trigonom.h"
#include "base/Errors.h"
#include "base/MathUtil.h"
#include "base/NumText.h"
#include "base/TextCodec.h"

#include <QLocale>
#include <QString>
#include <cmath>

namespace bsv {

namespace {

const char *const LeftRule =
    "------+----------+-------------------+-------------------+-------------------+--------------------";
const char *const RightRule =
    "------+-------------------+----------------------------------+------------------------------";
const char *const RightGroupLine = "      |                   |                                  | ";
const char *const RightDayEnd = "------+-------------------+----------------------------------| ";

// Indexes into Planetas (Venus, Saturn, Mars, Jupiter) in page order.
constexpr int PageVenus = 0, PageMars = 2, PageJupiter = 3, PageSaturn = 1;
constexpr int PagePlanets[4] = {PageVenus, PageMars, PageJupiter, PageSaturn};

void requireBodies()
{
    if (!AstrosCreated || !PtoVernal || !Sol || !Lua)
        throw Error("The celestial bodies have not been created");
}

// Upper case by the rules of the locale the names came from: accented
// Latin, Cyrillic and Greek letters alike.
std::string upperName(const std::string &s, const FormatSettings &fs)
{
    const QLocale locale(QString::fromStdString(fs.LocaleName));
    return locale.toUpper(QString::fromStdString(s)).toStdString();
}

// A month name for the title, which adds its own period: many locales'
// short names already end in one ("Jan.", "janv.", "дек.").
std::string titleMonth(int month, const FormatSettings &fs)
{
    std::string name = fs.ShortMonthNames[static_cast<std::size_t>(month - 1)];
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    return upperName(name, fs);
}

// UTF-8 characters of s, one string each.
std::vector<std::string> characters(const std::string &s)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = 1;
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0xF0)
            n = 4;
        else if (c >= 0xE0)
            n = 3;
        else if (c >= 0xC0)
            n = 2;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

std::string hourPrefix(int hour, TDateTime day)
{
    if (hour == 0)
        return FormatInt(DecodeDate(day).day, 2) + " " + FormatInt(hour, 2) + " | ";
    return "   " + FormatInt(hour, 2) + " | ";
}

std::string f41(double v) { return FormatFixed(CheckFinite(v), 1, 4); }

// Writes the day's long name downwards into the second column, from the
// row of hour 5 on: its k-th letter goes to line lastBefore + k + 5. Lines
// holding a multi-byte character before column 2 do not occur (every line
// starts with two ASCII characters).
void writeDayName(std::vector<std::string> &lines, std::size_t lastBefore, std::size_t dayEnd,
                  const std::string &name)
{
    const auto letters = characters(name);
    for (std::size_t k = 1; k <= letters.size(); ++k) {
        const std::size_t idx = lastBefore + k + 5;
        if (idx >= dayEnd)
            break; // a name longer than the day's rows stays within the day
        std::string &line = lines[idx];
        if (line.size() < 2)
            line.resize(2, ' ');
        line.replace(1, 1, letters[k - 1]);
    }
}

std::string longDayName(TDateTime day, const FormatSettings &fs)
{
    return upperName(fs.LongDayNames[static_cast<std::size_t>(DayOfWeek(day))], fs);
}

// PadRight of the system's string routines: cut or padded to n characters.
std::string padRight(const std::string &s, std::size_t n)
{
    std::string out = Utf8Left(s, n);
    const std::size_t len = Utf8Length(out);
    if (len < n)
        out.append(n - len, ' ');
    return out;
}

} // namespace

TAlmanacPageMaker::TAlmanacPageMaker(const FormatSettings &fs) : PageDate(std::floor(NowLocal())), m_fs(fs) {}

std::string TAlmanacPageMaker::MakeTitle() const
{
    std::string t;
    int prevYear = 0;
    std::string names;
    for (int i = 0; i < 3; ++i) {
        const TDateTime day = PageDate + i;
        const DateParts d = DecodeDate(day);
        const std::string month = titleMonth(d.month, m_fs);
        if (i == 0) {
            t = IntToStr(d.year) + " " + month + ". ";
        } else {
            if (d.year != prevYear)
                t += IntToStr(d.year) + " ";
            if (d.day == 1)
                t += month + ". ";
        }
        t += IntToStr(d.day);
        t += (i < 2) ? ", " : " ";
        prevYear = d.year;
        if (i > 0)
            names += ", ";
        names += upperName(m_fs.ShortDayNames[static_cast<std::size_t>(DayOfWeek(day))], m_fs);
    }
    return t + "(" + names + ")";
}

std::string TAlmanacPageMaker::AriesPlanetsHourLine(int hour, TDateTime day) const
{
    requireBodies();
    const TDateTime when = AddDays(day, hour / 24.0);
    PtoVernal->SetDateTime(when);
    std::string s = hourPrefix(hour, day) + AngleToAlmanacStr(PtoVernal->GHA) + " | ";
    for (int i = 0; i < 4; ++i) {
        TPlaneta &p = *Planetas[static_cast<std::size_t>(PagePlanets[i])];
        p.SetDateTime(when);
        if (i > 0)
            s += " | ";
        s += AngleToAlmanacStr(p.GHA) + " " + DeclToAlmanacStr(p.Dec);
    }
    return s;
}

std::string TAlmanacPageMaker::PlanetVDText(TPlaneta &planet) const
{
    planet.SetDateTime(PageDate + 1);
    const double gha1 = planet.GHA, dec1 = planet.Dec;
    planet.SetDateTime(PageDate + 2);
    // The day's GHA change less whole turns: the two 0h values may lie on
    // either side of 360/0.
    const double dg = LonDifference(planet.GHA, gha1);
    const double v = dg / 24.0 * 60.0;
    const double d = std::fabs(planet.Dec - dec1) / 24.0 * 60.0;
    return "   v " + f41(v) + "   d " + f41(d);
}

void TAlmanacPageMaker::MakeAriesAndPlanetsPage(std::vector<std::string> &lines) const
{
    requireBodies();
    lines.push_back("     " + MakeTitle());
    lines.push_back(LeftRule);
    lines.push_back("      |  ARIES   |  VENUS            |  MARS             | JUPITER           | SATURN             ");
    lines.push_back(LeftRule);
    lines.push_back("G.M.T |   GHA    |   GHA      Dec    |   GHA      Dec    |   GHA      Dec    |   GHA      Dec     ");
    lines.push_back(" d  h |    °  '  |    °  '     °  '  |    °  '     °  '  |    °  '     °  '  |    °  '     °  '  ");
    for (int dayNo = 0; dayNo < 3; ++dayNo) {
        const TDateTime day = PageDate + dayNo;
        const std::size_t lastBefore = lines.size() - 1;
        for (int hour = 0; hour < 24; ++hour) {
            lines.push_back(AriesPlanetsHourLine(hour, day));
            if (hour == 5 || hour == 11 || hour == 17)
                lines.push_back("  ");
        }
        writeDayName(lines, lastBefore, lines.size(), longDayName(day, m_fs));
        lines.push_back(LeftRule);
    }
    std::string footer = "                 |";
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            footer += " |";
        footer += PlanetVDText(*Planetas[static_cast<std::size_t>(PagePlanets[i])]);
    }
    lines.push_back(footer);
}

void TAlmanacPageMaker::MakeSunMoonAndStarsPage(std::vector<std::string> &lines) const
{
    requireBodies();
    lines.push_back("      " + MakeTitle());
    lines.push_back(RightRule);
    lines.push_back("      |  SUN              |  MOON                            | STARS                       ");
    lines.push_back(RightRule);
    lines.push_back("G.M.T |   GHA      Dec    |   GHA      v    Dec      d   HP  | Name          SHA      Dec     ");
    lines.push_back(" d  h |    °  '     °  '  |    °  '    '     °  '    '    '  |                °  '     °  '   ");
    const std::size_t firstRow = lines.size();

    // The first row's v and d need the Moon of the hour before.
    Lua->SetDateTime(AddDays(PageDate, -1.0 / 24.0));
    double prevGHA = Lua->GHA, prevDec = Lua->Dec;
    double moonNoonSD[3] = {0, 0, 0};
    for (int dayNo = 0; dayNo < 3; ++dayNo) {
        const TDateTime day = PageDate + dayNo;
        const std::size_t lastBefore = lines.size() - 1;
        for (int hour = 0; hour < 24; ++hour) {
            const TDateTime when = AddDays(day, hour / 24.0);
            Sol->SetDateTime(when);
            Lua->SetDateTime(when);
            if (hour == 12)
                moonNoonSD[dayNo] = Lua->GetSemiDiameter();
            // v: the excess of the hourly GHA change over 14°19'.
            const double v = (LonDifference(Lua->GHA, prevGHA) - 15.0) * 60.0 + 41.0;
            const double d = std::fabs(Lua->Dec - prevDec) * 60.0;
            prevGHA = Lua->GHA;
            prevDec = Lua->Dec;
            lines.push_back(hourPrefix(hour, day) + AngleToAlmanacStr(Sol->GHA) + " " + DeclToAlmanacStr(Sol->Dec)
                            + " | " + AngleToAlmanacStr(Lua->GHA) + " " + f41(v) + " " + DeclToAlmanacStr(Lua->Dec)
                            + " " + f41(d) + " " + f41(Lua->GetHorizParallax()) + " | ");
            if (hour == 5 || hour == 11 || hour == 17)
                lines.push_back(RightGroupLine);
        }
        writeDayName(lines, lastBefore, lines.size(), longDayName(day, m_fs));
        lines.push_back(RightDayEnd);
    }

    // Stars at noon of the middle day, down the right-hand column, a line
    // left out after every fifth star.
    const TDateTime noon = AddDays(PageDate, 1.5);
    PtoVernal->SetDateTime(noon);
    const double aries = PtoVernal->GHA;
    for (int k = 1; k <= StarCount; ++k) {
        TEstrela &star = *Estrelas[static_cast<std::size_t>(k - 1)];
        star.SetDateTime(noon);
        const double sha = FMod(star.GHA - aries, 360.0);
        const std::size_t idx = firstRow + static_cast<std::size_t>((k - 1) + (k - 1) / 5);
        lines[idx] += padRight(star.Name, 11) + " " + AngleToAlmanacStr(sha) + " " + DeclToAlmanacStr(star.Dec);
    }

    Sol->SetDateTime(PageDate + 1);
    const double sunDec1 = Sol->Dec;
    Sol->SetDateTime(PageDate + 2);
    const double sunD = std::fabs(Sol->Dec - sunDec1) / 24.0 * 60.0;
    std::string footer = "      |S.D. " + f41(Sol->GetSemiDiameter()) + "   d " + f41(sunD) + " | S.D.    ";
    for (double sd : moonNoonSD)
        footer += f41(sd) + "    ";
    lines.push_back(footer + " |");
}

} // namespace bsv
