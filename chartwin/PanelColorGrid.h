#pragma once
// A grid of the 16 standard colours; a left click picks the foreground
// colour (the editor panel's route colour).
#include "base/Color.h"
#include <QWidget>
#include <functional>

namespace bsv {

class TPanelColorGrid : public QWidget {
    Q_OBJECT
public:
    // Columns x Rows must be 16 (8 x 2, 16 x 1, ...).
    TPanelColorGrid(int Columns, int Rows, QWidget *parent = nullptr);
    TColor ForegroundColor() const { return m_fore; }
    void SetForegroundColor(TColor c);
    // The colour of a cell index 0..15.
    static TColor GridColor(int Index);
    // The centre of the cell that shows c (tests click there); (-1, -1) when none does.
    QPoint CellCenter(TColor c) const;
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    QRect CellRect(int Index) const;
    int m_cols, m_rows;
    TColor m_fore = clBlack;
};

} // namespace bsv
