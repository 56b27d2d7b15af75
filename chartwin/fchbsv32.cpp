/*
 * Builds and runs the program's chart window: a band of panels (tools, track time, location), the
 * chart view flanked by latitude and longitude scroll bars, and a status row of position
 * read-outs. The constructor lays out the frame, calls the band, editor and menu builders, and
 * only then runs FormCreate, which hooks the chart view's callbacks and resets the window's state.
 * Nearly every button, menu item, scroll bar and view callback runs its handler through
 * runCommand. The view reports a new centre through ChartChangeScale, which moves the scroll bars
 * without letting them recentre the view. The desktop and chart commands work on the view's files,
 * asking before an unsaved desktop is replaced.
 */
#include "chartwin/fchbsv32.h"

#include "astro/Trigonom.h"
#include "base/Errors.h"
#include "base/TextCodec.h"
#include "chart/Dcarta.h"
#include "chart/fchtset.h"
#include "chartwin/HelpViewer.h"
#include "chartwin/SpeedGlyphs.h"
#include "chartwin/fChartInfo.h"
#include "chartwin/fNavCalculator.h"
#include "controls/PManager.h"
#include "controls/hintlike.h"
#include "gps/fgpsxf.h"
#include "net/SockCmp.h"
#include "net/httpxfer.h"
#include "settings/BsvDirIni.h"
#include "settings/IniFiles.h"
#include "settings/kvutils.h"
#include "widgets/Command.h"
#include "widgets/ComboEdits.h"
#include "widgets/ExplBtn.h"
#include "widgets/FrameAnim.h"
#include "widgets/Prompter.h"
#include "widgets/UiUtils.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPrinter>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace bsv {

// Set by the first chart window built and cleared by that same window's destructor, so it is
// nullptr before construction and after destruction.
TFormCartaNav *FormCartaNav = nullptr;

namespace {

// The wait cursor for the length of a command, also when it throws.
struct WaitCursor {
    // Qt stacks override cursors, so each WaitCursor restores exactly the one it set, even when a
    // command nests another.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Used by the open-desktop and chart dialogs; Save Desktop As passes its own filter text.
const QString DesktopFilter = QStringLiteral("Brisavant Desktop files (*.bsv)");
const QString ChartFilter = QStringLiteral("Chart file (*.cht)");

} // namespace

// Order matters: the builders create the controls that FormCreate reads, CBShowGrid among them, so
// FormCreate runs last.
TFormCartaNav::TFormCartaNav(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormCartaNav"));
    // The program has one chart window; other windows reach it through FormCartaNav.
    if (!FormCartaNav)
        FormCartaNav = this;
    setWindowTitle(QStringLiteral("Brisavant Chart Viewer"));
    resize(589, 489);
    // Drops the program's own name, so the first element is the first user argument that showEvent
    // reads.
    CommandLineArgs = QCoreApplication::arguments().mid(1);

    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    PanelManager1 = new TPanelManager(central);
    PanelManager1->SetButtonHeight(1);
    PanelManager1->SetTabHeight(12);
    PanelManager1->TabHighLight = true;
    outer->addWidget(PanelManager1);

    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    outer->addLayout(middle, 1);
    Carta = new TLogCarta(central);
    middle->addWidget(Carta, 1);
    PanelEdRoutes = new QWidget(central);
    PanelEdRoutes->hide();
    middle->addWidget(PanelEdRoutes);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("N"), central), 0, Qt::AlignHCenter);
    ScrollLat = new QScrollBar(Qt::Vertical, central);
    // Units are tenths of a degree, so the range covers 90.0 S to 90.0 N. ChartChangeScale stores
    // minus ten times the latitude, so 45.5 N becomes -455, in the upper half of the bar.
    ScrollLat->setRange(-900, 900);
    ScrollLat->setPageStep(2);
    right->addWidget(ScrollLat, 1, Qt::AlignHCenter);
    right->addWidget(new QLabel(QStringLiteral("S"), central), 0, Qt::AlignHCenter);
    middle->addLayout(right);

    auto *status = new QHBoxLayout;
    status->setContentsMargins(2, 1, 2, 1);
    status->addWidget(new QLabel(QStringLiteral("W"), central));
    ScrollLon = new QScrollBar(Qt::Horizontal, central);
    // Also in tenths: ScrollLonChange turns -1800 at the W end into a centre of 180.0 and 1800 at
    // the E end into -180.0, so west comes out positive.
    ScrollLon->setRange(-1800, 1800);
    ScrollLon->setPageStep(2);
    ScrollLon->setMinimumWidth(120);
    status->addWidget(ScrollLon, 1);
    status->addWidget(new QLabel(QStringLiteral("E"), central));
    LLonC = new QLabel(central);
    // Wide enough for the longest longitude text plus two pixels, so the status row does not shift
    // as the read-out changes length.
    LLonC->setMinimumWidth(LLonC->fontMetrics().horizontalAdvance(QStringLiteral("179°59.99'W")) + 2);
    status->addWidget(LLonC);
    LStatusBrowser = new QLabel(central);
    status->addWidget(LStatusBrowser, 1);
    GaugeBrowser = new QProgressBar(central);
    GaugeBrowser->setRange(0, 100);
    GaugeBrowser->setMaximumWidth(80);
    GaugeBrowser->hide();
    status->addWidget(GaugeBrowser);
    LLatC = new QLabel(central);
    LLatC->setMinimumWidth(LLatC->fontMetrics().horizontalAdvance(QStringLiteral("89°59.99'N")) + 2);
    status->addWidget(LLatC);
    outer->addLayout(status);

    BuildToolBand();
    BuildTrackBand();
    BuildLocationBand();
    BuildEditorPanel();
    BuildMenus();

    // valueChanged also fires when code calls setValue, which is why ChartChangeScale raises
    // m_settingScroll before it moves either bar.
    connect(ScrollLon, &QScrollBar::valueChanged, this,
            [this](int v) { runCommand(this, [&] { ScrollLonChange(v); }); });
    connect(ScrollLat, &QScrollBar::valueChanged, this,
            [this](int v) { runCommand(this, [&] { ScrollLatChange(v); }); });
    PanelManager1->OnPanelChange = [this](TMPanel *b) { runCommand(this, [&] { PanelChange(b); }); };
    // The panel manager's events reach this window's eventFilter before the panel manager sees
    // them.
    PanelManager1->installEventFilter(this);
    CentreOnScreen(this);

    // Must follow the builders: it hooks the chart view and reads CBShowGrid's initial check.
    FormCreate();
}

TFormCartaNav::~TFormCartaNav()
{
    // The desktop question is asked when the start window closes, before
    // any window is destroyed; destruction asks nothing.
    runQuietly("TFormCartaNav::~TFormCartaNav", [&] {
        // The label draws on the chart view's image: it goes first.
        delete PointHint;
        PointHint = nullptr;
        // Stopped first, so no tick reaches the window while it is being torn down.
        if (TimerTrackTime)
            TimerTrackTime->stop();
        // The handlers are cleared before StopTransfer, so nothing the stop reports reaches this
        // window's handlers.
        if (HttpXferBsv) {
            HttpXferBsv->OnComplete = nullptr;
            HttpXferBsv->OnStatusMsg = nullptr;
            HttpXferBsv->OnProgressMsg = nullptr;
            HttpXferBsv->OnAddHeaders = nullptr;
            HttpXferBsv->StopTransfer();
        }
        if (TCPCli1)
            TCPCli1->OnConnectTimeoutCount = nullptr;
        // The view is a child widget, so it is destroyed later by the QWidget base. Its callbacks
        // capture this, which is why they are cleared here.
        if (Carta) {
            Carta->OnRedrawChart = nullptr;
            Carta->OnDrawOverlays = nullptr;
            Carta->OnChartMessage = nullptr;
            Carta->OnChangeScale = nullptr;
            Carta->OnNewDesktop = nullptr;
            Carta->OnRouteChanged = nullptr;
            Carta->OnTrackChanged = nullptr;
        }
    });
    // Another window may have registered first; only this window's own registration is removed.
    if (FormCartaNav == this)
        FormCartaNav = nullptr;
}

void TFormCartaNav::FormCreate()
{
    {
        TIniFile ini(IniFileName());
        // An empty path means none is configured, so the default charts folder is used and created
        // if needed. The error_code overload reports failure instead of throwing, and the failure
        // is ignored.
        std::string path = ini.ReadString("Cache", "Path", "");
        if (path.empty()) {
            // Downloads must not land wherever the program was started.
            path = DefaultChartsDir();
            std::error_code ec; // an unwritable folder shows when a file is saved there
            std::filesystem::create_directories(path, ec);
        }
        // KeepUnsavedDesktop appends "desktop" directly to this string, so any separator must
        // already be part of it.
        CacheDir = QString::fromStdString(AddBackslash(path));
    }
    // The view keeps its own copy; a later change to CacheDir does not reach it.
    Carta->CacheDir = CacheDir.toStdString();
    ViewCenterLon = ViewCenterLat = 0;

    Carta->OnRedrawChart = [this](TLogCarta *) { runCommand(this, [&] { ChartRedraw(); }); };
    Carta->OnDrawOverlays = [this](TLogCarta *) { runCommand(this, [&] { DrawOverlays(); }); };
    // Unlike the other callbacks, this one only sets a label's text and does not go through
    // runCommand.
    Carta->OnChartMessage = [this](TLogCarta *, const QString &s) { ChartMessage(s); };
    Carta->OnChangeScale = [this](TLogCarta *, double lat, double lon) {
        runCommand(this, [&] { ChartChangeScale(lat, lon); });
    };
    Carta->OnNewDesktop = [this](TLogCarta *) { runCommand(this, [&] { ChartNewDesktop(); }); };
    // Routes and tracks both go to ChartRouteChanged.
    Carta->OnRouteChanged = [this](TChtObject *o) { runCommand(this, [&] { ChartRouteChanged(o); }); };
    Carta->OnTrackChanged = [this](TChtObject *o) { runCommand(this, [&] { ChartRouteChanged(o); }); };
    // Uses the same scale value as CentraCarta.
    Carta->SetView(0, 0, 1.665);
    Carta->SetShowGrid(CBShowGrid->isChecked());

    // Starts with no overlay, no line of position, no fix, no selected point and cleared track
    // times. The track-time step starts at 3.
    OverlayMode = 0;
    CurrentLopValid = FixValid = false;
    DropSelectedPoint();
    TrackTimeInicial = TrackTimeFinal = TrackTimeSpan = 0;
    TrackTimeStep = 3;
    DownloadList.reset();
    DownloadChart.reset();
}

// ---- frame ----

void TFormCartaNav::BuildToolBand()
{
    MPanelTools = new TMPanel(PanelManager1);
    MPanelTools->SetTabCaption(QStringLiteral("tools"));
    MPanelTools->Floatable = false;
    auto *lay = new QHBoxLayout(MPanelTools);
    lay->setContentsMargins(2, 1, 2, 1);
    lay->setSpacing(1);
    BCarregaDT = SpeedButton(MPanelTools, "open", QStringLiteral("Open desktop"));
    BSaveDT = SpeedButton(MPanelTools, "save", QStringLiteral("Save desktop"));
    BPrintChart = SpeedButton(MPanelTools, "print", QStringLiteral("Print chart"));
    BGpsXf = SpeedButton(MPanelTools, "gps", QStringLiteral("GPS Interface"));
    BLegCalculator = SpeedButton(MPanelTools, "calc", QStringLiteral("Leg Calculator"));
    BZoom = SpeedButton(MPanelTools, "zoom", QStringLiteral("zoom (right click to zoom out)"));
    BMeasure = SpeedButton(MPanelTools, "measure", QStringLiteral("measure"));
    BRoute = SpeedButton(MPanelTools, "route", QStringLiteral("define route (right click to end route)"));
    BTrack = SpeedButton(MPanelTools, "track", QStringLiteral("define track (right click to end)"));
    BObject = SpeedButton(MPanelTools, "mark", QStringLiteral("Add marks"));
    BPointName = SpeedButton(MPanelTools, "name", QStringLiteral("point names"));
    ToolGroup = new QButtonGroup(this);
    ToolGroup->setExclusive(true);
    // Pairs each tool button with the chart tool its click selects. The exclusive group keeps
    // exactly one of them checked.
    const std::pair<QToolButton *, int> tools[] = {{BZoom, fcZoom},     {BMeasure, fcMeasure}, {BRoute, fcRoute},
                                                   {BTrack, fcTrack},   {BObject, fcObjects},  {BPointName, fcPointName}};
    for (QToolButton *b : {BCarregaDT, BSaveDT, BPrintChart, BGpsXf, BLegCalculator})
        lay->addWidget(b);
    lay->addSpacing(6);
    for (auto [b, tool] : tools) {
        b->setCheckable(true);
        ToolGroup->addButton(b);
        lay->addWidget(b);
        // Structured bindings cannot be captured by a lambda before C++20, so tool is copied into
        // an init-capture.
        connect(b, &QToolButton::clicked, this,
                [this, tool = tool] { runCommand(this, [&] { Carta->SetFerramenta(TTipoFerramentaCarta(tool)); }); });
    }
    // setChecked emits no clicked signal, so this marks the button only and does not call
    // SetFerramenta.
    BZoom->setChecked(true);
    lay->addSpacing(6);
    LCursorCarta = new QLabel(QStringLiteral("..."), MPanelTools);
    // Room for the widest read-out: a position, or a measured course and range.
    const QFontMetrics fm = LCursorCarta->fontMetrics();
    // Sized for whichever read-out is wider: a full position or a measured course and range. The
    // extra two pixels keep the text from clipping.
    LCursorCarta->setMinimumWidth(std::max(fm.horizontalAdvance(QStringLiteral("89°59.99'N 179°59.99'W")),
                                           fm.horizontalAdvance(QStringLiteral("COG=359°  Rng=10800.00 NM"))) +
                                  2);
    lay->addWidget(LCursorCarta, 1);
    // The two boxes stand one above the other: beside the buttons and the
    // read-out in one row they would need more than the window's width.
    auto *boxes = new QVBoxLayout;
    boxes->setSpacing(0);
    CBShowGrid = new QCheckBox(QStringLiteral("show grid"), MPanelTools);
    CBShowGrid->setChecked(true);
    boxes->addWidget(CBShowGrid);
    CBEdRoutesTracks = new QCheckBox(QStringLiteral("show editor"), MPanelTools);
    boxes->addWidget(CBEdRoutesTracks);
    lay->addLayout(boxes);
    MPanelTools->setGeometry(12, 0, 580, 42);

    connect(BCarregaDT, &QToolButton::clicked, this, [this] { runCommand(this, [&] { OpenDesktopClick(); }); });
    connect(BSaveDT, &QToolButton::clicked, this, [this] { runCommand(this, [&] { SaveDesktopClick(); }); });
    connect(BPrintChart, &QToolButton::clicked, this, [this] { runCommand(this, [&] { PrintChartClick(); }); });
    connect(BGpsXf, &QToolButton::clicked, this, [this] { runCommand(this, [&] { ShowGpsWindow(); }); });
    connect(BLegCalculator, &QToolButton::clicked, this, [this] { runCommand(this, [&] { LegCalculatorClick(); }); });
    connect(CBShowGrid, &QCheckBox::clicked, this, [this] { runCommand(this, [&] { ShowGridClick(); }); });
    connect(CBEdRoutesTracks, &QCheckBox::clicked, this, [this] { runCommand(this, [&] { EdRoutesTracksClick(); }); });
}

void TFormCartaNav::BuildMenus()
{
    // Wraps each menu body in runCommand, as the buttons' handlers are wrapped, and returns the
    // action so it can be kept in a member.
    auto cmd = [this](QMenu *menu, const QString &text, std::function<void()> body) {
        QAction *a = menu->addAction(text);
        connect(a, &QAction::triggered, this, [this, body] { runCommand(this, body); });
        return a;
    };
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    MIOpenDesktop = cmd(file, QStringLiteral("Open Desktop.."), [this] { OpenDesktopClick(); });
    MISaveDesktop = cmd(file, QStringLiteral("&Save Desktop"), [this] { SaveDesktopClick(); });
    MISaveDesktopAs = cmd(file, QStringLiteral("Save Desktop &As.."), [this] { SaveDesktopAsClick(); });
    file->addSeparator();
    MIOpenChart = cmd(file, QStringLiteral("&Open Chart.."), [this] { OpenChartClick(); });
    MIMergeChart = cmd(file, QStringLiteral("&Merge Chart.."), [this] { MergeChartClick(); });
    MIChartInfo = cmd(file, QStringLiteral("Chart info.."), [this] { ChartInfoClick(); });
    file->addSeparator();
    MIExit = cmd(file, QStringLiteral("E&xit"), [this] { close(); });

    QMenu *tools = menuBar()->addMenu(QStringLiteral("T&ools"));
    // Menu tools go through SetTool, which checks the matching button and then sets the chart's
    // tool directly, because setChecked does not emit clicked.
    auto toolItem = [&](const QString &text, QToolButton *b, TTipoFerramentaCarta t) {
        return cmd(tools, text, [this, b, t] { SetTool(b, t); });
    };
    MIZoom = toolItem(QStringLiteral("&Zoom"), BZoom, fcZoom);
    MIMeasure = toolItem(QStringLiteral("&Measure"), BMeasure, fcMeasure);
    MIRoutes = toolItem(QStringLiteral("&Routes"), BRoute, fcRoute);
    MITracks = toolItem(QStringLiteral("&Tracks"), BTrack, fcTrack);
    MIMarks = toolItem(QStringLiteral("Mar&ks"), BObject, fcObjects);
    MICursor = toolItem(QStringLiteral("&Cursor"), BPointName, fcPointName);
    tools->addSeparator();
    MIShowNames = cmd(tools, QStringLiteral("Show &Names"), [this] { Carta->DrawChartObjectNames(); });
    // The item flips the box, and ShowGridClick then copies the box's state back onto this item
    // and the view.
    MIShowGrid = cmd(tools, QStringLiteral("Show Grid"), [this] {
        CBShowGrid->setChecked(!CBShowGrid->isChecked());
        ShowGridClick();
    });
    MIShowGrid->setCheckable(true);
    MIShowGrid->setChecked(true);
    // The item's own toggle is replaced by the box's state in ShowGridClick.

    QMenu *routes = menuBar()->addMenu(QStringLiteral("&Routes"));
    // Shared by Routes > Edit and Tracks > Edit. EdRoutesTracksClick may throw and uncheck the box
    // again when no route or track exists.
    auto toggleEditor = [this] {
        CBEdRoutesTracks->setChecked(!CBEdRoutesTracks->isChecked());
        EdRoutesTracksClick();
    };
    MIEditRoutes = cmd(routes, QStringLiteral("&Edit"), toggleEditor);
    MIAddPointsToRoute = cmd(routes, QStringLiteral("&Add Points to Route.."), [this] { AddPointsToRouteClick(); });
    MINewRoute = cmd(routes, QStringLiteral("&New Route"), [this] {
        prompter().Information(this, QStringLiteral("Left click route points.\r\nRight click to end."));
        Carta->SetFerramenta(fcRoute);
    });
    MILegCalculator = cmd(routes, QStringLiteral("&Leg Calculator"), [this] { LegCalculatorClick(); });

    QMenu *tracks = menuBar()->addMenu(QStringLiteral("&Tracks"));
    MIEditTracks = cmd(tracks, QStringLiteral("&Edit"), toggleEditor);
    MIAddPointsToTrack = cmd(tracks, QStringLiteral("Add Points to track.."), [this] { AddPointsToTrackClick(); });
    MIGpsInterface = cmd(tracks, QStringLiteral("GPS interface..."), [this] { ShowGpsWindow(); });
    MINewTrack = cmd(tracks, QStringLiteral("&New track..."), [this] {
        prompter().Information(this, QStringLiteral("Left click track points.\r\nRight click to end."));
        Carta->SetFerramenta(fcTrack);
    });

    QMenu *marks = menuBar()->addMenu(QStringLiteral("&Marks"));
    MIAddMark = cmd(marks, QStringLiteral("Add"), [this] { SetTool(BObject, fcObjects); });
    MIDeleteMark = cmd(marks, QStringLiteral("Delete.."), [this] { DeleteMarkClick(); });

    MIColors = menuBar()->addAction(QStringLiteral("&Colors.."));
    connect(MIColors, &QAction::triggered, this, [this] { runCommand(this, [&] { Carta->EditColors(); }); });

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    MIHelpIndex = cmd(help, QStringLiteral("&Index.."), [this] { HelpIndexClick(); });
    // ShowAbout is an optional hook; with none set, the item does nothing.
    MIAbout = cmd(help, QStringLiteral("About.."), [this] {
        if (ShowAbout)
            ShowAbout();
    });
}

void TFormCartaNav::SetTool(QToolButton *Button, int Tool)
{
    Button->setChecked(true);
    Carta->SetFerramenta(TTipoFerramentaCarta(Tool));
}

void TFormCartaNav::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // Relayout runs before PlaceLamp, which positions the lamp from the location panel's new size.
    PanelManager1->Relayout();
    PlaceLamp();
    // The command-line file names a location to download; only the first
    // show fetches it, so a later hand-over from the celestial window does
    // not replace the desktop the user has open.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (CommandLineArgs.isEmpty())
        return;
    runCommand(this, [&] {
        // Only a regular file is read: a pipe or a device would hold the
        // window for good.
        const std::string path = CommandLineArgs.first().toStdString();
        std::string bytes;
        // A nonzero result is an error. Only a target that is not a regular file is reported; any
        // other failure leaves the window as it is.
        if (const int err = TryReadFileBytes(path, bytes)) {
            if (err == NotRegularFile)
                throw InOutError(NotRegularFileMessage(path), 5);
            return; // a file that cannot be opened is ignored
        }
        const std::string text = DecodeFileText(bytes);
        // If there is no newline, find returns npos and substr keeps the whole text. For example,
        // "  45N 10W\r\nmore" becomes "45N 10W" once the carriage return is trimmed.
        const QString line = QString::fromStdString(text.substr(0, text.find('\n'))).trimmed();
        if (line.isEmpty())
            return;
        // The location band is shown and laid out before the text is set and the download starts.
        MPanelLocation->show();
        PanelManager1->Relayout();
        EdLocation->setText(line);
        StartDownload();
    });
}

void TFormCartaNav::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    runCommand(this, [&] {
        // The scale is recalculated for the new size before the view redraws.
        Carta->Escala().Recalc();
        Carta->Redraw(true, true);
    });
}

void TFormCartaNav::PlaceLamp()
{
    // Right-aligns the lamp one pixel from the location panel's edge and centres it vertically.
    // For a 300x24 panel and a 16x16 lamp: x = 283, y = 4.
    if (Farol && MPanelLocation)
        Farol->move(MPanelLocation->width() - Farol->width() - 1, (MPanelLocation->height() - Farol->height()) / 2);
}

void TFormCartaNav::PanelChange(TMPanel *)
{
    // Track times apply only while their panel is visible; otherwise the view's track time is
    // reset to 0.
    if (MPanelTrackTime->isVisible())
        ReadTrackTimes();
    else
        Carta->SetTrackTime(0);
    Carta->Escala().Recalc();
    Carta->Redraw(true, true);
}

// ---- read-outs ----

void TFormCartaNav::ChartChangeScale(double aLatC, double aLonC)
{
    ViewCenterLon = aLonC;
    ViewCenterLat = aLatC;
    // A desktop may centre its view past 180 (up to a turn either way): the
    // read-out and the scroll bar show that centre's longitude in the world,
    // so the bar's steps move the view by a tenth of a degree from there.
    const double lon = LonNear(aLonC, 0);
    // Guards against the valueChanged signals from the two setValue calls. Without it they would
    // run ScrollLonChange and ScrollLatChange, which would recentre the view on the rounded
    // tenth-degree value and redraw again.
    m_settingScroll = true;
    ScrollLon->setValue(-int(std::lround(lon * 10)));
    // The vertical bar grows downwards: north is its top.
    ScrollLat->setValue(-int(std::lround(aLatC * 10)));
    m_settingScroll = false;
    LLonC->setText(QString::fromStdString(AngleToStrDM2(lon, "WE")));
    LLatC->setText(QString::fromStdString(AngleToStrDM2(aLatC, "NS")));
}

void TFormCartaNav::ScrollLonChange(int Position)
{
    if (m_settingScroll)
        return;
    // Example: position -155 gives 15.5. Only the longitude centre changes; the latitude is left
    // where it was.
    ViewCenterLon = -Position / 10.0;
    Carta->Escala().CenterLon = ViewCenterLon;
    Carta->Escala().Recalc();
    Carta->Redraw(true, true);
    LLonC->setText(QString::fromStdString(AngleToStrDM2(ViewCenterLon, "WE")));
}

void TFormCartaNav::ScrollLatChange(int Position)
{
    if (m_settingScroll)
        return;
    // Example: position -455 gives a centre of 45.5 N.
    ViewCenterLat = -Position / 10.0;
    Carta->Escala().CenterLat = ViewCenterLat;
    Carta->Escala().Recalc();
    Carta->Redraw(true, true);
    LLatC->setText(QString::fromStdString(AngleToStrDM2(ViewCenterLat, "NS")));
}

void TFormCartaNav::ChartMessage(const QString &S) { LCursorCarta->setText(S); }

void TFormCartaNav::ShowGridClick()
{
    Carta->SetShowGrid(CBShowGrid->isChecked());
    // Keeps the menu item's check matching the box, whichever of the two changed it.
    MIShowGrid->setChecked(CBShowGrid->isChecked());
    Carta->Redraw(true, false);
}

void TFormCartaNav::EdRoutesTracksClick()
{
    // With nothing to edit, the box is unchecked before the throw, so it does not stay checked
    // after runCommand shows the error.
    if (CBEdRoutesTracks->isChecked()) {
        if (!Carta->Routes.empty() || !Carta->Tracks.empty()) {
            ShowRoutesEditor();
        } else {
            CBEdRoutesTracks->setChecked(false);
            throw Error("No routes or tracks defined");
        }
    } else {
        HideRoutesEditor();
    }
}

// Recentres on the position last stored by ChartChangeScale or by a scroll bar, at the same scale
// FormCreate starts with.
void TFormCartaNav::CentraCarta() { Carta->SetView(ViewCenterLon, ViewCenterLat, 1.665); }

// ---- other windows ----

void TFormCartaNav::ShowGpsWindow()
{
    // The window may not exist; nothing happens then. Otherwise it is shown and brought to the
    // front.
    if (!GpsWindow)
        return;
    GpsWindow->show();
    GpsWindow->raise();
}

void TFormCartaNav::LegCalculatorClick()
{
    // Same pattern as the GPS window, using the calculator's global pointer.
    if (!FormRouteCalculator)
        return;
    FormRouteCalculator->show();
    FormRouteCalculator->raise();
}

void TFormCartaNav::ChartInfoClick() { ShowChartInfo(this, *Carta); }

void TFormCartaNav::HelpIndexClick() { ShowHelp(QString::fromLatin1(HelpTopics::Chart)); }

// ---- desktop and chart files ----

void TFormCartaNav::CheckDesktopChanged()
{
    if (!Carta->DesktopChanged())
        return;
    // A named desktop is saved in place. An unnamed one goes through Save As, whose dialog may be
    // cancelled, and the caller then carries on without saving.
    if (!Carta->DesktopFileName.empty()) {
        if (prompter().Question(this, QStringLiteral("Desktop ") + QString::fromStdString(Carta->DesktopFileName) +
                                          QStringLiteral(" changed. Save?")))
            SaveDesktopClick();
    } else if (prompter().Question(this, QStringLiteral("Desktop changed. Save?"))) {
        SaveDesktopAsClick();
    }
}

void TFormCartaNav::OpenDesktopClick()
{
    // The file is chosen first, so cancelling the dialog leaves the current desktop untouched and
    // asks nothing.
    auto name = prompter().OpenFileName(this, QStringLiteral("Open Desktop"), CacheDir, DesktopFilter);
    if (!name)
        return;
    WaitCursor wait;
    CheckDesktopChanged();
    Carta->OpenDesktop(name->toStdString());
}

void TFormCartaNav::SaveDesktopClick()
{
    if (!Carta->DesktopFileName.empty())
        Carta->SaveDesktop(Carta->DesktopFileName);
    else
        SaveDesktopAsClick();
}

std::string TFormCartaNav::KeepUnsavedDesktop()
{
    // Returns an empty name when there is nothing to keep. Otherwise it returns the path it saved
    // to.
    if (!Carta->DesktopChanged())
        return {};
    // Beside its own file, so the references to its chart stay good; one
    // never saved goes where the desktop dialogs start.
    const std::string folder = CacheDir.isEmpty() ? StartupDir() : CacheDir.toStdString();
    std::string stem = Carta->DesktopFileName.empty() ? folder + "desktop" : Carta->DesktopFileName;
    // The comparison ignores case, and resize drops the four characters of ".bsv": "Trip.BSV"
    // becomes "Trip".
    if (QFileInfo(QString::fromStdString(stem)).suffix().compare(QStringLiteral("bsv"), Qt::CaseInsensitive) == 0)
        stem.resize(stem.size() - 4);
    // Tries stem.unsaved.bsv, then stem.unsaved2.bsv, and so on up to stem.unsaved1000.bsv.
    // symlink_status makes a dangling link count as taken, and a path that cannot be checked has
    // type none, so it is skipped as well.
    for (int n = 1; n <= 1000; ++n) {
        const std::string name = stem + ".unsaved" + (n > 1 ? std::to_string(n) : std::string()) + ".bsv";
        std::error_code ec;
        if (std::filesystem::symlink_status(name, ec).type() != std::filesystem::file_type::not_found)
            continue;
        Carta->SaveDesktop(name);
        return name;
    }
    // Reached only when all 1000 names are taken or cannot be checked.
    throw InOutError("No free name for the changed desktop beside " + stem + ".bsv");
}

void TFormCartaNav::SaveDesktopAsClick()
{
    const QString start = Carta->DesktopFileName.empty() ? CacheDir : QString::fromStdString(Carta->DesktopFileName);
    auto name = prompter().SaveFileName(this, QStringLiteral("Save Desktop As"), start,
                                        QStringLiteral("Brisavant Desktop File (*.bsv)"), false);
    // A cancelled dialog and an empty name both end the command without saving.
    if (!name || name->isEmpty())
        return;
    QString file = *name;
    // The extension is added only when there is none, so "trip" becomes "trip.bsv" while
    // "trip.txt" is kept as typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".bsv");
    // Overwriting is confirmed here; declining ends the command without saving.
    if (QFileInfo::exists(file) &&
        !prompter().Question(this, QStringLiteral("File ") + file + QStringLiteral(" already exists. Overwrite? ")))
        return;
    Carta->SaveDesktop(file.toStdString());
}

void TFormCartaNav::OpenChartClick()
{
    auto name = prompter().OpenFileName(this, QStringLiteral("Open Chart"), CacheDir, ChartFilter);
    if (!name)
        return;
    WaitCursor wait;
    // Opens the chart through OpenChart; Merge Chart calls AddChart instead. Both run under the
    // wait cursor.
    Carta->OpenChart(name->toStdString());
}

void TFormCartaNav::MergeChartClick()
{
    auto name = prompter().OpenFileName(this, QStringLiteral("Merge Chart"), CacheDir, ChartFilter);
    if (!name)
        return;
    WaitCursor wait;
    Carta->AddChart(name->toStdString());
}

void TFormCartaNav::PrintChartClick()
{
    QPrinter printer;
    // Printing happens only if the print dialog is accepted.
    if (!prompter().PrintDialog(this, printer))
        return;
    Carta->Print(printer);
}

} // namespace bsv
