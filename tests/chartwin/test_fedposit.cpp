// The position entry dialog, run modally and answered with real keys and clicks.
#include "QtTyping.h"
#include "chartwin/fedposit.h"
#include "base/FormatSettings.h"
#include "controls/NavEdit.h"
#include "widgets/Prompter.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace bsv;
using bsv::test::Type;


namespace {

void FocusAndType(QWidget *w, const QString &keys)
{
    // Clearing focus first forces a fresh focus-in even when the widget already has focus, for
    // example after the dialog focused it when shown. processEvents delivers that focus change
    // before any key is typed.
    w->clearFocus();
    w->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    Type(keys);
}

// Replaces a line edit's text as the user does: select all, type.
void Retype(QLineEdit *e, const QString &text)
{
    e->setFocus(Qt::TabFocusReason);
    // Ctrl+A selects the whole text, so the typed text replaces it instead of being inserted.
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(e, text);
}

// Runs the script once the modal dialog is up. A dialog the script leaves
// open is cancelled, so no test can hang in exec().
void WhenShown(const std::function<void(TFormEditaPosicao &)> &script)
{
    // The timer fires inside the modal loop that EditPoint starts, so the script runs while the
    // dialog is up. The script is captured by value because WhenShown returns before the timer
    // fires.
    QTimer::singleShot(0, [script] {
        // EditaPosicaoForm always hands out the same dialog, as IsCreatedOnceAndKept checks.
        TFormEditaPosicao &d = EditaPosicaoForm();
        EXPECT_EQ(QApplication::activeModalWidget(), &d);
        d.activateWindow();
        (void)QTest::qWaitForWindowActive(&d);
        script(d);
        if (d.isVisible()) {
            ADD_FAILURE() << "the dialog was left open";
            d.reject();
        }
    });
}

// Lat and Lon are stored as float, so every test compares them with float() of the worked value.
// Time defaults to 0 for points that need none.
TChtPoint MakePoint(double lat, double lon, const char *name, TDateTime time = 0)
{
    TChtPoint p;
    p.Lat = float(lat);
    p.Lon = float(lon);
    p.SetName(name);
    p.Time = time;
    return p;
}

// Each test answers dialog prompts through a scripted prompter that the guard installs. TearDown
// fails any test that got a prompt it did not first announce with prompts.expect.
class EditPosition : public ::testing::Test {
protected:
    ScriptedPrompter prompts;
    // The guard is declared after prompts, so it is built after it and destroyed before it.
    PrompterGuard guard{prompts};
    void TearDown() override { EXPECT_TRUE(prompts.unexpected.empty()); }
};

TEST_F(EditPosition, IsCreatedOnceAndKept)
{
    TFormEditaPosicao &d = EditaPosicaoForm();
    EXPECT_EQ(FormEditaPosicao, &d);
    EXPECT_EQ(&EditaPosicaoForm(), &d);
    EXPECT_EQ(d.windowTitle(), "Edit Position");
    // The latitude edit shows two minute decimals, as in 10°30.00'N. The longitude edit uses three
    // degree digits and a W/E hemisphere.
    EXPECT_EQ(d.EdLatitude->MinFracDigits(), 2);
    EXPECT_EQ(d.EdLongitude->DegreeDigits(), 3);
    EXPECT_EQ(d.EdLongitude->PositionType(), TPositionType::ptWE);
}

TEST_F(EditPosition, RoutePointIsEditedWithoutItsTime)
{
    // Longitude runs west-positive here: -20.25 is shown as 020°15.00'E.
    TChtPoint p = MakePoint(10.5, -20.25, "Buoy", 12345.5); // a time a route point keeps untouched
    QString prompt, shownLat, shownLon, shownName;
    bool dateShown = true;
    WhenShown([&](TFormEditaPosicao &d) {
        prompt = d.LPrompt->text();
        shownLat = d.EdLatitude->GetPositionText();
        shownLon = d.EdLongitude->GetPositionText();
        shownName = d.EdText->text();
        dateShown = d.EdDateTime->isVisible() || d.LDateTime->isVisible();
        // The keys are two degree digits, two minute digits, two hundredths and a hemisphere.
        // "232230s" is 23°22.30'S, which is -(23 + 22.3/60), about -23.372.
        FocusAndType(d.EdLatitude->Degrees(), "232230s");
        // "0435230w" is 043°52.30'W. West is positive here, so it becomes +43.872.
        FocusAndType(d.EdLongitude->Degrees(), "0435230w");
        Retype(d.EdText, "Pier");
        QTest::mouseClick(d.BOK, Qt::LeftButton);
    });
    // EditPoint blocks in the modal dialog and returns true only when OK accepted it. Called with
    // two arguments, it edits a route point.
    ASSERT_TRUE(EditaPosicaoForm().EditPoint(p, "Edit route position"));
    EXPECT_EQ(prompt, "Edit route position");
    EXPECT_EQ(shownLat, QString::fromUtf8("10°30.00'N"));
    EXPECT_EQ(shownLon, QString::fromUtf8("020°15.00'E"));
    EXPECT_EQ(shownName, "Buoy");
    // Without the third argument the date field and its label stay hidden, and Time keeps 12345.5.
    EXPECT_FALSE(dateShown);
    EXPECT_EQ(p.Lat, float(-(23 + 22.3 / 60)));
    EXPECT_EQ(p.Lon, float(43 + 52.3 / 60));
    EXPECT_EQ(p.Name, "Pier");
    EXPECT_EQ(p.Time, 12345.5);
}

TEST_F(EditPosition, TrackPointShowsAndTakesItsDateAndTime)
{
    const TDateTime t = EncodeDate(2026, 3, 4) + EncodeTime(5, 6, 7);
    TChtPoint p = MakePoint(1, 2, "", t);
    QString shownTime;
    WhenShown([&](TFormEditaPosicao &d) {
        EXPECT_TRUE(d.EdDateTime->isVisible());
        EXPECT_TRUE(d.LDateTime->isVisible());
        shownTime = d.EdDateTime->text();
        Retype(d.EdDateTime, "05/04/2026 17:30:00");
        QTest::mouseClick(d.BOK, Qt::LeftButton);
    });
    // The third argument true edits a track point, so the date and time field is shown and read
    // back.
    ASSERT_TRUE(EditaPosicaoForm().EditPoint(p, "Edit track point", true));
    // The text is day first, then month, then year and time: day 4 of month 3 reads 04/03.
    EXPECT_EQ(shownTime, "04/03/2026 05:06:07");
    EXPECT_DOUBLE_EQ(p.Time, EncodeDate(2026, 4, 5) + EncodeTime(17, 30, 0));
    EXPECT_EQ(p.Lat, 1.0f);
}

TEST_F(EditPosition, UnreadableDateKeepsTheDialogOpenWithTheEdits)
{
    const TDateTime t = EncodeDate(2026, 3, 4);
    TChtPoint p = MakePoint(1, 2, "Old", t);
    bool openAfterError = false;
    QString nameAfterError;
    // One error prompt is announced, for the impossible 31/02 date that the first OK must report.
    prompts.expect(PromptKind::Error);
    WhenShown([&](TFormEditaPosicao &d) {
        Retype(d.EdText, "New");
        Retype(d.EdDateTime, "31/02/2026");
        QTest::mouseClick(d.BOK, Qt::LeftButton);
        // The scripted prompter answers the error, so the click returns with the dialog still open
        // and the name typed before it still kept.
        openAfterError = d.isVisible();
        nameAfterError = d.EdText->text();
        Retype(d.EdDateTime, "28/02/2026");
        QTest::mouseClick(d.BOK, Qt::LeftButton);
    });
    ASSERT_TRUE(EditaPosicaoForm().EditPoint(p, "Edit track point", true));
    EXPECT_TRUE(openAfterError);
    EXPECT_EQ(nameAfterError, "New");
    // Only one prompt was shown: the second OK, with 28/02, is accepted without one.
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_FALSE(prompts.asked[0].text.isEmpty());
    EXPECT_EQ(p.Name, "New");
    EXPECT_DOUBLE_EQ(p.Time, EncodeDate(2026, 2, 28));
}

// Enter takes the default button without leaving the field typed in, so the
// limits a field keeps when it is left were skipped: 99°N, 89°70'N or
// 90°05'N reached the point, and the desktop saved with it no longer opened.
// Enter takes the position as the fields show it once left.
TEST_F(EditPosition, EnterTakesThePositionTheFieldsShowWhenLeft)
{
    // In each case one digit is typed into a field and Return is pressed without leaving that
    // field. The wanted values are what that field shows once left.
    const struct {
        const char *what;
        double lat, lon;             // the point before
        bool latitude;               // the edit typed in
        int field;                   // 0 degrees, 1 minutes
        bool overwriteFirst;         // Home, Delete, then the digit: no move to the next field
        char digit;
        double wantLat, wantLon;     // hand-worked
    } cases[] = {
        {"99 degrees north", 9, 10, true, 0, true, '9', 0, 10},         // 99 > 90: 00°00.00'
        {"89 degrees 70 minutes", 89, 10, true, 1, true, '7', 89, 10},  // 70 > 59: 89°00.00'
        {"90 degrees 5 minutes", 90, 10, true, 1, false, '5', 90, 10},  // at 90 no minutes
        {"180 degrees 7 minutes", 9, 180, false, 1, false, '7', 9, 180},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh point, while the dialog itself is the same shared one
        // every time.
        TChtPoint p = MakePoint(c.lat, c.lon, "Buoy");
        WhenShown([&](TFormEditaPosicao &d) {
            TKvPositionEdit *edit = c.latitude ? d.EdLatitude : d.EdLongitude;
            // The cast gives both branches of ?: one type, since Degrees and Minutes are different
            // widgets.
            bsv::test::TabInto(c.field == 0 ? static_cast<QWidget *>(edit->Degrees()) : edit->Minutes());
            if (c.overwriteFirst) {
                bsv::test::Key(Qt::Key_Home);
                bsv::test::Key(Qt::Key_Delete);
            }
            Type(QString(QChar(c.digit)));
            bsv::test::Key(Qt::Key_Return);
            // Return may close the dialog through queued events, so this polls for up to 2000 ms
            // instead of checking at once.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isVisible(); }, 2000));
        });
        ASSERT_TRUE(EditaPosicaoForm().EditPoint(p, "Edit route position"));
        EXPECT_EQ(p.Lat, float(c.wantLat));
        EXPECT_EQ(p.Lon, float(c.wantLon));
        // Whatever the case, a latitude beyond 90 degrees must never reach the point.
        EXPECT_LE(std::fabs(p.Lat), 90.0f);
    }
}

TEST_F(EditPosition, CancelAndEscapeLeaveThePointUnchanged)
{
    const TDateTime t = EncodeDate(2026, 3, 4);
    // The loop runs twice: false cancels with the button, true with the Escape key.
    for (bool escape : {false, true}) {
        TChtPoint p = MakePoint(1, 2, "Keep", t);
        WhenShown([&](TFormEditaPosicao &d) {
            FocusAndType(d.EdLatitude->Degrees(), "454500n");
            Retype(d.EdText, "Changed");
            Retype(d.EdDateTime, "garbage");
            if (escape)
                QTest::keyClick(d.EdText, Qt::Key_Escape);
            else
                QTest::mouseClick(d.BCancel, Qt::LeftButton);
        });
        EXPECT_FALSE(EditaPosicaoForm().EditPoint(p, "Edit track point", true));
        EXPECT_EQ(p.Lat, 1.0f);
        EXPECT_EQ(p.Name, "Keep");
        EXPECT_EQ(p.Time, t);
    }
    EXPECT_TRUE(prompts.asked.empty());
}

} // namespace
