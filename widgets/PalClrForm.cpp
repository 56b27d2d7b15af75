/*
 * Holds two parts: TColorArrayClass, a grid of colours addressed by 1-based column and row and
 * stored row by row, and TPalColorButtonPalette, a popup showing a 4 x 5 swatch grid plus an other
 * swatch and an Other button. The popup tracks a selected cell m_sel, where (0, 0) is the other
 * swatch and (-1, -1) no cell; the mouse and the arrow keys move it. Release, Enter or an accepted
 * colour dialog report a colour through OnColorChosen and close the popup. Closing runs OnClosed
 * once, from closeEvent or otherwise from the destructor, and m_dialogOpen keeps the popup open
 * while the colour dialog runs.
 */
#include "widgets/PalClrForm.h"
#include "base/NumText.h"
#include "widgets/Command.h"
#include "widgets/Prompter.h"
#include "widgets/QtColor.h"
#include "widgets/UiDraw.h"
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>

namespace bsv {

// ---------------------------------------------------------------- colour array

TColorArrayClass::TColorArrayClass(int xSize, int ySize)
    : m_x(std::max(0, xSize)), m_y(std::max(0, ySize)), m_colors(size_t(m_x * m_y), 0)
{
}

// Changing a size discards every colour: all cells become 0 rather than keeping their places.
void TColorArrayClass::SetXSize(int v)
{
    m_x = std::max(0, v);
    m_colors.assign(size_t(m_x * m_y), 0);
}

void TColorArrayClass::SetYSize(int v)
{
    m_y = std::max(0, v);
    m_colors.assign(size_t(m_x * m_y), 0);
}

// Example: in a 4 x 5 grid, (3, 2) is linear 3 + 4 = 7, stored at vector index 6. Coordinates out
// of range throw instead of reaching the vector.
int TColorArrayClass::linear(int x, int y) const
{
    if (x < 1 || x > m_x || y < 1 || y > m_y)
        throw EColorArrayIndexError();
    return x + (y - 1) * m_x;
}

TColor TColorArrayClass::Color(int x, int y) const { return m_colors[size_t(linear(x, y) - 1)]; }

void TColorArrayClass::SetColor(int x, int y, TColor c) { m_colors[size_t(linear(x, y) - 1)] = c; }

// Uses the same 1-based row-by-row numbering, so index 7 of a 4-wide grid is cell (3, 2).
TColor TColorArrayClass::ColorByIndex(int i) const
{
    if (i < 1 || i > Count())
        throw EColorArrayIndexError();
    return m_colors[size_t(i - 1)];
}

void TColorArrayClass::Assign(const TColorArrayClass &o)
{
    if (&o == this)
        return;
    m_x = o.m_x;
    m_y = o.m_y;
    m_colors = o.m_colors;
}

bool TColorArrayClass::IsEqual(const TColorArrayClass *o) const
{
    if (!o)
        return false;
    // A null pointer is never equal; the same object always is, otherwise sizes and every colour
    // must match.
    return o == this || (o->m_x == m_x && o->m_y == m_y && o->m_colors == m_colors);
}

// Colours go out column by column, x outer, unlike the row-by-row storage; Read takes them in the
// same column order, so a round trip keeps every cell. For 8 x 2 the order is (1, 1), (1, 2), (2,
// 1) and so on.
TColorArrayClass::Stream TColorArrayClass::Write() const
{
    Stream s{m_x, m_y, {}};
    for (int x = 1; x <= m_x; ++x)
        for (int y = 1; y <= m_y; ++y)
            s.Colors.push_back(Color(x, y));
    return s;
}

void TColorArrayClass::Read(const Stream &s)
{
    m_x = std::max(0, s.XSize);
    m_y = std::max(0, s.YSize);
    // Cleared to 0 first, so cells beyond a short Colors list stay 0; extra entries are ignored.
    m_colors.assign(size_t(m_x * m_y), 0);
    size_t k = 0;
    for (int x = 1; x <= m_x; ++x)
        for (int y = 1; y <= m_y && k < s.Colors.size(); ++y)
            SetColor(x, y, s.Colors[k++]);
}

void SetDefaultPaletteColors(TColorArrayClass &a)
{
    static const int rgb[5][4][3] = {
        {{255, 255, 255}, {0, 0, 0}, {191, 191, 191}, {127, 127, 127}},
        {{255, 0, 0}, {127, 0, 0}, {255, 255, 0}, {127, 127, 0}},
        {{0, 255, 0}, {0, 127, 0}, {0, 255, 255}, {0, 127, 127}},
        {{0, 0, 255}, {0, 0, 127}, {255, 0, 255}, {127, 0, 127}},
        {{191, 215, 191}, {159, 191, 239}, {255, 247, 239}, {159, 159, 159}},
    };
    // Each size setter clears the grid, which is harmless since the loop below fills all 20 cells.
    if (a.XSize() != 4 || a.YSize() != 5) {
        a.SetXSize(4);
        a.SetYSize(5);
    }
    for (int y = 1; y <= 5; ++y)
        for (int x = 1; x <= 4; ++x) {
            // The table's outer index is the row y and the inner index the column x.
            const int *c = rgb[y - 1][x - 1];
            a.SetColor(x, y, RGB(c[0], c[1], c[2]));
        }
}

// ---------------------------------------------------------------- palette form

namespace {
// Each swatch takes 18 x 18 pixels, so the 4 x 5 grid covers 72 x 90, the client width by the
// grid's height.
constexpr int Pitch = 18;
constexpr int ClientW = 72;
constexpr int OtherTop = 98;
// The colour a TColor shows, system colours resolved.
TColor ColorToRGB(TColor c) { return IsSystemColor(c) ? FromQColor(ToQColor(c)) : c; }
} // namespace

TPalColorButtonPalette::TPalColorButtonPalette(QWidget *owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint)
{
    // The popup is deleted once closed; the button holds it through a QPointer that becomes null
    // then.
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    SetDefaultPaletteColors(PaletteColors);
    for (int x = 1; x <= 8; ++x)
        for (int y = 1; y <= 2; ++y)
            CustomColors.SetColor(x, y, clWhite);
    m_otherBtn = new QPushButton(tr("&Other"), this);
    m_otherBtn->setGeometry(1, OtherTop, ClientW - 22, 21);
    m_otherBtn->setFocusPolicy(Qt::NoFocus);
    connect(m_otherBtn, &QPushButton::clicked, this, [this] { runCommand(this, [this] { OtherClick(); }); });
    resize(ClientW, OtherTop + 21 + 2);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        // Losing activation closes the popup, except while the colour dialog runs.
        if (s != Qt::ApplicationActive && !m_dialogOpen)
            close();
    });
}

TPalColorButtonPalette::~TPalColorButtonPalette()
{
    // When the popup is destroyed without a close event having run OnClosed, the owner is still
    // told once here.
    if (!m_closedOnce && OnClosed) {
        m_closedOnce = true;
        runQuietly("palette", [this] { OnClosed(this); });
    }
}

QRect TPalColorButtonPalette::CellRect(const QPoint &cell) const
{
    // The other swatch sits right of the Other button, below the separator: at width 72 it spans x
    // 53 to 70 and y 96 to 113.
    if (cell == QPoint(0, 0))
        return QRect(width() - 19, 96, Pitch, Pitch);
    return QRect(Pitch * cell.x() - Pitch, Pitch * cell.y() - Pitch, Pitch, Pitch);
}

QPoint TPalColorButtonPalette::CellAt(const QPoint &pt) const
{
    if (pt.x() >= width() - 19 && pt.x() <= width() - 1 && pt.y() >= 96 && pt.y() <= 113)
        return QPoint(0, 0);
    if (pt.x() < 0 || pt.y() < 0)
        return QPoint(-1, -1);
    // Example: the point (40, 20) is cell (3, 2). Points at y 90 or below, or right of the grid,
    // fall out of range and give no cell, so the Other button gives (-1, -1).
    const QPoint c(pt.x() / Pitch + 1, pt.y() / Pitch + 1);
    if (c.x() < 1 || c.x() > 4 || c.y() < 1 || c.y() > 5)
        return QPoint(-1, -1);
    return c;
}

TColor TPalColorButtonPalette::cellColor(const QPoint &cell) const
{
    return cell == QPoint(0, 0) ? OtherColor : PaletteColors.Color(cell.x(), cell.y());
}

void TPalColorButtonPalette::SelectColor(TColor c)
{
    // Comparing resolved RGB values lets a system colour match an entry that looks the same; the
    // first match in column order wins. With no match the colour becomes OtherColor and the other
    // swatch is selected.
    const TColor rgb = ColorToRGB(c);
    for (int x = 1; x <= PaletteColors.XSize(); ++x)
        for (int y = 1; y <= PaletteColors.YSize(); ++y)
            if (ColorToRGB(PaletteColors.Color(x, y)) == rgb) {
                select(QPoint(x, y));
                return;
            }
    OtherColor = c;
    select(QPoint(0, 0));
}

void TPalColorButtonPalette::select(const QPoint &cell)
{
    if (cell == m_sel)
        return;
    m_sel = cell;
    // m_column remembers the last grid column so that moving down or up from the other swatch
    // returns to it.
    if (cell.y() >= 1)
        m_column = cell.x();
    update();
}

void TPalColorButtonPalette::drawSwatch(QPainter &p, const QPoint &cell, bool selected)
{
    QRect r = CellRect(cell);
    if (selected) {
        FrameRect(p, r, cl3DDkShadow);
        FrameRect(p, r, clBtnHighlight);
        FrameRect(p, r, cl3DDkShadow);
    } else {
        FrameRect(p, r, clBtnFace);
        Frame3D(p, r, clBtnShadow, clBtnHighlight);
        Frame3D(p, r, cl3DDkShadow, cl3DLight);
    }
    FillRect(p, r, cellColor(cell));
}

void TPalColorButtonPalette::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    FillRect(p, rect(), clBtnFace);
    for (int x = 1; x <= 4; ++x)
        for (int y = 1; y <= 5; ++y)
            drawSwatch(p, QPoint(x, y), m_sel == QPoint(x, y));
    // The separator lies between the grid, ending at y 89, and the other swatch, starting at y 96.
    HLine(p, 2, width() - 2, 93, clBtnShadow);
    HLine(p, 2, width() - 2, 94, clBtnHighlight);
    drawSwatch(p, QPoint(0, 0), m_sel == QPoint(0, 0));
}

void TPalColorButtonPalette::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint c = CellAt(e->position().toPoint());
    // Moving over a gap or the Other button leaves the selection as it is.
    if (c.x() >= 0)
        select(c);
}

void TPalColorButtonPalette::choose(const QPoint &cell)
{
    if (cell.x() < 0 || !OnColorChosen)
        return;
    OnColorChosen(this, cell == QPoint(0, 0), cellColor(cell));
}

void TPalColorButtonPalette::mouseReleaseEvent(QMouseEvent *e)
{
    runCommand(this, [&] {
        if (e->button() != Qt::LeftButton)
            return;
        // A release outside the popup chooses nothing.
        if (!rect().contains(e->position().toPoint()))
            return; // outside: Qt's popup handling closes us
        // A release inside but not on a swatch closes without choosing, since choose ignores (-1,
        // -1).
        choose(CellAt(e->position().toPoint()));
        close();
    });
}

void TPalColorButtonPalette::keyPressEvent(QKeyEvent *e)
{
    runCommand(this, [&] {
        const int k = e->key();
        if (k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down) {
            QPoint c = m_sel;
            // With nothing selected, any arrow key selects the top-left cell.
            if (c.x() < 0) {
                c = QPoint(1, 1);
            } else if (k == Qt::Key_Left || k == Qt::Key_Right) {
                // Left and right wrap within the 4 columns, Right from 4 to 1 and Left from 1 to
                // 4, and do nothing on the other swatch.
                if (c.y() != 0)
                    c.setX((c.x() - 1 + (k == Qt::Key_Right ? 1 : 3)) % 4 + 1);
            } else {
                // Rows wrap over 0..5, row 0 being the other swatch.
                int row = (c.y() + (k == Qt::Key_Down ? 1 : 5)) % 6;
                // Example: Down from row 5 gives row 0, the other swatch; Up from row 0 gives row
                // 5 in the remembered column.
                c = row == 0 ? QPoint(0, 0) : QPoint(m_column, row);
            }
            select(c);
        } else if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            choose(m_sel);
            // The flag tells the button's paletteClosed that no mouse click follows this close, so
            // none is swallowed.
            m_closedByKey = true;
            close();
        } else if (k == Qt::Key_Escape) {
            m_closedByKey = true;
            close();
        } else {
            QWidget::keyPressEvent(e);
        }
    });
}

QString TPalColorButtonPalette::HintText(const QPoint &cell) const
{
    if (cell.x() < 0)
        return QString();
    // The hint shows system colours resolved to RGB, each part padded to 3 digits; the handler
    // gets the unresolved colour and may rewrite the text.
    const TColor c = ColorToRGB(cellColor(cell));
    QString s = QString::fromStdString("RGB = " + FormatInt(GetRValue(c), 3, true) + " " +
                                       FormatInt(GetGValue(c), 3, true) + " " + FormatInt(GetBValue(c), 3, true));
    if (OnGetColorHintText)
        OnGetColorHintText(cellColor(cell), cell.x(), cell.y(), s);
    return s;
}

bool TPalColorButtonPalette::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        // Each swatch gets its own hint, and passing CellRect hides the tip once the mouse leaves
        // that swatch. The event counts as handled even with no text.
        auto *he = static_cast<QHelpEvent *>(e);
        const QPoint cell = CellAt(he->pos());
        const QString text = ShowHints ? HintText(cell) : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(he->globalPos(), text, this, CellRect(cell));
        return true;
    }
    return QWidget::event(e);
}

void TPalColorButtonPalette::OtherClick()
{
    // QColorDialog's custom colours belong to the whole process: lend ours
    // for this dialog and give the old ones back afterwards.
    QColor saved[16];
    for (int i = 0; i < 16; ++i) {
        saved[i] = QColorDialog::customColor(i);
        // Slot i maps to column i % 8 + 1 and row i / 8 + 1: slots 0 to 7 form row 1 and 8 to 15
        // row 2, so slot 9 is (2, 2).
        QColorDialog::setCustomColor(i, ToQColor(CustomColors.Color(i % 8 + 1, i / 8 + 1)));
    }
    m_dialogOpen = true;
    std::optional<QColor> c;
    try {
        // On an exception the flag is cleared and the process-wide colours restored before
        // rethrowing.
        c = prompter().ColorDialog(this, ToQColor(OtherColor));
    } catch (...) {
        m_dialogOpen = false;
        for (int i = 0; i < 16; ++i)
            QColorDialog::setCustomColor(i, saved[i]);
        throw;
    }
    m_dialogOpen = false;
    // The custom colours are taken back only when a colour was accepted; a cancel keeps the
    // popup's old ones.
    if (c && c->isValid()) {
        OtherColor = FromQColor(*c);
        for (int i = 0; i < 16; ++i) {
            const QColor cc = QColorDialog::customColor(i);
            CustomColors.SetColor(i % 8 + 1, i / 8 + 1, cc.isValid() ? FromQColor(cc) : clWhite);
        }
    }
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, saved[i]);
    // An accepted colour is reported as the other colour and closes the popup; a cancel leaves it
    // open and gives it back activation.
    if (c && c->isValid()) {
        if (OnColorChosen)
            OnColorChosen(this, true, OtherColor);
        close();
    } else if (isVisible()) {
        activateWindow();
    }
}

void TPalColorButtonPalette::closeEvent(QCloseEvent *e)
{
    if (m_dialogOpen) {
        // Ignoring the close while the dialog runs keeps the popup alive under its dialog;
        // OnOtherClick closes it afterwards.
        e->ignore();
        return;
    }
    // m_closedOnce keeps the destructor from running OnClosed a second time.
    if (!m_closedOnce && OnClosed) {
        m_closedOnce = true;
        OnClosed(this);
    }
    QWidget::closeEvent(e);
}

} // namespace bsv
