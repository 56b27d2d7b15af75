#pragma once
// The helpers of the colour button: TColorArrayClass, a two-dimensional
// array of colours (1-based X and Y) that streams itself, and
// TPalColorButtonPalette, the small drop-down with 4 x 5 swatches, an
// "other" swatch and a button that opens the colour dialog.
#include "base/Color.h"
#include "base/Errors.h"
#include <QPoint>
#include <QWidget>
#include <functional>
#include <vector>

class QPushButton;

namespace bsv {

class EColorArrayIndexError : public Error {
public:
    EColorArrayIndexError() : Error("Array index out of bounds") {}
};

class TColorArrayClass {
public:
    TColorArrayClass(int xSize = 0, int ySize = 0);
    int XSize() const { return m_x; }
    int YSize() const { return m_y; }
    // Changing a size reallocates the block; the contents are not kept.
    void SetXSize(int v);
    void SetYSize(int v);
    int Count() const { return m_x * m_y; }
    TColor Color(int x, int y) const;
    void SetColor(int x, int y, TColor c);
    TColor ColorByIndex(int i) const; // linear, 1-based: X + (Y - 1) * XSize
    void Assign(const TColorArrayClass &other);
    // The same object, or the same sizes and colours; nullptr is never equal.
    bool IsEqual(const TColorArrayClass *other) const;

    // The three streamed properties: "XSize", "YSize" and "Colors" (X outer, Y inner).
    struct Stream {
        int XSize = 0, YSize = 0;
        std::vector<TColor> Colors;
    };
    Stream Write() const;
    void Read(const Stream &s);

private:
    int linear(int x, int y) const;
    int m_x = 0, m_y = 0;
    std::vector<TColor> m_colors;
};

// The palette's default colours (4 x 5) by column X and row Y.
void SetDefaultPaletteColors(TColorArrayClass &a);

class TPalColorButtonPalette : public QWidget {
    Q_OBJECT
public:
    explicit TPalColorButtonPalette(QWidget *owner = nullptr);
    ~TPalColorButtonPalette() override;

    TColorArrayClass PaletteColors{4, 5};
    TColorArrayClass CustomColors{8, 2};
    TColor OtherColor = clBtnFace;
    bool ShowHints = true;
    bool ClosedByKey() const { return m_closedByKey; }
    bool DialogOpen() const { return m_dialogOpen; }
    QPoint SelectedCell() const { return m_sel; }
    QPushButton *OtherButton() const { return m_otherBtn; }

    // Callbacks set by the button.
    std::function<void(TPalColorButtonPalette *, bool isOther, TColor)> OnColorChosen;
    std::function<void(TPalColorButtonPalette *)> OnClosed;
    // May change a swatch's hint text; an empty text shows no hint.
    std::function<void(TColor color, int x, int y, QString &hint)> OnGetColorHintText;

    // Selects the first cell (X outer, Y inner) of that colour; a colour not
    // in the palette becomes the other colour and the other swatch is selected.
    void SelectColor(TColor c);
    // Cell under a point: (X, Y) in 1..4 x 1..5, (0, 0) for the other swatch, else (-1, -1).
    QPoint CellAt(const QPoint &pt) const;
    QRect CellRect(const QPoint &cell) const;
    // The hint text of a cell (empty: none).
    QString HintText(const QPoint &cell) const;
    // The Other button's action: the colour dialog through the Prompter.
    void OtherClick();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool event(QEvent *e) override;

private:
    TColor cellColor(const QPoint &cell) const;
    void drawSwatch(QPainter &p, const QPoint &cell, bool selected);
    void select(const QPoint &cell);
    void choose(const QPoint &cell);
    QPushButton *m_otherBtn;
    QPoint m_sel{-1, -1};
    int m_column = 1; // the column of the last grid cell selected: Up/Down through the other swatch keep it
    bool m_dialogOpen = false, m_closedByKey = false, m_closedOnce = false;
};

} // namespace bsv
