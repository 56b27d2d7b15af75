// The shared chart symbols: look-ups, labels and the view count.
#include "chart/Dchtbmps.h"
#include <QFont>
#include <QFontMetrics>
#include <gtest/gtest.h>

using namespace bsv;

// Symbols exist only while the acquire count is above zero, and two acquires need two releases.
// Before any acquire, both the look-up and label making return null.
TEST(Dchtbmps, LivesWhileAViewHoldsIt)
{
    EXPECT_EQ(GetChartBitmap("HAND"), nullptr);
    EXPECT_EQ(MakeLabelBitmap("x"), nullptr);
    AcquireChartBitmaps();
    AcquireChartBitmaps();
    // After one of the two releases the count is still one, so the symbols stay.
    ReleaseChartBitmaps();
    EXPECT_NE(GetChartBitmap("HAND"), nullptr);
    ReleaseChartBitmaps();
    // The second release brings the count to zero, and the look-up is null again.
    EXPECT_EQ(GetChartBitmap("HAND"), nullptr);
    EXPECT_EQ(ChartBitmapsRefCount(), 0);
}

TEST(Dchtbmps, SymbolsFoundByNameWhateverTheCase)
{
    AcquireChartBitmaps();
    for (const char *name : ChartSymbolNames) {
        SCOPED_TRACE(name);
        const TChartBitmap *b = GetChartBitmap(name);
        ASSERT_NE(b, nullptr);
        // The look-up ignores case: the lowercase name yields the same pointer.
        EXPECT_EQ(GetChartBitmap(QString(name).toLower().toStdString()), b);
        EXPECT_LE(b->Image.height(), 20);
        EXPECT_EQ(b->Image.pixel(0, 0), qRgb(128, 128, 0)); // the transparent key
        // The corner that holds the key colour in Image has alpha zero in the Transparent copy.
        EXPECT_EQ(qAlpha(b->Transparent.pixel(0, 0)), 0);
    }
    EXPECT_NE(GetChartBitmap("HAND"), GetChartBitmap("ANCOR"));
    ReleaseChartBitmaps();
}

TEST(Dchtbmps, LabelsForUnknownNames)
{
    AcquireChartBitmaps();
    // The width and height checks below are measured with this unantialiased 8-point font.
    QFont font("MS Sans Serif");
    font.setPointSize(8);
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics fm(font);
    // Colour pairs by the sum of the character codes mod 8: Lighthouse 1052 -> 4, Buoy 415 -> 7.
    const struct {
        const char *name, *text;
        QRgb back;
    } cases[] = {{"Lighthouse", "lighthouse", qRgb(0, 0, 0)}, {"Buoy", "buoy", qRgb(0, 0, 128)}};
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        const TChartBitmap *b = GetChartBitmap(c.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(GetChartBitmap(c.name), b); // made once
        EXPECT_EQ(GetChartBitmap(QString(c.name).toUpper().toStdString()), b);
        // A label is 3 pixels wider than its text's advance and 1 pixel taller than the font.
        EXPECT_EQ(b->Image.width(), fm.horizontalAdvance(c.text) + 3);
        EXPECT_EQ(b->Image.height(), fm.height() + 1);
        // The second row and the bottom row both show the background picked by the name's code
        // sum.
        EXPECT_EQ(b->Image.pixel(1, 1), c.back);
        EXPECT_EQ(b->Image.pixel(1, b->Image.height() - 1), c.back);
        // The top row and left column are never painted: they hold the key.
        EXPECT_EQ(b->Image.pixel(0, 0), qRgb(128, 128, 0));
        EXPECT_EQ(b->Image.pixel(5, 0), qRgb(128, 128, 0));
        EXPECT_EQ(b->Image.pixel(0, 5), qRgb(128, 128, 0));
    }
    ReleaseChartBitmaps();
}
