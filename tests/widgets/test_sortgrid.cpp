/*
 * Checks TSortGrid: column sorts by a detected or given style, ties kept in order, whole rows
 * moved together with their objects and the current cell, a single undo, and header-click sorting.
 * It also covers row and column edits, separated-text files under a cell limit, edit validation,
 * and cell drawing and sizing driven by a format callback. The helpers build a grid with one title
 * row and no fixed columns from lists of column values, read a column's data rows back, and fill
 * in the sort options. Tests that parse dates pin the year source to 2026 and reset it to nullptr
 * at the end. Cells and Objects take the column first, then the row.
 */
#include "widgets/SortGrid.h"
#include "base/Errors.h"
#include "widgets/DateUtil.h"
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace bsv;

namespace {

// A grid with a title row and one column per list; rows follow the lists.
std::unique_ptr<TSortGrid> MakeGrid(const std::vector<QStringList> &cols)
{
    auto g = std::make_unique<TSortGrid>();
    // Without fixed columns every column holds data; row 0 stays the title row, holding "T0",
    // "T1", and so on.
    g->SetFixedCols(0);
    g->SetColCount(int(cols.size()));
    // The row count comes from the first list, so every list must be as long as it and at least
    // one list must be given. The extra row holds the titles.
    g->SetRowCount(int(cols[0].size()) + 1);
    for (size_t c = 0; c < cols.size(); ++c) {
        g->SetCells(int(c), 0, QString("T%1").arg(c));
        for (int r = 0; r < cols[c].size(); ++r)
            g->SetCells(int(c), r + 1, cols[c][r]);
    }
    return g;
}

QStringList Column(const TSortGrid &g, int c)
{
    // Starting at FixedRows leaves the title row out.
    QStringList out;
    for (int r = g.FixedRows(); r < g.RowCount(); ++r)
        out << g.Cells(c, r);
    return out;
}

// SortDirection 0 sorts ascending and 1 descending; case sensitivity is off unless asked for.
TSortOptions Opts(unsigned char style, unsigned char dir, bool cs = false)
{
    TSortOptions o;
    o.SortStyle = style;
    o.SortDirection = dir;
    o.SortCaseSensitive = cs;
    return o;
}

} // namespace

TEST(SortGrid, SortsByDetectedStyleInBothDirections)
{
    SetCurrentYearSource([] { return 2026; });
    // Read as numbers, "10", "9", "100" give 9, 10, 100, where text order would give 10, 100, 9;
    // one empty cell is enough to fall back to text. Dates read day first, so 2/1/2024 (2 January)
    // sorts before 1/2/2024 (1 February). With the year at 2026, "00" reads as 2000 and sorts
    // after "99".
    struct Case {
        const char *name;
        QStringList in;
        unsigned char style;
        QStringList asc;
    } cases[] = {
        {"numbers", {"3", "1", "2"}, ssNumeric, {"1", "2", "3"}},
        {"numeric not textual", {"10", "9", "100"}, ssNumeric, {"9", "10", "100"}},
        {"thousands commas", {"1,234.5", "99", "-3"}, ssNumeric, {"-3", "99", "1,234.5"}},
        {"empty cell falls back to text", {"10", "", "9", "100"}, ssAlphabetic, {"", "10", "100", "9"}},
        {"month/year", {"12/98", "01/99", "06/98"}, ssMonthYear, {"06/98", "12/98", "01/99"}},
        {"month/year across the century", {"01/00", "12/99", "06/01"}, ssMonthYear, {"12/99", "01/00", "06/01"}},
        {"dates", {"2/1/2024", "31/12/2023 10:00", "1/2/2024"}, ssDateTime, {"31/12/2023 10:00", "2/1/2024", "1/2/2024"}},
        // "##/##" matches the start of a whole date too: it still sorts by its year.
        {"whole dates", {"01/02/2024", "31/12/2023", "15/06/2023"}, ssDateTime,
         {"15/06/2023", "31/12/2023", "01/02/2024"}},
        {"month/year, four-digit years", {"01/2024", "12/2023", "06/2023"}, ssMonthYear,
         {"06/2023", "12/2023", "01/2024"}},
        {"times", {"13:45", "9:05", "23:00:01"}, ssTime, {"9:05", "13:45", "23:00:01"}},
        {"text", {"pear", "apple", "fig"}, ssAlphabetic, {"apple", "fig", "pear"}},
    };
    // Each case checks the detected style, then an ascending and a descending sort. No case has
    // equal keys, so descending is exactly the reverse.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto g = MakeGrid({c.in});
        EXPECT_EQ(g->DetectSortStyle(0), c.style);
        g->SortColumn(0, Opts(ssAutomatic, 0));
        EXPECT_EQ(Column(*g, 0), c.asc);
        g->SortColumn(0, Opts(ssAutomatic, 1));
        QStringList desc = c.asc;
        std::reverse(desc.begin(), desc.end());
        EXPECT_EQ(Column(*g, 0), desc);
    }
    SetCurrentYearSource(nullptr);
}

// The keys are 2, 1, 2, x, 1, 2 on rows a to f. Ascending gives the 1s (b, e), then the 2s (a, c,
// f), then x (d). Sorting descending from that order gives x, the 2s, then the 1s, each group
// still in its previous order: d a c f b e.
TEST(SortGrid, EqualKeysKeepTheirOrderInBothDirections)
{
    // Column 1 tells the rows apart; column 0 has ties (and unreadable numbers).
    auto g = MakeGrid({{"2", "1", "2", "x", "1", "2"}, {"a", "b", "c", "d", "e", "f"}});
    g->SortColumn(0, Opts(ssAlphabetic, 0));
    EXPECT_EQ(Column(*g, 1), (QStringList{"b", "e", "a", "c", "f", "d"}));
    g->SortColumn(0, Opts(ssAlphabetic, 1));
    // Descending, ties still in their previous order.
    EXPECT_EQ(Column(*g, 1), (QStringList{"d", "a", "c", "f", "b", "e"}));
}

TEST(SortGrid, UnreadableNumbersAndBadCallbacksNeverBreakTheSort)
{
    // A conversion error makes a pair equal: the comparison is no strict weak
    // order, and a callback that answers at random is no order at all.
    QStringList col;
    // Every seventh value is "n/a" and the rest are (i * 37) % 101. Sorting both the result and
    // the input as text shows the rows were only reordered.
    for (int i = 0; i < 500; ++i)
        col << (i % 7 == 0 ? QString("n/a") : QString::number((i * 37) % 101));
    auto g = MakeGrid({col});
    g->SortColumn(0, Opts(ssNumeric, 0));
    EXPECT_EQ(g->RowCount(), 501);
    QStringList sorted = Column(*g, 0);
    std::sort(sorted.begin(), sorted.end());
    QStringList orig = col;
    std::sort(orig.begin(), orig.end());
    EXPECT_EQ(sorted, orig); // nothing lost or duplicated

    // A linear congruential generator: (seed >> 16) % 3 - 1 answers -1, 0 or 1 at random, with no
    // regard to the texts.
    unsigned seed = 1;
    TSortOptions o = Opts(ssCustom, 0);
    o.SortCompare = [&](const QString &, const QString &) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % 3) - 1;
    };
    g->SortColumn(0, o);
    sorted = Column(*g, 0);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, orig);
}

// Case-insensitive, "A" sorts before "b". Case-sensitive, capitals come before small letters, so
// "B" precedes "a". Case-insensitive descending also puts "B" before "a".
TEST(SortGrid, CaseSensitivity)
{
    auto g = MakeGrid({{"b", "A"}});
    g->SortColumn(0, Opts(ssAlphabetic, 0, false));
    EXPECT_EQ(Column(*g, 0), (QStringList{"A", "b"}));
    g->SortColumn(0, Opts(ssAlphabetic, 0, true));
    EXPECT_EQ(Column(*g, 0), (QStringList{"A", "b"}));
    auto h = MakeGrid({{"a", "B"}});
    h->SortColumn(0, Opts(ssAlphabetic, 0, true));
    EXPECT_EQ(Column(*h, 0), (QStringList{"B", "a"}));
    h->SortColumn(0, Opts(ssAlphabetic, 1, false));
    EXPECT_EQ(Column(*h, 0), (QStringList{"B", "a"}));
}

// Both the object at (1, 1) and the current cell sat in the row of "3". After the sort that row is
// row 3, and both follow it.
TEST(SortGrid, SortMovesWholeRowsWithObjectsAndTheCurrentRow)
{
    auto g = MakeGrid({{"3", "1", "2"}, {"c", "a", "b"}});
    g->SetObjects(1, 1, QVariant(33));
    g->MoveToCell(1, 1); // the row of "3"
    g->SortColumn(0, Opts(ssAutomatic, 0));
    EXPECT_EQ(Column(*g, 1), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(g->Objects(1, 3).toInt(), 33);
    EXPECT_EQ(g->Row(), 3);
    EXPECT_EQ(g->Col(), 1);
}

// OnBeginSort gets the style already detected (numeric) and may change it. Sorted as text, "10",
// "9", "100" come out 10, 100, 9. Each event fires once per sort.
TEST(SortGrid, EventsMayChangeTheOptions)
{
    auto g = MakeGrid({{"10", "9", "100"}});
    int begin = 0, end = 0;
    g->OnBeginSort = [&](TSortGrid *, int col, TSortOptions &o) {
        ++begin;
        EXPECT_EQ(col, 0);
        EXPECT_EQ(o.SortStyle, ssNumeric); // detected before the event
        o.SortStyle = ssAlphabetic;
    };
    g->OnEndSort = [&](TSortGrid *, int) { ++end; };
    g->SortColumn(0, Opts(ssAutomatic, 0));
    EXPECT_EQ(Column(*g, 0), (QStringList{"10", "100", "9"}));
    EXPECT_EQ(begin, 1);
    EXPECT_EQ(end, 1);
}

// at is the middle of section 0 in the header viewport. A left click sorts ascending and a right
// click descending, and the header's arrow follows. OnClickSort gets row 0 and the automatic
// style. It fires twice, once per sorting click, so neither the shift-click nor the click with
// ClickSorting off reaches it.
TEST(SortGrid, HeaderClicksSortLeftAscendingRightDescending)
{
    auto g = MakeGrid({{"3", "1", "2"}});
    g->resize(300, 200);
    g->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(g.get()));
    QHeaderView *h = g->horizontalHeader();
    const QPoint at(h->sectionViewportPosition(0) + h->sectionSize(0) / 2, h->height() / 2);
    int clickSorts = 0;
    g->OnClickSort = [&](TSortGrid *, int col, int row, TSortOptions &o) {
        ++clickSorts;
        EXPECT_EQ(col, 0);
        EXPECT_EQ(row, 0);
        EXPECT_EQ(o.SortStyle, ssAutomatic);
    };
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(Column(*g, 0), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(h->isSortIndicatorShown());
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::AscendingOrder);
    QTest::mouseClick(h->viewport(), Qt::RightButton, Qt::NoModifier, at);
    EXPECT_EQ(Column(*g, 0), (QStringList{"3", "2", "1"}));
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);
    // Shift-clicks do not sort, nor does a grid with ClickSorting off.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::ShiftModifier, at);
    EXPECT_EQ(Column(*g, 0), (QStringList{"3", "2", "1"}));
    g->ClickSorting = false;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(Column(*g, 0), (QStringList{"3", "2", "1"}));
    EXPECT_EQ(clickSorts, 2);
}

// With one data row there is nothing to order: no sorted column (-1), no arrow and nothing to
// undo.
TEST(SortGrid, SingleDataRowDoesNotSortNorShowAnArrow)
{
    auto g = MakeGrid({{"1"}});
    g->SortColumn(0, Opts(ssAutomatic, 0));
    EXPECT_EQ(g->SortedColumn(), -1);
    EXPECT_FALSE(g->horizontalHeader()->isSortIndicatorShown());
    EXPECT_FALSE(g->CanUndoSort());
}

// (0, 2) holds "1" before the sort. Undo brings back rows c, a, b and the current row 2, and can
// be used only once.
TEST(SortGrid, UndoRestoresTheOrderOnceAndForgetsAStaleSort)
{
    auto g = MakeGrid({{"3", "1", "2"}, {"c", "a", "b"}});
    g->MoveToCell(0, 2); // "1"
    g->SortColumn(0, Opts(ssAutomatic, 0));
    ASSERT_TRUE(g->CanUndoSort());
    g->UndoSort();
    EXPECT_EQ(Column(*g, 1), (QStringList{"c", "a", "b"}));
    EXPECT_EQ(g->Row(), 2);
    EXPECT_FALSE(g->CanUndoSort()); // one undo per sort

    // Inserting a row after a sort drops the undo, so UndoSort changes nothing: the grid stays
    // sorted, with the blank row at 2.
    g->SortColumn(0, Opts(ssAutomatic, 0));
    g->InsertRow(2);
    EXPECT_FALSE(g->CanUndoSort());
    g->UndoSort();
    EXPECT_EQ(Column(*g, 1), (QStringList{"a", "", "b", "c"}));
}

// CompareMonthYear returns -1, 0 or 1, and a text that is not a month/year ("5", "xx/98") compares
// equal. Two- and four-digit years share one scale: with the year at 2026, "06/1998" equals
// "06/98", while "01/2000" follows "12/99".
TEST(SortGrid, MonthYearComparison)
{
    SetCurrentYearSource([] { return 2026; });
    struct Case {
        const char *a, *b;
        int expect;
    } cases[] = {
        {"12/98", "01/99", -1}, {"06/98", "12/98", -1}, {"01/00", "12/99", 1},
        {"05/20", "05/20", 0},  {"5", "06/98", 0},      {"xx/98", "06/98", 0},
        {"12/2023", "01/2024", -1}, {"01/2000", "12/99", 1}, {"06/1998", "06/98", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(CompareMonthYear(c.a, c.b), c.expect);
    }
    SetCurrentYearSource(nullptr);
}

TEST(SortGrid, StableMergeSortKeepsEqualsInOrder)
{
    // 1000 entries carry only ten keys (i % 10), with row numbers rising. After the sort, the rows
    // within each key must still rise. The comparator passes on QString::compare's negative, zero
    // or positive result.
    std::vector<TSortEntry> v;
    for (int i = 0; i < 1000; ++i)
        v.push_back({QString::number(i % 10), i});
    StableMergeSort(v, [](const TSortEntry &a, const TSortEntry &b) { return a.Text.compare(b.Text); });
    for (size_t i = 1; i < v.size(); ++i) {
        ASSERT_LE(v[i - 1].Text, v[i].Text);
        if (v[i - 1].Text == v[i].Text) {
            ASSERT_LT(v[i - 1].Row, v[i].Row);
        }
    }
}

// InsertRow(2) adds a blank row 2 and makes it current. InsertColumn(1) moves the numbers to
// column 2, and ExchangeColumns moves titles along with data, so column 0 ends up titled "T1". The
// events fire only for inserts and deletes: the exchanges add nothing to the log.
TEST(SortGrid, RowAndColumnEditing)
{
    auto g = MakeGrid({{"a", "b", "c"}, {"1", "2", "3"}});
    std::vector<std::string> log;
    g->OnRowInsert = [&](TSortGrid *, int i) { log.push_back("ri" + std::to_string(i)); };
    g->OnRowDelete = [&](TSortGrid *, int i) { log.push_back("rd" + std::to_string(i)); };
    g->OnColumnInsert = [&](TSortGrid *, int i) { log.push_back("ci" + std::to_string(i)); };
    g->OnColumnDelete = [&](TSortGrid *, int i) { log.push_back("cd" + std::to_string(i)); };
    g->InsertRow(2);
    EXPECT_EQ(Column(*g, 0), (QStringList{"a", "", "b", "c"}));
    EXPECT_EQ(g->Row(), 2);
    g->DeleteRow(2);
    EXPECT_EQ(Column(*g, 0), (QStringList{"a", "b", "c"}));
    g->ExchangeRows(1, 3);
    EXPECT_EQ(Column(*g, 0), (QStringList{"c", "b", "a"}));
    g->ExchangeRows(3, 1);
    EXPECT_EQ(Column(*g, 0), (QStringList{"a", "b", "c"}));
    g->InsertColumn(1);
    EXPECT_EQ(g->ColCount(), 3);
    EXPECT_EQ(Column(*g, 2), (QStringList{"1", "2", "3"}));
    g->ExchangeColumns(0, 2);
    EXPECT_EQ(Column(*g, 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(g->Cells(0, 0), "T1");
    g->DeleteColumn(1);
    EXPECT_EQ(g->ColCount(), 2);
    EXPECT_EQ(Column(*g, 1), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(log, (std::vector<std::string>{"ri2", "rd2", "ci1", "cd1"}));

    // FindCell ignores case: "B" finds "b" in column 1, row 2, and reports the position through
    // col and row.
    int col = -1, row = -1;
    EXPECT_TRUE(g->FindCell("B", col, row));
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 2);
    EXPECT_FALSE(g->FindCell("zz", col, row));
}

// Ctrl+Insert adds a blank row at the current row 1. Ctrl+Delete removes the current row, but
// never the last data row.
TEST(SortGrid, ExtendedKeysInsertAndDeleteRows)
{
    auto g = MakeGrid({{"a", "b"}});
    g->ExtendedKeys = true;
    g->show();
    g->MoveToCell(0, 1);
    QTest::keyClick(g.get(), Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(Column(*g, 0), (QStringList{"", "a", "b"}));
    QTest::keyClick(g.get(), Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyClick(g.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Column(*g, 0), (QStringList{"b"}));
    QTest::keyClick(g.get(), Qt::Key_Delete, Qt::ControlModifier); // the last data row stays
    EXPECT_EQ(Column(*g, 0), (QStringList{"b"}));
}

TEST(SortGrid, LoadAndSaveSeparatedText)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in.txt"), out = dir.filePath("out.txt");
    {
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Input lines end in CRLF. "Sun;12;180;" has a fourth, empty field, so the grid is four
        // columns wide and shorter rows read "" there. Saving writes LF line ends and every row at
        // full width, hence each row's trailing separator.
        f.write("Body;Hc;Az\r\nSun;12;180;\r\nMoon;;90\r\n");
    }
    TSortGrid g;
    g.LoadFromFile(in, ';');
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.ColCount(), 4); // the trailing empty field counts
    EXPECT_EQ(g.Cells(0, 0), "Body");
    EXPECT_EQ(g.Cells(2, 1), "180");
    EXPECT_EQ(g.Cells(3, 1), "");
    EXPECT_EQ(g.Cells(1, 2), "");
    g.SaveToFile(out, ',');
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Body,Hc,Az,\nSun,12,180,\nMoon,,90,\n"));
    f.close();
    // Line breaks in cells would split rows or vanish with the line end.
    g.SetCells(1, 1, "two\nlines");
    g.SetCells(3, 2, "90\r");
    g.SaveToFile(out, ';');
    // Read back, each line break has become a blank: "two\nlines" returns as "two lines" and
    // "90\r" as "90 ".
    TSortGrid back;
    back.LoadFromFile(out, ';');
    EXPECT_EQ(back.RowCount(), 3);
    EXPECT_EQ(back.Cells(1, 1), "two lines");
    EXPECT_EQ(back.Cells(3, 2), "90 ");
    // With the blank as separator a blank would make a new cell: they go.
    g.SaveToFile(out, ' ');
    // The blank that replaced the line break is dropped as well, so the cell returns as "twolines"
    // and the rows keep four columns.
    back.LoadFromFile(out, ' ');
    EXPECT_EQ(back.ColCount(), 4);
    EXPECT_EQ(back.Cells(1, 1), "twolines");
    // A file that cannot be opened throws InOutError.
    EXPECT_THROW(g.LoadFromFile(dir.filePath("missing.txt"), ';'), InOutError);
}

// 200 KB: one line of 100,000 separators, then 100,000 empty lines. As rows x
// the widest line that is 10^10 cells: refused with a message, and the grid
// keeps what it held.
TEST(SortGrid, FileTooLargeForTheGridIsRefused)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("wide.txt");
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100000, ';') + '\n' + QByteArray(100000, '\n'));
    }
    auto g = MakeGrid({{"a", "b"}});
    try {
        g->LoadFromFile(name, ';');
        ADD_FAILURE() << "loaded";
    } catch (const Error &e) {
        // The message names the file, the rows and the widest line's columns (100001 each) and the
        // cell limit, 1,000,000.
        EXPECT_EQ(std::string(e.what()), "File " + name.toStdString() +
                                             " is too large for the grid: 100001 rows x 100001 columns (at most "
                                             "1000000 cells)");
    }
    // The refused load left the grid as it was: the title row plus "a" and "b".
    EXPECT_EQ(g->RowCount(), 3);
    EXPECT_EQ(Column(*g, 0), (QStringList{"a", "b"}));

    // At the limit a file is taken; its short rows read and edit as full ones.
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // "x", 999 separators and "y" make 1000 columns; that line plus 999 empty ones make 1000
        // rows, exactly 1,000,000 cells.
        f.write("x" + QByteArray(999, ';') + "y\n" + QByteArray(999, '\n'));
    }
    g->LoadFromFile(name, ';');
    ASSERT_EQ(g->RowCount(), 1000);
    ASSERT_EQ(g->ColCount(), 1000);
    EXPECT_EQ(g->Cells(999, 0), "y");
    EXPECT_EQ(g->Cells(999, 999), "");
    g->SetObjects(500, 7, 42);
    g->SetCells(998, 3, "z");
    // MoveColumn(998, 0) puts column 998 first and shifts columns 0..997 right by one. "z" lands
    // at (0, 3), "x" at (1, 0), and the object at (500, 7) moves to (501, 7). Deleting column 1
    // then removes "x" and brings the object back to column 500.
    g->MoveColumn(998, 0);
    EXPECT_EQ(g->Cells(0, 3), "z");
    EXPECT_EQ(g->Cells(1, 0), "x");
    EXPECT_EQ(g->Objects(501, 7).toInt(), 42);
    g->DeleteColumn(1);
    EXPECT_EQ(g->Cells(1, 0), "");
    EXPECT_EQ(g->Objects(500, 7).toInt(), 42);
    EXPECT_EQ(g->ColCount(), 999);
}

TEST(SortGrid, CellValidationKeepsOrRestoresTheText)
{
    // The model's row 0 is grid row 1, so edit() changes cell (1, 1). Return validates a changed
    // cell. An accepted value is kept as the callback rewrote it and becomes the remembered text.
    // A refused value gives way to the remembered text, and an unchanged cell is not validated at
    // all.
    auto g = MakeGrid({{"a", "b"}, {"1", "2"}});
    g->SetOptions(g->Options() | goEditing);
    g->show();
    g->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(g.get()));
    g->MoveToCell(1, 1);
    g->setFocus();
    g->clearFocus();
    g->setFocus(); // entering the grid remembers the current cell
    int calls = 0;
    g->OnCellValidate = [&](TSortGrid *, int col, int row, QString &value, bool &valid) {
        ++calls;
        EXPECT_EQ(col, 1);
        EXPECT_EQ(row, 1);
        valid = value.toInt() > 0;
        if (valid)
            value = value + "!";
    };
    auto edit = [&](const QString &s) { g->model()->setData(g->model()->index(0, 1), s); };
    edit("5");
    EXPECT_TRUE(g->Modified());
    QTest::keyClick(g.get(), Qt::Key_Return);
    EXPECT_EQ(g->Cells(1, 1), "5!");
    edit("-1");
    QTest::keyClick(g.get(), Qt::Key_Return);
    EXPECT_EQ(g->Cells(1, 1), "5!"); // refused: the remembered text comes back
    QTest::keyClick(g.get(), Qt::Key_Return);
    EXPECT_EQ(calls, 2); // nothing changed, nothing to validate
}

TEST(SortGrid, CellFormatDrivesTheDrawing)
{
    // Rows alternate brushes: odd rows white, even rows 0xE0E0E0, whose three equal bytes read the
    // same in either channel order. Row 2 hides its text, so no pixel in the text area differs
    // from the background.
    auto g = MakeGrid({{"x", "y"}});
    g->SetBevelStyle(TCellBevelStyle::cbRaised);
    g->OnGetCellFormat = [](TSortGrid *, int, int row, TGridDrawState, TFormatOptions &f) {
        f.Brush = row % 2 ? clWhite : TColor(0xE0E0E0);
        if (row == 2)
            f.HideText = true;
    };
    QImage img(40, 20, QImage::Format_RGB32);
    for (int row : {1, 2}) {
        img.fill(Qt::black);
        QPainter p(&img);
        // The cell fills a black 40 x 20 image. Pixel (0, 5) on the left edge, (39, 5) on the
        // right and (20, 19) at the bottom show the bevel, and (38, 17) shows the brush.
        g->DrawCell(p, 0, row, QRect(0, 0, 40, 20), 0);
        p.end();
        SCOPED_TRACE(row);
        // Raised bevel: highlight on the left and top, shadow on the right and bottom.
        EXPECT_EQ(img.pixel(0, 5), QApplication::palette().color(QPalette::Light).rgb());
        EXPECT_EQ(img.pixel(39, 5), QApplication::palette().color(QPalette::Dark).rgb());
        EXPECT_EQ(img.pixel(20, 19), QApplication::palette().color(QPalette::Dark).rgb());
        const QRgb bg = row % 2 ? qRgb(255, 255, 255) : qRgb(0xE0, 0xE0, 0xE0);
        EXPECT_EQ(img.pixel(38, 17), bg);
        bool anyText = false;
        for (int y = 2; y < 18; ++y)
            for (int x = 2; x < 20; ++x)
                anyText |= img.pixel(x, y) != bg;
        EXPECT_EQ(anyText, row == 1);
    }
}

TEST(SortGrid, AutoSizeUsesTheFormatFontAndSizeEvents)
{
    auto g = MakeGrid({{"short", "a much longer text"}, {"1", "2"}});
    QFont big = g->font();
    big.setPointSize(big.pointSize() * 2);
    g->OnGetCellFormat = [&](TSortGrid *, int, int row, TGridDrawState, TFormatOptions &f) {
        if (row == 1)
            f.Font = big;
    };
    // Column 0 gets the width of its widest text, each text measured in the font its format gives
    // (row 1 doubled), plus the width of one 'x'.
    g->AutoSizeColumn(0);
    const int x = g->fontMetrics().horizontalAdvance('x');
    const int expect = std::max(QFontMetrics(big).horizontalAdvance("short"),
                                QFontMetrics(g->font()).horizontalAdvance("a much longer text"));
    EXPECT_EQ(g->ColWidths(0), expect + x);
    // The second argument adds 7 pixels. Column 1's widest text is either "1" in the big font or
    // the title "T1".
    g->AutoSizeColumns(false, 7);
    // The title row counts too.
    EXPECT_EQ(g->ColWidths(1), std::max(QFontMetrics(big).horizontalAdvance("1"), g->fontMetrics().horizontalAdvance("T1")) + x + 7);

    std::vector<std::pair<int, int>> sizes;
    // OnSizeChanged receives the column and row counts from before each change: SetRowCount(10)
    // reports 2 x 3, and SetColCount(4) reports 2 x 10.
    g->OnSizeChanged = [&](TSortGrid *, int c, int r) { sizes.push_back({c, r}); };
    g->SetRowCount(10);
    g->SetColCount(4);
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{2, 3}, {2, 10}}));
    // MoveToCell clamps to the first non-fixed cell.
    g->SetFixedCols(1);
    // With one fixed column and the fixed title row, (0, 0) becomes (1, 1).
    g->MoveToCell(0, 0);
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(g->Row(), 1);
}
