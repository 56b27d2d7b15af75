#pragma once
// The bitmaps of the windows' explorer buttons, drawn in code: 16 x 16 pixels
// on an olive key colour ($008080, the top-left pixel, which the button makes
// transparent), in a few flat colours so that the generated grey version shows
// the same picture. And the look every window gives those buttons.
#include "widgets/ExplBtn.h"
#include <QImage>

namespace bsv {

enum class TButtonBitmap {
    Chart,        // a chart: sea, land and a route
    Celestial,    // the Sun's altitude above the horizon
    StarFinder,   // a star on the night sky
    Help,         // a question mark
    Information,  // an "i"
    Close,        // a red cross
    Clock,        // a clock face ("Now")
    TimeZone,     // a globe with its meridians (the system's time zone)
    Calculate,    // a calculator
    Copy,         // two sheets
    Print,        // a printer
    Page,         // a written page (build a page)
    Stop,         // a red stop sign
    StopDisabled, // the stop sign in greys, for a disabled button
    Refresh,      // two turning arrows
};

constexpr int ButtonBitmapSize = 16;

// The bitmap (Format_RGB32); made once and kept.
QImage ButtonBitmap(TButtonBitmap which);
// The key colour of every button bitmap.
QRgb ButtonBitmapKey();

// The windows' explorer buttons: the bitmap at the left of the caption, grey
// until the pointer is over the button, a bevel when hot, the drop-down mark
// when there is a menu.
constexpr TExplorerButtonOptions WindowButtonOptions = boMonoDisplay | boPopupMark | boShowBevel;
void SetUpWindowButton(TExplorerButton *button, TButtonBitmap bitmap,
                       TExplorerButtonOptions options = WindowButtonOptions);

} // namespace bsv
