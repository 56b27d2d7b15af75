/*
 * Turns the fixed sky tables into altitude and azimuth for one instant and place. The constructor
 * copies each table into working points, restoring RA as v + 360, and turns each figure entry with
 * v == 0 into an empty entry that keeps its place as a pen lift. CalculaPosicoes first calls
 * SetDataHora, which sets the apparent Greenwich sidereal time only when the UT differs from the
 * cached one, and then runs place on every point. place reads m_sidereal, so it gives meaningful
 * results only after SetDataHora has run for the wanted instant.
 */
#include "starfinder/Constelations.h"
#include "astro/Astros.h"
#include "astro/PACalc.h"
#include "astro/Trigonom.h"
#include <cmath>

namespace bsv {

// Each entry is a name, its declination and v = RA - 360; the constructor adds the 360 back.
const TSkyName ConstelationNames[30] = {
    {"URSA MAJOR", 52.18f, -201.192f},  {"GEMINI", 24.633f, -253.75f},     {"CYGNUS", 35.734f, -55.104f},
    {"SCORPIUS", -30.872f, -108.076f},  {"CRUX", -62.942f, -166.429f},     {"TRIANG.AUS.", -70.754f, -119.25f},
    {"ORION", 2.431f, -282.013f},       {"AQUILA", 11.887f, -53.984f},     {"LEO", 22.989f, -196.347f},
    {"VIRGO", 5.309f, -153.721f},       {"OPHIUCHUS", -2.503f, -101.99f},  {"HIDRA", -18.949f, -196.761f},
    {"CENTAURUS", -46.085f, -165.308f}, {"VELA", -48.963f, -217.867f},     {"CANIS MAJOR", -16.071f, -248.905f},
    {"PUPPIS", -33.339f, -240.215f},    {"ERIDANUS", -30.461f, -306.844f}, {"DRACO", 63.692f, -126.821f},
    {"PAVO", -57.597f, -68.468f},       {"AURIGA", 38.201f, -277.461f},    {"PERSEUS", 53.414f, -306.43f},
    {"AQUARIUS", -8.259f, -25.448f},    {"PISCIS AUST.", -27.172f, -25.448f}, {"GRUS", -41.562f, -24.207f},
    {"BOOTES", 35.323f, -137.187f},     {"CEPHEUS", 64.926f, -22.965f},    {"CASSIOPEIA", 63.692f, -340.779f},
    {"URSA MINOR", 85.072f, -58.578f},  {"GIRAFE", 64.515f, -296.912f},    {"ANDROMEDA", 36.968f, -335.399f},
};

// Dec = 23.43 sin(RA) for RA = 360, 350, ... 0, to two decimals.
const TSkyEntry Ecliptica[37] = {
    {0.00f, 0.0f},     {-4.07f, -10.0f},  {-8.01f, -20.0f},  {-11.72f, -30.0f}, {-15.06f, -40.0f},
    {-17.95f, -50.0f}, {-20.29f, -60.0f}, {-22.02f, -70.0f}, {-23.07f, -80.0f}, {-23.43f, -90.0f},
    {-23.07f, -100.0f}, {-22.02f, -110.0f}, {-20.29f, -120.0f}, {-17.95f, -130.0f}, {-15.06f, -140.0f},
    {-11.72f, -150.0f}, {-8.01f, -160.0f}, {-4.07f, -170.0f}, {0.00f, -180.0f},   {4.07f, -190.0f},
    {8.01f, -200.0f},  {11.72f, -210.0f}, {15.06f, -220.0f}, {17.95f, -230.0f}, {20.29f, -240.0f},
    {22.02f, -250.0f}, {23.07f, -260.0f}, {23.43f, -270.0f}, {23.07f, -280.0f}, {22.02f, -290.0f},
    {20.29f, -300.0f}, {17.95f, -310.0f}, {15.06f, -320.0f}, {11.72f, -330.0f}, {8.01f, -340.0f},
    {4.07f, -350.0f},  {0.00f, -360.0f},
};

// Builds the three working lists once, in table order, so the figure breaks stay where the table
// puts them.
TPosicionadorDeConstelacoes::TPosicionadorDeConstelacoes()
{
    // One slot per figure entry, breaks included, so the vector never reallocates while it is
    // filled.
    m_points.reserve(std::size_t(ConstelationFigureCount));
    for (int i = 0; i < ConstelationFigureCount; ++i) {
        const TSkyEntry &e = ConstelationFigures[i];
        // v == 0 marks a pen lift. An empty optional keeps the slot, and CalculaPosicoes skips it
        // later.
        if (e.v == 0) {
            m_points.emplace_back(std::nullopt);
            continue;
        }
        TPontoConstelacao p;
        // Undoes the stored offset: v = -201.192 gives RA = 158.808 degrees.
        p.RA = e.v + 360;
        p.Dec = e.Dec;
        m_points.emplace_back(p);
    }
    for (const TSkyName &n : ConstelationNames) {
        TNomeConstelacao p;
        p.RA = n.v + 360;
        p.Dec = n.Dec;
        p.Name = n.Name;
        m_names.push_back(p);
    }
    for (const TSkyEntry &e : bsv::Ecliptica) {
        TPontoConstelacao p;
        p.RA = e.v + 360;
        p.Dec = e.Dec;
        m_ecliptic.push_back(p);
    }
}

void TPosicionadorDeConstelacoes::SetDataHora(TDateTime ut)
{
    // Asking again for the same instant keeps the cached time, so m_siderealCount counts only real
    // computations.
    if (ut == m_cachedUT)
        return;
    m_cachedUT = ut;
    const DateParts d = DecodeDate(DateOf(ut));
    // TimeOf is the fraction of the day, so 0.5 becomes 12 hours.
    const double hours = TimeOf(ut) * 24.0;
    double mean = 0, apparent = 0;
    bsv::SiderealTime(d.day, d.month, d.year, hours, mean, apparent);
    // Only the apparent sidereal time is kept; place subtracts RA from it.
    m_sidereal = apparent;
    ++m_siderealCount;
}

void TPosicionadorDeConstelacoes::place(TPontoConstelacao &p, double lat, double lon) const
{
    // RA from degrees to hours, wrapped into the 24-hour range: 158.808 degrees gives 10.587 h.
    double raHours = p.RA / 15.0;
    Normalize24(raHours);
    // GHA = (GST - RA) in hours, times 15. With GST 12 h and RA 10.587 h this gives 1.413 h, or
    // 21.2 degrees, wrapped into 0..360.
    double gha = (m_sidereal - raHours) * 15.0;
    Normalize360(gha);
    double hc, lha, intercept, zn;
    bool above;
    // The sky view must not fail at the equator: the non-raising azimuth.
    SightReductionNoRaise(p.Dec, gha, lat, lon, 0.0, hc, lha, intercept, above, zn);
    // Altitude and azimuth are stored as float, the precision of the drawing structs they feed.
    p.Hc = float(hc);
    p.Zn = float(zn);
}

void TPosicionadorDeConstelacoes::CalculaPosicoes(TDateTime ut, double lat, double lon)
{
    SetDataHora(ut);
    // Empty break entries have no position and are left alone.
    for (auto &p : m_points)
        if (p)
            place(*p, lat, lon);
    for (auto &n : m_names)
        place(n, lat, lon);
    for (auto &e : m_ecliptic)
        place(e, lat, lon);
}

} // namespace bsv
