/*
 * Supports drawing the chart at double size. SetSize reallocates the image only when the size
 * changes, Fill paints it one colour, and Downsample replaces it with the half-size average.
 */
#include "starfinder/EXBitmap.h"
#include "widgets/QtColor.h"
#include <algorithm>

namespace bsv {

void TExBitmap::SetSize(int w, int h)
{
    // An unchanged size keeps the old pixels, so callers must Fill before drawing.
    if (w == m_img.width() && h == m_img.height())
        return;
    // Negative sizes give an empty image; Fill then does nothing.
    m_img = QImage(std::max(w, 0), std::max(h, 0), QImage::Format_RGB888);
}

void TExBitmap::Fill(TColor c)
{
    if (!m_img.isNull())
        m_img.fill(ToQColor(c));
}

void TExBitmap::Downsample()
{
    const int w = m_img.width(), h = m_img.height();
    // Integer halving drops an odd last row or column: 5 x 3 becomes 2 x 1.
    const int nw = w / 2, nh = h / 2;
    QImage out(nw, nh, QImage::Format_RGB888);
    for (int i = 0; i < nh; ++i) {
        const uchar *r0 = m_img.constScanLine(std::min(2 * i, h - 1));
        const uchar *r1 = m_img.constScanLine(std::min(2 * i + 1, h - 1));
        uchar *d = out.scanLine(i);
        for (int c = 0; c < nw; ++c) {
            const int c0 = std::min(2 * c, w - 1) * 3, c1 = std::min(2 * c + 1, w - 1) * 3;
            for (int k = 0; k < 3; ++k)
                d[c * 3 + k] = uchar((r0[c0 + k] + r0[c1 + k] + r1[c0 + k] + r1[c1 + k]) >> 2);
        }
    }
    m_img = out;
}

} // namespace bsv
