/*
 * Tests TKvCheckBox, a check box that draws one frame of a bitmap strip (or an X when it has none)
 * to the left of its caption. A press followed by a release of any mouse button toggles it, and so
 * does any character key. SetChecked emits OnClick only when the state changes. The helpers grab
 * the drawn box in RGB32 and compare its pixels with the palette's button face. Form shows the box
 * with focus in an active window so that clicks and typed keys reach it, and spies on OnClick.
 */
#include "controls/KvCheckBox.h"
#include "QtTyping.h"
#include "widgets/QtColor.h"
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace bsv;
using namespace bsv::test;

namespace {

// The face colour resolved through the application palette, which is the one the box paints with;
// both Inked and the key-colour checks compare against it.
QRgb Face() { return ToQColor(clBtnFace, QApplication::palette()).rgb(); }

// RGB32 gives opaque 0xFFRRGGBB pixels, so pixel() compares directly with QColor::rgb() and with
// Face().
QImage Shot(TKvCheckBox &box) { return box.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// True when some pixel in columns x0..x1 differs from the face colour.
bool Inked(const QImage &img, int x0, int x1)
{
    // Scans every row, and stops each row at the image's right edge even when x1 lies beyond it.
    for (int y = 0; y < img.height(); ++y)
        for (int x = x0; x <= x1 && x < img.width(); ++x)
            if (img.pixel(x, y) != Face())
                return true;
    return false;
}

// Three 10 x 10 frames: red, green, blue, each with a key-coloured corner.
QImage ColourStrip()
{
    // Frame f takes columns f*10 to f*10+9; the tests read red as unchecked, green as checked and
    // blue as disabled.
    QImage img(30, 10, QImage::Format_RGB32);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (int f = 0; f < 3; ++f) {
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                img.setPixelColor(f * 10 + x, y, colours[f]);
        // The top-left pixel of each frame is olive, the box's default TransparentColor, so that
        // pixel should be painted as the face.
        img.setPixelColor(f * 10, 0, ToQColor(clOlive));
    }
    return img;
}

struct Form {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Parented to the window, so Qt deletes it along with the window; clicks is declared after
    // box, so the spy gets a box that already exists.
    TKvCheckBox *box = new TKvCheckBox(window.get());
    QSignalSpy clicks{box, &TKvCheckBox::OnClick};
    Form()
    {
        window->resize(200, 60);
        // Focus can only be taken once the window is active, which is why setFocus comes after
        // ShowActive.
        ShowActive(window.get());
        box->setFocus();
    }
};

} // namespace

TEST(KvCheckBox, Defaults)
{
    TKvCheckBox box;
    EXPECT_FALSE(box.Checked());
    EXPECT_EQ(box.CheckedCaption(), "Checked");
    EXPECT_EQ(box.UncheckedCaption(), "Unchecked");
    EXPECT_EQ(box.TransparentColor(), clOlive);
    EXPECT_EQ(box.size(), QSize(100, 17));
    EXPECT_EQ(box.focusPolicy(), Qt::StrongFocus);
}

// With a box starting unchecked: false to false emits nothing, false to true emits once, true to
// true emits nothing more.
TEST(KvCheckBox, CodeChangesFireOnClickOnlyOnChange)
{
    TKvCheckBox box;
    QSignalSpy clicks(&box, &TKvCheckBox::OnClick);
    box.SetChecked(false);
    EXPECT_EQ(clicks.count(), 0);
    box.SetChecked(true);
    EXPECT_EQ(clicks.count(), 1);
    box.SetChecked(true);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(KvCheckBox, AnyButtonReleaseAfterAPressToggles)
{
    Form f;
    QTest::mouseClick(f.box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(f.box->Checked());
    QTest::mouseClick(f.box, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(f.box->Checked());
    // Released far outside the box: still a toggle.
    QTest::mousePress(f.box, Qt::MiddleButton, Qt::NoModifier, QPoint(5, 5));
    // The release lies outside the box, yet the press started on it, so this counts as the third
    // toggle.
    QTest::mouseRelease(f.box, Qt::MiddleButton, Qt::NoModifier, QPoint(500, 300));
    EXPECT_TRUE(f.box->Checked());
    EXPECT_EQ(f.clicks.count(), 3);

    // A release whose press happened elsewhere does nothing.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), f.box->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // A bare release with no press before it leaves the state alone.
    QApplication::sendEvent(f.box, &release);
    EXPECT_TRUE(f.box->Checked());
}

TEST(KvCheckBox, AnyCharacterKeyToggles)
{
    Form f;
    Type("a");
    EXPECT_TRUE(f.box->Checked());
    Type(" ");
    EXPECT_FALSE(f.box->Checked());
    Type("7");
    EXPECT_TRUE(f.box->Checked());
    // Keys that produce no character (Shift, arrows, Return) do not toggle, so three characters
    // give three clicks.
    Key(Qt::Key_Shift);
    Key(Qt::Key_Left);
    Key(Qt::Key_Return);
    EXPECT_TRUE(f.box->Checked());
    EXPECT_EQ(f.clicks.count(), 3);
}

TEST(KvCheckBox, DisabledShowsFrameTwoAndIgnoresInput)
{
    Form f;
    f.box->SetBitMap(ColourStrip());
    f.box->SetChecked(true);
    f.box->setEnabled(false);
    QTest::mouseClick(f.box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::keyClick(f.box, 'a');
    EXPECT_TRUE(f.box->Checked());
    // Pixel (5,5) falls in frame two (blue) whether the box is checked or not, and the earlier
    // click and key leave it checked.
    EXPECT_EQ(Shot(*f.box).pixel(5, 5), QColor(Qt::blue).rgb());
    f.box->SetChecked(false);
    EXPECT_EQ(Shot(*f.box).pixel(5, 5), QColor(Qt::blue).rgb());
}

TEST(KvCheckBox, BitmapFramesAndCaptionPlace)
{
    TKvCheckBox box;
    box.SetBitMap(ColourStrip());
    box.SetUncheckedCaption("W");
    box.SetCheckedCaption("W");
    // The mark is 10 pixels wide; columns 10 and 11 stay face-coloured as a gap, and the caption
    // starts at column 12.
    EXPECT_EQ(box.MarkWidth(), 10);
    QImage img = Shot(box);
    EXPECT_EQ(img.pixel(5, 5), QColor(Qt::red).rgb());
    EXPECT_EQ(img.pixel(0, 0), Face()); // the key colour shows the face
    EXPECT_FALSE(Inked(img, 10, 11));
    EXPECT_TRUE(Inked(img, 12, 30));
    box.SetChecked(true);
    img = Shot(box);
    EXPECT_EQ(img.pixel(5, 5), QColor(Qt::green).rgb());

    box.SetTransparentColor(clBtnFace); // a system colour: drawn as it is
    // With a system colour as the key, the olive corner is no longer replaced and shows as olive.
    EXPECT_EQ(Shot(box).pixel(0, 0), ToQColor(clOlive).rgb());
}

TEST(KvCheckBox, WithoutBitmapAnXMarksChecked)
{
    TKvCheckBox box;
    box.SetCheckedCaption("W");
    box.SetUncheckedCaption("W");
    EXPECT_FALSE(Inked(Shot(box), 0, 9));
    box.SetChecked(true);
    const QImage img = Shot(box);
    EXPECT_TRUE(Inked(img, 0, 9));
    EXPECT_FALSE(Inked(img, 10, 11));
    EXPECT_TRUE(Inked(img, 12, 30));
}

TEST(KvCheckBox, StandardStripAndAssign)
{
    // 39 by 13 holds three 13-pixel frames, so frames one and two begin at x = 13 and x = 26.
    const QImage strip = TKvCheckBox::StandardStrip();
    EXPECT_EQ(strip.size(), QSize(39, 13));
    EXPECT_EQ(strip.pixel(6, 6), QColor(Qt::white).rgb());   // empty box
    EXPECT_EQ(strip.pixel(13 + 5, 8), QColor(Qt::black).rgb()); // tick
    EXPECT_EQ(strip.pixel(26 + 5, 8), ToQColor(clGray).rgb());  // greyed tick
    EXPECT_NE(strip.pixel(26 + 10, 3), strip.pixel(10, 3));      // greyed face

    TKvCheckBox a, b;
    a.SetBitMap(strip);
    a.resize(150, 20);
    a.SetText("limb");
    a.SetTransparentColor(clRed);
    a.SetCheckedCaption("upper");
    a.SetChecked(true);
    // Assign copies the bitmap, size, text and key colour, but not the checked state or
    // CheckedCaption, which keep their defaults.
    b.Assign(a);
    EXPECT_EQ(b.BitMap(), a.BitMap());
    EXPECT_EQ(b.size(), QSize(150, 20));
    EXPECT_EQ(b.Text(), "limb");
    EXPECT_EQ(b.TransparentColor(), clRed);
    EXPECT_EQ(b.CheckedCaption(), "Checked");
    EXPECT_FALSE(b.Checked());
}
