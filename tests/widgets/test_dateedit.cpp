/*
 * Checks TDateEdit, a masked line edit for dates with a calendar button: reading and writing the
 * date, year digits and blank characters, opening the drop-down calendar and where it goes, its
 * keys and acceptance, keypad shortcuts, the check on leaving, the dialog style, the button layout
 * and glyphs, and the translation of old masks. The Form helper shows the edit beside a second
 * line edit in an active window, so focus and popups behave as they do in use. Tests that change
 * the global AppFormat restore a saved copy at the end, because edits created later read it.
 */
#include "widgets/ComboEdits.h"
#include "base/Errors.h"
#include "base/FormatSettings.h"
#include "widgets/DatePick.h"
#include "widgets/DateUtil.h"
#include "widgets/Prompter.h"
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace bsv;

namespace {
// Dates as TDateTime values; the tests add a fraction to one of them as a time of day, which the
// edit drops.
TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }
// Today's date without its time, which is what DefaultToday and the 't' key are expected to
// produce.
TDateTime Today() { return DateOf(NowLocal()); }

struct Form {
    QWidget w;
    TDateEdit *e;
    QLineEdit *other;
    Form()
    {
        w.resize(300, 200);
        // Four-digit years, so the expected texts read DD/MM/YYYY.
        e = new TDateEdit(&w);
        e->SetYearDigits(TYearDigits::dyFour);
        e->setGeometry(10, 10, 120, 22);
        other = new QLineEdit(&w);
        other->setGeometry(10, 60, 100, 22);
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // Clicks at (5,5) inside the edit's calendar button.
    void clickButton() { QTest::mouseClick(e->Button(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); }
};
} // namespace

TEST(DateEdit, GetAndSetDate)
{
    TDateEdit e;
    e.SetYearDigits(TYearDigits::dyFour);
    // The default format puts the day first.
    EXPECT_EQ(e.DateFormat(), "DD/MM/YYYY");
    EXPECT_EQ(e.inputMask(), "00/00/0000"); // Qt leaves out the default blank
    EXPECT_EQ(e.GetDate(), 0.0); // empty
    QSignalSpy changes(&e, &TCustomDateEdit::changed);
    // 0.75 is three quarters of a day, and only the date part reaches the text.
    e.SetDate(D(2024, 3, 5) + 0.75); // the time of day is dropped
    EXPECT_EQ(e.text(), "05/03/2024");
    EXPECT_EQ(e.GetDate(), D(2024, 3, 5));
    EXPECT_TRUE(e.isModified());
    EXPECT_EQ(changes.count(), 1);
    e.SetDate(D(2024, 3, 5)); // same text: no change event
    // isModified is cleared when SetDate writes the text the edit already shows.
    EXPECT_FALSE(e.isModified());
    EXPECT_EQ(changes.count(), 1);
    // A zero or invalid value shows blank unless DefaultToday is set, in which case today is
    // filled in. A value far out of range falls back the same way.
    struct Case {
        TDateTime v;
        bool defaultToday;
        QString text;
    } cases[] = {
        {0.0, false, ""},
        {-1e9, false, ""}, // not a valid date
        {0.0, true, QString::fromStdString(FormatDateTime("dd/mm/yyyy", Today()))},
        {3e6, true, QString::fromStdString(FormatDateTime("dd/mm/yyyy", Today()))},
    };
    for (const auto &c : cases) {
        e.DefaultToday = c.defaultToday;
        e.SetDate(c.v);
        // text() of an all-blank mask can still hold the separators, so emptiness is read through
        // TextIsEmpty.
        EXPECT_EQ(e.TextIsEmpty() ? QString() : e.text(), c.text) << c.v;
    }
    e.DefaultToday = false;
    // Unreadable text: the null date, or today with DefaultToday.
    e.setText("31/02/2024");
    EXPECT_EQ(e.GetDate(), 0.0);
    e.DefaultToday = true;
    EXPECT_EQ(e.GetDate(), Today());
}

TEST(DateEdit, YearDigitsAndBlanks)
{
    TDateEdit e;
    e.SetYearDigits(TYearDigits::dyFour);
    e.SetDate(D(2024, 3, 5));
    e.SetYearDigits(TYearDigits::dyTwo);
    EXPECT_EQ(e.DateFormat(), "DD/MM/YY");
    EXPECT_EQ(e.text(), "05/03/24"); // the date survives the new mask
    EXPECT_EQ(e.GetDate(), D(2024, 3, 5));
    e.SetBlanksChar(QChar(9)); // a control character becomes a blank
    EXPECT_EQ(e.BlanksChar(), QChar(' '));
    e.SetBlanksChar('_');
    e.SetDate(0.0);
    // A null date fills every digit place with the blank character around the separators.
    EXPECT_EQ(e.displayText(), "__/__/__");
    EXPECT_TRUE(e.TextIsEmpty());
    EXPECT_EQ(e.GetDate(), 0.0);
    // A partly typed date reads with its blanks, whatever character shows them.
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    for (QChar blank : {QChar(' '), QChar('_')}) {
        SCOPED_TRACE(QString(blank).toStdString());
        e.SetBlanksChar(blank);
        e.SetDate(0.0);
        e.setCursorPosition(0);
        // Typing '/' after a single digit jumps to the next section and leaves the second place of
        // the day blank.
        QTest::keyClicks(&e, "5/3/24");
        EXPECT_EQ(e.displayText(), QString("5_/3_/24").replace('_', blank));
        // A blank inside a field is read as a missing digit, so '5_' is day 5.
        EXPECT_EQ(e.GetDate(), D(2024, 3, 5));
    }
    // The day/month order follows the short date format.
    FormatSettings saved = AppFormat();
    // With a month-first format the edit's sections swap to MM/DD.
    AppFormat().ShortDateFormat = "MM/dd/yyyy";
    TDateEdit us;
    us.SetYearDigits(TYearDigits::dyFour);
    us.SetDate(D(2024, 3, 5));
    EXPECT_EQ(us.text(), "03/05/2024");
    // Restores the global settings for later tests.
    AppFormat() = saved;
}

TEST(DateEdit, ButtonOpensTheCalendarAndADayIsAccepted)
{
    Form f;
    f.e->SetDate(D(2025, 1, 31));
    QSignalSpy changes(f.e, &TCustomDateEdit::changed);
    f.clickButton();
    ASSERT_TRUE(f.e->PopupVisible());
    auto *p = qobject_cast<TPopupCalendar *>(f.e->Popup());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetValue().toDouble(), D(2025, 1, 31));
    EXPECT_TRUE(f.e->isReadOnly()); // the text is locked while open
    // epaRight: the right edges line up, under the edit.
    const QPoint at = f.e->mapToGlobal(QPoint(0, 0));
    // When right alignment would put the popup left of x 0, it starts at the edit's own left
    // instead. For example, an edit at x 10 that is 120 wide with a 200-wide popup gives -70, so x
    // 10.
    EXPECT_EQ(p->pos(), QPoint(at.x() + f.e->width() - p->width() < 0 ? at.x() : std::max(0, at.x() + f.e->width() - p->width()), at.y() + f.e->height()));
    // PageDown moves the calendar on a month without touching the edit yet.
    QTest::keyClick(p, Qt::Key_PageDown);
    EXPECT_EQ(changes.count(), 0); // nothing while the calendar is open
    TLocCalendar *cal = p->Calendar();
    // Clicks the day cell in column 2, row 3; DayAt reads which day of the shown month that cell
    // holds.
    QTest::mouseClick(cal, Qt::LeftButton, Qt::NoModifier, cal->CellRect(2, 3).center());
    // A day click closes the popup, unlocks the text and emits exactly one change.
    EXPECT_FALSE(f.e->PopupVisible());
    EXPECT_FALSE(f.e->isReadOnly());
    EXPECT_EQ(f.e->GetDate(), D(2025, 2, cal->DayAt(2, 3)));
    EXPECT_EQ(changes.count(), 1);
}

// The drop-down in the program's font: every weekday name within its column
// with a pixel of air on either side (names do not run into each other), the
// days within their rows and the month title within its label, also with the
// longer names of other languages.
TEST(DateEdit, DropDownShowsWholeNamesInTheProgramsFont)
{
    const FormatSettings saved = AppFormat();
    // Weekday names and one month name for each language. Only September is replaced, because the
    // date shown is in September.
    struct Names {
        std::array<std::string, 7> days;
        std::string september;
    };
    const Names sets[] = {
        {{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}, "September"},
        {{"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."}, "septembre"},
        {{"dom.", "seg.", "ter.", "qua.", "qui.", "sex.", "sáb."}, "setembro"},
    };
    for (const Names &n : sets) {
        // The names are set before Form is built, so the new edit and its calendar lay out with
        // them.
        AppFormat().ShortDayNames = n.days;
        AppFormat().LongMonthNames[8] = n.september;
        Form f;
        // 29 September 2027 puts the long month name into the title.
        f.e->SetDate(D(2027, 9, 29));
        f.clickButton();
        auto *p = qobject_cast<TPopupCalendar *>(f.e->Popup());
        ASSERT_NE(p, nullptr);
        const TLocCalendar *cal = p->Calendar();
        const QFontMetrics fm = cal->fontMetrics();
        for (int c = 0; c < 7; ++c) {
            const QRect head = cal->CellRect(c, 0);
            // Row 0 holds the weekday names, and each must fit its cell with two pixels to spare.
            EXPECT_LE(fm.horizontalAdvance(cal->CellText(c, 0)) + 2, head.width()) << n.days[0] << " column " << c;
            if (c > 0) {
                // Neighbouring header cells do not touch: each left edge lies past the previous
                // right edge.
                EXPECT_GT(head.left(), cal->CellRect(c - 1, 0).right());
            }
            // Day rows are at least one text line high.
            EXPECT_LE(fm.height(), cal->CellRect(c, 1).height());
        }
        // The calendar lies wholly inside the popup.
        EXPECT_TRUE(QRect(QPoint(0, 0), p->size()).contains(QRect(cal->pos(), cal->size())));
        const QLabel *title = p->TitleLabel();
        EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->width()) << title->text().toStdString();
        // Closes without accepting, so the next language starts from a closed popup.
        p->CloseUp(false);
    }
    AppFormat() = saved;
}

TEST(DateEdit, ButtonWhileOpenAcceptsAndDoesNotReopen)
{
    Form f;
    f.e->SetDate(D(2025, 6, 10));
    f.clickButton();
    ASSERT_TRUE(f.e->PopupVisible());
    // Moves the shown month forward while the popup is open.
    QTest::keyClick(f.e->Popup(), Qt::Key_PageDown);
    // A second click on the button accepts the moved date, July 10, instead of reopening.
    f.clickButton();
    QApplication::processEvents();
    EXPECT_FALSE(f.e->PopupVisible());
    EXPECT_FALSE(f.e->Popup()->isVisible());
    EXPECT_EQ(f.e->GetDate(), D(2025, 7, 10));
    f.clickButton(); // and the next click opens it again
    EXPECT_TRUE(f.e->PopupVisible());
    f.e->PopupCloseUp(false);
}

TEST(DateEdit, EnterAcceptsEscapeCancels)
{
    Form f;
    f.e->SetDate(D(2025, 6, 10));
    f.e->setFocus();
    QTest::keyClick(f.e, Qt::Key_Down, Qt::AltModifier); // ClickKey
    ASSERT_TRUE(f.e->PopupVisible());
    QTest::keyClick(f.e->Popup(), Qt::Key_Right);
    // Escape closes without taking the day that Right moved to.
    QTest::keyClick(f.e->Popup(), Qt::Key_Escape);
    EXPECT_FALSE(f.e->PopupVisible());
    EXPECT_EQ(f.e->GetDate(), D(2025, 6, 10));
    QTest::keyClick(f.e, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(f.e->Popup(), Qt::Key_Right);
    // Return accepts the day to the right, the 11th.
    QTest::keyClick(f.e->Popup(), Qt::Key_Return);
    EXPECT_FALSE(f.e->PopupVisible());
    EXPECT_EQ(f.e->GetDate(), D(2025, 6, 11));
}

TEST(DateEdit, AcceptDateMayChangeOrRefuse)
{
    Form f;
    f.e->SetDate(D(2025, 6, 10));
    bool refuse = true;
    // The handler gets the chosen date by reference and an action flag: clearing the flag refuses
    // the date, and changing the date substitutes another one.
    f.e->OnAcceptDate = [&](TCustomDateEdit *, TDateTime &d, bool &action) {
        if (refuse)
            action = false;
        else
            d += 1;
    };
    f.clickButton();
    QTest::keyClick(f.e->Popup(), Qt::Key_Return);
    // Refused, so the edit keeps June 10.
    EXPECT_EQ(f.e->GetDate(), D(2025, 6, 10));
    refuse = false;
    f.clickButton();
    QTest::keyClick(f.e->Popup(), Qt::Key_Return);
    // Allowed, and the handler added one day to June 10.
    EXPECT_EQ(f.e->GetDate(), D(2025, 6, 11));
}

TEST(DateEdit, DropDownStaysOnTheScreen)
{
    Form f;
    const QRect sg = f.w.screen()->geometry();
    // Moves the window near the screen's bottom right corner, so the popup has to go above the
    // edit and shift left.
    f.w.move(sg.right() - 140, sg.bottom() - 50);
    QApplication::processEvents();
    f.e->PopupAlign = TPopupAlign::epaLeft;
    f.clickButton();
    ASSERT_TRUE(f.e->PopupVisible());
    TPopupWindow *p = f.e->Popup();
    const QPoint at = f.e->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(p->y(), at.y() - p->height()); // above the edit
    EXPECT_LE(p->x() + p->width(), sg.right() + 1); // shifted left
    // Left alignment would overflow the screen, so x is the smaller of the right-aligned position
    // and the one flush with the screen's right edge.
    EXPECT_EQ(p->x(), std::min(at.x() + f.e->width() - p->width(), sg.right() + 1 - p->width()));
    f.e->PopupCloseUp(false);
}

TEST(DateEdit, TypedKeys)
{
    Form f;
    f.e->setFocus();
    f.e->SetDate(D(2025, 12, 31));
    // Keypad plus adds a day, crossing into the next year.
    QTest::keyClick(f.e, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(f.e->GetDate(), D(2026, 1, 1));
    QTest::keyClick(f.e, Qt::Key_Minus, Qt::KeypadModifier);
    QTest::keyClick(f.e, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(f.e->GetDate(), D(2025, 12, 30));
    // A plain '+' without the keypad modifier changes nothing.
    QTest::keyClicks(f.e, "+");
    EXPECT_EQ(f.e->GetDate(), D(2025, 12, 30)); // swallowed
    // 't' sets today.
    QTest::keyClicks(f.e, "t");
    EXPECT_EQ(f.e->GetDate(), Today());
    f.e->SetDate(0.0);
    // On an empty edit, keypad plus counts from today.
    QTest::keyClick(f.e, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(f.e->GetDate(), Today() + 1); // from now when empty
    // Typed digits fill the mask.
    f.e->SetDate(0.0);
    f.e->setCursorPosition(0);
    // Digits fill the day, month and year in order, skipping the separators.
    QTest::keyClicks(f.e, "07082023");
    EXPECT_EQ(f.e->GetDate(), D(2023, 8, 7));
}

TEST(DateEdit, CheckOnExitRefusesAnImpossibleDate)
{
    Form f;
    ScriptedPrompter sp;
    PrompterGuard guard(sp);
    // Scripts the one error box the invalid date should raise.
    sp.expect(PromptKind::Error);
    f.e->CheckOnExit = true;
    f.e->setFocus();
    // February 31 passes the mask but is no real date.
    f.e->setText("31/02/2024");
    QSignalSpy changes(f.e, &TCustomDateEdit::changed);
    // Leaving the edit runs the check: an error box is shown and focus is pulled back to the edit.
    f.other->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(sp.asked.empty());
    EXPECT_EQ(sp.asked.back().text, "'31/02/2024' is not a valid date");
    EXPECT_TRUE(f.e->hasFocus());
    // A readable text is written back in the edit's format without change events.
    f.e->setText("1/2/2024");
    f.other->setFocus();
    QApplication::processEvents();
    // On exit the readable text is taken as 1 February 2024.
    EXPECT_EQ(f.e->GetDate(), D(2024, 2, 1));
    EXPECT_EQ(changes.count(), 1); // the setText above only
}

TEST(DateEdit, DialogStyle)
{
    Form f;
    // The dialog style frees the drop-down, so Popup() returns null.
    f.e->SetCalendarStyle(TCalendarStyle::csDialog);
    EXPECT_EQ(f.e->Popup(), nullptr);
    EXPECT_EQ(f.e->CalendarStyle(), TCalendarStyle::csDialog);
    f.e->DialogTitle = "Enter GMT date";
    f.e->SetDate(D(2021, 4, 9));
    // The dialog is modal, so its checks run from a zero-delay timer inside the dialog's own event
    // loop.
    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<TSelectDateDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), "Enter GMT date");
        // Moves on one month before accepting, so the edit receives May 9.
        dlg->Calendar->NextMonth();
        dlg->accept();
    });
    // The click returns only after the timer's handler has accepted the dialog.
    f.clickButton();
    EXPECT_EQ(f.e->GetDate(), D(2021, 5, 9));
    // Switching back creates a new drop-down.
    f.e->SetCalendarStyle(TCalendarStyle::csPopup);
    EXPECT_NE(f.e->Popup(), nullptr);
}

// The dialog style frees the drop-down and its four arrow buttons before any
// glyph was painted; the edit's own button still paints its calendar glyph.
TEST(DateEdit, DialogStyleSetBeforeTheFirstPaint)
{
    TDateEdit e;
    e.resize(120, 22);
    e.SetCalendarStyle(TCalendarStyle::csDialog);
    QTest::qWait(20); // the event loop runs: the drop-down goes
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    // Grabs the button alone, so only the calendar glyph's pixels are searched.
    const QImage button = e.Button()->grab().toImage();
    int bar = 0; // the glyph's maroon title bar
    for (int y = 0; y < button.height(); ++y)
        for (int x = 0; x < button.width(); ++x)
            bar += button.pixel(x, y) == qRgb(128, 0, 0);
    EXPECT_GT(bar, 0);
}

TEST(DateEdit, ButtonLayoutAndGlyphs)
{
    TDateEdit e;
    e.resize(120, 22);
    e.show();
    EXPECT_EQ(e.GlyphKind(), TGlyphKind::gkDefault);
    EXPECT_EQ(e.NumGlyphs(), 2);
    // Defaults: a 21-pixel button and two glyphs in a 28 x 12 image.
    EXPECT_EQ(e.ButtonWidth(), 21);
    EXPECT_EQ(e.Glyph().size(), QSize(28, 12));
    // With a border the button sits 2 pixels in from the right, top and bottom: x is 120 - 21 - 2
    // = 97 and the height is 22 - 4 = 18.
    EXPECT_EQ(e.ButtonContainer()->geometry(), QRect(120 - 21 - 2, 2, 21, 18));
    e.SetBorder(false); // the chart window's calendar-only edits
    // Without a border the button takes the full height at the right edge.
    EXPECT_EQ(e.ButtonContainer()->geometry(), QRect(120 - 21, 0, 21, 22));
    e.SetGlyphKind(TGlyphKind::gkEllipsis);
    EXPECT_EQ(e.Glyph().size(), QSize(15, 4));
    // Three 2 x 2 dots, gap 3, from x = (15 - 6 - 6) / 2 = 1.
    const QImage g = e.Glyph();
    for (int x : {1, 2, 6, 7, 11, 12})
        EXPECT_EQ(g.pixel(x, 2), qRgb(0, 0, 0)) << x;
    for (int x : {0, 3, 5, 13})
        EXPECT_EQ(g.pixel(x, 1), qRgb(255, 255, 255)) << x;
    // The row above the dots is white even at a dot column.
    EXPECT_EQ(g.pixel(1, 0), qRgb(255, 255, 255));
    e.SetNumGlyphs(3);
    // With the ellipsis kind, asking for 3 glyphs reads back as 1.
    EXPECT_EQ(e.NumGlyphs(), 1);
}

TEST(DateEdit, QtMaskFromTheOldMask)
{
    // Each old '9' digit place becomes a Qt '0' place; the '!' and the ';1' field are dropped, and
    // the last field is kept as the blank character.
    EXPECT_EQ(QtDateMask("!99/99/9999;1;_"), "00/00/0000;_");
    EXPECT_EQ(QtDateMask("!9999/99/99;1; "), "0000/00/00; ");
    // An empty blank field gives a space.
    EXPECT_EQ(QtDateMask("!99/99/99;1;"), "00/00/00; ");
}

TEST(DateEdit, ButtonOnlyEditPicksADate)
{
    // 20 pixels wide without a border: only the calendar button shows.
    QWidget w;
    auto *e = new TDateEdit(&w);
    e->SetYearDigits(TYearDigits::dyFour);
    e->SetBorder(false);
    // The edit is 20 wide and the button 21, so the button sits at x -1 and its right edge stays
    // on the edit's.
    e->setGeometry(10, 10, 20, 21);
    w.resize(200, 100);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(e->ButtonContainer()->geometry(), QRect(-1, 0, 21, 21));
    e->SetDate(D(2024, 2, 10));
    QSignalSpy changes(e, &TCustomDateEdit::changed);
    // (8,8) falls inside the visible part of the button.
    QTest::mouseClick(e->Button(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    ASSERT_TRUE(e->PopupVisible());
    auto *p = qobject_cast<TPopupCalendar *>(e->Popup());
    TLocCalendar *cal = p->Calendar();
    // February 2024 starts on a Thursday: the 1st is in column 3 with Monday first.
    QTest::mouseClick(cal, Qt::LeftButton, Qt::NoModifier, cal->CellRect(3, 1).center());
    // Row 1 is the first row of days, below the weekday names in row 0.
    EXPECT_EQ(e->GetDate(), D(2024, 2, 1));
    EXPECT_EQ(changes.count(), 1);
}

TEST(DateEdit, PopupColourPaintsTheCalendar)
{
    TDateEdit e;
    // The popup calendar exists before any click, so its colour can be set and checked straight
    // away.
    e.SetPopupColor(RGB(200, 220, 240));
    auto *p = qobject_cast<TPopupCalendar *>(e.Popup());
    ASSERT_NE(p, nullptr);
    TLocCalendar *cal = p->Calendar();
    QImage img(cal->size(), QImage::Format_RGB32);
    // Renders the calendar offscreen so its fill can be sampled.
    cal->render(&img);
    const QRect title = cal->CellRect(0, 0);
    // A pixel just inside the top-left header cell carries the popup colour.
    EXPECT_EQ(img.pixel(title.left() + 1, title.top() + 1), qRgb(200, 220, 240));
}
