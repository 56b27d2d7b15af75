// The route and track editor panel and the printed point list.
#include "support_chartwin.h"

#include "chart/ChartDialogs.h"
#include "chart/Dcarta.h"
#include "chart/fSelRout.h"
#include "chart/fchtset.h"
#include "chartwin/fedposit.h"
#include "controls/hintlike.h"
#include "Pictures.h"
#include "widgets/QtColor.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace bsv;
using namespace chartwintest;

namespace {

// Each test gets a fresh window with the view_desk.bsv desktop open and the route editor showing.
// The file prompt is queued before the open action fires, because the action asks for the file
// while it runs. The editor is shown only after the desktop has loaded.
struct Editor : Window {
    Editor()
    {
        show();
        prompts.expectText(PromptKind::OpenFile, QString::fromStdString(ChartData("view_desk.bsv")));
        w().MIOpenDesktop->trigger();
        w().ShowRoutesEditor();
    }
    // Returns an empty string when the grid has no item at that cell, so a missing cell and an
    // empty one both compare equal to "".
    QString cell(int row, int col)
    {
        QTableWidgetItem *it = w().RouteGrid->item(row, col);
        return it ? it->text() : QString();
    }
    // Clicks on the row's vertical centre at horizontal offset x inside the list viewport. The
    // default of 40 lands on the row's text and selects it. Tests pass 5 instead to hit the row's
    // eye.
    void clickListRow(int row, int x = 40)
    {
        QListWidget *l = w().LBRoutesTracks;
        const QRect r = l->visualItemRect(l->item(row));
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, QPoint(x, r.center().y()));
    }
    // Clicks the centre of the row's column-1 cell, which selects that point in the grid.
    void clickGridRow(int row)
    {
        QTableWidget *g = w().RouteGrid;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(row, 1)).center());
    }
    // Both accessors cast the front element, so they are valid only while Routes or Tracks is
    // non-empty. The loaded desktop starts with one route and one track.
    TChtRoute &route() { return static_cast<TChtRoute &>(*w().Carta->Routes.front()); }
    TChtTrack &track() { return static_cast<TChtTrack &>(*w().Carta->Tracks.front()); }
};

} // namespace

// Column layout traced from the checks: 0 is the point number, 1 latitude, 2 longitude, 3 and 4
// the course and range of the leg to the next point, 5 the name and 6 the time.
TEST(ChartWindowEditor, ListsRoutesThenTracksAndTheRouteLegs)
{
    Editor e;
    TFormCartaNav &w = e.w();
    ASSERT_TRUE(w.PanelEdRoutes->isVisible());
    ASSERT_EQ(w.LBRoutesTracks->count(), 2);
    EXPECT_EQ(w.LBRoutesTracks->item(0)->text(), "Leg");
    EXPECT_EQ(w.LBRoutesTracks->item(1)->text(), "Run");
    EXPECT_EQ(w.LNRoutes->text(), "1");
    EXPECT_EQ(w.LNTracks->text(), "1");
    // A fresh list starts on the first visible route.
    EXPECT_EQ(w.LBRoutesTracks->currentRow(), 0);
    EXPECT_EQ(w.LRouteOrTrack->text(), "Route:");
    EXPECT_EQ(w.EdNomeRota->text(), "Leg");
    EXPECT_TRUE(w.CBRouteVisible->isChecked());
    ASSERT_EQ(w.RouteGrid->rowCount(), 3);
    EXPECT_EQ(e.cell(0, 0), "1");
    EXPECT_EQ(e.cell(0, 1), " 0°12.00'S");
    EXPECT_EQ(e.cell(0, 2), " 1°30.00'W");
    EXPECT_EQ(e.cell(0, 3), " 90°");
    EXPECT_EQ(e.cell(0, 4), "150.00 ");
    EXPECT_EQ(e.cell(0, 5), "Start");
    EXPECT_EQ(e.cell(0, 6), "");
    EXPECT_EQ(e.cell(1, 3), " 17°");
    EXPECT_EQ(e.cell(1, 4), "100.58 ");
    // The last point starts no leg, so its course and range cells stay empty.
    EXPECT_EQ(e.cell(2, 3), "");
    EXPECT_EQ(e.cell(2, 4), "");
    // The total is the sum of the leg ranges: 150.00 + 100.58 = 250.58. It is shown with one
    // decimal and right-aligned.
    EXPECT_EQ(w.LTotalLength->text(), " 250.6NM");
    EXPECT_EQ(w.LNPoints->text(), "3");
}

// Row 1 of the list is the track, which has five points. Its rows also fill the time column.
TEST(ChartWindowEditor, TrackRowsCarryTimesAndLegInformation)
{
    Editor e;
    TFormCartaNav &w = e.w();
    e.clickListRow(1);
    EXPECT_EQ(w.LRouteOrTrack->text(), "Track:");
    ASSERT_EQ(w.RouteGrid->rowCount(), 5);
    EXPECT_EQ(e.cell(0, 6), "01/06/2024 10:00:00");
    // A point of unknown time shows no date.
    e.track().GetPoint(4).Time = 0;
    // The grid does not follow point edits by itself, so it is refilled before reading the row.
    w.FillPointGrid();
    EXPECT_EQ(e.cell(4, 6), "");

    e.clickGridRow(0);
    // Selecting a point shows its time text. It also shows the leg to the next point: 48.00 NM in
    // 1:00:00 gives a speed of 48.00.
    EXPECT_EQ(w.LPointText->text(), "01/06/2024 10:00:00 ");
    EXPECT_EQ(w.LPointExtra->text(), "Cog: 90° Rng: 48.00 Tm:1:00:00 Spd: 48.00");
    EXPECT_TRUE(w.PointHint->Visible());
    EXPECT_EQ(w.PointHint->Caption(), "01/06/2024 10:00:00 ");
    EXPECT_EQ(w.SelectedPoint(), &e.track().GetPoint(0));
}

TEST(ChartWindowEditor, EveryColumnIsAsWideAsItsLongestText)
{
    Editor e;
    TFormCartaNav &w = e.w();
    QTableWidget *g = w.RouteGrid;
    const QAbstractItemView *view = g; // where the width a column asks for is public
    for (int row : {0, 1}) { // the route, then the track with its dates
        e.clickListRow(row);
        SCOPED_TRACE(row);
        for (int c = 0; c < g->columnCount(); ++c) {
            // The width the view itself asks for every cell to show whole
            // (the item delegate's size of each text, and the grid line),
            // and the width its title needs in the header.
            EXPECT_GE(g->columnWidth(c), view->sizeHintForColumn(c)) << c;
            // Both lower bounds must hold for every column of both lists. The track's date column
            // is the widest text.
            EXPECT_GE(g->columnWidth(c), g->horizontalHeader()->sectionSizeHint(c)) << c;
        }
    }
    // The designed widths stay the least.
    EXPECT_GE(g->columnWidth(0), 23);
    EXPECT_GE(g->columnWidth(5), 76);
}

TEST(ChartWindowEditor, ElapsedTimeCountsWholeHours)
{
    // Days are shown as hours:minutes:seconds, and the hours never roll over into days. So 1.5
    // days gives 36:00:00 and 100 days gives 2400:00:00.
    const std::pair<double, const char *> cases[] = {
        {1.0 / 24, "1:00:00"}, {0.5 / 24, "0:30:00"}, {1.5, "36:00:00"}, {100.0, "2400:00:00"}, {0, "0:00:00"}};
    for (auto [days, text] : cases)
        EXPECT_EQ(TFormCartaNav::ElapsedText(days), text) << days;
    TChtPoint p, q;
    p.Time = 10;
    q.Time = 11.5;
    q.Lon = -1;
    // p keeps its default position, and q lies one degree of longitude away, a 60 NM range. 11.5 −
    // 10 = 1.5 days is 36 hours, and 60 / 36 = 1.666 is printed as 1.67.
    EXPECT_EQ(TFormCartaNav::LegInfoText(p, q), "Cog: 90° Rng: 60.00 Tm:36:00:00 Spd:  1.67");
    // No elapsed time: no time and no speed.
    q.Time = 10;
    // With equal times there is no elapsed time, so the text stops after the range.
    EXPECT_EQ(TFormCartaNav::LegInfoText(p, q), "Cog: 90° Rng: 60.00");
}

TEST(ChartWindowEditor, SelectingAnotherPointErasesTheOldMarker)
{
    Editor e;
    TFormCartaNav &w = e.w();
    // copy() takes an independent image, so later redraws of the chart cannot change this
    // reference.
    const QImage before = w.Carta->Image().copy();
    e.clickGridRow(0);
    const TChtPoint &p0 = e.route().GetPoint(0);
    int x, y;
    w.Carta->LatLonToXY(x, y, p0.Lon, p0.Lat);
    // A 13×13 square centred on point 0, which holds the selection marker drawn there.
    const QRect around(x - 6, y - 6, 13, 13);
    EXPECT_NE(w.Carta->Image().copy(around), before.copy(around));
    // The hint of a named point is off the marker; take it away to compare.
    e.clickGridRow(1);
    EXPECT_EQ(w.SelectedPoint(), &e.route().GetPoint(1));
    const QImage after = w.Carta->Image().copy(around), was = before.copy(around);
    // Comparing pixel by pixel reports the coordinate of each pixel the old marker left behind.
    for (int yy = 0; yy < 13; ++yy)
        for (int xx = 0; xx < 13; ++xx)
            EXPECT_EQ(after.pixel(xx, yy), was.pixel(xx, yy)) << xx << "," << yy;
}

TEST(ChartWindowEditor, ARouteOfOnePoint)
{
    Editor e;
    TFormCartaNav &w = e.w();
    // Deleting index 1 until one point is left keeps point 0, so the route keeps its start.
    while (e.route().PointCount() > 1)
        e.route().DeletePoint(1);
    w.FillPointGrid();
    ASSERT_EQ(w.RouteGrid->rowCount(), 1);
    EXPECT_EQ(e.cell(0, 3), "");
    EXPECT_EQ(e.cell(0, 4), "");
    // With no legs, the total is zero but is padded to the same width as " 250.6NM".
    EXPECT_EQ(w.LTotalLength->text(), "   0.0NM");
}

TEST(ChartWindowEditor, DeletingAPointMarksTheDesktopChanged)
{
    Editor e;
    TFormCartaNav &w = e.w();
    e.clickListRow(1);
    e.clickGridRow(1);
    // The Yes answer must be queued before the click, because the delete button asks its question
    // at once.
    e.prompts.expect(PromptKind::Question, Answer::Yes);
    QTest::mouseClick(w.DDelPontoRota, Qt::LeftButton);
    // The question numbers points from 1, so grid row 1 is "point 2". Deleting a point also clears
    // the selection.
    EXPECT_EQ(e.prompts.asked.back().text, "Delete point 2 ?");
    EXPECT_EQ(e.track().PointCount(), 4);
    EXPECT_EQ(w.RouteGrid->rowCount(), 4);
    EXPECT_TRUE(w.Carta->TracksChanged);
    EXPECT_EQ(w.SelectedPoint(), nullptr);

    e.clickListRow(0);
    e.clickGridRow(0);
    e.prompts.expect(PromptKind::Question, Answer::Yes);
    QTest::mouseClick(w.DDelPontoRota, Qt::LeftButton);
    EXPECT_EQ(e.route().PointCount(), 2);
    EXPECT_TRUE(w.Carta->RoutesChanged);
    // Point 0 carried the name "Start". Once it is deleted, the new first row has no name.
    EXPECT_EQ(e.cell(0, 5), "");
}

// The editor's three command buttons show a picture each, painted whole on
// the button, and no letters standing in for one.
TEST(ChartWindowEditor, CommandButtonsShowTheirPictures)
{
    Editor e;
    TFormCartaNav &w = e.w();
    QList<QImage> pictures;
    for (QToolButton *b : {w.BDeletaRotaTrack, w.BClearAllRotas, w.BPrintRoute}) {
        EXPECT_TRUE(b->text().isEmpty()) << b->toolTip().toStdString();
        ASSERT_FALSE(b->icon().isNull()) << b->toolTip().toStdString();
        ASSERT_TRUE(b->isVisible());
        // The picture on the button's own background, which the search leaves out.
        const QImage render = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb face = render.pixel(0, 0);
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(face);
        QPainter(&picture).drawPixmap(0, 0, b->icon().pixmap(16, 16));
        EXPECT_TRUE(bsv::test::FindPicture(render, picture, face)) << b->toolTip().toStdString();
        // Each of the three buttons must show a picture different from the others.
        EXPECT_FALSE(pictures.contains(picture));
        pictures << picture;
    }
}

TEST(ChartWindowEditor, DeleteRouteAndDeleteAll)
{
    Editor e;
    TFormCartaNav &w = e.w();
    // No still refreshes the editor.
    e.prompts.expect(PromptKind::Question, Answer::No);
    QTest::mouseClick(w.BClearAllRotas, Qt::LeftButton);
    EXPECT_EQ(e.prompts.asked.back().text, "Delete all routes and tracks?");
    EXPECT_EQ(w.LBRoutesTracks->count(), 2);
    EXPECT_EQ(w.RouteGrid->rowCount(), 3);
    EXPECT_FALSE(w.Carta->DesktopChanged());

    e.prompts.expect(PromptKind::Question, Answer::Yes);
    QTest::mouseClick(w.BDeletaRotaTrack, Qt::LeftButton);
    // The delete question quotes the selected entry's name, and the route is the selection after
    // loading.
    EXPECT_EQ(e.prompts.asked.back().text, "Delete \"Leg\" ?");
    EXPECT_TRUE(w.Carta->Routes.empty());
    ASSERT_EQ(w.LBRoutesTracks->count(), 1);
    EXPECT_EQ(w.LNRoutes->text(), "0");

    e.prompts.expect(PromptKind::Question, Answer::Yes);
    QTest::mouseClick(w.BClearAllRotas, Qt::LeftButton);
    EXPECT_TRUE(w.Carta->Tracks.empty());
    EXPECT_EQ(w.LBRoutesTracks->count(), 0);
    // With nothing left, the grid keeps one empty row, the name field is blank and the visibility
    // box is disabled.
    EXPECT_EQ(w.RouteGrid->rowCount(), 1);
    EXPECT_EQ(w.EdNomeRota->text(), "");
    EXPECT_FALSE(w.CBRouteVisible->isEnabled());
    // An empty unexpected list shows that every prompt raised had been queued.
    EXPECT_TRUE(e.prompts.unexpected.empty());
}

TEST(ChartWindowEditor, VisibilityNameAndColourChangeTheRoute)
{
    Editor e;
    TFormCartaNav &w = e.w();
    // A click on the eye of a row toggles that row's visibility.
    e.clickListRow(1, 5);
    EXPECT_FALSE(e.track().Visible);
    EXPECT_TRUE(w.Carta->RoutesChanged);
    EXPECT_FALSE(w.CBRouteVisible->isChecked());
    // The click lands at x = 5, on the check box's indicator, and shows the track again.
    QTest::mouseClick(w.CBRouteVisible, Qt::LeftButton, {}, QPoint(5, w.CBRouteVisible->height() / 2));
    EXPECT_TRUE(e.track().Visible);

    e.clickListRow(0);
    // The flag is cleared before each step, so each later check proves that step set it.
    w.Carta->RoutesChanged = false;
    w.EdNomeRota->selectAll();
    // selectAll makes the typing replace "Leg". Each keystroke renames the route and its list
    // item, and the current row stays on it.
    QTest::keyClicks(w.EdNomeRota, "Out");
    EXPECT_EQ(e.route().Name, "Out");
    EXPECT_EQ(w.LBRoutesTracks->item(0)->text(), "Out");
    EXPECT_EQ(w.LBRoutesTracks->currentRow(), 0);
    EXPECT_TRUE(w.Carta->RoutesChanged);

    w.Carta->RoutesChanged = false;
    QTest::mouseClick(w.GridRouteColor, Qt::LeftButton, {}, w.GridRouteColor->CellCenter(clBlue));
    EXPECT_EQ(e.route().Color, clBlue);
    EXPECT_TRUE(w.Carta->RoutesChanged);
}

TEST(ChartWindowEditor, RecolouringOrShowingARouteLeavesNoTraceOfTheVesselMarker)
{
    for (const char *action : {"recolour", "show"}) {
        SCOPED_TRACE(action);
        Editor e;
        TFormCartaNav &w = e.w();
        TLogCarta &c = *w.Carta;
        // Both actions run on a fresh window. Only "show" starts with 's'.
        const bool show = action[0] == 's';
        if (show) // the route starts hidden
            QTest::mouseClick(w.CBRouteVisible, Qt::LeftButton, {}, QPoint(5, w.CBRouteVisible->height() / 2));
        // The marker (a square without a heading) stands on the route's first leg.
        c.SetVesselMarker(true, false, 0.5, -0.2, 0);
        int x, y;
        c.LatLonToXY(x, y, 0.5, -0.2);
        (void)c.Image();
        if (show)
            QTest::mouseClick(w.CBRouteVisible, Qt::LeftButton, {}, QPoint(5, w.CBRouteVisible->height() / 2));
        else
            QTest::mouseClick(w.GridRouteColor, Qt::LeftButton, {}, w.GridRouteColor->CellCenter(clBlue));
        ASSERT_TRUE(e.route().Visible);
        c.SetVesselMarker(false, false, 0.5, -0.2, 0); // puts back what it saved
        const QRect around(x - 15, y - 15, 31, 31);
        const QImage left = c.Image().copy(around);
        // A full redraw is the reference. Any marker pixel left by the change, or stale pixels put
        // back by the marker, make the two areas differ.
        c.Invalidate(); // the view drawn afresh
        EXPECT_EQ(left, c.Image().copy(around));
        // (15, 15) is the marker's own position, on the leg, so only the route colour may show
        // there.
        EXPECT_EQ(QColor(left.pixel(15, 15)), ToQColor(e.route().Color));
    }
}

TEST(ChartWindowEditor, CommandsThatNeedSomethingToWorkOn)
{
    // A window with no desktop opened has no routes, tracks or marks. Each command then reports an
    // error instead of opening a chooser.
    Window win;
    TFormCartaNav &w = win.w();
    const std::pair<QAction *, const char *> cases[] = {{w.MIAddPointsToRoute, "No routes defined"},
                                                        {w.MIAddPointsToTrack, "No Tracks defined"},
                                                        {w.MIDeleteMark, "No marks defined"}};
    for (auto [action, text] : cases) {
        action->trigger();
        ASSERT_FALSE(win.prompts.asked.empty());
        EXPECT_EQ(win.prompts.asked.back().kind, PromptKind::Error);
        EXPECT_EQ(win.prompts.asked.back().text, text);
    }
}

TEST(ChartWindowEditor, PrintWithoutSelectionIsAnError)
{
    // The editor stays open after every route and track went: nothing to print.
    Editor e;
    TFormCartaNav &w = e.w();
    e.prompts.expect(PromptKind::Question, Answer::Yes);
    QTest::mouseClick(w.BClearAllRotas, Qt::LeftButton);
    ASSERT_EQ(w.LBRoutesTracks->count(), 0);
    // The list is empty, so there is no selected route or track to print.
    ASSERT_EQ(w.SelectedRouteTrack(), nullptr);
    QTest::mouseClick(w.BPrintRoute, Qt::LeftButton);
    ASSERT_FALSE(e.prompts.asked.empty());
    EXPECT_EQ(e.prompts.asked.back().text, "No route/track selected");
}

TEST(ChartWindowEditor, MarksAndRoutesChosenFromTheChooser)
{
    Editor e;
    TFormCartaNav &w = e.w();
    // The chart's dialogs are run by this function instead of being shown. It picks the first row
    // and accepts, and the previous runner is put back at the end.
    auto old = SetChartDialogRunner([](QDialog &d) {
        auto *sel = static_cast<TFormSelecionaRota *>(&d);
        sel->LBRoutesTracks->setCurrentRow(0);
        return int(QDialog::Accepted);
    });
    w.MIDeleteMark->trigger();
    // The chooser returned the desktop's only mark, and deleting it marks the objects changed.
    EXPECT_TRUE(w.Carta->Objects.empty());
    EXPECT_TRUE(w.Carta->ObjectsChanged);

    e.route().Visible = false;
    // Adding points to a hidden route shows it. It also checks the route tool button and makes the
    // chosen route the current one for the route tool.
    w.MIAddPointsToRoute->trigger();
    EXPECT_TRUE(e.route().Visible);
    EXPECT_TRUE(w.BRoute->isChecked());
    EXPECT_EQ(w.Carta->Ferramenta(), fcRoute);
    EXPECT_EQ(w.Carta->CurrentRoute(), &e.route());
    SetChartDialogRunner(old);
    EXPECT_TRUE(e.prompts.unexpected.empty());
}

TEST(ChartWindowEditor, PrintCellsArePaddedOrCut)
{
    // A longer text is cut to width − 2 characters followed by "..", so "abcd" at width 3 gives
    // "a..". A shorter text is padded with spaces. "12°30.00'N" has 10 characters, ° counting as
    // one, so it gets two spaces to reach 12.
    const std::tuple<const char *, int, const char *> cases[] = {
        {"abc", 3, "abc"}, {"abcd", 3, "a.."}, {"ab", 5, "ab   "}, {"", 3, "   "}, {"12°30.00'N", 12, "12°30.00'N  "}};
    for (auto [cell, width, text] : cases)
        EXPECT_EQ(TFormCartaNav::PadPrintCell(QString::fromUtf8(cell), width), QString::fromUtf8(text)) << cell;
}

TEST(ChartWindowEditor, PrintsThePointListIntoAPdf)
{
    Editor e;
    TFormCartaNav &w = e.w();
    // The name takes 18 characters plus "..", which makes 20, so the printed name column is 20
    // characters wide.
    e.route().GetPoint(2).SetName("A very long point name here");
    w.FillPointGrid();
    const QString pdf = e.cacheFile("route.pdf");
    e.prompts.expectText(PromptKind::Print, pdf);
    QTest::mouseClick(w.BPrintRoute, Qt::LeftButton);
    ASSERT_TRUE(e.prompts.unexpected.empty());
    QProcess p;
    // pdftotext with -layout keeps each printed row on one line and writes the text to standard
    // output ("-"). It gets up to 20 seconds to finish.
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Route: Leg")) << text.toStdString();
    EXPECT_TRUE(text.contains("3 points")) << text.toStdString();
    EXPECT_TRUE(text.contains("250.6NM")) << text.toStdString();
    EXPECT_TRUE(text.contains("Rng [NM]")) << text.toStdString();
    EXPECT_TRUE(text.contains("A very long point .."));
    EXPECT_FALSE(text.contains("name here"));
    EXPECT_TRUE(text.contains("150.00")) << text.toStdString();
}

TEST(ChartWindowEditor, DoubleClickEditsThePoint)
{
    Editor e;
    TFormCartaNav &w = e.w();
    QTableWidget *g = w.RouteGrid;
    const QPoint at = g->visualItemRect(g->item(1, 1)).center();
    // Cancel leaves the point and the desktop as they were.
    QTimer::singleShot(0, [] {
        if (QWidget *d = QApplication::activeModalWidget())
            static_cast<QDialog *>(d)->reject();
    });
    // An item view takes a double click as the second press of a click.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
    // A click followed by a double click gives the view the press sequence it treats as a double
    // click.
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(w.Carta->RoutesChanged);
    EXPECT_EQ(e.route().GetPoint(1).Name, "");

    QTimer::singleShot(0, [] {
        // The editing dialog is the modal widget active at that moment. The test fails if none is
        // open.
        auto *d = qobject_cast<TFormEditaPosicao *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->LPrompt->text(), "Edit route point");
        d->EdText->setText("Buoy");
        d->BOK->click();
    });
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
    // Accepting with a name updates the point and its grid row, and marks the routes changed.
    EXPECT_EQ(e.route().GetPoint(1).Name, "Buoy");
    EXPECT_EQ(e.cell(1, 5), "Buoy");
    EXPECT_TRUE(w.Carta->RoutesChanged);
}
