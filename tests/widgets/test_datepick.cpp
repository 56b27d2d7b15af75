/*
 * Tests drive the month grid, the pop-up calendar and the date dialog from outside: where day 1
 * lands for each week start, month and year steps that cut the day to the target month's length,
 * part setters, mouse and key navigation, weekend painting, pop-up keys and closing, setup, and
 * the dialog's geometry. Each test builds a fresh widget, sets a date through SetCalendarDate or
 * SetValue, then compares against dates built with EncodeDate.
 */
#include "widgets/DatePick.h"
#include "base/FormatSettings.h"
#include "widgets/DateUtil.h"
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace bsv;

namespace {
// Wraps EncodeDate so the case tables read as year, month, day.
TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }
// Local today with the time dropped: the date the widgets show after "t", a title double-click, or
// a null or unreadable value.
TDateTime Today() { return DateOf(NowLocal()); }
} // namespace

TEST(Calendar, DayOneLandsByTheWeekStart)
{
    // June 2026 starts on a Monday, March 2026 on a Sunday.
    struct Case {
        TDateTime date;
        TDayOfWeekName start;
        // The value MonthOffset reports, which is day number minus cell index (row - 1) * 7 +
        // column. Day 1 in column 6 gives 1 - 6 = -5.
        int offset;
        // Column and row of day 1. Row 0 holds the weekday names, so days start in row 1.
        QPoint dayOneCell;
    } cases[] = {
        {D(2026, 6, 10), TDayOfWeekName::Mon, 1, {0, 1}},
        {D(2026, 3, 10), TDayOfWeekName::Mon, -5, {6, 1}},
        {D(2026, 3, 10), TDayOfWeekName::Sun, 1, {0, 1}},
        {D(2026, 6, 10), TDayOfWeekName::Sun, 0, {1, 1}},
    };
    for (const auto &c : cases) {
        TUiCalendar cal;
        cal.SetStartOfWeek(c.start);
        cal.SetCalendarDate(c.date);
        // Labels each failure with the case's date and the numeric week start.
        SCOPED_TRACE(DateToStr(c.date) + " start " + std::to_string(int(c.start)));
        EXPECT_EQ(cal.MonthOffset(), c.offset);
        EXPECT_EQ(cal.DayAt(c.dayOneCell.x(), c.dayOneCell.y()), 1);
        // The cell left of day 1 has no day and reads 0. When day 1 is in column 0, that cell is
        // column -1, outside the grid.
        EXPECT_EQ(cal.DayAt(c.dayOneCell.x() - 1, 1), 0);
    }
    TUiCalendar cal;
    cal.SetCalendarDate(D(2026, 3, 31));
    // Uses the default week start, which matches the Monday cases: offset -5, so 31 maps to cell
    // index 36, and 36 = 5 * 7 + 1.
    EXPECT_EQ(cal.SelectedCell(), QPoint(1, 6)); // 31 - (-5) = 36: column 1, row 6
    // With the Monday start, column 0 shows ShortDayNames[1] and column 6 shows entry 0, so the
    // names table starts at Sunday.
    EXPECT_EQ(cal.CellText(0, 0), QString::fromStdString(AppFormat().ShortDayNames[1]));
    EXPECT_EQ(cal.CellText(6, 0), QString::fromStdString(AppFormat().ShortDayNames[0]));
}

// A step keeps the day unless the target month is shorter, in which case it lands on that month's
// last day. Steps cross year ends in both directions.
TEST(Calendar, MonthAndYearStepsCutTheDay)
{
    struct Case {
        TDateTime from;
        // A member pointer, so one loop can drive any of the four step methods.
        void (TUiCalendar::*step)();
        TDateTime to;
    } cases[] = {
        {D(2025, 1, 31), &TUiCalendar::NextMonth, D(2025, 2, 28)},
        {D(2024, 1, 31), &TUiCalendar::NextMonth, D(2024, 2, 29)},
        {D(2024, 3, 31), &TUiCalendar::PrevMonth, D(2024, 2, 29)},
        {D(2024, 12, 15), &TUiCalendar::NextMonth, D(2025, 1, 15)},
        {D(2024, 1, 15), &TUiCalendar::PrevMonth, D(2023, 12, 15)},
        {D(2024, 2, 29), &TUiCalendar::NextYear, D(2025, 2, 28)},
        {D(2024, 2, 29), &TUiCalendar::PrevYear, D(2023, 2, 28)},
    };
    for (const auto &c : cases) {
        TUiCalendar cal;
        cal.SetCalendarDate(c.from);
        (cal.*c.step)();
        EXPECT_EQ(cal.CalendarDate(), c.to) << DateToStr(c.from);
    }
}

// Month 13, month 0, day 0 and day 30 in a 29-day February are all rejected without a changed
// signal. Setting the year it already has counts as no change either.
TEST(Calendar, PartSettersIgnoreBadValuesAndCutTheDay)
{
    TUiCalendar cal;
    cal.SetCalendarDate(D(2024, 2, 29));
    QSignalSpy changes(&cal, &TUiCalendar::changed);
    cal.SetMonth(13);
    cal.SetMonth(0);
    cal.SetDay(0);
    cal.SetDay(30);
    cal.SetYear(2024);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(cal.CalendarDate(), D(2024, 2, 29));
    // The year change is the first change counted. The date set and month set below make it three.
    cal.SetYear(2025); // 29 February does not exist in 2025
    EXPECT_EQ(cal.CalendarDate(), D(2025, 2, 28));
    cal.SetCalendarDate(D(2025, 1, 31));
    cal.SetMonth(4);
    EXPECT_EQ(cal.CalendarDate(), D(2025, 4, 30));
    // Set dates turn off following the current date.
    EXPECT_FALSE(cal.UseCurrentDate());
    EXPECT_EQ(changes.count(), 3);
}

TEST(Calendar, MouseAndKeys)
{
    TUiCalendar cal;
    cal.resize(210, 140);
    cal.SetCalendarDate(D(2026, 6, 10)); // June 2026: day 1 in column 0
    cal.show();
    // Day (3 - 1) * 7 + 2 + 1 = 17 with June's offset of 1.
    const QRect r = cal.CellRect(2, 3); // day 17
    QTest::mouseClick(&cal, Qt::LeftButton, Qt::NoModifier, r.center());
    EXPECT_EQ(cal.Day(), 17);
    QTest::mouseClick(&cal, Qt::LeftButton, Qt::NoModifier, cal.CellRect(6, 4).center()); // day 28
    EXPECT_EQ(cal.Day(), 28);
    // Cell (3, 6) would be day 5 * 7 + 3 + 1 = 39, past June's 30. The click lands on a blank cell
    // and changes nothing.
    QTest::mouseClick(&cal, Qt::LeftButton, Qt::NoModifier, cal.CellRect(3, 6).center()); // blank
    EXPECT_EQ(cal.Day(), 28);
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        TDateTime expect;
    } steps[] = {
        {Qt::Key_Right, Qt::NoModifier, D(2026, 6, 29)}, {Qt::Key_Up, Qt::NoModifier, D(2026, 6, 22)},
        {Qt::Key_Down, Qt::NoModifier, D(2026, 6, 29)},  {Qt::Key_Right, Qt::NoModifier, D(2026, 6, 30)},
        {Qt::Key_Right, Qt::NoModifier, D(2026, 7, 1)},  {Qt::Key_Minus, Qt::KeypadModifier, D(2026, 6, 30)},
        {Qt::Key_Plus, Qt::KeypadModifier, D(2026, 7, 1)},
    };
    // Right and Left move one day, Up and Down seven, and keypad minus and plus one day, each
    // crossing month ends. From the 29th, Right twice reaches 1 July.
    for (const auto &s : steps) {
        QTest::keyClick(&cal, s.key, s.mods);
        EXPECT_EQ(cal.CalendarDate(), s.expect) << s.key;
    }
    QTest::keyClicks(&cal, "t");
    EXPECT_EQ(cal.CalendarDate(), Today());
    // ReadOnly blocks only the mouse here; SetCalendarDate still sets the date.
    cal.ReadOnly = true;
    cal.SetCalendarDate(D(2026, 6, 10));
    QTest::mouseClick(&cal, Qt::LeftButton, Qt::NoModifier, r.center());
    EXPECT_EQ(cal.Day(), 10);
}

TEST(Calendar, WeekendColumnsInTheWeekendColour)
{
    TUiCalendar cal;
    cal.resize(210, 140);
    // Putting the selection in column 0 keeps its highlight out of the Sunday column being
    // checked.
    cal.SetCalendarDate(D(2026, 6, 1)); // selected: Monday the 1st, column 0
    cal.SetWeekendColor(clRed);
    QImage img(cal.size(), QImage::Format_RGB32);
    cal.render(&img);
    // True if any pixel of the cell's rectangle is pure red.
    auto hasRed = [&](int col, int row) {
        const QRect r = cal.CellRect(col, row);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (img.pixel(x, y) == qRgb(255, 0, 0))
                    return true;
        return false;
    };
    EXPECT_TRUE(hasRed(6, 0)); // the weekday name too
    // Cell (6, 2) is day 7 + 6 + 1 = 14. Column 5 is Saturday the 13th, which the default weekends
    // leave uncoloured.
    EXPECT_TRUE(hasRed(6, 2)); // Sunday the 14th
    EXPECT_FALSE(hasRed(5, 2));
}

TEST(PopupCalendar, KeysTitleAndAcceptingARelease)
{
    QWidget owner;
    TPopupCalendar *p = CreatePopupCalendar(&owner);
    // 187 x 124 at the least; wider names widen it (see the date edit's tests).
    EXPECT_GE(p->width(), 187);
    EXPECT_GE(p->height(), 124);
    int accepted = 0, cancelled = 0;
    // Counts closes by the flag passed: accept or cancel.
    p->OnCloseUp = [&](TPopupWindow *, bool a) { (a ? accepted : cancelled)++; };
    p->SetValue(D(2025, 1, 31));
    EXPECT_EQ(p->TitleLabel()->text(), "January, 2025");
    p->show();
    // PageDown steps a month, cutting 31 January to 28 February. Ctrl+PageUp then steps a year
    // back and keeps the 28th.
    QTest::keyClick(p, Qt::Key_PageDown);
    EXPECT_EQ(p->GetValue().toDouble(), D(2025, 2, 28));
    EXPECT_EQ(p->TitleLabel()->text(), "February, 2025");
    QTest::keyClick(p, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(p->GetValue().toDouble(), D(2024, 2, 28));
    QTest::keyClick(p, Qt::Key_Right); // goes to the grid
    EXPECT_EQ(p->GetValue().toDouble(), D(2024, 2, 29));
    // Button 3 steps a year forward from 29 February 2024 and cuts the day to 28 February 2025.
    QTest::mouseClick(p->Buttons(3), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(p->GetValue().toDouble(), D(2025, 2, 28));
    QTest::mouseDClick(p->TitleLabel(), Qt::LeftButton);
    EXPECT_EQ(p->GetValue().toDouble(), Today());
    // A release on a day closes with accept; one on a blank cell does not.
    p->SetValue(D(2026, 6, 10));
    TLocCalendar *cal = p->Calendar();
    // (3, 6) is day 39 in June 2026, a blank cell, so no accept. (2, 3) is day 17 and closes with
    // accept.
    QTest::mouseClick(cal, Qt::LeftButton, Qt::NoModifier, cal->CellRect(3, 6).center());
    EXPECT_EQ(accepted, 0);
    QTest::mouseClick(cal, Qt::LeftButton, Qt::NoModifier, cal->CellRect(2, 3).center());
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(p->GetValue().toDouble(), D(2026, 6, 17));
    p->OnCloseUp = nullptr;
    // Unreadable and null values show today.
    p->SetValue(QVariant(0.0));
    EXPECT_EQ(p->GetValue().toDouble(), Today());
    p->SetValue(QString(" / / "));
    EXPECT_EQ(p->GetValue().toDouble(), Today());
    // Read day first, so this is 5 March 2024.
    p->SetValue(QString("05/03/2024"));
    EXPECT_EQ(p->GetValue().toDouble(), D(2024, 3, 5));
}

TEST(PopupCalendar, SetupTakesWeekStartWeekendsAndHints)
{
    QWidget owner;
    TPopupCalendar *p = CreatePopupCalendar(&owner);
    // An empty hint keeps the button's built-in tooltip; a non-empty one replaces it. The false
    // argument is what clears FourDigitYear.
    SetupPopupCalendar(p, TDayOfWeekName::Sun, DayBit(TDayOfWeekName::Sat), false, {"", "Back", "", "Year on"},
                       clBlue);
    EXPECT_EQ(p->Calendar()->StartOfWeek(), TDayOfWeekName::Sun);
    EXPECT_EQ(p->Calendar()->Weekends(), DayBit(TDayOfWeekName::Sat));
    EXPECT_EQ(p->Calendar()->WeekendColor(), clBlue);
    EXPECT_FALSE(p->FourDigitYear);
    EXPECT_EQ(p->Buttons(0)->toolTip(), "Previous Year");
    EXPECT_EQ(p->Buttons(1)->toolTip(), "Back");
    EXPECT_EQ(p->Buttons(3)->toolTip(), "Year on");
}

TEST(DateDialog, KeysStepMonthsAndEnterConfirms)
{
    TSelectDateDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Select a Date");
    dlg.Calendar->SetCalendarDate(D(2025, 3, 31));
    dlg.show();
    EXPECT_EQ(dlg.TitleLabel->text(), "March, 2025");
    // Tab steps a month forward, cutting 31 March to 30 April. Backtab steps back and keeps the
    // 30th. Ctrl+PageDown steps a year.
    QTest::keyClick(&dlg, Qt::Key_Tab);
    EXPECT_EQ(dlg.Calendar->CalendarDate(), D(2025, 4, 30));
    QTest::keyClick(&dlg, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(dlg.Calendar->CalendarDate(), D(2025, 3, 30));
    QTest::keyClick(&dlg, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(dlg.Calendar->CalendarDate(), D(2026, 3, 30));
    EXPECT_EQ(dlg.TitleLabel->text(), "March, 2026");
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(DateDialog, SelectDateReturnsTheChosenDateOnlyOnOk)
{
    TDateTime d = D(2020, 5, 17);
    // Runs once SelectDate's modal loop is running and finds the dialog as the active modal
    // widget. ASSERT_NE leaves only the lambda.
    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<TSelectDateDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), "Enter GMT date");
        EXPECT_EQ(dlg->Calendar->CalendarDate(), EncodeDate(2020, 5, 17));
        dlg->Calendar->NextMonth();
        dlg->accept();
    });
    EXPECT_TRUE(SelectDate(d, "Enter GMT date", TDayOfWeekName::Mon, {}, clRed, DayBit(TDayOfWeekName::Sun)));
    // The date is written back on accept, with the month step made inside the dialog.
    EXPECT_EQ(d, D(2020, 6, 17));
    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<TSelectDateDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->Calendar->CalendarDate(), DateOf(NowLocal())); // the null date shows today
        dlg->reject();
    });
    TDateTime n = 0.0;
    // On reject, SelectDate returns false and leaves the variable as it was.
    EXPECT_FALSE(SelectDate(n, "", TDayOfWeekName::Mon, {}, clRed, 0));
    EXPECT_EQ(n, 0.0);
}

// The speed buttons take a glyph's bottom-left pixel as its transparent
// colour: it must be the white background in all four arrows, never a black
// arrow pixel (that would show the arrows as a white shape on the face).
TEST(PopupCalendar, ArrowGlyphsKeyOnTheirWhiteBackground)
{
    struct Case {
        const char *name;
        // Each triangle has rows of 2, 4 and 6 pixels, which is 12. The double arrows have two
        // triangles, so 24.
        int black; // arrow pixels: one or two triangles of 2 + 4 + 6
    } cases[] = {{"PREV2", 24}, {"PREV1", 12}, {"NEXT1", 12}, {"NEXT2", 24}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage g = CalendarArrowGlyph(c.name);
        ASSERT_EQ(g.size(), QSize(8, 6));
        // The bottom-left pixel is the one taken as the transparent colour.
        EXPECT_EQ(g.pixel(0, 5), qRgb(255, 255, 255));
        int black = 0;
        for (int y = 0; y < g.height(); ++y)
            for (int x = 0; x < g.width(); ++x)
                black += g.pixel(x, y) == qRgb(0, 0, 0);
        EXPECT_EQ(black, c.black);
    }
}
// However wide the title makes the dialog, the calendar keeps the size it
// has in the 222 x 154 client: the 222 x 111 panel between the 22-pixel top
// and the 21-pixel buttons, less its 1-pixel bevel, is 220 x 109; cells
// (220 - 6) / 7 = 30 wide and (109 - 6) / 7 = 14 high with a 1-pixel line
// between. The top panel's arrows keep 3 pixels to either end, and OK and
// Cancel share the bottom (overlapping by a pixel, 112 + 111 on 222).
TEST(DateDialog, CalendarKeepsItsSizeWhateverTheTitle)
{
    for (const char *title : {"", "Enter the GMT date of the sight, then press OK"}) {
        SCOPED_TRACE(title);
        TSelectDateDlg dlg;
        // The empty title keeps the dialog's default.
        if (*title)
            dlg.setWindowTitle(title);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        const int w = dlg.width();
        EXPECT_GE(w, 222);
        EXPECT_EQ(dlg.height(), 154);
        TUiCalendar *cal = dlg.Calendar;
        EXPECT_EQ(cal->size(), QSize(220, 109));
        // The 222-wide block is centred in the dialog, plus the 1-pixel bevel. Its top is at 22 +
        // 1 = 23. With w = 222 the calendar sits at (1, 23).
        EXPECT_EQ(QRect(cal->mapTo(&dlg, QPoint()), cal->size()), QRect((w - 222) / 2 + 1, 23, 220, 109));
        EXPECT_EQ(cal->CellRect(0, 0), QRect(0, 0, 30, 14));
        // Cells repeat every 31 by 15 pixels, a cell plus a line: 6 * 31 = 186 and 6 * 15 = 90.
        EXPECT_EQ(cal->CellRect(6, 6), QRect(186, 90, 30, 14));
        EXPECT_EQ(dlg.Buttons[0]->mapTo(&dlg, QPoint()), QPoint(3, 3));
        // Point 16 of the last button is its right edge, 3 pixels in from the dialog's edge.
        EXPECT_EQ(dlg.Buttons[3]->mapTo(&dlg, QPoint(16, 0)), QPoint(w - 3, 3));
        QPushButton *ok = nullptr, *cancel = nullptr;
        for (QPushButton *b : dlg.findChildren<QPushButton *>())
            (b->text() == "OK" ? ok : cancel) = b;
        ASSERT_TRUE(ok && cancel);
        // OK is w / 2 + 1 wide and Cancel starts at w / 2, so they share one column. For w = 222
        // that is 112 and 111.
        EXPECT_EQ(ok->geometry(), QRect(0, 133, w / 2 + 1, 21));
        EXPECT_EQ(cancel->geometry(), QRect(w / 2, 133, w - w / 2, 21));
    }
}
