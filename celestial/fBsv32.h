#pragma once
// TFormBsv32, the celestial navigation window: observation inputs shared by
// three pages ("Line of Position", "Astronomical Position", "Other
// Calculations"), the local/GMT time coupling, the computation of one line of
// position, the table of saved LOPs with its files and the fix, body data and
// the Sun's meridian passage, two small plotting sheets, and the hand-over to
// the chart window and the star finder.
//
// The sight reduction itself is astro/'s; this window reads its controls
// into the library's observation values, runs the computation and reports.
// The window's parts are split by subject: fBsv32.cpp (inputs, times, one
// LOP), fBsv32Lops.cpp (saved LOPs, files, fix), fBsv32Other.cpp (body data,
// meridian passage), fBsv32Plots.cpp (plots and hand-over).
#include "astro/NavCalc.h"
#include "astro/Sextante.h"
#include "base/DateTime.h"
#include "celestial/CelNavCalc.h"
#include "celestial/CelestialLinks.h"
#include "celestial/LopsFileStore.h"
#include "chart/LopOverlay.h"
#include "settings/PSetting.h"

#include <QComboBox>
#include <QTableWidget>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace bsv {

class TAstro;
class TDateEdit;
class TExplorerButton;
class TKvCheckBox;
class TKvPositionEdit;
class TKvTimeEdit;
class TLogCarta;
class TNumEdit;

// A drop-down whose Tag keeps the saved form of its choice.
class TTagComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
public:
    using QComboBox::QComboBox;
    int Tag() const { return m_tag; }
    void SetTag(int t) { m_tag = t; }

private:
    int m_tag = 0;
};

// The saved-LOP grid; its column widths are kept with the window's settings.
// Row n shows LOP n. Row 0 holds the titles, as the first row of a grid with
// a fixed title row would; it is hidden, and the header shows the titles
// fixed above the rows, so they never scroll away.
class TLopGrid : public QTableWidget, public IPHiddenProps {
    Q_OBJECT
public:
    TLopGrid(int rows, int cols, QWidget *parent);
    void DefineProperties(TPHiddenPropsUse &filer) override;
    void SetTitles(const QStringList &titles);
    // Columns as wide as the widest text each holds (or its title), and a
    // least size that shows every column and `rows` rows under the header.
    void FitColumns(const QStringList &widest, int rows);
    // The selected row (0 = the title row or none).
    int SelectedRow() const;
    QString Cell(int col, int row) const;

protected:
    void mouseDoubleClickEvent(QMouseEvent *e) override;

signals:
    void dblClicked();
};

class TFormBsv32 : public QWidget {
    Q_OBJECT
public:
    explicit TFormBsv32(QWidget *parent = nullptr);
    ~TFormBsv32() override;

    // ---- inputs ----
    TKvTimeEdit *EdLocalTime = nullptr;
    TDateEdit *EdLocalDate = nullptr;
    TKvTimeEdit *EdGMTTime = nullptr;
    TDateEdit *EdGMTDate = nullptr;
    TNumEdit *EdTimeZone = nullptr;
    QSpinBox *EdWatchError = nullptr;
    TKvPositionEdit *EdLatitude = nullptr;
    TKvPositionEdit *EdLongitude = nullptr;
    TKvPositionEdit *EdAltitude = nullptr;
    TNumEdit *EdIE = nullptr;
    TNumEdit *EdDip = nullptr;
    TTagComboBox *CBDipUnit = nullptr;
    QComboBox *LBStars = nullptr;
    QPushButton *BNow = nullptr;
    QPushButton *BGetSystemTimeZone = nullptr;
    QTabWidget *TabbedNotebook1 = nullptr;
    TExplorerButton *BAbreCarta = nullptr;  // "Cha&rt"
    TExplorerButton *BStarFinder = nullptr; // "S&tar finder"
    TExplorerButton *BDisclaimer = nullptr; // "&Important information"
    TExplorerButton *BHelp = nullptr;

    // ---- "Line of Position" page ----
    TKvCheckBox *CBLowerLimbLOP = nullptr;
    QCheckBox *CBArtificialHorizonLOP = nullptr;
    QPushButton *BCalcLOP = nullptr;
    QPushButton *BSalvaReta = nullptr;
    QPlainTextEdit *MemoLOP = nullptr;
    QToolButton *BZoomLOP = nullptr, *BMeasureLOP = nullptr;
    QLabel *LCursorCartaLOP = nullptr;

    // ---- "Astronomical Position" page ----
    TLopGrid *GridRetasPosicao = nullptr;
    QPushButton *BCalcPosAstronomica = nullptr;
    QPushButton *BLimpaRetaDeAltura = nullptr;
    QPushButton *BClearAllRetas = nullptr;
    QPushButton *BEditaLOP = nullptr;
    QPushButton *BOpenLOPList = nullptr;
    QPushButton *BSaveLOPList = nullptr;
    QPlainTextEdit *MemoPosAstronomica = nullptr;
    QLabel *LAstroLat = nullptr, *LAstroLon = nullptr;
    QToolButton *BZoomPos = nullptr, *BMeasurePos = nullptr;
    QLabel *LCursorCartaPos = nullptr;

    // ---- "Other Calculations" page ----
    TKvCheckBox *CBLowerLimbOther = nullptr;
    QCheckBox *CBArtificialHorizonOther = nullptr;
    QCheckBox *CBSolHighPrecision = nullptr;
    QPushButton *BCalcAstroDados = nullptr;
    QPushButton *BPassagemMeridiana = nullptr;
    QPushButton *BAlmanacPages = nullptr;
    QPlainTextEdit *MemoAstroDados = nullptr;

    TPFormSettings *Settings = nullptr;

    // ---- window state ----
    bool TimeEditGuard = false;
    TLogCarta *LopPlot = nullptr;
    TLogCarta *FixPlot = nullptr;
    bool CurrentLopValid = false;
    double ApLat = 0, ApLon = 0;
    TRetaDeAltura CurrentLop;
    int LopCount = 0;
    std::array<TRetaDeAltura, MaxLops> Lops; // LOP n is Lops[n - 1]
    bool FixValid = false;
    TLOPCrossing Fix;
    // Where the open and save dialogs of LOP lists last pointed.
    QString DlgOpenLOPListFileName, DlgSaveLOPListFileName;

    // ---- connections the application makes ----
    std::function<TDateTime()> LocalClock;            // the system's local date-time
    std::function<IChartWindowLink *()> ChartWindow;  // creates the window when needed
    std::function<IStarFinderLink *()> StarFinderWindow;
    std::function<void()> OnShowAlmanacPages;
    std::function<void()> OnShowDisclaimer;
    std::function<void()> OnShowHelp;

    // Page indexes of TabbedNotebook1.
    enum { PageLOP = 0, PageFix = 1, PageOther = 2 };

    // ---- reading steps ----
    void SelectBody(const QString &name);
    void ReadAssumedPosition();
    void ReadSextantAltitude();
    void ReadGMTDateTime();
    void ReadDipAndIE();

    // ---- commands (each runs through the command wrapper) ----
    void BCalcLOPClick();
    void CalcLOP();
    void ChangeEmEditsDeTempo(QObject *sender);
    void BNowClick();
    void BGetSystemTimeZoneClick();
    void CBDipUnitChange();
    void CBArtificialHorizonLOPClick();
    void TabbedNotebook1Change(int page);

    void FillLOPGrid();
    void BSalvaRetaClick();
    void BLimpaRetaDeAlturaClick();
    void BClearAllRetasClick();
    void BEditaLOPClick();
    void BOpenLOPListClick();
    void BSaveLOPListClick();
    void BCalcPosAstronomicaClick();
    void LoadStoredLOPs();
    void StoreLOPs();
    std::string LopsFilePath() const;

    void BCalcAstroDadosClick();
    void CalcMeridianPassage();
    void CBSolHighPrecisionClick();
    void CBArtificialHorizonOtherClick();

    void DrawLOPPlot();
    void DrawFixPlot();
    void BAbreCartaClick();
    void BStarFinderClick();

    std::vector<TRetaDeAltura> SavedLops() const;

private:
    void BuildInputs(QWidget *area);
    QWidget *BuildLopPage();
    QWidget *BuildFixPage();
    QWidget *BuildOtherPage();
    void CreatePlots(QWidget *lopHolder, QWidget *fixHolder);
    void SetupSettings();
    void Wire();
    void AppendLop(const TRetaDeAltura &r);
    void SetInputsEnabled(bool on);
    void WriteMemo(QPlainTextEdit *memo, const std::vector<std::string> &lines);
    void AddLine(QPlainTextEdit *memo, const std::string &line);
    void RaiseTooManyLOPs();
    // Stores the table after a change (unless the file is left as found, or
    // holds the table already); a failure is reported (reportFailure) with
    // its reason, and so is a file another run changed, with where it is kept.
    void LopsChanged();
    void OpenLop(int n);
    TAstro *FindBody(const QString &name) const;
    // Refuse, naming the field, a sextant altitude (InstrumentAltitude, not
    // yet halved) or an observed altitude that no sight can have; Ho is held
    // to 0..90 degrees at the precision the reports show it.
    void CheckSextantAltitude(bool artificialHorizon);
    void CheckObservedAltitude(double ho);
    // The sight's altitude corrected, as the LOP and the meridian passage
    // both take it: InstrumentAltitude checked, corrected for body with the
    // index error and dip last read, and Ho checked. Changes no global.
    TAltitudeCorrection CorrectSight(const TAstro &body, bool lowerLimb, bool artificialHorizon);

    bool m_lopsFileLeftAsFound = false; // "LOPS.LST" could not be read, or its unread part not be kept aside
    TLopsFileStore m_lopsFile;          // "LOPS.LST" as this run last saw it
};

} // namespace bsv
