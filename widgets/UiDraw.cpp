/*
 * Painting helpers on TColor values: filled rectangles and one-pixel lines, 3D frames that shrink
 * the rectangle they draw so calls can nest, a narrowing arrow, a checker pattern brush and
 * colour-keyed transparency. An event filter on a popup catches a press outside it over an owner
 * widget, runs a callback and swallows the press.
 */
#include "widgets/UiDraw.h"
#include "widgets/QtColor.h"
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace bsv {

void FillRect(QPainter &p, const QRect &r, TColor c)
{
    // Empty or negative rectangles draw nothing, so a line with x2 <= x1 is skipped.
    if (r.width() > 0 && r.height() > 0)
        p.fillRect(r, ToQColor(c));
}

void HLine(QPainter &p, int x1, int x2, int y, TColor c)
{
    // x2 and y2 are exclusive ends.
    FillRect(p, QRect(x1, y, x2 - x1, 1), c);
}

void VLine(QPainter &p, int x, int y1, int y2, TColor c)
{
    FillRect(p, QRect(x, y1, 1, y2 - y1), c);
}

void Frame3D(QPainter &p, QRect &r, TColor tl, TColor br)
{
    // rr and b are one past the right and bottom edges; the right and bottom lines are drawn last,
    // so they take the corners.
    const int l = r.left(), t = r.top(), rr = r.left() + r.width(), b = r.top() + r.height();
    HLine(p, l, rr - 1, t, tl);
    VLine(p, l, t, b - 1, tl);
    VLine(p, rr - 1, t, b, br);
    HLine(p, l, rr, b - 1, br);
    // Shrinks r by one on each side for the next frame or the content.
    r.adjust(1, 1, -1, -1);
}

void FrameRect(QPainter &p, QRect &r, TColor c)
{
    Frame3D(p, r, c, c);
}

void DrawArrowRows(QPainter &p, int x, int y, int firstRow, TColor c)
{
    // Each row is two pixels shorter and one further in: firstRow 7 gives rows of 7, 5, 3 and 1.
    for (int k = 0; firstRow - 2 * k > 0; ++k)
        HLine(p, x + k, x + firstRow - k, y + k, c);
}

QImage CheckerPattern(TColor a, TColor b)
{
    QImage img(8, 8, QImage::Format_RGB32);
    const QRgb ca = ToQColor(a).rgb(), cb = ToQColor(b).rgb();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            img.setPixel(x, y, (x % 2) == (y % 2) ? cb : ca);
    return img;
}

void FillPattern(QPainter &p, const QRect &r, const QImage &pattern)
{
    p.save();
    // Origin 0, 0 ties the pattern to the painter's origin whatever r is; save and restore keep
    // the caller's brush origin.
    p.setBrushOrigin(0, 0);
    p.fillRect(r, QBrush(pattern));
    p.restore();
}

QImage MaskOutColor(const QImage &img, QRgb key)
{
    QImage out = img.convertToFormat(QImage::Format_ARGB32);
    // Alpha is ignored in the match; matching pixels become fully transparent.
    key |= 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] | 0xFF000000u) == key)
                line[x] = 0;
    }
    return out;
}

namespace {
class OwnerPressFilter : public QObject {
public:
    OwnerPressFilter(QWidget *popup, QWidget *owner, std::function<void()> f)
        : QObject(popup), m_popup(popup), m_owner(owner), m_f(std::move(f))
    {
        popup->installEventFilter(this);
    }
    QWidget *owner() const { return m_owner; }
    void setCallback(std::function<void()> f) { m_f = std::move(f); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Presses inside the popup pass through; so does everything once the owner is destroyed.
        if (o != m_popup || e->type() != QEvent::MouseButtonPress || !m_owner)
            return false;
        auto *me = static_cast<QMouseEvent *>(e);
        const QPoint g = me->globalPosition().toPoint();
        if (m_popup->rect().contains(m_popup->mapFromGlobal(g)))
            return false;
        if (m_owner->isVisible() && m_owner->rect().contains(m_owner->mapFromGlobal(g))) {
            // Keeps Qt from replaying the press to the owner after the popup closes, and returning
            // true swallows it.
            m_popup->setAttribute(Qt::WA_NoMouseReplay);
            if (m_f)
                m_f();
            return true;
        }
        return false;
    }

private:
    QWidget *m_popup;
    QPointer<QWidget> m_owner;
    std::function<void()> m_f;
};
} // namespace

void GuardOwnerPress(QWidget *popup, QWidget *owner, std::function<void()> onOwnerPress)
{
    // A menu shown again and again by one owner keeps one filter.
    for (QObject *c : popup->children())
        if (auto *f = dynamic_cast<OwnerPressFilter *>(c); f && f->owner() == owner) {
            f->setCallback(std::move(onOwnerPress));
            return;
        }
    new OwnerPressFilter(popup, owner, std::move(onOwnerPress));
}

} // namespace bsv
