/*
 * TPalColorButton paints itself as a button with a colour swatch and an arrow, and on a click
 * opens a TPalColorButtonPalette popup below it. The button keeps its own palette and custom
 * colours, copies them into the popup on opening and takes the custom colours back in
 * paletteClosed; the popup reports a choice through OnColorChosen, which calls SetColor. m_form,
 * m_paletteOpen and m_ignoreNextClick together keep the press that closes the popup from reopening
 * it. Custom colours are read from QSettings on the first show and written in the destructor,
 * under CustomColorsKey and RegistryIdent.
 */
#include "widgets/PalClrBn.h"
#include "base/NumText.h"
#include "widgets/Command.h"
#include "widgets/QtColor.h"
#include "widgets/UiDraw.h"
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSettings>

namespace bsv {

QImage PalArrowBitmap(bool disabled)
{
    // 8 x 5: an arrow of rows 5, 3, 1 on a key colour; the disabled one is
    // embossed (highlight one pixel down and right, shadow on top).
    const QRgb key = qRgb(255, 0, 255);
    QImage img(8, 5, QImage::Format_RGB32);
    // Every pixel the arrow leaves uncovered keeps the key colour, which paintButton reads back
    // from the bottom-left pixel and masks out.
    img.fill(key);
    QPainter p(&img);
    if (disabled) {
        DrawArrowRows(p, 2, 2, 5, clBtnHighlight);
        DrawArrowRows(p, 1, 1, 5, clBtnShadow);
    } else {
        DrawArrowRows(p, 1, 1, 5, clBlack);
    }
    return img;
}

TPalColorButton::TPalColorButton(QWidget *parent) : QPushButton(parent)
{
    resize(45, 22);
    SetDefaultPaletteColors(m_palette);
    // All 16 custom slots start white; LoadCustomColors may overwrite them on the first show.
    for (int x = 1; x <= 8; ++x)
        for (int y = 1; y <= 2; ++y)
            m_custom.SetColor(x, y, clWhite);
    m_index = 2; // black, the starting colour, is the second palette entry
    // The press position recorded in mousePressEvent is reset here, so each click is judged by
    // where its own press landed.
    connect(this, &QPushButton::clicked, this, [this] {
        const int x = m_pressX;
        m_pressX = -1;
        runCommand(this, [&] { clickAt(x); });
    });
}

TPalColorButton::~TPalColorButton()
{
    runQuietly("colour button", [this] { SaveCustomColors(); });
    // The popup is a child of the button and is destroyed after this body runs; clearing its
    // callbacks keeps its closing from calling back into this button. m_form is null if the popup
    // is already gone.
    if (m_form) {
        m_form->OnClosed = nullptr;
        m_form->OnColorChosen = nullptr;
    }
}

void TPalColorButton::SetColor(TColor c)
{
    if (c == m_color)
        return;
    m_color = c;
    // Index 0 means the colour is not in the palette; the search stops at the first match, so a
    // colour listed twice takes its lower index.
    m_index = 0;
    for (int i = 1; i <= m_palette.Count(); ++i)
        if (m_palette.ColorByIndex(i) == c) {
            m_index = i;
            break;
        }
    update();
    emit colorChange();
}

void TPalColorButton::SelectByIndex(int i)
{
    // Index 0 is accepted and selects OtherColor; negative indices and those past Count are
    // ignored.
    if (i == m_index || i < 0 || i > m_palette.Count())
        return;
    m_index = i;
    m_color = i == 0 ? OtherColor : m_palette.ColorByIndex(i);
    update();
    emit colorChange();
}

void TPalColorButton::SetFlat(bool v)
{
    m_flat = v;
    update();
}

void TPalColorButton::SetStyle(TButtonStyle s)
{
    m_style = s;
    update();
}

void TPalColorButton::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        // The clicked handler uses this position to tell a hit on the swatch from one on the
        // arrow.
        m_pressX = int(e->position().x());
        if (m_form) {
            // The press that closes the palette must not reopen it.
            m_ignoreNextClick = true;
            // Closing the popup runs paletteClosed through OnClosed, which clears m_form.
            m_form->close();
        }
    }
    QPushButton::mousePressEvent(e);
}

void TPalColorButton::clickAt(int x)
{
    if (m_ignoreNextClick) {
        m_ignoreNextClick = false;
        return;
    }
    if (m_paletteOpen)
        return;
    // The arrow area is the rightmost 12 pixels: on a 45-pixel button, x from 33 up opens the
    // palette.
    const bool onArrow = x > width() - 13;
    if (CycleColors && !onArrow) {
        // Cycling wraps from the last entry to 0, the other colour, and then to 1: with 20
        // entries, 19, 20, 0, 1.
        SelectByIndex(m_index >= m_palette.Count() ? 0 : m_index + 1);
        return;
    }
    openPalette();
}

void TPalColorButton::openPalette()
{
    auto *f = new TPalColorButtonPalette(this);
    m_form = f;
    QPoint at = mapToGlobal(QPoint(0, height()));
    QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect work = scr->availableGeometry();
    if (at.y() + f->height() > work.bottom() + 1)
        at.setY(mapToGlobal(QPoint(0, 0)).y() - 121);
    if (at.x() < work.left())
        at.setX(work.left());
    else if (at.x() + f->width() > work.right() + 1)
        at.setX(work.right() + 1 - 78);
    f->move(at);
    f->ShowHints = ShowColorHints;
    f->OtherButton()->setText(OtherBtnCaption);
    f->OtherColor = OtherColor;
    // The colours go in before the selection, so a palette of the button's
    // own colours selects the right swatch.
    f->PaletteColors.Assign(m_palette);
    f->CustomColors.Assign(m_custom);
    f->SelectColor(m_color);
    f->OnColorChosen = [this](TPalColorButtonPalette *, bool isOther, TColor c) {
        SetColor(c);
        if (isOther)
            OtherColor = c;
    };
    f->OnClosed = [this](TPalColorButtonPalette *p) { paletteClosed(p); };
    if (OnGetColorHintText)
        f->OnGetColorHintText = [this](TColor c, int x, int y, QString &h) { OnGetColorHintText(this, c, x, y, h); };
    // m_paletteOpen makes paintButton draw the button pressed while the popup shows; repaint
    // paints that at once, before the popup appears.
    m_paletteOpen = true;
    repaint();
    f->show();
    f->setFocus();
}

void TPalColorButton::paletteClosed(TPalColorButtonPalette *p)
{
    // When the popup closes because of a mouse press over the button, that press still produces a
    // click, which the flag swallows. A close by key leaves no such click.
    if (!p->ClosedByKey() && isVisible() && rect().contains(mapFromGlobal(QCursor::pos())))
        m_ignoreNextClick = true;
    // The popup's custom colours, possibly changed through the Other dialog, come back whether or
    // not a colour was chosen.
    m_custom.Assign(p->CustomColors);
    m_paletteOpen = false;
    m_form = nullptr;
    setDown(false);
    update();
}

// ---------------------------------------------------------------- registry

QString TPalColorButton::RegistryIdent() const
{
    // Example: a button named Fill on a parent named Main is stored as Fill.Main; without a
    // parent, as Fill.
    return parentWidget() ? objectName() + "." + parentWidget()->objectName() : objectName();
}

namespace {
QSettings *OpenKey(const QString &key)
{
    QString path = key;
    // Backslash separators become slashes, the separator QSettings uses.
    path.replace('\\', '/');
    return new QSettings(QSettings::NativeFormat, QSettings::UserScope, path);
}
} // namespace

void TPalColorButton::SaveCustomColors() const
{
    if (CustomColorsKey.isEmpty())
        return;
    std::unique_ptr<QSettings> s(OpenKey(CustomColorsKey));
    QStringList parts;
    // Write lists colours column by column and each becomes hex text; LoadCustomColors reads them
    // back in the same order.
    for (TColor c : m_custom.Write().Colors)
        parts << QString::fromStdString(ColorToHex(c));
    s->beginGroup("Colors");
    s->setValue(RegistryIdent(), parts.join(','));
    s->endGroup();
    s->sync();
}

void TPalColorButton::LoadCustomColors()
{
    // Set before the key check, so a button without a key does not try again on every show.
    m_loaded = true;
    if (CustomColorsKey.isEmpty())
        return;
    std::unique_ptr<QSettings> s(OpenKey(CustomColorsKey));
    s->beginGroup("Colors");
    const QVariant v = s->value(RegistryIdent());
    s->endGroup();
    if (!v.isValid())
        return;
    // Older values may come back as a list when the text held commas.
    const QStringList parts = v.typeId() == QMetaType::QStringList ? v.toStringList() : v.toString().split(',');
    TColorArrayClass::Stream st = m_custom.Write();
    // Missing or unreadable entries become white, so a short or damaged value still fills every
    // slot.
    for (size_t i = 0; i < st.Colors.size(); ++i) {
        std::optional<TColor> c;
        if (int(i) < parts.size())
            c = HexToColor(parts[int(i)].trimmed().toStdString());
        st.Colors[i] = c ? *c : clWhite;
    }
    // Read keeps the sizes Write produced, so the array keeps its 8 x 2 shape.
    m_custom.Read(st);
}

void TPalColorButton::showEvent(QShowEvent *e)
{
    if (!m_loaded)
        runCommand(this, [this] { LoadCustomColors(); });
    QPushButton::showEvent(e);
}

// ---------------------------------------------------------------- drawing

void TPalColorButton::enterEvent(QEnterEvent *e)
{
    m_hot = true;
    if (m_flat)
        update();
    QPushButton::enterEvent(e);
}

void TPalColorButton::leaveEvent(QEvent *e)
{
    m_hot = false;
    if (m_flat)
        update();
    QPushButton::leaveEvent(e);
}

void TPalColorButton::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::FontChange || e->type() == QEvent::EnabledChange)
        update();
    QPushButton::changeEvent(e);
}

QImage TPalColorButton::Render()
{
    // The floor of 1 x 1 keeps the image from being null when the button has no size; painting
    // goes into the image first, then the whole image is copied to the widget.
    QImage img(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter p(&img);
    paintButton(p);
    return img;
}

void TPalColorButton::paintEvent(QPaintEvent *)
{
    const QImage img = Render();
    QPainter p(this);
    p.drawImage(0, 0, img);
}

void TPalColorButton::paintButton(QPainter &p)
{
    QRect r = rect();
    // The button is drawn pressed while the popup is open, not only while the mouse holds it.
    const bool pressed = isDown() || m_paletteOpen;
    if (pressed) {
        FrameRect(p, r, clWindowFrame);
        FrameRect(p, r, clBtnShadow);
        FillRect(p, r, clBtnFace);
    } else if (m_flat && (m_hot || hasFocus())) {
        Frame3D(p, r, clBtnHighlight, clBtnShadow);
        FillRect(p, r, clBtnFace);
    } else if (m_flat) {
        FillRect(p, r, clBtnFace); // the flat frame with its outer pixels in the face colour
    } else {
        Frame3D(p, r, clBtnHighlight, cl3DDkShadow);
        Frame3D(p, r, cl3DLight, clBtnShadow);
        FillRect(p, r, clBtnFace);
    }
    // The focus rectangle and contents sit 3 pixels in and move 1 pixel down and right while
    // pressed.
    QRect inner = rect().adjusted(3, 3, -3, -3);
    if (pressed)
        inner.translate(1, 1);
    if (hasFocus()) {
        p.save();
        p.setPen(QPen(ToQColor(clBtnText), 1, Qt::DotLine));
        p.drawRect(inner.adjusted(0, 0, -1, -1));
        p.restore();
    }
    // The swatch leaves 13 pixels on the right for the separator and arrow. Example on a 45 x 22
    // button: inner is (3, 3), 39 x 16, and the swatch (6, 5), 23 x 12.
    QRect sw = inner.adjusted(3, 2, -3 - 10, -2);
    // swatch keeps the rectangle as it was before the framing and filling calls, whatever they do
    // to sw, so the separator follows the swatch's outer bounds.
    const QRect swatch = sw;
    FrameRect(p, sw, clWindowFrame);
    if (isEnabled())
        FillRect(p, sw, m_color);
    else
        FillPattern(p, sw, CheckerPattern(clBtnFace, clBtnShadow));
    // On the default button the separator is at x = 6 + 23 + 3 = 32, and the arrow starts at 35.
    const int sepX = swatch.left() + swatch.width() + 3;
    VLine(p, sepX, swatch.top(), swatch.top() + swatch.height(), clBtnShadow);
    VLine(p, sepX + 1, swatch.top(), swatch.top() + swatch.height(), clBtnHighlight);
    const QImage arrow = PalArrowBitmap(!isEnabled());
    // The arrow's bottom-left pixel is always the key colour, so masking it leaves only the arrow.
    const QImage masked = MaskOutColor(arrow, arrow.pixel(0, arrow.height() - 1));
    p.drawImage(sepX + 2 + 1, inner.top() + (inner.height() - arrow.height()) / 2, masked);
}

} // namespace bsv
