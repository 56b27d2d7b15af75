/*
 * Tests TKvPositionEdit, which edits an angle in separate degree, minute, fraction and hemisphere
 * fields, together with TKvIntEdit and TKvTimeEdit. When typing fills a field, or a comma or point
 * is typed, focus moves to the next field. Leaving a field with Tab checks its value, pads it and
 * zeroes it when it is out of range. Letters and pasted non-digits are refused. Position() reads
 * the value as shown, using the sign the hemisphere letter gives. Form places the edit in an
 * active window ahead of a plain line edit, so the tests can see focus leave the last field.
 */
#include "controls/NavEdit.h"
#include "base/Errors.h"
#include "QtTyping.h"
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace bsv;
using namespace bsv::test;

namespace {

// A window with the edit and one more field after it, so the last field of
// the edit has somewhere to move on to.
template <class Edit>
struct Form {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Edit *edit = new Edit(window.get());
    // Created after the edit, so it comes next in tab order and takes focus when the hemisphere
    // letter is typed.
    QLineEdit *after = new QLineEdit(window.get());
    Form()
    {
        window->resize(300, 80);
        after->move(0, 40);
        ShowActive(window.get());
    }
};

// Returns the same pointer, so a call can be nested in another expression.
TKvPositionEdit *Configure(TKvPositionEdit *e, TPositionType t, int degDigits, int fracDigits)
{
    e->SetPositionType(t);
    e->SetDegreeDigits(degDigits);
    e->SetMinFracDigits(fracDigits);
    return e;
}

} // namespace

TEST(KvPositionEdit, WritesAndReadsPositions)
{
    struct Case {
        TPositionType type;
        int deg, frac;
        double in;
        const char *shown;
        double out;
    };
    const Case cases[] = {
        {TPositionType::ptNS, 2, 1, 23.5, "23°30.0'N", 23.5},
        {TPositionType::ptWE, 3, 1, -43.8716, "043°52.3'E", -(43 + 52.3 / 60)},
        {TPositionType::ptNS, 2, 1, 10.99999, "11°00.0'N", 11.0},
        {TPositionType::ptNS, 2, 2, -(23 + 22.3 / 60), "23°22.30'S", -(23 + 22.3 / 60)},
        {TPositionType::ptWE, 3, 2, 179.99999, "180°00.00'W", 180.0},
        {TPositionType::ptAngle, 3, 1, -12.25, "012°15.0'", 12.25},
        {TPositionType::ptAngle, 2, 1, 0.0, "00°00.0'", 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        TKvPositionEdit e;
        Configure(&e, c.type, c.deg, c.frac);
        e.SetPosition(c.in);
        EXPECT_EQ(e.GetPositionText(), QString::fromUtf8(c.shown));
        EXPECT_NEAR(e.Position(), c.out, 1e-12);
    }
}

TEST(KvPositionEdit, TypingALatitudeWalksTheFields)
{
    Form<TKvPositionEdit> f;
    Configure(f.edit, TPositionType::ptNS, 2, 1);
    TabInto(f.edit->Degrees());
    // Two degree digits fill the field and move focus on, as do two minute digits and one fraction
    // digit; the letter then leaves the edit.
    Type("45");
    EXPECT_EQ(QApplication::focusWidget(), f.edit->Minutes());
    Type("12");
    EXPECT_EQ(QApplication::focusWidget(), f.edit->Fraction());
    Type("7");
    EXPECT_EQ(QApplication::focusWidget(), f.edit->Hemisphere());
    Type("s");
    EXPECT_EQ(QApplication::focusWidget(), f.after);
    EXPECT_EQ(f.edit->GetPositionText(), QString::fromUtf8("45°12.7'S"));
    EXPECT_NEAR(f.edit->Position(), -(45 + 12.7 / 60), 1e-12);
}

TEST(KvPositionEdit, CommaOrPointMovesOnAndLettersAreDropped)
{
    Form<TKvPositionEdit> f;
    Configure(f.edit, TPositionType::ptWE, 3, 1);
    TabInto(f.edit->Degrees());
    // The x and the minus sign are dropped, and so is the composed é below.
    Type("5x-");
    EXPECT_EQ(f.edit->Degrees()->text(), "5");
    QInputMethodEvent composed(QString(), {});
    composed.setCommitString("é");
    QApplication::sendEvent(f.edit->Degrees(), &composed);
    EXPECT_EQ(f.edit->Degrees()->text(), "5");
    Type(".");
    EXPECT_EQ(QApplication::focusWidget(), f.edit->Minutes());
    EXPECT_EQ(f.edit->Degrees()->text(), "005"); // padded on exit
    Type("7,");
    EXPECT_EQ(QApplication::focusWidget(), f.edit->Fraction());
    EXPECT_EQ(f.edit->Minutes()->text(), "07");
    EXPECT_NEAR(f.edit->Position(), 5 + 7 / 60.0, 1e-12);
}

TEST(KvPositionEdit, AFullFieldTakesNoMoreDigits)
{
    Form<TKvPositionEdit> f;
    // A two-digit minutes field already holding 45, with the caret at its end, refuses a third
    // digit.
    f.edit->Minutes()->SetValue(45);
    f.edit->Minutes()->setFocus(Qt::MouseFocusReason); // caret after the digits, nothing selected
    QCoreApplication::processEvents();
    Type("6");
    EXPECT_EQ(f.edit->Minutes()->text(), "45");
}

TEST(KvPositionEdit, DegreeLimitFollowsTheKindOfPosition)
{
    struct Case {
        TPositionType type;
        int deg;
        const char *typed;
        const char *shownAfterExit;
    };
    const Case cases[] = {
        {TPositionType::ptNS, 2, "95", "00"},
        {TPositionType::ptNS, 2, "90", "90"},
        {TPositionType::ptWE, 3, "200", "000"}, // not a longitude
        {TPositionType::ptWE, 3, "180", "180"},
        {TPositionType::ptAngle, 3, "359", "359"},
        {TPositionType::ptAngle, 3, "360", "000"},
        {TPositionType::ptAngle, 2, "91", "00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        Form<TKvPositionEdit> f;
        Configure(f.edit, c.type, c.deg, 1);
        TabInto(f.edit->Degrees());
        Type(c.typed);
        EXPECT_EQ(QApplication::focusWidget(), f.edit->Minutes());
        EXPECT_EQ(f.edit->Degrees()->text(), c.shownAfterExit);
    }
}

TEST(KvPositionEdit, AtTheLargestDegreeTheMinutesAreZero)
{
    struct Case {
        TPositionType type;
        int deg;
        const char *typed;
        double position;
    };
    // Degrees, minutes, fraction typed in one go; leaving each field checks.
    const Case cases[] = {
        {TPositionType::ptNS, 2, "90599", 90.0},
        {TPositionType::ptWE, 3, "180300", 180.0},
        {TPositionType::ptWE, 3, "179599", 179 + 59.9 / 60},
        {TPositionType::ptAngle, 3, "359599", 359 + 59.9 / 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        Form<TKvPositionEdit> f;
        Configure(f.edit, c.type, c.deg, 1);
        TabInto(f.edit->Degrees());
        Type(c.typed);
        EXPECT_NEAR(f.edit->Position(), c.position, 1e-12);
    }
}

TEST(KvPositionEdit, ClearedOrJunkFieldShowsTheValueOnEntry)
{
    Form<TKvPositionEdit> f;
    Configure(f.edit, TPositionType::ptNS, 2, 1);
    f.edit->SetPosition(7.5);
    TabInto(f.edit->Degrees());
    Key(Qt::Key_Backspace);
    EXPECT_EQ(f.edit->Degrees()->text(), "");
    // While the field is empty, Position() keeps the value it held on entry; Tab then puts 07
    // back.
    EXPECT_NEAR(f.edit->Position(), 7.5, 1e-12); // the value on entry while empty
    Key(Qt::Key_Tab);
    EXPECT_EQ(f.edit->Degrees()->text(), "07");

}

// Pasted text passes the same filter as typed keys: only digits, through
// every door (keyboard paste, Shift+Insert, the X11 selection). A refused
// paste leaves the field as it was.
TEST(KvPositionEdit, PastedTextIsDigitsOnly)
{
    Form<TKvPositionEdit> f;
    Configure(f.edit, TPositionType::ptNS, 2, 1);
    // 45.5 shows 45°30.0'N, so a refused paste leaves the minutes at 30.
    f.edit->SetPosition(45.5);
    const struct {
        QString pasted;
        QString shown;
    } cases[] = {{"-5", "30"}, {"a", "30"}, {"5.3", "30"}, {" 7", "30"}, {"+4", "30"}, {"07", "07"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pasted.toStdString());
        f.edit->SetPosition(45.5);
        QApplication::clipboard()->setText(c.pasted);
        TabInto(f.edit->Minutes());
        Key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(f.edit->Minutes()->text(), c.shown);
        // A paste that fills the field moves on like typing.
        EXPECT_EQ(QApplication::focusWidget(), c.shown == "07" ? f.edit->Fraction() : f.edit->Minutes());
        TabInto(f.edit->Degrees());
        EXPECT_EQ(f.edit->GetPositionText(), "45°" + c.shown + ".0'N");
    }
    // The last case pasted 07, which stays, so the position is 45 + 7/60.
    EXPECT_NEAR(f.edit->Position(), 45 + 7 / 60.0, 1e-12);

    QApplication::clipboard()->setText("-5");
    TabInto(f.edit->Minutes());
    // Shift+Insert passes through the same filter: -5 is refused and the 07 from before remains.
    Key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(f.edit->Minutes()->text(), "07");
}

TEST(KvTimeEdit, PastedTextIsDigitsOnly)
{
    Form<TKvTimeEdit> f;
    f.edit->SetValue(EncodeTime(10, 5, 30, 0));
    QApplication::clipboard()->setText("-05");
    TabInto(f.edit->Minutes());
    // -05 is refused, so both the text and Value stay at 10:05:30.
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.edit->GetTimeText(), "10:05:30");
    Key(Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(f.edit->Value(), EncodeTime(10, 5, 30, 0));
}

TEST(KvPositionEdit, WindowSwitchDoesNotValidate)
{
    Form<TKvPositionEdit> f;
    Configure(f.edit, TPositionType::ptNS, 2, 1);
    TKvIntEdit *deg = f.edit->Degrees();
    deg->setFocus(Qt::MouseFocusReason);
    deg->selectAll();
    Type("9");
    // Losing focus because another window became active does not check the field, so 9 stays
    // unpadded; a Tab focus-out pads it to 09.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(deg, &out);
    EXPECT_EQ(deg->text(), "9");
    QFocusEvent outTab(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(deg, &outTab);
    EXPECT_EQ(deg->text(), "09");
}

TEST(KvPositionEdit, HemisphereLetter)
{
    Form<TKvPositionEdit> f;
    Configure(f.edit, TPositionType::ptNS, 2, 1);
    EXPECT_TRUE(f.edit->Hemisphere()->isVisible());
    TabInto(f.edit->Hemisphere());
    // E is not a letter for ptNS: it is refused and focus stays in the hemisphere field.
    Type("E");
    EXPECT_EQ(f.edit->Hemisphere()->text(), "N");
    EXPECT_EQ(QApplication::focusWidget(), f.edit->Hemisphere());
    Key(Qt::Key_Backspace);
    EXPECT_EQ(f.edit->Hemisphere()->text(), "N");
    Type("s");
    EXPECT_EQ(f.edit->Hemisphere()->text(), "S");
    EXPECT_EQ(QApplication::focusWidget(), f.after);

    // A pasted letter is shown in upper case; only S or E turn the sign.
    f.edit->SetPositionType(TPositionType::ptWE);
    EXPECT_EQ(f.edit->Hemisphere()->text(), "W");
    // A positive longitude shows W; pasting e makes it E and turns the value negative.
    f.edit->SetPosition(10);
    QApplication::clipboard()->setText("e");
    TabInto(f.edit->Hemisphere());
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.edit->Hemisphere()->text(), "E");
    EXPECT_DOUBLE_EQ(f.edit->Position(), -10.0);

    f.edit->SetPositionType(TPositionType::ptAngle);
    // Switching to ptAngle hides the letter and drops the sign, so -10 becomes 10.
    EXPECT_FALSE(f.edit->Hemisphere()->isVisible());
    EXPECT_DOUBLE_EQ(f.edit->Position(), 10.0);
}

// Nothing empties the hemisphere field or puts another letter in it, so a
// southern latitude never reads as north.
TEST(KvPositionEdit, HemisphereAlwaysHoldsALetter)
{
    Form<TKvPositionEdit> f;
    Configure(f.edit, TPositionType::ptNS, 2, 1);
    QLineEdit *letter = f.edit->Hemisphere();
    const struct {
        const char *what;
        std::function<void()> act;
    } edits[] = {
        {"Delete", [] { Key(Qt::Key_Delete); }},
        {"Delete at the start", [&] { letter->setCursorPosition(0); Key(Qt::Key_Delete); }},
        {"Backspace", [] { Key(Qt::Key_Backspace); }},
        {"Ctrl+X", [] { Key(Qt::Key_X, Qt::ControlModifier); }},
        {"paste of nothing", [] {
             QApplication::clipboard()->setText("");
             Key(Qt::Key_V, Qt::ControlModifier);
         }},
        {"paste of another letter", [] {
             QApplication::clipboard()->setText("w");
             Key(Qt::Key_V, Qt::ControlModifier);
         }},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.what);
        // The edit starts at -33.5, showing S, and each action must leave both S and the value as
        // they were.
        f.edit->SetPosition(-33.5);
        TabInto(letter);
        e.act();
        EXPECT_EQ(letter->text(), "S");
        EXPECT_DOUBLE_EQ(f.edit->Position(), -33.5);
    }
}

TEST(KvPositionEdit, DigitSettings)
{
    TKvPositionEdit e;
    // The defaults are three degree digits (MaxValue 359) and one fraction digit.
    EXPECT_EQ(e.DegreeDigits(), 3);
    EXPECT_EQ(e.MinFracDigits(), 1);
    EXPECT_EQ(e.Degrees()->MaxValue(), 359);
    const int rightEdge = e.Degrees()->geometry().right();

    e.SetDegreeDigits(2);
    // Two degree digits lower the maximum to 90 and narrow the field from the left, keeping its
    // right edge where it was.
    EXPECT_EQ(e.Degrees()->MaxValue(), 90);
    EXPECT_EQ(e.Degrees()->geometry().right(), rightEdge);
    EXPECT_GT(e.Degrees()->x(), 2);
    e.SetDegreeDigits(3);
    EXPECT_EQ(e.Degrees()->MaxValue(), 359);
    EXPECT_EQ(e.Degrees()->x(), 2);

    const int letterX = e.Hemisphere()->x();
    e.SetMinFracDigits(2);
    // Two fraction digits raise its maximum to 99 and move the hemisphere letter to the right.
    EXPECT_EQ(e.Fraction()->MaxValue(), 99);
    EXPECT_GT(e.Hemisphere()->x(), letterX);

    // 1 and 4 are rejected by throwing Error; the settings made before the throw (3 and 2) stay in
    // force.
    for (int bad : {1, 4}) {
        try {
            e.SetDegreeDigits(bad);
            ADD_FAILURE() << bad;
        } catch (const Error &err) {
            EXPECT_STREQ(err.what(), "Invalid DegreeDigits");
        }
    }
    for (int bad : {0, 3}) {
        try {
            e.SetMinFracDigits(bad);
            ADD_FAILURE() << bad;
        } catch (const Error &err) {
            EXPECT_STREQ(err.what(), "Invalid MinFracDigits");
        }
    }
    EXPECT_EQ(e.DegreeDigits(), 3);
    EXPECT_EQ(e.MinFracDigits(), 2);
}

TEST(KvIntEdit, MaxDigitsPadsAndLeavesTheSameValueAlone)
{
    QWidget parent;
    TKvIntEdit field(&parent);
    field.SetValue(2);
    // The default width pads 2 to 02.
    EXPECT_EQ(field.text(), "02");
    QSignalSpy changes(&field, &QLineEdit::textChanged);
    field.SetMaxDigits(3);
    EXPECT_EQ(field.text(), "002");
    EXPECT_EQ(field.maxLength(), 3);
    const int count = int(changes.count());
    // Setting the same width again emits no textChanged.
    field.SetMaxDigits(3);
    EXPECT_EQ(changes.count(), count);

    // A value wider than the field is shown whole, not cut.
    field.SetValue(12345);
    EXPECT_EQ(field.text(), "12345");
    EXPECT_EQ(field.GetValue(), 12345);
}

TEST(KvTimeEdit, ValueAndText)
{
    TKvTimeEdit t;
    QSignalSpy changes(&t, &TKvTimeEdit::OnChange);
    // Adding 45000 days changes only the date part, which the edit drops; OnChange fires twice,
    // and the seconds field, already 00, adds no signal.
    t.SetValue(EncodeTime(13, 45, 0, 0) + 45000.0);
    EXPECT_EQ(changes.count(), 2); // seconds stay "00"
    EXPECT_EQ(t.GetTimeText(), "13:45:00");
    EXPECT_DOUBLE_EQ(t.Value(), EncodeTime(13, 45, 0, 0));
    // The 600 ms do not appear in the text, which shows whole seconds only.
    t.SetValue(EncodeTime(1, 2, 3, 600));
    EXPECT_EQ(t.GetTimeText(), "01:02:03");
}

TEST(KvTimeEdit, TypingAndOutOfRangeFields)
{
    Form<TKvTimeEdit> f;
    TabInto(f.edit->Hours());
    Type("0930");
    EXPECT_EQ(QApplication::focusWidget(), f.edit->Seconds());
    Type("7");
    // The seconds field shows 7 unpadded until it is left with Tab.
    EXPECT_EQ(f.edit->GetTimeText(), "09:30:7");
    Key(Qt::Key_Tab);
    EXPECT_EQ(f.edit->GetTimeText(), "09:30:07");
    EXPECT_DOUBLE_EQ(f.edit->Value(), EncodeTime(9, 30, 7, 0));

    // 25 hours typed and not yet left: Value counts the field as the 0 it
    // will show, instead of failing.
    TabInto(f.edit->Hours());
    Key(Qt::Key_Backspace);
    // insert() places 25 without leaving the field; Value() counts those hours as 0 until Tab
    // shows 00.
    f.edit->Hours()->insert("25");
    EXPECT_DOUBLE_EQ(f.edit->Value(), EncodeTime(0, 30, 7, 0));
    EXPECT_EQ(QApplication::focusWidget(), f.edit->Hours());
    Key(Qt::Key_Tab);
    EXPECT_EQ(f.edit->GetTimeText(), "00:30:07");
}
