// The label appearance dialog edits a copy and gives it back only on OK.
#include "controls/hintlike.h"
#include "starfinder/EdHintLike.h"
#include "widgets/PalClrBn.h"
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace bsv;

namespace {
// Answers the modal dialog as soon as it is up.
void answerDialog(std::function<void(TDlgHintEditor &)> edit, bool ok)
{
    // A zero-delay single shot runs only once control is back in an event loop, which here is the
    // loop of the modal dialog that the following EditHintProperties call opens, so
    // activeModalWidget is that dialog by then. edit and ok are captured by value because
    // answerDialog has already returned when the lambda runs.
    QTimer::singleShot(0, [=] {
        auto *dlg = qobject_cast<TDlgHintEditor *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        edit(*dlg);
        // Which of the two is called decides what EditHintProperties returns: false after reject,
        // true after accept, as the checks below show.
        ok ? dlg->accept() : dlg->reject();
    });
}
} // namespace

TEST(HintEditor, OkCopiesTheLookCancelLeavesItAlone)
{
    TStringListHint hint;
    hint.SetTransparent(true);
    hint.SetBackColor(0x808080);
    hint.SetForeColor(0xFFFFFF);
    hint.SetFrame(false);
    hint.AddLine("Sirius");

    // The hint's look is changed in the dialog but rejected, so the hint must keep white text and
    // no shadow. The first checks confirm that the dialog loaded the hint's own back colour and
    // its frame setting.
    answerDialog([](TDlgHintEditor &d) {
        EXPECT_FALSE(d.SingleLine());
        EXPECT_EQ(d.BackColor->Color(), 0x808080);
        EXPECT_FALSE(d.CBFrame->isChecked());
        d.ForeColor->SetColor(0x00FFFF);
        d.CBShadow->setChecked(true);
    }, false);
    EXPECT_FALSE(EditHintProperties(hint, 0x000000));
    EXPECT_EQ(hint.ForeColor(), 0xFFFFFF);
    EXPECT_FALSE(hint.Shadow());

    // Accepted this time: the edited colour, shadow and frame are copied back, and the back
    // colour, which was not touched, stays 0x808080.
    answerDialog([](TDlgHintEditor &d) {
        d.ForeColor->SetColor(0x00FFFF);
        d.CBShadow->setChecked(true);
        d.CBFrame->setChecked(true);
    }, true);
    EXPECT_TRUE(EditHintProperties(hint, 0x000000));
    EXPECT_EQ(hint.ForeColor(), 0x00FFFF);
    EXPECT_TRUE(hint.Shadow());
    EXPECT_TRUE(hint.Frame());
    EXPECT_EQ(hint.BackColor(), 0x808080);
}

TEST(HintEditor, TestTextShowsOnTwoLinesForAListLabel)
{
    TDlgHintEditor d;
    TStringListHint hint;
    d.LoadFromHint(hint);
    d.EdTextoDeTeste->setText("Canopus");
    auto *preview = qobject_cast<TStringListHint *>(d.Preview());
    ASSERT_NE(preview, nullptr);
    // A list label previews the test text on two lines, so one typed word shows twice.
    EXPECT_EQ(preview->Text(), (QStringList{"Canopus", "Canopus"}));
}

TEST(HintEditor, PreviewJumpsLeftNearTheRightEdge)
{
    TDlgHintEditor d;
    // Away from the edges the preview sits 10 pixels right of and below the pointer: (20, 20) puts
    // it at (30, 30).
    d.PaintBoxMouseMove(20, 20);
    EXPECT_EQ(d.Preview()->Left(), 30);
    EXPECT_EQ(d.Preview()->Top(), 30);
    const int w = d.Preview()->Width();
    d.PaintBoxMouseMove(d.width() - 5, 20);
    // Near the right edge it flips to the pointer's left by its own width plus the same 10-pixel
    // gap, so it stays inside the dialog.
    EXPECT_EQ(d.Preview()->Left(), d.width() - 5 - (w + 10));
}

TEST(HintEditor, TestAreaShowsBackgroundFramesAndPreview)
{
    TDlgHintEditor d;
    d.ColorTestBed->SetColor(0x000000);
    d.PaintTestArea();
    const QImage &img = d.TestImage();
    EXPECT_EQ(QColor(img.pixel(1, 1)), QColor(0, 0, 0));
    // The outer frame is drawn in the opposite colour.
    const int hw = (161 / 2) / 3 * 3, cx = 161 / 2, cy = 91 / 2;
    // The probe point is derived from the width 161 and height 91: half of 161 is 80, rounded down
    // to a multiple of three that is 78, so the point is (2, 45), on the outer frame.
    EXPECT_EQ(QColor(img.pixel(cx - hw, cy)), QColor(255, 255, 255));
}
