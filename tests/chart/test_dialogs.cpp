// The link-mark editor, the chart colours dialog and the route/track chooser.
#include "chart/ChartDialogs.h"
#include "chart/Dcarta.h"
#include "chart/Dchtbmps.h"
#include "chart/fEdCObj.h"
#include "chart/fSelRout.h"
#include "chart/fchtset.h"
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace bsv;

namespace {

// Runs a dialog by calling the script instead of exec().
struct Runner {
    ChartDialogRunner previous;
    explicit Runner(std::function<int(QDialog &)> script) { previous = SetChartDialogRunner(std::move(script)); }
    ~Runner() { SetChartDialogRunner(previous); }
};

} // namespace

TEST(LinkMarkEditor, ShowsTheMarkAndStoresOnOk)
{
    TLogCarta view; // holds the symbol list
    TChtURLObject mark("", 1, 2, 0.1, "Pier", "BOAT");
    QStringList symbols;
    QString shownUrl, selected;
    Runner run([&](QDialog &d) {
        auto &ed = dynamic_cast<TFormEditTChtURLObject &>(d);
        for (int i = 0; i < ed.LBBitmaps->count(); ++i)
            symbols << ed.LBBitmaps->item(i)->text();
        shownUrl = ed.EdURL->text();
        selected = ed.LBBitmaps->currentItem() ? ed.LBBitmaps->currentItem()->text() : QString();
        ed.EdObjName->setText("Pier 2");
        ed.EdURL->setText("https://example.net/pier");
        ed.LBBitmaps->setCurrentItem(ed.LBBitmaps->findItems("ANCOR", Qt::MatchExactly).value(0));
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(EditURLObject(nullptr, mark));
    EXPECT_EQ(symbols, (QStringList{"ANCOR", "BOAT", "CAMERA", "EYE", "GREENMARK", "HALF", "HAND", "INFO", "REDMARK",
                                    "ROCK", "SAILBOAT", "TITANIC", "WARNING"}));
    EXPECT_EQ(shownUrl, "http://"); // a mark without a link shows the bare scheme
    EXPECT_EQ(selected, "BOAT");
    EXPECT_EQ(mark.Name, "Pier 2");
    EXPECT_EQ(mark.URL, "https://example.net/pier");
    EXPECT_EQ(mark.IconName, "ANCOR");
}

TEST(LinkMarkEditor, BareSchemeRemovesTheLinkAndCancelChangesNothing)
{
    TLogCarta view;
    TChtURLObject mark("http://example.com/a", 1, 2, 0.1, "Buoy", "Lighthouse");
    QString selected = "x";
    Runner run([&](QDialog &d) {
        auto &ed = dynamic_cast<TFormEditTChtURLObject &>(d);
        // A symbol made as a label for an unknown name is not in the list.
        selected = ed.LBBitmaps->selectedItems().isEmpty() ? QString() : ed.LBBitmaps->selectedItems()[0]->text();
        ed.EdURL->setText("http://");
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(EditURLObject(nullptr, mark));
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_EQ(mark.URL, "");
    EXPECT_EQ(mark.IconName, "Lighthouse"); // OK without choosing keeps the symbol

    Runner cancel([&](QDialog &d) {
        dynamic_cast<TFormEditTChtURLObject &>(d).EdObjName->setText("changed");
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(EditURLObject(nullptr, mark));
    EXPECT_EQ(mark.Name, "Buoy");
}

// The symbol list on screen: every symbol whole beside the vertical scroll
// bar, and no horizontal scroll bar eating the list's last row.
TEST(LinkMarkEditor, SymbolListShowsEverySymbolWhole)
{
    TLogCarta view;
    TChtURLObject mark("", 1, 2, 0.1, "Pier", "BOAT");
    Runner run([&](QDialog &d) {
        auto &ed = dynamic_cast<TFormEditTChtURLObject &>(d);
        ed.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&ed));
        QListWidget *list = ed.LBBitmaps;
        EXPECT_TRUE(list->verticalScrollBar()->isVisible()); // more symbols than rows
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        for (int i = 0; i < list->count(); ++i) {
            const QImage img = list->item(i)->data(Qt::DecorationRole).value<QImage>();
            EXPECT_LE(img.width(), list->viewport()->width()) << list->item(i)->text().toStdString();
            EXPECT_LE(list->visualItemRect(list->item(i)).right(), list->viewport()->width() - 1);
        }
        return int(QDialog::Rejected);
    });
    EditURLObject(nullptr, mark);
}

TEST(ChartColoursDialog, ItemsShowColoursAndCellsApplyAtOnce)
{
    TLogCarta view;
    view.resize(100, 100);
    TFormEditaLogCarta dlg;
    EXPECT_EQ(dlg.windowTitle(), "Edit chart colors");
    ASSERT_EQ(dlg.LBSelItem->count(), 4);
    EXPECT_EQ(dlg.LBSelItem->currentRow(), 0); // "Sea color"
    dlg.SetChart(&view);
    dlg.show();
    (void)QTest::qWaitForWindowExposed(&dlg);

    // Clicking "Grid color" shows the grid colour's cell and changes nothing.
    auto *gridItem = dlg.LBSelItem->item(3);
    EXPECT_EQ(gridItem->text(), "Grid color");
    QTest::mouseClick(dlg.LBSelItem->viewport(), Qt::LeftButton, {},
                      dlg.LBSelItem->visualItemRect(gridItem).center());
    EXPECT_EQ(dlg.LBSelItem->currentRow(), 3);
    EXPECT_EQ(dlg.ColorGrid->ForegroundIndex(), TColorGrid::IndexOf(clWhite));
    EXPECT_EQ(view.GridColor(), clWhite);

    // Clicking a cell changes it immediately.
    const int red = TColorGrid::IndexOf(clRed);
    QTest::mouseClick(dlg.ColorGrid, Qt::LeftButton, {}, dlg.ColorGrid->CellRect(red).center());
    EXPECT_EQ(view.GridColor(), clRed);
    EXPECT_EQ(view.SeaColor(), DefaultSeaColor);

    // The land item: its colour (olive) is a grid cell, and choosing one repaints the land.
    QTest::mouseClick(dlg.LBSelItem->viewport(), Qt::LeftButton, {},
                      dlg.LBSelItem->visualItemRect(dlg.LBSelItem->item(1)).center());
    EXPECT_EQ(dlg.ColorGrid->ForegroundIndex(), TColorGrid::IndexOf(bsv::DefaultLandColor));
    QTest::mouseClick(dlg.ColorGrid, Qt::LeftButton, {}, dlg.ColorGrid->CellRect(TColorGrid::IndexOf(clGreen)).center());
    EXPECT_EQ(view.DefaultLandColor(), clGreen);
    EXPECT_EQ(view.GridColor(), clRed);

    // A colour that is not in the grid leaves the selection where it was.
    view.SetSeaColor(0x123456);
    QTest::mouseClick(dlg.LBSelItem->viewport(), Qt::LeftButton, {},
                      dlg.LBSelItem->visualItemRect(dlg.LBSelItem->item(0)).center());
    EXPECT_EQ(dlg.ColorGrid->ForegroundIndex(), TColorGrid::IndexOf(clGreen));
    EXPECT_EQ(view.SeaColor(), 0x123456);
}

TEST(RouteChooser, PicksByIndexOrNothing)
{
    TLogCarta view;
    for (const char *n : {"North", "South"}) {
        view.Routes.push_back(std::make_unique<TChtRoute>());
        view.Routes.back()->Name = n;
    }
    view.Objects.push_back(std::make_unique<TChtURLObject>("", 0, 0, 0.1, "Mark", "HAND"));
    QString caption;
    QStringList rows;
    int pick = 1;
    bool ok = true;
    Runner run([&](QDialog &d) {
        auto &f = dynamic_cast<TFormSelecionaRota &>(d);
        caption = f.LDlgCaption->text();
        rows.clear();
        for (int i = 0; i < f.LBRoutesTracks->count(); ++i)
            rows << f.LBRoutesTracks->item(i)->text();
        if (pick >= 0)
            f.LBRoutesTracks->setCurrentRow(pick);
        return ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    TFormSelecionaRota chooser;
    EXPECT_EQ(chooser.windowTitle(), "Route/Track selection");
    EXPECT_EQ(chooser.SelectRoute(view), view.Routes[1].get());
    EXPECT_EQ(caption, "Select route to add points to:");
    EXPECT_EQ(rows, (QStringList{"North", "South"}));

    ok = false;
    EXPECT_EQ(chooser.SelectRoute(view), nullptr); // cancel
    ok = true;
    pick = -1;
    EXPECT_EQ(chooser.SelectRoute(view), nullptr); // nothing selected
    EXPECT_EQ(chooser.SelectTrack(view), nullptr); // no tracks: an empty list
    EXPECT_EQ(caption, "Select track to add points to:");
    EXPECT_TRUE(rows.isEmpty());
    pick = 0;
    EXPECT_EQ(chooser.SelectObject(view), view.Objects[0].get());
    EXPECT_EQ(caption, "Select object to delete:");
}

TEST(ChartColoursDialog, EditColorsRunsTheDialogOnTheView)
{
    TLogCarta view;
    Runner run([&](QDialog &d) {
        auto &f = dynamic_cast<TFormEditaLogCarta &>(d);
        f.show(); // the runner stands in for exec(), which shows the dialog
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        QTest::mouseClick(f.ColorGrid, Qt::LeftButton, {}, f.ColorGrid->CellRect(TColorGrid::IndexOf(clBlack)).center());
        return int(QDialog::Accepted);
    });
    view.EditColors();
    EXPECT_EQ(view.SeaColor(), clBlack);
}
