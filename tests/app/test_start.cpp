// Start-up formats and the start window's buttons.
#include "app/StartUp.h"
#include "app/fBsvSpla.h"
#include "app/fBsvdisc.h"
#include "Pictures.h"
#include "net/URLLabel.h"
#include "widgets/ButtonBitmaps.h"
#include "widgets/ExplBtn.h"
#include "widgets/Prompter.h"
#include "widgets/QtColor.h"
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

using namespace bsv;

// Only the first letter of the user's format decides: "d" or "D" gives day first, and "M" or "y"
// gives month first, each rewritten with slashes, two-digit fields and a four-digit year. An empty
// format stays empty.
TEST(StartUp, ShortDateFormatFollowsTheFirstLetter)
{
    struct Case {
        const char *user, *result;
    } cases[] = {{"d/M/yy", "dd/MM/yyyy"}, {"Dd.MM.yyyy", "dd/MM/yyyy"}, {"M/d/yy", "MM/dd/yyyy"},
                 {"yyyy-MM-dd", "MM/dd/yyyy"}, {"", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(NormalizedShortDateFormat(c.user), QString(c.result));
    }
    // The comma is set first so the test shows that ApplyStartupFormats puts a point in its place
    // even under a German locale.
    FormatSettings fs;
    fs.DecimalSeparator = ',';
    ApplyStartupFormats(fs, QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(fs.DecimalSeparator, '.');
    EXPECT_EQ(fs.ShortDateFormat, "dd/MM/yyyy");
    EXPECT_EQ(fs.LongTimeFormat, "hh:mm:ss");
    // A second call on the same settings rewrites the date order for the new locale, and the names
    // come in English with Sunday first and December last.
    ApplyStartupFormats(fs, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(fs.ShortDateFormat, "MM/dd/yyyy");
    EXPECT_EQ(fs.LongDayNames[0], "Sunday");
    EXPECT_EQ(fs.ShortMonthNames[11], "Dec");
}

TEST(StartWindow, ButtonsBringUpTheTools)
{
    // Plain widgets stand in for the three tool windows, so each button's work is seen as its
    // widget becoming visible.
    TFormBrisavantSplash start;
    QWidget chart, celestial, finder;
    start.ChartWindow = &chart;
    start.CelestialWindow = &celestial;
    start.StarFinderWindow = &finder;
    start.show();
    QTest::mouseClick(start.BCelestialNavigation, Qt::LeftButton);
    EXPECT_TRUE(celestial.isVisible());
    // A minimised chart window comes back to its normal state.
    chart.show();
    // The chart is shown and then minimised, so the click must restore its normal state as well as
    // show it.
    chart.showMinimized();
    QTest::mouseClick(start.BChartNavigation, Qt::LeftButton);
    EXPECT_TRUE(chart.isVisible());
    EXPECT_FALSE(chart.isMinimized());
    QTest::mouseClick(start.BStarFinder, Qt::LeftButton);
    EXPECT_TRUE(finder.isVisible());
    int disclaimers = 0;
    // A counter replaces ShowDisclaimer, so the click is counted without a real dialog opening.
    start.ShowDisclaimer = [&](QWidget *) { ++disclaimers; };
    QTest::mouseClick(start.BDisclaimer, Qt::LeftButton);
    EXPECT_EQ(disclaimers, 1);
}

// Each button shows its bitmap at the left of its caption: in its colours
// while the pointer is over it, in greys otherwise.
TEST(StartWindow, ButtonsShowTheirBitmapsInColourOnlyWhenHot)
{
    TFormBrisavantSplash start;
    start.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&start));
    for (TExplorerButton *b : start.findChildren<TExplorerButton *>()) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_FALSE(b->Bitmap().isNull());
        EXPECT_EQ(b->Layout(), TExplorerButtonLayout::blBitmapLeft);
        EXPECT_EQ(b->Options(), boMonoDisplay | boPopupMark | boShowBevel);
    }
    // Six buttons are expected, so a button dropped from the window fails here even though the
    // loop above checks none.
    EXPECT_EQ(start.findChildren<TExplorerButton *>().size(), 6);

    TExplorerButton *b = start.BCelestialNavigation;
    const QImage bitmap = b->Bitmap();
    // The cold render is searched for the bitmap in its own colours, and the bitmap must not be
    // found there.
    const QImage cold = b->Render();
    EXPECT_FALSE(test::FindPicture(cold, bitmap, ButtonBitmapKey()));
    QTest::mouseMove(b, b->rect().center());
    ASSERT_TRUE(b->IsHot());
    // Once the pointer is over the button, the coloured bitmap must appear and give the place
    // compared pixel by pixel below.
    const auto at = test::FindPicture(b->Render(), bitmap, ButtonBitmapKey());
    ASSERT_TRUE(at.has_value()) << "no coloured bitmap on the hot button";
    EXPECT_LT(at->x(), b->width() / 3); // at the left of the caption
    // Cold, the same place holds only the four greys of the generated bitmap.
    const QRgb greys[] = {qRgb(255, 255, 255), ToQColor(clBtnHighlight).rgb(), ToQColor(clBtnShadow).rgb(),
                          qRgb(0, 0, 0)};
    int recoloured = 0;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) {
            const QRgb c = bitmap.pixel(x, y);
            // Pixels of the key colour are skipped. Alpha is forced to opaque before comparing, so
            // only RGB decides.
            if (c == (ButtonBitmapKey() | 0xFF000000u))
                continue;
            const QRgb shown = cold.pixel(*at + QPoint(x, y)) | 0xFF000000u;
            EXPECT_NE(std::find(std::begin(greys), std::end(greys), shown), std::end(greys)) << x << "," << y;
            recoloured += shown != c;
        }
    // At least one pixel must differ from the bitmap. Otherwise a bitmap already drawn in these
    // greys would pass without any recolouring.
    EXPECT_GT(recoloured, 0);
}

// The product has no web address: its label is hidden rather than leading nowhere.
TEST(StartWindow, WebAddressLabelOnlyWithAnAddress)
{
    TFormBrisavantSplash start;
    start.show();
    // With no address, the label is hidden and holds no URL. SetWebAddress shows it with the same
    // string as its text and its link.
    EXPECT_FALSE(start.URLLabel->isVisible());
    EXPECT_TRUE(start.URLLabel->URL().isEmpty());
    start.SetWebAddress("https://example.org/");
    EXPECT_TRUE(start.URLLabel->isVisible());
    EXPECT_EQ(start.URLLabel->text(), "https://example.org/");
    EXPECT_EQ(start.URLLabel->URL(), "https://example.org/");
}

TEST(StartWindow, AboutThenOkReturnsToTheChartThenCloseEnds)
{
    TFormBrisavantSplash start;
    QWidget chart;
    start.ChartWindow = &chart;
    int questions = 0;
    // A counter replaces the desktop check, so the test sees exactly when closing runs it.
    start.CheckDesktopChanged = [&] { ++questions; };
    start.ShowAbout();
    EXPECT_TRUE(start.isVisible());
    // After ShowAbout, the close button reads "&Ok". A click on it shows the chart and puts back
    // "C&lose" without running the check. Only the next click hides the window and runs the check.
    EXPECT_EQ(start.BCloseBsv->Caption(), "&Ok");
    QTest::mouseClick(start.BCloseBsv, Qt::LeftButton);
    EXPECT_TRUE(start.isVisible()); // the program keeps running
    EXPECT_TRUE(chart.isVisible());
    EXPECT_EQ(start.BCloseBsv->Caption(), "C&lose");
    EXPECT_EQ(questions, 0);
    QTest::mouseClick(start.BCloseBsv, Qt::LeftButton);
    EXPECT_FALSE(start.isVisible());
    EXPECT_EQ(questions, 1); // the desktop question, once, never cancelling
}

TEST(Disclaimer, ShowsTheTermsAndCloses)
{
    TFormBsvDisclaimer d;
    d.show();
    EXPECT_EQ(d.windowTitle(), "Brisavant Light");
    EXPECT_TRUE(d.Terms()->isReadOnly());
    EXPECT_TRUE(d.Terms()->toPlainText().contains("DISCLAIMER"));
    // BitBtn1Click is called directly rather than through a click, and it must hide the
    // disclaimer.
    d.BitBtn1Click();
    EXPECT_FALSE(d.isVisible());
}
