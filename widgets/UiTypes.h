#pragma once
// Small value types shared by the controls.
#include <Qt>

namespace bsv {

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TButtonStyle { bsAutoDetect, bsWin31, bsNew };
// The border of a window: none, single (fixed size), sizeable, dialog, and the
// small-caption tool windows, fixed or sizeable.
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

// The Qt alignment flag of a horizontal alignment.
inline Qt::Alignment HorzFlag(TAlignment a)
{
    switch (a) {
    case TAlignment::taLeftJustify: return Qt::AlignLeft;
    case TAlignment::taRightJustify: return Qt::AlignRight;
    default: return Qt::AlignHCenter;
    }
}

} // namespace bsv
