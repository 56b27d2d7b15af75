#pragma once
// Drawing pieces shared by the self-drawn controls.
#include "base/Color.h"
#include <QImage>
#include <QRect>
#include <functional>

class QPainter;
class QWidget;

namespace bsv {

// Old-style 3D frame of one pixel: left and top in tl, right and bottom in br
// (the top-right and bottom-left corners belong to br). The rectangle shrinks by one.
void Frame3D(QPainter &p, QRect &r, TColor tl, TColor br);
// A one-pixel outline of r in c; the rectangle shrinks by one.
void FrameRect(QPainter &p, QRect &r, TColor c);
void FillRect(QPainter &p, const QRect &r, TColor c);
void HLine(QPainter &p, int x1, int x2, int y, TColor c); // pixels x1..x2-1
void VLine(QPainter &p, int x, int y1, int y2, TColor c); // pixels y1..y2-1
// Rows of n, n-2, ... 1 pixels from row y, each centred under the one above,
// starting at column x (the drop-down arrows).
void DrawArrowRows(QPainter &p, int x, int y, int firstRow, TColor c);
// The checkered 8 x 8 pattern: `b` where x and y are both even or both odd, `a` elsewhere.
QImage CheckerPattern(TColor a, TColor b);
void FillPattern(QPainter &p, const QRect &r, const QImage &pattern);
// Every pixel of exactly `key` becomes transparent (ARGB32 result).
QImage MaskOutColor(const QImage &img, QRgb key);

// Popups of ours close on a press outside and Qt replays that press to the
// widget underneath. A press on the popup's owner must not reach it again (it
// would reopen the popup): this filter marks such presses no-replay and
// calls onOwnerPress instead.
void GuardOwnerPress(QWidget *popup, QWidget *owner, std::function<void()> onOwnerPress);

} // namespace bsv
