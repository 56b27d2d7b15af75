#pragma once
// A chart view on the offscreen screen, 400 x 300 pixels, centred on 0, 0
// with a span of 4 degrees: 100 pixels to the degree both ways, the west
// edge (2 W) at x = 0 and the north edge (1.5 N) at y = 0.
#include "base/Color.h"
#include "chart/Dcarta.h"
#include <QImage>
#include <QTest>
#include <memory>
#include <string>

namespace bsv::test {

inline std::string DataFile(const char *name) { return std::string(BSV_TEST_DATA) + "/chart/" + name; }

inline QRgb Rgb(TColor c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFF; }

struct ShownView {
    std::unique_ptr<TLogCarta> owner = std::make_unique<TLogCarta>();
    TLogCarta &view = *owner;

    ShownView()
    {
        view.resize(400, 300);
        view.SetView(0, 0, 4);
        view.show();
        (void)QTest::qWaitForWindowExposed(&view);
    }
    void OpenDesk() { view.OpenDesktop(DataFile("view_desk.bsv")); }
    QRgb Px(int x, int y) { return view.Image().pixel(x, y) & 0xFFFFFF; }
    // Pixel of a position.
    QRgb PxAt(double lon, double lat)
    {
        int x, y;
        view.LatLonToXY(x, y, lon, lat);
        return Px(x, y);
    }
};

} // namespace bsv::test
