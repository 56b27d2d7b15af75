// Start-up formats and the start window's buttons.
#include "app/StartUp.h"
#include "app/fBsvSpla.h"
#include "app/fBsvdisc.h"
#include "base/Errors.h"
#include "widgets/ExplBtn.h"
#include "widgets/Prompter.h"
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace bsv;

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
    FormatSettings fs;
    fs.DecimalSeparator = ',';
    ApplyStartupFormats(fs, QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(fs.DecimalSeparator, '.');
    EXPECT_EQ(fs.ShortDateFormat, "dd/MM/yyyy");
    EXPECT_EQ(fs.LongTimeFormat, "hh:mm:ss");
    ApplyStartupFormats(fs, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(fs.ShortDateFormat, "MM/dd/yyyy");
    EXPECT_EQ(fs.LongDayNames[0], "Sunday");
    EXPECT_EQ(fs.ShortMonthNames[11], "Dec");
}

TEST(StartWindow, ButtonsBringUpTheTools)
{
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
    chart.showMinimized();
    QTest::mouseClick(start.BChartNavigation, Qt::LeftButton);
    EXPECT_TRUE(chart.isVisible());
    EXPECT_FALSE(chart.isMinimized());
    QTest::mouseClick(start.BStarFinder, Qt::LeftButton);
    EXPECT_TRUE(finder.isVisible());
    int disclaimers = 0;
    start.ShowDisclaimer = [&](QWidget *) { ++disclaimers; };
    QTest::mouseClick(start.BDisclaimer, Qt::LeftButton);
    EXPECT_EQ(disclaimers, 1);
}

TEST(StartWindow, AboutThenOkReturnsToTheChartThenCloseEnds)
{
    TFormBrisavantSplash start;
    QWidget chart;
    start.ChartWindow = &chart;
    int questions = 0;
    start.CheckDesktopChanged = [&] { ++questions; };
    start.ShowAbout();
    EXPECT_TRUE(start.isVisible());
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

// After a failed save, No gives the changes up knowingly and the program ends.
TEST(StartWindow, NoAfterAFailedSaveAtExitEnds)
{
    ScriptedPrompter sp;
    PrompterGuard guard(sp);
    TFormBrisavantSplash start;
    start.CheckDesktopChanged = [] { throw Error("Error creating file /x/trip.bsv"); };
    start.DesktopChanged = [] { return true; };
    int saves = 0;
    start.SaveDesktopAs = [&] { ++saves; };
    start.show();
    sp.expect(PromptKind::YesNoCancel, Answer::No);
    QTest::mouseClick(start.BCloseBsv, Qt::LeftButton);
    EXPECT_FALSE(start.isVisible());
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(sp.allAnswered());
}

TEST(Disclaimer, ShowsTheTermsAndCloses)
{
    TFormBsvDisclaimer d;
    d.show();
    EXPECT_EQ(d.windowTitle(), "Brisavant Light");
    EXPECT_TRUE(d.Terms()->isReadOnly());
    EXPECT_TRUE(d.Terms()->toPlainText().contains("DISCLAIMER"));
    d.BitBtn1Click();
    EXPECT_FALSE(d.isVisible());
}
