/*
 * Implements a flat toolbar button that can carry a bitmap and caption and can drop down either a
 * QMenu or a TExplorerPopup panel. It can also act as a radio button among siblings that share a
 * group index. A press either runs the menu modally or queues openPopupNow, which records the pair
 * in g_openPopup/g_openButton and shows the panel inside a Qt::Popup host window. Closing goes
 * through TExplorerPopup::ClosePopup, which puts the panel back with its old parent and calls the
 * button's popupClosed. Dragging the panel's grip undocks it into a floating TExplorerPopupForm;
 * that form can redock during its first drag, and closing it calls floatingClosed.
 */
#include "widgets/ExplBtn.h"
#include "widgets/Command.h"
#include "widgets/QtColor.h"
#include "widgets/UiDraw.h"
#include <QApplication>
#include <QCloseEvent>
#include <QEnterEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace bsv {

namespace {
// At most one pop-up is tracked as open across the application; the QPointers go null if the
// objects are deleted.
QPointer<TExplorerPopup> g_openPopup;
QPointer<TExplorerButton> g_openButton;
// In ddsOffice style the rightmost ArrowPart pixels form a separate arrow area; F in paintButton
// is the width left for the face.
constexpr int ArrowPart = 11; // width of a ddsOffice button's arrow part
// addGrip moves every direct child down by this much to make room for the drag strip.
constexpr int GripHeight = 10;

// The colour the button stands on: its parent's background.
QColor ParentColor(const QWidget *w)
{
    // A top-level button falls back to its own palette.
    const QWidget *p = w->parentWidget() ? w->parentWidget() : w;
    return p->palette().color(p->backgroundRole());
}
} // namespace

// Example: "&File" gives "File", "A&&B" gives "A&B", and a trailing lone '&' is kept.
QString StripAccelerators(const QString &s)
{
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) {
            ++i; // "&&" keeps one "&"; "&x" keeps x
        }
        out += s[i];
    }
    return out;
}

QImage MakeGreyBitmap(const QImage &bmp, TExplorerButtonShadingType shading)
{
    if (bmp.isNull())
        return QImage();
    static const int thresholds[3][3] = {{205, 127, 68}, {553, 231, 57}, {335, 274, 175}};
    // Each shading type picks one row of thresholds.
    const int *t = thresholds[int(shading)];
    QImage out = bmp.convertToFormat(QImage::Format_RGB32);
    // The top-left pixel is the transparent key, and pixels of that colour are left as they are.
    const QRgb key = out.pixel(0, 0);
    const QRgb hi = ToQColor(clBtnHighlight).rgb(), sh = ToQColor(clBtnShadow).rgb();
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = out.pixel(x, y);
            if (c == key)
                continue;
            // The channel sum runs from 0 to 765. Pixels above the first threshold become white,
            // above the second highlight, above the third shadow, and the rest black.
            const int s = qRed(c) + qGreen(c) + qBlue(c);
            out.setPixel(x, y, s > t[0] ? qRgb(255, 255, 255) : s > t[1] ? hi : s > t[2] ? sh : qRgb(0, 0, 0));
        }
    return out;
}

// ---------------------------------------------------------------- button

TExplorerButton::TExplorerButton(QWidget *parent) : QWidget(parent)
{
    resize(50, 40);
    // SetOptions turns this off for boTransparent, so the parent shows through.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

TExplorerButton::~TExplorerButton()
{
    // A button that owns the open pop-up closes it on destruction, so the pop-up does not stay
    // attached to it.
    if (g_openButton == this && g_openPopup)
        g_openPopup->ClosePopup();
}

TExplorerPopup *TExplorerButton::OpenPopup() { return g_openPopup; }
TExplorerButton *TExplorerButton::OpenPopupButton() { return g_openButton; }

void TExplorerButton::SetAlignment(TAlignment a)
{
    m_alignment = a;
    update();
}

QList<TExplorerButton *> TExplorerButton::groupMates() const
{
    QList<TExplorerButton *> out;
    // Group 0 means ungrouped. Mates are direct children of the same parent that share the index.
    if (!parentWidget() || m_groupIndex == 0)
        return out;
    for (auto *b : parentWidget()->findChildren<TExplorerButton *>(Qt::FindDirectChildrenOnly))
        if (b != this && b->m_groupIndex == m_groupIndex)
            out << b;
    return out;
}

void TExplorerButton::SetAllowAllUp(bool v)
{
    m_allowAllUp = v;
    // AllowAllUp is kept the same across the whole group.
    for (auto *b : groupMates())
        b->m_allowAllUp = v;
}

void TExplorerButton::SetBevelStyle(TBevelStyle s)
{
    m_bevelStyle = s;
    update();
}

void TExplorerButton::regenerateGrey()
{
    m_grey = MakeGreyBitmap(m_bitmap, m_shading);
}

// The windows build their buttons in code and hand them no stored grey
// bitmap ("IBitmap"), so it is made here whenever the bitmap is set.
void TExplorerButton::SetBitmap(const QImage &img)
{
    m_bitmap = img.isNull() ? QImage() : img.convertToFormat(QImage::Format_RGB32);
    // While a no-focus bitmap is set, that bitmap, not the generated grey, is what mono display
    // shows.
    if (m_noFocus.isNull())
        regenerateGrey();
    updateGeometry();
    update();
}

void TExplorerButton::SetNoFocusBitmap(const QImage &img)
{
    m_noFocus = img.isNull() ? QImage() : img.convertToFormat(QImage::Format_RGB32);
    // A no-focus bitmap takes over from the grey image.
    if (!m_noFocus.isNull())
        m_grey = QImage();
    update();
}

void TExplorerButton::SetDisabledBitmap(const QImage &img)
{
    m_disabled = img.isNull() ? QImage() : img.convertToFormat(QImage::Format_RGB32);
    // The disabled bitmap is only painted while disabled, so a repaint is needed only then.
    if (!m_enabled)
        update();
}

void TExplorerButton::SetIBitmap(const QImage &img)
{
    // Replaces the generated grey. A later SetBitmap without a no-focus bitmap regenerates and
    // overwrites it.
    m_grey = img.isNull() ? QImage() : img.convertToFormat(QImage::Format_RGB32);
    update();
}

void TExplorerButton::SetCaption(const QString &s)
{
    m_caption = s;
    // Only one mnemonic is grabbed at a time. "&Open" grabs Alt+O, which event() handles as a
    // QEvent::Shortcut.
    if (m_shortcutId)
        releaseShortcut(m_shortcutId);
    const QKeySequence k = QKeySequence::mnemonic(s);
    m_shortcutId = k.isEmpty() ? 0 : grabShortcut(k);
    updateGeometry();
    // Icon-only buttons paint no text, so the caption becomes their tooltip.
    if (m_options & boIconOnly)
        setToolTip(StripAccelerators(s));
    else
        update();
}

void TExplorerButton::SetGroupIndex(int v)
{
    m_groupIndex = v;
    // A button that leaves its group cannot stay down.
    if (v == 0 && m_down) {
        m_down = false;
        update();
    }
}

void TExplorerButton::SetDown(bool v)
{
    // Only grouped buttons can be down. Going down pops up every mate, which gives radio-button
    // behaviour.
    if (m_groupIndex == 0 || v == m_down)
        return;
    m_down = v;
    update();
    if (v)
        for (auto *b : groupMates())
            if (b->m_down) {
                b->m_down = false;
                b->update();
            }
}

void TExplorerButton::SetDropDownMenu(QMenu *m)
{
    m_menu = m;
    // A menu and a pop-up panel exclude each other; setting one clears the other.
    if (m)
        m_popup = nullptr;
    updateGeometry();
    if (m_options & boPopupMark)
        update();
}

void TExplorerButton::SetExplorerPopup(TExplorerPopup *p)
{
    if (p == m_popup)
        return;
    m_popup = p;
    if (p)
        m_menu = nullptr;
    updateGeometry();
    update();
}

void TExplorerButton::resetState()
{
    if (m_groupIndex == 0)
        m_down = false;
    m_pressed = m_hot = m_arrowPressed = false;
    update();
}

void TExplorerButton::SetDropDownStyle(TExplorerButtonDropDownStyle s)
{
    if (s != m_ddStyle) {
        m_ddStyle = s;
        updateGeometry();
        resetState();
    }
}

void TExplorerButton::SetEnabled(bool v)
{
    if (v != m_enabled) {
        m_enabled = v;
        resetState();
    }
}

void TExplorerButton::SetLayout(TExplorerButtonLayout l)
{
    if (l != m_layout) {
        m_layout = l;
        updateGeometry();
        update();
    }
}

void TExplorerButton::SetOptions(TExplorerButtonOptions o)
{
    const TExplorerButtonOptions old = m_options;
    m_options = o;
    const QString plain = StripAccelerators(m_caption);
    if ((o & boIconOnly) && !(old & boIconOnly) && toolTip().isEmpty())
        setToolTip(plain); // Qt shows a tooltip whenever one is set
    if (!(o & boIconOnly) && (old & boIconOnly) && toolTip() == plain)
        setToolTip(QString());
    if ((o ^ old) & boTransparent) {
        setAttribute(Qt::WA_OpaquePaintEvent, !(o & boTransparent));
        if (parentWidget())
            parentWidget()->update();
    }
    updateGeometry();
    update();
}

void TExplorerButton::SetShadingType(TExplorerButtonShadingType s)
{
    if (s == m_shading)
        return;
    m_shading = s;
    if (!m_bitmap.isNull() && m_noFocus.isNull()) {
        regenerateGrey();
        update();
    }
}

void TExplorerButton::SetUnselectedFontColor(TColor c)
{
    if (c != m_unselectedFontColor) {
        m_unselectedFontColor = c;
        update();
    }
}

void TExplorerButton::setSizePart(int which, int v, bool w)
{
    if (w)
        m_sizes[which].setWidth(v);
    else
        m_sizes[which].setHeight(v);
    // Each size mode keeps its own size, and only the active mode's size is applied to the widget.
    if (which == int(m_buttonSize)) {
        m_storingSize = true;
        if (w)
            resize(v, height());
        else
            resize(width(), v);
        m_storingSize = false;
    }
}

void TExplorerButton::SetButtonSize(TExplorerButtonButtonSize s)
{
    // Saves the current size under the old mode before switching. Example: going from bsSmall to
    // bsLarge stores the present size as bsSmall and restores the last bsLarge size.
    m_sizes[int(m_buttonSize)] = size();
    m_buttonSize = s;
    m_storingSize = true;
    resize(m_sizes[int(s)]);
    m_storingSize = false;
    updateGeometry();
}

void TExplorerButton::resizeEvent(QResizeEvent *e)
{
    // Every resize, however caused, updates the active mode's stored size.
    m_sizes[int(m_buttonSize)] = size();
    QWidget::resizeEvent(e);
}

// ---------------------------------------------------------------- painting

QSize TExplorerButton::bitmapBox() const
{
    if (m_bitmap.isNull())
        return QSize(0, 0);
    QSize box;
    switch (m_buttonSize) {
    case TExplorerButtonButtonSize::bsCustom: box = m_bitmap.size(); break;
    case TExplorerButtonButtonSize::bsSmall: box = QSize(16, 16); break;
    case TExplorerButtonButtonSize::bsLarge: box = QSize(32, 32); break;
    }
    // The drop-down arrow stands beside the bitmap, inside its box.
    if (m_ddStyle == TExplorerButtonDropDownStyle::ddsIExplorer && (((m_options & boPopupMark) && m_menu) || m_popup))
        box.rwidth() += 10;
    return box;
}

// The smallest face that shows the whole caption and the bitmap as paintButton
// places them: 3 pixels of margin on each side of the content (the bevel and
// the one-pixel shift of a pressed face take two of them), plus the arrow part.
QSize TExplorerButton::sizeHint() const
{
    // Fixed size modes report their stored size, whatever the content.
    if (m_buttonSize != TExplorerButtonButtonSize::bsCustom)
        return m_sizes[int(m_buttonSize)];
    int TW = 0, TH = 0, s = 0;
    if (!(m_options & boIconOnly) && !m_caption.isEmpty()) {
        // A very wide rectangle keeps the caption on one line when measured.
        const QRect br = fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX / 2, 0),
                                                    HorzFlag(m_alignment) | Qt::TextShowMnemonic, m_caption);
        TW = br.width();
        TH = br.height();
        // s is the 2-pixel gap between caption and bitmap, and it exists only when a caption is
        // shown.
        s = 2;
    }
    const QSize box = bitmapBox();
    QSize content;
    if (box.isEmpty()) {
        // Without a bitmap the menu's arrow follows the caption.
        const bool arrow = m_menu && (m_options & boPopupMark) && m_ddStyle == TExplorerButtonDropDownStyle::ddsIExplorer;
        content = QSize(TW + (arrow ? 14 : 0), TH);
    } else if (m_layout == TExplorerButtonLayout::blBitmapTop || m_layout == TExplorerButtonLayout::blBitmapBottom) {
        content = QSize(std::max(TW, box.width()), TH + s + box.height());
    } else {
        content = QSize(TW + s + box.width(), std::max(TH, box.height()));
    }
    const int arrowPart = m_ddStyle == TExplorerButtonDropDownStyle::ddsOffice ? ArrowPart : 0;
    // Example: a 40x13 caption, a 16x16 bitmap laid out left, ddsOffice style: content is 58x16,
    // so the hint is 75x22.
    return content + QSize(6 + arrowPart, 6);
}

QSize TExplorerButton::minimumSizeHint() const { return sizeHint(); }

QImage TExplorerButton::Render()
{
    // At least 1x1, so a zero-sized button still yields a valid image. The transparent fill lets
    // boTransparent buttons show what lies beneath.
    QImage img(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    paintButton(p);
    return img;
}

void TExplorerButton::paintEvent(QPaintEvent *)
{
    // The whole face is drawn into an image first, so Render() and the screen show the same
    // pixels.
    const QImage img = Render();
    QPainter p(this);
    p.drawImage(0, 0, img);
}

void TExplorerButton::drawBitmap(QPainter &p, const QImage &bmp, int x, int y)
{
    if (bmp.isNull())
        return;
    // The top-left pixel is treated as the key colour and masked out.
    const QImage masked = MaskOutColor(bmp, bmp.pixel(0, 0));
    switch (m_buttonSize) {
    case TExplorerButtonButtonSize::bsCustom: p.drawImage(x, y, masked); break;
    // Small and large modes both take only the top-left 16x16 of the bitmap; large scales it to
    // 32x32.
    case TExplorerButtonButtonSize::bsSmall: p.drawImage(QRect(x, y, 16, 16), masked, QRect(0, 0, 16, 16)); break;
    case TExplorerButtonButtonSize::bsLarge: p.drawImage(QRect(x, y, 32, 32), masked, QRect(0, 0, 16, 16)); break;
    }
}

// The embossed image of Bitmap: every pixel that is neither white nor the
// bitmap's key colour is drawn in highlight at +1 and in shadow at 0.
void TExplorerButton::drawDisabledBitmap(QPainter &p, int x, int y)
{
    if (!m_disabled.isNull()) {
        drawBitmap(p, m_disabled, x, y);
        return;
    }
    if (m_bitmap.isNull())
        return;
    // Alpha is forced on both sides so only RGB is compared.
    const QRgb key = m_bitmap.pixel(0, 0) | 0xFF000000u;
    auto emboss = [&](TColor c) {
        QImage m(m_bitmap.size(), QImage::Format_ARGB32);
        const QRgb col = ToQColor(c).rgb();
        for (int yy = 0; yy < m.height(); ++yy)
            for (int xx = 0; xx < m.width(); ++xx) {
                const QRgb s = m_bitmap.pixel(xx, yy) | 0xFF000000u;
                m.setPixel(xx, yy, (s == 0xFFFFFFFFu || s == key) ? 0u : col);
            }
        return m;
    };
    const QImage hi = emboss(clBtnHighlight), sh = emboss(clBtnShadow);
    auto put = [&](const QImage &m, int dx, int dy) {
        switch (m_buttonSize) {
        case TExplorerButtonButtonSize::bsCustom: p.drawImage(dx, dy, m); break;
        case TExplorerButtonButtonSize::bsSmall: p.drawImage(QRect(dx, dy, 16, 16), m, QRect(0, 0, 16, 16)); break;
        case TExplorerButtonButtonSize::bsLarge: p.drawImage(QRect(dx, dy, 32, 32), m, QRect(0, 0, 16, 16)); break;
        }
    };
    put(hi, x + 1, y + 1);
    put(sh, x, y);
}

void TExplorerButton::paintButton(QPainter &p)
{
    const int W = width(), H = height();
    const bool office = m_ddStyle == TExplorerButtonDropDownStyle::ddsOffice;
    const int F = office ? W - ArrowPart : W;
    // 1. background
    if (!(m_options & boTransparent))
        p.fillRect(rect(), ParentColor(this));
    // 2. down pattern
    if (m_down && (m_options & boShowDownPattern))
        FillPattern(p, QRect(0, 0, F, H), CheckerPattern(clBtnFace, clBtnHighlight));
    // 3. caption size
    p.setFont(font());
    const QFontMetrics fm = p.fontMetrics();
    const bool wrap = m_options & boWordWrap;
    // The caption is capped at 255 characters, and wrapping text gets a trailing blank within that
    // cap.
    QString text = m_caption.left(wrap ? 254 : 255);
    if (wrap)
        text += ' ';
    const int flags = HorzFlag(m_alignment) | Qt::TextShowMnemonic | (wrap ? Qt::TextWordWrap : 0);
    int TW = 0, TH = 0, s = 0;
    if (!(m_options & boIconOnly) && !m_caption.isEmpty()) {
        // The caption is measured within the face less a 2-pixel margin on each side.
        const QRect br = fm.boundingRect(QRect(0, 0, std::max(0, F - 4), 0), flags, text);
        TW = std::min(br.width(), F - 4);
        TH = br.height();
        s = 2;
    }
    // 4. bitmap box
    const bool hasBitmap = !m_bitmap.isNull();
    const bool iexplorer = !office;
    const bool mark = (m_options & boPopupMark) && (m_menu || m_popup) && iexplorer;
    const QSize box = bitmapBox();
    int BW = box.width(), BH = box.height();
    // 5. positions
    int bx = 0, by = 0, tx = 0, ty = 0, drawnW = TW;
    const auto al = m_alignment;
    if (!hasBitmap) {
        if (m_menu && (m_options & boPopupMark)) {
            // With a menu mark and no bitmap, the text is drawn at most F-14 wide. TW grows by 10
            // so text and arrow are aligned as one block.
            drawnW = std::min(F - 14, TW);
            TW += 10;
        }
        ty = (H - TH) / 2;
        // Left alignment starts at 3, right alignment ends 3 pixels before the face edge, and
        // centred splits the slack.
        tx = al == TAlignment::taLeftJustify ? 3 : al == TAlignment::taRightJustify ? F - TW - 3 : (F - TW) / 2;
    } else if (m_layout == TExplorerButtonLayout::blBitmapTop || m_layout == TExplorerButtonLayout::blBitmapBottom) {
        // The vertical slack is split evenly above and below the stacked bitmap and caption.
        const int freeH = H - TH - BH - s;
        if (m_layout == TExplorerButtonLayout::blBitmapTop) {
            by = freeH / 2;
            ty = s + BH + freeH / 2;
        } else {
            ty = freeH / 2;
            by = s + TH + freeH / 2;
        }
        if (al == TAlignment::taLeftJustify) {
            tx = bx = 3;
        } else if (al == TAlignment::taRightJustify) {
            tx = F - TW - 3;
            bx = F - BW - 3;
        } else {
            bx = (F - BW) / 2;
            tx = (F - TW) / 2;
        }
        drawnW = TW;
    } else {
        // In side-by-side layouts the text is narrowed so that text, gap and bitmap fit in F-4.
        if (TW + BW + s > F - 4)
            TW = F - 4 - s - BW;
        drawnW = TW;
        by = (H - BH) / 2;
        ty = (H - TH) / 2;
        const int freeW = F - TW - BW - s;
        if (m_layout == TExplorerButtonLayout::blBitmapLeft) {
            if (al == TAlignment::taLeftJustify) {
                bx = 3;
                tx = BW + s + 3;
            } else if (al == TAlignment::taRightJustify) {
                tx = F - TW - 3;
                bx = freeW - 3;
            } else {
                bx = freeW / 2;
                tx = freeW / 2 + BW + s;
            }
        } else {
            if (al == TAlignment::taLeftJustify) {
                tx = 3;
                bx = TW + s + 3;
            } else if (al == TAlignment::taRightJustify) {
                bx = F - BW - 3;
                tx = freeW - 3;
            } else {
                tx = freeW / 2;
                bx = TW + freeW / 2 + s;
            }
        }
    }
    // Wrapped text is clipped so it ends 5 pixels inside the face.
    if (wrap)
        drawnW = std::min(drawnW, F - 5 - tx);
    const QRect textRect(tx, ty, std::max(0, drawnW), TH);

    auto bevel = [&](const QRect &r, bool pressedLook) {
        if (!(m_options & boShowBevel))
            return;
        // bsLowered inverts the bevel, so a lowered button looks sunken when idle and raised when
        // pressed.
        bool raised = !pressedLook;
        if (m_bevelStyle == TBevelStyle::bsLowered)
            raised = !raised;
        QRect rr = r;
        Frame3D(p, rr, raised ? clBtnHighlight : clBtnShadow, raised ? clBtnShadow : clBtnHighlight);
    };
    auto drawText = [&](const QRect &r, const QColor &c) {
        if (TH == 0)
            return;
        p.setPen(c);
        QString t = text;
        // Unwrapped text too wide for its box is shortened with an ellipsis.
        if (!wrap && fm.horizontalAdvance(t) > r.width())
            t = fm.elidedText(t, Qt::ElideRight, r.width(), Qt::TextShowMnemonic);
        p.drawText(r, flags | Qt::AlignTop, t);
    };
    auto drawMark = [&](int d) {
        if (!mark)
            return;
        int x, y;
        if (hasBitmap) {
            // The mark sits 3 pixels right of the bitmap's own width, one pixel lower and further
            // right when depressed.
            x = bx + m_bitmap.width() + 3 + d;
            y = by + BH / 2 + d;
        } else {
            x = tx + drawnW + 3 + d;
            y = ty + TH / 2 + d;
        }
        DrawArrowRows(p, x, y - 1, 7, FromQColor(p.pen().color()));
    };
    QColor fontColor = palette().color(QPalette::WindowText);

    // Disabled text is drawn embossed: highlight offset by one pixel, then shadow on top.
    if (!m_enabled) {
        // 7. disabled
        if (m_down)
            bevel(QRect(0, 0, F, H), true);
        if (hasBitmap)
            drawDisabledBitmap(p, bx, by);
        drawText(textRect.translated(1, 1), ToQColor(clBtnHighlight));
        drawText(textRect, ToQColor(clBtnShadow));
    } else if ((m_pressed && m_hot) || (m_popupOpen && iexplorer) || m_down) {
        // 8. looking pressed
        bevel(QRect(0, 0, F, H), true);
        // Pressed content shifts by one pixel unless boNoDepress is set. The caption shifts only
        // under a raised bevel.
        const int d = (m_options & boNoDepress) ? 0 : 1;
        const int td = (m_bevelStyle == TBevelStyle::bsRaised && !(m_options & boNoDepress)) ? 1 : 0;
        drawBitmap(p, m_bitmap, bx + d, by + d);
        drawText(textRect.translated(td, td), fontColor);
        p.setPen(fontColor);
        drawMark(d);
    } else {
        // 9. normal or hot
        const bool lit = m_hot || m_popupOpen;
        if (lit)
            bevel(QRect(0, 0, F, H), false);
        else
            fontColor = ToQColor(m_unselectedFontColor);
        const int td = m_bevelStyle == TBevelStyle::bsLowered ? 1 : 0;
        // With boMonoDisplay an unlit button shows the no-focus bitmap if one is set, otherwise
        // the grey.
        const QImage &bmp = (lit || !(m_options & boMonoDisplay)) ? m_bitmap
                            : !m_noFocus.isNull()                  ? m_noFocus
                                                                   : m_grey;
        drawBitmap(p, bmp, bx, by);
        drawText(textRect.translated(td, td), fontColor);
        p.setPen(fontColor);
        drawMark(0);
    }
    // 10. the ddsOffice arrow part
    if (office) {
        // The arrow looks sunken, and its glyph moves one pixel right and down, while the arrow is
        // pressed or the pop-up is open.
        const bool down = m_arrowPressed || m_popupOpen;
        if (m_enabled && (m_hot || down))
            bevel(QRect(F, 0, ArrowPart, H), down);
        const TColor c = m_enabled ? FromQColor(fontColor) : clBtnShadow;
        if (down)
            DrawArrowRows(p, W - 8, H / 2 + 1, 5, c);
        else
            DrawArrowRows(p, W - 9, H / 2, 5, c);
    }
}

// ---------------------------------------------------------------- mouse

bool TExplorerButton::pointerOver() const
{
    // All three checks are needed: visible, cursor inside the rectangle, and Qt agreeing the
    // pointer is over this widget.
    return isVisible() && rect().contains(mapFromGlobal(QCursor::pos())) && underMouse();
}

void TExplorerButton::press(const QPoint &pos)
{
    if (QWidget *w = window(); w && !w->isActiveWindow())
        w->activateWindow();
    const bool office = m_ddStyle == TExplorerButtonDropDownStyle::ddsOffice;
    // In ddsOffice style a press in the last ArrowPart pixels is an arrow press; anywhere else is
    // a body press.
    if (office && pos.x() >= width() - ArrowPart)
        m_arrowPressed = true;
    else
        m_pressed = true;
    m_hot = true;
    // Repaints immediately so the pressed look shows before menu->exec blocks.
    repaint();
    if (m_menu || m_arrowPressed || (!office && m_popup))
        emit dropDownClick();
    // The pop-up opens queued, after the press handler returns; in ddsOffice style only the arrow
    // opens it.
    if (m_popup && !m_popupOpen && (!office || m_arrowPressed)) {
        QMetaObject::invokeMethod(this, "openPopupNow", Qt::QueuedConnection);
    } else if (m_popupOpen || !m_menu || (office && m_pressed)) {
        // the press is followed to its release (Qt holds the mouse for us)
    } else {
        // menu->exec runs a nested event loop during which the button may be deleted, so self is
        // checked before touching members.
        QPointer<TExplorerButton> self(this);
        QPointer<QMenu> menu = m_menu;
        GuardOwnerPress(menu, this, [menu] { menu->close(); });
        menu->exec(mapToGlobal(QPoint(0, height())));
        if (!self)
            return;
        // The menu ate the release: no click follows a drop-down menu.
        m_hot = pointerOver();
        if (office)
            m_arrowPressed = false;
        else
            m_pressed = false;
        repaint();
    }
}

void TExplorerButton::mousePressEvent(QMouseEvent *e)
{
    runCommand(this, [&] {
        if (e->button() == Qt::LeftButton && m_enabled && isVisible()) {
            // A press on the owner of an open pop-up only closes it. The release is then
            // swallowed, so it neither reopens the pop-up nor counts as a click.
            if (m_popupOpen && m_popup) {
                // A click on the owner of an open pop-up closes it; it must not reopen.
                m_popup->ClosePopup();
                m_swallowRelease = true;
            } else {
                press(e->position().toPoint());
            }
        }
        emit mouseDown(e);
    });
}

void TExplorerButton::mouseMoveEvent(QMouseEvent *e)
{
    // While held, hot follows whether the pointer is inside, so dragging out and releasing cancels
    // the click.
    if (m_pressed || m_arrowPressed) {
        const bool over = rect().contains(e->position().toPoint());
        if (over != m_hot) {
            m_hot = over;
            update();
        }
    }
    QWidget::mouseMoveEvent(e);
}

void TExplorerButton::release(const QPoint &pos, Qt::MouseButton button)
{
    Q_UNUSED(pos);
    if (button != Qt::LeftButton || !m_enabled || !isVisible() || !(m_pressed || m_arrowPressed))
        return;
    // On release a grouped button goes down and pops its mates up. A button already down goes up
    // only when AllowAllUp is set.
    if (m_pressed && m_hot && m_groupIndex != 0) {
        if (!m_down) {
            for (auto *b : groupMates())
                if (b->m_down) {
                    b->m_down = false;
                    b->update();
                }
            m_down = true;
        } else if (m_allowAllUp) {
            m_down = false;
        }
    }
    m_pressed = false;
    const bool wasArrow = m_arrowPressed;
    // clicked fires only when the release is over the button. In ddsOffice style that means the
    // body; in ddsIExplorer style, only buttons with neither a menu nor a pop-up.
    if (m_hot) {
        m_hot = rect().contains(pos);
        update();
        const bool office = m_ddStyle == TExplorerButtonDropDownStyle::ddsOffice;
        if ((office && !wasArrow) || (!office && !m_menu && !m_popup))
            emit clicked();
    }
    m_arrowPressed = false;
    update();
}

void TExplorerButton::mouseReleaseEvent(QMouseEvent *e)
{
    runCommand(this, [&] {
        // Ends the press whose release was swallowed after it closed the pop-up.
        if (m_swallowRelease && e->button() == Qt::LeftButton) {
            m_swallowRelease = false;
            m_pressed = m_arrowPressed = false;
            update();
        } else if (e->button() == Qt::RightButton) {
            // a context menu may have run: start afresh
            m_hot = pointerOver();
            m_pressed = m_arrowPressed = false;
            update();
        } else {
            release(e->position().toPoint(), e->button());
        }
        emit mouseUp(e);
    });
}

void TExplorerButton::mouseDoubleClickEvent(QMouseEvent *e)
{
    runCommand(this, [&] {
        if (e->button() != Qt::LeftButton || !m_enabled)
            return;
        const bool office = m_ddStyle == TExplorerButtonDropDownStyle::ddsOffice;
        if ((office && e->position().x() < width() - ArrowPart) || (!office && !m_popup))
            emit dblClicked();
    });
}

void TExplorerButton::enterEvent(QEnterEvent *)
{
    runCommand(this, [&] {
        m_hot = true;
        if (!m_down && m_enabled)
            repaint();
        emit mouseEnter();
        // Hot-tracking from one open pop-up to the next.
        if (g_openPopup && g_openButton && g_openButton != this && !g_openPopup->isAncestorOf(this)) {
            QPointer<TExplorerButton> other = g_openButton;
            g_openPopup->ClosePopup();
            if (other)
                other->update();
            if (m_popup)
                QMetaObject::invokeMethod(this, "openPopupNow", Qt::QueuedConnection);
        }
    });
}

void TExplorerButton::leaveEvent(QEvent *)
{
    runCommand(this, [&] {
        m_hot = false;
        if (!m_down && m_enabled)
            repaint();
        emit mouseLeave();
    });
}

void TExplorerButton::changeEvent(QEvent *e)
{
    // A button disabled through QWidget::setEnabled (or with its window) looks
    // and acts disabled as well; Qt still gives it the pointer and its hint.
    if (e->type() == QEvent::EnabledChange && isEnabled() != m_enabled) {
        m_enabled = isEnabled();
        resetState();
    }
    if (e->type() == QEvent::FontChange)
        updateGeometry();
    if (e->type() == QEvent::PaletteChange && m_noFocus.isNull() && !m_bitmap.isNull()) {
        regenerateGrey();
        update();
    }
    QWidget::changeEvent(e);
}

bool TExplorerButton::event(QEvent *e)
{
    // A mnemonic imitates a full press and release at the centre. Events are processed between
    // steps so each stage is painted.
    if (e->type() == QEvent::Shortcut) {
        runCommand(this, [&] {
            if (!m_enabled || !isVisible())
                return;
            const QPoint c = rect().center();
            m_hot = true;
            repaint();
            QCoreApplication::processEvents();
            press(c);
            QCoreApplication::processEvents();
            release(c, Qt::LeftButton);
            QCoreApplication::processEvents();
            if (!pointerOver()) {
                m_hot = false;
                repaint();
            }
        });
        return true;
    }
    return QWidget::event(e);
}

void TExplorerButton::openPopupNow()
{
    runCommand(this, [&] {
        if (!m_popup || m_popupOpen)
            return;
        // The open state and the global pair are set before PopupUnder, so the pressed look is
        // already painted.
        m_popupOpen = true;
        g_openPopup = m_popup;
        g_openButton = this;
        repaint();
        m_popup->PopupUnder(this);
    });
}

void TExplorerButton::popupClosed()
{
    if (g_openButton == this) {
        g_openPopup = nullptr;
        g_openButton = nullptr;
    }
    m_popupOpen = false;
    m_pressed = m_arrowPressed = false;
    // After closing, the hot state follows where the pointer actually is.
    m_hot = pointerOver();
    repaint();
}

// ---------------------------------------------------------------- pop-up panel

TExplorerPopup::TExplorerPopup(QWidget *parent) : QFrame(parent)
{
    setMouseTracking(true);
    hide();
}

TExplorerPopup::~TExplorerPopup()
{
    // The panel is a child of its host. Detaching it first keeps delete h from destroying the
    // panel a second time, and m_closing keeps HideWatch from queuing a close.
    if (m_host) {
        m_closing = true;
        QWidget *h = m_host;
        m_host = nullptr;
        setParent(nullptr);
        delete h;
    }
    delete m_floating;
    m_floating = nullptr;
}

void TExplorerPopup::SetUndockable(bool v)
{
    m_undockable = v;
    update();
}

void TExplorerPopup::addGrip()
{
    if (!m_undockable || m_gripShown)
        return;
    m_gripShown = true;
    // m_gripShown keeps the shift from being applied twice; removeGrip undoes it.
    for (auto *c : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        c->move(c->pos() + QPoint(0, GripHeight));
    resize(width(), height() + GripHeight);
}

void TExplorerPopup::removeGrip()
{
    if (!m_gripShown)
        return;
    m_gripShown = false;
    for (auto *c : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        c->move(c->pos() - QPoint(0, GripHeight));
    resize(width(), height() - GripHeight);
}

void TExplorerPopup::restoreParent()
{
    // Returns the panel to the parent and position recorded by the first PopupUnder.
    hide();
    setParent(m_oldParent);
    move(m_oldPos);
}

void TExplorerPopup::PopupUnder(TExplorerButton *button)
{
    // A panel that is already shown in a host is not reopened.
    if (m_host)
        return;
    if (m_undocked && m_floating)
        m_floating->close();
    emit opened();
    addGrip();
    m_button = button;
    // The panel's home parent and position are recorded once and used by restoreParent.
    if (!m_oldParent && parentWidget() && !m_undocked) {
        m_oldParent = parentWidget();
        m_oldPos = pos();
    }
    // Under the button's bottom-left corner, on the screen the button is on.
    const QPoint top = button->mapToGlobal(QPoint(0, 0));
    QPoint at = button->mapToGlobal(QPoint(0, button->height()));
    QScreen *scr = button->screen() ? button->screen() : QGuiApplication::primaryScreen();
    const QRect sg = scr->geometry();
    // Example: screen bottom at 1079, button bottom at 1000, panel 120 high. 1120 exceeds 1080, so
    // the panel opens above the button instead. At the right edge it is shifted left to fit.
    if (at.y() + height() > sg.bottom() + 1)
        at.setY(top.y() - height());
    if (at.x() + width() > sg.right() + 1)
        at.setX(sg.right() + 1 - width());
    showInHost(at);
}

void TExplorerPopup::showInHost(const QPoint &pos)
{
    // A Qt::Popup top-level window is hidden by Qt when a press lands outside it.
    auto *host = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    host->setFont(font());
    m_host = host;
    setParent(host);
    move(0, 0);
    host->resize(size());
    host->move(pos);
    // The host closes on any press outside it; that closes the pop-up.
    struct HideWatch : QObject {
        TExplorerPopup *panel;
        HideWatch(QWidget *h, TExplorerPopup *p) : QObject(h), panel(p) { h->installEventFilter(this); }
        bool eventFilter(QObject *, QEvent *e) override
        {
            // The close is queued, and checked again through a QPointer, because the hide may come
            // while the host is still handling events. During a deliberate close m_closing
            // suppresses it.
            if (e->type() == QEvent::Hide && !panel->m_closing)
                QMetaObject::invokeMethod(panel, [p = QPointer<TExplorerPopup>(panel)] {
                    if (p && p->m_host && !p->m_closing)
                        p->ClosePopup();
                }, Qt::QueuedConnection);
            // Returning false lets the host process its hide normally.
            return false;
        }
    };
    new HideWatch(host, this);
    if (m_button)
        GuardOwnerPress(host, m_button, [this] { ClosePopup(); });
    show();
    host->show();
}

void TExplorerPopup::ClosePopup()
{
    // With nothing open, no closed() signal is sent.
    if (!m_host && !m_undocked)
        return;
    if (m_undocked) {
        if (m_floating)
            m_floating->close();
    } else {
        // m_closing stops HideWatch from reacting to h->hide(). The host is deleted later because
        // this call may come from within its own events.
        m_closing = true;
        QWidget *h = m_host;
        m_host = nullptr;
        restoreParent();
        h->hide();
        h->deleteLater();
        m_dragging = false;
        removeGrip();
        m_closing = false;
    }
    emit closed();
    if (m_button)
        m_button->popupClosed();
}

void TExplorerPopup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int W = width(), H = height();
    // A floating panel is drawn without the 3D frame; its form supplies the border.
    if (m_undocked) {
        FillRect(p, QRect(2, 2, W - 2, H - 2), clBtnFace);
    } else {
        FillRect(p, rect(), clBtnFace);
        QRect r(1, 1, W - 2, H - 2);
        FrameRect(p, r, clBtnShadow);
        bsv::HLine(p, 1, W - 1, 1, clBtnHighlight);
        bsv::VLine(p, 1, 1, H - 1, clBtnHighlight);
        bsv::HLine(p, 0, W, H - 1, clBlack);
        bsv::VLine(p, W - 1, 0, H, clBlack);
    }
    if (m_gripShown)
        FillRect(p, QRect(4, 2, W - 3 - 4, 8), (m_gripHot || m_dragging) ? clActiveCaption : clInactiveCaption);
}

void TExplorerPopup::mousePressEvent(QMouseEvent *e)
{
    const QPoint pt = e->position().toPoint();
    // A left press on the grip strip starts an undock drag, measured from the global press point.
    if (m_gripShown && e->button() == Qt::LeftButton && pt.x() >= 4 && pt.x() <= width() - 4 && pt.y() >= 2 &&
        pt.y() <= GripHeight) {
        m_dragging = true;
        m_dragStart = e->globalPosition().toPoint();
        update();
        return;
    }
    QFrame::mousePressEvent(e);
}

void TExplorerPopup::mouseMoveEvent(QMouseEvent *e)
{
    runCommand(this, [&] {
        const QPoint pt = e->position().toPoint();
        const bool hot = m_gripShown && pt.x() >= 4 && pt.x() <= width() - 4 && pt.y() >= 2 && pt.y() <= 8;
        if (hot != m_gripHot) {
            m_gripHot = hot;
            update();
        }
        if (m_dragging) {
            const QPoint g = e->globalPosition().toPoint();
            const QPoint d = g - m_dragStart;
            // Undocks once the pointer has moved further than UndockThreshold from the press.
            if (std::hypot(double(d.x()), double(d.y())) > UndockThreshold)
                undock(g);
        }
    });
}

void TExplorerPopup::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_dragging) {
        m_dragging = false;
        update();
    }
    QFrame::mouseReleaseEvent(e);
}

void TExplorerPopup::leaveEvent(QEvent *)
{
    if (m_gripHot) {
        m_gripHot = false;
        update();
    }
}

void TExplorerPopup::undock(const QPoint &g)
{
    emit undocked();
    m_dragging = false;
    // The host's position becomes the target for redocking.
    const QPoint hostPos = m_host ? m_host->pos() : QPoint();
    // Close the host form without closing the panel.
    m_closing = true;
    QWidget *h = m_host;
    m_host = nullptr;
    hide();
    setParent(nullptr);
    if (h) {
        h->hide();
        h->deleteLater();
    }
    removeGrip();
    m_closing = false;
    auto *form = new TExplorerPopupForm(this, hostPos);
    m_floating = form;
    setParent(form);
    move(0, 0);
    show();
    form->resize(size());
    // The form is centred on the pointer horizontally, 5 pixels above it.
    form->move(g.x() - width() / 2, g.y() - 5);
    form->show();
    m_undocked = true;
    // The button is released from its open state even though the panel stays visible in the
    // floating form.
    if (m_button)
        m_button->popupClosed();
    // The drag continues in the form, which grabs the mouse.
    form->BeginDrag(g);
}

void TExplorerPopup::floatingClosed()
{
    m_floating = nullptr;
    restoreParent();
    m_undocked = false;
}

void TExplorerPopup::redock(const QPoint &pos)
{
    m_floating = nullptr;
    m_undocked = false;
    hide();
    setParent(nullptr);
    addGrip();
    showInHost(pos);
}

// ---------------------------------------------------------------- floating form

TExplorerPopupForm::TExplorerPopupForm(TExplorerPopup *panel, const QPoint &hostPos)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Redockable(panel->Redockable), HideInactive(panel->HideInactive), m_panel(panel), m_hostPos(hostPos)
{
    // Closing frees the form; closeEvent hands the panel back first.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(panel->Caption);
    setFont(panel->font());
    // With HideInactive set, the form hides while the application is inactive and shows again when
    // it becomes active.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (!HideInactive)
            return;
        if (s == Qt::ApplicationActive)
            show();
        else
            hide();
    });
}

void TExplorerPopupForm::BeginDrag(const QPoint &globalPos)
{
    m_dragging = true;
    // The offset keeps the pointer at the same spot on the form during the drag.
    m_grabOffset = globalPos - pos();
    grabMouse();
}

void TExplorerPopupForm::DragTo(const QPoint &topLeft)
{
    move(topLeft);
    if (!Redockable)
        return;
    // Redocking needs the form to move more than 40 pixels from the host position on either axis,
    // then come back within 9 vertically and under 50 horizontally. Example: host at (100,200),
    // drag to (160,200), then back to (130,205) redocks.
    const int dx = std::abs(topLeft.x() - m_hostPos.x()), dy = std::abs(topLeft.y() - m_hostPos.y());
    if (dx > 40 || dy > 40) {
        m_movedAway = true;
    } else if (m_movedAway && dy <= 9 && dx < 50) {
        m_redock = true;
        EndDrag();
    }
}

void TExplorerPopupForm::EndDrag()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    releaseMouse();
    if (m_redock) {
        TExplorerPopup *panel = m_panel;
        // m_panel is cleared before the panel is handed back, so the form no longer refers to it.
        m_panel = nullptr;
        panel->redock(m_hostPos);
        hide();
        deleteLater();
    } else {
        Redockable = false; // a floating panel redocks only during its first drag
    }
}

void TExplorerPopupForm::mouseMoveEvent(QMouseEvent *e)
{
    if (m_dragging)
        DragTo(e->globalPosition().toPoint() - m_grabOffset);
}

void TExplorerPopupForm::mouseReleaseEvent(QMouseEvent *)
{
    EndDrag();
}

void TExplorerPopupForm::closeEvent(QCloseEvent *e)
{
    // Releases the mouse grab if the window closes during a drag.
    if (m_dragging) {
        m_dragging = false;
        releaseMouse();
    }
    if (m_panel) {
        TExplorerPopup *panel = m_panel;
        m_panel = nullptr;
        panel->floatingClosed();
    }
    QWidget::closeEvent(e);
}

} // namespace bsv
