#pragma once
// TColor ($00BBGGRR, negative = system colour) to and from QColor.
#include "base/Color.h"
#include <QColor>
#include <QPalette>

namespace bsv {

// System colours resolve through the application palette (clBtnFace -> Button, ...).
QColor ToQColor(TColor c, const QPalette &pal);
QColor ToQColor(TColor c); // with QGuiApplication's palette
TColor FromQColor(const QColor &c);

} // namespace bsv
