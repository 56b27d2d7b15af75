/*
 * A floating window that drives a TGpsInterface for the chart view (TLogCarta) and builds the
 * position panel and the settings panel, which starts hidden. Control signals reach their handlers
 * through Command, which drops a change raised while another handler runs. Each new position from
 * the interpreter updates the labels, the indicator and the chart's vessel marker, and a valid one
 * is kept in LastFix. SaveToTrack appends LastFix to the chart's GPS track when Save is pressed,
 * when a new track is created, or each time the time agent fires. Port settings are read from the
 * INI section at creation and written back when the window is destroyed.
 */
#include "gps/fgpsxf.h"
#include "astro/Trigonom.h"
#include "base/Color.h"
#include "base/Errors.h"
#include "base/FormatSettings.h"
#include "base/NumText.h"
#include "chart/Dcarta.h"
#include "chart/fSelRout.h"
#include "controls/tmagentn.h"
#include "settings/IniFiles.h"
#include "widgets/Command.h"
#include "widgets/FrameAnim.h"
#include "widgets/Prompter.h"
#include "widgets/UiUtils.h"
#include "widgets/QtColor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <memory>

namespace bsv {

// The destructor clears this pointer only when it points at the window being destroyed.
TFormGPSInterface *FormGPSInterface = nullptr;

namespace {

// The window is always this wide; UpdateClientHeight sets it with the height of the shown panels.
constexpr int ClientWidth = 318;
// Fixed height of the position panel; UpdateClientHeight reads it back through maximumHeight.
constexpr int PositionPanelHeight = 92;
// Lower bound for the settings panel's height; the panel's size hint wins when it is larger.
constexpr int SettingsPanelHeight = 173;
// Indices into the two-frame indicator strip: FrameValid is shown over a valid fix, FrameNoFix
// otherwise.
constexpr int FrameValid = 0;
constexpr int FrameNoFix = 1;
// Shown in both angle labels while there is no fix; ShowNoFix reads it as UTF-8.
const char *const NoFixAngle = "---\xC2\xB0--.-";

// A pixelSize of 0 or less keeps the default size, so only the bold weight changes.
QFont ArialBold(int pixelSize = 0)
{
    QFont f("Arial");
    f.setBold(true);
    if (pixelSize > 0)
        f.setPixelSize(pixelSize);
    return f;
}

// QLabel draws its text in the palette's WindowText role, so that role alone is recoloured.
void SetTextColor(QLabel *l, TColor c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, ToQColor(c));
    l->setPalette(p);
}

// An empty hint sets no tool tip.
QLabel *NewLabel(QWidget *parent, const char *name, const QString &text, const QString &hint = {})
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    if (!hint.isEmpty())
        l->setToolTip(hint);
    return l;
}

// Returns the widget it was given, so creating, naming and hinting a control fit in one
// expression.
template <class T> T *Named(T *w, const char *name, const QString &hint = {})
{
    w->setObjectName(name);
    if (!hint.isEmpty())
        w->setToolTip(hint);
    return w;
}

std::string PortFailure(int number)
{
    return "Error openning Com port " + std::to_string(number) + "\r\nPort may be in use or does not exist";
}

} // namespace

TFormGPSInterface::TFormGPSInterface(TLogCarta *carta, QWidget *parent)
    : QWidget(parent, Qt::Window), m_carta(carta)
{
    setObjectName("FormGPSInterface");
    setWindowTitle("GPS Interface");
    // Single border, system menu and minimise only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);

    // The interpreter is a child of the window, but the destructor deletes it explicitly after
    // clearing both callbacks.
    GpsInterface1 = new TGpsInterface(this);
    GpsInterface1->setObjectName("GpsInterface1");
    // RMC only, matching the RMC radio button, which BuildSettingsPanel checks by default.
    GpsInterface1->AcceptedMessages = NmeaSet(nmRMC);
    GpsInterface1->Beep = true;
    GpsInterface1->OnNewPosition = [this](QObject *) { GpsInterface1NewPosition(); };
    GpsInterface1->OnPortError = [this](QObject *, int code) { PortError(code); };

    // Intervals are measured on the UTC clock, so a change of daylight
    // saving time neither skips nor doubles an hour of saving.
    TimeAgentGPSPos = new TNewTimeAgent(this, &NowUTC);
    TimeAgentGPSPos->setObjectName("TimeAgentGPSPos");
    TimeAgentGPSPos->SetTimerResolution(500);
    TimeAgentGPSPos->SetActionType(TActionType::atFIREEVENT);
    TimeAgentGPSPos->SetActionSchedule(TActionSchedule::asFIREINTERVAL);
    // Zero is also the value UpdateAutoSave writes while auto save is unchecked.
    TimeAgentGPSPos->SetFireInterval(0);
    // The agent's event goes straight to runCommand, not through Command, so an interval save is
    // not dropped while a control handler is running.
    connect(TimeAgentGPSPos, &TNewTimeAgent::OnFireEvent, this,
            [this] { runCommand(this, [this] { SaveToTrack(); }); });

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    // Both panels must exist before ConnectControls and ReadIni, which use their controls.
    BuildPositionPanel();
    BuildSettingsPanel();
    top->addWidget(PanelGPSPosition);
    top->addWidget(PanelGPSSettings);
    top->addStretch(1);
    // Hidden before UpdateClientHeight, so the window starts at the position panel's height alone.
    PanelGPSSettings->hide();

    // Connected before ReadIni so the values read from the file act through the handlers: a stored
    // ComOpen of true opens the port.
    ConnectControls();
    ReadIni();
    {
        // The list shows the first style; the marker's own kind is left alone.
        const QSignalBlocker block(ComboGPSPosPlotStyle);
        ComboGPSPosPlotStyle->setCurrentIndex(0);
    }
    UpdateClientHeight();
    CentreOnScreen(this);
}

TFormGPSInterface::~TFormGPSInterface()
{
    // A failure to write the settings must not escape the destructor, so it runs quietly.
    runQuietly("GPS window settings", [this] { WriteIni(); });
    // The port closes here, after the keys are written; nothing it reports
    // may reach the half-destroyed window.
    GpsInterface1->OnNewPosition = nullptr;
    GpsInterface1->OnPortError = nullptr;
    delete GpsInterface1;
    GpsInterface1 = nullptr;
    if (FormGPSInterface == this)
        FormGPSInterface = nullptr;
}

// ---- building ----

void TFormGPSInterface::BuildPositionPanel()
{
    // Its height is fixed so UpdateClientHeight can add up the panels' maximum heights.
    PanelGPSPosition = Named(new QFrame(this), "PanelGPSPosition");
    PanelGPSPosition->setFrameShape(QFrame::StyledPanel);
    PanelGPSPosition->setFixedHeight(PositionPanelHeight);

    PanelTelaGPS = Named(new QFrame(PanelGPSPosition), "PanelTelaGPS");
    PanelTelaGPS->setFrameShape(QFrame::Panel);
    PanelTelaGPS->setFrameShadow(QFrame::Sunken);
    LPosTime = NewLabel(PanelTelaGPS, "LPosTime", "00:00:00", "GPS date/time");
    LPosTime->setFont(ArialBold(16));
    SetTextColor(LPosTime, clMaroon);
    LPosLat = NewLabel(PanelTelaGPS, "LPosLat", QString(), "Latitude");
    LPosLon = NewLabel(PanelTelaGPS, "LPosLon", QString(), "Longitude");
    for (QLabel *l : {LPosLat, LPosLon}) {
        l->setFont(ArialBold(14));
        SetTextColor(l, clNavy);
    }
    LPosStatus = NewLabel(PanelTelaGPS, "LPosStatus", "invalid", "GPS position status");
    LPosStatus->setAlignment(Qt::AlignCenter);
    LPosStatus->setFont(ArialBold());
    SetTextColor(LPosStatus, clMaroon);
    IndicadorGPSAtivo = Named(new TAnimated(PanelTelaGPS), "IndicadorGPSAtivo");
    // The strip holds both frames side by side, so the control is half its width.
    const QImage strip = TAnimated::GpsIndicatorStrip();
    IndicadorGPSAtivo->SetBitMap(strip);
    IndicadorGPSAtivo->SetFrameCount(2);
    IndicadorGPSAtivo->SetTransparentColor(clOlive); // the strip's key colour
    IndicadorGPSAtivo->setFixedSize(strip.width() / 2, strip.height()); // one frame
    IndicadorGPSAtivo->SetFrame(FrameNoFix);
    // Not playing: the frame shown changes only through SetFrame.
    IndicadorGPSAtivo->SetPlay(false);
    LTicksReceived = NewLabel(PanelTelaGPS, "LTicksReceived", "0", "Number of positions received from GPS");
    LTicksReceived->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Rows 0 to 2 give time, latitude and longitude the full width; row 3 holds indicator, status
    // and tick count, with the status column taking the spare width.
    auto *screen = new QGridLayout(PanelTelaGPS);
    screen->setContentsMargins(2, 1, 2, 1);
    screen->setVerticalSpacing(0);
    screen->addWidget(LPosTime, 0, 0, 1, 3);
    screen->addWidget(LPosLat, 1, 0, 1, 3);
    screen->addWidget(LPosLon, 2, 0, 1, 3);
    screen->addWidget(IndicadorGPSAtivo, 3, 0);
    screen->addWidget(LPosStatus, 3, 1);
    screen->addWidget(LTicksReceived, 3, 2);
    screen->setColumnStretch(1, 1);

    BSaveLastPosition = Named(new QPushButton("&Save position!", PanelGPSPosition), "BSaveLastPosition",
                              "Save current position to GPS track");
    BBeginNewTrack = Named(new QPushButton("&New track..", PanelGPSPosition), "BBeginNewTrack",
                           "Create new GPS track beginning with current time/position");
    BClose = Named(new QPushButton("&Close", PanelGPSPosition), "BClose");
    BCenterGPS = Named(new QToolButton(PanelGPSPosition), "BCenterGPS", "Center chart in GPS position");
    BCenterGPS->setText("&Goto GPS");
    BGPSSettings = Named(new QToolButton(PanelGPSPosition), "BGPSSettings", "Open/close GPS interface settings page");
    BGPSSettings->setText("Se&ttings"); // Alt+S is "&Save position!"
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    for (QToolButton *b : {BCenterGPS, BGPSSettings}) {
        b->setAutoRaise(true); // flat
        b->setFont(small);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    for (QPushButton *b : {BSaveLastPosition, BBeginNewTrack, BClose}) {
        b->setFixedHeight(20);
        b->setAutoDefault(false);
        b->setFont(small);
    }

    auto *flat = new QHBoxLayout;
    flat->setSpacing(0);
    flat->addWidget(BCenterGPS);
    flat->addWidget(BGPSSettings);
    // The fix's date and time in the large font need most of the width.
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(1);
    // The button column keeps its own size, so PanelTelaGPS, added with stretch 1, gets the rest
    // of the row.
    buttons->setSizeConstraint(QLayout::SetFixedSize);
    buttons->addWidget(BSaveLastPosition);
    buttons->addWidget(BBeginNewTrack);
    buttons->addLayout(flat);
    buttons->addWidget(BClose);

    auto *row = new QHBoxLayout(PanelGPSPosition);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    row->addWidget(PanelTelaGPS, 1);
    row->addLayout(buttons);
}

void TFormGPSInterface::BuildSettingsPanel()
{
    PanelGPSSettings = Named(new QFrame(this), "PanelGPSSettings");
    PanelGPSSettings->setFrameShape(QFrame::StyledPanel);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    PanelGPSSettings->setFont(small);

    RadioGroup1 = Named(new QGroupBox("NMEA Msgs", PanelGPSSettings), "RadioGroup1",
                        "Accepted NMea messages (RMC recommended)");
    RBRmc = Named(new QRadioButton("&RMC", RadioGroup1), "RBRmc");
    RBGll = Named(new QRadioButton("G&LL", RadioGroup1), "RBGll");
    RBRmc->setChecked(true);
    // Ids 0 and 1 are the ones MessagesChanged maps to RMC and GLL.
    m_messages = new QButtonGroup(this);
    m_messages->addButton(RBRmc, 0);
    m_messages->addButton(RBGll, 1);
    auto *radios = new QVBoxLayout(RadioGroup1);
    radios->setContentsMargins(4, 0, 4, 2);
    radios->addWidget(RBRmc);
    radios->addWidget(RBGll);

    auto *comms = Named(new QGroupBox("Communications settings", PanelGPSSettings), "GroupComms", "Com port settings");
    SpinComNumber = Named(new QSpinBox(comms), "SpinComNumber", "Comm port number (1-4)");
    SpinComNumber->setRange(1, 4);
    SpinComNumber->setValue(1);
    // Without keyboard tracking valueChanged comes only when editing ends, so typing a number does
    // not move the port at each digit.
    SpinComNumber->setKeyboardTracking(false);
    ComboBaudRate = Named(new QComboBox(comms), "ComboBaudRate", "Baud rate (default=4800)");
    // Any rate can be typed; NoInsert keeps it out of the list, and BaudRateChanged parses the
    // text.
    ComboBaudRate->setEditable(true);
    ComboBaudRate->setInsertPolicy(QComboBox::NoInsert);
    ComboBaudRate->addItems({"1200", "2400", "4800", "9600", "19200"});
    ComboBaudRate->setCurrentText("4800");
    CBComOpen = Named(new QCheckBox("Connected", comms), "CBComOpen", "connect/disconnect GPS interface");
    auto *commsGrid = new QGridLayout(comms);
    commsGrid->setContentsMargins(4, 0, 4, 2);
    commsGrid->setVerticalSpacing(1);
    commsGrid->addWidget(new QLabel("Port:", comms), 0, 0);
    commsGrid->addWidget(SpinComNumber, 0, 1);
    commsGrid->addWidget(new QLabel("Baud:", comms), 0, 2);
    commsGrid->addWidget(ComboBaudRate, 0, 3);
    commsGrid->addWidget(CBComOpen, 1, 0, 1, 4);

    auto *track = Named(new QGroupBox("GPS Track", PanelGPSSettings), "GroupTrack");
    LTrackName = NewLabel(track, "LTrackName", "(none)");
    BChooseTrack = Named(new QPushButton("Choose GPS track..", track), "BChooseTrack");
    BChooseTrack->setAutoDefault(false);
    auto *trackRow = new QHBoxLayout(track);
    trackRow->setContentsMargins(4, 0, 4, 2);
    trackRow->addWidget(new QLabel("Track:", track));
    trackRow->addWidget(LTrackName, 1);
    trackRow->addWidget(BChooseTrack);

    auto *autoSave = Named(new QGroupBox(" Auto save to current track ", PanelGPSSettings), "GroupAutoSave");
    CBAutoSaveActivated = Named(new QCheckBox("&AutoSave Position", autoSave), "CBAutoSaveActivated");
    SpinAutoSaveInterval = Named(new QSpinBox(autoSave), "SpinAutoSaveInterval");
    // UpdateAutoSave rejects a product of value and unit above one day.
    SpinAutoSaveInterval->setRange(INT_MIN, INT_MAX); // no bounds
    SpinAutoSaveInterval->setValue(4);
    SpinAutoSaveInterval->setKeyboardTracking(false);
    SpinAutoSaveInterval->setMaximumWidth(56);
    ComboAutoSaveUnit = Named(new QComboBox(autoSave), "ComboAutoSaveUnit");
    ComboAutoSaveUnit->setEditable(true);
    ComboAutoSaveUnit->setInsertPolicy(QComboBox::NoInsert);
    ComboAutoSaveUnit->addItems({"seconds", "minutes", "hours"});
    ComboAutoSaveUnit->setCurrentText("seconds");
    // Seeds the last applied unit, so the unit handler acts only once the text differs from it.
    m_unitText = ComboAutoSaveUnit->currentText();
    auto *autoRow = new QHBoxLayout(autoSave);
    autoRow->setContentsMargins(4, 0, 4, 2);
    autoRow->setSpacing(3);
    autoRow->addWidget(CBAutoSaveActivated);
    autoRow->addWidget(new QLabel("every", autoSave));
    autoRow->addWidget(SpinAutoSaveInterval);
    autoRow->addWidget(ComboAutoSaveUnit);

    CBPlotGPSPosition = Named(new QCheckBox("Plot GPS position", PanelGPSSettings), "CBPlotGPSPosition",
                              "Auto plot GPS position in chart");
    CBPlotGPSPosition->setChecked(true);
    CBStayOnTop = Named(new QCheckBox("Stay on top", PanelGPSSettings), "CBStayOnTop");
    CBStayOnTop->setChecked(true);
    CBBeepOnPosition = Named(new QCheckBox("Beep on position", PanelGPSSettings), "CBBeepOnPosition");
    CBBeepOnPosition->setChecked(true);
    ComboGPSPosPlotStyle = Named(new QComboBox(PanelGPSSettings), "ComboGPSPosPlotStyle");
    ComboGPSPosPlotStyle->addItems({"Boat", "Arrow", "Triangle", "Square"});
    // Nothing selected at first; StyleChanged ignores index -1.
    ComboGPSPosPlotStyle->setCurrentIndex(-1);
    auto *checks = new QGridLayout;
    checks->setVerticalSpacing(0);
    checks->addWidget(CBPlotGPSPosition, 0, 0);
    checks->addWidget(CBStayOnTop, 0, 1);
    checks->addWidget(CBBeepOnPosition, 1, 0);
    auto *style = new QHBoxLayout;
    style->addWidget(new QLabel("Style :", PanelGPSSettings));
    style->addWidget(ComboGPSPosPlotStyle, 1);
    checks->addLayout(style, 1, 1);

    auto *grid = new QGridLayout(PanelGPSSettings);
    grid->setContentsMargins(3, 1, 3, 1);
    grid->setSpacing(1);
    grid->addWidget(RadioGroup1, 0, 0);
    grid->addWidget(comms, 0, 1);
    grid->addWidget(track, 1, 0, 1, 2);
    grid->addWidget(autoSave, 2, 0, 1, 2);
    grid->addLayout(checks, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    // Never smaller than its controls need with the fonts at hand.
    PanelGPSSettings->setFixedHeight(std::max(SettingsPanelHeight, PanelGPSSettings->sizeHint().height()));
}

void TFormGPSInterface::ConnectControls()
{
    // Every command goes through Command, so a click while another handler runs is dropped.
    connect(BSaveLastPosition, &QPushButton::clicked, this, [this] { Command([this] { SavePositionCommand(); }); });
    connect(BBeginNewTrack, &QPushButton::clicked, this, [this] { Command([this] { NewTrackCommand(); }); });
    connect(BChooseTrack, &QPushButton::clicked, this, [this] { Command([this] { ChooseTrackCommand(); }); });
    connect(BCenterGPS, &QToolButton::clicked, this, [this] { Command([this] { CenterGPSCommand(); }); });
    connect(BGPSSettings, &QToolButton::clicked, this, [this] { Command([this] { ToggleSettings(); }); });
    connect(BClose, &QPushButton::clicked, this, &QWidget::close);

    // Values set from code (the INI keys at creation) must act as if the
    // user had made them, so these hang on toggled/valueChanged.
    connect(CBComOpen, &QCheckBox::toggled, this, [this](bool on) { Command([=, this] { ComOpenChanged(on); }); });
    connect(SpinComNumber, &QSpinBox::valueChanged, this,
            [this](int v) { Command([=, this] { ComNumberChanged(v); }); });
    // The rate reaches the port when chosen from the list or when typing
    // ends, not at every keystroke of "9600".
    // Enter and the focus leaving both end an edit: one change, one attempt.
    auto baud = [this] {
        // Activated and editingFinished can both fire for one edit; comparing with the last
        // applied text lets only the first reach the port.
        if (ComboBaudRate->currentText() == m_baudText)
            return;
        m_baudText = ComboBaudRate->currentText();
        Command([this] { BaudRateChanged(); });
    };
    connect(ComboBaudRate, &QComboBox::activated, this, baud);
    connect(ComboBaudRate->lineEdit(), &QLineEdit::editingFinished, this, baud);
    connect(CBAutoSaveActivated, &QCheckBox::toggled, this,
            [this](bool on) { Command([=, this] { AutoSaveActivatedChanged(on); }); });
    connect(SpinAutoSaveInterval, &QSpinBox::valueChanged, this, [this] { Command([this] { UpdateAutoSave(); }); });
    auto unit = [this] {
        if (ComboAutoSaveUnit->currentText() == m_unitText)
            return;
        m_unitText = ComboAutoSaveUnit->currentText();
        Command([this] { UpdateAutoSave(); });
    };
    connect(ComboAutoSaveUnit, &QComboBox::activated, this, unit);
    connect(ComboAutoSaveUnit->lineEdit(), &QLineEdit::editingFinished, this, unit);
    connect(CBPlotGPSPosition, &QCheckBox::toggled, this, [this](bool on) { Command([=, this] { PlotChanged(on); }); });
    connect(CBStayOnTop, &QCheckBox::toggled, this, [this](bool on) { Command([=, this] { ApplyStayOnTop(on); }); });
    // The beep setting is written directly, not through Command, so it is never dropped.
    connect(CBBeepOnPosition, &QCheckBox::toggled, this, [this](bool on) { GpsInterface1->Beep = on; });
    connect(ComboGPSPosPlotStyle, &QComboBox::currentIndexChanged, this,
            [this](int i) { Command([=, this] { StyleChanged(i); }); });
    // idToggled fires for the button unchecked as well as for the one checked; MessagesChanged
    // ignores the first.
    connect(m_messages, &QButtonGroup::idToggled, this, [this](int id, bool checked) { MessagesChanged(id, checked); });
}

void TFormGPSInterface::Command(const std::function<void()> &body)
{
    // A change raised while a handler runs, such as a control set from inside another handler, is
    // dropped rather than run nested.
    if (m_inCommand)
        return;
    m_inCommand = true;
    runCommand(this, body);
    m_inCommand = false;
}

// ---- settings file ----

void TFormGPSInterface::ReadIni()
{
    TIniFile ini(IniName);
    // The rate is read before the port number and the open state, so the port has it before
    // ReadIni opens it.
    ComboBaudRate->setCurrentText(QString::fromStdString(ini.ReadString(IniSection, "Baud", "4800")));
    // The shown rate reaches the port before it is opened.
    m_baudText = ComboBaudRate->currentText();
    Command([this] { BaudRateChanged(); });
    // setValue emits valueChanged only when the stored number differs from the spin box's current
    // one.
    SpinComNumber->setValue(ini.ReadInteger(IniSection, "ComNumber", 1));
    // Checking the box opens the port through ComOpenChanged, after the rate and number above are
    // in place.
    CBComOpen->setChecked(ini.ReadBool(IniSection, "ComOpen", false));
    CBPlotGPSPosition->setChecked(ini.ReadBool(IniSection, "PlotPos", true));
}

void TFormGPSInterface::WriteIni()
{
    TIniFile ini(IniName);
    ini.WriteString(IniSection, "Baud", ComboBaudRate->currentText().toStdString());
    ini.WriteInteger(IniSection, "ComNumber", SpinComNumber->value());
    ini.WriteBool(IniSection, "ComOpen", CBComOpen->isChecked());
    ini.WriteBool(IniSection, "PlotPos", CBPlotGPSPosition->isChecked());
    // Writes the changed keys out to the file.
    ini.UpdateFile();
}

// ---- the receiver ----

void TFormGPSInterface::GpsInterface1NewPosition()
{
    // A failure shown in a box runs a nested event loop in which more
    // sentences arrive; those wait for the box to go.
    if (m_inNewPosition)
        return;
    m_inNewPosition = true;
    runCommand(this, [this] {
        // Every event counts, including those without a valid fix.
        ++PositionCount;
        LTicksReceived->setText(QString::number(PositionCount) + " ticks");
        const TGpsPosition &p = GpsInterface1->Position();
        TLogCarta *carta = m_carta;
        // An invalid fix blanks the display and hides the marker; LastFix keeps the last valid
        // one.
        if (!p.Valid) {
            ShowFixLost();
            return;
        }
        QString lat, lon, time;
        try {
            lat = QString::fromStdString(AngleToStrDM2(p.Lat, "NS"));
            lon = QString::fromStdString(AngleToStrDM2(p.Lon, "WE"));
            // TDateTime counts days, so a value of 1 or less carries no real date and only the
            // time is shown.
            time = QString::fromStdString(p.GMTTime > 1 ? DateTimeToStr(p.GMTTime) : TimeToStr(p.GMTTime)) + " GMT";
        } catch (const std::exception &) {
            // A fix that cannot be formatted is shown as no fix with the status "error", and the
            // marker is left as it was.
            ShowNoFix();
            LPosStatus->setText("error");
            m_fixShown = false;
            return;
        }
        LPosLat->setText(lat);
        LPosLon->setText(lon);
        LPosTime->setText(time);
        LPosStatus->setText("valid");
        SetTextColor(LPosStatus, clNavy);
        IndicadorGPSAtivo->SetFrame(FrameValid);
        // Only a valid fix that could be shown becomes LastFix, which the save, new track and
        // centre commands read.
        LastFix.CopyFrom(&p);
        // Only an RMC sentence that carried a course turns the marker.
        m_headingValid = GpsInterface1->LastMessage == nmRMC && GpsInterface1->CourseOverGroundValid;
        m_heading = m_headingValid ? GpsInterface1->CourseOverGround : 0;
        m_fixShown = true;
        // The marker is placed only while Plot GPS position is checked.
        if (CBPlotGPSPosition->isChecked() && carta)
            carta->SetVesselMarker(true, m_headingValid, p.Lon, p.Lat, m_heading);
    });
    m_inNewPosition = false;
}

void TFormGPSInterface::PortError(int)
{
    // The port has closed itself; the box follows what the port did, and
    // the last fix is no longer current.
    const int number = GpsInterface1->ComNumber();
    {
        // Unchecked with signals blocked, so ComOpenChanged does not run again on a port that has
        // already closed.
        const QSignalBlocker block(CBComOpen);
        CBComOpen->setChecked(false);
    }
    PortClosed();
    // The number was read before the box changed, so the message names the port that failed.
    prompter().ErrorBox(this, QString::fromStdString("Error reading Com port " + std::to_string(number)));
}

void TFormGPSInterface::ShowFixLost()
{
    ShowNoFix();
    LPosStatus->setText("Invalid");
    m_fixShown = false;
    const TGpsPosition &p = GpsInterface1->Position();
    // The marker is hidden; the position passed along is the one last held.
    if (TLogCarta *carta = m_carta; carta && CBPlotGPSPosition->isChecked())
        carta->SetVesselMarker(false, false, p.Lon, p.Lat, 0);
}

void TFormGPSInterface::PortClosed()
{
    // Before the first sentence the window still shows its start-up state.
    if (PositionCount > 0)
        ShowFixLost();
}

void TFormGPSInterface::ShowNoFix()
{
    // ShowNoFix leaves the status text and m_fixShown to its callers.
    LPosLat->setText(QString::fromUtf8(NoFixAngle));
    LPosLon->setText(QString::fromUtf8(NoFixAngle));
    SetTextColor(LPosStatus, clRed);
    IndicadorGPSAtivo->SetFrame(FrameNoFix);
    LPosTime->setText("Invalid");
}

// ---- the GPS track ----

void TFormGPSInterface::ShowTrackName(const TChtTrack *Track)
{
    LTrackName->setText(Track ? QString::fromStdString(Track->Name) : QString("(none)"));
}

bool TFormGPSInterface::SaveToTrack()
{
    // Nothing is saved unless LastFix is valid and newer than the last save; for example, two
    // timer firings over the same fix save it only once.
    if (!LastFix.Valid || LastFix.GMTTime <= LastSavedTime)
        return false;
    // Advanced before the track is checked, so a fix met with no track selected counts as saved.
    LastSavedTime = LastFix.GMTTime;
    TLogCarta *carta = m_carta;
    TChtTrack *track = carta ? carta->GpsTrack() : nullptr;
    if (!track)
        return false;
    // The point count before the call tells whether a failing add still appended the point.
    const int before = track->PointCount();
    try {
        carta->AddTrackPoint(track, "GPS", LastFix.Lat, LastFix.Lon, LastFix.GMTTime);
    } catch (const std::exception &) {
        // The view appends first and draws after: a failure once the point
        // is in the track still saved it. Otherwise the caller must not
        // report success.
        if (carta->IsListedTrack(track) && track->PointCount() > before)
            return true;
        // The track no longer shown as the GPS track is cleared from the label.
        LTrackName->setText("(none)");
        return false;
    }
    return true;
}

void TFormGPSInterface::UpdateAutoSave()
{
    double interval = 0;
    if (CBAutoSaveActivated->isChecked()) {
        // Compared with the three units; anything else, typed into the editable list, is rejected.
        const QString unitText = ComboAutoSaveUnit->currentText().left(20);
        double unit;
        if (unitText == "seconds")
            unit = 1.0 / 86400;
        else if (unitText == "minutes")
            unit = 1.0 / 1440;
        else if (unitText == "hours")
            unit = 1.0 / 24;
        else
            throw Error("Invalid save interval unit");
        // Units are days, the TDateTime scale: 4 minutes gives 4/1440, about 0.0028.
        interval = SpinAutoSaveInterval->value() * unit;
        // For example, 25 hours gives 25/24, about 1.04, and is rejected.
        if (interval > 1)
            throw Error("Autosave interval must be less than 1 day");
    }
    // Zero when auto save is unchecked.
    TimeAgentGPSPos->SetFireInterval(interval);
    // Reset so the first firing after a change saves LastFix, even if it was saved before.
    LastSavedTime = 0;
}

// ---- commands ----

void TFormGPSInterface::SavePositionCommand()
{
    // The two checks repeat those in SaveToTrack to give distinct messages; a false from
    // SaveToTrack then means no track or a failed add.
    if (!LastFix.Valid)
        throw Error("GPS position invalid");
    if (LastFix.GMTTime <= LastSavedTime)
        throw Error("GPS position old or already saved");
    if (!SaveToTrack())
        throw Error("Error saving position: no GPS track selected");
}

void TFormGPSInterface::NewTrackCommand()
{
    if (!LastFix.Valid)
        throw Error("Current GPS position invalid");
    TLogCarta *carta = m_carta;
    if (!carta)
        return;
    // The modal box runs its own event loop, so the chart is checked again once it closes.
    const auto name = prompter().InputBox(this, "New GPS track", "Track Name", "NewGPSTrack");
    if (!name || !m_carta)
        return;
    auto owned = std::make_unique<TChtTrack>();
    TChtTrack *track = owned.get();
    track->Name = name->toStdString();
    track->Visible = true;
    // The chart's list now owns the track; the raw pointer stays in use below.
    carta->Tracks.push_back(std::move(owned));
    carta->TracksChanged = true;
    // As a track chosen in the chart window: a track being drawn there is
    // offered for saving rather than dropped.
    carta->SelectTrack(track);
    carta->SetGpsTrack(track);
    ShowTrackName(track);
    // The track starts with the current fix when that fix is newer than the last save.
    SaveToTrack();
}

void TFormGPSInterface::ChooseTrackCommand()
{
    TLogCarta *carta = m_carta;
    if (!carta || carta->Tracks.empty())
        throw Error("No Tracks in this desktop");
    TChtTrack *track;
    {
        // The chooser is scoped so the dialog is destroyed before the track it returned is used.
        TFormSelecionaRota chooser(this);
        track = chooser.SelectTrack(*carta);
    }
    // The pointer is used only if it is still in the chart's track list.
    if (!track || !m_carta || !carta->IsListedTrack(track))
        return;
    // A hidden track is shown and the chart redrawn, so the points added to it can be seen.
    if (!track->Visible) {
        track->Visible = true;
        carta->Redraw(true, true);
        carta->Flush();
    }
    carta->SetGpsTrack(track);
    ShowTrackName(track);
}

void TFormGPSInterface::CenterGPSCommand()
{
    if (!LastFix.Valid)
        throw Error("Invalid GPS position");
    if (TLogCarta *carta = m_carta)
        carta->CenterOn(LastFix.Lon, LastFix.Lat);
}

void TFormGPSInterface::ToggleSettings()
{
    // isVisibleTo(this) reads the panel's own state, which holds even while the window itself is
    // hidden.
    PanelGPSSettings->setVisible(!PanelGPSSettings->isVisibleTo(this));
    UpdateClientHeight();
}

void TFormGPSInterface::UpdateClientHeight()
{
    // Both panels have fixed heights; the window is as tall as the shown ones.
    int h = PanelGPSPosition->maximumHeight();
    if (PanelGPSSettings->isVisibleTo(this))
        h += PanelGPSSettings->maximumHeight();
    // For example 92 alone, or 92 plus the settings panel's fixed height of at least 173.
    setFixedSize(ClientWidth, h);
}

void TFormGPSInterface::ApplyStayOnTop(bool on)
{
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown)
        show(); // changing the flags hid the window
}

// ---- control handlers ----

void TFormGPSInterface::ComOpenChanged(bool on)
{
    // Read before the attempt, so the message names the port tried.
    const int number = GpsInterface1->ComNumber();
    try {
        GpsInterface1->SetComOpen(on);
    } catch (const std::exception &) {
        {
            // Unchecked with signals blocked so this handler does not run again.
            const QSignalBlocker block(CBComOpen);
            CBComOpen->setChecked(false);
        }
        // Closes whatever the failed attempt left open; a failure here stays quiet so the open
        // error is the one reported.
        runQuietly("closing the GPS port", [this] { GpsInterface1->SetComOpen(false); });
        PortClosed();
        throw Error(PortFailure(number));
    }
    // A port closed on purpose also blanks the fix and hides the marker, as a lost port does.
    if (!on)
        PortClosed();
}

void TFormGPSInterface::ComNumberChanged(int number)
{
    // An open port is closed and opened again on the new number: the fix
    // shown came through the old one.
    const bool wasOpen = GpsInterface1->ComOpen();
    try {
        GpsInterface1->SetComNumber(number);
    } catch (const std::exception &) {
        // A reopen that failed leaves the port closed: so must the box be.
        if (!GpsInterface1->ComOpen()) {
            const QSignalBlocker block(CBComOpen);
            CBComOpen->setChecked(false);
        }
        if (wasOpen)
            PortClosed();
        throw Error(PortFailure(number));
    }
    if (wasOpen)
        PortClosed();
}

void TFormGPSInterface::BaudRateChanged()
{
    try {
        // Text that is not an integer, such as "96OO", and a rate the port refuses give the same
        // message.
        GpsInterface1->SetBaudRate(StrToInt(ComboBaudRate->currentText().toStdString()));
    } catch (const std::exception &) {
        throw Error("Error in baud rate");
    }
}

void TFormGPSInterface::AutoSaveActivatedChanged(bool on)
{
    TLogCarta *carta = m_carta;
    // Turning auto save on needs a GPS track in the chart; turning it off does not.
    if (on && (!carta || !carta->GpsTrack())) {
        {
            const QSignalBlocker block(CBAutoSaveActivated);
            CBAutoSaveActivated->setChecked(false);
        }
        throw Error("No GPS track defined in this desktop");
    }
    // Unchecking always disarms the agent, with or without a GPS track.
    UpdateAutoSave();
}

void TFormGPSInterface::PlotChanged(bool on)
{
    TLogCarta *carta = m_carta;
    if (!carta)
        return;
    // The marker comes back only over a current valid fix: never at a stale
    // or never-received position.
    const TGpsPosition &p = GpsInterface1->Position();
    // Checking the box with no fix shown changes nothing on the chart.
    if (on && m_fixShown)
        carta->SetVesselMarker(true, m_headingValid, p.Lon, p.Lat, m_heading);
    else if (!on)
        carta->SetVesselMarker(false, false, p.Lon, p.Lat, 0);
}

void TFormGPSInterface::StyleChanged(int index)
{
    TLogCarta *carta = m_carta;
    // Index 0 to 3 are the four list entries; -1 means nothing is selected.
    if (index < 0 || index > 3 || !carta)
        return;
    // The list position is passed on as the marker kind.
    carta->Marker->SetKind(static_cast<std::uint8_t>(index));
    carta->Flush();
}

void TFormGPSInterface::MessagesChanged(int id, bool checked)
{
    // Both the unchecked and the checked button report; only the checked one sets the kinds.
    if (!checked)
        return;
    // Exactly one kind is accepted: id 0 gives NmeaSet(nmRMC), 1 << 1 = 2, and id 1 gives
    // NmeaSet(nmGLL), 1 << 0 = 1.
    GpsInterface1->AcceptedMessages = NmeaSet(id == 0 ? nmRMC : nmGLL);
}

} // namespace bsv
