// The chart information dialog filled from a chart view with a real chart file.
#include "QtTyping.h"
#include "support_chartwin.h"
#include "chartwin/fChartInfo.h"
#include "chart/Dcarta.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace bsv;


namespace {

// Two polygons of 3 and 4 points.
const char Coast[] = "O;Polygon;Cape\n"
                     "P;   1.00000;   2.00000;\n"
                     "P;   1.50000;   2.00000;\n"
                     "P;   1.50000;   2.50000;\n"
                     "O;Polygon;Isle\n"
                     "P;   0.10000;   0.10000;\n"
                     "P;   0.20000;   0.10000;\n"
                     "P;   0.20000;   0.20000;\n"
                     "P;   0.10000;   0.20000;\n";

class ChartInfo : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TLogCarta view;
    QString chart;

    void SetUp() override
    {
        // mkpath creates both folder levels at once; the chart file cannot be opened for writing
        // until they exist.
        ASSERT_TRUE(QDir(dir.path()).mkpath("charts/south"));
        chart = QDir(dir.path()).filePath("charts/south/coast.cht");
        QFile f(chart);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // QIODevice::write with a plain char pointer writes up to the terminating NUL, so the file
        // holds sizeof(Coast) - 1 bytes.
        f.write(Coast);
        f.close();
        view.resize(200, 150);
        // Every test starts from a view that has this chart loaded. Tests that replace only
        // ChartFileName still see its two polygons.
        view.OpenChart(chart.toStdString());
    }
};

TEST_F(ChartInfo, ShowsNameCountsAndSize)
{
    TFormChartInfo form;
    EXPECT_EQ(form.windowTitle(), "Chart Info");
    form.FillChartInfo(view);
    EXPECT_EQ(form.LChartName->text(), "coast.cht");
    // Cape has 3 points and Isle has 4, so the chart has 2 polygons and 3 + 4 = 7 points.
    EXPECT_EQ(form.LNPolygons->text(), "2");
    EXPECT_EQ(form.LNPoints->text(), "7");
    EXPECT_EQ(form.LFileSize->text(), QString::number(sizeof(Coast) - 1) + " bytes");
}

TEST_F(ChartInfo, NameAfterAnyFolderSeparator)
{
    // The names are a backslash path, a drive letter with a colon, and a slash path padded with
    // spaces. Each must reduce to the bare file name.
    for (const char *name : {"C:\\charts\\coast.cht", "D:coast.cht", "  /tmp/x/coast.cht  "}) {
        TFormChartInfo form;
        view.ChartFileName = name; // none of these exists: the size stays "0"
        form.FillChartInfo(view);
        EXPECT_EQ(form.LChartName->text(), "coast.cht") << name;
        EXPECT_EQ(form.LFileSize->text(), "0") << name;
        EXPECT_EQ(form.LNPolygons->text(), "2");
    }
}

TEST_F(ChartInfo, WithoutAChartNothingChanges)
{
    // A fresh view with no chart opened and a name of blanks only. All four labels must keep their
    // empty-state texts.
    TLogCarta empty;
    empty.ChartFileName = "   ";
    TFormChartInfo form;
    form.FillChartInfo(empty);
    EXPECT_EQ(form.LChartName->text(), "[none]");
    EXPECT_EQ(form.LNPolygons->text(), "0");
    EXPECT_EQ(form.LNPoints->text(), "0");
    EXPECT_EQ(form.LFileSize->text(), "0");
}

// What stands in the chart's place but is no file: a folder, or a pipe,
// which is never opened (that would wait for a writer).
TEST_F(ChartInfo, AFileThatCannotBeOpenedShowsAnError)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder.cht"));
    // WatchedPipe comes from the chartwin test support. Made reports whether the pipe was created,
    // and ReaderWaited reports whether something opened it for reading.
    const chartwintest::WatchedPipe pipe(QDir(dir.path()).filePath("pipe.cht"));
    ASSERT_TRUE(pipe.Made());
    for (const char *name : {"folder.cht", "pipe.cht"}) {
        SCOPED_TRACE(name);
        view.ChartFileName = QDir(dir.path()).filePath(name).toStdString();
        TFormChartInfo form;
        form.FillChartInfo(view);
        // The name label still shows the last path part even though the size cannot be read.
        EXPECT_EQ(form.LChartName->text(), name);
        EXPECT_EQ(form.LFileSize->text(), "[error]");
    }
    EXPECT_FALSE(pipe.ReaderWaited()) << "the pipe was opened for reading";
}

TEST_F(ChartInfo, ShownModallyAndClosedWithItsButton)
{
    QString shownName;
    bool wasModal = false;
    QPointer<TFormChartInfo> shown;
    // A zero-delay timer fires only once the event loop is running. Here that is the modal loop
    // inside ShowChartInfo, so the lambda finds the dialog as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<TFormChartInfo *>(QApplication::activeModalWidget());
        // ASSERT_NE inside the lambda returns only from the lambda, not from the test.
        ASSERT_NE(form, nullptr);
        shown = form;
        wasModal = form->isModal();
        shownName = form->LChartName->text();
        QTest::mouseClick(form->BClose, Qt::LeftButton);
        // If the button did not close the dialog, reject ends the modal loop so ShowChartInfo
        // returns and the test cannot hang.
        if (form->isVisible()) {
            ADD_FAILURE() << "still open";
            form->reject();
        }
    });
    ShowChartInfo(nullptr, view);
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(shownName, "coast.cht");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // QPointer becomes null when its object is deleted, so this shows the dialog was freed, not
    // just hidden.
    EXPECT_TRUE(shown.isNull()); // freed after closing
}

} // namespace
