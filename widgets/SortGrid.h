#pragma once
// TSortGrid: a string grid whose rows are sorted by a click on a column
// header (left button ascending, right button descending), stably, with the
// comparison chosen from the column's content; the last sort can be undone.
// Cells can be formatted through OnGetCellFormat and validated through
// OnCellValidate; rows and columns can be inserted, deleted, moved and
// exchanged; the grid loads and saves plain separated text.
//
// Row 0 is the fixed (title) row when FixedRows is 1: it is shown as the
// table's header. Fixed columns are the first FixedCols columns, drawn in the
// button face colour and never selected.
#include "base/Color.h"
#include "widgets/UiTypes.h"
#include <QFont>
#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bsv {

class TSortGridModel;

enum class TVertAlignment { taTopJustify, taBottomJustify, taMiddle };
enum class TCellBevelStyle { cbNone, cbRaised, cbLowered };

// The grid's options that this grid looks at.
enum TGridOption : unsigned {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goRowSelect = 1u << 5,
    goEditing = 1u << 6,
    goAlwaysShowEditor = 1u << 7,
    goColSizing = 1u << 8,
};
using TGridOptions = unsigned;

enum TGridDrawStateFlag : unsigned { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = unsigned;

// Sort styles.
enum : unsigned char {
    ssAutomatic = 0,
    ssAlphabetic = 1,
    ssNumeric = 2,
    ssDateTime = 3,
    ssTime = 4,
    ssMonthYear = 5,
    ssCustom = 6,
};

struct TSortOptions {
    unsigned char SortStyle = ssAutomatic;
    unsigned char SortDirection = 0; // 0 ascending, 1 descending
    bool SortCaseSensitive = false;
    std::function<int(const QString &, const QString &)> SortCompare; // style 6
};

struct TFormatOptions {
    TColor Brush = clWindow;     // the cell's background
    QFont Font;                  // the cell's font
    TColor FontColor = clWindowText;
    TAlignment AlignmentHorz = TAlignment::taLeftJustify;
    TVertAlignment AlignmentVert = TVertAlignment::taTopJustify;
    TCellBevelStyle Bevel = TCellBevelStyle::cbNone;
    TColor HighlightColor = clWindow;
    TColor ShadowColor = clWindow;
    bool HideText = false;
};

// One sort entry: the cell text and the row it came from.
struct TSortEntry {
    QString Text;
    int Row;
};

// Merge sort, stable, safe with any comparison (also one that is not a
// strict weak order): it only ever reads inside the range.
void StableMergeSort(std::vector<TSortEntry> &v, const std::function<int(const TSortEntry &, const TSortEntry &)> &cmp);

// The number and month/year styles read text with StrToFloatLoose and
// MatchMask (base/StrMatch.h).
// Month/year comparison ("MM/YY" or "MM/YYYY"): years first (two-digit years
// expanded by the century window), then months; a text that cannot be read
// makes the pair equal.
int CompareMonthYear(const QString &a, const QString &b);

class TSortGrid : public QTableView {
    Q_OBJECT
public:
    explicit TSortGrid(QWidget *parent = nullptr);
    ~TSortGrid() override;

    // --- the string grid
    int ColCount() const;
    void SetColCount(int n);
    int RowCount() const;
    void SetRowCount(int n);
    int FixedCols() const { return m_fixedCols; }
    void SetFixedCols(int n);
    int FixedRows() const { return m_fixedRows; }
    void SetFixedRows(int n); // 0 or 1
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString &s);
    QVariant Objects(int col, int row) const;
    void SetObjects(int col, int row, const QVariant &v);
    QStringList Rows(int row) const; // a whole row
    int Col() const;
    int Row() const;
    TGridOptions Options() const { return m_options; }
    void SetOptions(TGridOptions o);
    int ColWidths(int col) const;
    void SetColWidths(int col, int w);
    bool EditorMode() const;
    bool DefaultDrawing = true;

    // --- published properties
    bool CaseSensitive = false;
    TAlignment AlignmentHorz() const { return m_alignH; }
    void SetAlignmentHorz(TAlignment a);
    TVertAlignment AlignmentVert() const { return m_alignV; }
    void SetAlignmentVert(TVertAlignment a);
    bool ClickSorting = true;
    TCellBevelStyle BevelStyle() const { return m_bevel; }
    void SetBevelStyle(TCellBevelStyle b);
    bool ProportionalScrollBars() const { return m_proportional; }
    void SetProportionalScrollBars(bool v);
    bool ExtendedKeys = false;

    // --- events
    std::function<void(TSortGrid *, int col, int row, TGridDrawState, TFormatOptions &)> OnGetCellFormat;
    std::function<void(TSortGrid *, int col, int row, TSortOptions &)> OnClickSort;
    std::function<void(TSortGrid *, int index)> OnRowInsert, OnRowDelete, OnColumnInsert, OnColumnDelete;
    std::function<void(TSortGrid *)> OnColumnWidthsChanged, OnRowHeightsChanged;
    std::function<void(TSortGrid *, int oldColCount, int oldRowCount)> OnSizeChanged;
    std::function<void(TSortGrid *, int col, TSortOptions &)> OnBeginSort;
    std::function<void(TSortGrid *, int col)> OnEndSort;
    std::function<void(TSortGrid *, int col, int row, QString &value, bool &valid)> OnCellValidate;

    // --- operations
    void SortColumn(int col, TSortOptions options);
    void SortByColumn(int col, const TSortOptions &options);
    unsigned char DetectSortStyle(int col) const;
    bool CanUndoSort();
    void UndoSort();
    void MoveToCell(int col, int row);
    void ClearCells();
    void InsertRow(int row);
    void InsertColumn(int col);
    void DeleteRow(int row);
    void DeleteColumn(int col);
    void MoveRow(int from, int to);
    void MoveColumn(int from, int to);
    void ExchangeRows(int a, int b);
    void ExchangeColumns(int a, int b);
    void AutoSizeColumn(int col);
    void AutoSizeColumns(bool includeFixed, int extra);
    bool FindCell(const QString &text, int &col, int &row) const;
    // One row per line, the fields split at every separator (empty ones
    // kept); as many columns as the widest line. A file whose rows times that
    // width pass MaxFileCells is refused with Error ("File <name> is too large
    // for the grid: <r> rows x <c> columns (at most 1000000 cells)") and the
    // grid stays as it was; rows keep only the fields their lines hold.
    static constexpr std::int64_t MaxFileCells = 1000000;
    void LoadFromFile(const QString &fileName, QChar separator);
    // The same from the file's bytes; fileName only names it in the message.
    void LoadFromBytes(std::string_view bytes, QChar separator, const QString &fileName);
    // One line per row (LF ends), fixed rows and columns included; CR and
    // LF inside cells are written as blanks (left out when the blank is the
    // separator), as WithoutLineBreaks gives them.
    void SaveToFile(const QString &fileName, QChar separator) const;
    // The bytes SaveToFile writes.
    std::string SaveToBytes(QChar separator) const;
    static QString WithoutLineBreaks(QString cell, QChar separator);

    // State for the windows and tests.
    int SortedColumn() const { return m_sortedCol; }
    int SortedDirection() const { return m_sortedDir; }
    bool Sorting() const { return m_sorting; }
    bool Modified() const { return m_modified; }
    // The format a cell is drawn with (defaults, then OnGetCellFormat).
    TFormatOptions CellFormat(int col, int row, TGridDrawState state);
    TGridDrawState CellState(int col, int row) const;
    // Draws one cell as the grid paints it.
    void DrawCell(QPainter &p, int col, int row, const QRect &rect, TGridDrawState state);
    // The header press that a click on a title runs (also used by tests).
    void HeaderClicked(int col, Qt::MouseButton button, Qt::KeyboardModifiers mods);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    friend class TSortGridModel;
    friend class TSortGridDelegate;
    void rememberCell();
    void validateCell();
    void cellEdited(int col, int row);
    void updateHeader();
    void discardEntries() { m_entries.clear(); }
    template <class F> void withEditorOff(F f);

    TSortGridModel *m_model;
    int m_fixedCols = 1, m_fixedRows = 1;
    TGridOptions m_options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    TAlignment m_alignH = TAlignment::taLeftJustify;
    TVertAlignment m_alignV = TVertAlignment::taTopJustify;
    TCellBevelStyle m_bevel = TCellBevelStyle::cbNone;
    bool m_proportional = true;
    std::vector<TSortEntry> m_entries;
    int m_sortedCol = -1, m_sortedDir = 0;
    bool m_sorting = false;
    // Cell validation.
    int m_vCol = -1, m_vRow = -1;
    QString m_vText;
    bool m_vModified = false, m_modified = false, m_inside = false;
    // Header press.
    bool m_headerSizing = false;
};

} // namespace bsv
