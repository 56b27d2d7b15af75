/*
 * Draws and drives a check box without a native style. StandardStrip paints three 13-pixel frames
 * side by side with DrawStripFrame, and SetBitMap stores any strip in RGB32. paintEvent cuts one
 * frame out through Frame, which swaps the key colour for the button face colour, then writes the
 * caption for the current state after MarkWidth. A mouse press arms m_pressed. The next release,
 * or a character key, toggles the state through SetChecked, which repaints and emits OnClick.
 */
#include "controls/KvCheckBox.h"
#include "widgets/QtColor.h"
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace bsv {

namespace {

constexpr int kNoBitmapMarkWidth = 10;
constexpr int kStripFrame = 13;

QColor Q(TColor c) { return ToQColor(c); }

void DrawStripFrame(QImage &img, int left, bool ticked, bool greyed)
{
    auto px = [&](int x, int y, TColor c) { img.setPixelColor(left + x, y, Q(c)); };
    // A sunken box: dark edges top and left, light ones bottom and right.
    const int last = kStripFrame - 1;
    for (int i = 0; i < kStripFrame; ++i) {
        px(i, 0, clGray);
        px(0, i, clGray);
        px(i, last, clWhite);
        px(last, i, clWhite);
    }
    for (int i = 1; i < last; ++i) {
        px(i, 1, clBlack);
        px(1, i, clBlack);
        px(i, last - 1, clSilver);
        px(last - 1, i, clSilver);
    }
    // The inside spans pixels 2 to 10, nine pixels square.
    for (int y = 2; y < kStripFrame - 2; ++y)
        for (int x = 2; x < kStripFrame - 2; ++x)
            px(x, y, greyed ? clSilver : clWhite);
    if (!ticked)
        return;
    // A three-pixel-thick tick: down from (3, 5) to (5, 7), then up to (9, 3).
    const int tops[] = {5, 6, 7, 6, 5, 4, 3};
    // Column 3 + i is filled for three rows from row tops[i]: the lowest stroke ends at row 9
    // under x 5, and the highest starts at row 3 at x 9, all inside the filled area.
    for (int i = 0; i < 7; ++i)
        for (int dy = 0; dy < 3; ++dy)
            px(3 + i, tops[i] + dy, greyed ? clGray : clBlack);
}

} // namespace

QImage TKvCheckBox::StandardStrip()
{
    QImage img(3 * kStripFrame, kStripFrame, QImage::Format_RGB32);
    img.fill(Q(clOlive));
    DrawStripFrame(img, 0, false, false);
    DrawStripFrame(img, kStripFrame, true, false);
    DrawStripFrame(img, 2 * kStripFrame, true, true);
    return img;
}

TKvCheckBox::TKvCheckBox(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    resize(100, 17);
}

void TKvCheckBox::SetChecked(bool on)
{
    // Setting the same state does nothing, so one change never emits OnClick twice.
    if (on == m_checked)
        return;
    m_checked = on;
    update();
    emit OnClick();
}

void TKvCheckBox::SetCheckedCaption(const QString &s)
{
    if (s == m_checkedCaption)
        return;
    m_checkedCaption = s;
    update();
}

void TKvCheckBox::SetUncheckedCaption(const QString &s)
{
    if (s == m_uncheckedCaption)
        return;
    m_uncheckedCaption = s;
    update();
}

void TKvCheckBox::SetBitMap(const QImage &strip)
{
    // Frame reads scan lines as QRgb, which needs this 32-bit format.
    m_bitmap = strip.isNull() ? QImage() : strip.convertToFormat(QImage::Format_RGB32);
    update();
}

void TKvCheckBox::SetTransparentColor(TColor c)
{
    if (c == m_transparentColor)
        return;
    m_transparentColor = c;
    update();
}

void TKvCheckBox::Assign(const TKvCheckBox &other)
{
    SetBitMap(other.m_bitmap);
    resize(other.size());
    m_text = other.m_text;
    SetTransparentColor(other.m_transparentColor);
}

// A 39-pixel strip gives 13; an empty image reserves 10 for the drawn X.
int TKvCheckBox::MarkWidth() const { return m_bitmap.height() == 0 ? kNoBitmapMarkWidth : m_bitmap.width() / 3; }

QImage TKvCheckBox::Frame(int index) const
{
    const int w = MarkWidth();
    QImage frame = m_bitmap.copy(index * w, 0, w, m_bitmap.height());
    if (IsSystemColor(m_transparentColor))
        return frame;
    // The key colour shows the control's own colour.
    const QRgb key = Q(m_transparentColor).rgb();
    const QRgb face = ToQColor(clBtnFace, palette()).rgb();
    for (int y = 0; y < frame.height(); ++y) {
        // The copy keeps the strip's RGB32 format, so each line holds width QRgb values.
        auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            if (line[x] == key)
                line[x] = face;
    }
    return frame;
}

void TKvCheckBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    // The widget is marked opaque, so its whole area is filled before anything is drawn on it.
    p.fillRect(rect(), ToQColor(clBtnFace, pal));
    p.setFont(font());
    const int w = MarkWidth();
    if (m_bitmap.height() == 0) {
        if (m_checked) {
            p.setPen(ToQColor(clWindowText, pal));
            p.drawText(QRect(0, 1, width(), height()), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("X"));
        }
    } else {
        // A disabled box shows frame 2 whatever its state.
        p.drawImage(0, 0, Frame(!isEnabled() ? 2 : m_checked ? 1 : 0));
    }
    p.setPen(ToQColor(isEnabled() ? clWindowText : clGrayText, pal));
    p.drawText(QRect(w + 2, 1, width(), height()), Qt::AlignLeft | Qt::AlignTop,
               m_checked ? m_checkedCaption : m_uncheckedCaption);
    if (hasFocus()) {
        QStyleOptionFocusRect opt;
        opt.initFrom(this);
        opt.backgroundColor = ToQColor(clBtnFace, pal);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
    }
}

void TKvCheckBox::mousePressEvent(QMouseEvent *e)
{
    QWidget::mousePressEvent(e);
    m_pressed = true;
    setFocus(Qt::MouseFocusReason);
}

// Any button, released anywhere, after a press on the box.
void TKvCheckBox::mouseReleaseEvent(QMouseEvent *e)
{
    QWidget::mouseReleaseEvent(e);
    if (!m_pressed)
        return;
    // Cleared before toggling, so one press gives at most one change.
    m_pressed = false;
    if (isEnabled())
        SetChecked(!m_checked);
}

void TKvCheckBox::keyPressEvent(QKeyEvent *e)
{
    const QString t = e->text();
    // Space and printable keys count; control codes, DEL and Ctrl, Alt or Meta combinations go to
    // QWidget's default handling.
    const bool character = !t.isEmpty() && t[0].unicode() >= 32 && t[0].unicode() != 0x7F &&
                           !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!character) {
        QWidget::keyPressEvent(e);
        return;
    }
    if (isEnabled())
        SetChecked(!m_checked);
}

void TKvCheckBox::focusInEvent(QFocusEvent *e)
{
    // Repaints to draw or remove the focus rectangle.
    update();
    QWidget::focusInEvent(e);
}

void TKvCheckBox::focusOutEvent(QFocusEvent *e)
{
    update();
    QWidget::focusOutEvent(e);
}

void TKvCheckBox::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::EnabledChange) {
        // Drops an armed press, so a release that follows a change of the enabled state cannot
        // toggle.
        m_pressed = false;
        update();
    }
    QWidget::changeEvent(e);
}

} // namespace bsv
