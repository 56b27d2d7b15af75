/*
 * Tries every top-left offset where the picture fits, row by row, and compares pixel by pixel,
 * giving up on a position at its first mismatch.
 */
#include "Pictures.h"

namespace bsv::test {

std::optional<QPoint> FindPicture(const QImage &render, const QImage &picture, QRgb key)
{
    const QImage r = render.convertToFormat(QImage::Format_RGB32);
    const QImage p = picture.convertToFormat(QImage::Format_RGB32);
    // Converted pixels read back with full alpha, so the key gets full alpha too and matches
    // whether or not the caller set it.
    const QRgb k = key | 0xFF000000u;
    for (int y = 0; y + p.height() <= r.height(); ++y)
        for (int x = 0; x + p.width() <= r.width(); ++x) {
            bool shows = true;
            for (int py = 0; shows && py < p.height(); ++py)
                for (int px = 0; shows && px < p.width(); ++px) {
                    const QRgb c = p.pixel(px, py);
                    shows = c == k || r.pixel(x + px, y + py) == c;
                }
            if (shows)
                return QPoint(x, y);
        }
    return std::nullopt;
}

} // namespace bsv::test
