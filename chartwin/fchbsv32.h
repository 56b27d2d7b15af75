#pragma once
// The chart navigation window: a frame round one chart view with a band of
// tools, scroll bars that move the view centre, a status line, the route and
// track editor panel, the track animation band, the location band that
// downloads desktops and charts into the cache, and the overlays of lines of
// position and of the fix handed over by the celestial window.
//
// The frame, menus and desktop commands are in fchbsv32.cpp; the editor panel
// and point-list printing in fchbsv32_editor.cpp; the track animation and the
// overlays in fchbsv32_replay.cpp; downloads in fchbsv32_download.cpp.
#include "astro/NavCalc.h"
#include "base/DateTime.h"
#include "chart/ChtObjects.h"
#include "chart/LopOverlay.h"

#include <QImage>
#include <QMainWindow>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QDateTime;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QSpinBox;
class QTableWidget;
class QTimer;
class QToolButton;

namespace bsv {

class TLogCarta;
class TPanelManager;
class TMPanel;
class THintLike;
class TDateEdit;
class TExplorerButton;
class TAnimated;
class TTCPCli;
class THttpXfer;
class TFormGPSInterface;
class TColorGrid;
class TFormCartaNav;

// The window the application creates at start-up (nullptr until then).
extern TFormCartaNav *FormCartaNav;

class TFormCartaNav : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormCartaNav(QWidget *parent = nullptr);
    ~TFormCartaNav() override;

    // ---- what the celestial window hands over ----
    double ViewCenterLon = 0, ViewCenterLat = 0; // degrees, longitude west-positive
    double ApLon = 0, ApLat = 0;                 // assumed position
    TRetaDeAltura CurrentLop;                    // overlay mode 1
    bool CurrentLopValid = false;
    TLOPCrossing Fix; // only Lat and Lon are used
    bool FixValid = false;
    int LopCount = 0;                   // saved LOPs in Lops[0 .. LopCount - 1]
    std::array<TRetaDeAltura, 20> Lops; // in the order of the LOP table
    int OverlayMode = 0;                // 0 plain chart, 1 LOP overlay, 2 fix overlay

    // ---- operations other windows call ----
    // Offers to save a changed desktop (Yes saves, No keeps it marked changed).
    void CheckDesktopChanged();
    // For an end nobody can answer the question of: a changed desktop is
    // written to a new desktop file beside its own ("trip.unsaved.bsv",
    // "trip.unsaved2.bsv", ...; "desktop.unsaved.bsv" in the cache folder,
    // else the data folder, for one never saved), and no file is replaced. Returns the file's name,
    // "" when nothing had changed; throws InOutError when it cannot be written.
    std::string KeepUnsavedDesktop();
    // Centres the view on ViewCenterLon, ViewCenterLat with the standard span.
    void CentraCarta();
    void ShowRoutesEditor();
    void HideRoutesEditor();

    // ---- collaborators ----
    // The GPS window (set by the application once both exist; may stay null).
    TFormGPSInterface *GpsWindow = nullptr;
    // Shows the start window as an "About" box (set by the application).
    std::function<void()> ShowAbout;
    // The program's arguments after its name; the first may name a text
    // file whose first line is a location to download when first shown.
    QStringList CommandLineArgs;

    // ---- state ----
    QString CacheDir; // download and file-dialog folder, with a trailing "/" ('' when not set)
    // The point highlighted from the editor grid; nullptr when none. It is
    // kept as its route or track and index, so that points added to the
    // route meanwhile (which move the point list) cannot leave it dangling.
    TChtPoint *SelectedPoint() const;
    TDateTime TrackTimeInicial = 0, TrackTimeFinal = 0, TrackTimeSpan = 0;
    QString TrackTimeFormat;
    int TrackTimeStep = 3;
    std::unique_ptr<TObjList> DownloadList;         // a downloaded desktop waiting for its chart
    std::unique_ptr<TChtFileObject> DownloadChart;  // its chart line

    // ---- controls ----
    TLogCarta *Carta = nullptr;
    TPanelManager *PanelManager1 = nullptr;
    TMPanel *MPanelTools = nullptr, *MPanelTrackTime = nullptr, *MPanelLocation = nullptr;
    QToolButton *BCarregaDT{}, *BSaveDT{}, *BPrintChart{}, *BGpsXf{}, *BLegCalculator{};
    QToolButton *BZoom{}, *BMeasure{}, *BRoute{}, *BTrack{}, *BObject{}, *BPointName{};
    QButtonGroup *ToolGroup{};
    QLabel *LCursorCarta{};
    QCheckBox *CBShowGrid{}, *CBEdRoutesTracks{};
    QScrollBar *ScrollLon{}, *ScrollLat{};
    QLabel *LLonC{}, *LLatC{}, *LStatusBrowser{};
    QProgressBar *GaugeBrowser{};

    // Menu items.
    QAction *MIOpenDesktop{}, *MISaveDesktop{}, *MISaveDesktopAs{}, *MIOpenChart{}, *MIMergeChart{}, *MIChartInfo{}, *MIExit{};
    QAction *MIZoom{}, *MIMeasure{}, *MIRoutes{}, *MITracks{}, *MIMarks{}, *MICursor{}, *MIShowNames{}, *MIShowGrid{};
    QAction *MIEditRoutes{}, *MIAddPointsToRoute{}, *MINewRoute{}, *MILegCalculator{};
    QAction *MIEditTracks{}, *MIAddPointsToTrack{}, *MIGpsInterface{}, *MINewTrack{};
    QAction *MIAddMark{}, *MIDeleteMark{}, *MIColors{}, *MIHelpIndex{}, *MIAbout{};

    // Editor panel.
    QWidget *PanelEdRoutes{};
    QLabel *LNRoutes{}, *LNTracks{};
    QListWidget *LBRoutesTracks{};
    QToolButton *BDeletaRotaTrack{}, *BClearAllRotas{}, *BPrintRoute{};
    TColorGrid *GridRouteColor{};
    QLabel *LRouteOrTrack{};
    QLineEdit *EdNomeRota{};
    QCheckBox *CBRouteVisible{};
    QLabel *LNPoints{}, *LTotalLength{}, *LPointText{}, *LPointExtra{};
    QPushButton *DDelPontoRota{};
    QTableWidget *RouteGrid{};
    THintLike *PointHint{};

    // Track animation band.
    QScrollBar *BarraTrackTime{};
    QSpinBox *TrackTimeTimerSpeed{}, *EdNumPointsShowing{};
    TDateEdit *EdTrackDateIni{}, *EdTrackDateFin{};
    QLabel *LTrackTimeInicial{}, *LTrackTimeAtual{}, *LTrackTimeFinal{};
    QPushButton *BUpdateTimes{}, *BRewind{}, *BStopTrack{}, *BPlay{}, *BFastForward{};
    QTimer *TimerTrackTime{};

    // Location band and transfer.
    QLineEdit *EdLocation{};
    TExplorerButton *BStop{}, *BRefresca{};
    TAnimated *Farol{};
    TTCPCli *TCPCli1{};
    THttpXfer *HttpXferBsv{};

    // ---- commands (menu items and buttons run these) ----
    void OpenDesktopClick();
    void SaveDesktopClick();
    void SaveDesktopAsClick();
    void OpenChartClick();
    void MergeChartClick();
    void ChartInfoClick();
    void PrintChartClick();
    void HelpIndexClick();

    // ---- editor (fchbsv32_editor.cpp) ----
    TChtPoliPoints *SelectedRouteTrack() const;
    void FillRoutesTracksList();
    void FillPointGrid();
    void ClearPointGrid();
    void FitPointGridColumns();
    void SelectGridRow(int Row);
    void EditGridRow(int Row);
    void TogglePointMarker(TChtPoliPoints *Obj, int Index);
    void ErasePointMarker();
    void DropSelectedPoint();
    static QString LegInfoText(const TChtPoint &P, const TChtPoint &Q);
    // "h:mm:ss" with unbounded hours.
    static QString ElapsedText(double Days);
    // A cell padded with blanks or cut to Width characters ("..").
    static QString PadPrintCell(const QString &Cell, int Width);
    // The lines of a printed point list (bold title line first).
    QStringList PointListLines() const;
    void DeleteRouteTrackClick();
    void ClearAllRoutesClick();
    void DeletePointClick();
    void PrintRouteClick();
    void RouteVisibleClick();
    void RouteNameChange();
    void RouteColorClick();
    void ToggleVisibleRow(int Row);
    void AddPointsToRouteClick();
    void AddPointsToTrackClick();
    void DeleteMarkClick();
    // The list's bitmaps ("BVISIVEL", "BINVISIVEL", "BTRACK", "BROUTE", "BGPS").
    static QImage ListBitmap(const char *Name);

    // ---- track animation and overlays (fchbsv32_replay.cpp) ----
    void ReadTrackTimes();
    void AdjustTrackTimes();
    void ApplyTrackBar();
    void TrackSpeedChange();
    void TrackTimeTick();
    void UpdateTimesClick();
    void TrackDateChange(bool Final);
    // The label format of a replay span (days) for a short date format.
    static QString TrackLabelFormat(double Span, const QString &ShortDateFormat);
    void DrawOverlays();

    // ---- downloads (fchbsv32_download.cpp) ----
    void StartDownload();
    void StopDownload();
    // The cached copy of the transfer's current file ('' when the address
    // names no file).
    QString CacheFileName() const;
    // "If-modified-since" text of a time in UTC (English names).
    static QString HttpDate(const QDateTime &Utc);
    // The location with its scheme and host lower-cased (the path keeps its case).
    static QString LowerSchemeAndHost(const QString &Location);

    // ---- events of the chart view ----
    void ChartRedraw();
    void ChartMessage(const QString &S);
    void ChartChangeScale(double aLatC, double aLonC);
    void ChartNewDesktop();
    void ChartRouteChanged(TChtObject *Sender);

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void BuildMenus();
    void BuildToolBand();
    void BuildEditorPanel();
    void BuildTrackBand();
    void BuildLocationBand();
    void FormCreate();
    void SetTool(QToolButton *Button, int Tool);
    void ScrollLonChange(int Position);
    void ScrollLatChange(int Position);
    void ShowGridClick();
    void EdRoutesTracksClick();
    void PanelChange(TMPanel *Band);
    void PlaceLamp();
    void ShowGpsWindow();
    void LegCalculatorClick();
    void DownloadActive(bool On);
    void HttpXferAddHeaders(QStringList &Headers);
    void HttpXferBsvComplete(int aStatus);
    void HttpXferChartComplete(int aStatus);
    // Fetches the transfer's URI into its cached copy, checked to be a file
    // of Kind ("bsv" or "cht"); Done runs on completion.
    void FetchIntoCache(const QString &Kind, void (TFormCartaNav::*Done)(int));
    // True when the cached copy is ready to use (arrived whole, or not modified).
    bool ArrivedInCache(int aStatus);
    void HidePointHint();

    TChtPoliPoints *m_selObject = nullptr; // SelectedPoint's route or track
    int m_selIndex = -1;
    double m_markLon = 0, m_markLat = 0;   // where the point marker is drawn
    bool m_markShown = false;
    bool m_settingScroll = false;  // ScrollLon/ScrollLat set from the view, not the user
    bool m_fillingEditor = false;  // editor controls set by code
    bool m_shownOnce = false;      // the command-line download runs on the first show only
};

} // namespace bsv
