#pragma once
// The chart colours dialog: sea, land, shore and grid colours of a chart
// view, each applied the moment a colour is chosen.
#include "base/Color.h"
#include <QDialog>
#include <QWidget>

class QListWidget;

namespace bsv {

class TLogCarta;

// A grid of the 16 basic colours (4 x 4 in the colours dialog, 8 x 2 and
// 16 x 1 in the route editors) with a foreground selection.
class TColorGrid : public QWidget {
    Q_OBJECT
public:
    explicit TColorGrid(QWidget *parent = nullptr) : TColorGrid(4, 4, CellSize, parent) {}
    // Columns x Rows must be 16.
    TColorGrid(int columns, int rows, int cellSize, QWidget *parent = nullptr);

    static const TColor Colors[16];
    static constexpr int CellSize = 22;

    int ForegroundIndex() const { return m_fore; }
    // Selects the cell (-1: none) without signalling.
    void SetForegroundIndex(int Index);
    void SetForegroundColor(TColor c) { SetForegroundIndex(IndexOf(c)); }
    TColor ForegroundColor() const { return m_fore >= 0 ? Colors[m_fore] : TColor(-1); }
    // The cell of a colour, -1 when it is not one of the 16.
    static int IndexOf(TColor c);
    QRect CellRect(int Index) const;
    // The centre of the cell showing c; (-1, -1) when none does.
    QPoint CellCenter(TColor c) const;
    QSize sizeHint() const override { return {m_cols * m_cell + 1, m_rows * m_cell + 1}; }

signals:
    // A click picked a cell.
    void Change();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    int m_cols, m_rows, m_cell;
    int m_fore = -1;
};

class TFormEditaLogCarta : public QDialog {
    Q_OBJECT
public:
    explicit TFormEditaLogCarta(QWidget *parent = nullptr);

    QListWidget *LBSelItem;
    TColorGrid *ColorGrid;

    // Shows the dialog for the view; every choice is applied at once.
    void Execute(TLogCarta *Chart);
    // Binds the dialog to a view without showing it (Execute does this first).
    void SetChart(TLogCarta *Chart) { m_chart = Chart; }

private:
    void ItemClick();
    void ColorSelect();
    TColor CurrentColor() const;

    TLogCarta *m_chart = nullptr;
    QMetaObject::Connection m_gridChange;
};

} // namespace bsv
