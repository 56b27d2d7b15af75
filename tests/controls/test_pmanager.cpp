// Bands collapse, restore, move, float and dock back under real mouse events.
#include "controls/PManager.h"
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace bsv;

namespace {
// The manager sits at the top of a vertical layout with a stretch below, so it keeps the height
// its bands add up to. The three bands are 30 high, and Relayout stacks them whatever geometry
// they were given. OnPanelChange records each band it reports. The window is waited on until
// exposed, so the mouse events below reach a mapped window.
struct Fixture {
    QWidget window;
    TPanelManager *mgr;
    std::vector<TMPanel *> bands;
    std::vector<TMPanel *> changes;
    Fixture()
    {
        window.resize(600, 300);
        auto *lay = new QVBoxLayout(&window);
        lay->setContentsMargins(0, 0, 0, 0);
        mgr = new TPanelManager(&window);
        lay->addWidget(mgr);
        lay->addStretch();
        const char *names[] = {"Tools", "Track animation", "Location"};
        for (int i = 0; i < 3; ++i) {
            auto *b = new TMPanel(mgr);
            b->SetTabCaption(names[i]);
            b->setGeometry(10, i * 30, 300, 30);
            bands.push_back(b);
        }
        mgr->OnPanelChange = [this](TMPanel *b) { changes.push_back(b); };
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        mgr->Relayout();
    }
    // Centre of the band's tab strip in manager coordinates, used as a click or drag start.
    QPoint tabOf(TMPanel *b) { return mgr->TabStripRect(b).center(); }
};
} // namespace

TEST(PanelManager, ColoursAndButtonHeight)
{
    TPanelManager m;
    // In the default kind, any button height set reads back as 1.
    m.SetButtonHeight(40);
    EXPECT_EQ(m.ButtonHeight(), 1); // rows of one pixel in the default kind
    m.SetPanelKind(pkMicroSoft);
    m.SetButtonHeight(4);
    // In pkMicroSoft, a requested height of 4 reads back as 10.
    EXPECT_EQ(m.ButtonHeight(), 10);
    m.SetTabColor(0xFF0000);
    // In these two cases, the highlight raises each 0x00 byte to 0xC0 and each 0x80 byte to 0xFF,
    // and leaves 0xFF bytes as they are.
    EXPECT_EQ(m.TabHighColor(), 0xFFC0C0);
    m.SetTabColor(0x000080);
    EXPECT_EQ(m.TabHighColor(), 0xC0C0FF);
}

TEST(PanelManager, BandsStackOnFullWidth)
{
    Fixture f;
    int y = 0;
    // Bands stack in creation order at y 0, 30 and 60, each starting right of the tab strip and
    // filling the remaining width; 3 × 30 gives a height of 90.
    for (TMPanel *b : f.bands) {
        EXPECT_EQ(b->y(), y);
        EXPECT_EQ(b->x(), f.mgr->TabWidth());
        EXPECT_EQ(b->width(), f.mgr->width() - f.mgr->TabWidth());
        y += b->height();
    }
    EXPECT_EQ(f.mgr->height(), 90);
}

TEST(PanelManager, ClickCollapsesAndTabClickRestores)
{
    Fixture f;
    TMPanel *b = f.bands[1];
    // Clicking a band's tab hides it, marks it Flipped and gives it a collapsed tab at least as
    // wide as the band's height.
    QTest::mouseClick(f.mgr, Qt::LeftButton, {}, f.tabOf(b));
    EXPECT_TRUE(b->isHidden());
    EXPECT_TRUE(b->Flipped());
    ASSERT_EQ(f.mgr->CollapsedTabs().size(), 1u);
    const QRect tab = f.mgr->CollapsedTabs()[0].rect;
    EXPECT_GE(tab.width(), b->height());
    EXPECT_EQ(f.bands[2]->y(), 30); // the band below moved up
    // The manager shrinks by the 30-pixel band and gains one row of collapsed tabs.
    EXPECT_EQ(f.mgr->height(), 60 + f.mgr->TabHeight());
    ASSERT_EQ(f.changes.size(), 1u);
    EXPECT_EQ(f.changes[0], b);

    // Clicking the collapsed tab restores the band and reports a second change.
    QTest::mouseClick(f.mgr, Qt::LeftButton, {}, tab.center());
    EXPECT_FALSE(b->isHidden());
    EXPECT_FALSE(b->Flipped());
    EXPECT_TRUE(f.mgr->CollapsedTabs().empty());
    EXPECT_EQ(f.changes.size(), 2u);
}

TEST(PanelManager, ThreePixelsIsAClickFourStartADrag)
{
    Fixture f;
    TMPanel *b = f.bands[0];
    QPoint p = f.tabOf(b);
    QTest::mousePress(f.mgr, Qt::LeftButton, {}, p);
    // A 3-pixel movement still counts as a click.
    QTest::mouseMove(f.mgr, p + QPoint(3, 0));
    QTest::mouseRelease(f.mgr, Qt::LeftButton, {}, p + QPoint(3, 0));
    EXPECT_TRUE(b->isHidden()); // a click: collapsed
    QTest::mouseClick(f.mgr, Qt::LeftButton, {}, f.mgr->CollapsedTabs()[0].rect.center());
    ASSERT_FALSE(b->isHidden());

    // A drag within the manager moves the band below the others.
    p = f.tabOf(b);
    f.changes.clear();
    QTest::mousePress(f.mgr, Qt::LeftButton, {}, p);
    // The first 4-pixel step starts the drag; the move to 75 pixels below then carries the band to
    // the bottom.
    QTest::mouseMove(f.mgr, p + QPoint(0, 4));
    QTest::mouseMove(f.mgr, p + QPoint(0, 75));
    QTest::mouseRelease(f.mgr, Qt::LeftButton, {}, p + QPoint(0, 75));
    EXPECT_FALSE(b->isHidden());
    // Dropping below the others puts the dragged band last at y 60, and the rest move up; a single
    // change is reported.
    EXPECT_EQ(b->y(), 60);
    EXPECT_EQ(f.bands[1]->y(), 0);
    EXPECT_EQ(f.changes.size(), 1u);
}

TEST(PanelManager, DropOutsideFloatsAndClosingDocksBack)
{
    Fixture f;
    TMPanel *b = f.bands[2];
    const QRect home = b->geometry();
    std::vector<int> actions;
    f.mgr->OnPanelAction = [&](TMPanel *, pnlAction a, bool &) { actions.push_back(a); };
    int floated = 0;
    f.mgr->OnPanelAfterCreateFloatForm = [&](TMPanel *) { ++floated; };
    QPoint p = f.tabOf(b);
    QTest::mousePress(f.mgr, Qt::LeftButton, {}, p);
    QTest::mouseMove(f.mgr, p + QPoint(0, 10));
    // 150 pixels below the tab is past the 90-pixel manager, so the drop floats the band.
    QTest::mouseMove(f.mgr, p + QPoint(0, 150));
    QTest::mouseRelease(f.mgr, Qt::LeftButton, {}, p + QPoint(0, 150));
    ASSERT_TRUE(b->IsFloating());
    QWidget *form = b->FloatForm();
    // The floating window takes the band's tab caption as its title and has a fixed height.
    EXPECT_EQ(form->windowTitle(), "Location");
    EXPECT_EQ(form->minimumHeight(), form->maximumHeight());
    EXPECT_EQ(floated, 1);
    EXPECT_EQ(actions, std::vector<int>{paFloat});
    // The floated band no longer counts in the stack: 2 × 30 = 60.
    EXPECT_EQ(f.mgr->height(), 60);

    form->close();
    EXPECT_FALSE(b->IsFloating());
    EXPECT_EQ(b->parentWidget(), f.mgr);
    // Closing the float window docks the band back at its old geometry, and the manager grows back
    // to 90.
    EXPECT_EQ(b->geometry(), home);
    EXPECT_EQ(f.mgr->height(), 90);
    EXPECT_EQ(actions, (std::vector<int>{paFloat, paDock}));
    EXPECT_EQ(f.changes.size(), 2u); // floated, docked
}

TEST(PanelManager, RefusedDockKeepsTheWindowOpen)
{
    Fixture f;
    TMPanel *b = f.bands[0];
    f.mgr->FloatPanel(b, QPoint(100, 400));
    ASSERT_TRUE(b->IsFloating());
    // canDo is passed by reference; setting it false for paDock refuses the dock.
    f.mgr->OnPanelAction = [](TMPanel *, pnlAction a, bool &canDo) { canDo = a != paDock; };
    QWidget *form = b->FloatForm();
    form->close();
    // A refused dock leaves the float window open and the band floating.
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(b->IsFloating());
    f.mgr->OnPanelAction = nullptr;
    // With no handler, closing docks the band.
    form->close();
    EXPECT_FALSE(b->IsFloating());
}

TEST(PanelManager, SideBySideKindsWrapRows)
{
    QWidget window;
    window.resize(500, 200);
    auto *mgr = new TPanelManager(&window);
    mgr->resize(500, 100);
    mgr->SetPanelKind(pkMicroSoft);
    // In this kind, a row is as tall as the button height, so two rows make 52.
    mgr->SetButtonHeight(26);
    std::vector<TMPanel *> bands;
    for (int i = 0; i < 3; ++i) {
        auto *b = new TMPanel(mgr);
        b->setGeometry(10 + i * 50, 0, 200, 26);
        bands.push_back(b);
    }
    window.show();
    mgr->Relayout();
    // Two bands of 210 fit a row of 500; the third wraps to the next row.
    EXPECT_EQ(bands[0]->y(), 0);
    EXPECT_EQ(bands[1]->y(), 0);
    EXPECT_GE(bands[1]->x(), bands[0]->x() + bands[0]->width());
    EXPECT_EQ(bands[2]->y(), 26);
    EXPECT_EQ(mgr->height(), 52);
    // No collapsing in this kind.
    QTest::mouseClick(mgr, Qt::LeftButton, {}, mgr->TabStripRect(bands[0]).center());
    EXPECT_FALSE(bands[0]->isHidden());
}

TEST(PanelManager, FloatingWindowTakesTheBandsBorderStyle)
{
    using B = TFormBorderStyle;
    struct Case {
        B border;
        bool stayOnTop;
        Qt::WindowType type;
        bool frameless, minimise;
    } cases[] = {
        {B::bsSizeable, true, Qt::Window, false, true}, // the default: a plain captioned window
        {B::bsNone, false, Qt::Window, true, false},
        {B::bsDialog, true, Qt::Dialog, false, false},
        {B::bsToolWindow, false, Qt::Tool, false, false},
    };
    // A fresh Fixture per case, so nothing from the previous float carries over.
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.border));
        Fixture f;
        TMPanel *b = f.bands[1];
        b->FloatBorderStyle = c.border;
        b->FloatStayOnTop = c.stayOnTop;
        f.mgr->FloatPanel(b, QPoint(100, 400));
        ASSERT_TRUE(b->IsFloating());
        const Qt::WindowFlags flags = b->FloatForm()->windowFlags();
        EXPECT_EQ(b->FloatForm()->windowType(), c.type);
        EXPECT_EQ(flags.testFlag(Qt::FramelessWindowHint), c.frameless);
        EXPECT_EQ(flags.testFlag(Qt::WindowMinimizeButtonHint), c.minimise);
        EXPECT_EQ(flags.testFlag(Qt::WindowStaysOnTopHint), c.stayOnTop);
        // In every border style, closing the window docks the band again.
        b->FloatForm()->close();
        EXPECT_FALSE(b->IsFloating());
    }
    // Only a sizeable border lets a sizeable band change its width.
    for (B border : {B::bsSizeable, B::bsSingle}) {
        Fixture f;
        TMPanel *b = f.bands[1];
        b->FloatSizeable = true;
        b->FloatBorderStyle = border;
        f.mgr->FloatPanel(b, QPoint(100, 400));
        QWidget *form = b->FloatForm();
        // With FloatSizeable set, only bsSingle fixes the width (minimum equals maximum);
        // bsSizeable leaves it free.
        EXPECT_EQ(form->minimumWidth() == form->maximumWidth(), border == B::bsSingle);
        // With FloatSizeable set, neither border has a minimise button, unlike the default
        // bsSizeable case above.
        EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        form->close();
    }
}
