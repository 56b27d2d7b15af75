/*
 * Wraps a QPainter over a paint device behind a pen, brush and font interface. The public fields
 * penColor, penStyle, penWidth, penMode, brushColor, brushStyle, font and fontColor are read at
 * each drawing call and turned into painter state by applyMode, applyPen and applyBrush. So a
 * field change affects only later calls. The painter begins in the constructor with antialiasing
 * off and ends in the destructor. Drawing on a printer in xor or not mode does nothing. Free
 * helpers convert images, make a key colour transparent or a mask, and clip a segment to a
 * rectangle.
 */
#include "widgets/Canvas.h"
#include "widgets/QtColor.h"
#include <QPaintDevice>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace bsv {

Canvas::Canvas(QPaintDevice *device) : m_device(device)
{
    // m_image is set only for QImage devices, which lets Pixel read colours back. For a null
    // device, begin fails and isActive reports false.
    m_printer = device && device->devType() == QInternal::Printer;
    if (device && device->devType() == QInternal::Image)
        m_image = static_cast<QImage *>(device);
    m_p.begin(device);
    m_p.setRenderHint(QPainter::Antialiasing, false);
    m_p.setRenderHint(QPainter::TextAntialiasing, false);
    m_p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    font = m_p.font();
}

Canvas::~Canvas()
{
    if (m_p.isActive())
        m_p.end();
}

bool Canvas::isActive() const { return m_p.isActive(); }

QColor Canvas::toQ(TColor c) { return ToQColor(c); }

void Canvas::applyMode()
{
    switch (penMode) {
    // Copy draws normally. Xor and Not use raster operations, which combine the source with the
    // destination pixel rather than blending over it.
    case PenMode::Copy: m_p.setCompositionMode(QPainter::CompositionMode_SourceOver); break;
    case PenMode::Xor: m_p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case PenMode::Not: m_p.setCompositionMode(QPainter::RasterOp_NotDestination); break;
    }
}

void Canvas::applyPen()
{
    if (penStyle == PenStyle::Clear) {
        m_p.setPen(Qt::NoPen);
        return;
    }
    QPen pen(toQ(penColor));
    pen.setWidth(std::max(1, penWidth));
    pen.setStyle(penStyle == PenStyle::Dash ? Qt::DashLine : penStyle == PenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
    // A width of zero or less still draws one pixel wide. Pens wider than one pixel get round caps
    // and joins, while one-pixel pens keep a flat cap.
    if (penWidth > 1) {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    } else {
        pen.setCapStyle(Qt::FlatCap);
    }
    m_p.setPen(pen);
}

void Canvas::applyBrush(bool fill)
{
    if (!fill || brushStyle == BrushStyle::Clear)
        m_p.setBrush(Qt::NoBrush);
    else
        m_p.setBrush(toQ(brushColor));
}

// Raster operations have no meaning on paper: nothing is drawn in xor or not mode there.
#define SKIP_ROP_ON_PRINTER()                                                                                \
    if (m_printer && penMode != PenMode::Copy)                                                               \
    return

void Canvas::LineTo(int x2, int y2)
{
    const QPoint a = m_pos;
    // The pen position moves before any early return, so the next LineTo continues from (x2, y2)
    // even when this segment is skipped or has zero length.
    m_pos = QPoint(x2, y2);
    SKIP_ROP_ON_PRINTER();
    if (penStyle == PenStyle::Clear || a == m_pos)
        return;
    applyMode();
    applyPen();
    // A 1-pixel pen with a flat cap leaves out the end pixel, so joined
    // segments in xor mode do not erase their shared pixel.
    m_p.drawLine(a, m_pos);
}

void Canvas::Polyline(const std::vector<QPoint> &pts)
{
    // With fewer than two points nothing is drawn, and the pen position stays where it was.
    // Otherwise the pen position ends at the last point.
    if (pts.size() < 2)
        return;
    MoveTo(pts[0].x(), pts[0].y());
    for (std::size_t i = 1; i < pts.size(); ++i)
        LineTo(pts[i].x(), pts[i].y());
}

void Canvas::Polygon(const std::vector<QPoint> &pts)
{
    SKIP_ROP_ON_PRINTER();
    if (pts.size() < 2)
        return;
    applyMode();
    applyPen();
    applyBrush(true);
    // Odd-even filling leaves the overlap of self-crossing parts unfilled. The outline is drawn
    // with the current pen as well.
    m_p.drawPolygon(pts.data(), static_cast<int>(pts.size()), Qt::OddEvenFill);
}

void Canvas::Rectangle(int x1, int y1, int x2, int y2)
{
    SKIP_ROP_ON_PRINTER();
    // The corners are sorted first, so reversed coordinates draw the same rectangle.
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    applyMode();
    // The fill and the outline both cover x1..x2-1 and y1..y2-1, so the right and bottom edges are
    // excluded. For example, Rectangle(0, 0, 10, 5) fills columns 0..9 and outlines columns 0 and
    // 9.
    if (brushStyle == BrushStyle::Solid && x2 > x1 && y2 > y1)
        m_p.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), toQ(brushColor));
    if (penStyle != PenStyle::Clear && x2 - x1 >= 1 && y2 - y1 >= 1) {
        applyPen();
        m_p.setBrush(Qt::NoBrush);
        m_p.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
    }
}

void Canvas::FillRect(const QRect &r)
{
    SKIP_ROP_ON_PRINTER();
    if (brushStyle == BrushStyle::Clear)
        return;
    applyMode();
    m_p.fillRect(r, toQ(brushColor));
}

void Canvas::Ellipse(int x1, int y1, int x2, int y2)
{
    SKIP_ROP_ON_PRINTER();
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    applyMode();
    applyBrush(true);
    // Without a pen the ellipse fills the whole box. With a pen the rectangle shrinks by one, so
    // the one-pixel outline stays within x1..x2-1, matching Rectangle.
    if (penStyle == PenStyle::Clear) {
        m_p.setPen(Qt::NoPen);
        m_p.drawEllipse(QRect(x1, y1, x2 - x1, y2 - y1));
    } else {
        applyPen();
        m_p.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
    }
}

void Canvas::SetPixel(int x, int y, TColor c)
{
    // The direct write is used only when the painter is not active. Otherwise a one-pixel fill in
    // Source mode replaces the pixel, including its alpha, whatever penMode is. save and restore
    // keep the composition mode for later calls.
    if (m_image && m_image->rect().contains(x, y) && !m_p.isActive()) {
        m_image->setPixel(x, y, toQ(c).rgb());
        return;
    }
    m_p.save();
    m_p.setCompositionMode(QPainter::CompositionMode_Source);
    m_p.fillRect(QRect(x, y, 1, 1), toQ(c));
    m_p.restore();
}

TColor Canvas::Pixel(int x, int y) const
{
    // Colours can be read only from an image device. Points outside the image, or on other
    // devices, give clBlack.
    if (m_image && m_image->rect().contains(x, y))
        return FromQColor(QColor(m_image->pixel(x, y)));
    return clBlack;
}

static QFont noAA(QFont f)
{
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

void Canvas::TextOut(int x, int y, const QString &s)
{
    SKIP_ROP_ON_PRINTER();
    applyMode();
    m_p.setFont(noAA(font));
    QFontMetrics fm = m_p.fontMetrics();
    if (brushStyle == BrushStyle::Solid)
        m_p.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), toQ(brushColor));
    m_p.setPen(toQ(fontColor));
    // TextOut places the top-left of the text cell, not the baseline.
    m_p.drawText(QRect(x, y, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, s);
}

// Setting the font here also changes the painter's font, as TextOut does.
int Canvas::TextWidth(const QString &s)
{
    m_p.setFont(noAA(font));
    return m_p.fontMetrics().horizontalAdvance(s);
}

// The height is the font's line height, so the string argument has no effect.
int Canvas::TextHeight(const QString &)
{
    m_p.setFont(noAA(font));
    return m_p.fontMetrics().height();
}

void Canvas::Draw(int x, int y, const QImage &img)
{
    m_p.save();
    // Source mode copies the image's pixels, alpha included. DrawTransparent and StretchDraw use
    // SourceOver, so pixels made transparent by MakeTransparent leave the background showing.
    m_p.setCompositionMode(QPainter::CompositionMode_Source);
    m_p.drawImage(QPoint(x, y), img);
    m_p.restore();
}

void Canvas::DrawTransparent(int x, int y, const QImage &img)
{
    m_p.save();
    m_p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_p.drawImage(QPoint(x, y), img);
    m_p.restore();
}

void Canvas::StretchDraw(const QRect &dest, const QImage &img)
{
    m_p.save();
    m_p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_p.drawImage(dest, img);
    m_p.restore();
}

void Canvas::CopyRect(const QRect &dest, const QImage &src, const QRect &srcRect)
{
    m_p.save();
    m_p.setCompositionMode(QPainter::CompositionMode_Source);
    m_p.drawImage(dest, src, srcRect);
    m_p.restore();
}

QImage ToRgb32(const QImage &img)
{
    // An image already in RGB32 is returned without conversion.
    return img.format() == QImage::Format_RGB32 ? img : img.convertToFormat(QImage::Format_RGB32);
}

QImage MakeTransparent(const QImage &img, TColor key)
{
    QImage src = ToRgb32(img);
    QImage out(src.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb k = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
    for (int y = 0; y < src.height(); ++y) {
        const QRgb *s = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        QRgb *d = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x)
            d[x] = (s[x] & 0xFFFFFF) == (k & 0xFFFFFF) ? 0 : (s[x] | 0xFF000000);
    }
    return out;
}

QImage MakeKeyMask(const QImage &img, TColor key)
{
    QImage src = ToRgb32(img);
    const QRgb k = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
    // With MaskOutColor, pixels matching the key are the transparent ones in the mask.
    return src.createMaskFromColor(k, Qt::MaskOutColor);
}

bool ClipSegment(double &x1, double &y1, double &x2, double &y2, double xmin, double ymin, double xmax,
                 double ymax)
{
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return false;
    // The segment is treated as x1 + t*dx for t in [0, 1], and each rectangle side narrows the
    // range [t0, t1]. For example, (-5,5)-(15,5) in [0,10]x[0,10] gives dx = 20. The left side
    // raises t0 to -5/-20 = 0.25 and the right side lowers t1 to 15/20 = 0.75, so the result is
    // (0,5)-(10,5).
    double t0 = 0, t1 = 1;
    const double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - xmin, xmax - x1, y1 - ymin, ymax - y1};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to a side and lying outside it is rejected. A zero-length segment
        // inside the rectangle is kept unchanged.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
        } else {
            double r = q[i] / p[i];
            if (p[i] < 0) {
                if (r > t1) return false;
                if (r > t0) t0 = r;
            } else {
                if (r < t0) return false;
                if (r < t1) t1 = r;
            }
        }
    }
    // With far ends (1e30 pixels) the products lose the precision of the
    // small result; the clipped point lies in the rectangle by construction,
    // so it is kept there.
    const double nx1 = std::clamp(x1 + t0 * dx, xmin, xmax), ny1 = std::clamp(y1 + t0 * dy, ymin, ymax);
    // x2 and y2 are computed from the original x1 and y1, which is why the new start point is held
    // in nx1 and ny1 until now.
    x2 = std::clamp(x1 + t1 * dx, xmin, xmax);
    y2 = std::clamp(y1 + t1 * dy, ymin, ymax);
    x1 = nx1;
    y1 = ny1;
    return true;
}

} // namespace bsv
