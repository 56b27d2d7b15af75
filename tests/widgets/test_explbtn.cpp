#include "widgets/ExplBtn.h"
#include "widgets/ButtonBitmaps.h"
#include "widgets/QtColor.h"
#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace bsv;

namespace {

// A 16 x 16 bitmap on an olive key with a red square in the middle.
QImage RedSquare()
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(qRgb(0, 128, 128));
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            img.setPixel(x, y, qRgb(255, 0, 0));
    return img;
}

QRgb Role(QPalette::ColorRole r) { return QApplication::palette().color(r).rgb(); }

void Enter(QWidget *w)
{
    QEnterEvent e(QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &e);
}

void Leave(QWidget *w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

struct Host {
    QWidget form;
    TExplorerButton *b;
    Host()
    {
        form.resize(200, 100);
        b = new TExplorerButton(&form);
        b->move(10, 10);
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
};

} // namespace

TEST(ExplorerButton, Defaults)
{
    TExplorerButton b;
    EXPECT_EQ(b.size(), QSize(50, 40));
    EXPECT_EQ(b.Options(), TExplorerButtonOptions(boPopupMark | boShowBevel | boShowDownPattern));
    EXPECT_EQ(b.CustomWidth(), 50);
    EXPECT_EQ(b.SmallWidth(), 23);
    EXPECT_EQ(b.LargeHeight(), 38);
    b.SetButtonSize(TExplorerButtonButtonSize::bsLarge);
    EXPECT_EQ(b.size(), QSize(39, 38));
    b.resize(60, 30); // a size change is kept for the current size kind only
    EXPECT_EQ(b.LargeWidth(), 60);
    EXPECT_EQ(b.CustomWidth(), 50);
    b.SetCustomWidth(70); // not the current kind: stored, not applied
    EXPECT_EQ(b.width(), 60);
}

TEST(ExplorerButton, GreyBitmapThresholds)
{
    // One pixel per colour sum; (0, 0) is the key and stays.
    QImage img(7, 1, QImage::Format_RGB32);
    const QRgb px[7] = {qRgb(1, 2, 3),    qRgb(255, 255, 255), qRgb(200, 200, 160), qRgb(100, 100, 32),
                        qRgb(33, 33, 34), qRgb(19, 19, 19),    qRgb(1, 2, 3)};
    for (int x = 0; x < 7; ++x)
        img.setPixel(x, 0, px[x]);
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0), hi = Role(QPalette::Light),
               sh = Role(QPalette::Dark);
    // Sums: 765, 560, 232, 100, 57; the key again at the end.
    struct Case {
        TExplorerButtonShadingType t;
        QRgb expect[5];
    } cases[] = {
        {TExplorerButtonShadingType::stLight, {white, white, white, sh, black}},
        {TExplorerButtonShadingType::stMedium, {white, white, hi, sh, black}},
        {TExplorerButtonShadingType::stDark, {white, white, sh, black, black}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.t));
        const QImage g = MakeGreyBitmap(img, c.t);
        EXPECT_EQ(g.pixel(0, 0), px[0]);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(g.pixel(i + 1, 0), c.expect[i]) << i;
        EXPECT_EQ(g.pixel(6, 0), px[0]);
    }
}

TEST(ExplorerButton, StripAccelerators)
{
    EXPECT_EQ(StripAccelerators("&Print"), "Print");
    EXPECT_EQ(StripAccelerators("Fish && &Chips"), "Fish & Chips");
    EXPECT_EQ(StripAccelerators("End&"), "End&");
}

TEST(ExplorerButton, HotPressedAndMonoLooks)
{
    Host h;
    TExplorerButton &b = *h.b;
    b.SetOptions(boMonoDisplay | boShowBevel | boPopupMark);
    b.SetBitmap(RedSquare());
    b.SetLayout(TExplorerButtonLayout::blBitmapLeft);
    // Not hot: the grey bitmap, no bevel.
    QImage img = b.Render();
    const QRgb face = h.form.palette().color(QPalette::Window).rgb();
    EXPECT_EQ(img.pixel(0, 0), face);
    // blBitmapLeft with no caption: bitmap at (F - 16)/2 - ..., find the red centre pixel
    const int bx = (50 - 16) / 2, by = (40 - 16) / 2;
    EXPECT_NE(img.pixel(bx + 8, by + 8), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(bx + 1, by + 1), face); // the key colour is transparent
    // Hot: raised bevel and the coloured bitmap.
    Enter(&b);
    EXPECT_TRUE(b.IsHot());
    img = b.Render();
    EXPECT_EQ(img.pixel(0, 0), Role(QPalette::Light));
    EXPECT_EQ(img.pixel(49, 39), Role(QPalette::Dark));
    EXPECT_EQ(img.pixel(bx + 8, by + 8), qRgb(255, 0, 0));
    // Pressed while hot: the bevel swaps and the bitmap moves by one pixel.
    QTest::mousePress(&b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    img = b.Render();
    EXPECT_EQ(img.pixel(0, 0), Role(QPalette::Dark));
    EXPECT_EQ(img.pixel(bx + 4, by + 4), face);
    EXPECT_EQ(img.pixel(bx + 5, by + 5), qRgb(255, 0, 0));
    QTest::mouseRelease(&b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    Leave(&b);
    EXPECT_FALSE(b.IsHot());
    // With boMonoDisplay and neither NoFocusBitmap nor a grey bitmap, nothing shows.
    b.SetIBitmap(QImage());
    img = b.Render();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(img.pixel(x, y), face);
}

TEST(ExplorerButton, ClickFiresOnReleaseOverTheButtonOnly)
{
    Host h;
    QSignalSpy clicks(h.b, &TExplorerButton::clicked);
    Enter(h.b);
    QTest::mouseClick(h.b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
    // Dragged off before the release: no click.
    QTest::mousePress(h.b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseMove(h.b, QPoint(80, 5));
    QTest::mouseRelease(h.b, Qt::LeftButton, Qt::NoModifier, QPoint(80, 5));
    EXPECT_EQ(clicks.count(), 1);
}

TEST(ExplorerButton, DisabledShowsHintsAndEnterLeaveButNeverClicks)
{
    Host h;
    TExplorerButton &b = *h.b;
    b.SetGroupIndex(1);
    b.SetDown(true);
    b.SetEnabled(false);
    EXPECT_TRUE(b.Down()); // disabling releases only ungrouped buttons
    QSignalSpy clicks(&b, &TExplorerButton::clicked), enters(&b, &TExplorerButton::mouseEnter),
        leaves(&b, &TExplorerButton::mouseLeave);
    Enter(&b);
    QTest::mouseClick(&b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    Leave(&b);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(enters.count(), 1);
    EXPECT_EQ(leaves.count(), 1);
    EXPECT_TRUE(b.isEnabled()); // the widget itself still gets the mouse
    // Disabling the widget itself does the same.
    b.SetEnabled(true);
    b.setEnabled(false);
    EXPECT_FALSE(b.Enabled());
    Enter(&b);
    QTest::mouseClick(&b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(enters.count(), 2);
    // Down and disabled: the pressed bevel still shows.
    const QImage img = b.Render();
    EXPECT_EQ(img.pixel(0, 0), Role(QPalette::Dark));
    EXPECT_EQ(img.pixel(49, 39), Role(QPalette::Light));
}

TEST(ExplorerButton, DropDownMenuOpensAndNeverClicks)
{
    Host h;
    QMenu menu;
    menu.addAction("Print object list");
    h.b->SetDropDownMenu(&menu);
    QSignalSpy clicks(h.b, &TExplorerButton::clicked), drops(h.b, &TExplorerButton::dropDownClick);
    QPoint shownAt;
    QTimer::singleShot(0, [&] {
        if (auto *m = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            shownAt = m->pos();
            m->close();
        }
    });
    Enter(h.b);
    QTest::mousePress(h.b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(h.b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(shownAt, h.b->mapToGlobal(QPoint(0, h.b->height())));
    // The mark of an empty 50 x 40 button: rows of 7, 5, 3, 1 pixels from (23, 19).
    Leave(h.b);
    const QImage img = h.b->Render();
    const QRgb ink = h.b->palette().color(QPalette::WindowText).rgb();
    for (auto [x, y] : {std::pair{23, 19}, {29, 19}, {24, 20}, {28, 20}, {25, 21}, {26, 22}})
        EXPECT_EQ(img.pixel(x, y), ink) << x << "," << y;
    for (auto [x, y] : {std::pair{22, 19}, {30, 19}, {23, 20}, {25, 22}, {26, 23}})
        EXPECT_NE(img.pixel(x, y), ink) << x << "," << y;
    EXPECT_EQ(drops.count(), 1);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(h.b->IsPressed());
    h.b->SetDropDownMenu(nullptr);
}

TEST(ExplorerButton, GroupedButtonsAreExclusive)
{
    QWidget form;
    auto *a = new TExplorerButton(&form), *b = new TExplorerButton(&form);
    b->move(60, 0);
    form.show();
    a->SetDown(true); // GroupIndex 0: ignored
    EXPECT_FALSE(a->Down());
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    a->SetDown(true);
    auto click = [](TExplorerButton *w) {
        Enter(w);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    };
    click(b);
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    click(b); // down and AllowAllUp off: stays down
    EXPECT_TRUE(b->Down());
    a->SetAllowAllUp(true); // copied to the whole group
    click(b);
    EXPECT_FALSE(b->Down());
    b->SetDown(true);
    b->SetGroupIndex(0); // leaving the group releases it
    EXPECT_FALSE(b->Down());
}

TEST(ExplorerButton, LongCaptionEndsInEllipsis)
{
    TExplorerButton b;
    b.SetCaption("A caption far too long for the face");
    b.SetOptions(boShowBevel);
    b.resize(60, 24);
    QImage narrow = b.Render();
    // The text never reaches the last three columns of the face.
    const QRgb face = narrow.pixel(0, 0);
    for (int y = 0; y < 24; ++y)
        for (int x = 57; x < 60; ++x)
            ASSERT_EQ(narrow.pixel(x, y), face);
    bool ink = false;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 57; ++x)
            ink |= narrow.pixel(x, y) != face;
    EXPECT_TRUE(ink);
}

TEST(ExplorerButton, SizeHintShowsTheWholeCaptionAndBitmap)
{
    const TExplorerButtonLayout layouts[] = {TExplorerButtonLayout::blBitmapTop, TExplorerButtonLayout::blBitmapBottom,
                                             TExplorerButtonLayout::blBitmapLeft, TExplorerButtonLayout::blBitmapRight};
    for (bool withBitmap : {false, true})
        for (TExplorerButtonLayout layout : layouts) {
            SCOPED_TRACE(int(layout) + 10 * withBitmap);
            TExplorerButton b;
            b.SetCaption("&Refresh desktop");
            if (withBitmap)
                b.SetBitmap(RedSquare());
            b.SetLayout(layout);
            b.SetAlignment(TAlignment::taLeftJustify); // the content keeps its place when the face widens
            const QSize hint = b.sizeHint();
            EXPECT_EQ(b.minimumSizeHint(), hint);
            b.resize(hint);
            const QImage fit = b.Render();
            b.resize(hint + QSize(100, 0));
            // Cut or elided at the hint, the caption would differ from the wide face's.
            EXPECT_EQ(fit, b.Render().copy(QRect(QPoint(0, 0), hint)));
            int red = 0;
            for (int y = 0; y < fit.height(); ++y)
                for (int x = 0; x < fit.width(); ++x)
                    red += fit.pixel(x, y) == qRgb(255, 0, 0);
            EXPECT_EQ(red, withBitmap ? 64 : 0);
            // The caption stands inside the face, clear of its edges.
            const QRgb face = fit.pixel(0, 0);
            for (int x = 0; x < fit.width(); ++x) {
                ASSERT_EQ(fit.pixel(x, 0), face) << x;
                ASSERT_EQ(fit.pixel(x, fit.height() - 1), face) << x;
            }
        }
    // Only the bitmap with boIconOnly; the caption becomes the hint.
    TExplorerButton icon;
    icon.SetCaption("Stop");
    icon.SetBitmap(RedSquare());
    icon.SetOptions(icon.Options() | boIconOnly);
    EXPECT_EQ(icon.sizeHint(), QSize(16 + 6, 16 + 6));
}

TEST(ExplorerButton, IconOnlyMakesTheHint)
{
    TExplorerButton b;
    b.SetCaption("&Stop");
    b.SetOptions(b.Options() | boIconOnly);
    EXPECT_EQ(b.toolTip(), "Stop");
    b.SetOptions(b.Options() & ~boIconOnly);
    EXPECT_EQ(b.toolTip(), "");
}

TEST(ExplorerButton, AcceleratorClicks)
{
    Host h;
    h.b->SetCaption("&Go");
    QSignalSpy clicks(h.b, &TExplorerButton::clicked);
    QTest::keyClick(&h.form, Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(h.b->IsHot());
}

// ---------------------------------------------------------------- pop-up panel

namespace {
struct PopupHost : Host {
    TExplorerPopup *panel;
    PopupHost()
    {
        panel = new TExplorerPopup(&form);
        panel->resize(120, 60);
        b->SetExplorerPopup(panel);
    }
    void open()
    {
        Enter(b);
        QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QApplication::processEvents(); // the queued open
    }
};
} // namespace

TEST(ExplorerPopup, OpensUnderTheButtonWithAGripAndClosesOnOwnerClick)
{
    PopupHost h;
    QSignalSpy opened(h.panel, &TExplorerPopup::opened), closed(h.panel, &TExplorerPopup::closed),
        clicks(h.b, &TExplorerButton::clicked);
    h.open();
    ASSERT_TRUE(h.panel->IsPoppedUp());
    EXPECT_TRUE(h.b->IsPopupOpen());
    EXPECT_EQ(TExplorerButton::OpenPopup(), h.panel);
    EXPECT_EQ(h.panel->height(), 70); // the grip strip
    EXPECT_EQ(h.panel->HostForm()->pos(), h.b->mapToGlobal(QPoint(0, h.b->height())));
    EXPECT_EQ(opened.count(), 1);
    // A click on the owner closes it and does not reopen it.
    QTest::mousePress(h.b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(h.b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_FALSE(h.panel->IsPoppedUp());
    EXPECT_FALSE(h.b->IsPopupOpen());
    EXPECT_EQ(h.panel->parentWidget(), &h.form);
    EXPECT_EQ(h.panel->height(), 60);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(TExplorerButton::OpenPopup(), nullptr);
}

TEST(ExplorerPopup, OpensAboveTheButtonAtTheBottomOfTheScreen)
{
    PopupHost h;
    const QRect sg = h.form.screen()->geometry();
    h.form.move(sg.right() - 100, sg.bottom() - 60);
    QApplication::processEvents();
    h.open();
    ASSERT_TRUE(h.panel->IsPoppedUp());
    const QPoint top = h.b->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(h.panel->HostForm()->y(), top.y() - h.panel->height());
    EXPECT_EQ(h.panel->HostForm()->x(), sg.right() + 1 - h.panel->width());
    h.panel->ClosePopup();
}

TEST(ExplorerPopup, TearsOffAndRedocksDuringTheFirstDragOnly)
{
    PopupHost h;
    QSignalSpy undocks(h.panel, &TExplorerPopup::undocked);
    h.open();
    ASSERT_TRUE(h.panel->IsPoppedUp());
    const QPoint hostPos = h.panel->HostForm()->pos();
    // Press on the grip, move less than the threshold, then beyond it.
    QTest::mousePress(h.panel, Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
    QMouseEvent small(QEvent::MouseMove, QPointF(25, 8), h.panel->mapToGlobal(QPointF(25, 8)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h.panel, &small);
    EXPECT_FALSE(h.panel->Undocked());
    QMouseEvent far(QEvent::MouseMove, QPointF(20, 30), h.panel->mapToGlobal(QPointF(20, 30)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h.panel, &far);
    ASSERT_TRUE(h.panel->Undocked());
    EXPECT_EQ(undocks.count(), 1);
    EXPECT_FALSE(h.b->IsPopupOpen());
    TExplorerPopupForm *f = h.panel->FloatingForm();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(h.panel->height(), 60); // no grip while floating
    // Away by more than 40 pixels, then back within 9 and 50: redocks.
    f->DragTo(hostPos + QPoint(100, 100));
    EXPECT_TRUE(f->MovedAway());
    f->DragTo(hostPos + QPoint(30, 5));
    QApplication::processEvents();
    EXPECT_FALSE(h.panel->Undocked());
    ASSERT_TRUE(h.panel->IsPoppedUp());
    EXPECT_EQ(h.panel->HostForm()->pos(), hostPos);
    h.panel->ClosePopup();

    // A second tear-off whose first drag ends elsewhere stays floating for good.
    h.open();
    QTest::mousePress(h.panel, Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
    QApplication::sendEvent(h.panel, &far);
    f = h.panel->FloatingForm();
    ASSERT_NE(f, nullptr);
    f->DragTo(hostPos + QPoint(200, 0));
    f->EndDrag();
    EXPECT_FALSE(f->Redockable);
    f->DragTo(hostPos);
    EXPECT_TRUE(h.panel->Undocked());
    // Closing the floating window gives the panel back to its form.
    f->close();
    QApplication::processEvents();
    EXPECT_FALSE(h.panel->Undocked());
    EXPECT_EQ(h.panel->parentWidget(), &h.form);
}

TEST(ExplorerPopup, OfficeStyleSplitsButtonAndArrow)
{
    PopupHost h;
    h.b->SetDropDownStyle(TExplorerButtonDropDownStyle::ddsOffice);
    QSignalSpy clicks(h.b, &TExplorerButton::clicked), drops(h.b, &TExplorerButton::dropDownClick),
        dbl(h.b, &TExplorerButton::dblClicked);
    Enter(h.b);
    // The main part clicks and opens nothing.
    QTest::mouseClick(h.b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(drops.count(), 0);
    EXPECT_FALSE(h.panel->IsPoppedUp());
    QTest::mouseDClick(h.b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(dbl.count(), 1);
    // The arrow part (the right 11 pixels) opens the pop-up without a click.
    const int clicksBefore = int(clicks.count());
    QTest::mousePress(h.b, Qt::LeftButton, Qt::NoModifier, QPoint(h.b->width() - 5, 5));
    EXPECT_TRUE(h.b->IsArrowPressed());
    QTest::mouseRelease(h.b, Qt::LeftButton, Qt::NoModifier, QPoint(h.b->width() - 5, 5));
    QApplication::processEvents();
    EXPECT_TRUE(h.panel->IsPoppedUp());
    EXPECT_EQ(drops.count(), 1);
    EXPECT_EQ(clicks.count(), clicksBefore);
    // While open, the arrow mark moves one pixel right and down: (W - 8, H / 2 + 1).
    const QImage img = h.b->Render();
    const QRgb ink = h.b->palette().color(QPalette::WindowText).rgb();
    EXPECT_EQ(img.pixel(h.b->width() - 8, 40 / 2 + 1), ink);
    EXPECT_EQ(img.pixel(h.b->width() - 6, 40 / 2 + 3), ink);
    EXPECT_NE(img.pixel(h.b->width() - 9, 40 / 2), ink);
    h.panel->ClosePopup();
}

TEST(ExplorerButton, TransparentLeavesTheParentVisible)
{
    TExplorerButton b;
    b.SetOptions(boTransparent | boShowBevel);
    EXPECT_FALSE(b.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_EQ(qAlpha(b.Render().pixel(10, 10)), 0);
    b.SetOptions(boShowBevel);
    EXPECT_TRUE(b.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_EQ(qAlpha(b.Render().pixel(10, 10)), 255);
}

// The windows' bitmaps: 16 x 16, keyed by their top-left pixel, each a
// picture whose grey version keeps a dark outline or shape on the light face
// (the disabled stop sign is never greyed: it is the disabled look).
TEST(ButtonBitmaps, KeyedPicturesThatStayVisibleInGrey)
{
    const QRgb white = qRgb(255, 255, 255), light = ToQColor(clBtnHighlight).rgb();
    for (int i = 0; i <= int(TButtonBitmap::Refresh); ++i) {
        SCOPED_TRACE(i);
        const QImage b = ButtonBitmap(TButtonBitmap(i));
        ASSERT_EQ(b.size(), QSize(16, 16));
        EXPECT_EQ(b.pixel(0, 0), ButtonBitmapKey() | 0xFF000000u);
        const QImage grey = MakeGreyBitmap(b, TExplorerButtonShadingType::stMedium);
        int drawn = 0, dark = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (b.pixel(x, y) != b.pixel(0, 0)) {
                    ++drawn;
                    dark += grey.pixel(x, y) != white && grey.pixel(x, y) != light;
                }
        EXPECT_GT(drawn, 40);
        if (TButtonBitmap(i) != TButtonBitmap::StopDisabled) {
            EXPECT_GE(dark, 20) << "the grey version hardly shows on the face";
        }
    }
}
