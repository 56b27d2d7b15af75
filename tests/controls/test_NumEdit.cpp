/*
 * Tests TNumEdit, a line edit for numbers, through simulated keys, input-method commits, clipboard
 * pastes and focus changes. The cases cover what typing accepts, how leaving the edit rewrites the
 * text, the OnValidate hook, the conversion to int and every paste route. Most tests build a Form,
 * which puts the edit in a shown window ahead of a plain QLineEdit. Tabbing from the edit to that
 * QLineEdit is what makes the edit validate its text.
 */
#include "controls/NumEdit.h"
#include "QtTyping.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QTest>
#include <climits>
#include <gtest/gtest.h>
#include <memory>

using namespace bsv;
using namespace bsv::test;

namespace {

// window is declared first so it exists when edit and after are built with it as parent; the
// unique_ptr deletes the window, and Qt parenting deletes both child edits with it.
struct Form {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    TNumEdit *edit = new TNumEdit(window.get());
    QLineEdit *after = new QLineEdit(window.get());
    Form()
    {
        window->resize(200, 80);
        // after sits at y 40 in an 80-pixel window, below the edit, so each widget gets its own
        // area.
        after->move(0, 40);
        ShowActive(window.get());
    }
    // Focus the edit with the caret at pos (nothing selected).
    void CaretAt(int pos)
    {
        TabInto(edit);
        edit->setCursorPosition(pos);
    }
    // Tab moves focus from edit to after, so the edit loses focus and validates.
    void Leave() { Key(Qt::Key_Tab); }
};

} // namespace

TEST(NumEdit, StartsAsZero)
{
    TNumEdit e;
    EXPECT_EQ(e.text(), "0");
    // Default width 75, and all four options default to true.
    EXPECT_EQ(e.width(), 75);
    EXPECT_TRUE(e.AllowFloat() && e.AllowNegative() && e.RoundInt() && e.BeepOnError());
}

TEST(NumEdit, MinusOnlyFirstAndOnce)
{
    Form f;
    f.edit->setText("5");
    f.CaretAt(1);
    // A minus with the caret after the digit is refused; it is accepted only at position 0, and
    // only when no sign is there yet.
    Type("-");
    EXPECT_EQ(f.edit->text(), "5");
    f.edit->setCursorPosition(0);
    Type("-");
    EXPECT_EQ(f.edit->text(), "-5");
    f.edit->setCursorPosition(0);
    Type("-");
    EXPECT_EQ(f.edit->text(), "-5");
    f.edit->selectAll(); // typing over a selection that holds the sign
    Type("-");
    // A lone "-" is kept while typing even though it is not yet a number; leaving then falls back
    // to the value on entry.
    EXPECT_EQ(f.edit->text(), "-");

    f.edit->SetAllowNegative(false);
    f.edit->setText("7");
    f.CaretAt(0);
    Type("-");
    // With negatives turned off, a minus is refused even at position 0.
    EXPECT_EQ(f.edit->text(), "7");
}

TEST(NumEdit, OnePointAndDigitsOnly)
{
    Form f;
    f.edit->setText("2.3");
    f.CaretAt(3);
    // Type sends each character separately; a second point, a letter, a space, "e" and "+" are all
    // refused, so exponent notation can't be typed.
    Type(".x e+");
    EXPECT_EQ(f.edit->text(), "2.3");
    f.edit->setSelection(1, 1); // the point itself
    Type(".");
    EXPECT_EQ(f.edit->text(), "2.3");
    f.edit->setSelection(1, 2); // ".3"
    Type(".75");
    // Once the selected ".3" is replaced, no point is left, so the point in ".75" is accepted.
    EXPECT_EQ(f.edit->text(), "2.75");

    // Text composed by an input method meets the same filter.
    QInputMethodEvent letters(QString(), {});
    letters.setCommitString("x");
    QApplication::sendEvent(f.edit, &letters);
    EXPECT_EQ(f.edit->text(), "2.75");
    QInputMethodEvent digit(QString(), {});
    digit.setCommitString("1");
    QApplication::sendEvent(f.edit, &digit);
    EXPECT_EQ(f.edit->text(), "2.751");
    // Resets the text after the input-method digit so the next step starts again from 2.75.
    f.edit->setText("2.75");

    f.edit->SetAllowFloat(false); // validates: 2.75 becomes 3
    EXPECT_EQ(f.edit->text(), "3");
    f.edit->setCursorPosition(1);
    Type(".");
    EXPECT_EQ(f.edit->text(), "3");
}

TEST(NumEdit, LeavingMakesWholeNumbers)
{
    struct Case {
        const char *text;
        bool roundInt;
        const char *shown;
    };
    const Case cases[] = {
        {"2.6", true, "3"}, {"2.6", false, "2"}, {"2.5", true, "2"}, {"3.5", true, "4"}, {"-2.7", false, "-2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Form f;
        f.edit->SetAllowFloat(false);
        f.edit->SetRoundInt(c.roundInt);
        // Focus is taken before the text is set, so Leave really moves focus out and triggers
        // validation.
        TabInto(f.edit);
        f.edit->setText(c.text);
        f.Leave();
        EXPECT_EQ(f.edit->text(), c.shown);
    }
}

TEST(NumEdit, LeavingAppliesSignAndRange)
{
    struct Case {
        double min, max;
        bool allowNegative;
        const char *text;
        const char *shown;
    };
    const Case cases[] = {
        {-12, 12, true, "14", "12"},
        {-12, 12, true, "-14", "-12"},
        {-12, 12, true, "11.5", "11.5"},
        {0, 0, true, "1000000", "1000000"},
        {0, 0, true, "-3.25", "-3.25"},
        {0, 0, false, "-3.25", "3.25"},
        {0, 0, true, "007.50", "7.5"},
        {0, 0, true, "", "4"},  // empty: the value on entry
        {0, 0, true, "-", "4"}, // no number either
        {0, 0, true, ".", "4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Form f;
        f.edit->SetMinValue(c.min);
        f.edit->SetMaxValue(c.max);
        f.edit->SetAllowNegative(c.allowNegative);
        f.edit->SetValue(4);
        TabInto(f.edit);
        f.edit->setText(c.text);
        f.Leave();
        EXPECT_EQ(f.edit->text(), c.shown);
        // Validating does not keep focus; Tab still reaches the next widget.
        EXPECT_EQ(QApplication::focusWidget(), f.after);
    }
}

TEST(NumEdit, BoundsAfterLoadingKeepTheirOrder)
{
    TNumEdit e;
    e.SetMaxValue(12);
    e.SetMinValue(-12);
    // Loaded() starts the bound checks: after it, a minimum above the current maximum or a maximum
    // below the current minimum is ignored.
    e.Loaded();
    e.SetMinValue(20); // above the maximum: ignored
    EXPECT_EQ(e.MinValue(), -12);
    e.SetMaxValue(-20);
    EXPECT_EQ(e.MaxValue(), 12);
    e.SetValue(30);
    // Validate applies the range without any change of focus: 30 is clamped to the maximum 12.
    e.Validate();
    EXPECT_EQ(e.text(), "12");
}

TEST(NumEdit, OnValidateHasTheLastWord)
{
    Form f;
    f.edit->SetValue(8);
    TabInto(f.edit);
    double seenOld = -1;
    // oldValue is the value on entry (8 from SetValue), and newValue is passed by reference, so
    // the handler can replace the 9.5 just typed; the text shows what the handler leaves (0).
    f.edit->OnValidate = [&](TNumEdit *sender, double oldValue, double &newValue) {
        EXPECT_EQ(sender, f.edit);
        seenOld = oldValue;
        newValue = 0;
    };
    f.edit->setText("9.5");
    f.Leave();
    EXPECT_EQ(f.edit->text(), "0");
    EXPECT_EQ(seenOld, 8);
}

TEST(NumEdit, IntValue)
{
    TNumEdit e;
    struct Case {
        double v;
        bool roundInt;
        int expected;
    };
    // Same rounding as on leaving (-2.5 goes to -2); values beyond int range clamp to INT_MAX or
    // INT_MIN, and 2147483647.4 rounds down to INT_MAX.
    const Case cases[] = {{2.5, true, 2},      {3.5, true, 4},          {-2.5, true, -2},
                          {-2.7, false, -2},   {2.9999, false, 2},      {1e12, true, INT_MAX},
                          {-1e12, false, INT_MIN}, {2147483647.4, true, INT_MAX}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.v);
        // One edit is reused for every case, so RoundInt is set again each time.
        e.SetRoundInt(c.roundInt);
        e.SetValue(c.v);
        EXPECT_EQ(e.IntValue(), c.expected);
    }
    e.SetIntValue(-7);
    EXPECT_EQ(e.text(), "-7");
}

TEST(NumEdit, PasteChecksTheResultingText)
{
    struct Case {
        const char *before;
        int selStart, selLength; // selLength 0: caret at selStart
        const char *clip;
        const char *after;
    };
    const Case cases[] = {
        {"0", 0, 1, "abc", "0"},
        {"0", 0, 1, "1.5", "1.5"},
        {"2.3", 3, 0, "1.5", "2.3"}, // would give 2.31.5
        {"2.3", 0, 3, "1.5", "1.5"},
        {"2", 1, 0, "5", "25"},
        {"0", 1, 0, "1.5", "1.5"}, // 01.5, validated
        {"7", 0, 1, " 12 ", "12"},
        {"7", 0, 1, "1e400", "7"},
        {"7", 0, 1, "nan", "7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.before) + " + " + c.clip);
        Form f;
        f.edit->setText(c.before);
        TabInto(f.edit);
        if (c.selLength)
            f.edit->setSelection(c.selStart, c.selLength);
        else
            f.edit->setCursorPosition(c.selStart);
        QApplication::clipboard()->setText(c.clip);
        Key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(f.edit->text(), c.after);
        // Caret and selection are checked only when the paste was accepted.
        if (QString(c.after) != c.before) {
            // An accepted paste leaves the caret at the end with nothing selected.
            EXPECT_EQ(f.edit->cursorPosition(), f.edit->text().size());
            EXPECT_FALSE(f.edit->hasSelectedText());
        }
    }
}

TEST(NumEdit, EveryPasteDoorIsChecked)
{
    Form f;
    f.edit->setText("2.3");
    f.CaretAt(3);
    // Each route below would append 1.5 at the caret after 2.3, so each must refuse.
    QApplication::clipboard()->setText("1.5");

    Key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(f.edit->text(), "2.3");

    QTest::mouseClick(f.edit, Qt::MiddleButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(f.edit->text(), "2.3");

    // The context menu's Paste goes through the same check.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), f.edit->mapToGlobal(QPoint(5, 5)));
    f.edit->setCursorPosition(3);
    QApplication::sendEvent(f.edit, &menuEvent);
    QMenu *menu = nullptr;
    // The context menu shows as a top-level popup, so it is found as the visible QMenu among the
    // top-level widgets.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<QMenu *>(w); m && m->isVisible())
            menu = m;
    ASSERT_NE(menu, nullptr);
    QAction *paste = nullptr;
    for (QAction *a : menu->actions())
        if (a->objectName() == "edit-paste")
            paste = a;
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    EXPECT_EQ(f.edit->text(), "2.3");
    // Closes the popup so it does not stay open after the test.
    menu->close();

    f.edit->selectAll();
    Key(Qt::Key_Insert, Qt::ShiftModifier);
    // With everything selected, the same clipboard text replaces the whole number and is accepted,
    // so the earlier refusals came from the resulting text.
    EXPECT_EQ(f.edit->text(), "1.5");
}
