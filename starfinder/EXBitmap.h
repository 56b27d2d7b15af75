#pragma once
// A 24-bit image with a solid fill and a 2 x 2 box downsample, used to draw
// the sky chart at double size and bring it back smoothly.
#include "base/Color.h"
#include <QImage>

namespace bsv {

class TExBitmap {
public:
    TExBitmap() = default;
    void SetSize(int w, int h);
    int Width() const { return m_img.width(); }
    int Height() const { return m_img.height(); }
    void Fill(TColor c);
    // Halves the size: each pixel is the average of a 2 x 2 block (an index
    // equal to the size is replaced by size - 1), per channel the sum of the
    // four values shifted right by 2.
    void Downsample();
    QImage &Image() { return m_img; }
    const QImage &Image() const { return m_img; }

private:
    QImage m_img{0, 0, QImage::Format_RGB888};
};

} // namespace bsv
