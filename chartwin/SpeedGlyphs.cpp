/*
 * Paints small tool icons in code, one drawing per known name, on a transparent 16 x 16 image, and
 * wraps them in flat tool buttons. SpeedButton asks SpeedGlyph for the icon and gives the button
 * its hint and a fixed size.
 */
#include "chartwin/SpeedGlyphs.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QToolButton>

namespace bsv {

QIcon SpeedGlyph(const QString &name)
{
    // Premultiplied ARGB filled with transparency, so every pixel left undrawn shows the button's
    // own background.
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(QPen(Qt::black, 1));
    // A name matching none of the branches leaves the image empty, giving a blank icon rather than
    // an error.
    if (name == "open") {
        p.setBrush(QColor(255, 220, 100));
        p.drawRect(1, 5, 13, 9);
        p.drawRect(1, 3, 5, 2);
    } else if (name == "save") {
        p.setBrush(QColor(60, 60, 160));
        p.drawRect(1, 1, 13, 13);
        p.setBrush(Qt::white);
        p.drawRect(4, 2, 7, 5);
    } else if (name == "print") {
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 7, 5);
        p.setBrush(Qt::gray);
        p.drawRect(1, 6, 13, 6);
    } else if (name == "gps") {
        p.setBrush(QColor(0, 160, 0));
        p.drawEllipse(3, 3, 9, 9);
        p.drawLine(7, 0, 7, 15);
        p.drawLine(0, 7, 15, 7);
    } else if (name == "calc") {
        p.setBrush(QColor(220, 220, 220));
        p.drawRect(2, 1, 11, 13);
        p.drawLine(4, 4, 11, 4);
        p.drawPoint(5, 8);
        p.drawPoint(8, 8);
        p.drawPoint(11, 8);
    } else if (name == "zoom") {
        p.drawEllipse(1, 1, 9, 9);
        // The lens is drawn with the 1-pixel pen first; only the handle uses the 2-pixel one.
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(9, 9, 14, 14);
    } else if (name == "measure") {
        p.drawLine(1, 14, 14, 1);
        p.drawLine(1, 10, 5, 14);
        p.drawLine(10, 1, 14, 5);
    } else if (name == "route") {
        p.setPen(QPen(Qt::red, 1));
        p.drawPolyline(QPolygon({QPoint(1, 14), QPoint(6, 5), QPoint(10, 10), QPoint(14, 1)}));
    } else if (name == "track") {
        p.setPen(QPen(Qt::darkGreen, 1, Qt::DotLine));
        p.drawPolyline(QPolygon({QPoint(1, 14), QPoint(5, 3), QPoint(10, 12), QPoint(14, 2)}));
    } else if (name == "mark") {
        p.setBrush(Qt::yellow);
        p.drawPolygon(QPolygon({QPoint(7, 1), QPoint(13, 13), QPoint(1, 13)}));
    } else if (name == "name") {
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("A"));
    } else if (name == "delete" || name == "deleteall") {
        // A red cross; two of them for everything.
        p.setPen(QPen(QColor(200, 0, 0), 2));
        // With "deleteall" the loop draws two crosses offset diagonally: k = 0 spans (1,1) to
        // (9,9) and k = 1 spans (6,6) to (14,14). A single "delete" cross spans (4,4) to (12,12),
        // centred in the image.
        const bool all = name == "deleteall";
        for (int k = 0; k < (all ? 2 : 1); ++k) {
            const QPoint o = all ? QPoint(1 + 5 * k, 1 + 5 * k) : QPoint(4, 4);
            p.drawLine(o, o + QPoint(8, 8));
            p.drawLine(o + QPoint(8, 0), o + QPoint(0, 8));
        }
    }
    // The painter must be ended before the image is turned into a pixmap.
    p.end();
    return QIcon(QPixmap::fromImage(img));
}

QToolButton *SpeedButton(QWidget *parent, const QString &glyph, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(SpeedGlyph(glyph));
    b->setToolTip(hint);
    // 24 pixels leave a 4-pixel margin round the 16-pixel glyph.
    b->setFixedSize(24, 24);
    return b;
}

} // namespace bsv
