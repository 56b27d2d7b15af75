#pragma once
// Finding a small picture in a rendered widget: where every pixel of the
// picture that is not its key colour shows exactly.
#include <QImage>
#include <QPoint>
#include <optional>

namespace bsv::test {

// The first top-left position (row by row) at which `picture` shows in
// `render`, its `key` pixels left out; none when it shows nowhere.
std::optional<QPoint> FindPicture(const QImage &render, const QImage &picture, QRgb key);

} // namespace bsv::test
