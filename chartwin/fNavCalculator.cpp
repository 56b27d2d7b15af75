/*
 * Computes a leg between two positions: rhumb-line and great-circle course and distance, the
 * difference between the two distances, and a table of points along each line. Either table can be
 * added to the current desktop as a new red route. BCalculateClick drives the work: it reads the
 * four position edits, calls RhumbLine and GreatCircle, and on success fills the grids through
 * ListRhumbLinePoints and ListGreatCirclePoints. On failure it shows "?" and cuts the grid back to
 * one empty row, which AddRouteToDesktop takes as "not calculated". The settings object keeps the
 * point count and the four positions; its paths are added before Loaded() and FormDestroying()
 * runs in the destructor.
 */
#include "chartwin/fNavCalculator.h"
#include "astro/Trigonom.h"
#include "base/Errors.h"
#include "base/NumText.h"
#include "chart/Dcarta.h"
#include "controls/NavEdit.h"
#include "settings/PSetting.h"
#include "widgets/Command.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace bsv {

TFormRouteCalculator *FormRouteCalculator = nullptr;

namespace {

QString Q(const std::string &s) { return QString::fromStdString(s); }

TKvPositionEdit *MakePositionEdit(QWidget *parent, const char *name, TPositionType type, const char *hint)
{
    auto *e = new TKvPositionEdit(parent);
    e->setObjectName(name);
    e->SetPositionType(type);
    // Latitude edits show 2 degree digits and longitude edits show 3, matching the 90 and 180
    // degree ranges.
    e->SetDegreeDigits(type == TPositionType::ptNS ? 2 : 3);
    e->SetMinFracDigits(1);
    e->setToolTip(QString::fromUtf8(hint));
    // The edit places its fields itself and has no size hint of its own.
    const QRect fields = e->childrenRect();
    // The edit is sized to its fields with the same margin mirrored on both sides: fields at left
    // 3, top 2, right 120 and bottom 20 give 124 x 23.
    e->setFixedSize(fields.right() + 1 + fields.left(), fields.bottom() + 1 + fields.top());
    return e;
}

QLabel *MakeValueLabel(QWidget *parent, const char *name, const char *text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    // Wide enough for the longest value expected, so the labels do not change width as results
    // change.
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance("0000000.00 NM"));
    return l;
}

QTableWidget *MakePointGrid(QWidget *parent, const char *name)
{
    auto *g = new QTableWidget(1, 3, parent);
    g->setObjectName(name);
    g->setHorizontalHeaderLabels({"#", "Lat", "Lon"});
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The designed widths fit an 8-point font; with a larger one the texts must not be cut.
    const QFontMetrics fm(g->font());
    // The same padding rule as the route editor's table: each column takes the larger of its
    // designed width and its sample text plus two spaces and 6 pixels.
    const int pad = 2 * fm.horizontalAdvance(' ') + 6;
    g->setColumnWidth(0, std::max(26, fm.horizontalAdvance("000") + pad));
    g->setColumnWidth(1, std::max(64, fm.horizontalAdvance(QString::fromUtf8("00°00.00'N")) + pad));
    g->setColumnWidth(2, std::max(68, fm.horizontalAdvance(QString::fromUtf8("000°00.00'W")) + pad));
    // The Lon column takes up any width left over.
    g->horizontalHeader()->setStretchLastSection(true);
    // Eight old rows: the title row and seven points.
    g->setMinimumHeight(g->horizontalHeader()->sizeHint().height() + 7 * g->verticalHeader()->defaultSectionSize() +
                        2 * g->frameWidth());
    return g;
}

// The grid of a failed or missing computation: one empty row.
void ClearGrid(QTableWidget *g)
{
    // clearContents keeps the rows and setRowCount(1) drops all but the first. A single row is how
    // AddRouteToDesktop recognises a grid with no result.
    g->clearContents();
    g->setRowCount(1);
}

} // namespace

TFormRouteCalculator::TFormRouteCalculator(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("FormRouteCalculator");
    setWindowTitle("Leg Calculator");

    EdLatIni = MakePositionEdit(this, "EdLatIni", TPositionType::ptNS, "Initial latitude (ex: 23°22.3 N)");
    EdLonIni = MakePositionEdit(this, "EdLonIni", TPositionType::ptWE, "Initial longitude (ex: 43°52.3 W)");
    EdLatFin = MakePositionEdit(this, "EdLatFin", TPositionType::ptNS, "Final latitude (ex: 23°22.3 N)");
    EdLonFin = MakePositionEdit(this, "EdLonFin", TPositionType::ptWE, "Final longitude (ex: 43°52.3 W)");

    BExchangePositions = new QPushButton(QString::fromUtf8("\u21C5"), this);
    BExchangePositions->setObjectName("BExchangePositions");
    BExchangePositions->setToolTip("Exchage positions");
    BCalculate = new QPushButton("&Calculate", this);
    BCalculate->setObjectName("BCalculate");
    EdNumPointsInRoute = new QSpinBox(this);
    EdNumPointsInRoute->setObjectName("EdNumPointsInRoute");
    // 1 to 100 intermediate points; each table gets two more rows for the start and the end.
    EdNumPointsInRoute->setRange(1, 100);
    EdNumPointsInRoute->setValue(5);
    BClose = new QPushButton("C&lose", this); // Alt+C is "&Calculate"
    BClose->setObjectName("BClose");
    CBOnTop = new QCheckBox("Stay on &top", this);
    CBOnTop->setObjectName("CBOnTop");
    // Checked to match the stay-on-top flag the window is created with.
    CBOnTop->setChecked(true);

    auto *positions = new QGridLayout;
    positions->addWidget(new QLabel("Initial position:", this), 0, 0);
    positions->addWidget(EdLatIni, 0, 1);
    positions->addWidget(EdLonIni, 0, 2);
    positions->addWidget(BExchangePositions, 0, 3, 2, 1);
    positions->addWidget(new QLabel("Final position:", this), 1, 0);
    positions->addWidget(EdLatFin, 1, 1);
    positions->addWidget(EdLonFin, 1, 2);
    auto *pointsRow = new QHBoxLayout;
    pointsRow->addWidget(new QLabel("Intermediate points in route:", this));
    pointsRow->addWidget(EdNumPointsInRoute);
    pointsRow->addStretch();
    pointsRow->addWidget(BCalculate);

    // Page "General".
    auto *general = new QWidget;
    LTcRL = MakeValueLabel(general, "LTcRL", "0.00");
    LDistRL = MakeValueLabel(general, "LDistRL", "0.00");
    LTcGC = MakeValueLabel(general, "LTcGC", "0.00");
    LDistGC = MakeValueLabel(general, "LDistGC", "0.00");
    LDiffNM = MakeValueLabel(general, "LDiffNM", "0");
    LDifPerc = MakeValueLabel(general, "LDifPerc", "0");
    auto *rl = new QGroupBox("Rhumb line", general);
    auto *rlL = new QGridLayout(rl);
    rlL->addWidget(new QLabel("true course:", rl), 0, 0);
    rlL->addWidget(LTcRL, 0, 1);
    rlL->addWidget(new QLabel("distance:", rl), 1, 0);
    rlL->addWidget(LDistRL, 1, 1);
    auto *gc = new QGroupBox("Great circle", general);
    auto *gcL = new QGridLayout(gc);
    gcL->addWidget(new QLabel("initial course:", gc), 0, 0);
    gcL->addWidget(LTcGC, 0, 1);
    gcL->addWidget(new QLabel("distance:", gc), 1, 0);
    gcL->addWidget(LDistGC, 1, 1);
    auto *diff = new QGroupBox("Difference", general);
    auto *diffL = new QVBoxLayout(diff);
    diffL->addWidget(LDiffNM);
    diffL->addWidget(LDifPerc);
    auto *generalL = new QVBoxLayout(general);
    generalL->addWidget(rl);
    generalL->addWidget(gc);
    generalL->addWidget(diff);
    generalL->addStretch();

    // The grid and button are handed back through references, so the member pointers are set
    // before the connects below use them.
    auto makeRoutePage = [this](const char *gridName, const char *buttonName, const char *caption,
                                const char *hint, QTableWidget *&grid, QPushButton *&button) {
        auto *page = new QWidget;
        grid = MakePointGrid(page, gridName);
        button = new QPushButton(caption, page);
        button->setObjectName(buttonName);
        button->setToolTip(hint);
        auto *l = new QVBoxLayout(page);
        l->addWidget(grid);
        l->addWidget(button, 0, Qt::AlignLeft);
        return page;
    };
    Notebook = new QTabWidget(this);
    Notebook->setObjectName("Notebook");
    Notebook->addTab(general, "General");
    Notebook->addTab(makeRoutePage("GridGCRoute", "BAddGCRouteToDesktop", " &Add GC route",
                                   "Add GC route to current desktop", GridGCRoute, BAddGCRouteToDesktop),
                     "GC Route");
    Notebook->addTab(makeRoutePage("GridRLRoute", "BAddRLRouteToDesktop", " &Add RL route",
                                   "Add RL route to current desktop", GridRLRoute, BAddRLRouteToDesktop),
                     "RL Route");

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(CBOnTop);
    bottom->addStretch();
    bottom->addWidget(BClose);
    auto *main = new QVBoxLayout(this);
    main->addLayout(positions);
    main->addLayout(pointsRow);
    main->addWidget(Notebook);
    main->addLayout(bottom);
    main->setSizeConstraint(QLayout::SetFixedSize); // single border: not resizable

    // Each handler runs through runCommand, including the ones that can throw Error in
    // AddRouteToDesktop.
    connect(BCalculate, &QPushButton::clicked, this, [this] { runCommand(this, [this] { BCalculateClick(); }); });
    connect(BAddRLRouteToDesktop, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { BAddRLRouteToDesktopClick(); }); });
    connect(BAddGCRouteToDesktop, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { BAddGCRouteToDesktopClick(); }); });
    connect(CBOnTop, &QCheckBox::clicked, this, [this] { runCommand(this, [this] { CBOnTopClick(); }); });
    connect(BClose, &QPushButton::clicked, this, [this] { runCommand(this, [this] { BCloseClick(); }); });
    connect(BExchangePositions, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { BExchangePositionsClick(); }); });

    // The five property paths added below name the values the settings object keeps. They must be
    // added before Loaded() is called at the end of the constructor.
    PFormSettings1 = new TPFormSettings(this);
    PFormSettings1->setObjectName("PFormSettings1");
    PFormSettings1->SetCompanyName("Tambrel");
    PFormSettings1->SetSoftwareName("Bsv32");
    PFormSettings1->SetSoftwareVersion("2.2");
    PFormSettings1->SetRegistryRootKey(prkCurrentUser);
    PFormSettings1->SaveLocation = pslRegistry;
    PFormSettings1->FormSaveOpt = 0;
    PFormSettings1->SetMRULength(0);
    PFormSettings1->ScreenCenter = true;
    for (const char *path : {"EdNumPointsInRoute.Value", "EdLatFin.Position", "EdLatIni.Position",
                             "EdLonFin.Position", "EdLonIni.Position"})
        PFormSettings1->AddSetting(path);

    // FormCreate clears both grids to one empty row and shows the General page. Loaded comes last,
    // once every widget named in the paths exists.
    FormCreate();
    PFormSettings1->Loaded();
}

TFormRouteCalculator::~TFormRouteCalculator()
{
    // Runs in the destructor body, while the child widgets named in the paths still exist; QWidget
    // deletes its children only later.
    PFormSettings1->FormDestroying();
    if (FormRouteCalculator == this)
        FormRouteCalculator = nullptr;
}

void TFormRouteCalculator::FormCreate()
{
    ClearGrid(GridGCRoute);
    ClearGrid(GridRLRoute);
    Notebook->setCurrentIndex(0);
}

void TFormRouteCalculator::SetGridPoint(QTableWidget *Grid, int Row, const QString &Lat, const QString &Lon)
{
    Grid->setItem(Row, 0, new QTableWidgetItem(QString::number(Row + 1)));
    Grid->setItem(Row, 1, new QTableWidgetItem(Lat));
    Grid->setItem(Row, 2, new QTableWidgetItem(Lon));
}

void TFormRouteCalculator::BCalculateClick()
{
    const double LatIni = EdLatIni->Position(), LonIni = EdLonIni->Position();
    const double LatFin = EdLatFin->Position(), LonFin = EdLonFin->Position();

    double rlCourse = 0, rlDist = 0, gcCourse = 0, gcDist = 0;
    int rlStatus = 0, gcStatus = 0;
    // A status of 0 means success; any other value makes both the labels and the grid for that
    // line show no result.
    RhumbLine(LatIni, LonIni, LatFin, LonFin, rlCourse, rlDist, rlStatus);
    if (rlStatus != 0) {
        LTcRL->setText("?");
        LDistRL->setText("?");
        ClearGrid(GridRLRoute);
    } else {
        // Two decimals in a field of 8, followed by the unit.
        LTcRL->setText(Q(FormatFixed(rlCourse, 2, 8)) + QString::fromUtf8("°"));
        LDistRL->setText(Q(FormatFixed(rlDist, 2, 8)) + " NM");
        ListRhumbLinePoints(rlCourse, rlDist);
    }

    GreatCircle(LatIni, LonIni, LatFin, LonFin, gcCourse, gcDist, gcStatus);
    if (gcStatus != 0) {
        LTcGC->setText("?");
        LDistGC->setText("?");
        ClearGrid(GridGCRoute);
    } else {
        LTcGC->setText(Q(FormatFixed(gcCourse, 2, 8)) + QString::fromUtf8("°"));
        LDistGC->setText(Q(FormatFixed(gcDist, 2, 8)) + " NM");
        ListGreatCirclePoints();
    }

    // The difference needs both distances, so either failure blanks it.
    if (rlStatus != 0 || gcStatus != 0) {
        LDiffNM->clear();
        LDifPerc->clear();
        return;
    }
    // Rhumb line minus great circle: 100.40 and 100.00 NM give 0.40 NM and 0.40 %.
    const double diff = rlDist - gcDist;
    LDiffNM->setText(Q(FormatFixed(diff, 2, 8)) + " NM");
    // Identical positions: there is no percentage of a zero distance (the
    // sailings leave a few millionths of a mile there, shown as 0.00).
    if (gcDist < 0.005)
        LDifPerc->clear();
    else
        LDifPerc->setText(Q(FormatFixed(diff / gcDist * 100, 2, 8)) + " %");
}

void TFormRouteCalculator::ListRhumbLinePoints(double Course, double Distance)
{
    const double LatIni = EdLatIni->Position(), LonIni = EdLonIni->Position();
    const int n = EdNumPointsInRoute->value();
    // n intermediate points split the leg into n + 1 equal parts: n = 5 and 120 NM give steps of
    // 20 NM.
    const double step = Distance / (n + 1);
    double travelled = 0, lat = LatIni, lon = LonIni;
    int status = 0;
    GridRLRoute->clearContents();
    GridRLRoute->setRowCount(n + 2);
    // Row k shows the position k steps along, so rows 0 to n + 1 run from the start to the full
    // distance. Each position is worked out afresh from the start point rather than from the
    // previous one.
    for (int k = 0; k < n + 2; ++k) {
        if (status == 0)
            SetGridPoint(GridRLRoute, k, Q(AngleToStrDM2(lat, "NS")), Q(AngleToStrDM2(lon, "WE")));
        else
            SetGridPoint(GridRLRoute, k, {}, {});
        travelled += step;
        // Once a step fails, all later rows get empty cells and no further steps are computed.
        if (status == 0)
            RhumbLineDest(LatIni, LonIni, travelled, Course, lat, lon, status);
    }
}

void TFormRouteCalculator::ListGreatCirclePoints()
{
    const double LatIni = EdLatIni->Position(), LonIni = EdLonIni->Position();
    const double LatFin = EdLatFin->Position(), LonFin = EdLonFin->Position();
    const int n = EdNumPointsInRoute->value();
    // The shorter way round (longitudes west-positive); exactly 180 degrees
    // goes east.
    const double dLon = -LonDifference(LonIni, LonFin);
    // The steps are equal in longitude, not in distance; the latitude at each step comes from the
    // great circle. Points 40 degrees apart with n = 3 give 10-degree steps over rows 0 to 4.
    const double lonStep = dLon / (n + 1), latStep = (LatFin - LatIni) / (n + 1);
    double lat = LatIni, lon = LonIni;
    int status = 0;
    GridGCRoute->clearContents();
    GridGCRoute->setRowCount(n + 2);
    for (int k = 0; k < n + 2; ++k) {
        if (status == 0)
            SetGridPoint(GridGCRoute, k, Q(AngleToStrDM2(lat, "NS")), Q(AngleToStrDM2(lon, "WE")));
        else
            SetGridPoint(GridGCRoute, k, {}, {});
        if (status != 0)
            continue;
        // A zero longitude step means both positions lie on one meridian, which is itself the
        // great circle, so the latitude is stepped evenly instead.
        if (lonStep != 0) {
            // Wrapped so a leg crossing the 180th meridian keeps valid longitudes.
            lon = WrapLongitude(lon + lonStep);
            // A failed look-up sets status, so the rows after it stay empty.
            GreatCircleLatAt(LatIni, LonIni, LatFin, LonFin, lon, lat, status);
        } else {
            lat += latStep; // a leg along a meridian
        }
    }
}

void TFormRouteCalculator::AddRouteToDesktop(const std::string &Name, QTableWidget *Grid)
{
    // An uncalculated or failed grid holds a single row.
    if (Grid->rowCount() <= 1)
        throw Error(Name + " not calculated");
    // The checks throw before anything is built, so a refused add leaves the desktop unchanged.
    if (!Carta)
        throw Error("No chart to add the " + Name + " route to");
    auto route = std::make_unique<TChtRoute>();
    route->Name = Name;
    route->Visible = true;
    route->Color = clRed;
    // The points are the positions as displayed (0.01 minute).
    for (int r = 0; r < Grid->rowCount(); ++r) {
        auto text = [&](int c) { return Grid->item(r, c) ? Grid->item(r, c)->text().toStdString() : std::string(); };
        // Each row's displayed text is parsed back into an angle.
        const double lat = StrToAngle(text(1));
        const double lon = StrToAngle(text(2));
        route->AddPoint("", lat, lon, 0);
    }
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards; the
    // route itself stays owned by Carta->Routes.
    TChtRoute *added = route.get();
    Carta->Routes.push_back(std::move(route));
    // The desktop now differs from its file: it must be offered for saving.
    Carta->RoutesChanged = true;
    if (Carta->OnRouteChanged)
        Carta->OnRouteChanged(added);
    // With a routes-editor callback the editor is shown; without one, the chart is only redrawn.
    if (ShowRoutesEditor)
        ShowRoutesEditor();
    else
        Carta->Invalidate();
}

void TFormRouteCalculator::BAddRLRouteToDesktopClick() { AddRouteToDesktop("Rhumb Line", GridRLRoute); }

void TFormRouteCalculator::BAddGCRouteToDesktopClick() { AddRouteToDesktop("Great Circle", GridGCRoute); }

void TFormRouteCalculator::CBOnTopClick()
{
    // Read before the flag change, which hides the window.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, CBOnTop->isChecked());
    if (shown)
        show(); // changing the flags hid the window
}

void TFormRouteCalculator::BCloseClick() { close(); }

void TFormRouteCalculator::BExchangePositionsClick()
{
    // The start is kept before it is overwritten, so that the swap loses nothing.
    const double lat = EdLatIni->Position(), lon = EdLonIni->Position();
    EdLatIni->SetPosition(EdLatFin->Position());
    EdLonIni->SetPosition(EdLonFin->Position());
    EdLatFin->SetPosition(lat);
    EdLonFin->SetPosition(lon);
}

} // namespace bsv
