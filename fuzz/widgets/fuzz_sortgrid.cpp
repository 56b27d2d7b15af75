// A text file's bytes loaded into the sort grid: either refused as too large
// (rows times the widest line past the documented limit, the grid unchanged)
// or held cell for cell as the lines and fields say; saved and loaded again
// it gives the same grid (a CR left in a cell comes back as the writer wrote
// it). The bytes go through the grid's own reader and writer, not the disk.
#include "base/Errors.h"
#include "base/TextCodec.h"
#include "widgets/SortGrid.h"
#include "FuzzApp.h"

#include <QApplication>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace bsv;

namespace {

// b read back from what a saved: the same cells, line breaks as the writer
// leaves them.
bool SameGrid(const TSortGrid &a, const TSortGrid &b, QChar sep)
{
    if (a.RowCount() != b.RowCount() || a.ColCount() != b.ColCount())
        return false;
    for (int r = 0; r < a.RowCount(); ++r) {
        QStringList cells = a.Rows(r);
        for (QString &c : cells)
            c = TSortGrid::WithoutLineBreaks(c, sep);
        if (cells != b.Rows(r))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzApp<QApplication>("fuzz_sortgrid");
    // The grids live for the whole run. Each input leaves them empty and lets
    // the event loop do what they left to it (their delayed layout), so that
    // no input leaves the next one state to free: with leak detection on, an
    // input that allocates more than it frees costs a whole leak check.
    static TSortGrid grid, again;
    struct Emptied {
        ~Emptied()
        {
            grid.LoadFromBytes({}, QLatin1Char(';'), QString());
            again.LoadFromBytes({}, QLatin1Char(';'), QString());
            QCoreApplication::processEvents();
        }
    } emptied;
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const QChar sep = QLatin1Char(";,\t "[size > 0 ? data[0] % 4 : 0]);
    const QString in = QStringLiteral("in.txt");

    // What the file holds, line by line and field by field.
    std::vector<QStringList> fields;
    qint64 widest = 0;
    for (const std::string &line : SplitLines(DecodeFileText(bytes))) {
        fields.push_back(QString::fromStdString(line).split(sep));
        widest = std::max<qint64>(widest, fields.back().size());
    }
    const qint64 rows = std::max<qint64>(qint64(fields.size()), grid.FixedRows() + 1);
    const qint64 cols = std::max<qint64>(grid.FixedCols() + 1, widest);

    const int rowsBefore = grid.RowCount(), colsBefore = grid.ColCount();
    try {
        grid.LoadFromBytes(bytes, sep, in);
    } catch (const Error &e) {
        if (rows * cols <= TSortGrid::MaxFileCells || std::string(e.what()).find("is too large for the grid") == std::string::npos ||
            grid.RowCount() != rowsBefore || grid.ColCount() != colsBefore)
            std::abort();
        return 0;
    }
    if (rows * cols > TSortGrid::MaxFileCells || grid.RowCount() != rows || grid.ColCount() != cols)
        std::abort();
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c) {
            const QString want = std::size_t(r) < fields.size() ? fields[size_t(r)].value(c) : QString();
            if (grid.Cells(c, r) != want)
                std::abort();
        }

    again.LoadFromBytes(grid.SaveToBytes(sep), sep, QStringLiteral("out.txt"));
    if (!SameGrid(grid, again, sep))
        std::abort();
    return 0;
}
