#pragma once
// The widgets' two extra cursors, known by their numbers in the cursor
// table: a pointing hand and a dragging hand.
#include <QCursor>

namespace bsv {

constexpr int crHandPoint = 14000; // "UI_HANDCUR"
constexpr int crDragHand = 14001;  // "UI_DRAGCUR"

// Qt's pointing and closed hands stand for them; any other number gives the arrow.
QCursor CursorOf(int cursorNumber);

} // namespace bsv
