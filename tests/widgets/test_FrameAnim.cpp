/*
 * Checks the TAnimated frame-strip widget: how the frame index wraps into 0..FrameCount-1, when
 * the play timer exists, how TimerTick steps forwards or backwards with and without looping, which
 * slice of the bitmap gets painted, how a transparent colour lets the background through, and
 * which settings Assign copies. The helpers build strips whose frames each have their own red
 * level, so one grabbed pixel tells which frame is shown. Each test configures a widget through
 * setters, then reads back getters or the grabbed image.
 */
#include "widgets/FrameAnim.h"
#include "widgets/QtColor.h"
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace bsv;

namespace {

// Frames of distinct colours: frame f is grey level 40 * (f + 1).
QImage Strip(int frameW, int frameH, int frames, bool vertical)
{
    // A horizontal strip puts the frames side by side, so it is frameW * frames wide; a vertical
    // one stacks them, frameH * frames high. For three 12 x 10 frames stacked vertically the image
    // is 12 x 30.
    QImage img(vertical ? frameW : frameW * frames, vertical ? frameH * frames : frameH, QImage::Format_RGB32);
    for (int f = 0; f < frames; ++f) {
        // r is the cell of frame f: for f = 2 in a horizontal strip of 30-wide frames it spans x
        // 60..89.
        const QRect r = vertical ? QRect(0, f * frameH, frameW, frameH) : QRect(f * frameW, 0, frameW, frameH);
        // QRect::right() and bottom() are inclusive, hence the <= bounds.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                img.setPixel(x, y, qRgb(40 * (f + 1), 0, 0));
    }
    return img;
}

QImage Strip4x30()
{
    // Four 30 x 30 frames side by side, where x / 30 is the frame index, so x 60..89 gets red 120.
    QImage img(120, 30, QImage::Format_RGB32);
    for (int x = 0; x < 120; ++x)
        for (int y = 0; y < 30; ++y)
            img.setPixel(x, y, qRgb(40 * (x / 30 + 1), 0, 0));
    return img;
}

// Renders the widget offscreen through grab() and reads one pixel of what it painted, (5, 5)
// unless given.
QRgb Shown(TAnimated &a, int x = 5, int y = 5) { return a.grab().toImage().pixel(x, y); }

} // namespace

TEST(FrameAnim, FrameWrapsAndSignals)
{
    TAnimated a;
    a.SetFrameCount(4);
    // Counts OnChangeFrame emissions, so the test can check that only real changes emit.
    QSignalSpy changes(&a, &TAnimated::OnChangeFrame);
    // Out-of-range frames wrap modulo the count: with four frames -1 becomes 3, 4 becomes 0 and 6
    // becomes 2.
    a.SetFrame(-1);
    EXPECT_EQ(a.Frame(), 3);
    a.SetFrame(4);
    EXPECT_EQ(a.Frame(), 0);
    a.SetFrame(6);
    EXPECT_EQ(a.Frame(), 2);
    // The frame is already 2, so this call must not emit, and the count stays at the three earlier
    // changes.
    a.SetFrame(2);
    EXPECT_EQ(changes.count(), 3);
}

TEST(FrameAnim, FrameCountBelowOneIsOne)
{
    TAnimated a;
    // A zero and a negative count both clamp to one frame, after which every SetFrame and every
    // tick leaves the frame at 0.
    for (int n : {0, -3}) {
        a.SetFrameCount(n);
        EXPECT_EQ(a.FrameCount(), 1);
        a.SetFrame(5);
        EXPECT_EQ(a.Frame(), 0);
        a.SetFrame(-1);
        EXPECT_EQ(a.Frame(), 0);
        a.TimerTick();
        EXPECT_EQ(a.Frame(), 0);
    }
}

TEST(FrameAnim, TimerExistsOnlyWhilePlayingWithAnInterval)
{
    TAnimated a;
    // Play alone creates no timer. The timer exists only while play is on and the interval is
    // non-zero, and it goes when either is cleared.
    a.SetPlay(true);
    EXPECT_FALSE(a.TimerRunning());
    a.SetInterval(300);
    EXPECT_TRUE(a.TimerRunning());
    a.SetPlay(false);
    EXPECT_FALSE(a.TimerRunning());
    a.SetPlay(true);
    EXPECT_TRUE(a.TimerRunning());
    a.SetInterval(0);
    EXPECT_FALSE(a.TimerRunning());
}

TEST(FrameAnim, StepsForwardsAndBackwards)
{
    // Each row is one direction and loop combination on a 4-frame strip: the start frame and the
    // frames expected after each of three ticks.
    struct Case {
        bool reverse, loop;
        int start;
        std::vector<int> frames; // after each tick
        bool playingAfter;
    };
    // Without loop, play stops at the end of its direction (3 going forward, 0 in reverse). With
    // loop, 3 steps on to 0 going forward and 0 back to 3 in reverse.
    const Case cases[] = {
        {false, false, 0, {1, 2, 3}, false}, // stops on the last frame
        {false, true, 2, {3, 0, 1}, true},
        {true, false, 3, {2, 1, 0}, false},
        {true, true, 1, {0, 3, 2}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "reverse " << c.reverse << " loop " << c.loop);
        TAnimated a;
        a.SetFrameCount(4);
        a.SetFrame(c.start);
        a.SetReverse(c.reverse);
        a.SetLoop(c.loop);
        a.SetInterval(300);
        a.SetPlay(true);
        for (int expected : c.frames) {
            a.TimerTick();
            EXPECT_EQ(a.Frame(), expected);
        }
        // After the third tick a non-looping run has reached its end, so Play and the timer are
        // both off.
        EXPECT_EQ(a.Play(), c.playingAfter);
        EXPECT_EQ(a.TimerRunning(), c.playingAfter);
    }
}

TEST(FrameAnim, ShowsTheFrameOfTheStrip)
{
    TAnimated a;
    // The 120 x 30 bitmap is wider than high, which selects horizontal orientation, and the widget
    // takes the size of one 30 x 30 frame.
    a.SetBitMap(Strip4x30());
    EXPECT_EQ(a.Orientation(), TAnimatedOrientation::aoHORIZONTAL);
    EXPECT_EQ(a.size(), QSize(30, 30));
    a.SetFrameCount(4);
    a.SetFrame(2); // from x 60
    EXPECT_EQ(Shown(a), qRgb(120, 0, 0));
    // (29, 29) is the frame's last pixel and still shows red 120, so the whole frame comes from x
    // 60..89 of the strip.
    EXPECT_EQ(Shown(a, 29, 29), qRgb(120, 0, 0));

    TAnimated v;
    // This size is replaced by the frame size of the vertical strip, 12 x 10.
    v.resize(50, 10);
    // The 12 x 30 strip is taller than wide, so orientation becomes vertical, and frame 1 shows
    // red 80.
    v.SetBitMap(Strip(12, 10, 3, true));
    EXPECT_EQ(v.Orientation(), TAnimatedOrientation::aoVERTICAL);
    EXPECT_EQ(v.size(), QSize(12, 10));
    v.SetFrameCount(3);
    v.SetFrame(1);
    EXPECT_EQ(Shown(v), qRgb(80, 0, 0));

    TAnimated empty;
    // A null image keeps the default 30 x 30 size and paints white.
    empty.SetBitMap(QImage());
    EXPECT_EQ(empty.size(), QSize(30, 30));
    EXPECT_EQ(Shown(empty), qRgb(255, 255, 255));
}

TEST(FrameAnim, TransparentColourShowsTheBackground)
{
    QImage strip = Strip4x30();
    // Puts olive at (5, 5) inside frame 0, the pixel that Shown reads.
    strip.setPixel(5, 5, ToQColor(clOlive).rgb());
    TAnimated a;
    a.SetBitMap(strip);
    EXPECT_EQ(Shown(a), ToQColor(clOlive).rgb()); // -1: as it is
    // Once olive is the transparent colour, that pixel shows the colour of the widget's background
    // role.
    a.SetTransparentColor(clOlive);
    EXPECT_EQ(Shown(a), a.palette().color(a.backgroundRole()).rgb());
}

TEST(FrameAnim, AssignAndProgramStrips)
{
    TAnimated a, b;
    a.SetBitMap(TAnimated::DownloadLampStrip());
    a.resize(16, 16);
    a.SetFrameCount(4);
    a.SetFrame(3);
    a.SetInterval(300);
    a.SetLoop(false);
    a.SetReverse(true);
    a.SetTransparentColor(clOlive);
    a.SetPlay(true);
    // Assign copies the size, frame count, frame, play state with a running timer, direction,
    // loop, transparent colour and bitmap.
    b.Assign(a);
    EXPECT_EQ(b.size(), QSize(16, 16));
    EXPECT_EQ(b.FrameCount(), 4);
    EXPECT_EQ(b.Frame(), 3);
    EXPECT_TRUE(b.Play());
    EXPECT_TRUE(b.TimerRunning());
    EXPECT_TRUE(b.Reverse());
    EXPECT_FALSE(b.Loop());
    EXPECT_EQ(b.TransparentColor(), clOlive);
    EXPECT_EQ(b.BitMap(), a.BitMap());

    // 64 x 16 holds four 16-pixel frames side by side, which matches the resize and frame count
    // above.
    EXPECT_EQ(TAnimated::DownloadLampStrip().size(), QSize(64, 16));
    const QImage gps = TAnimated::GpsIndicatorStrip();
    // Two 12-pixel frames side by side, so pixel (5, 5) and (17, 5) are the same spot in frame 0
    // and frame 1.
    EXPECT_EQ(gps.size(), QSize(24, 12));
    EXPECT_EQ(gps.pixel(0, 0), ToQColor(clOlive).rgb());
    EXPECT_NE(gps.pixel(5, 5), gps.pixel(12 + 5, 5)); // dark and lit
}
