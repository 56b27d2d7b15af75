/*
 * Paints the 16 palette colours as equal cells laid out row by row across the widget, and a left
 * click on a cell makes its colour the foreground. The foreground cell gets a two-line frame, and
 * OnClick runs after each pick. Cell geometry is worked out from the current widget size on every
 * paint, click and CellCenter call, so the grid follows any resize.
 */
#include "chartwin/PanelColorGrid.h"

#include "widgets/QtColor.h"
#include <QMouseEvent>
#include <QPainter>

namespace bsv {

namespace {
// The old 16-colour palette, in its usual order.
constexpr TColor Palette[16] = {clBlack, clMaroon, clGreen, clOlive, clNavy,   clPurple, clTeal, clGray,
                                clSilver, clRed,   clLime,  clYellow, clBlue, clFuchsia, clAqua, clWhite};
} // namespace

TPanelColorGrid::TPanelColorGrid(int Columns, int Rows, QWidget *parent) : QWidget(parent), m_cols(Columns), m_rows(Rows)
{
    // Each cell gets at least 8 pixels each way: an 8 x 2 grid asks for 64 x 16.
    setMinimumSize(m_cols * 8, m_rows * 8);
}

// The mask keeps any index inside the palette: 17 gives 1 (maroon), and -1 gives 15 (white).
TColor TPanelColorGrid::GridColor(int Index) { return Palette[Index & 15]; }

void TPanelColorGrid::SetForegroundColor(TColor c)
{
    // Repaints only on a real change of colour.
    if (c != m_fore) {
        m_fore = c;
        update();
    }
}

QRect TPanelColorGrid::CellRect(int Index) const
{
    // Integer division leaves spare pixels unused at the right and bottom: 130 pixels over 16
    // columns gives 8-pixel cells covering 128. Cells run row-major, so with 8 columns index 10 is
    // column 2 of row 1.
    const int w = width() / m_cols, h = height() / m_rows;
    return QRect((Index % m_cols) * w, (Index / m_cols) * h, w, h);
}

QPoint TPanelColorGrid::CellCenter(TColor c) const
{
    for (int i = 0; i < 16; ++i)
        if (Palette[i] == c)
            return CellRect(i).center();
    return QPoint(-1, -1);
}

void TPanelColorGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Cells past index 15 are never drawn. With fewer than 16 cells, the later colours are left
    // out.
    for (int i = 0; i < m_cols * m_rows && i < 16; ++i) {
        const QRect r = CellRect(i);
        p.fillRect(r, ToQColor(Palette[i]));
        if (Palette[i] == m_fore) {
            // A white outer and a black inner rectangle, so the frame shows on light and dark
            // cells alike.
            p.setPen(Qt::white);
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(Qt::black);
            p.drawRect(r.adjusted(1, 1, -2, -2));
        }
    }
}

void TPanelColorGrid::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // A click in the unused strip at the right or bottom hits no cell and does nothing.
    for (int i = 0; i < m_cols * m_rows && i < 16; ++i)
        if (CellRect(i).contains(e->position().toPoint())) {
            // The colour is set before OnClick, so the handler reads the new one. OnClick also
            // runs when the cell picked is already the foreground.
            SetForegroundColor(Palette[i]);
            if (OnClick)
                OnClick();
            return;
        }
}

} // namespace bsv
