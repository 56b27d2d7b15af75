#pragma once
// A pixel-exact drawing model over QPainter: pen, pen mode (copy, xor, not), brush,
// font and a current position, with its pixel rules:
//  - no antialiasing anywhere;
//  - a line from A to B leaves out pixel B;
//  - Rectangle/Ellipse(x1, y1, x2, y2) cover pixels x1..x2-1, y1..y2-1;
//  - TextOut(x, y) places the top-left corner of the text cell;
//  - polygons fill odd-even.
// Xor and not modes are raster operations: they are skipped on a printer.
#include "base/Color.h"
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

class QPaintDevice;

namespace bsv {

enum class PenStyle { Solid, Dash, Dot, Clear };
enum class PenMode { Copy, Xor, Not };
enum class BrushStyle { Solid, Clear };

class Canvas {
public:
    // Begins painting on the device (a QImage, QPixmap, QPrinter or widget) until destroyed.
    explicit Canvas(QPaintDevice *device);
    ~Canvas();
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    bool isActive() const;
    bool isPrinter() const { return m_printer; }
    QPainter &painter() { return m_p; }

    // Drawing state.
    TColor penColor = clBlack;
    int penWidth = 1;
    PenStyle penStyle = PenStyle::Solid;
    PenMode penMode = PenMode::Copy;
    TColor brushColor = clWhite;
    BrushStyle brushStyle = BrushStyle::Solid;
    QFont font;
    TColor fontColor = clBlack; // text is drawn on the brush colour while the brush is solid,
                                // and transparently while it is clear

    QPoint PenPos() const { return m_pos; }
    void MoveTo(int x, int y) { m_pos = QPoint(x, y); }
    void LineTo(int x, int y);
    void Line(int x1, int y1, int x2, int y2)
    {
        MoveTo(x1, y1);
        LineTo(x2, y2);
    }
    void Polyline(const std::vector<QPoint> &pts);
    void Polygon(const std::vector<QPoint> &pts);
    void Rectangle(int x1, int y1, int x2, int y2);
    void FillRect(const QRect &r); // with the brush, no outline
    void Ellipse(int x1, int y1, int x2, int y2);
    void Circle(int x, int y, int r) { Ellipse(x - r, y - r, x + r + 1, y + r + 1); }
    void SetPixel(int x, int y, TColor c);
    TColor Pixel(int x, int y) const; // images only; clBlack elsewhere

    void TextOut(int x, int y, const QString &s);
    int TextWidth(const QString &s);
    int TextHeight(const QString &s);

    // Opaque copy of an image with its top-left at (x, y).
    void Draw(int x, int y, const QImage &img);
    // Draws an image made by MakeTransparent: its key-colour pixels are left out.
    void DrawTransparent(int x, int y, const QImage &transparentImg);
    void StretchDraw(const QRect &dest, const QImage &img);
    // Copies a part of an image: CompositionMode_Source (save-unders).
    void CopyRect(const QRect &dest, const QImage &src, const QRect &srcRect);

    // The QColor of a TColor, resolving system colours.
    static QColor toQ(TColor c);

private:
    void applyPen();
    void applyBrush(bool fill);
    void applyMode();
    QPainter m_p;
    QPaintDevice *m_device;
    QImage *m_image = nullptr;
    bool m_printer = false;
    QPoint m_pos;
};

// Key colour to transparency, done once when a bitmap is loaded: the result is
// ARGB32_Premultiplied with the pixels of exactly `key` fully transparent.
QImage MakeTransparent(const QImage &img, TColor key);
// A 1-bit mask of the same size: 1 where the image is NOT the key colour.
QImage MakeKeyMask(const QImage &img, TColor key);
// The image converted to Format_RGB32, as every bitmap used with masks is kept.
QImage ToRgb32(const QImage &img);

// Clips a segment to a rectangle in double precision (Liang-Barsky). False when
// nothing is left. Pixel coordinates are produced only after clipping, so a far
// end can never wrap.
bool ClipSegment(double &x1, double &y1, double &x2, double &y2, double xmin, double ymin,
                 double xmax, double ymax);

} // namespace bsv
