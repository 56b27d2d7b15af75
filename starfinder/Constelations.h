#pragma once
// The constellation figures, the constellation name positions and the
// ecliptic as fixed tables of sky positions, and the positioner that turns
// them into altitude and azimuth for a GMT instant and a place.
#include "base/DateTime.h"
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bsv {

// One stored sky position: declination and v = RA - 360 (degrees).
struct TSkyEntry {
    float Dec, v;
};
struct TSkyName {
    const char *Name;
    float Dec, v;
};

// Figures: polylines of points; an entry with v = 0 lifts the pen.
extern const TSkyEntry ConstelationFigures[];
extern const int ConstelationFigureCount;
extern const TSkyName ConstelationNames[30];
extern const TSkyEntry Ecliptica[37];

// A sky point with its place for the last calculation (degrees).
struct TPontoConstelacao {
    float RA = 0, Dec = 0, Hc = 0, Zn = 0;
};
struct TNomeConstelacao : TPontoConstelacao {
    std::string Name;
};

class TPosicionadorDeConstelacoes {
public:
    TPosicionadorDeConstelacoes();

    // Caches the apparent sidereal time of UT; recomputed only when UT changes.
    void SetDataHora(TDateTime ut);
    // Altitude and azimuth of every figure point, name and ecliptic point
    // seen from lat (+N), lon (+W) at UT.
    void CalculaPosicoes(TDateTime ut, double lat, double lon);

    // Figure points in table order; an empty entry is a break.
    const std::vector<std::optional<TPontoConstelacao>> &Pontos() const { return m_points; }
    const std::vector<TNomeConstelacao> &Nomes() const { return m_names; }
    const std::vector<TPontoConstelacao> &Ecliptica() const { return m_ecliptic; }
    double SiderealTime() const { return m_sidereal; }
    int SiderealComputations() const { return m_siderealCount; }

private:
    void place(TPontoConstelacao &p, double lat, double lon) const;
    double m_sidereal = 0;     // apparent Greenwich sidereal time, hours
    TDateTime m_cachedUT = 0;
    int m_siderealCount = 0;
    std::vector<std::optional<TPontoConstelacao>> m_points;
    std::vector<TNomeConstelacao> m_names;
    std::vector<TPontoConstelacao> m_ecliptic;
};

} // namespace bsv
