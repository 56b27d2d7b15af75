/*
 * Draws the 16 x 16 button pictures with a non-antialiased QPainter, each Draw* function painting
 * one picture onto an image filled with the key colour. Draw picks the function for an enum value.
 * ButtonBitmap keeps every result in a function-local map, so each picture is drawn once and later
 * calls return the stored image. SetUpWindowButton gives a TExplorerButton its layout, options and
 * picture, then widens it to its size hint. The helpers Pen, Box, Disc and Shape set a one-colour
 * pen and brush before each primitive, so no drawing inherits another's brush.
 */
#include "widgets/ButtonBitmaps.h"
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <map>

namespace bsv {

namespace {

// Flat colours only: the grey version maps each by R + G + B, so outlines are
// dark enough to turn black and fills fall into white, highlight or shadow.
const QColor Outline(0, 0, 0);
const QColor Navy(0, 0, 96);
const QColor DeepBlue(0, 40, 160);
const QColor Sea(150, 200, 255);
const QColor Land(230, 200, 120);
const QColor LandEdge(100, 70, 0);
const QColor Red(200, 0, 0);
const QColor Sun(255, 210, 0);
const QColor SunEdge(200, 90, 0);
const QColor Paper(255, 255, 255);
const QColor Green(0, 150, 0);

// Square caps and miter joins let a one-pixel outline reach its corner pixels, so polygon corners
// and line ends are not rounded off.
void Pen(QPainter &p, const QColor &c, int width = 1)
{
    QPen pen(c, width);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
}

// A rectangle covering pixels x1..x2, y1..y2, filled and outlined.
void Box(QPainter &p, int x1, int y1, int x2, int y2, const QColor &fill, const QColor &edge = Outline)
{
    p.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), fill);
    Pen(p, edge);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)));
}

void Disc(QPainter &p, const QRect &r, const QColor &fill, const QColor &edge)
{
    Pen(p, edge);
    p.setBrush(fill);
    p.drawEllipse(r);
}

void Shape(QPainter &p, const QPolygon &poly, const QColor &fill, const QColor &edge)
{
    Pen(p, edge);
    p.setBrush(fill);
    p.drawPolygon(poly);
}

void DrawChart(QPainter &p)
{
    Box(p, 1, 2, 14, 13, Sea, Navy);
    Shape(p, QPolygon({QPoint(2, 9), QPoint(5, 6), QPoint(7, 7), QPoint(7, 12), QPoint(2, 12)}), Land, LandEdge);
    Shape(p, QPolygon({QPoint(10, 3), QPoint(13, 3), QPoint(13, 7), QPoint(11, 6)}), Land, LandEdge);
    Pen(p, Red);
    p.drawLine(4, 4, 9, 5);
    p.drawLine(9, 5, 12, 11);
}

void DrawCelestial(QPainter &p)
{
    p.fillRect(QRect(1, 13, 14, 2), DeepBlue); // the sea below the horizon
    Disc(p, QRect(8, 1, 6, 6), Sun, SunEdge);
    Pen(p, Outline);
    p.drawLine(2, 12, 14, 12); // the horizon
    p.drawLine(2, 12, 9, 6);   // the line of sight
    p.drawPoint(6, 11);        // the arc of the altitude
    p.drawPoint(6, 10);
    p.drawPoint(5, 9);
}

void DrawStar(QPainter &p)
{
    Disc(p, QRect(1, 1, 13, 13), Navy, Outline);
    QPolygon star;
    for (int k = 0; k < 10; ++k) {
        // Ten vertices 36 degrees apart alternate between an outer radius of 5.6 (even k) and an
        // inner radius of 2.4 (odd k), starting straight up. For k = 0, x = lround(7.5) = 8 and y
        // = lround(8.0 - 5.6) = 2, giving the top point (8, 2).
        const double a = k * M_PI / 5, r = k % 2 ? 2.4 : 5.6;
        star << QPoint(int(std::lround(7.5 + r * std::sin(a))), int(std::lround(8.0 - r * std::cos(a))));
    }
    Shape(p, star, Sun, SunEdge);
    Pen(p, Paper);
    p.drawPoint(4, 4);
    p.drawPoint(11, 11);
}

void DrawHelp(QPainter &p)
{
    Disc(p, QRect(0, 1, 14, 14), DeepBlue, Outline);
    Pen(p, Paper, 2);
    p.drawPolyline(QPolygon({QPoint(5, 5), QPoint(6, 4), QPoint(8, 4), QPoint(9, 5), QPoint(9, 6), QPoint(7, 8),
                             QPoint(7, 9)}));
    p.fillRect(QRect(6, 11, 2, 2), Paper);
}

void DrawInformation(QPainter &p)
{
    Disc(p, QRect(0, 1, 14, 14), DeepBlue, Outline);
    p.fillRect(QRect(6, 3, 2, 2), Paper);
    p.fillRect(QRect(6, 6, 2, 6), Paper);
    p.fillRect(QRect(5, 11, 4, 1), Paper);
}

void DrawClose(QPainter &p)
{
    Pen(p, Red, 3);
    p.drawLine(4, 4, 11, 11);
    p.drawLine(11, 4, 4, 11);
}

void DrawClock(QPainter &p)
{
    Disc(p, QRect(1, 1, 13, 13), Paper, Outline);
    Pen(p, Outline);
    p.drawLine(7, 7, 7, 3);
    p.drawLine(7, 7, 10, 9);
    for (const QPoint &tick : {QPoint(7, 2), QPoint(12, 7), QPoint(7, 12), QPoint(2, 7)})
        p.drawPoint(tick);
}

void DrawTimeZone(QPainter &p)
{
    Disc(p, QRect(1, 1, 13, 13), QColor(60, 140, 230), Navy);
    Pen(p, Navy);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRect(4, 1, 7, 13)); // meridians
    p.drawLine(7, 2, 7, 13);
    p.drawLine(2, 7, 13, 7); // the equator
    p.fillRect(QRect(8, 3, 2, 3), Green);
}

void DrawCalculate(QPainter &p)
{
    Box(p, 3, 1, 13, 15, QColor(60, 60, 80));
    Box(p, 5, 3, 11, 6, QColor(150, 230, 150));
    for (int y : {8, 10, 12})
        for (int x : {5, 7, 9})
            p.fillRect(QRect(x, y, 1, 1), Paper);
}

void DrawCopy(QPainter &p)
{
    Box(p, 1, 1, 10, 12, Paper);
    Box(p, 5, 4, 14, 15, Paper);
    Pen(p, Navy);
    for (int y : {7, 9, 11, 13})
        p.drawLine(7, y, 11, y);
}

void DrawPrint(QPainter &p)
{
    Box(p, 4, 1, 12, 7, Paper);
    Box(p, 1, 6, 15, 12, QColor(170, 170, 170));
    Pen(p, Outline);
    p.drawLine(4, 10, 11, 10); // the slot
    p.fillRect(QRect(12, 8, 1, 1), Green);
    Box(p, 4, 11, 12, 15, Paper);
}

void DrawPage(QPainter &p)
{
    Shape(p, QPolygon({QPoint(3, 1), QPoint(9, 1), QPoint(12, 4), QPoint(12, 14), QPoint(3, 14)}), Paper, Outline);
    Pen(p, Outline);
    p.drawLine(9, 1, 9, 4);
    p.drawLine(9, 4, 12, 4);
    Pen(p, Navy);
    for (int y : {6, 8, 10, 12})
        p.drawLine(5, y, 10, y);
}

void DrawStopSign(QPainter &p, const QColor &fill, const QColor &edge)
{
    Shape(p,
          QPolygon({QPoint(5, 1), QPoint(10, 1), QPoint(14, 5), QPoint(14, 10), QPoint(10, 14), QPoint(5, 14),
                    QPoint(1, 10), QPoint(1, 5)}),
          fill, edge);
    p.fillRect(QRect(4, 7, 8, 2), Paper);
}

void DrawRefresh(QPainter &p)
{
    Pen(p, Green, 2);
    p.setBrush(Qt::NoBrush);
    // drawArc takes angles in sixteenths of a degree. The two 130-degree arcs run from 30 to 160
    // and from 210 to 340 degrees, leaving gaps where the triangle arrowheads below are placed.
    p.drawArc(QRect(3, 3, 10, 10), 30 * 16, 130 * 16);
    p.drawArc(QRect(3, 3, 10, 10), 210 * 16, 130 * 16);
    Shape(p, QPolygon({QPoint(1, 6), QPoint(6, 6), QPoint(3, 10)}), Green, Green);
    Shape(p, QPolygon({QPoint(10, 9), QPoint(15, 9), QPoint(13, 5)}), Green, Green);
}

// Every picture starts on the key colour, so any pixel the Draw* function leaves untouched becomes
// transparent once the button keys it out.
QImage Draw(TButtonBitmap which)
{
    QImage img(ButtonBitmapSize, ButtonBitmapSize, QImage::Format_RGB32);
    img.fill(ButtonBitmapKey());
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    switch (which) {
    case TButtonBitmap::Chart: DrawChart(p); break;
    case TButtonBitmap::Celestial: DrawCelestial(p); break;
    case TButtonBitmap::StarFinder: DrawStar(p); break;
    case TButtonBitmap::Help: DrawHelp(p); break;
    case TButtonBitmap::Information: DrawInformation(p); break;
    case TButtonBitmap::Close: DrawClose(p); break;
    case TButtonBitmap::Clock: DrawClock(p); break;
    case TButtonBitmap::TimeZone: DrawTimeZone(p); break;
    case TButtonBitmap::Calculate: DrawCalculate(p); break;
    case TButtonBitmap::Copy: DrawCopy(p); break;
    case TButtonBitmap::Print: DrawPrint(p); break;
    case TButtonBitmap::Page: DrawPage(p); break;
    case TButtonBitmap::Stop: DrawStopSign(p, QColor(210, 0, 0), QColor(110, 0, 0)); break;
    case TButtonBitmap::StopDisabled: DrawStopSign(p, QColor(192, 192, 192), QColor(128, 128, 128)); break;
    case TButtonBitmap::Refresh: DrawRefresh(p); break;
    }
    // The painter is ended first, so the key pixel written next is the last change to the image.
    p.end();
    // The top-left pixel names the transparent colour: it must stay the key.
    img.setPixel(0, 0, ButtonBitmapKey());
    return img;
}

} // namespace

QRgb ButtonBitmapKey() { return qRgb(128, 128, 0); }

QImage ButtonBitmap(TButtonBitmap which)
{
    // The map is static, so a stored picture lives until the program ends. QImage is implicitly
    // shared, so returned copies share the stored data until one of them is written to.
    static std::map<TButtonBitmap, QImage> made;
    auto it = made.find(which);
    if (it == made.end())
        it = made.emplace(which, Draw(which)).first;
    return it->second;
}

void SetUpWindowButton(TExplorerButton *button, TButtonBitmap bitmap, TExplorerButtonOptions options)
{
    // Layout, options and bitmap are set before sizeHint is read, so the hint already counts the
    // bitmap and the drop-down mark.
    button->SetLayout(TExplorerButtonLayout::blBitmapLeft);
    button->SetOptions(options);
    button->SetBitmap(ButtonBitmap(bitmap));
    // Room for the bitmap, the caption and the drop-down mark beside it, so
    // that a size set for a caption alone does not cut the caption short.
    const QSize hint = button->sizeHint();
    const int need = hint.width();
    const int height = hint.height();
    // A width fixed by equal positive minimum and maximum stays fixed but grows to the hint. For
    // example, a fixed 60 with a hint of 85 becomes a fixed 85, while a hint of 40 leaves it at
    // 60. Otherwise only the minimum is raised, and the maximum is left alone.
    if (button->minimumWidth() == button->maximumWidth() && button->minimumWidth() > 0)
        button->setFixedWidth(std::max(button->minimumWidth(), need));
    else
        button->setMinimumWidth(std::max(button->minimumWidth(), need));
    // The height is raised only when it is not fixed and the minimum is below the hint.
    if (button->minimumHeight() < height && button->minimumHeight() != button->maximumHeight())
        button->setMinimumHeight(height);
}

} // namespace bsv
