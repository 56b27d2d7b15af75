#include "widgets/UiConst.h"

namespace bsv {

QCursor CursorOf(int cursorNumber)
{
    switch (cursorNumber) {
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    case crDragHand: return QCursor(Qt::ClosedHandCursor);
    default: return QCursor(Qt::ArrowCursor);
    }
}

} // namespace bsv
