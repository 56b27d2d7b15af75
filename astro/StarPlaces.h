#pragma once
// The catalogue stars' places at J2000.0 (ICRS) and their proper motions,
// in the order of the star catalogue (generated data, see StarPlaces.cpp).
namespace bsv {

struct TStarPlace {
    double RA, Dec;     // degrees, epoch and equinox J2000.0
    double PMRA, PMDec; // proper motion: in RA times cos Dec, and in Dec; mas per year
};

constexpr int StarPlaceCount = 60;
extern const TStarPlace StarPlacesJ2000[StarPlaceCount];

} // namespace bsv
