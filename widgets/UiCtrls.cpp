/*
 * Draws and drives a speed button whose glyph strip is cut into per-state images on demand. Each
 * TUiButtonGlyph keeps one slot index per state into a TGlyphList chosen by image size from one
 * process-wide TGlyphCache, which is created lazily and freed when a glyph object is destroyed
 * while the cache holds no list. TUiSpeedButton paints a whole off-screen image each time:
 * paintButton updates m_state, draws the frame, lays out glyph and caption with CalcLayout, then
 * draws the arrow and the PaintOver hook. Mouse, enter/leave and shortcut events move m_state,
 * m_pressing and m_mouseInside. Buttons with the same nonzero group index under one parent release
 * each other through groupChanged and groupNotice.
 */
#include "widgets/UiCtrls.h"
#include "widgets/Command.h"
#include "widgets/QtColor.h"
#include "widgets/UiDraw.h"
#include "widgets/UiUtils.h"
#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

namespace bsv {

// ---------------------------------------------------------------- glyph lists

int TGlyphList::Add(const QImage &img)
{
    // Reuses the lowest free slot so indexes handed out earlier keep pointing at their images;
    // with slots used, free, used the next Add returns 1 and nothing grows.
    auto it = std::find(m_used.begin(), m_used.end(), false);
    size_t i = size_t(it - m_used.begin());
    if (it == m_used.end()) {
        m_used.push_back(false);
        m_images.emplace_back();
    }
    m_images[i] = img;
    m_used[i] = true;
    // m_count counts used slots only; ReturnList frees a list once it drops to 0.
    ++m_count;
    return int(i);
}

void TGlyphList::Delete(int index)
{
    // Negative, out-of-range or already-free indexes are ignored, so a repeated Delete cannot
    // lower the count twice.
    if (index < 0 || size_t(index) >= m_used.size() || !m_used[size_t(index)])
        return;
    m_used[size_t(index)] = false;
    // The slot stays in the vectors, so the indexes of other images do not shift.
    m_images[size_t(index)] = QImage();
    --m_count;
}

TGlyphCache::~TGlyphCache()
{
    for (auto *l : m_lists)
        delete l;
}

TGlyphList *TGlyphCache::GetList(int w, int h)
{
    // Searches newest first and returns the first list of that size; a miss appends a new list, so
    // each size normally has one list.
    for (auto it = m_lists.rbegin(); it != m_lists.rend(); ++it)
        if ((*it)->Width() == w && (*it)->Height() == h)
            return *it;
    m_lists.push_back(new TGlyphList(w, h));
    return m_lists.back();
}

void TGlyphCache::ReturnList(TGlyphList *list)
{
    // Null and non-empty lists are left alone, as is a list that is not in the cache, which is not
    // deleted.
    if (!list || list->Count() != 0)
        return;
    auto it = std::find(m_lists.begin(), m_lists.end(), list);
    if (it != m_lists.end()) {
        m_lists.erase(it);
        delete list;
    }
}

namespace {
// g_cache is made on first need; g_liveButtons counts constructed minus destroyed speed buttons.
TGlyphCache *g_cache = nullptr;
int g_liveButtons = 0;

// The cache is freed whenever a glyph object goes while it is empty, even
// if other glyph objects live on: those make it again when they first paint.
TGlyphCache &SharedGlyphCache()
{
    if (!g_cache)
        g_cache = new TGlyphCache;
    return *g_cache;
}

} // namespace

// Never creates the cache, so callers can see nullptr.
TGlyphCache *GlyphCache() { return g_cache; }

// ---------------------------------------------------------------- glyph

TUiButtonGlyph::TUiButtonGlyph()
{
    // Makes the shared cache exist as soon as any glyph object does.
    SharedGlyphCache();
}

TUiButtonGlyph::~TUiButtonGlyph()
{
    Invalidate();
    // Own slots are released first, so the cache is freed only when no list of any glyph object
    // remains.
    if (g_cache && g_cache->Empty()) {
        delete g_cache;
        g_cache = nullptr;
    }
}

void TUiButtonGlyph::Invalidate()
{
    // Indexes still at -1 are passed to Delete too, which ignores them; the list is then handed
    // back so the cache frees it if this was its last user.
    if (m_list) {
        for (int &i : m_index) {
            m_list->Delete(i);
            i = -1;
        }
        TGlyphList *l = m_list;
        m_list = nullptr;
        if (g_cache)
            g_cache->ReturnList(l);
    }
    // Also resets the indexes when no list was ever taken.
    for (int &i : m_index)
        i = -1;
}

void TUiButtonGlyph::SetGlyph(const QImage &img)
{
    Invalidate();
    // Every strip is held as RGB32 so pixel reads and copies use one format; a null image clears
    // the glyph.
    m_glyph = img.isNull() ? QImage() : img.convertToFormat(QImage::Format_RGB32);
    if (!m_glyph.isNull()) {
        // The bottom-left pixel of the strip gives the colour masked out of every state image.
        m_transparent = FromQColor(QColor(m_glyph.pixel(0, m_glyph.height() - 1)));
        const int w = m_glyph.width(), h = m_glyph.height();
        // A 64 x 16 strip gives 4 images, a 96 x 16 strip gives 1 (6 is not below 6), and a width
        // that is not a multiple of the height keeps the previous count.
        if (h > 0 && w % h == 0)
            m_numGlyphs = (w / h < 6) ? w / h : 1;
    }
    if (OnChange)
        OnChange();
}

void TUiButtonGlyph::SetNumGlyphs(int n)
{
    // Clamped to the five states; an unchanged count keeps the cached images.
    n = std::clamp(n, 1, 5);
    if (n == m_numGlyphs)
        return;
    Invalidate();
    m_numGlyphs = n;
    if (OnChange)
        OnChange();
}

QSize TUiButtonGlyph::ImageSize() const
{
    if (m_glyph.isNull())
        return QSize(0, 0);
    // One image is the strip width divided by the count: 64 x 16 with 4 images is 16 x 16.
    return QSize(m_glyph.width() / m_numGlyphs, m_glyph.height());
}

QImage TUiButtonGlyph::MakeStateImage(TButtonState state) const
{
    const QSize sz = ImageSize();
    // The state's enum position is its image's position in the strip.
    int index = int(state);
    // Down falls back to image 0 when the strip has fewer than 3 images, and any index past the
    // strip does the same: Exclusive (3) in a 2-image strip uses image 0.
    if (state == TButtonState::Down && m_numGlyphs < 3)
        index = 0;
    if (index >= m_numGlyphs)
        index = 0;
    const QImage part = m_glyph.copy(index * sz.width(), 0, sz.width(), sz.height());
    const QRgb key = ToQColor(m_transparent).rgb();
    // A one-image strip has no Disabled image, so it is derived from image 0 by MakeDisabledGlyph,
    // and the button-face pixels then become transparent.
    if (state == TButtonState::Disabled && m_numGlyphs < 2) {
        const QImage dis = MakeDisabledGlyph(part, m_transparent, clBtnFace, true, clBtnShadow, clBtnHighlight);
        return MaskOutColor(dis, ToQColor(clBtnFace).rgb());
    }
    // Without a fifth image Inactive uses image 0 turned to grey; key-coloured and face-coloured
    // pixels keep their colour so the masking still finds them.
    if (state == TButtonState::Inactive && m_numGlyphs < 5) {
        QImage grey = part;
        const QRgb face = ToQColor(clBtnFace).rgb() | 0xFF000000u;
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x) {
                // Alpha is forced to full so colours compare by RGB only.
                const QRgb c = grey.pixel(x, y) | 0xFF000000u;
                if (c == (key | 0xFF000000u) || c == face)
                    continue;
                // The weights sum to 256: pure red 255 gives 77 * 255 / 256 = 76.
                const int l = (77 * qRed(c) + 150 * qGreen(c) + 29 * qBlue(c)) / 256;
                grey.setPixel(x, y, qRgb(l, l, l));
            }
        return MaskOutColor(grey, key);
    }
    return MaskOutColor(part, key);
}

QImage TUiButtonGlyph::StateImage(TButtonState state)
{
    const QSize sz = ImageSize();
    // Without a glyph this returns a null image and never touches the cache.
    if (sz.isEmpty())
        return QImage();
    // The list is chosen by the current image size; Invalidate drops it whenever the strip or
    // count changes.
    if (!m_list)
        m_list = SharedGlyphCache().GetList(sz.width(), sz.height());
    // A reference, so Add stores the new slot in m_index and later calls reuse the made image.
    int &slot = m_index[int(state)];
    if (slot < 0)
        slot = m_list->Add(MakeStateImage(state));
    return m_list->Image(slot);
}

// ---------------------------------------------------------------- button

TUiSpeedButton::TUiSpeedButton(QWidget *parent) : QWidget(parent)
{
    // WA_OpaquePaintEvent is kept true by paintEvent drawing an image covering the whole widget.
    ++g_liveButtons;
    resize(25, 25);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_Hover);
    // Any glyph or count change repaints the button.
    m_glyph.OnChange = [this] { update(); };
}

TUiSpeedButton::~TUiSpeedButton() { --g_liveButtons; }

int TUiSpeedButton::LiveCount() { return g_liveButtons; }

void TUiSpeedButton::SetAlignment(TAlignment a)
{
    if (a != m_glyph.Alignment) {
        m_glyph.Alignment = a;
        update();
    }
}

void TUiSpeedButton::SetWordWrap(bool v)
{
    if (v != m_glyph.WordWrap) {
        m_glyph.WordWrap = v;
        update();
    }
}

void TUiSpeedButton::SetAllowAllUp(bool v)
{
    if (v != m_allowAllUp) {
        m_allowAllUp = v;
        // groupChanged makes every sibling in the group take this button's AllowAllUp.
        groupChanged();
    }
}

void TUiSpeedButton::SetAllowTimer(bool v)
{
    m_allowTimer = v;
    // Turning repeat off deletes the timer; the next press with repeat on makes a new one.
    if (!v && m_timer) {
        delete m_timer;
        m_timer = nullptr;
    }
}

void TUiSpeedButton::SetGroupIndex(int v)
{
    if (v != m_groupIndex) {
        m_groupIndex = v;
        groupChanged();
    }
}

void TUiSpeedButton::SetDown(bool v)
{
    // A button outside any group (index 0) never stays down.
    if (m_groupIndex == 0)
        v = false;
    // A down button is raised only when AllowAllUp is set. Going down tells the group: with A down
    // in group 1, SetDown(true) on B makes B Exclusive and A Up.
    if (v == m_down || (m_down && !m_allowAllUp))
        return;
    m_down = v;
    m_state = v ? TButtonState::Exclusive : TButtonState::Up;
    update();
    if (v)
        groupChanged();
}

void TUiSpeedButton::groupChanged()
{
    // Only direct children of the same parent with the same nonzero group index are told.
    if (m_groupIndex == 0 || !parentWidget())
        return;
    for (auto *b : parentWidget()->findChildren<TUiSpeedButton *>(Qt::FindDirectChildrenOnly))
        if (b != this && b->m_groupIndex == m_groupIndex)
            b->groupNotice(this);
}

void TUiSpeedButton::groupNotice(TUiSpeedButton *sender)
{
    // Releases itself only when both it and the sender are down, and always copies the sender's
    // AllowAllUp so the whole group shares it.
    if (sender->m_down && m_down) {
        m_down = false;
        m_state = TButtonState::Up;
        update();
    }
    m_allowAllUp = sender->m_allowAllUp;
}

void TUiSpeedButton::SetDropDownMenu(QMenu *m)
{
    // m_menu is a QPointer, so a destroyed menu turns back into no menu.
    m_menu = m;
    update();
}

void TUiSpeedButton::SetCaption(const QString &s)
{
    if (s == m_caption)
        return;
    m_caption = s;
    // The mnemonic of the old caption is released before the new one is grabbed: "&Open" grabs
    // Alt+O, a caption without & grabs nothing and keeps id 0.
    if (m_shortcutId)
        releaseShortcut(m_shortcutId);
    const QKeySequence k = QKeySequence::mnemonic(s);
    m_shortcutId = k.isEmpty() ? 0 : grabShortcut(k);
    update();
}

void TUiSpeedButton::SetFlat(bool v)
{
    if (v != m_flat) {
        m_flat = v;
        update();
    }
}

void TUiSpeedButton::SetGlyph(const QImage &img) { m_glyph.SetGlyph(img); }
void TUiSpeedButton::SetNumGlyphs(int n) { m_glyph.SetNumGlyphs(n); }

void TUiSpeedButton::SetGrayedInactive(bool v)
{
    if (v != m_grayedInactive) {
        m_grayedInactive = v;
        update();
    }
}

void TUiSpeedButton::SetLayout(TButtonLayout l)
{
    if (l != m_layout) {
        m_layout = l;
        update();
    }
}

void TUiSpeedButton::SetMargin(int v)
{
    // -1 means automatic margin; values below -1 are ignored.
    if (v != m_margin && v >= -1) {
        m_margin = v;
        update();
    }
}

void TUiSpeedButton::SetSpacing(int v)
{
    if (v != m_spacing) {
        m_spacing = v;
        update();
    }
}

void TUiSpeedButton::SetMarkDropDown(bool v)
{
    if (v != m_markDropDown) {
        m_markDropDown = v;
        update();
    }
}

void TUiSpeedButton::SetStyle(TButtonStyle s)
{
    if (s != m_style) {
        m_style = s;
        update();
    }
}

void TUiSpeedButton::SetTransparent(bool v)
{
    if (v != m_transparent) {
        m_transparent = v;
        update();
    }
}

void TUiSpeedButton::Click()
{
    // A nonzero ModalResult closes an enclosing QDialog with that code before clicked() is
    // emitted.
    if (ModalResult != 0)
        if (auto *dlg = qobject_cast<QDialog *>(window()))
            dlg->done(ModalResult);
    emit clicked();
}

// Only bsWin31 gives the old look; every other style, bsAutoDetect included, gives the new one.
bool TUiSpeedButton::isNewLook() const { return m_style != TButtonStyle::bsWin31; }

TButtonState TUiSpeedButton::DrawState() const
{
    // A flat button is drawn as Inactive while the pointer is outside; the stored state keeps its
    // value.
    if (m_flat && !m_mouseInside)
        return TButtonState::Inactive;
    return m_state;
}

// ---------------------------------------------------------------- layout

namespace {
struct ButtonLayout {
    QPoint glyph;
    QRect text;
    QSize glyphSize;
};

// Glyph and caption places inside the client rectangle (origin 0, 0).
ButtonLayout CalcLayout(const QFontMetrics &fm, const QSize &client, QSize g, QString &caption,
                        TButtonLayout layout, int margin, int spacing, bool wordWrap, bool mark)
{
    ButtonLayout r;
    r.glyphSize = g;
    const bool horz = layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
    QSize room;
    // The text gets what the glyph, margin, spacing and the 9-pixel arrow leave on the layout
    // axis, with -1 counted as 0: client 60 x 20, glyph 16, margin -1, spacing 1 and no arrow
    // leave 43.
    if (horz)
        room = QSize(client.width() - g.width() - (margin != -1 ? margin : 0) - (spacing != -1 ? spacing : 0) -
                         (mark ? 9 : 0),
                     client.height());
    else
        room = QSize(client.width(), client.height() - g.height() - (margin != -1 ? margin : 0) -
                                         (spacing != -1 ? spacing : 0));
    room = room.expandedTo(QSize(0, 0));
    // Without word wrap each line is shortened to the room, and the caller receives the shortened
    // caption to draw.
    if (!wordWrap) {
        QStringList lines = caption.split('\n');
        for (auto &l : lines)
            l = EllipsizeText(l, fm, room.width());
        caption = lines.join('\n');
    }
    QSize t(0, 0);
    if (!caption.isEmpty()) {
        const int flags = Qt::AlignCenter | Qt::TextShowMnemonic | (wordWrap ? Qt::TextWordWrap : 0);
        t = fm.boundingRect(QRect(0, 0, room.width(), room.height()), flags, caption).size().boundedTo(room);
    }
    // The arrow widens the text by 9 when there is no glyph or the glyph is on the left, otherwise
    // widens the glyph by 6 so the arrow follows it.
    if (mark) {
        if (g.isEmpty() || layout == TButtonLayout::blGlyphLeft)
            t.rwidth() += 9;
        else
            g.rwidth() += 6;
    }
    // With only a glyph or only a caption the spacing ends up 0, both here and through the -1 case
    // below.
    if (caption.isEmpty() || g.isEmpty())
        spacing = spacing == -1 ? -1 : 0;
    const int clientAxis = horz ? client.width() : client.height();
    const int gAxis = horz ? g.width() : g.height();
    const int tAxis = horz ? t.width() : t.height();
    if (caption.isEmpty() || g.isEmpty()) {
        if (spacing == -1)
            spacing = 0;
    }
    // Both automatic gives three equal gaps: client 60, glyph 16, text 20 makes spacing and margin
    // (60 - 16 - 20) / 3 = 8.
    if (margin == -1 && spacing == -1) {
        spacing = (clientAxis - gAxis - tAxis) / 3;
        margin = spacing;
    } else if (margin == -1) {
        // Automatic margin centres glyph, spacing and text: 60 / 2 - (16 + 1 + 20) / 2 = 12.
        margin = clientAxis / 2 - (gAxis + spacing + tAxis) / 2;
    } else if (spacing == -1) {
        // Automatic spacing centres the text in what margin and glyph leave: margin 4 gives (60 -
        // 4 - 16) / 2 - 20 / 2 = 10.
        spacing = (clientAxis - margin - gAxis) / 2 - tAxis / 2;
    }
    // Centre on the other axis.
    if (horz) {
        r.glyph.setY(client.height() / 2 - g.height() / 2);
        r.text.setRect(0, client.height() / 2 - t.height() / 2, t.width(), t.height());
    } else {
        r.glyph.setX(client.width() / 2 - g.width() / 2);
        r.text.setRect(client.width() / 2 - t.width() / 2, 0, t.width(), t.height());
    }
    switch (layout) {
    case TButtonLayout::blGlyphLeft:
        r.glyph.setX(margin);
        r.text.moveLeft(margin + g.width() + spacing);
        break;
    case TButtonLayout::blGlyphRight:
        // Glyph on the right or bottom is placed from the far edge, and the text ends spacing
        // pixels before it.
        r.glyph.setX(client.width() - margin - g.width());
        r.text.moveLeft(r.glyph.x() - spacing - t.width());
        break;
    case TButtonLayout::blGlyphTop:
        r.glyph.setY(margin);
        r.text.moveTop(margin + g.height() + spacing);
        break;
    case TButtonLayout::blGlyphBottom:
        r.glyph.setY(client.height() - margin - g.height());
        r.text.moveTop(r.glyph.y() - spacing - t.height());
        break;
    }
    return r;
}
} // namespace

// ---------------------------------------------------------------- painting

QImage TUiSpeedButton::Render()
{
    // At least 1 x 1 so a zero-size button still yields a valid image; painting can change
    // m_state.
    QImage img(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter p(&img);
    paintButton(p);
    return img;
}

void TUiSpeedButton::paintEvent(QPaintEvent *)
{
    // The whole button is drawn off-screen, then copied in one call.
    const QImage img = Render();
    QPainter p(this);
    p.drawImage(0, 0, img);
}

void TUiSpeedButton::paintButton(QPainter &p)
{
    // State follows the enabled flag here: disabling forces Disabled and ends any press, enabling
    // returns to Exclusive or Up.
    if (!isEnabled()) {
        m_state = TButtonState::Disabled;
        m_pressing = false;
    } else if (m_state == TButtonState::Disabled) {
        m_state = (m_down && m_groupIndex != 0) ? TButtonState::Exclusive : TButtonState::Up;
    }
    const TButtonState drawState = DrawState();
    QRect r = rect();
    // The face fill comes first so a transparent button's parent background covers it.
    FillRect(p, r, clBtnFace);
    if (m_transparent)
        PaintParentBackground(this, p);
    const bool pressed = m_state == TButtonState::Down || m_state == TButtonState::Exclusive;
    // Each Frame3D shrinks r by one more pixel and the adjust adds one, so content sits 2 or 3
    // pixels in; a frameless inactive flat button is inset by 2.
    if (drawState != TButtonState::Inactive || m_state == TButtonState::Exclusive) {
        if (pressed) {
            if (isNewLook()) {
                Frame3D(p, r, clWindowFrame, clBtnHighlight);
                if (!m_flat)
                    Frame3D(p, r, clBtnShadow, clBtnFace);
            } else if (!m_flat) {
                FrameRect(p, r, clWindowFrame);
                VLine(p, r.left(), r.top(), r.bottom() + 1, clBtnShadow);
                HLine(p, r.left(), r.right() + 1, r.top(), clBtnShadow);
            } else {
                Frame3D(p, r, clWindowFrame, clBtnHighlight);
            }
        } else if (isNewLook()) {
            if (!m_flat) {
                Frame3D(p, r, clBtnHighlight, clWindowFrame);
                Frame3D(p, r, clBtnFace, clBtnShadow);
            } else {
                Frame3D(p, r, clBtnHighlight, clBtnShadow);
            }
        } else if (!m_flat) {
            FrameRect(p, r, clWindowFrame);
            Frame3D(p, r, clBtnHighlight, clBtnShadow);
        } else {
            Frame3D(p, r, clBtnHighlight, clWindowFrame);
        }
        r.adjust(1, 1, -1, -1);
    } else {
        r.adjust(2, 2, -2, -2);
    }
    // The checkered fill marks a down group button, except when transparent or when flat with the
    // pointer inside.
    if (m_state == TButtonState::Exclusive && !m_transparent &&
        (!m_flat || drawState == TButtonState::Inactive))
        FillPattern(p, r, CheckerPattern(clBtnFace, clBtnHighlight));
    // Pressed content moves one pixel right and down.
    const QPoint offset = pressed ? QPoint(1, 1) : QPoint(0, 0);

    // With GrayedInactive the glyph follows the drawn state, so a flat button outside the pointer
    // shows its Inactive image; Disabled always wins.
    TButtonState glyphState = m_grayedInactive ? drawState : m_state;
    if (m_state == TButtonState::Disabled)
        glyphState = TButtonState::Disabled;
    const bool mark = m_markDropDown && m_menu;
    QString caption = m_caption;
    p.setFont(font());
    // CalcLayout works in r-local coordinates and may shorten caption.
    const ButtonLayout lay = CalcLayout(p.fontMetrics(), r.size(), m_glyph.ImageSize(), caption, m_layout,
                                       m_margin, m_spacing, m_glyph.WordWrap, mark);
    const QPoint origin = r.topLeft() + offset;
    const QImage gimg = m_glyph.StateImage(glyphState);
    if (!gimg.isNull())
        p.drawImage(origin + lay.glyph, gimg);
    QRect textRect = lay.text.translated(origin);
    // The 9 pixels reserved for the arrow are taken back from the text rectangle so text and arrow
    // do not overlap.
    if (mark && (lay.glyphSize.isEmpty() || m_layout == TButtonLayout::blGlyphLeft))
        textRect.setWidth(textRect.width() - 9);
    if (!caption.isEmpty()) {
        const int flags = Qt::AlignVCenter | HorzFlag(m_glyph.Alignment) | Qt::TextShowMnemonic |
                          (m_glyph.WordWrap ? Qt::TextWordWrap : 0);
        // Disabled text is drawn twice, a highlight copy one pixel down-right under the
        // shadow-coloured text.
        if (m_state == TButtonState::Disabled) {
            p.setPen(ToQColor(clBtnHighlight));
            p.drawText(textRect.translated(1, 1), flags, caption);
            p.setPen(ToQColor(clBtnShadow));
        } else {
            p.setPen(ToQColor(clBtnText));
        }
        p.drawText(textRect, flags, caption);
    }
    if (mark) {
        int x, y;
        // The 7-pixel arrow goes after a glyph not on the left, else after the caption, else in
        // the middle of the button.
        if (!lay.glyphSize.isEmpty() && m_layout != TButtonLayout::blGlyphLeft) {
            x = origin.x() + lay.glyph.x() + lay.glyphSize.width() + 1;
            y = origin.y() + lay.glyph.y() + lay.glyphSize.height() / 2;
        } else if (!caption.isEmpty()) {
            // right() is the last pixel, so +1 is the first pixel after the text and +3 is the
            // gap.
            x = textRect.right() + 1 + 3;
            y = textRect.top() + textRect.height() / 2;
        } else {
            x = r.left() + (r.width() - 7) / 2 + offset.x();
            y = r.top() + r.height() / 2 + offset.y();
        }
        if (m_state == TButtonState::Disabled) {
            DrawArrowRows(p, x + 1, y, 7, clBtnHighlight);
            DrawArrowRows(p, x, y - 1, 7, clBtnShadow);
        } else {
            DrawArrowRows(p, x, y - 1, 7, clBtnText);
        }
    }
    // Subclasses get the stored state, not the drawn one.
    PaintOver(p, m_state);
}

// ---------------------------------------------------------------- mouse

void TUiSpeedButton::mousePressEvent(QMouseEvent *e)
{
    runCommand(this, [&] {
        // Any press counts the pointer as inside unless a menu is tracking, even a right-button or
        // disabled one.
        if (!m_menuTracking)
            m_mouseInside = true;
        if (e->button() != Qt::LeftButton || !isEnabled())
            return;
        // A down group button stays Exclusive on press; others show Down at once through a
        // synchronous repaint.
        if (!m_down || m_groupIndex == 0) {
            m_state = TButtonState::Down;
            repaint();
        }
        m_pressing = true;
        // With a menu the press opens it and no repeat starts; showMenu returns only when the menu
        // closes.
        if (m_menu) {
            showMenu();
            return;
        }
        if (m_allowTimer) {
            if (!m_timer) {
                m_timer = new QTimer(this);
                connect(m_timer, &QTimer::timeout, this, [this] { timerTick(); });
            }
            // The first repeat waits InitPause; timerTick then switches to RepeatInterval.
            m_timer->start(InitPause);
        }
    });
}

void TUiSpeedButton::showMenu()
{
    m_menuTracking = true;
    // dmpBottom opens below the button one pixel left; dmpRight opens at its right edge one pixel
    // up.
    QPoint pt = MenuPosition == TUiDropDownMenuPos::dmpBottom ? QPoint(-1, height()) : QPoint(width(), -1);
    // exec runs a nested event loop, so the button may be gone when it returns; self tells.
    QPointer<TUiSpeedButton> self(this);
    QPointer<QMenu> menu = m_menu;
    // A press on this button closes the menu; it must not reopen it.
    GuardOwnerPress(menu, this, [menu] { menu->close(); });
    menu->exec(mapToGlobal(pt));
    if (!self)
        return;
    // The menu ate the release: finish the press now.
    m_menuTracking = false;
    m_pressing = false;
    m_state = (m_down && m_groupIndex != 0) ? TButtonState::Exclusive : TButtonState::Up;
    // Leave and enter events may have been missed during the menu, so hover is recomputed.
    updateInside();
    update();
}

void TUiSpeedButton::mouseMoveEvent(QMouseEvent *e)
{
    // Only a press begun on this button counts: dragging out shows Up, back in shows Down, and a
    // down group button stays Exclusive.
    if (!m_pressing)
        return;
    const bool inside = rect().contains(e->position().toPoint());
    TButtonState s = inside ? TButtonState::Down : TButtonState::Up;
    if (m_down && m_groupIndex != 0)
        s = TButtonState::Exclusive;
    if (s != m_state) {
        m_state = s;
        update();
    }
}

void TUiSpeedButton::mouseReleaseEvent(QMouseEvent *e)
{
    runCommand(this, [&] {
        // Only the left button, and only a press started here; clearing m_pressing first makes a
        // second release a no-op.
        if (e->button() != Qt::LeftButton || !m_pressing)
            return;
        m_pressing = false;
        stopTimer();
        const bool inside = rect().contains(e->position().toPoint());
        if (inside) {
            if (m_groupIndex == 0) {
                m_state = TButtonState::Up;
                update();
            } else {
                // SetDown may refuse (down without AllowAllUp), so the state is taken from m_down
                // afterwards; the sole down button of a group stays Exclusive and still clicks.
                SetDown(!m_down);
                m_state = m_down ? TButtonState::Exclusive : TButtonState::Up;
                update();
            }
        } else {
            m_state = (m_down && m_groupIndex != 0) ? TButtonState::Exclusive : TButtonState::Up;
            update();
        }
        // Hover is settled before Click, which may close the window, and a release outside never
        // clicks.
        updateInside();
        if (inside)
            Click();
    });
}

void TUiSpeedButton::mouseDoubleClickEvent(QMouseEvent *e)
{
    runCommand(this, [&] {
        // A double click on a down button only emits dblClicked.
        if (m_down)
            emit dblClicked();
        else
            mousePressEvent(e); // the second press of a quick double click
    });
}

void TUiSpeedButton::timerTick()
{
    // Ticks keep running while the pointer is dragged out, but click only while the button shows
    // Down.
    m_timer->setInterval(RepeatInterval);
    if (m_state == TButtonState::Down && m_pressing) {
        // A false result from runCommand stops the repeat.
        if (!runCommand(this, [this] { Click(); }))
            stopTimer();
    }
}

void TUiSpeedButton::stopTimer()
{
    if (m_timer)
        m_timer->stop();
}

// ---------------------------------------------------------------- hot tracking

void TUiSpeedButton::updateInside()
{
    // Inside needs an enabled, visible button, an active window, the cursor over the rectangle and
    // Qt's underMouse; signals fire only on a change.
    const bool inside = isEnabled() && isVisible() && QApplication::activeWindow() &&
                        rect().contains(mapFromGlobal(QCursor::pos())) && underMouse();
    if (inside == m_mouseInside)
        return;
    m_mouseInside = inside;
    if (inside)
        emit mouseEnter();
    else
        emit mouseLeave();
    // Only flat buttons look different with the pointer inside.
    if (m_flat)
        update();
}

void TUiSpeedButton::enterEvent(QEnterEvent *)
{
    // Ignored when disabled, with no active window, or when already inside.
    if (!isEnabled() || !QApplication::activeWindow() || m_mouseInside)
        return;
    m_mouseInside = true;
    emit mouseEnter();
    if (m_flat)
        repaint();
}

void TUiSpeedButton::leaveEvent(QEvent *)
{
    // A pressed button keeps counting the pointer as inside until release, where updateInside
    // settles it.
    if (!m_mouseInside || m_pressing)
        return;
    m_mouseInside = false;
    emit mouseLeave();
    if (m_flat)
        update();
}

void TUiSpeedButton::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::EnabledChange) {
        // Disabling clears hover and press and stops the repeat; enabling recomputes hover.
        if (!isEnabled()) {
            m_mouseInside = false;
            m_pressing = false;
            stopTimer();
        } else {
            updateInside();
        }
        update();
    } else if (e->type() == QEvent::PaletteChange) {
        // State images bake in the system colours, so a palette change drops them.
        m_glyph.Invalidate();
        update();
    }
    QWidget::changeEvent(e);
}

bool TUiSpeedButton::event(QEvent *e)
{
    // A shown button may already be under the pointer.
    if (e->type() == QEvent::Show)
        updateInside();
    // An accelerator of the caption clicks an enabled button.
    if (e->type() == QEvent::Shortcut && isEnabled()) {
        // Returning true consumes the shortcut; a disabled button passes it on to QWidget::event.
        runCommand(this, [this] { Click(); });
        return true;
    }
    return QWidget::event(e);
}

} // namespace bsv
