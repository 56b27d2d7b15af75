/*
 * Implements the drawing, event and window-placement helpers: painting what lies beneath a
 * transparent control, making greyed-out glyphs (from a transparent key colour or from alpha),
 * dropping posted events, shortening text with an ellipsis, sizing a line edit to sample text, and
 * centring windows. The routines are independent of each other; the one piece of shared state is a
 * dynamic property that CentreOnScreen writes on a window and CentredOnScreen reads back.
 */
#include "widgets/UiUtils.h"
#include "widgets/QtColor.h"
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QPainter>
#include <QWidget>

namespace bsv {

void PaintParentBackground(QWidget *control, QPainter &painter)
{
    if (!control || !control->parentWidget())
        return;
    QWidget *parent = control->parentWidget();
    // The geometry is in the parent's coordinates, so rendering that region at offset (0, 0) puts
    // the parent's pixels under the control at the image's origin.
    const QRect area = control->geometry();
    // Rendered into an image first: the painter may be open on the control
    // itself, inside its own paint event.
    QImage under(control->size(), QImage::Format_ARGB32_Premultiplied);
    under.fill(Qt::transparent);
    {
        QPainter p(&under);
        parent->render(&p, QPoint(0, 0), QRegion(area), QWidget::DrawWindowBackground);
        // Siblings come in stacking order, lowest first.
        for (QObject *o : parent->children()) {
            auto *sibling = qobject_cast<QWidget *>(o);
            if (!sibling || sibling->isWindow())
                continue;
            // Children after the control lie above it, so nothing further can belong underneath.
            if (sibling == control)
                break;
            if (!sibling->isVisible() || !sibling->geometry().intersects(area))
                continue;
            // The offset moves the sibling into the control's coordinates: a sibling at (10, 5)
            // under a control at (30, 20) is drawn at (-20, -15).
            sibling->render(&p, sibling->pos() - control->pos(), QRegion(),
                            QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
    }
    painter.drawImage(0, 0, under);
}

namespace {

// Paints color wherever ink is set, shifted by (dx, dy).
void StampMask(QImage &target, const std::vector<bool> &ink, int w, int h, int dx, int dy, QRgb color)
{
    // Only the right and bottom edges are checked, because callers shift by 0 or 1; ink pushed
    // past those edges is dropped.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink[size_t(y * w + x)] && x + dx < target.width() && y + dy < target.height())
                target.setPixel(x + dx, y + dy, color);
}

} // namespace

QImage MakeDisabledGlyph(const QImage &glyph, TColor transparent, TColor face, bool withHighlight, TColor shadow,
                         TColor highlight)
{
    const QImage src = glyph.convertToFormat(QImage::Format_RGB32);
    const int w = src.width(), h = src.height();
    const QRgb key = ToQColor(transparent).rgb();
    // One flag per pixel, row-major at y * w + x, true wherever the pixel differs from the key
    // colour.
    std::vector<bool> ink(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ink[size_t(y * w + x)] = src.pixel(x, y) != key;

    QImage result(w, h, QImage::Format_RGB32);
    result.fill(ToQColor(face));
    // The highlight goes first so the shadow copy overwrites it where they overlap, leaving
    // highlight only on the lower-right fringe.
    if (withHighlight)
        StampMask(result, ink, w, h, 1, 1, ToQColor(highlight).rgb());
    StampMask(result, ink, w, h, 0, 0, ToQColor(shadow).rgb());
    return result;
}

QImage MakeDisabledGlyphDefault(const QImage &glyph, TColor transparent)
{
    return MakeDisabledGlyph(glyph, transparent, clBtnFace, true, clBtnShadow, clBtnHighlight);
}

void DrawImageListDisabled(const std::vector<QImage> &imageList, QPainter &canvas, int x, int y, int index,
                           bool withHighlight, TColor shadow, TColor highlight)
{
    if (index < 0 || size_t(index) >= imageList.size())
        return;
    const QImage img = imageList[size_t(index)].convertToFormat(QImage::Format_ARGB32);
    auto stamp = [&](TColor c) {
        // Builds a transparent image holding a one-colour silhouette of every pixel with any
        // alpha, whatever its original colour.
        QImage s(img.size(), QImage::Format_ARGB32);
        s.fill(Qt::transparent);
        const QRgb rgb = ToQColor(c).rgb();
        for (int yy = 0; yy < img.height(); ++yy)
            for (int xx = 0; xx < img.width(); ++xx)
                if (qAlpha(img.pixel(xx, yy)) > 0)
                    s.setPixel(xx, yy, rgb);
        return s;
    };
    canvas.save();
    if (withHighlight)
        canvas.drawImage(x + 1, y + 1, stamp(highlight));
    canvas.drawImage(x, y, stamp(shadow));
    canvas.restore();
}

void DiscardPendingMessage(QObject *receiver, QEvent::Type type)
{
    if (type == QEvent::Quit)
        return; // removing it would only mean posting it again
    QCoreApplication::removePostedEvents(receiver, type);
}

QString EllipsizeText(const QString &text, const QFontMetrics &fm, int maxWidth)
{
    QString result = text;
    const int length = static_cast<int>(text.size());
    // For "Hello" (length 5) that does not fit, the cuts are "Hel...", "He...", "H..." and "...";
    // a later pass that still overflows sets "..." again.
    for (int i = 1; i <= length; ++i) {
        if (fm.horizontalAdvance(result) <= maxWidth)
            break;
        result = text.left(std::max(0, length - i - 1)) + QStringLiteral("...");
    }
    return result;
}

void FitToText(QLineEdit *edit, const QString &sample)
{
    const int frame = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
    const QMargins m = edit->textMargins();
    // The 4 covers QLineEdit's two pixels on either side of the text.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(sample) + m.left() + m.right() + 2 * frame + 4 + 1);
}

bool IsApplicationForeground() { return QApplication::activeWindow() != nullptr; }

void ApplicationBeep()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

namespace {
const char *const CentredAt = "bsvCentredOnScreenAt";
}

void CentreOnScreen(QWidget *window, const QScreen *screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!window || !screen)
        return;
    if (QLayout *layout = window->layout())
        layout->activate(); // a window smaller than its layout's minimum grows now
    // A window nobody has resized takes its size hint now, so the centring below uses the size it
    // will show at.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QRect area = screen->availableGeometry();
    // For a 1920 x 1040 work area at (0, 0) and a 400 x 300 window, the window goes to (760, 370).
    window->move(area.left() + (area.width() - window->width()) / 2,
                 area.top() + (area.height() - window->height()) / 2);
    window->setProperty(CentredAt, window->pos());
}

bool CentredOnScreen(const QWidget &window)
{
    const QVariant at = window.property(CentredAt);
    // The check fails when the window was never centred (no property) or has moved since.
    return at.isValid() && at.toPoint() == window.pos();
}

} // namespace bsv
