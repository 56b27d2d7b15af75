// The leg calculator driven as a user drives it: positions typed into the
// position edits, buttons clicked, questions answered by a scripted prompter.
#include "QtTyping.h"
#include "chartwin/fNavCalculator.h"
#include "astro/Trigonom.h"
#include "chart/Dcarta.h"
#include "controls/NavEdit.h"
#include "settings/PRegistry.h"
#include "widgets/Prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace bsv;
using bsv::test::Type;


namespace {

// Types a whole position ("10000n": degrees, minutes, tenths, hemisphere).
void EnterPosition(TKvPositionEdit *e, const QString &keys)
{
    // Clearing focus first forces a fresh focus-in on the degrees field even if it already had
    // focus. processEvents handles it before the keys are typed.
    e->Degrees()->clearFocus();
    e->Degrees()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    Type(keys);
}

// Sets the spin box as a user does: select all, type the number, then Tab away so the box commits
// the value when focus leaves it.
void SetPoints(QSpinBox *spin, int n)
{
    spin->setFocus(Qt::TabFocusReason);
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, QString::number(n));
    QTest::keyClick(spin, Qt::Key_Tab);
    QCoreApplication::processEvents();
}

// Collects column c of every row. A cell with no item gives an empty string, as in the one empty
// row left after a failed sailing.
QStringList Column(QTableWidget *g, int c)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << (g->item(r, c) ? g->item(r, c)->text() : QString());
    return out;
}

QString U(const char *s) { return QString::fromUtf8(s); }

// Each test gets a new form over a store file of its own. Prompts must be announced with
// prompts.expect or TearDown fails the test.
class LegCalculator : public ::testing::Test {
protected:
    std::unique_ptr<QTemporaryDir> dir;
    ScriptedPrompter prompts;
    PrompterGuard guard{prompts};
    std::unique_ptr<TFormRouteCalculator> form;

    void SetUp() override
    {
        // A store of its own in the test's configuration folder, so no test
        // restores what another one saved.
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        ASSERT_FALSE(config.isEmpty());
        QDir().mkpath(config);
        // The XXXXXX in the template makes the folder name unique, and the folder is removed when
        // dir is destroyed.
        dir = std::make_unique<QTemporaryDir>(QDir(config).filePath("legcalc-XXXXXX"));
        ASSERT_TRUE(dir->isValid());
        // The store file is set before the form is built, so the form starts from this test's
        // empty store. InputsAreKeptUntilTheNextRun shows a new form reading saved inputs back.
        TPRegistry::SetStoreFile(StoreFile());
        form = std::make_unique<TFormRouteCalculator>();
        form->show();
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form.get());
    }
    void TearDown() override
    {
        // The form is destroyed while this test's store file is still set; only then is the store
        // reset to none.
        form.reset();
        TPRegistry::SetStoreFile(QString());
        // Lists the texts of any unannounced prompts, joined by "; ", in the failure message.
        EXPECT_TRUE(prompts.unexpected.empty()) << QStringList(prompts.unexpected.begin(), prompts.unexpected.end()).join("; ").toStdString();
    }
    QString StoreFile() const { return QDir(dir->path()).filePath("registry.conf"); }

    // All four positions are retyped on each call, so no value from an earlier case or calculation
    // carries over.
    void Enter(const QString &latIni, const QString &lonIni, const QString &latFin, const QString &lonFin)
    {
        EnterPosition(form->EdLatIni, latIni);
        EnterPosition(form->EdLonIni, lonIni);
        EnterPosition(form->EdLatFin, latFin);
        EnterPosition(form->EdLonFin, lonFin);
    }
    void Calculate() { QTest::mouseClick(form->BCalculate, Qt::LeftButton); }
};

TEST_F(LegCalculator, StartsOnTheGeneralPageWithItsDefaults)
{
    EXPECT_EQ(form->windowTitle(), "Leg Calculator");
    EXPECT_EQ(form->Notebook->currentIndex(), 0);
    EXPECT_EQ(form->Notebook->tabText(1), "GC Route");
    // The default of 5 intermediate points gives 7 grid rows, counting both ends.
    EXPECT_EQ(form->EdNumPointsInRoute->value(), 5);
    EXPECT_EQ(form->EdNumPointsInRoute->minimum(), 1);
    EXPECT_EQ(form->EdNumPointsInRoute->maximum(), 100);
    EXPECT_TRUE(form->CBOnTop->isChecked());
    // The window starts on top because CBOnTop starts checked.
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form->LTcRL->text(), "0.00");
    EXPECT_EQ(form->LDifPerc->text(), "0");
    EXPECT_EQ(form->GridGCRoute->horizontalHeaderItem(2)->text(), "Lon");
}

// The sailings' worked legs, typed in and read from the labels.
TEST_F(LegCalculator, CoursesDistancesAndDifferenceOfWorkedLegs)
{
    // The expected texts are the labels' exact strings, padding included: numbers are
    // right-aligned with two decimals, followed by "°", " NM" or " %".
    struct Case {
        const char *latIni, *lonIni, *latFin, *lonFin;
        const char *tcRL, *distRL, *tcGC, *distGC, *diffNM, *diffPerc;
    } cases[] = {
        // 90 degrees east along the equator: both sailings agree.
        {"00000n", "000000w", "00000n", "090000e", "   90.00°", " 5400.00 NM", "   90.00°", " 5400.00 NM",
         "    0.00 NM", "    0.00 %"},
        {"00000n", "000000w", "00000n", "090000w", "  270.00°", " 5400.00 NM", "  270.00°", " 5400.00 NM",
         "    0.00 NM", "    0.00 %"},
        // Along a meridian, northward and southward.
        {"10000n", "020000w", "30000n", "020000w", "    0.00°", " 1200.00 NM", "    0.00°", " 1200.00 NM",
         "    0.00 NM", "    0.00 %"},
        {"30000n", "020000w", "10000n", "020000w", "  180.00°", " 1200.00 NM", "  180.00°", " 1200.00 NM",
         "    0.00 NM", "    0.00 %"},
        // Along the equator across the 180 degree meridian: 2 degrees west.
        {"00000n", "179000w", "00000n", "179000e", "  270.00°", "  120.00 NM", "  270.00°", "  120.00 NM",
         "    0.00 NM", "    0.00 %"},
        // To the opposite meridian the great circle runs over the pole,
        // course 000 and (90 - 70) + (90 - 60) = 50 degrees; the rhumb line
        // goes east, half round the world: tan C = pi / (ln tan 75 - ln tan 80)
        // = 3.14159 / -0.41838, C = 97.587 degrees, and 600' / |cos C| = 4544.32.
        {"70000n", "000000w", "60000n", "180000w", "   97.59°", " 4544.32 NM", "    0.00°", " 3000.00 NM",
         " 1544.32 NM", "   51.48 %"},
        {"70000n", "000000w", "60000n", "180000e", "   97.59°", " 4544.32 NM", "    0.00°", " 3000.00 NM",
         " 1544.32 NM", "   51.48 %"},
    };
    // One form serves every case, each retyped and calculated in turn.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.latIni) + " " + c.lonIni + " -> " + c.latFin + " " + c.lonFin);
        // Longitudes take three degree digits: "020000w" is 020°00.0'W.
        Enter(c.latIni, c.lonIni, c.latFin, c.lonFin);
        Calculate();
        EXPECT_EQ(form->LTcRL->text(), U(c.tcRL));
        EXPECT_EQ(form->LDistRL->text(), U(c.distRL));
        EXPECT_EQ(form->LTcGC->text(), U(c.tcGC));
        EXPECT_EQ(form->LDistGC->text(), U(c.distGC));
        EXPECT_EQ(form->LDiffNM->text(), U(c.diffNM));
        EXPECT_EQ(form->LDifPerc->text(), U(c.diffPerc));
    }
}

TEST_F(LegCalculator, IdenticalPositionsGiveNoPercentage)
{
    Enter("10000n", "020000w", "10000n", "020000w");
    Calculate();
    EXPECT_EQ(form->LDistRL->text(), "    0.00 NM");
    EXPECT_EQ(form->LDistGC->text(), "    0.00 NM");
    // With no distance there is nothing to take a percentage of, so the label stays empty.
    EXPECT_EQ(form->LDifPerc->text(), "");
    // All 7 rows of the great-circle list show the one latitude.
    EXPECT_EQ(Column(form->GridGCRoute, 1), QStringList(7, U("10°00.00'N")));
}

TEST_F(LegCalculator, AnOceanLegShowsTheGreatCircleSaving)
{
    // 40 N 70 W to 50 N 5 W: the great circle is shorter than the rhumb line.
    Enter("40000n", "070000w", "50000n", "005000w");
    Calculate();
    // chopped(3) drops " NM" and trimmed drops the left padding before parsing.
    const double rl = form->LDistRL->text().chopped(3).trimmed().toDouble();
    const double gc = form->LDistGC->text().chopped(3).trimmed().toDouble();
    EXPECT_GT(rl, gc);
    EXPECT_NEAR(form->LDiffNM->text().chopped(3).trimmed().toDouble(), rl - gc, 0.011);
    // chopped(2) drops " %".
    EXPECT_NEAR(form->LDifPerc->text().chopped(2).trimmed().toDouble(), (rl - gc) / gc * 100, 0.01);
    EXPECT_EQ(form->LDifPerc->text().size(), 10); // "%8.2f" and " %"
}

TEST_F(LegCalculator, MeridianLegListsEvenlySpacedPoints)
{
    Enter("10000n", "020000w", "30000n", "020000w");
    Calculate();
    // 20 degrees of latitude in 6 steps is 3°20' a step.
    const QStringList lats = {U("10°00.00'N"), U("13°20.00'N"), U("16°40.00'N"), U("20°00.00'N"),
                              U("23°20.00'N"), U("26°40.00'N"), U("30°00.00'N")};
    for (QTableWidget *g : {form->GridGCRoute, form->GridRLRoute}) {
        SCOPED_TRACE(g->objectName().toStdString());
        EXPECT_EQ(Column(g, 0), (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
        EXPECT_EQ(Column(g, 1), lats);
        EXPECT_EQ(Column(g, 2), QStringList(7, U("20°00.00'W")));
    }
}

TEST_F(LegCalculator, GreatCircleAcrossTheDateLineStepsTheShortWayAndWraps)
{
    // Two intermediate points give 4 rows and 3 steps.
    SetPoints(form->EdNumPointsInRoute, 2);
    Enter("00000n", "179000w", "00000n", "179000e");
    Calculate();
    // 2 degrees westward in 3 steps is 40' each. From 179°40'W the next step crosses 180 and reads
    // 179°40'E, since 180 less 20' is 179°40'.
    EXPECT_EQ(Column(form->GridGCRoute, 2),
              (QStringList{U("179°00.00'W"), U("179°40.00'W"), U("179°40.00'E"), U("179°00.00'E")}));
    EXPECT_EQ(Column(form->GridGCRoute, 1), QStringList(4, U(" 0°00.00'N")));
    EXPECT_EQ(Column(form->GridRLRoute, 2),
              (QStringList{U("179°00.00'W"), U("179°40.00'W"), U("179°40.00'E"), U("179°00.00'E")}));

    // Eastward the same way round.
    Enter("00000n", "179000e", "00000n", "179000w");
    Calculate();
    EXPECT_EQ(Column(form->GridGCRoute, 2),
              (QStringList{U("179°00.00'E"), U("179°40.00'E"), U("179°40.00'W"), U("179°00.00'W")}));
    EXPECT_EQ(form->LTcGC->text(), U("   90.00°"));
}

// A leg ending on the meridian of 180 degrees: both lists end on the same
// text for it, however the final longitude was typed. Along the parallel of
// 40 N from 170 E to 180 is 10 degrees east in six steps of 1 40'.
TEST_F(LegCalculator, BothListsNameTheMeridianOf180Alike)
{
    const QStringList lons = {U("170°00.00'E"), U("171°40.00'E"), U("173°20.00'E"), U("175°00.00'E"),
                              U("176°40.00'E"), U("178°20.00'E"), U("180°00.00'W")};
    for (const char *fin : {"180000e", "180000w"}) {
        SCOPED_TRACE(fin);
        Enter("40000n", "170000e", "40000n", fin);
        // Whether 180 was typed E or W, the last row reads 180°00.00'W.
        Calculate();
        EXPECT_EQ(form->LTcRL->text(), U("   90.00°"));
        EXPECT_EQ(Column(form->GridRLRoute, 2), lons);
        EXPECT_EQ(Column(form->GridRLRoute, 1), QStringList(7, U("40°00.00'N")));
        EXPECT_EQ(Column(form->GridGCRoute, 2), lons);
        EXPECT_EQ(Column(form->GridGCRoute, 1).back(), U("40°00.00'N"));
    }
    // Westward onto it from 170 W: the same text.
    Enter("40000n", "170000w", "40000n", "180000e");
    Calculate();
    EXPECT_EQ(Column(form->GridRLRoute, 2).back(), U("180°00.00'W"));
    EXPECT_EQ(Column(form->GridGCRoute, 2).back(), U("180°00.00'W"));
}

TEST_F(LegCalculator, GreatCircleGridFollowsTheCircle)
{
    // 30 degrees of longitude in three steps on the circle from 40 N 70 W to
    // 50 N 40 W: every listed latitude lies on that circle.
    SetPoints(form->EdNumPointsInRoute, 2);
    // In the west-positive longitudes used here, 70 W to 40 W is three 10-degree steps: 60 W and
    // 50 W in between.
    Enter("40000n", "070000w", "50000n", "040000w");
    Calculate();
    EXPECT_EQ(Column(form->GridGCRoute, 2),
              (QStringList{U("70°00.00'W"), U("60°00.00'W"), U("50°00.00'W"), U("40°00.00'W")}));
    const QStringList lats = Column(form->GridGCRoute, 1);
    ASSERT_EQ(lats.size(), 4);
    EXPECT_EQ(lats.front(), U("40°00.00'N"));
    EXPECT_EQ(lats.back(), U("50°00.00'N"));
    for (int k = 1; k <= 2; ++k) {
        double lat = 0;
        int status = 1;
        // This computes the circle's latitude at 60 W for k = 1 and 50 W for k = 2. Status 0 means
        // it succeeded.
        GreatCircleLatAt(40, 70, 50, 40, 70 - 10 * k, lat, status);
        ASSERT_EQ(status, 0);
        // The expected text comes from the same formatting function, so rounding cannot differ
        // between the two sides.
        EXPECT_EQ(lats[k], QString::fromStdString(AngleToStrDM2(lat, "NS")));
    }
}

TEST_F(LegCalculator, FailedSailingsShowQuestionMarksAndEmptyGrids)
{
    // A good leg first fills both grids, so the test shows that a failed one empties them again.
    Enter("10000n", "020000w", "30000n", "020000w");
    Calculate();
    // A leg to the pole: the rhumb line fails and the great circle has no course.
    Enter("00000n", "000000w", "90000n", "010000w");
    Calculate();
    EXPECT_EQ(form->LTcRL->text(), "?");
    EXPECT_EQ(form->LDistRL->text(), "?");
    EXPECT_EQ(form->LTcGC->text(), "?");
    EXPECT_EQ(form->LDistGC->text(), "?");
    EXPECT_EQ(form->LDiffNM->text(), "");
    EXPECT_EQ(form->LDifPerc->text(), "");
    for (QTableWidget *g : {form->GridGCRoute, form->GridRLRoute}) {
        // Each grid is left with one row whose latitude cell is empty.
        EXPECT_EQ(g->rowCount(), 1);
        EXPECT_EQ(Column(g, 1), QStringList{QString()});
    }
}

TEST_F(LegCalculator, AddsEitherLegAsARouteToTheChart)
{
    TLogCarta view;
    std::vector<TChtObject *> changed;
    int editorShown = 0;
    // Records each route object the view reports as changed, in order.
    view.OnRouteChanged = [&](TChtObject *o) { changed.push_back(o); };
    form->Carta = &view;
    // The hook that opens the routes editor is counted instead. It runs once for each route added.
    form->ShowRoutesEditor = [&] { ++editorShown; };

    Enter("10000n", "020000w", "30000n", "020000w");
    Calculate();
    // Each add button sits on its own notebook page, so that page is made current before the
    // button is clicked.
    form->Notebook->setCurrentIndex(1);
    QTest::mouseClick(form->BAddGCRouteToDesktop, Qt::LeftButton);
    form->Notebook->setCurrentIndex(2);
    QTest::mouseClick(form->BAddRLRouteToDesktop, Qt::LeftButton);

    ASSERT_EQ(view.Routes.size(), 2u);
    auto &gc = dynamic_cast<TChtRoute &>(*view.Routes[0]);
    EXPECT_EQ(gc.Name, "Great Circle");
    EXPECT_EQ(view.Routes[1]->Name, "Rhumb Line");
    EXPECT_TRUE(gc.Visible);
    EXPECT_EQ(gc.Color, clRed);
    // 5 intermediate points plus both ends give 7 route points.
    ASSERT_EQ(gc.PointCount(), 7);
    // The points are the listed texts: 13°20.00'N, not 13 1/3 degrees.
    EXPECT_EQ(gc.Points[1].Lat, float(13 + 20.0 / 60));
    // 20.0 is 20 W, since longitude is west-positive.
    EXPECT_EQ(gc.Points[1].Lon, 20.0f);
    EXPECT_EQ(gc.Points[6].Lat, 30.0f);
    EXPECT_EQ(gc.Points[0].Name, "");
    EXPECT_TRUE(view.RoutesChanged);
    // The changed routes are reported in the order they were added: great circle, then rhumb line.
    EXPECT_EQ(changed, (std::vector<TChtObject *>{view.Routes[0].get(), view.Routes[1].get()}));
    EXPECT_EQ(editorShown, 2);
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(LegCalculator, AddingAnUncalculatedOrFailedLegIsRefused)
{
    TLogCarta view;
    form->Carta = &view;
    // The error is announced before the click that raises it. Nothing has been calculated yet, so
    // adding the rhumb line must fail.
    prompts.expect(PromptKind::Error);
    form->Notebook->setCurrentIndex(2);
    QTest::mouseClick(form->BAddRLRouteToDesktop, Qt::LeftButton);
    EXPECT_EQ(prompts.lastText(), "Rhumb Line not calculated");

    Enter("00000n", "000000w", "90000n", "010000w");
    Calculate();
    prompts.expect(PromptKind::Error);
    form->Notebook->setCurrentIndex(1);
    QTest::mouseClick(form->BAddGCRouteToDesktop, Qt::LeftButton);
    EXPECT_EQ(prompts.lastText(), "Great Circle not calculated");
    EXPECT_TRUE(view.Routes.empty());
    EXPECT_FALSE(view.RoutesChanged);
}

TEST_F(LegCalculator, ExchangingTwiceRestoresThePositions)
{
    // "23223n" is 23°22.3'N, "10050s" is 10°05.0'S and "001305e" is 001°30.5'E.
    Enter("23223n", "043523w", "10050s", "001305e");
    const double latIni = form->EdLatIni->Position(), lonIni = form->EdLonIni->Position();
    const double latFin = form->EdLatFin->Position(), lonFin = form->EdLonFin->Position();
    QTest::mouseClick(form->BExchangePositions, Qt::LeftButton);
    // Positions are compared exactly because the exchange moves values between the edits without
    // going through text.
    EXPECT_EQ(form->EdLatIni->Position(), latFin);
    EXPECT_EQ(form->EdLonIni->Position(), lonFin);
    EXPECT_EQ(form->EdLatFin->GetPositionText(), U("23°22.3'N"));
    EXPECT_EQ(form->EdLonFin->GetPositionText(), U("043°52.3'W"));
    QTest::mouseClick(form->BExchangePositions, Qt::LeftButton);
    EXPECT_EQ(form->EdLatIni->Position(), latIni);
    EXPECT_EQ(form->EdLonIni->Position(), lonIni);
    EXPECT_EQ(form->EdLatFin->Position(), latFin);
    EXPECT_EQ(form->EdLonFin->Position(), lonFin);
}

TEST_F(LegCalculator, StayOnTopAndClose)
{
    // Changing the window flags hides a window, so the form must show itself again after each
    // change.
    QTest::mouseClick(form->CBOnTop, Qt::LeftButton);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form->isVisible()); // shown again after the flag change
    QTest::mouseClick(form->CBOnTop, Qt::LeftButton);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form->isVisible());
    QTest::mouseClick(form->BClose, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(LegCalculator, InputsAreKeptUntilTheNextRun)
{
    Enter("23223n", "043523w", "10050s", "001305e");
    SetPoints(form->EdNumPointsInRoute, 12);
    // Closing with this button stores the inputs in this test's store file, read back below.
    QTest::mouseClick(form->BClose, Qt::LeftButton);

    {
        QSettings s(StoreFile(), QSettings::NativeFormat);
        // The inputs are stored in this group of the store, one subgroup per input widget.
        s.beginGroup("Software/Tambrel/Bsv32/2.2/FormRouteCalculator");
        // There are no keys directly in the group, only the input subgroups, so no window
        // placement was saved.
        EXPECT_TRUE(s.childKeys().isEmpty()); // no placement values
        EXPECT_EQ(s.childGroups(), (QStringList{"EdLatFin", "EdLatIni", "EdLonFin", "EdLonIni", "EdNumPointsInRoute"}));
        EXPECT_EQ(s.value("EdNumPointsInRoute/Value").toInt(), 12);
    }

    // The new form reads the same store file, which is still set, so it starts with the values
    // saved at close.
    form.reset();
    form = std::make_unique<TFormRouteCalculator>();
    EXPECT_EQ(form->EdNumPointsInRoute->value(), 12);
    EXPECT_EQ(form->EdLatIni->GetPositionText(), U("23°22.3'N"));
    EXPECT_EQ(form->EdLonIni->GetPositionText(), U("043°52.3'W"));
    EXPECT_EQ(form->EdLatFin->GetPositionText(), U("10°05.0'S"));
    EXPECT_EQ(form->EdLonFin->GetPositionText(), U("001°30.5'E"));
    // 001°30.5'E is east, so the value is negative: -(1 + 30.5/60), about -1.5083.
    EXPECT_NEAR(form->EdLonFin->Position(), -(1 + 30.5 / 60), 1e-12);
}

} // namespace
