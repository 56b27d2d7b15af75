#pragma once
// The GPS window: connects a receiver on a serial port, shows the current fix,
// plots it as the vessel marker on a chart view, recentres the view on it and
// appends fixes to the desktop's GPS track, by hand or at an interval.
//
// The window keeps a copy of the last valid fix (LastFix): "Goto GPS" and the
// saving commands use it even while the receiver reports no fix. Port settings
// and the plotting switch are kept in "BSV32.INI", section "GpsInterface".
#include "base/DateTime.h"
#include "chart/Dcarta.h"
#include "gps/Gpsxf.h"
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace bsv {

class TAnimated;
class TNewTimeAgent;

class TFormGPSInterface : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *IniName = "BSV32.INI";
    static constexpr const char *IniSection = "GpsInterface";

    // carta: the chart view that receives the fixes (not owned; may go first).
    explicit TFormGPSInterface(TLogCarta *carta, QWidget *parent = nullptr);
    // Writes the INI keys, then closes the port.
    ~TFormGPSInterface() override;

    // ---- controls ----
    QFrame *PanelGPSPosition, *PanelTelaGPS, *PanelGPSSettings;
    QLabel *LPosTime, *LPosLat, *LPosLon, *LPosStatus, *LTicksReceived, *LTrackName;
    TAnimated *IndicadorGPSAtivo;
    QPushButton *BSaveLastPosition, *BBeginNewTrack, *BClose, *BChooseTrack;
    QToolButton *BCenterGPS, *BGPSSettings;
    QGroupBox *RadioGroup1;
    QRadioButton *RBRmc, *RBGll;
    QSpinBox *SpinComNumber;
    QComboBox *ComboBaudRate;
    QCheckBox *CBComOpen;
    QCheckBox *CBAutoSaveActivated;
    QSpinBox *SpinAutoSaveInterval;
    QComboBox *ComboAutoSaveUnit;
    QCheckBox *CBPlotGPSPosition, *CBStayOnTop, *CBBeepOnPosition;
    QComboBox *ComboGPSPosPlotStyle;

    // ---- components ----
    TGpsInterface *GpsInterface1;
    // Polls its clock (UTC) every 500 ms; armed only while automatic saving is on.
    TNewTimeAgent *TimeAgentGPSPos;

    // ---- state ----
    int PositionCount = 0;       // fixes received since creation
    TDateTime LastSavedTime = 0; // time of the fix last appended to the GPS track
    TGpsPosition LastFix;        // the last VALID fix
    TLogCarta *Carta() const { return m_carta; }

    // LTrackName shows the track's name, or "(none)".
    void ShowTrackName(const TChtTrack *Track);
    // Appends LastFix to the GPS track when it is newer than the last saved
    // fix; false when nothing was appended.
    bool SaveToTrack();
    // Arms the timer agent from the auto-save controls (0 when unchecked).
    // Throws on a bad unit or an interval above one day.
    void UpdateAutoSave();
    void ShowNoFix();
    // No current fix (an invalid sentence, the port gone): the no-fix
    // display, status "Invalid", and the vessel marker hidden while
    // plotting. LastFix stays for "Goto GPS" and saving.
    void ShowFixLost();

    // ---- commands (throw Error with the text the user sees) ----
    void SavePositionCommand();
    void NewTrackCommand();
    void ChooseTrackCommand();
    void CenterGPSCommand();
    void ToggleSettings();

private:
    void BuildPositionPanel();
    void BuildSettingsPanel();
    void ConnectControls();
    void ReadIni();
    void WriteIni();
    void UpdateClientHeight();
    void ApplyStayOnTop(bool on);

    // Handlers of the controls.
    void GpsInterface1NewPosition();
    void PortError(int errorCode);
    // The port closed (by the user, a failed reopen or the device going):
    // the fix shown is no longer current.
    void PortClosed();
    void ComOpenChanged(bool on);
    void ComNumberChanged(int number);
    void BaudRateChanged();
    void AutoSaveActivatedChanged(bool on);
    void PlotChanged(bool on);
    void StyleChanged(int index);
    void MessagesChanged(int id, bool checked);

    // Runs a user command through runCommand; a command started from the
    // nested event loop of another command's message box is ignored.
    void Command(const std::function<void()> &body);

    QPointer<TLogCarta> m_carta;
    QString m_baudText, m_unitText; // the texts last handed on
    QButtonGroup *m_messages = nullptr;
    bool m_inCommand = false;
    bool m_inNewPosition = false;
    // What the marker shows for the current fix, so "Plot GPS position" can
    // put it back without waiting for the next sentence.
    bool m_fixShown = false;
    bool m_headingValid = false;
    double m_heading = 0;
};

// The program's GPS window (set by the start-up code; cleared when it goes).
extern TFormGPSInterface *FormGPSInterface;

} // namespace bsv
