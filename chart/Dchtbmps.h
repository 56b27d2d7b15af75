#pragma once
// The shared list of chart symbols that link marks show: 13 bitmaps drawn by
// us, and text labels made on demand for names that have no bitmap. Every
// chart view holds a reference while it exists; the list lives while at
// least one view does. Look-ups by name are case-blind. In every symbol the
// colour $008080 is transparent.
#include "base/Color.h"
#include <QImage>
#include <string>
#include <string_view>

namespace bsv {

constexpr TColor ChartSymbolKey = clOlive; // $008080

struct TChartBitmap {
    QImage Image;       // Format_RGB32 on the key colour
    QImage Transparent; // the same with the key colour left out (Canvas::DrawTransparent)
};

// The names of the symbol bitmaps, in loading order.
extern const char *const ChartSymbolNames[13];

void AcquireChartBitmaps();
void ReleaseChartBitmaps();
// nullptr while no view holds the list; the symbol under Name; else a label made for it.
const TChartBitmap *GetChartBitmap(std::string_view Name);
// A text label added to the list under Name (nullptr while no view holds the list).
const TChartBitmap *MakeLabelBitmap(std::string_view Name);
// How many views hold the list (for tests).
int ChartBitmapsRefCount();

} // namespace bsv
