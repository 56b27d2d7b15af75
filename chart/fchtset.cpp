/*
 * Provides a 16-colour grid widget and the chart colours dialog built on it. The grid paints one
 * cell per colour, frames the foreground cell in the colour's complement, and emits Change when a
 * left click picks a cell. In the dialog, choosing an item in the list shows that item's current
 * colour in the grid with the Change connection removed. A Change from the grid writes the picked
 * colour into the chart item selected in the list at once. Execute binds the chart and syncs the
 * grid before running the dialog.
 */
#include "chart/fchtset.h"
#include "chart/ChartDialogs.h"
#include "chart/Dcarta.h"
#include "widgets/Command.h"
#include "widgets/QtColor.h"
#include "widgets/UiUtils.h"
#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace bsv {

// Array order fixes the layout: colour i goes to column i % columns and row i / columns.
const TColor TColorGrid::Colors[16] = {clBlack, clMaroon, clGreen,   clOlive, clNavy,   clPurple,
                                       clTeal,  clGray,   clSilver,  clRed,   clLime,   clYellow,
                                       clBlue,  clFuchsia, clAqua,   clWhite};

TColorGrid::TColorGrid(int columns, int rows, int cellSize, QWidget *parent)
    : QWidget(parent), m_cols(columns), m_rows(rows), m_cell(cellSize)
{
    setFixedSize(sizeHint());
}

void TColorGrid::SetForegroundIndex(int Index)
{
    // Any index outside 0..15 clears the selection.
    m_fore = Index >= 0 && Index < 16 ? Index : -1;
    update();
}

int TColorGrid::IndexOf(TColor c)
{
    for (int i = 0; i < 16; ++i)
        if (Colors[i] == c)
            return i;
    return -1;
}

QRect TColorGrid::CellRect(int Index) const
{
    // For example, with 4 columns and 22-pixel cells, index 6 is column 2, row 1, giving (44, 22,
    // 22, 22).
    return QRect((Index % m_cols) * m_cell, (Index / m_cols) * m_cell, m_cell, m_cell);
}

QPoint TColorGrid::CellCenter(TColor c) const
{
    const int i = IndexOf(c);
    return i < 0 ? QPoint(-1, -1) : CellRect(i).center();
}

void TColorGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    for (int i = 0; i < 16; ++i) {
        const QRect r = CellRect(i);
        // The fill skips the top-left edge, which the grey frame takes; the frame reaches one
        // pixel past the cell, which the extra pixel in sizeHint makes room for.
        p.fillRect(r.adjusted(1, 1, 0, 0), ToQColor(Colors[i]));
        p.setPen(Qt::gray);
        p.drawRect(r);
    }
    if (m_fore >= 0) {
        // "FG" mark: a frame in the colour's complement.
        const QRect r = CellRect(m_fore).adjusted(2, 2, -2, -2);
        const QColor c = ToQColor(Colors[m_fore]);
        // Each channel is inverted: red (255, 0, 0) gets a cyan (0, 255, 255) frame.
        p.setPen(QPen(QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()), 2));
        p.drawRect(r);
    }
}

void TColorGrid::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint p = e->position().toPoint();
    // Clicking the cell that is already selected still emits Change; clicks on the outer edge
    // pixel hit no cell.
    for (int i = 0; i < 16; ++i)
        if (CellRect(i).contains(p)) {
            m_fore = i;
            update();
            emit Change();
            return;
        }
}

TFormEditaLogCarta::TFormEditaLogCarta(QWidget *parent) : QDialog(parent)
{
    setWindowTitle("Edit chart colors");
    LBSelItem = new QListWidget(this);
    LBSelItem->setObjectName("LBSelItem");
    LBSelItem->addItems({"Sea color", "Default land color", "Default shore color", "Grid color"});
    ColorGrid = new TColorGrid(this);
    ColorGrid->setObjectName("ColorGrid");
    auto *close = new QPushButton("Close", this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto *row = new QHBoxLayout;
    row->addWidget(LBSelItem, 1);
    row->addWidget(ColorGrid);
    auto *top = new QVBoxLayout(this);
    top->addLayout(row);
    top->addWidget(close, 0, Qt::AlignRight);

    LBSelItem->setCurrentRow(0);
    // Both signals lead to ItemClick, so clicking the row that is already current also resyncs the
    // grid.
    connect(LBSelItem, &QListWidget::currentRowChanged, this, [this] { runCommand(this, [this] { ItemClick(); }); });
    connect(LBSelItem, &QListWidget::itemClicked, this, [this] { runCommand(this, [this] { ItemClick(); }); });
    m_gridChange = connect(ColorGrid, &TColorGrid::Change, this, [this] { runCommand(this, [this] { ColorSelect(); }); });
    CentreOnScreen(this);
}

TColor TFormEditaLogCarta::CurrentColor() const
{
    switch (LBSelItem->currentRow()) {
    case 0: return m_chart->SeaColor();
    case 1: return m_chart->DefaultLandColor();
    case 2: return m_chart->DefaultShoreColor();
    case 3: return m_chart->GridColor();
    // -1 when no row is current.
    default: return -1;
    }
}

void TFormEditaLogCarta::ItemClick()
{
    if (!m_chart)
        return;
    // Showing the item's colour must not apply it: no change signal meanwhile.
    disconnect(m_gridChange);
    const int cell = TColorGrid::IndexOf(CurrentColor());
    // A colour outside the 16 leaves the grid's previous mark, so the grid can then show a
    // different colour from the item's.
    if (cell >= 0)
        ColorGrid->SetForegroundIndex(cell);
    // Reconnected only after the grid has been updated, so SetForegroundIndex never applies a
    // colour.
    m_gridChange = connect(ColorGrid, &TColorGrid::Change, this, [this] { runCommand(this, [this] { ColorSelect(); }); });
}

void TFormEditaLogCarta::ColorSelect()
{
    // Nothing is applied without a chart or without a selected cell.
    if (!m_chart || ColorGrid->ForegroundIndex() < 0)
        return;
    const TColor c = ColorGrid->ForegroundColor();
    switch (LBSelItem->currentRow()) {
    case 0: m_chart->SetSeaColor(c); break;
    case 1: m_chart->SetDefaultLandColor(c); break;
    case 2: m_chart->SetDefaultShoreColor(c); break;
    case 3: m_chart->SetGridColor(c); break;
    default: break;
    }
}

void TFormEditaLogCarta::Execute(TLogCarta *Chart)
{
    m_chart = Chart;
    // Syncs the grid to the current row before the dialog shows; with a null Chart, ItemClick
    // returns and the grid is left as it was.
    ItemClick();
    RunChartDialog(*this);
}

} // namespace bsv
