/*
 * Draws the program's picture, a blue disc under an eight-pointed compass rose, into a transparent
 * square image, and builds the window icon from it. AppIcon paints the picture afresh at 16, 32
 * and 64 pixels instead of scaling one image.
 */
#include "app/AppIcon.h"
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace bsv {

QImage AppPicture(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // For size 64: centre 32 and radius 29.44, which leaves a margin for the outline pen.
    const double c = size / 2.0, r = size * 0.46;
    p.setPen(QPen(QColor(0, 0, 96), size / 32.0 + 0.5));
    p.setBrush(QColor(32, 96, 176));
    p.drawEllipse(QPointF(c, c), r, r);
    // Eight points: the cardinal ones long and white, the others short and gold.
    for (int k = 0; k < 8; ++k) {
        // Angle steps 45° clockwise from straight up; even k reach 0.92 r, odd 0.55 r.
        const double a = k * M_PI / 4, len = k % 2 ? r * 0.55 : r * 0.92, w = r * 0.16;
        QPainterPath pt;
        // Screen y grows downward, so y subtracts the cosine: k = 0 points up.
        pt.moveTo(c + len * std::sin(a), c - len * std::cos(a));
        pt.lineTo(c + w * std::sin(a + M_PI / 2), c - w * std::cos(a + M_PI / 2));
        pt.lineTo(c, c);
        pt.lineTo(c + w * std::sin(a - M_PI / 2), c - w * std::cos(a - M_PI / 2));
        pt.closeSubpath();
        // The north point (k = 0) is red, the other even points white.
        p.setBrush(k % 2 ? QColor(230, 190, 60) : (k == 0 ? QColor(220, 40, 40) : QColor(250, 250, 250)));
        p.setPen(QPen(QColor(0, 0, 64), 1));
        p.drawPath(pt);
    }
    return img;
}

QIcon AppIcon()
{
    QIcon icon;
    for (int s : {16, 32, 64})
        icon.addPixmap(QPixmap::fromImage(AppPicture(s)));
    return icon;
}

} // namespace bsv
