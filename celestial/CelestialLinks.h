#pragma once
// What the celestial window hands to the chart window and the star finder.
// Those windows live in other libraries that may use this one, so the
// celestial window reaches them only through these small interfaces, which
// the application connects when it creates the windows.
#include "astro/NavCalc.h"
#include "celestial/CelNavCalc.h"
#include "chart/LopOverlay.h"

#include <QString>
#include <array>

namespace bsv {

// The chart window's public fields the celestial window writes.
struct TChartHandOverData {
    double ApLon = 0, ApLat = 0;
    double ViewCenterLon = 0, ViewCenterLat = 0;
    TRetaDeAltura CurrentLop;
    bool CurrentLopValid = false;
    TLOPCrossing Fix;
    bool FixValid = false;
    int LopCount = 0;
    std::array<TRetaDeAltura, MaxLops> Lops;
    int OverlayMode = 0; // 0 none, 1 the current LOP, 2 the saved LOPs and the fix
};

class IChartWindowLink {
public:
    virtual ~IChartWindowLink() = default;
    virtual TChartHandOverData &HandOver() = 0;
    virtual bool IsVisibleMinimised() const = 0;
    virtual void RestoreNormal() = 0;
    virtual void SetCaption(const QString &caption) = 0;
    // View on the hand-over's centre with span 1.665.
    virtual void CentraCarta() = 0;
    virtual void ShowWindow() = 0;
};

class IStarFinderLink {
public:
    virtual ~IStarFinderLink() = default;
    // Latitude and longitude in degrees, time as a day fraction, date as a TDateTime.
    virtual void SetObserver(double lat, double lon, double gmtTime, double gmtDate) = 0;
    // Runs the window's "&Calculate".
    virtual void Calculate() = 0;
    virtual bool IsVisibleMinimised() const = 0;
    virtual void RestoreNormal() = 0;
    virtual void ShowWindow() = 0;
};

} // namespace bsv
