/*
 * Checks the colour-picking widgets against fixed numbers: a 1-based colour grid that holds
 * palettes and custom colours, the drop-down palette with its cells, keys and "other colour"
 * swatch, and the button that opens the palette or cycles through it, draws itself and keeps
 * custom colours in the user's settings. Palette tests build that window on its own. Button tests
 * go through Form, a shown and active window, so that clicks, popup placement and settings names
 * work as they do in use. The colour dialog is answered through a ScriptedPrompter that
 * PrompterGuard installs, so no real dialog waits for a user.
 */
#include "widgets/PalClrBn.h"
#include "widgets/Prompter.h"
#include "widgets/QtColor.h"
#include <QApplication>
#include <QColorDialog>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace bsv;

TEST(ColorArray, IndexChecksAndLinearOrder)
{
    // Both coordinates are 1-based: a 4 x 5 array takes x in 1..4 and y in 1..5, 20 cells in all.
    TColorArrayClass a(4, 5);
    EXPECT_EQ(a.Count(), 20);
    // Each pair misses the range by one on a single side (x 0 or 5, y 0 or 6), so Color and
    // SetColor must both refuse all four.
    for (auto [x, y] : {std::pair{0, 1}, {5, 1}, {1, 6}, {1, 0}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        // A try block rather than EXPECT_THROW, so that the message text is checked as well.
        try {
            a.Color(x, y);
            ADD_FAILURE() << "no error";
        } catch (const EColorArrayIndexError &e) {
            EXPECT_STREQ(e.what(), "Array index out of bounds");
        }
        EXPECT_THROW(a.SetColor(x, y, 0), EColorArrayIndexError);
    }
    // ColorByIndex is 1-based and runs x fastest: index = x + (y - 1) * XSize. So (4, 5) is 4 + 4
    // * 4 = 20, the last cell, (2, 1) is 2, and 0 and 21 lie outside 1..20.
    a.SetColor(4, 5, clRed);
    EXPECT_EQ(a.ColorByIndex(20), clRed); // (4, 5) is 4 + 4 * 4
    a.SetColor(2, 1, clBlue);
    EXPECT_EQ(a.ColorByIndex(2), clBlue);
    EXPECT_THROW(a.ColorByIndex(21), EColorArrayIndexError);
    EXPECT_THROW(a.ColorByIndex(0), EColorArrayIndexError);
}

TEST(ColorArray, StreamsXOuterYInnerAndCompares)
{
    TColorArrayClass a(2, 2);
    a.SetColor(1, 1, 11);
    a.SetColor(2, 1, 21);
    a.SetColor(1, 2, 12);
    a.SetColor(2, 2, 22);
    // Write lists x outer and y inner: (1,1), (1,2), (2,1), (2,2) gives 11, 12, 21, 22. That is
    // not the ColorByIndex order, which would be 11, 21, 12, 22.
    const auto s = a.Write();
    EXPECT_EQ(s.XSize, 2);
    EXPECT_EQ(s.YSize, 2);
    EXPECT_EQ(s.Colors, (std::vector<TColor>{11, 12, 21, 22}));
    // An array made without sizes takes them from the stream it reads. Read restores it exactly, a
    // null argument is simply unequal, and one changed cell is enough to differ.
    TColorArrayClass b;
    b.Read(s);
    EXPECT_TRUE(a.IsEqual(&b));
    EXPECT_FALSE(a.IsEqual(nullptr));
    b.SetColor(2, 2, 0);
    EXPECT_FALSE(a.IsEqual(&b));
    b.Assign(a);
    EXPECT_TRUE(b.IsEqual(&a));
    // Going from 2 x 2 to 3 x 2 gives 6 cells, all zero.
    b.SetXSize(3); // reallocates, contents not kept
    EXPECT_EQ(b.Count(), 6);
    EXPECT_EQ(b.Color(1, 1), 0);
}

// ---------------------------------------------------------------- palette

TEST(ColorPalette, DefaultColoursAndGeometry)
{
    // The palette is 4 columns by 5 rows of 18-pixel cells (x 0..71, y 0..89), with the Other
    // button below at y 98 and the other-colour swatch to its right. Cell 1 is white and cell 2
    // black.
    TPalColorButtonPalette p;
    EXPECT_EQ(p.size(), QSize(72, 121));
    EXPECT_EQ(p.OtherButton()->geometry(), QRect(1, 98, 50, 21));
    EXPECT_EQ(p.PaletteColors.Color(1, 1), RGB(255, 255, 255));
    EXPECT_EQ(p.PaletteColors.Color(2, 1), RGB(0, 0, 0));
    EXPECT_EQ(p.PaletteColors.Color(3, 5), RGB(255, 247, 239));
    // (18, 0) is the first pixel of column 2, and (71, 89) is the last of cell (4, 5). (60, 100)
    // and (53, 113) fall on the swatch, reported as (0, 0). (10, 95) in the gap under the grid and
    // (30, 110) on the button hit no cell: (-1, -1).
    struct Case {
        QPoint pt, cell;
    } cases[] = {
        {{0, 0}, {1, 1}},    {{17, 17}, {1, 1}}, {{18, 0}, {2, 1}},  {{71, 89}, {4, 5}},
        {{60, 100}, {0, 0}}, {{53, 113}, {0, 0}}, {{10, 95}, {-1, -1}}, {{30, 110}, {-1, -1}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(p.CellAt(c.pt), c.cell) << c.pt.x() << "," << c.pt.y();
}

TEST(ColorPalette, SelectsTheColourOrMakesItTheOtherColour)
{
    TPalColorButtonPalette p;
    // RGB(0, 127, 127) is a palette colour at (4, 3). RGB(1, 2, 3) is in no cell, so it goes to
    // the swatch at (0, 0) and becomes OtherColor.
    p.SelectColor(RGB(0, 127, 127));
    EXPECT_EQ(p.SelectedCell(), QPoint(4, 3));
    p.SelectColor(RGB(1, 2, 3));
    EXPECT_EQ(p.SelectedCell(), QPoint(0, 0));
    EXPECT_EQ(p.OtherColor, RGB(1, 2, 3));
    // Hints give the three channels as three-digit decimals; a point on no cell has an empty hint.
    EXPECT_EQ(p.HintText(QPoint(0, 0)), "RGB = 001 002 003");
    EXPECT_EQ(p.HintText(QPoint(-1, -1)), "");
    // The callback sees the default hint and may rewrite it: here column 2 gets an empty hint and
    // every other cell gets an appended "!".
    p.OnGetColorHintText = [](TColor, int x, int, QString &h) { h = x == 2 ? QString() : h + "!"; };
    EXPECT_EQ(p.HintText(QPoint(1, 1)), "RGB = 255 255 255!");
    EXPECT_EQ(p.HintText(QPoint(2, 1)), "");
}

// Arrows only move the selection; nothing is reported until Enter, so chosen stays empty.
TEST(ColorPalette, KeysMoveWrapAndReport)
{
    TPalColorButtonPalette p;
    std::vector<std::pair<bool, TColor>> chosen;
    p.OnColorChosen = [&](TPalColorButtonPalette *, bool other, TColor c) { chosen.push_back({other, c}); };
    p.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    // Columns wrap within 1..4. Going up, rows run 1, 0, 5, with the swatch row 0 between row 1
    // and row 5. Passing through the swatch keeps the column: from (3, 1), two Ups land on (3, 5).
    struct Step {
        Qt::Key key;
        QPoint expect;
    } steps[] = {
        {Qt::Key_Down, {1, 1}},  // no selection: any arrow selects (1, 1)
        {Qt::Key_Left, {4, 1}},  // wraps 1..4
        {Qt::Key_Right, {1, 1}},
        {Qt::Key_Up, {0, 0}},    // row 0 is the other swatch
        {Qt::Key_Left, {0, 0}},  // left and right do nothing there
        {Qt::Key_Up, {1, 5}},    // and up again is row 5
        {Qt::Key_Down, {0, 0}},
        {Qt::Key_Down, {1, 1}},
        {Qt::Key_Right, {2, 1}},
        {Qt::Key_Right, {3, 1}},
        {Qt::Key_Up, {0, 0}},    // through the other swatch the column is kept
        {Qt::Key_Up, {3, 5}},
        {Qt::Key_Down, {0, 0}},
        {Qt::Key_Down, {3, 1}},
    };
    for (const auto &s : steps) {
        QTest::keyClick(&p, s.key);
        EXPECT_EQ(p.SelectedCell(), s.expect) << s.key;
    }
    EXPECT_TRUE(chosen.empty());
}

// Escape closes without choosing. Return reports the swatch with the "other" flag set, because
// RGB(9, 9, 9) is no palette colour, and ClosedByKey is then true. OnClosed fires once per
// palette.
TEST(ColorPalette, EnterReportsEscapeDoesNot)
{
    std::vector<std::pair<bool, TColor>> chosen;
    int closed = 0;
    {
        auto *p = new TPalColorButtonPalette;
        p->OnColorChosen = [&](TPalColorButtonPalette *, bool other, TColor c) { chosen.push_back({other, c}); };
        p->OnClosed = [&](TPalColorButtonPalette *) { ++closed; };
        p->show();
        QTest::keyClick(p, Qt::Key_Escape);
        // processEvents runs the events the key left pending before the counters are read.
        QApplication::processEvents();
    }
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(closed, 1);
    {
        auto *p = new TPalColorButtonPalette;
        p->OnColorChosen = [&](TPalColorButtonPalette *, bool other, TColor c) { chosen.push_back({other, c}); };
        p->OnClosed = [&](TPalColorButtonPalette *q) {
            ++closed;
            EXPECT_TRUE(q->ClosedByKey());
        };
        p->show();
        p->SelectColor(RGB(9, 9, 9));
        QTest::keyClick(p, Qt::Key_Return);
        QApplication::processEvents();
    }
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_TRUE(chosen[0].first);
    EXPECT_EQ(chosen[0].second, RGB(9, 9, 9));
    EXPECT_EQ(closed, 2);
}

// ---------------------------------------------------------------- button

namespace {
// The object names matter: the settings value for custom colours is named after the button and its
// form, "Colors/CBText.FormFloat" in the settings test.
struct Form {
    QWidget w;
    TPalColorButton *b;
    Form()
    {
        w.setObjectName("FormFloat");
        w.resize(200, 200);
        b = new TPalColorButton(&w);
        b->setObjectName("CBText");
        b->move(20, 20);
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // A palette still open when the form goes away is deleted here.
    ~Form()
    {
        if (auto *p = b->Palette())
            delete p;
    }
};
} // namespace

// A new button is 45 x 22. PaletteIndex follows the colour: white is cell 1, RGB(127, 0, 127) is
// cell 16, and a colour in no cell gives 0. Setting the same colour again emits no colorChange, so
// four calls give three signals.
TEST(ColorButton, ColourSetsThePaletteIndex)
{
    TPalColorButton b;
    EXPECT_EQ(b.size(), QSize(45, 22));
    EXPECT_EQ(b.Version(), "TPalColorButton v2.51");
    QSignalSpy changes(&b, &TPalColorButton::colorChange);
    b.SetColor(clWhite);
    EXPECT_EQ(b.PaletteIndex(), 1);
    b.SetColor(RGB(127, 0, 127));
    EXPECT_EQ(b.PaletteIndex(), 16);
    b.SetColor(RGB(1, 1, 1));
    EXPECT_EQ(b.PaletteIndex(), 0);
    b.SetColor(RGB(1, 1, 1)); // unchanged: no event
    EXPECT_EQ(changes.count(), 3);
}

// With CycleColors, a click on the swatch part (x 5) moves to the next index instead of opening
// the palette. Starting from white, index 1, the 21 clicks give 2 to 20, then 0 (which shows
// OtherColor), then 1 again.
TEST(ColorButton, CycleColorsStepsThroughThePaletteAndTheOtherColour)
{
    Form f;
    f.b->CycleColors = true;
    f.b->OtherColor = RGB(1, 2, 3);
    f.b->SetColor(clWhite);
    std::vector<int> seen;
    for (int i = 0; i < 21; ++i) {
        QTest::mouseClick(f.b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
        seen.push_back(f.b->PaletteIndex());
        if (i == 19) {
            EXPECT_EQ(f.b->Color(), RGB(1, 2, 3));
        }
    }
    EXPECT_EQ(seen[0], 2);
    EXPECT_EQ(seen[18], 20);
    EXPECT_EQ(seen[19], 0);
    EXPECT_EQ(seen[20], 1);
    EXPECT_EQ(f.b->Palette(), nullptr);
    // A click on the arrow opens the palette even so.
    QTest::mouseClick(f.b, Qt::LeftButton, Qt::NoModifier, QPoint(f.b->width() - 5, 10));
    EXPECT_NE(f.b->Palette(), nullptr);
}

// The palette opens at the button's bottom-left corner in screen coordinates, takes its Other
// button caption from the button, and selects red at (1, 2).
TEST(ColorButton, PaletteOpensUnderTheButtonAndAClickPicks)
{
    Form f;
    f.b->OtherBtnCaption = "&Outras";
    f.b->SetColor(RGB(255, 0, 0));
    QTest::mouseClick(f.b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    TPalColorButtonPalette *p = f.b->Palette();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(f.b->PaletteOpen());
    EXPECT_EQ(p->pos(), f.b->mapToGlobal(QPoint(0, f.b->height())));
    EXPECT_EQ(p->OtherButton()->text(), "&Outras");
    EXPECT_EQ(p->SelectedCell(), QPoint(1, 2));
    // Drawn pressed while open: the outer frame is the window frame colour.
    EXPECT_EQ(f.b->Render().pixel(0, 0), QApplication::palette().color(QPalette::Shadow).rgb());
    // (27, 45) lies in column 27 / 18 + 1 = 2 and row 45 / 18 + 1 = 3. Hovering selects that cell,
    // and the click picks RGB(0, 127, 0). After the pending events run, the palette is gone.
    QTest::mouseMove(p, QPoint(27, 45)); // (2, 3)
    EXPECT_EQ(p->SelectedCell(), QPoint(2, 3));
    QTest::mouseClick(p, Qt::LeftButton, Qt::NoModifier, QPoint(27, 45));
    QApplication::processEvents();
    EXPECT_EQ(f.b->Color(), RGB(0, 127, 0));
    EXPECT_EQ(f.b->Palette(), nullptr);
    EXPECT_FALSE(f.b->PaletteOpen());
}

// The click that closes the open palette is not taken as a new opening click. No colour is picked,
// so Color stays 0, the button's starting value.
TEST(ColorButton, ClickOnTheButtonWhileOpenClosesWithoutReopening)
{
    Form f;
    QTest::mouseClick(f.b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    ASSERT_NE(f.b->Palette(), nullptr);
    QTest::mouseClick(f.b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    QApplication::processEvents();
    EXPECT_EQ(f.b->Palette(), nullptr);
    EXPECT_EQ(f.b->Color(), 0);
    // The next click opens it again.
    QTest::mouseClick(f.b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    EXPECT_NE(f.b->Palette(), nullptr);
}

// Near the bottom-right of the work area the palette does not fit below the button, so it goes
// above. Its y is the button's top minus the palette height, 121, and its x is pulled left from
// the work area's right edge.
TEST(ColorButton, PaletteMovesAboveAtTheBottomOfTheWorkArea)
{
    Form f;
    const QRect work = f.w.screen()->availableGeometry();
    f.w.move(work.right() - 60, work.bottom() - 60);
    QApplication::processEvents();
    QTest::mouseClick(f.b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    ASSERT_NE(f.b->Palette(), nullptr);
    const QPoint top = f.b->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(f.b->Palette()->y(), top.y() - 121);
    EXPECT_EQ(f.b->Palette()->x(), work.right() + 1 - 78);
}

// expectColor queues the dialog's answer. The custom colour set on the palette before OtherClick
// reaches the button together with the new colour, which becomes both Color and OtherColor.
// QColorDialog's process-wide custom colours are left as they were.
TEST(ColorButton, OtherColourFromTheDialogSetsColourOtherColourAndCustomColours)
{
    Form f;
    ScriptedPrompter sp;
    PrompterGuard guard(sp);
    const QColor before = QColorDialog::customColor(3);
    QTest::mouseClick(f.b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    TPalColorButtonPalette *p = f.b->Palette();
    ASSERT_NE(p, nullptr);
    // The dialog sees our custom colours and returns one changed.
    sp.expectColor(QColor(10, 20, 30));
    p->CustomColors.SetColor(4, 1, RGB(7, 7, 7));
    p->OtherClick();
    EXPECT_TRUE(sp.allAnswered());
    QApplication::processEvents();
    EXPECT_EQ(f.b->Color(), RGB(10, 20, 30));
    EXPECT_EQ(f.b->OtherColor, RGB(10, 20, 30));
    EXPECT_EQ(f.b->CustomColors().Color(4, 1), RGB(7, 7, 7));
    EXPECT_EQ(QColorDialog::customColor(3), before); // the process-wide colours are given back
}

// By the time the first form is destroyed, the colours are stored under the key in a value named
// "Colors/" + button name + "." + form name. Each is written as "$" and eight hex digits, x outer
// and y inner like Write: (1,1) = 1, (1,2) = 9, (2,1) = 2, so RGB(1, 0, 0) appears as $00000001. A
// new button with the same names and key reads them back when shown. Once the key is cleared,
// setting colours leaves the stored value unchanged.
TEST(ColorButton, CustomColoursLiveInTheRegistryOnlyWithAKey)
{
    const QString key = "Software\\Quorvel\\Brisavant\\Test";
    {
        Form f;
        TColorArrayClass c(8, 2);
        for (int i = 1; i <= 16; ++i)
            c.SetColor((i - 1) % 8 + 1, (i - 1) / 8 + 1, RGB(i, 0, 0));
        f.b->SetCustomColors(c);
        f.b->CustomColorsKey = key;
    }
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, "Software/Quorvel/Brisavant/Test");
    const QString v = s.value("Colors/CBText.FormFloat").toString();
    EXPECT_TRUE(v.startsWith("$00000001,$00000009,$00000002,")) << v.toStdString();
    {
        QWidget w;
        w.setObjectName("FormFloat");
        auto *b = new TPalColorButton(&w);
        b->setObjectName("CBText");
        b->CustomColorsKey = key;
        w.show();
        EXPECT_EQ(b->CustomColors().Color(8, 2), RGB(16, 0, 0));
        EXPECT_EQ(b->CustomColors().Color(1, 2), RGB(9, 0, 0));
        b->CustomColorsKey.clear(); // nothing written now
        TColorArrayClass c(8, 2);
        b->SetCustomColors(c);
    }
    QSettings again(QSettings::NativeFormat, QSettings::UserScope, "Software/Quorvel/Brisavant/Test");
    EXPECT_EQ(again.value("Colors/CBText.FormFloat").toString(), v);
}

// Pixel (10, 11) lies inside the swatch. When the button is disabled the swatch becomes a
// checkered halftone, so the pixel neither shows the colour nor matches its neighbour.
TEST(ColorButton, SwatchShowsTheColourOrAHalftoneWhenDisabled)
{
    TPalColorButton b;
    b.SetColor(RGB(0, 0, 255));
    QImage img = b.Render();
    EXPECT_EQ(img.pixel(10, 11), qRgb(0, 0, 255));
    b.setEnabled(false);
    img = b.Render();
    EXPECT_NE(img.pixel(10, 11), qRgb(0, 0, 255));
    EXPECT_NE(img.pixel(10, 11), img.pixel(11, 11)); // checkered
}
