/*
 * Renders text labels into an image, plus a mask when transparent, and composites them onto a host
 * image that keeps a saved copy of the pixels underneath. Each change runs the same steps:
 * RememberBounds records the visible rectangle, the field is stored, Render rebuilds the image
 * through RenderLines (which also adds the shadow), and RedrawMoved restores the old pixels, saves
 * the new ones and draws the label in one copy of the union. BeginUpdate and EndUpdate hold those
 * steps back, so several changes cost one render and one redraw.
 */
#include "controls/hintlike.h"
#include "widgets/Canvas.h"
#include "widgets/QtColor.h"
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace bsv {

namespace {
QFont labelFont(const QFont &f)
{
    QFont r = f;
    // Antialiasing is off, so text pixels take only the chosen colours, which keeps the AND and OR
    // combination of mask and image exact.
    r.setStyleStrategy(QFont::NoAntialias);
    return r;
}

// Text is measured against an image, as it is drawn, so screen and image
// resolutions can never disagree about a label's size.
QFontMetrics metricsFor(const QFont &f)
{
    // One static 1x1 image is the paint device for every measurement; only its resolution matters,
    // not its size.
    static QImage probe(1, 1, QImage::Format_RGB32);
    return QFontMetrics(labelFont(f), &probe);
}

QImage newImage(int w, int h, TColor fill)
{
    // Negative sizes are clamped to zero, which yields a null image; every caller checks isNull
    // before painting into it.
    QImage img(std::max(w, 0), std::max(h, 0), QImage::Format_RGB32);
    if (!img.isNull())
        img.fill(ToQColor(fill));
    return img;
}

// The image grown by s pixels right and down; the new strips take `fill`.
QImage grown(const QImage &src, int s, TColor fill)
{
    QImage img = newImage(src.width() + s, src.height() + s, fill);
    if (!src.isNull() && !img.isNull()) {
        QPainter p(&img);
        // Source mode copies the pixels unchanged instead of blending them over the fill.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, src);
    }
    return img;
}
} // namespace

TBaseHint::TBaseHint(QObject *parent) : QObject(parent), m_font(QStringLiteral("MS Sans Serif"), 8) {}

TBaseHint::~TBaseHint() = default;

void TBaseHint::SetCanvas(QImage *canvas, QWidget *host)
{
    m_canvas = canvas;
    m_host = host;
    // A new canvas has none of its pixels saved yet, so the next draw must save them first.
    BackgroundSaved = false;
}

void TBaseHint::SetFont(const QFont &f)
{
    // Unlike the other setters there is no equality check, so every font assignment re-renders and
    // redraws.
    RememberBounds();
    m_font = f;
    Render();
    RedrawMoved();
}

void TBaseHint::SetVisible(bool v)
{
    if (v == m_visible)
        return;
    if (v) {
        m_visible = true;
        if (m_canvas) {
            // Render does nothing while hidden, so the image is rebuilt here; the flag is cleared
            // so ShowOnCanvas saves the pixels now under the label.
            BackgroundSaved = false;
            Render();
            ShowOnCanvas();
        }
    } else {
        // Restores the saved pixels; the image is kept but not rebuilt again until the label is
        // shown.
        if (m_canvas)
            HideFromCanvas();
        m_visible = false;
    }
}

void TBaseHint::SetBackColor(TColor c)
{
    if (c != m_backColor)
        change(m_backColor, c);
}

void TBaseHint::SetForeColor(TColor c)
{
    if (c != m_foreColor)
        change(m_foreColor, c);
}

void TBaseHint::SetTransparent(bool v)
{
    if (v != m_transparent)
        change(m_transparent, v);
}

void TBaseHint::SetFrame(bool v)
{
    if (v != m_frame)
        change(m_frame, v);
}

void TBaseHint::SetShadow(bool v)
{
    if (v != m_shadow)
        change(m_shadow, v);
}

void TBaseHint::SetShadowColor(TColor c)
{
    if (c == m_shadowColor)
        return;
    // Without a shadow, colour and size only affect the next render, so they are stored without
    // re-rendering or redrawing.
    if (m_shadow)
        change(m_shadowColor, c);
    else
        m_shadowColor = c;
}

void TBaseHint::SetShadowSize(int s)
{
    if (s == m_shadowSize)
        return;
    if (m_shadow)
        change(m_shadowSize, s);
    else
        m_shadowSize = s;
}

void TBaseHint::MoveTo(int x, int y)
{
    // The old rectangle is remembered before moving so RedrawMoved can erase it; only the position
    // changes, so nothing is re-rendered.
    RememberBounds();
    m_left = x;
    m_top = y;
    RedrawMoved();
}

void TBaseHint::BeginUpdate()
{
    // The rectangle is taken once, at the start, so the union redrawn at EndUpdate covers where
    // the label was before all the batched changes.
    RememberBounds();
    m_updating = true;
}

void TBaseHint::EndUpdate()
{
    m_updating = false;
    // Render and RedrawMoved both return early while m_updating is set, so they only take effect
    // after it is cleared.
    Render();
    RedrawMoved();
}

void TBaseHint::Repaint()
{
    if (!m_canvas || !m_visible)
        return;
    // A host that cleared BackgroundSaved after repainting gets its fresh pixels saved before the
    // label covers them.
    if (!BackgroundSaved)
        SaveBackground();
    DrawAt(m_left, m_top, *m_canvas);
    updateHost(Bounds());
}

void TBaseHint::Assign(const TBaseHint &src)
{
    // Each setter renders and redraws by itself unless this label is between BeginUpdate and
    // EndUpdate.
    SetBackColor(src.BackColor());
    SetForeColor(src.ForeColor());
    SetTransparent(src.Transparent());
    SetFont(src.Font());
    SetFrame(src.Frame());
    SetShadow(src.Shadow());
    SetShadowColor(src.ShadowColor());
    SetShadowSize(src.ShadowSize());
}

void TBaseHint::RememberBounds()
{
    // Within a batch the rectangle recorded by BeginUpdate is kept, because later calls skip this
    // step.
    if (m_visible && !m_updating)
        m_oldBounds = Bounds();
}

void TBaseHint::RenderLines(const QStringList &lines, bool singleLine)
{
    const QFontMetrics fm = metricsFor(m_font);
    int w, h, step = 0;
    if (singleLine) {
        // Three pixels of padding on each side and two above and below; for example, text 40 wide
        // at font height 13 gives a 46 x 17 box.
        w = fm.horizontalAdvance(lines.value(0)) + 6;
        h = fm.height() + 4;
    } else {
        int widest = -1;
        for (const QString &s : lines)
            widest = std::max(widest, fm.horizontalAdvance(s));
        // The widest line plus 6, and one font height per line plus 3: two lines at height 13 give
        // height 29; an empty list gives width 0 and so a null image.
        w = widest < 0 ? 0 : widest + 6;
        step = fm.height();
        h = int(lines.size()) * step + 3;
    }
    m_width = w;
    m_height = h;

    // Fills a w x h image with the brush colour, outlines it with the pen and writes each line at
    // x 3 from y 2, one step apart; step stays 0 for the single-line case, which draws one line.
    auto paintBox = [&](QImage &img, TColor brush, TColor pen, TColor text) {
        img = newImage(w, h, brush);
        if (img.isNull())
            return;
        bsv::Canvas c(&img);
        c.font = labelFont(m_font);
        c.brushColor = brush;
        c.penColor = pen;
        c.Rectangle(0, 0, w, h);
        c.fontColor = text;
        for (int i = 0; i < lines.size(); ++i)
            c.TextOut(3, i * step + 2, lines[i]);
    };
    if (m_transparent) {
        // The mask lets the host through where it is white and tints it
        // where it has the back colour; the image adds the text on black.
        paintBox(m_mask, m_backColor, m_frame ? clBlack : m_backColor, clBlack);
        paintBox(m_image, clBlack, m_frame ? m_foreColor : clBlack, m_foreColor);
    } else {
        // Opaque labels need no mask; without a frame the outline takes the back colour and so
        // does not show.
        paintBox(m_image, m_backColor, m_frame ? m_foreColor : m_backColor, m_foreColor);
        m_mask = QImage();
    }
    // The shadow enlarges Width and Height only after the box size has been set from the text.
    if (m_shadow)
        AddShadow();
}

void TBaseHint::AddShadow()
{
    // Grows the images by s to the right and down and paints two strips offset by s; for example,
    // a 46 x 17 label with s 4 becomes 50 x 21 with strips (4,17)-(50,21) and (46,4)-(50,21),
    // while the two outer corners keep the grow colour.
    const int s = m_shadowSize, w = m_width, h = m_height;
    // A zero or negative size leaves the label as it is.
    if (s <= 0)
        return;
    m_width = w + s;
    m_height = h + s;
    auto strips = [&](QImage &img, TColor colour) {
        bsv::Canvas c(&img);
        c.brushColor = colour;
        c.penColor = colour;
        c.Rectangle(s, h, w + s, h + s);
        c.Rectangle(w, s, w + s, h + s);
    };
    if (m_transparent) {
        // Black image over a shadow-coloured mask: the host is darkened
        // (ANDed with the shadow colour) under the shadow.
        m_mask = grown(m_mask, s, clWhite);
        strips(m_mask, m_shadowColor);
        m_image = grown(m_image, s, clBlack);
        strips(m_image, clBlack);
    } else {
        m_image = grown(m_image, s, m_backColor);
        strips(m_image, m_shadowColor);
    }
}

void TBaseHint::DrawAt(int x, int y, QImage &target) const
{
    if (m_image.isNull() || target.isNull())
        return;
    QPainter p(&target);
    if (m_transparent && !m_mask.isNull()) {
        // Where the mask text is black the AND clears the pixel and the OR then writes the fore
        // colour exactly; a white mask under a black image leaves the host unchanged.
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        p.drawImage(x, y, m_mask);
        p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        p.drawImage(x, y, m_image);
    } else {
        // Opaque labels simply overwrite the target rectangle.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(x, y, m_image);
    }
}

void TBaseHint::SaveBackground()
{
    // Parts of the label outside the canvas stay black in the saved copy; only the visible
    // intersection is copied, at its offset within the label.
    m_background = newImage(m_width, m_height, clBlack);
    const QRect visible = Bounds().intersected(m_canvas->rect());
    if (!visible.isEmpty() && !m_background.isNull()) {
        QPainter p(&m_background);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(visible.topLeft() - QPoint(m_left, m_top), *m_canvas, visible);
    }
    BackgroundSaved = true;
}

void TBaseHint::ShowOnCanvas()
{
    SaveBackground();
    DrawAt(m_left, m_top, *m_canvas);
    updateHost(Bounds());
}

void TBaseHint::HideFromCanvas()
{
    // Nothing is restored unless pixels were saved; the flag is cleared either way, so the next
    // show saves afresh.
    if (BackgroundSaved && !m_background.isNull()) {
        QPainter p(m_canvas);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(m_left, m_top, m_background);
        updateHost(QRect(m_left, m_top, m_background.width(), m_background.height()));
    }
    BackgroundSaved = false;
}

void TBaseHint::RedrawMoved()
{
    if (!m_canvas || m_updating || !m_visible)
        return;
    // With no remembered rectangle the current one stands in for the old. For example, old
    // (10,10,46,17) and new top-left (30,5) give the union x 10..76 and y 5..27, a 66 x 22 copy.
    const QRect old = m_oldBounds.isNull() ? Bounds() : m_oldBounds;
    const int x1 = std::min(m_left, old.left()), y1 = std::min(m_top, old.top());
    const int x2 = std::max(m_left + m_width, old.left() + old.width());
    const int y2 = std::max(m_top + m_height, old.top() + old.height());
    const QRect u(x1, y1, x2 - x1, y2 - y1);
    if (u.isEmpty())
        return;
    // Work on a copy of the union: erase the old label, save what the new
    // one covers, draw it, and put the union back in one copy.
    QImage temp = m_canvas->copy(u);
    if (BackgroundSaved && !m_background.isNull()) {
        QPainter p(&temp);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(old.left() - x1, old.top() - y1, m_background);
    }
    const QPoint at(m_left - x1, m_top - y1);
    // The background is taken after the old label was erased, so it never contains the label
    // itself, even where the old and new rectangles overlap.
    m_background = temp.copy(at.x(), at.y(), m_width, m_height);
    BackgroundSaved = true;
    DrawAt(at.x(), at.y(), temp);
    {
        QPainter p(m_canvas);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // The canvas receives only the finished copy, so it never holds the label erased but not
        // yet redrawn.
        p.drawImage(x1, y1, temp);
    }
    // The next redraw that has no fresh RememberBounds erases from this rectangle.
    m_oldBounds = Bounds();
    updateHost(u);
}

void TBaseHint::updateHost(const QRect &r)
{
    if (m_host)
        m_host->update(r);
}

// ---- TStringHint ----

void TStringHint::SetCaption(const QString &s)
{
    if (s != m_caption)
        change(m_caption, s);
}

void TStringHint::Render()
{
    // Hidden or batched labels are not rendered; SetVisible and EndUpdate render them later.
    if (!Visible() || Updating())
        return;
    RenderLines(QStringList{m_caption}, true);
}

void TStringHint::Assign(const TBaseHint &src)
{
    // A source of another kind passes only its appearance; a string hint also passes its caption,
    // with all setters batched into one render unless the caller is already batching.
    auto *other = qobject_cast<const TStringHint *>(&src);
    if (!other) {
        TBaseHint::Assign(src); // appearance only
        return;
    }
    const bool wasUpdating = Updating();
    if (!wasUpdating)
        BeginUpdate();
    TBaseHint::Assign(src);
    SetCaption(other->Caption());
    if (!wasUpdating)
        EndUpdate();
}

// ---- TStringListHint ----

void TStringListHint::SetText(const QStringList &lines)
{
    // There is no equality check, so setting equal text still re-renders and redraws.
    RememberBounds();
    m_lines = lines;
    Render();
    RedrawMoved();
}

void TStringListHint::ClearLines()
{
    RememberBounds();
    m_lines.clear();
    Render();
    RedrawMoved();
}

void TStringListHint::AddLine(const QString &s)
{
    RememberBounds();
    m_lines.append(s);
    Render();
    RedrawMoved();
}

void TStringListHint::Render()
{
    if (!Visible() || Updating())
        return;
    RenderLines(m_lines, false);
}

void TStringListHint::Assign(const TBaseHint &src)
{
    auto *other = qobject_cast<const TStringListHint *>(&src);
    if (!other) {
        TBaseHint::Assign(src);
        return;
    }
    const bool wasUpdating = Updating();
    if (!wasUpdating)
        BeginUpdate();
    TBaseHint::Assign(src);
    SetText(other->Text());
    if (!wasUpdating)
        EndUpdate();
}

} // namespace bsv
