// The route editor window over a chart view's routes and tracks, driven with
// real clicks and keys.
#include "QtTyping.h"
#include "chart/fchtset.h"
#include "chartwin/fEdRoute.h"
#include "base/DateTime.h"
#include "chart/Dcarta.h"
#include "chartwin/fedposit.h"
#include "controls/NavEdit.h"
#include "widgets/Prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace bsv;


namespace {

// Reads the literal as UTF-8, so the degree sign in expected texts matches the grid.
QString U(const char *s) { return QString::fromUtf8(s); }

// Collects every cell text of row r. A cell with no item gives an empty string, so the last
// point's missing course and range compare as "".
QStringList Row(QTableWidget *g, int r)
{
    QStringList out;
    for (int c = 0; c < g->columnCount(); ++c)
        out << (g->item(r, c) ? g->item(r, c)->text() : QString());
    return out;
}

// The view and the form are declared in this order, so the form is destroyed first, while the
// route list it was given still exists.
class RouteEditor : public ::testing::Test {
protected:
    ScriptedPrompter prompts;
    PrompterGuard guard{prompts};
    // Each test gets its own view and form, so every test starts from the same chart.
    std::unique_ptr<TLogCarta> view = std::make_unique<TLogCarta>();
    std::unique_ptr<TFormEditaRotas> form = std::make_unique<TFormEditaRotas>();
    TChtRoute *route = nullptr;
    TChtTrack *track = nullptr;

    void SetUp() override
    {
        // Centred on 0, 0, 4 degrees wide: 100 pixels a degree.
        view->resize(400, 300);
        view->SetView(0, 0, 4);
        view->show();
        // 60 miles east along the equator, then 60 miles north.
        auto r = std::make_unique<TChtRoute>();
        r->Name = "Passage";
        r->AddPoint("", 0, 0, 0);
        r->AddPoint("", 0, -1, 0);
        r->AddPoint("Cape", 1, -1, 0);
        route = r.get();
        view->Routes.push_back(std::move(r));
        // The track runs from 0.5, 0.5 to 0.5, 0.25: a quarter degree, 15', eastward near the
        // equator. That gives course 090 and 15.0NM.
        auto t = std::make_unique<TChtTrack>();
        t->Name = "Log";
        t->AddPoint("", 0.5, 0.5, EncodeDate(2026, 1, 2));
        t->AddPoint("", 0.5, 0.25, EncodeDate(2026, 1, 2) + EncodeTime(1, 0, 0));
        track = t.get();
        view->Tracks.push_back(std::move(t));
        // Both flags are reset after building the fixture, so tests see only changes made through
        // the form.
        view->RoutesChanged = view->TracksChanged = false;
        // The form is given the list to edit and the view to draw on. Tests that switch to the
        // tracks call this again with view->Tracks.
        form->SetRouteList(&view->Routes, view.get());
        form->show();
        // The form is activated and the test waits for it, so the key clicks that follow reach its
        // widgets.
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form.get());
    }
    void TearDown() override { EXPECT_TRUE(prompts.unexpected.empty()); }

    void ClickListRow(int row)
    {
        QListWidget *lb = form->LBRoutes;
        // Clicks the centre of the row's rectangle on the viewport, where a user's click lands, so
        // the list's own selection handling runs.
        QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, lb->visualItemRect(lb->item(row)).center());
    }
    void ClickGridRow(int row, bool twice = false)
    {
        QTableWidget *g = form->RouteGrid;
        // The centre of the row's latitude cell, column 1.
        const QPoint at = g->visualItemRect(g->item(row, 1)).center();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
        // A real double click is preceded by a single click, so the double click is sent after the
        // plain one.
        if (twice)
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
    }
};

TEST_F(RouteEditor, ListsRoutesAndFillsThePointGrid)
{
    EXPECT_EQ(form->windowTitle(), "Edit Routes");
    ASSERT_EQ(form->LBRoutes->count(), 1);
    EXPECT_EQ(form->LBRoutes->item(0)->text(), "Passage");
    EXPECT_EQ(form->RouteGrid->horizontalHeaderItem(4)->text(), "RNG");
    // No route is selected until a list row is clicked.
    EXPECT_EQ(form->SelectedRoute(), nullptr);

    ClickListRow(0);
    EXPECT_EQ(form->SelectedRoute(), route);
    EXPECT_EQ(form->EdNomeRota->text(), "Passage");
    ASSERT_EQ(form->RouteGrid->rowCount(), 3);
    // Leg 1 runs 1 degree east along the equator: course 090 and 60 × 1 = 60.0NM. Leg 2 runs 1
    // degree north: course 000 and 60.0NM. The last point has no leg, and the total is 120.0NM.
    EXPECT_EQ(Row(form->RouteGrid, 0), (QStringList{"1", U(" 0°00.0'N"), U(" 0°00.0'W"), U(" 90°"), "60.0NM"}));
    EXPECT_EQ(Row(form->RouteGrid, 1), (QStringList{"2", U(" 0°00.0'N"), U(" 1°00.0'E"), U("  0°"), "60.0NM"}));
    EXPECT_EQ(Row(form->RouteGrid, 2), (QStringList{"3", U(" 1°00.0'N"), U(" 1°00.0'E"), "", ""}));
    EXPECT_EQ(form->LTotalLength->text(), " 120.0NM");
    EXPECT_EQ(form->LNPoints->text(), "3");
    EXPECT_TRUE(form->CBRouteVisible->isEnabled());
    EXPECT_TRUE(form->CBRouteVisible->isChecked());
    EXPECT_FALSE(view->RoutesChanged); // showing a route changes nothing
}

TEST_F(RouteEditor, TracksHaveNoVisibilityOrColourHere)
{
    form->SetRouteList(&view->Tracks, view.get());
    ClickListRow(0);
    EXPECT_EQ(form->LNPoints->text(), "2");
    EXPECT_EQ(Row(form->RouteGrid, 0), (QStringList{"1", U(" 0°30.0'N"), U(" 0°30.0'W"), U(" 90°"), "15.0NM"}));
    EXPECT_FALSE(form->CBRouteVisible->isEnabled());
    const TColor before = track->Color;
    // CellCenter gives the pixel of that colour's cell in the colour grid, so the click picks that
    // colour as a user would.
    QTest::mouseClick(form->GridRouteColor, Qt::LeftButton, {}, form->GridRouteColor->CellCenter(clBlue));
    EXPECT_EQ(track->Color, before);
    EXPECT_FALSE(view->TracksChanged);
}

TEST_F(RouteEditor, VisibilityNameAndColourChangesMarkTheDesktopChanged)
{
    ClickListRow(0);
    // The route starts visible, so one click clears Visible.
    QTest::mouseClick(form->CBRouteVisible, Qt::LeftButton);
    EXPECT_FALSE(route->Visible);
    EXPECT_TRUE(view->RoutesChanged);

    view->RoutesChanged = false;
    form->EdNomeRota->setFocus();
    QTest::keyClick(form->EdNomeRota, Qt::Key_End);
    // Each keystroke renames the route at once; the list entry keeps the name it was filled with.
    QTest::keyClicks(form->EdNomeRota, " 2");
    EXPECT_EQ(route->Name, "Passage 2");
    EXPECT_EQ(form->LBRoutes->item(0)->text(), "Passage"); // the list text stays
    EXPECT_TRUE(view->RoutesChanged);

    // The route's own colour is no change; another one is.
    view->RoutesChanged = false;
    QTest::mouseClick(form->GridRouteColor, Qt::LeftButton, {}, form->GridRouteColor->CellCenter(clRed));
    EXPECT_FALSE(view->RoutesChanged);
    QTest::mouseClick(form->GridRouteColor, Qt::LeftButton, {}, form->GridRouteColor->CellCenter(clBlue));
    EXPECT_EQ(route->Color, clBlue);
    EXPECT_TRUE(view->RoutesChanged);
}

TEST_F(RouteEditor, RenamingATrackMarksTheTracksChanged)
{
    form->SetRouteList(&view->Tracks, view.get());
    ClickListRow(0);
    form->EdNomeRota->setFocus();
    // The cursor sits at the end of the name, so one Backspace turns "Log" into "Lo".
    QTest::keyClick(form->EdNomeRota, Qt::Key_Backspace);
    EXPECT_EQ(track->Name, "Lo");
    EXPECT_TRUE(view->TracksChanged);
}

TEST_F(RouteEditor, SelectedPointIsHighlightedAndTheMarkErasedAgain)
{
    ClickListRow(0);
    // copy() takes a snapshot that later drawing on the view cannot alter.
    const QImage clean = view->Image().copy();
    ClickGridRow(2);
    EXPECT_EQ(form->HighlightedPoint(), &route->Points[2]);
    const QImage marked = view->Image().copy();
    EXPECT_NE(marked, clean);
    // The mark is a yellow XOR circle around the point's pixel (-1 W, 1 N).
    const QPoint at(300, 50);
    // Four pixels right of the point lies on the circle, so that pixel must differ from the clean
    // image.
    EXPECT_NE(marked.pixel(at + QPoint(4, 0)), clean.pixel(at + QPoint(4, 0)));

    ClickGridRow(0); // the old mark goes, the new one comes
    EXPECT_EQ(form->HighlightedPoint(), &route->Points[0]);
    // Selecting another row erases the old mark, so that pixel is back to its clean value.
    EXPECT_EQ(view->Image().pixel(at + QPoint(4, 0)), clean.pixel(at + QPoint(4, 0)));

    form->close();
    EXPECT_EQ(form->HighlightedPoint(), nullptr);
    const QImage after = view->Image();
    // Every pixel of the mark goes, its centre dot included.
    for (int dx = -6; dx <= 6; ++dx)
        for (int dy = -6; dy <= 6; ++dy)
            ASSERT_EQ(after.pixel(200 + dx, 150 + dy), clean.pixel(200 + dx, 150 + dy)) << dx << "," << dy;
}

TEST_F(RouteEditor, DoubleClickEditsThePoint)
{
    ClickListRow(0);
    QTimer::singleShot(0, [] {
        TFormEditaPosicao &d = EditaPosicaoForm();
        EXPECT_EQ(QApplication::activeModalWidget(), &d);
        EXPECT_EQ(d.LPrompt->text(), "Edit route position");
        EXPECT_FALSE(d.EdDateTime->isVisible());
        d.activateWindow();
        (void)QTest::qWaitForWindowActive(&d);
        d.EdLatitude->Degrees()->clearFocus(); // the dialog focused it when shown
        d.EdLatitude->Degrees()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        // "023000n" is 02°30.00'N, which is 2.5. Events are processed after each key so focus can
        // move between subfields before the next key.
        for (char c : std::string("023000n")) {
            QTest::keyClick(QApplication::focusWidget(), c);
            QCoreApplication::processEvents();
        }
        QTest::mouseClick(d.BOK, Qt::LeftButton);
        if (d.isVisible()) {
            ADD_FAILURE() << "still open";
            d.reject();
        }
    });
    int dbl = 0;
    // Counts the grid's double-click signals, to show the double click reached the grid exactly
    // once.
    QObject::connect(form->RouteGrid, &QTableWidget::cellDoubleClicked, [&] { ++dbl; });
    ClickGridRow(1, true);
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(route->Points[1].Lat, 2.5f);
    EXPECT_EQ(form->RouteGrid->item(1, 1)->text(), U(" 2°30.0'N"));
    // The leg from 0, 0 to 2.5 N, 1 E has 150' of latitude and 60' of longitude. tan C = 60/150 =
    // 0.4 gives C ≈ 21.8, shown as 22°.
    EXPECT_EQ(form->RouteGrid->item(0, 3)->text(), U(" 22°")); // the leg to it was recomputed
    EXPECT_TRUE(view->RoutesChanged);
    // After the point changed the chart is drawn anew, which leaves no highlighted point.
    EXPECT_EQ(form->HighlightedPoint(), nullptr); // the chart was redrawn
}

} // namespace
