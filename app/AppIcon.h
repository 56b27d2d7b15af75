#pragma once
#include <QIcon>
#include <QImage>

namespace bsv {

// The program's picture: a compass rose over the sea, drawn in code.
QImage AppPicture(int size);
// The window icon (needs the application object).
QIcon AppIcon();

} // namespace bsv
