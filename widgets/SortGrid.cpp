/*
 * Implements TSortGrid, a table view over a sparse row store that has at most one fixed header row
 * and any number of fixed columns. It adds sorting that can be undone, loading and saving of
 * separated text files, and a validation of a cell's text when the user leaves it. TSortGridModel
 * holds every row, the fixed row included. It hides that row from Qt by offsetting model rows by
 * m_fixedRows, and the header shows row 0 instead. Structural changes go through the model's
 * reset, so views re-read everything and rows are trimmed to the column count. A sort records in
 * m_entries where each row came from, and UndoSort replays that record while the data row count is
 * unchanged.
 */
#include "widgets/SortGrid.h"
#include "base/StrMatch.h"
#include "base/AtomicSave.h"
#include "base/Errors.h"
#include "base/FormatSettings.h"
#include "base/NumText.h"
#include "base/TextCodec.h"
#include "widgets/Command.h"
#include "widgets/DateUtil.h"
#include "widgets/QtColor.h"
#include "widgets/UiDraw.h"
#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <optional>

namespace bsv {

// ---------------------------------------------------------------- sorting helpers

void StableMergeSort(std::vector<TSortEntry> &v, const std::function<int(const TSortEntry &, const TSortEntry &)> &cmp)
{
    // cmp is a three-way comparison: a negative result means its first argument goes first. Fewer
    // than two entries are left as they are.
    const size_t n = v.size();
    if (n < 2)
        return;
    // buf is the second half of a ping-pong: each pass reads one vector and writes the other.
    std::vector<TSortEntry> buf(n);
    // Bottom-up: runs of width w are merged pairwise; a later element goes
    // first only when it compares strictly smaller, so equal ones keep their order.
    std::vector<TSortEntry> *src = &v, *dst = &buf;
    // Each pass doubles the run width, so five entries take passes of width 1, 2 and 4.
    for (size_t w = 1; w < n; w *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * w) {
            // mid and hi are clipped at n, so the last run may be short or have no partner. For
            // example, n = 5, w = 2, lo = 4 gives mid = hi = 5, and entry 4 is copied across
            // unchanged. Every slot of dst is written in each pass.
            const size_t mid = std::min(lo + w, n), hi = std::min(lo + 2 * w, n);
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                (*dst)[k++] = std::move(cmp((*src)[j], (*src)[i]) < 0 ? (*src)[j++] : (*src)[i++]);
            while (i < mid)
                (*dst)[k++] = std::move((*src)[i++]);
            while (j < hi)
                (*dst)[k++] = std::move((*src)[j++]);
        }
        // The next pass reads what this pass wrote.
        std::swap(src, dst);
    }
    // After an odd number of passes the result lies in buf, so it is moved back into v.
    if (src != &v)
        v = std::move(*src);
}

namespace {
// Month and year of a month/year text: the integer before the first "/" and
// the year after it, four digits as they stand, else the integer of the at
// most two characters there, expanded; nothing when it cannot be read.
std::optional<std::pair<int, int>> MonthYear(const QString &s)
{
    const int slash = s.indexOf('/');
    if (slash < 0)
        return std::nullopt;
    const auto m = TryStrToInt(s.left(slash).toStdString());
    if (!m)
        return std::nullopt;
    // isDigit alone would also accept digits of other scripts; the < 128 test keeps only ASCII 0
    // to 9.
    int digits = 0;
    while (slash + 1 + digits < s.size() && s.at(slash + 1 + digits).isDigit() &&
           s.at(slash + 1 + digits).unicode() < 128)
        ++digits;
    // "3/2024x" has four digits and gives (3, 2024). "3/12345" has five digits, so only its first
    // two, "12", are read as a two-digit year.
    if (digits == 4)
        return std::make_pair(*m, s.mid(slash + 1, 4).toInt());
    // At most two characters are read, so "3/24" gives 24, which ExpandTwoDigitYearNow turns into
    // a full year.
    const auto y = TryStrToInt(s.mid(slash + 1, 2).toStdString());
    if (!y)
        return std::nullopt;
    return std::make_pair(*m, ExpandTwoDigitYearNow(*y));
}

// Turns a difference of doubles into -1, 0 or 1 for the comparators.
int Sign(double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

// Upper-cases only a to z; every other character, accented letters included, stays as it is.
// Case-insensitive sorting therefore folds ASCII letters alone.
QString UpperAsciiQ(const QString &s)
{
    QString out = s;
    for (auto &c : out)
        if (c >= 'a' && c <= 'z')
            c = QChar(c.unicode() - 32);
    return out;
}
} // namespace

// Compares the year first and the month only on equal years, so "12/2023" sorts before "1/2024".
// If either text cannot be read, the two compare equal.
int CompareMonthYear(const QString &a, const QString &b)
{
    const auto x = MonthYear(a), y = MonthYear(b);
    if (!x || !y)
        return 0;
    if (x->second != y->second)
        return x->second < y->second ? -1 : 1;
    return Sign(double(x->first) - double(y->first));
}

// ---------------------------------------------------------------- model

// A row holds only the cells up to its last one that was ever given a value;
// the cells beyond read as empty. So a file of a few long lines among many
// short ones costs what it holds, not rows x columns.
struct GridRow {
    // Texts of the stored cells; every cell past the end reads as empty.
    std::vector<QString> cells;
    // Objects attached to cells. This list can be shorter or longer than cells, since a loaded row
    // fills cells only.
    std::vector<QVariant> objects;
    // Room for column c in both lists.
    void reach(int c)
    {
        // Each list grows on its own, because their lengths may differ.
        if (int(cells.size()) <= c)
            cells.resize(size_t(c) + 1);
        if (int(objects.size()) <= c)
            objects.resize(size_t(c) + 1);
    }
    // Nothing beyond the grid's columns.
    void cut(int cols)
    {
        // Called by the model's reset after every structural change, so no row holds cells beyond
        // the column count.
        if (int(cells.size()) > cols)
            cells.resize(size_t(cols));
        if (int(objects.size()) > cols)
            objects.resize(size_t(cols));
    }
};

// Qt sees only the data rows: model row i is rows[i + m_fixedRows]. The fixed row appears only as
// horizontal header text.
class TSortGridModel : public QAbstractTableModel {
public:
    TSortGridModel(TSortGrid *g) : QAbstractTableModel(g), grid(g) {}
    TSortGrid *grid;
    std::vector<GridRow> rows; // fixed rows included
    // Starts with 5 columns, matching the 5 rows the grid's constructor creates.
    int cols = 5;

    int rowCount(const QModelIndex &p = QModelIndex()) const override
    {
        // Clamped at zero, so a store shorter than the fixed rows never reports a negative row
        // count.
        return p.isValid() ? 0 : std::max(0, int(rows.size()) - grid->m_fixedRows);
    }
    int columnCount(const QModelIndex &p = QModelIndex()) const override { return p.isValid() ? 0 : cols; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        // Both roles give the cell text, so an editor opens holding what the cell shows.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return cell(i.column(), i.row() + grid->m_fixedRows);
        return QVariant();
    }
    bool setData(const QModelIndex &i, const QVariant &v, int role) override
    {
        // Only a real change is stored and passed to cellEdited. Opening and closing an editor
        // without typing therefore leaves m_modified alone. The result is true in both cases,
        // accepting the edit.
        if (role != Qt::EditRole)
            return false;
        const int r = i.row() + grid->m_fixedRows;
        if (cell(i.column(), r) != v.toString()) {
            setCell(i.column(), r, v.toString());
            grid->cellEdited(i.column(), r);
        }
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex &i) const override
    {
        // Fixed columns are enabled but can be neither selected nor edited. Other cells are
        // editable only while goEditing is set.
        if (i.column() < grid->m_fixedCols)
            return Qt::ItemIsEnabled;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (grid->m_options & goEditing)
            f |= Qt::ItemIsEditable;
        return f;
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        // The header text is row 0 of the store, and only while a fixed row exists.
        if (o == Qt::Horizontal && role == Qt::DisplayRole && grid->m_fixedRows > 0)
            return cell(s, 0);
        return QVariant();
    }
    QString cell(int c, int r) const
    {
        // Out-of-range indices and cells past a row's stored end both give an empty string, which
        // is what lets short rows read as full width.
        if (r < 0 || r >= int(rows.size()) || c < 0 || c >= int(rows[size_t(r)].cells.size()))
            return QString();
        return rows[size_t(r)].cells[size_t(c)];
    }
    void setCell(int c, int r, const QString &s)
    {
        // r must be a stored row. SetCells checks this, and setData gets r from a model index.
        GridRow &row = rows[size_t(r)];
        // Writing an empty text past the stored cells changes nothing, so clearing a cell never
        // grows a row.
        if (c >= int(row.cells.size()) && s.isEmpty())
            return; // already empty
        row.reach(c);
        row.cells[size_t(c)] = s;
    }
    // f runs between the begin and the end of a model reset, so views drop their indices and
    // re-read everything. Afterwards every row is cut to cols, which drops cells left beyond a
    // lowered column count.
    void reset(const std::function<void()> &f)
    {
        beginResetModel();
        f();
        for (auto &row : rows)
            row.cut(cols);
        endResetModel();
    }
    void changed(int c, int r)
    {
        // A change to the fixed row is reported as a header change; any other change is reported
        // as a data change at model row r - m_fixedRows.
        if (r < grid->m_fixedRows)
            emit headerDataChanged(Qt::Horizontal, c, c);
        else
            emit dataChanged(index(r - grid->m_fixedRows, c), index(r - grid->m_fixedRows, c));
    }
};

class TSortGridDelegate : public QStyledItemDelegate {
public:
    TSortGridDelegate(TSortGrid *g) : QStyledItemDelegate(g), grid(g) {}
    TSortGrid *grid;
    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &i) const override
    {
        const int col = i.column(), row = i.row() + grid->m_fixedRows;
        // With DefaultDrawing off, Qt's standard painting is used. Otherwise DrawCell paints the
        // cell, so CellFormat and OnGetCellFormat apply.
        if (!grid->DefaultDrawing) {
            QStyledItemDelegate::paint(p, opt, i);
            return;
        }
        grid->DrawCell(*p, col, row, opt.rect, grid->CellState(col, row));
    }
};

// ---------------------------------------------------------------- grid

TSortGrid::TSortGrid(QWidget *parent) : QTableView(parent), m_model(new TSortGridModel(this))
{
    setModel(m_model);
    setItemDelegate(new TSortGridDelegate(this));
    verticalHeader()->hide();
    // A row is as high as the font plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultSectionSize(64);
    horizontalHeader()->setMinimumSectionSize(1); // widths are the grid's own (AutoSizeColumn)
    // The filter on the header viewport tells a press on a section edge from a click that sorts
    // (see eventFilter).
    horizontalHeader()->viewport()->installEventFilter(this);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // The grid starts with 5 rows and the model's 5 columns.
    m_model->reset([this] { m_model->rows.resize(5); });
    // Any width change the header reports reaches OnColumnWidthsChanged inside runCommand.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (OnColumnWidthsChanged)
            runCommand(this, [this] { OnColumnWidthsChanged(this); });
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (OnRowHeightsChanged)
            runCommand(this, [this] { OnRowHeightsChanged(this); });
    });
}

TSortGrid::~TSortGrid() = default;

int TSortGrid::ColCount() const { return m_model->cols; }
int TSortGrid::RowCount() const { return int(m_model->rows.size()); }

void TSortGrid::SetColCount(int n)
{
    // There is always at least one column, so n = 0 gives 1.
    n = std::max(1, n);
    const int oldC = ColCount(), oldR = RowCount();
    if (n == oldC)
        return;
    m_model->reset([&] { m_model->cols = n; });
    // The fixed columns are cut so that one scrollable column remains. OnSizeChanged gets the old
    // sizes, and the new ones can be read from the grid.
    if (m_fixedCols >= n)
        m_fixedCols = n - 1;
    if (OnSizeChanged)
        OnSizeChanged(this, oldC, oldR);
}

void TSortGrid::SetRowCount(int n)
{
    // At least one row stays below the fixed rows, so with a fixed row the count never drops below
    // 2.
    n = std::max(m_fixedRows + 1, n);
    const int oldC = ColCount(), oldR = RowCount();
    if (n == oldR)
        return;
    // Added rows start with no stored cells, so they read as empty.
    m_model->reset([&] { m_model->rows.resize(size_t(n)); });
    if (OnSizeChanged)
        OnSizeChanged(this, oldC, oldR);
}

void TSortGrid::SetFixedCols(int n)
{
    // The clamp leaves at least one non-fixed column.
    m_model->reset([&] { m_fixedCols = std::clamp(n, 0, ColCount() - 1); });
}

void TSortGrid::SetFixedRows(int n)
{
    m_model->reset([&] {
        // There is at most one fixed row, since the header can show only row 0. The store grows if
        // needed, so one data row remains.
        m_fixedRows = std::clamp(n, 0, 1);
        if (RowCount() < m_fixedRows + 1)
            m_model->rows.resize(size_t(m_fixedRows + 1));
    });
    horizontalHeader()->setVisible(m_fixedRows > 0);
}

QString TSortGrid::Cells(int col, int row) const { return m_model->cell(col, row); }

void TSortGrid::SetCells(int col, int row, const QString &s)
{
    // Unlike Cells, which gives an empty string, an out-of-range index throws here.
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount())
        throw Error("Grid index out of range");
    m_model->setCell(col, row, s);
    // The view is told after the store changes, through the header or through the cell's data.
    m_model->changed(col, row);
}

QVariant TSortGrid::Objects(int col, int row) const
{
    // Out of range gives an empty QVariant, as does a cell whose row holds fewer objects.
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount())
        return QVariant();
    const GridRow &r = m_model->rows[size_t(row)];
    return size_t(col) < r.objects.size() ? r.objects[size_t(col)] : QVariant();
}

void TSortGrid::SetObjects(int col, int row, const QVariant &v)
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount())
        throw Error("Grid index out of range");
    GridRow &r = m_model->rows[size_t(row)];
    r.reach(col);
    r.objects[size_t(col)] = v;
}

// Holds all ColCount texts of the row, trailing empty cells included.
QStringList TSortGrid::Rows(int row) const
{
    QStringList out;
    for (int c = 0; c < ColCount(); ++c)
        out << Cells(c, row);
    return out;
}

// Col and Row are store coordinates. With no current index they fall back to the first non-fixed
// column and the first data row.
int TSortGrid::Col() const { return currentIndex().isValid() ? currentIndex().column() : m_fixedCols; }
int TSortGrid::Row() const { return currentIndex().isValid() ? currentIndex().row() + m_fixedRows : m_fixedRows; }

void TSortGrid::SetOptions(TGridOptions o)
{
    m_options = o;
    // Qt has a single grid switch, so either line option shows both vertical and horizontal lines.
    setShowGrid(o & (goVertLine | goHorzLine));
    // With goEditing, a double click, the edit key or any typed key opens an editor. Without it,
    // nothing opens one.
    setEditTriggers((o & goEditing) ? (QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::AnyKeyPressed)
                                    : QAbstractItemView::NoEditTriggers);
    setSelectionBehavior((o & goRowSelect) ? SelectRows : SelectItems);
    setSelectionMode((o & goRangeSelect) ? ContiguousSelection : SingleSelection);
    viewport()->update();
}

int TSortGrid::ColWidths(int col) const { return columnWidth(col); }
void TSortGrid::SetColWidths(int col, int w) { setColumnWidth(col, w); }
// True while the view has a cell editor open.
bool TSortGrid::EditorMode() const { return state() == QAbstractItemView::EditingState; }

void TSortGrid::SetAlignmentHorz(TAlignment a)
{
    m_alignH = a;
    viewport()->update();
}

void TSortGrid::SetAlignmentVert(TVertAlignment a)
{
    m_alignV = a;
    viewport()->update();
}

void TSortGrid::SetBevelStyle(TCellBevelStyle b)
{
    m_bevel = b;
    viewport()->update();
}

// Qt's scroll bars always size their slider by the visible part; the flag is
// kept for the windows that set it.
void TSortGrid::SetProportionalScrollBars(bool v)
{
    m_proportional = v;
    viewport()->update();
}

// ---------------------------------------------------------------- sorting

unsigned char TSortGrid::DetectSortStyle(int col) const
{
    // Every style starts out possible, and each is dropped at the first data row that fails it.
    // With no data rows all flags stay set, and the result is ssNumeric. An empty cell rules out
    // time, date-time and month/year; whether it rules out numeric is left to StrToFloatLoose.
    bool numeric = true, time = true, dateTime = true, monthYear = true;
    for (int r = m_fixedRows; r < RowCount(); ++r) {
        const QString s = Cells(col, r);
        const std::string u = s.toStdString();
        TDateTime t;
        if (numeric) {
            try {
                StrToFloatLoose(s.toStdString());
            } catch (const ConvertError &) {
                numeric = false;
            }
        }
        if (time && (s.isEmpty() || !TryStrToTime(u, t)))
            time = false;
        if (dateTime && (s.isEmpty() || !TryStrToDateTime(u, t)))
            dateTime = false;
        // "##/##" looks at the first five characters only: a whole date
        // (day, month and year) must not pass for month/year text.
        if (monthYear && (s.isEmpty() || !MatchMask("##/##", u) || TryStrToDateTime(u, t)))
            monthYear = false;
    }
    // The first style that survives wins, in the order numeric, month/year, date-time, time;
    // otherwise the column is alphabetic.
    if (numeric)
        return ssNumeric;
    if (monthYear)
        return ssMonthYear;
    if (dateTime)
        return ssDateTime;
    if (time)
        return ssTime;
    return ssAlphabetic;
}

void TSortGrid::SortColumn(int col, TSortOptions options)
{
    // Nothing happens while an editor is open or with fewer than two data rows. The header
    // indicator is recorded before ssAutomatic is resolved, and OnBeginSort receives the resolved
    // style.
    if (EditorMode() || RowCount() - m_fixedRows < 2)
        return;
    m_sortedCol = col;
    m_sortedDir = options.SortDirection;
    if (options.SortStyle == ssAutomatic)
        options.SortStyle = DetectSortStyle(col);
    if (OnBeginSort)
        OnBeginSort(this, col, options);
    SortByColumn(col, options);
    updateHeader();
    if (OnEndSort)
        OnEndSort(this, col);
}

void TSortGrid::SortByColumn(int col, const TSortOptions &o)
{
    // Flag keeps m_sorting true for the whole call and clears it on every exit, exceptions
    // included.
    struct Flag {
        bool &f;
        Flag(bool &x) : f(x) { f = true; }
        ~Flag() { f = false; }
    } flag(m_sorting);
    // The previous undo record is dropped first, even when the method then returns without
    // sorting.
    discardEntries();
    const int first = m_fixedRows, n = RowCount() - first;
    if (n <= 0 || col < 0 || col >= ColCount())
        return;
    // Each entry pairs a text with its original store row. These entries become the undo record.
    std::vector<TSortEntry> entries;
    entries.reserve(size_t(n));
    for (int r = first; r < RowCount(); ++r)
        entries.push_back({Cells(col, r), r});

    // Conversions are pure, so each text is converted once; a text that does
    // not convert makes every pair it is in equal, as the comparison says.
    struct Key {
        bool ok = false;
        double v = 0, v2 = 0;
    };
    // keys and texts are indexed by store row; the slots of the fixed rows stay unused.
    std::vector<Key> keys(static_cast<size_t>(RowCount()));
    std::vector<QString> texts(static_cast<size_t>(RowCount()));
    for (const auto &e : entries) {
        // Without case sensitivity, the upper-cased text is used both for the alphabetic
        // comparison and for parsing the keys.
        const QString t = o.SortCaseSensitive ? e.Text : UpperAsciiQ(e.Text);
        texts[size_t(e.Row)] = t;
        Key &k = keys[size_t(e.Row)];
        TDateTime dt;
        switch (o.SortStyle) {
        case ssNumeric: {
            QString x = t;
            // Whichever of '.' and ',' is not the decimal separator is removed before parsing.
            // With DecimalSeparator '.', "1,234.5" becomes "1234.5".
            x.remove(AppFormat().DecimalSeparator == '.' ? QChar(',') : QChar('.'));
            if (auto v = TryStrToFloat(x.toStdString())) {
                k.ok = true;
                k.v = *v;
            }
            break;
        }
        case ssDateTime:
            if ((k.ok = TryStrToDateTime(t.toStdString(), dt)))
                k.v = dt;
            break;
        case ssTime:
            if ((k.ok = TryStrToTime(t.toStdString(), dt)))
                k.v = dt;
            break;
        case ssMonthYear:
            if (auto my = MonthYear(t)) {
                k.ok = true;
                // The year goes in v and the month in v2, so the year decides first and the month
                // breaks a tie.
                k.v = my->second;
                k.v2 = my->first;
            }
            break;
        default: break;
        }
    }
    // A SortDirection of 1 means descending; any other value means ascending.
    const bool desc = o.SortDirection == 1;
    auto cmp = [&](const TSortEntry &a, const TSortEntry &b) {
        int r = 0;
        const QString &ta = texts[size_t(a.Row)], &tb = texts[size_t(b.Row)];
        switch (o.SortStyle) {
        case ssNumeric:
        case ssDateTime:
        case ssTime:
        case ssMonthYear: {
            const Key &ka = keys[size_t(a.Row)], &kb = keys[size_t(b.Row)];
            // If either key failed to convert, the pair stays equal and goes to the tie-break on
            // rows.
            if (ka.ok && kb.ok)
                r = ka.v != kb.v ? Sign(ka.v - kb.v) : Sign(ka.v2 - kb.v2);
            break;
        }
        case ssCustom: r = o.SortCompare ? o.SortCompare(ta, tb) : 0; break;
        // QString::compare compares character codes and is not locale-aware.
        default: r = ta.compare(tb) < 0 ? -1 : ta.compare(tb) > 0 ? 1 : 0;
        }
        // Only the key result is negated. The tie-break on the original row comes after it, so
        // equal keys keep their original order in both directions.
        if (desc)
            r = -r;
        if (r == 0)
            r = a.Row < b.Row ? -1 : a.Row > b.Row ? 1 : 0;
        return r;
    };
    StableMergeSort(entries, cmp);

    // The current cell is recorded by store row, so it can follow its row after the sort.
    const int curRow = currentIndex().isValid() ? Row() : -1, curCol = Col();
    std::vector<GridRow> moved;
    moved.reserve(size_t(n));
    // Rows are moved out in sorted order. The slots they leave are filled again inside the reset.
    for (const auto &e : entries)
        moved.push_back(std::move(m_model->rows[size_t(e.Row)]));
    m_model->reset([&] {
        for (int i = 0; i < n; ++i)
            m_model->rows[size_t(first + i)] = std::move(moved[size_t(i)]);
    });
    // m_entries[i].Row is the old store row of the row now at first + i; UndoSort inverts this
    // mapping.
    m_entries = std::move(entries);
    // The current index moves to the new position of the row it was on.
    if (curRow >= first) {
        for (int i = 0; i < n; ++i)
            if (m_entries[size_t(i)].Row == curRow) {
                setCurrentIndex(m_model->index(i, curCol));
                break;
            }
    }
}

bool TSortGrid::CanUndoSort()
{
    // The record is usable only while the number of data rows equals the number that was sorted;
    // any other count drops it.
    if (!m_entries.empty() && int(m_entries.size()) == RowCount() - m_fixedRows)
        return true;
    discardEntries();
    return false;
}

void TSortGrid::UndoSort()
{
    if (!CanUndoSort())
        return;
    const int first = m_fixedRows, n = int(m_entries.size());
    const int curRow = currentIndex().isValid() ? Row() : -1, curCol = Col();
    // back is indexed by store row, and each sorted row returns to the row it came from.
    std::vector<GridRow> back(static_cast<size_t>(RowCount()));
    for (int i = 0; i < n; ++i)
        back[size_t(m_entries[size_t(i)].Row)] = std::move(m_model->rows[size_t(first + i)]);
    m_model->reset([&] {
        for (int r = first; r < first + n; ++r)
            m_model->rows[size_t(r)] = std::move(back[size_t(r)]);
    });
    if (curRow >= first)
        setCurrentIndex(m_model->index(m_entries[size_t(curRow - first)].Row - first, curCol));
    // A sort can be undone only once.
    discardEntries();
}

void TSortGrid::updateHeader()
{
    QHeaderView *h = horizontalHeader();
    if (m_sortedCol >= 0) {
        h->setSortIndicatorShown(true);
        // A SortDirection of 1 shows the descending indicator. A m_sortedCol of -1, as the else
        // branch shows, means no indicator.
        h->setSortIndicator(m_sortedCol, m_sortedDir == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
    } else {
        h->setSortIndicatorShown(false);
    }
}

void TSortGrid::HeaderClicked(int col, Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
    // A sort happens only when the grid has focus, ClickSorting is on, the press was not on a
    // section edge, a header row exists and no Shift, Ctrl or Alt is held. The left button sorts
    // ascending, the right button descending.
    if (!hasFocus() || !ClickSorting || m_headerSizing || m_fixedRows == 0 ||
        (mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) || col < 0)
        return;
    TSortOptions o;
    o.SortStyle = ssAutomatic;
    o.SortDirection = button == Qt::RightButton ? 1 : 0;
    o.SortCaseSensitive = CaseSensitive;
    if (OnClickSort)
        OnClickSort(this, col, 0, o);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor is restored on every exit, and an exception is passed on after that.
    try {
        SortColumn(col, o);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

bool TSortGrid::eventFilter(QObject *o, QEvent *e)
{
    if (o == horizontalHeader()->viewport()) {
        if (e->type() == QEvent::MouseButtonPress) {
            auto *me = static_cast<QMouseEvent *>(e);
            // A header press does not focus the table by itself.
            setFocus(Qt::MouseFocusReason);
            // The cell being left is validated before a sort can move the rows under it.
            validateCell();
            // A press on a section's edge starts sizing, not sorting.
            const int x = int(me->position().x());
            const int s = horizontalHeader()->logicalIndexAt(x);
            m_headerSizing = false;
            if (s >= 0) {
                const int left = horizontalHeader()->sectionViewportPosition(s);
                const int right = left + horizontalHeader()->sectionSize(s);
                // A press within 4 pixels of a section's right edge counts as sizing, and so does
                // one within 4 pixels of its left edge, except for the first section. Example: for
                // a section spanning 100 to 164, a press at x = 162 gives right - x = 2, so it
                // starts sizing.
                m_headerSizing = (x - left < 4 && s > 0) || right - x <= 4;
            }
        } else if (e->type() == QEvent::MouseButtonRelease) {
            auto *me = static_cast<QMouseEvent *>(e);
            const int col = horizontalHeader()->logicalIndexAt(int(me->position().x()));
            // The release, not the press, sorts. Outside every section logicalIndexAt gives -1,
            // which HeaderClicked ignores.
            runCommand(this, [&] { HeaderClicked(col, me->button(), me->modifiers()); });
            m_headerSizing = false;
        }
    }
    // Every event still reaches the base class, so the header goes on handling presses, drags and
    // releases.
    return QTableView::eventFilter(o, e);
}

// ---------------------------------------------------------------- cells

TGridDrawState TSortGrid::CellState(int col, int row) const
{
    TGridDrawState s = 0;
    // Cells in a fixed row or column get gdFixed. Only data cells can be focused or selected, and
    // a cell counts as focused only while it is the current index and the grid has focus.
    if (row < m_fixedRows || col < m_fixedCols)
        s |= gdFixed;
    if (row >= m_fixedRows && col >= m_fixedCols) {
        const QModelIndex i = m_model->index(row - m_fixedRows, col);
        if (hasFocus() && currentIndex() == i)
            s |= gdFocused;
        if (selectionModel() && selectionModel()->isSelected(i))
            s |= gdSelected;
    }
    return s;
}

TFormatOptions TSortGrid::CellFormat(int col, int row, TGridDrawState state)
{
    TFormatOptions f;
    f.Font = font();
    // A selected cell is highlighted only while it is not focused; the focused cell keeps the
    // window colours.
    if (state & gdFixed) {
        f.Brush = clBtnFace;
        f.FontColor = clBtnText;
    } else if ((state & gdSelected) && !(state & gdFocused)) {
        f.Brush = clHighlight;
        f.FontColor = clHighlightText;
    } else {
        f.Brush = clWindow;
        f.FontColor = clWindowText;
    }
    f.AlignmentHorz = m_alignH;
    f.AlignmentVert = m_alignV;
    f.Bevel = m_bevel;
    // The lowered bevel swaps the two colours of the raised one.
    if (m_bevel == TCellBevelStyle::cbRaised) {
        f.HighlightColor = clBtnHighlight;
        f.ShadowColor = clBtnShadow;
    } else if (m_bevel == TCellBevelStyle::cbLowered) {
        f.HighlightColor = clBtnShadow;
        f.ShadowColor = clBtnHighlight;
    }
    // OnGetCellFormat runs last, so it can override any of these defaults.
    if (OnGetCellFormat)
        OnGetCellFormat(this, col, row, state, f);
    return f;
}

void TSortGrid::DrawCell(QPainter &p, int col, int row, const QRect &rect, TGridDrawState state)
{
    const TFormatOptions f = CellFormat(col, row, state);
    p.save();
    // The clip keeps long text inside its cell.
    p.setClipRect(rect);
    FillRect(p, rect, f.Brush);
    if (!f.HideText) {
        p.setFont(f.Font);
        p.setPen(ToQColor(f.FontColor));
        const QString text = Cells(col, row);
        const QFontMetrics fm(f.Font);
        const int tw = fm.horizontalAdvance(text), th = fm.height();
        // The default margin is 2 pixels at the left and the top. Right-justified text ends 2
        // pixels from the right edge, and centred text splits the space left over. For a cell 64
        // wide and text 40 wide, right gives dx = 22 and centre gives dx = 12.
        int dx = 2, dy = 2;
        if (f.AlignmentHorz == TAlignment::taRightJustify)
            dx = rect.width() - tw - 2;
        else if (f.AlignmentHorz == TAlignment::taCenter)
            dx = (rect.width() - tw) / 2;
        if (f.AlignmentVert == TVertAlignment::taBottomJustify)
            dy = rect.height() - th - 3;
        else if (f.AlignmentVert == TVertAlignment::taMiddle)
            dy = (rect.height() - th) / 2;
        // The rectangle is exactly as large as the text, with a width of at least 1.
        p.drawText(QRect(rect.left() + dx, rect.top() + dy, std::max(tw, 1), th), Qt::AlignLeft | Qt::AlignTop,
                   text);
    }
    // Bevel lines go only on non-fixed cells, and only on the sides whose goFixedVertLine or
    // goFixedHorzLine option is set. The shadow is drawn on the right and bottom, then the
    // highlight on the left and top.
    if (f.Bevel != TCellBevelStyle::cbNone && !(state & gdFixed)) {
        const int l = rect.left(), t = rect.top(), r = rect.left() + rect.width(), b = rect.top() + rect.height();
        if (m_options & goFixedVertLine)
            bsv::VLine(p, r - 1, t, b, f.ShadowColor);
        if (m_options & goFixedHorzLine)
            bsv::HLine(p, l, r, b - 1, f.ShadowColor);
        if (m_options & goFixedVertLine)
            bsv::VLine(p, l, t, b, f.HighlightColor);
        if (m_options & goFixedHorzLine)
            bsv::HLine(p, l, r, t, f.HighlightColor);
    }
    p.restore();
}

void TSortGrid::MoveToCell(int col, int row)
{
    // The target is raised to the first non-fixed cell. A target beyond the grid is ignored.
    col = std::max(col, m_fixedCols);
    row = std::max(row, m_fixedRows);
    if (col >= ColCount() || row >= RowCount())
        return;
    const QModelIndex i = m_model->index(row - m_fixedRows, col);
    setCurrentIndex(i);
    scrollTo(i);
}

void TSortGrid::ClearCells()
{
    // Every text is emptied, the header row included. Sizes and attached objects stay, and
    // m_modified is cleared.
    m_model->reset([&] {
        for (auto &r : m_model->rows)
            for (auto &c : r.cells)
                c.clear();
    });
    m_modified = false;
}

template <class F> void TSortGrid::withEditorOff(F f)
{
    // An open editor would write its text into whatever cell moves under it.
    if (EditorMode())
        closePersistentEditor(currentIndex());
    // Edit triggers are switched off while f runs and restored afterwards, so no editor opens
    // while the rows are changing.
    const auto triggers = editTriggers();
    setEditTriggers(NoEditTriggers);
    f();
    setEditTriggers(triggers);
}

void TSortGrid::MoveRow(int from, int to)
{
    // Indices are store rows. Out-of-range or equal indices are ignored. to is a position in the
    // list after the removal: for A B C D, MoveRow(0, 2) gives B C A D.
    if (from < 0 || to < 0 || from >= RowCount() || to >= RowCount() || from == to)
        return;
    withEditorOff([&] {
        m_model->reset([&] {
            auto &rows = m_model->rows;
            GridRow r = std::move(rows[size_t(from)]);
            rows.erase(rows.begin() + from);
            rows.insert(rows.begin() + to, std::move(r));
        });
    });
}

void TSortGrid::MoveColumn(int from, int to)
{
    if (from < 0 || to < 0 || from >= ColCount() || to >= ColCount() || from == to)
        return;
    withEditorOff([&] {
        m_model->reset([&] {
            for (auto &r : m_model->rows) {
                // Both lists are made to reach the larger index, so the erase and the insert stay
                // in range even in a short row.
                r.reach(std::max(from, to));
                QString c = std::move(r.cells[size_t(from)]);
                QVariant o = std::move(r.objects[size_t(from)]);
                r.cells.erase(r.cells.begin() + from);
                r.objects.erase(r.objects.begin() + from);
                r.cells.insert(r.cells.begin() + to, std::move(c));
                r.objects.insert(r.objects.begin() + to, std::move(o));
            }
        });
    });
}

void TSortGrid::InsertRow(int row)
{
    // A row is appended and then moved to row. row must lie inside the enlarged grid, otherwise
    // SetCells throws. Setting each cell empty through SetCells also tells the view.
    SetRowCount(RowCount() + 1);
    MoveRow(RowCount() - 1, row);
    for (int c = 0; c < ColCount(); ++c)
        SetCells(c, row, QString());
    // The current cell moves to the new row and keeps its column.
    MoveToCell(Col(), row);
    if (OnRowInsert)
        OnRowInsert(this, row);
}

void TSortGrid::InsertColumn(int col)
{
    // OnSizeChanged fires inside SetColCount, before the new column is moved into place.
    SetColCount(ColCount() + 1);
    MoveColumn(ColCount() - 1, col);
    for (int r = 0; r < RowCount(); ++r)
        SetCells(col, r, QString());
    MoveToCell(col, Row());
    if (OnColumnInsert)
        OnColumnInsert(this, col);
}

void TSortGrid::DeleteRow(int row)
{
    // At least one row below the fixed rows always remains; out-of-range rows are ignored.
    if (row < 0 || row >= RowCount() || RowCount() <= m_fixedRows + 1)
        return;
    withEditorOff([&] { m_model->reset([&] { m_model->rows.erase(m_model->rows.begin() + row); }); });
    if (OnRowDelete)
        OnRowDelete(this, row);
}

void TSortGrid::DeleteColumn(int col)
{
    if (col < 0 || col >= ColCount() || ColCount() <= m_fixedCols + 1)
        return;
    withEditorOff([&] {
        m_model->reset([&] {
            for (auto &r : m_model->rows) {
                // reach makes the erase at col valid even in a short row.
                r.reach(col);
                r.cells.erase(r.cells.begin() + col);
                r.objects.erase(r.objects.begin() + col);
            }
            // cols is lowered inside the reset, so the cut that follows uses the new count.
            --m_model->cols;
        });
    });
    if (OnColumnDelete)
        OnColumnDelete(this, col);
}

void TSortGrid::ExchangeRows(int a, int b)
{
    // b moves up to a, which pushes the old a to a + 1; that row then moves down to b. For A B C D
    // with a = 0 and b = 2, MoveRow(2, 0) gives C A B D, then MoveRow(1, 2) gives C B A D.
    if (a < b) {
        MoveRow(b, a);
        MoveRow(a + 1, b);
    } else if (b < a) {
        MoveRow(a, b);
        MoveRow(b + 1, a);
    }
}

void TSortGrid::ExchangeColumns(int a, int b)
{
    if (a < b) {
        MoveColumn(b, a);
        MoveColumn(a + 1, b);
    } else if (b < a) {
        MoveColumn(a, b);
        MoveColumn(b + 1, a);
    }
}

void TSortGrid::AutoSizeColumn(int col)
{
    // The width is that of the widest text over all rows, the header included. Each text is
    // measured in the font its format gives, which OnGetCellFormat may change. One 'x' of the
    // grid's font is added as a margin.
    int w = 0;
    for (int r = 0; r < RowCount(); ++r) {
        const TFormatOptions f = CellFormat(col, r, CellState(col, r));
        w = std::max(w, QFontMetrics(f.Font).horizontalAdvance(Cells(col, r)));
    }
    setColumnWidth(col, w + fontMetrics().horizontalAdvance('x'));
}

void TSortGrid::AutoSizeColumns(bool includeFixed, int extra)
{
    for (int c = includeFixed ? 0 : m_fixedCols; c < ColCount(); ++c) {
        AutoSizeColumn(c);
        // extra is added to each width after it has been fitted.
        if (extra != 0)
            setColumnWidth(c, columnWidth(c) + extra);
    }
}

bool TSortGrid::FindCell(const QString &text, int &col, int &row) const
{
    // The search runs column by column and top to bottom, fixed cells included, matching the whole
    // text without regard to case. The first hit is written to col and row; on a miss they are
    // left untouched.
    for (int c = 0; c < ColCount(); ++c)
        for (int r = 0; r < RowCount(); ++r)
            if (Cells(c, r).compare(text, Qt::CaseInsensitive) == 0) {
                col = c;
                row = r;
                return true;
            }
    return false;
}

void TSortGrid::LoadFromFile(const QString &fileName, QChar separator)
{
    LoadFromBytes(ReadFileBytes(fileName.toStdString()), separator, fileName);
}

void TSortGrid::LoadFromBytes(std::string_view bytes, QChar separator, const QString &fileName)
{
    const std::vector<std::string> lines = SplitLines(DecodeFileText(bytes));
    std::vector<QStringList> fields;
    fields.reserve(lines.size());
    std::int64_t widest = 0;
    for (const auto &l : lines) {
        fields.push_back(QString::fromStdString(l).split(separator)); // empty fields kept
        widest = std::max<std::int64_t>(widest, fields.back().size());
    }
    // Every row is as wide as the widest line: refuse a grid that would be
    // too large to show, search or save, before anything changes.
    const std::int64_t rows = std::max<std::int64_t>(std::int64_t(lines.size()), m_fixedRows + 1);
    // Three lines of 2, 7 and 4 fields with no fixed columns give 7 columns. A file with no lines
    // and one fixed row gives 2 rows.
    const std::int64_t cols = std::max<std::int64_t>(m_fixedCols + 1, widest);
    if (rows * cols > MaxFileCells)
        throw Error(QStringLiteral("File %1 is too large for the grid: %2 rows x %3 columns (at most %4 cells)")
                        .arg(fileName)
                        .arg(rows)
                        .arg(cols)
                        .arg(MaxFileCells)
                        .toStdString());
    // ClearCells also clears m_modified; the reset below then replaces every row, attached objects
    // included.
    ClearCells();
    m_model->reset([&] {
        m_model->cols = int(cols);
        // A file shorter than the fixed rows still leaves one data row.
        m_model->rows.assign(size_t(rows), GridRow{});
        for (size_t r = 0; r < fields.size(); ++r) {
            // Only the fields the line holds, up to its last non-empty one.
            int last = int(fields[r].size());
            // For example, "a;b;;" stores only "a" and "b".
            while (last > 0 && fields[r][last - 1].isEmpty())
                --last;
            auto &cells = m_model->rows[r].cells;
            cells.reserve(size_t(last));
            for (int c = 0; c < last; ++c)
                cells.push_back(fields[r][c]);
        }
    });
}

QString TSortGrid::WithoutLineBreaks(QString cell, QChar separator)
{
    // With a blank separator the breaks are removed, so they add no cell boundaries. Otherwise
    // each CR and each LF becomes one blank, so "a\r\nb" becomes "a  b".
    const QString blank = separator == QLatin1Char(' ') ? QString() : QStringLiteral(" ");
    return cell.replace(QLatin1Char('\r'), blank).replace(QLatin1Char('\n'), blank);
}

void TSortGrid::SaveToFile(const QString &fileName, QChar separator) const
{
    AtomicSave(fileName.toStdString(), SaveToBytes(separator));
}

std::string TSortGrid::SaveToBytes(QChar separator) const
{
    std::string text;
    // Every row, the header included, is written with all ColCount cells, trailing empty ones too.
    // Each line ends in a single LF, and EncodeFileText encodes the whole text.
    for (int r = 0; r < RowCount(); ++r) {
        // A line break in a cell would split its row on reading, and a CR
        // ending a line is taken for part of the line end: both go as blanks
        // (or go, when the blank separates the cells).
        QStringList cells = Rows(r);
        for (QString &c : cells)
            c = WithoutLineBreaks(c, separator);
        text += cells.join(separator).toStdString();
        text += '\n';
    }
    return EncodeFileText(text);
}

// ---------------------------------------------------------------- keys, validation

void TSortGrid::keyPressEvent(QKeyEvent *e)
{
    bool handled = false;
    runCommand(this, [&] {
        // The grid's own keys act only while no editor is open. Enter validates the current cell
        // and still goes on to the view. Ctrl+Insert inserts a row at the current row, and with
        // Shift a column. Ctrl+Delete deletes the current row, and with Shift the current column,
        // while more than one non-fixed row or column remains.
        if (!EditorMode()) {
            const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
            if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
                validateCell();
            } else if (ExtendedKeys && (mods & Qt::ControlModifier)) {
                const bool shift = mods & Qt::ShiftModifier;
                if (e->key() == Qt::Key_Insert) {
                    if (shift)
                        InsertColumn(Col());
                    else
                        InsertRow(Row());
                    handled = true;
                } else if (e->key() == Qt::Key_Delete) {
                    if (shift) {
                        if (ColCount() - m_fixedCols > 1)
                            DeleteColumn(Col());
                    } else if (RowCount() - m_fixedRows > 1) {
                        DeleteRow(Row());
                    }
                    handled = true;
                }
            }
        }
    });
    // Keys the grid handled do not reach the view; all others do.
    if (!handled)
        QTableView::keyPressEvent(e);
}

void TSortGrid::mousePressEvent(QMouseEvent *e)
{
    // The cell being left is validated before the view moves the current index, and the new cell
    // is recorded afterwards.
    runCommand(this, [&] { validateCell(); });
    QTableView::mousePressEvent(e);
    rememberCell();
}

void TSortGrid::focusInEvent(QFocusEvent *e)
{
    // The cell is recorded only when focus comes from outside the grid. A return from a pop-up or
    // another window keeps the cell and text recorded earlier.
    if (!m_inside) {
        m_inside = true;
        rememberCell();
    }
    QTableView::focusInEvent(e);
}

void TSortGrid::focusOutEvent(QFocusEvent *e)
{
    // Only a move to another control counts as leaving (not a pop-up or a
    // window switch, and not the grid's own cell editor).
    QWidget *w = QApplication::focusWidget();
    if (e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason &&
        !(w && isAncestorOf(w))) {
        runCommand(this, [&] { validateCell(); });
        // The next focusInEvent then counts as entering again.
        m_inside = false;
    }
    QTableView::focusOutEvent(e);
}

void TSortGrid::rememberCell()
{
    // A snapshot of the cell, its text and the modified flag, against which validateCell compares
    // and to which it rolls back.
    m_vCol = Col();
    m_vRow = Row();
    m_vText = Cells(m_vCol, m_vRow);
    m_vModified = m_modified;
}

void TSortGrid::cellEdited(int, int) { m_modified = true; }

void TSortGrid::validateCell()
{
    // If the recorded cell no longer lies inside the grid, for example after rows or columns were
    // deleted, it is not validated; the current cell is recorded instead.
    if (m_vRow < 0 || m_vRow >= RowCount() || m_vCol < 0 || m_vCol >= ColCount()) {
        rememberCell();
        return;
    }
    const QString now = Cells(m_vCol, m_vRow);
    // OnCellValidate runs only when the text has changed since it was recorded. It may rewrite
    // value and may clear valid.
    if (now != m_vText && OnCellValidate) {
        QString value = now;
        bool valid = true;
        OnCellValidate(this, m_vCol, m_vRow, value, valid);
        // If valid, the text is kept, or the rewritten value is stored. If invalid, a rewritten
        // value is stored; otherwise the old text comes back and m_modified returns to what it was
        // when the cell was recorded.
        if (valid) {
            if (value != now)
                SetCells(m_vCol, m_vRow, value);
        } else if (value != now) {
            SetCells(m_vCol, m_vRow, value);
        } else {
            SetCells(m_vCol, m_vRow, m_vText);
            m_modified = m_vModified;
        }
    }
    // In every case the current cell becomes the new reference.
    rememberCell();
}

} // namespace bsv
