#include "widgets/UiCtrls.h"
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace bsv;

namespace {
// A strip of n square images of size h, each filled with its own colour on
// a magenta key (the bottom-left pixel of the strip).
QImage Strip(int n, int h)
{
    QImage img(n * h, h, QImage::Format_RGB32);
    img.fill(qRgb(255, 0, 255));
    const QRgb colours[5] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0), qRgb(0, 255, 255)};
    for (int i = 0; i < n; ++i)
        for (int y = 2; y < h - 2; ++y)
            for (int x = 2; x < h - 2; ++x)
                img.setPixel(i * h + x, y, colours[i % 5]);
    return img;
}

QRgb Role(QPalette::ColorRole r) { return QApplication::palette().color(r).rgb(); }

void Enter(QWidget *w)
{
    QEnterEvent e(QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &e);
}
} // namespace

TEST(SpeedButton, GlyphCountFromTheStrip)
{
    TUiSpeedButton b;
    EXPECT_EQ(b.size(), QSize(25, 25));
    struct Case {
        int w, h, expect;
    } cases[] = {{28, 12, 2}, {72, 12, 1}, {60, 12, 5}, {13, 12, 1}, {12, 12, 1}};
    for (const auto &c : cases) {
        b.SetNumGlyphs(3); // the strip decides again on every change
        QImage img(c.w, c.h, QImage::Format_RGB32);
        img.fill(Qt::white);
        b.SetGlyph(img);
        EXPECT_EQ(b.NumGlyphs(), c.w % c.h == 0 ? c.expect : 3) << c.w << "x" << c.h;
    }
    b.SetNumGlyphs(9);
    EXPECT_EQ(b.NumGlyphs(), 5);
}

TEST(SpeedButton, StateImagesAndTheSharedCache)
{
    const int before = GlyphCache() ? GlyphCache()->ListCount() : 0;
    {
        TUiButtonGlyph g;
        g.SetGlyph(Strip(3, 12));
        EXPECT_EQ(g.NumGlyphs(), 3);
        EXPECT_EQ(g.ImageSize(), QSize(12, 12));
        const QImage up = g.StateImage(TButtonState::Up), down = g.StateImage(TButtonState::Down);
        EXPECT_EQ(up.pixel(5, 5), qRgb(255, 0, 0));
        EXPECT_EQ(qAlpha(up.pixel(0, 0)), 0); // the key colour is transparent
        EXPECT_EQ(down.pixel(5, 5), qRgb(0, 0, 255));
        // Image 1 is the disabled one; Exclusive (3) is beyond the strip: image 0.
        EXPECT_EQ(g.StateImage(TButtonState::Disabled).pixel(5, 5), qRgb(0, 255, 0));
        EXPECT_EQ(g.StateImage(TButtonState::Exclusive).pixel(5, 5), qRgb(255, 0, 0));
        // Inactive with fewer than 5 images: the first image in grey.
        const int l = (77 * 255) / 256;
        EXPECT_EQ(g.StateImage(TButtonState::Inactive).pixel(5, 5), qRgb(l, l, l));
        TUiButtonGlyph g2;
        g2.SetGlyph(Strip(1, 12));
        g2.StateImage(TButtonState::Up);
        EXPECT_EQ(GlyphCache()->ListCount(), before + 1); // one list per size
        // One image only: Down uses Up, Disabled is the embossed form.
        EXPECT_EQ(g2.StateImage(TButtonState::Down).pixel(5, 5), qRgb(255, 0, 0));
        const QImage dis = g2.StateImage(TButtonState::Disabled);
        EXPECT_EQ(dis.pixel(5, 5), Role(QPalette::Dark));
    }
    EXPECT_EQ(GlyphCache() ? GlyphCache()->ListCount() : 0, before); // lists given back
}

// A button destroyed before any glyph was painted frees the empty shared
// cache; the buttons left make it again when they first paint.
TEST(SpeedButton, ButtonsLeftPaintAfterAnotherWentBeforeAnyPaint)
{
    QWidget form;
    form.resize(60, 30);
    auto *gone = new TUiSpeedButton(&form);
    auto *left = new TUiSpeedButton(&form);
    left->move(30, 0);
    gone->SetGlyph(Strip(1, 12));
    left->SetGlyph(Strip(1, 12));
    ASSERT_TRUE(GlyphCache() == nullptr || GlyphCache()->Empty()); // nothing painted yet
    delete gone;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QImage shot = left->grab().toImage();
    EXPECT_EQ(shot.pixel(12, 12), qRgb(255, 0, 0)); // the glyph's red centre
}

TEST(SpeedButton, UngroupedCannotBeDownAndGroupsAreExclusive)
{
    QWidget form;
    auto *a = new TUiSpeedButton(&form), *b = new TUiSpeedButton(&form);
    a->SetDown(true);
    EXPECT_FALSE(a->Down());
    a->SetGroupIndex(3);
    b->SetGroupIndex(3);
    a->SetDown(true);
    b->SetDown(true);
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    b->SetDown(false); // a down button comes up only with AllowAllUp
    EXPECT_TRUE(b->Down());
    a->SetAllowAllUp(true); // shared by the group
    EXPECT_TRUE(b->AllowAllUp());
    b->SetDown(false);
    EXPECT_FALSE(b->Down());
    // A click toggles a grouped button.
    form.show();
    QTest::mouseClick(a, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(a->Down());
    EXPECT_EQ(a->State(), TButtonState::Exclusive);
    QTest::mouseClick(a, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(a->Down());
}

TEST(SpeedButton, ClickOnlyOnReleaseInsideAndModalResult)
{
    QDialog dlg;
    auto *b = new TUiSpeedButton(&dlg);
    dlg.show();
    QSignalSpy clicks(b, &TUiSpeedButton::clicked);
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(b->State(), TButtonState::Down);
    QTest::mouseMove(b, QPoint(50, 50));
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), b->mapToGlobal(QPointF(50, 50)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b, &move);
    EXPECT_EQ(b->State(), TButtonState::Up); // dragged off
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(clicks.count(), 0);
    b->ModalResult = QDialog::Accepted;
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST(SpeedButton, AutoRepeatAfterTheInitialPause)
{
    QWidget form;
    auto *b = new TUiSpeedButton(&form);
    b->SetAllowTimer(true);
    form.show();
    QElapsedTimer clock;
    std::vector<qint64> at;
    QObject::connect(b, &TUiSpeedButton::clicked, [&] { at.push_back(clock.elapsed()); });
    clock.start();
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::qWait(780);
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    const qint64 released = clock.elapsed();
    ASSERT_GE(at.size(), 3u);
    EXPECT_GE(at[0], 450);
    EXPECT_LE(at[0], 650);
    for (size_t i = 1; i + 1 < at.size(); ++i) {
        EXPECT_GE(at[i] - at[i - 1], 80);
        EXPECT_LE(at[i] - at[i - 1], 200);
    }
    // About 500 + 2 x 100 within 780 ms, give or take one, and one more on release.
    EXPECT_GE(at.size(), 3u);
    EXPECT_LE(at.size(), 5u);
    EXPECT_GE(at.back(), released - 5);
    const size_t n = at.size();
    QTest::qWait(250); // the timer stopped with the release
    EXPECT_EQ(at.size(), n);
}

TEST(SpeedButton, DropDownMenuShowsUnderTheButtonWithoutAClick)
{
    QWidget form;
    auto *b = new TUiSpeedButton(&form);
    QMenu menu;
    menu.addAction("x");
    b->SetDropDownMenu(&menu);
    form.show();
    QSignalSpy clicks(b, &TUiSpeedButton::clicked);
    QPoint at;
    QTimer::singleShot(0, [&] {
        if (auto *m = QApplication::activePopupWidget()) {
            at = m->pos();
            m->close();
        }
    });
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(at, b->mapToGlobal(QPoint(-1, b->height())));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(b->State(), TButtonState::Up);
}

TEST(SpeedButton, FramesOfTheStates)
{
    QWidget form;
    auto *b = new TUiSpeedButton(&form);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // New look, up: highlight outside top-left, window frame bottom-right.
    QImage img = b->Render();
    EXPECT_EQ(img.pixel(0, 0), Role(QPalette::Light));
    EXPECT_EQ(img.pixel(24, 24), Role(QPalette::Shadow));
    EXPECT_EQ(img.pixel(1, 1), Role(QPalette::Button));
    EXPECT_EQ(img.pixel(23, 23), Role(QPalette::Dark));
    // Down: window frame top-left, highlight bottom-right, shadow inside.
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    img = b->Render();
    EXPECT_EQ(img.pixel(0, 0), Role(QPalette::Shadow));
    EXPECT_EQ(img.pixel(24, 24), Role(QPalette::Light));
    EXPECT_EQ(img.pixel(1, 1), Role(QPalette::Dark));
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Flat without the pointer: no frame; with it: highlight / shadow.
    b->SetFlat(true);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b, &leave);
    ASSERT_FALSE(b->MouseInside());
    img = b->Render();
    EXPECT_EQ(img.pixel(0, 0), Role(QPalette::Button));
    Enter(b);
    ASSERT_TRUE(b->MouseInside());
    img = b->Render();
    EXPECT_EQ(img.pixel(0, 0), Role(QPalette::Light));
    EXPECT_EQ(img.pixel(24, 24), Role(QPalette::Dark));
    // Old look (the calendars' arrows), up and not flat: a window-frame box.
    b->SetFlat(false);
    b->SetStyle(TButtonStyle::bsWin31);
    img = b->Render();
    EXPECT_EQ(img.pixel(0, 0), Role(QPalette::Shadow));
    EXPECT_EQ(img.pixel(1, 1), Role(QPalette::Light));
}

TEST(SpeedButton, DisabledGlyphAndNoClicks)
{
    QWidget form;
    auto *b = new TUiSpeedButton(&form);
    b->SetGlyph(Strip(1, 12));
    form.show();
    b->setEnabled(false);
    QSignalSpy clicks(b, &TUiSpeedButton::clicked);
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 0);
    const QImage img = b->Render();
    EXPECT_EQ(b->State(), TButtonState::Disabled);
    // The glyph (centred, 12 x 12 in 23 x 23) shows no red any more.
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 25; ++x)
            ASSERT_NE(img.pixel(x, y), qRgb(255, 0, 0));
}
