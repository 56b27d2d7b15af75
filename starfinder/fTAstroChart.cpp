/*
 * Builds the star finder window and the helpers it needs. TFontSettings, THintSettings and
 * TSkySettings expose the chart's name fonts and the hover label's look as get/set properties
 * through captured closures, so the settings store can reach them by path. The text helpers format
 * magnitudes and print columns and read the grid's angle text back as numbers for sorting. On
 * Calculate the window reads position and GMT, reduces the sun, moon, planets and stars, and lists
 * and plots those above the horizon. It then adds the constellation points, ecliptic and names
 * from a TPosicionadorDeConstelacoes. A time agent animates by stepping the time or by following
 * the clock, and further handlers copy, print and open the font and label dialogs.
 */
#include "starfinder/fTAstroChart.h"

#include "astro/Astros.h"
#include "astro/PACalc.h"
#include "astro/Trigonom.h"
#include "base/Errors.h"
#include "base/MathUtil.h"
#include "base/NumText.h"
#include "controls/NavEdit.h"
#include "controls/NumEdit.h"
#include "controls/hintlike.h"
#include "controls/tmagentn.h"
#include "settings/PSetting.h"
#include "settings/SysTimeZone.h"
#include "starfinder/AstroChart.h"
#include "starfinder/Constelations.h"
#include "starfinder/EdHintLike.h"
#include "widgets/ButtonBitmaps.h"
#include "widgets/TextPrinter.h"
#include "widgets/ComboEdits.h"
#include "widgets/Command.h"
#include "widgets/ExplBtn.h"
#include "widgets/Prompter.h"
#include "widgets/QtColor.h"
#include "widgets/SortGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

namespace bsv {

// The open window; its destructor clears this only when it still points to that window.
TFormStarFinder *FormStarFinder = nullptr;

// ================================================================ settings adapters

TFontSettings::TFontSettings(QObject *parent, FontGet getFont, FontSet setFont, ColorGet getColor,
                             ColorSet setColor)
    : QObject(parent), m_getFont(std::move(getFont)), m_setFont(std::move(setFont)),
      m_getColor(std::move(getColor)), m_setColor(std::move(setColor))
{
}

// Read, edit and write back, so each setter changes one font attribute and keeps the others.
void TFontSettings::change(const std::function<void(QFont &)> &f)
{
    QFont font = m_getFont();
    f(font);
    m_setFont(font);
}

// Negative pixel height at 96 per inch: 9 pt gives -12.
int TFontSettings::Height() const { return -int(Round(m_getFont().pointSizeF() * 96.0 / 72.0)); }

void TFontSettings::SetHeight(int h)
{
    // Takes only negative heights: -12 becomes 9 pt.
    if (h < 0) // a positive height counted the cell with its leading: not kept
        change([h](QFont &f) { f.setPointSizeF(-h * 72.0 / 96.0); });
}

void TFontSettings::SetName(const QString &name)
{
    // An empty family name is ignored.
    if (!name.isEmpty())
        change([&name](QFont &f) { f.setFamily(name); });
}

// Rounded to whole points: 7.6 gives 8.
int TFontSettings::Size() const { return int(Round(m_getFont().pointSizeF())); }

void TFontSettings::SetSize(int points)
{
    // Zero or negative sizes are ignored.
    if (points > 0)
        change([points](QFont &f) { f.setPointSize(points); });
}

TFontSettings::TFontStyles TFontSettings::Style() const
{
    const QFont f = m_getFont();
    TFontStyles s;
    s.setFlag(fsBold, f.bold());
    s.setFlag(fsItalic, f.italic());
    s.setFlag(fsUnderline, f.underline());
    s.setFlag(fsStrikeOut, f.strikeOut());
    return s;
}

void TFontSettings::SetStyle(TFontStyles s)
{
    // Every flag is written, so a style missing from s is switched off.
    change([s](QFont &f) {
        f.setBold(s.testFlag(fsBold));
        f.setItalic(s.testFlag(fsItalic));
        f.setUnderline(s.testFlag(fsUnderline));
        f.setStrikeOut(s.testFlag(fsStrikeOut));
    });
}

THintSettings::THintSettings(QObject *parent, TStringListHint *hint) : QObject(parent), m_hint(hint)
{
    // The font's colour is the hint's fore colour, so the "Font.Color" and "ForeColor" paths reach
    // the same value.
    m_font = new TFontSettings(
        this, [hint] { return hint->Font(); }, [hint](const QFont &f) { hint->SetFont(f); },
        [hint] { return hint->ForeColor(); }, [hint](TColor c) { hint->SetForeColor(c); });
}

// Plain pass-throughs to the label owned by the chart.
int THintSettings::BackColor() const { return m_hint->BackColor(); }
void THintSettings::SetBackColor(int c) { m_hint->SetBackColor(c); }
int THintSettings::ForeColor() const { return m_hint->ForeColor(); }
void THintSettings::SetForeColor(int c) { m_hint->SetForeColor(c); }
bool THintSettings::Frame() const { return m_hint->Frame(); }
void THintSettings::SetFrame(bool v) { m_hint->SetFrame(v); }
bool THintSettings::Shadow() const { return m_hint->Shadow(); }
void THintSettings::SetShadow(bool v) { m_hint->SetShadow(v); }
int THintSettings::ShadowColor() const { return m_hint->ShadowColor(); }
void THintSettings::SetShadowColor(int c) { m_hint->SetShadowColor(c); }
int THintSettings::ShadowSize() const { return m_hint->ShadowSize(); }
void THintSettings::SetShadowSize(int s) { m_hint->SetShadowSize(s); }
bool THintSettings::Transparent() const { return m_hint->Transparent(); }
void THintSettings::SetTransparent(bool v) { m_hint->SetTransparent(v); }

TSkySettings::TSkySettings(QObject *parent, TStarFinder *sky) : QObject(parent)
{
    // The closures capture the chart pointer and reach its fonts and colours directly through its
    // setters, each of which repaints.
    m_constNames = new TFontSettings(
        this, [sky] { return sky->ConstNamesFont(); }, [sky](const QFont &f) { sky->SetConstNamesFont(f); },
        [sky] { return sky->ConstNamesColor(); }, [sky](TColor c) { sky->SetConstNamesColor(c); });
    m_objNames = new TFontSettings(
        this, [sky] { return sky->ObjNamesFont(); }, [sky](const QFont &f) { sky->SetObjNamesFont(f); },
        [sky] { return sky->ObjNamesColor(); }, [sky](TColor c) { sky->SetObjNamesColor(c); });
    // The hover label owned by the chart, so edits through the settings show on the chart.
    m_hint = new THintSettings(this, sky->HintAstro());
}

void TTextComboBox::SetText(const QString &s)
{
    // Text not in the list keeps the current selection; a stored unit that is missing leaves the
    // index at -1.
    const int i = findText(s);
    if (i >= 0)
        setCurrentIndex(i);
}

// ================================================================ text helpers

QString MagnitudeText(double magnitude)
{
    // One decimal place, with '+' added when no '-' is present: 1.5 gives "+1.5".
    QString s = QString::fromStdString(FormatFixed(magnitude, 1, 2));
    if (!s.contains(QLatin1Char('-')))
        s.prepend(QLatin1Char('+'));
    return s;
}

QString FitColumnText(const QString &s, int width)
{
    // Longer text is cut to width - 2 characters plus "..": 15 characters at width 12 give 10
    // characters and "..". Shorter text is padded with spaces to the width.
    if (s.size() > width)
        return s.left(std::max(0, width - 2)) + QStringLiteral("..");
    return s.leftJustified(width, QLatin1Char(' '));
}

namespace {

// The altitude text carries its sign as a trailing "-".
std::optional<double> SignedNumber(QString s)
{
    // "12.3-" is read as -12.3; text that is not a number gives nullopt.
    s = s.trimmed();
    bool negative = false;
    if (s.endsWith(QLatin1Char('-'))) {
        negative = true;
        s.chop(1);
    }
    const auto v = TryStrToFloat(s.toStdString());
    if (!v)
        return std::nullopt;
    return negative ? -*v : *v;
}

int CompareNumbers(const std::optional<double> &a, const std::optional<double> &b)
{
    // Unreadable values sort before any number, and two unreadable values compare equal.
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

// The degree sign used in the angle text.
const QChar Degree(0x00B0);

} // namespace

int CompareHcText(const QString &a, const QString &b)
{
    // " 45°12.3' " -> "45.123": the minutes always take two digits and a decimal.
    auto number = [](QString s) {
        // A trailing '-' survives the removals: "12°30.0'-" becomes "12.300-", which SignedNumber
        // reads as -12.3.
        s.remove(QLatin1Char(',')).remove(QLatin1Char('.')).remove(QLatin1Char('\''));
        s.replace(Degree, QLatin1Char('.'));
        return SignedNumber(s);
    };
    return CompareNumbers(number(a), number(b));
}

int CompareAzText(const QString &a, const QString &b)
{
    // "275°" becomes 275; a trailing '-' still negates.
    auto number = [](QString s) { return SignedNumber(s.remove(Degree)); };
    return CompareNumbers(number(a), number(b));
}

// The sky background chosen by the sun's altitude. Exactly -6 and exactly 0 fall in the middle
// band.
TColor SkyColorForSunAltitude(double sunHc)
{
    if (sunHc < -6.0)
        return 0x000000;
    if (sunHc > 0.0)
        return 0xFF0000;
    return 0x800000;
}

// ================================================================ the window

namespace {

// Parallel to UnitDays; the combo index picks both.
const char *const UnitNames[] = {"seconds", "minutes", "hours", "days", "months", "years"};
// Each unit's length in days; months are taken as 30 days and years as 365.
const double UnitDays[] = {1.0 / 86400.0, 1.0 / 1440.0, 1.0 / 24.0, 1.0, 30.0, 365.0};

TExplorerButton *MakeButton(QWidget *parent, const char *name, const QString &caption, int width)
{
    auto *b = new TExplorerButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->SetCaption(caption);
    b->setFixedSize(width, 24);
    return b;
}

QCheckBox *MakeCheck(QWidget *parent, const char *name, const QString &caption, bool checked)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(checked);
    return c;
}

// The hourglass for the length of a computation, whatever way it ends.
struct WaitCursor {
    // Held for a scope, so an exception still restores the cursor.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// The chart is created before the pages, because buildOptionsPage binds checkboxes to SF and
// TSkySettings captures it.
TFormStarFinder::TFormStarFinder(QWidget *parent, Clock localNow) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormStarFinder"));
    setWindowTitle(QStringLiteral("Brisavant Star Finder"));
    SetClock(std::move(localNow));
    // The same non-raising reduction the constellation positioner uses, so bodies and figures
    // agree.
    Reduce = SightReductionNoRaise;
    CreateAstros();

    SF = new TStarFinder(this);
    SF->setObjectName(QStringLiteral("SF"));
    SF->setMinimumSize(200, 200);
    m_skySettings = new TSkySettings(this, SF);

    PageControlStarFinder = new QTabWidget(this);
    PageControlStarFinder->setObjectName(QStringLiteral("PageControlStarFinder"));
    auto *objects = new QWidget;
    auto *options = new QWidget;
    PageControlStarFinder->addTab(objects, QStringLiteral("Objects"));
    PageControlStarFinder->addTab(options, QStringLiteral("Options"));
    buildObjectsPage(objects);
    buildOptionsPage(options);
    PageControlStarFinder->setFixedWidth(300);

    LAstrosVisiveisTime = new QLabel(this);
    LAstrosVisiveisTime->setObjectName(QStringLiteral("LAstrosVisiveisTime"));
    QFont bold = LAstrosVisiveisTime->font();
    bold.setBold(true);
    LAstrosVisiveisTime->setFont(bold);

    auto *right = new QVBoxLayout;
    right->addWidget(LAstrosVisiveisTime);
    right->addWidget(SF, 1);
    auto *main = new QHBoxLayout(this);
    main->addWidget(PageControlStarFinder);
    main->addLayout(right, 1);
    resize(820, 560);

    TmAgentAnimateAstros = new TNewTimeAgent(this);
    TmAgentAnimateAstros->setObjectName(QStringLiteral("TmAgentAnimateAstros"));
    TmAgentAnimateAstros->SetActionType(TActionType::atFIREEVENT);
    TmAgentAnimateAstros->SetActionSchedule(TActionSchedule::asFIREINTERVAL);
    TmAgentAnimateAstros->SetTimerResolution(250);
    TmAgentAnimateAstros->SetActive(true);
    connect(TmAgentAnimateAstros, &TNewTimeAgent::OnFireEvent, this, [this] { TmAgentAnimateAstrosFireEvent(); });

    PageControlStarFinder->setCurrentIndex(0);

    // Created after every control exists, since the setting paths name controls by object name;
    // Loaded then restores their values.
    Settings = new TPFormSettings(this);
    Settings->SetCompanyName(QStringLiteral("Quorvel"));
    Settings->SetSoftwareName(QStringLiteral("Brisavant"));
    Settings->SetSoftwareVersion(QStringLiteral("CurrentVersion"));
    Settings->ScreenCenter = true;
    addSettings();
    Settings->Loaded();
    EdTimeZone->Loaded();

    // A unit restored from the settings is kept; "hours" only when none was.
    if (CBAnimateUnit->currentIndex() < 0)
        CBAnimateUnit->setCurrentIndex(2);
    // Computes the step from the restored quantity and unit, then sets the labels and the timer
    // from the restored boxes.
    ChangeAnimateInterval();
    UpdateAnimateControls();
    CBAnimateAstrosClick();
}

TFormStarFinder::~TFormStarFinder()
{
    // Stops the agent's ticks before the settings are saved and the bodies freed.
    runQuietly("TFormStarFinder", [this] {
        TmAgentAnimateAstros->SetFireInterval(0);
        Settings->FormDestroying();
    });
    // Releases the bodies made by CreateAstros.
    FreeAstros();
    if (FormStarFinder == this)
        FormStarFinder = nullptr;
}

void TFormStarFinder::SetClock(Clock localNow)
{
    // An empty Clock falls back to NowLocal; BNowClick reads m_now.
    m_now = localNow ? std::move(localNow) : Clock([] { return NowLocal(); });
}

void TFormStarFinder::buildObjectsPage(QWidget *page)
{
    EdLatitude = new TKvPositionEdit(page);
    EdLatitude->setObjectName(QStringLiteral("EdLatitude"));
    EdLatitude->SetPositionType(TPositionType::ptNS);
    EdLatitude->SetDegreeDigits(2);
    EdLongitude = new TKvPositionEdit(page);
    EdLongitude->setObjectName(QStringLiteral("EdLongitude"));
    EdLongitude->SetPositionType(TPositionType::ptWE);
    EdLongitude->SetDegreeDigits(3);
    EdGMTTime = new TKvTimeEdit(page);
    EdGMTTime->setObjectName(QStringLiteral("EdGMTTime"));
    EdGMTDate = new TDateEdit(page);
    EdGMTDate->setObjectName(QStringLiteral("EdGMTDate"));
    EdTimeZone = new TNumEdit(page);
    EdTimeZone->setObjectName(QStringLiteral("EdTimeZone"));
    EdTimeZone->setToolTip(QStringLiteral("Time zone in hours, positive west"));
    BGetSystemTimeZone = MakeButton(page, "BGetSystemTimeZone", QStringLiteral("System"), 60);
    BNow = MakeButton(page, "BNow", QStringLiteral("&Now"), 70);
    BCalcAstrosVisiveis = MakeButton(page, "BCalcAstrosVisiveis", QStringLiteral("&Calculate"), 80);
    SetUpWindowButton(BGetSystemTimeZone, TButtonBitmap::TimeZone);
    SetUpWindowButton(BNow, TButtonBitmap::Clock);
    SetUpWindowButton(BCalcAstrosVisiveis, TButtonBitmap::Calculate);
    LNumAstrosVisiveis = new QLabel(page);
    LNumAstrosVisiveis->setObjectName(QStringLiteral("LNumAstrosVisiveis"));

    CBAnimateAstros = MakeCheck(page, "CBAnimateAstros", QStringLiteral("&Animate"), false);
    SpinAnimateQuant = new QSpinBox(page);
    SpinAnimateQuant->setObjectName(QStringLiteral("SpinAnimateQuant"));
    SpinAnimateQuant->setRange(-1000, 1000);
    SpinAnimateQuant->setValue(1);
    CBAnimateUnit = new TTextComboBox(page);
    CBAnimateUnit->setObjectName(QStringLiteral("CBAnimateUnit"));
    for (const char *u : UnitNames)
        CBAnimateUnit->addItem(QString::fromLatin1(u));
    // Left unselected so the constructor can tell afterwards whether the settings restored a unit.
    CBAnimateUnit->setCurrentIndex(-1); // chosen after the settings are restored
    SpinAnimateFreq = new QSpinBox(page);
    SpinAnimateFreq->setObjectName(QStringLiteral("SpinAnimateFreq"));
    SpinAnimateFreq->setRange(0, 120);
    SpinAnimateFreq->setValue(1);
    SpinAnimateFreq->setSuffix(QStringLiteral(" s"));
    CBCurrentSky = MakeCheck(page, "CBCurrentSky", QStringLiteral("Current sky"), false);
    LUpdateStarFinder = new QLabel(QStringLiteral("Update star finder"), page);
    LAdvanceAnimation = new QLabel(QStringLiteral("advance"), page);
    BCopyVisStarChart = MakeButton(page, "BCopyVisStarChart", QStringLiteral("C&opy"), 60);
    BPrintStuff = MakeButton(page, "BPrintStuff", QStringLiteral("Print"), 70);
    PrintMenu = new QMenu(this);
    PrintObjectList = PrintMenu->addAction(QStringLiteral("Print object list"));
    PrintChart = PrintMenu->addAction(QStringLiteral("Print chart"));
    BPrintStuff->SetDropDownMenu(PrintMenu);
    SetUpWindowButton(BCopyVisStarChart, TButtonBitmap::Copy);
    // The print button keeps its colours and shows the down pattern.
    SetUpWindowButton(BPrintStuff, TButtonBitmap::Print, boPopupMark | boShowBevel | boShowDownPattern);

    // Four columns with one header row; the grid's row count is reset by every calculation.
    GridAstrosVisiveis = new TSortGrid(page);
    GridAstrosVisiveis->setObjectName(QStringLiteral("GridAstrosVisiveis"));
    GridAstrosVisiveis->SetColCount(4);
    GridAstrosVisiveis->SetFixedCols(0);
    GridAstrosVisiveis->SetRowCount(2);
    GridAstrosVisiveis->SetOptions(GridAstrosVisiveis->Options() | goRowSelect);
    const char *titles[] = {"Body", "Hc", "Az", "Mag"};
    for (int c = 0; c < 4; ++c)
        GridAstrosVisiveis->SetCells(c, 0, QString::fromLatin1(titles[c]));
    const int widths[] = {88, 64, 48, 46};
    for (int c = 0; c < 4; ++c)
        GridAstrosVisiveis->SetColWidths(c, widths[c]);
    // Installs the cell-format and sort callbacks.
    showGridFormat();

    auto *g = new QGridLayout(page);
    g->addWidget(new QLabel(QStringLiteral("Latitude:"), page), 0, 0);
    g->addWidget(EdLatitude, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Longitude:"), page), 1, 0);
    g->addWidget(EdLongitude, 1, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("GMT date:"), page), 2, 0);
    g->addWidget(EdGMTDate, 2, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("GMT time:"), page), 3, 0);
    g->addWidget(EdGMTTime, 3, 1);
    g->addWidget(BNow, 3, 2);
    g->addWidget(new QLabel(QStringLiteral("Time zone:"), page), 4, 0);
    g->addWidget(EdTimeZone, 4, 1);
    g->addWidget(BGetSystemTimeZone, 4, 2);
    g->addWidget(BCalcAstrosVisiveis, 5, 0);
    g->addWidget(LNumAstrosVisiveis, 5, 1, 1, 2);
    g->addWidget(CBAnimateAstros, 6, 0);
    g->addWidget(CBCurrentSky, 6, 1, 1, 2);
    // Both labels share one cell; UpdateAnimateControls shows exactly one of them.
    g->addWidget(LAdvanceAnimation, 7, 0);
    g->addWidget(LUpdateStarFinder, 7, 0);
    g->addWidget(SpinAnimateQuant, 7, 1);
    g->addWidget(CBAnimateUnit, 7, 2);
    g->addWidget(new QLabel(QStringLiteral("every"), page), 8, 0);
    g->addWidget(SpinAnimateFreq, 8, 1);
    g->addWidget(BCopyVisStarChart, 9, 0);
    g->addWidget(BPrintStuff, 9, 1);
    g->addWidget(GridAstrosVisiveis, 10, 0, 1, 3);
    g->setRowStretch(10, 1);

    connect(BCalcAstrosVisiveis, &TExplorerButton::clicked, this,
            [this] { runCommand(this, [this] { CalcAstrosVisiveis(); }); });
    connect(BNow, &TExplorerButton::clicked, this, [this] { runCommand(this, [this] { BNowClick(); }); });
    connect(BGetSystemTimeZone, &TExplorerButton::clicked, this,
            [this] { runCommand(this, [this] { BGetSystemTimeZoneClick(); }); });
    connect(BCopyVisStarChart, &TExplorerButton::clicked, this,
            [this] { runCommand(this, [this] { BCopyVisStarChartClick(); }); });
    connect(PrintObjectList, &QAction::triggered, this,
            [this] { runCommand(this, [this] { BPrintVisibleStarsListClick(); }); });
    connect(PrintChart, &QAction::triggered, this,
            [this] { runCommand(this, [this] { BPrintVisibleStarsChartClick(); }); });
    connect(CBAnimateAstros, &QCheckBox::toggled, this, [this] { runCommand(this, [this] { CBAnimateAstrosClick(); }); });
    connect(SpinAnimateFreq, &QSpinBox::valueChanged, this,
            [this] { runCommand(this, [this] { CBAnimateAstrosClick(); }); });
    connect(SpinAnimateQuant, &QSpinBox::valueChanged, this,
            [this] { runCommand(this, [this] { ChangeAnimateInterval(); }); });
    connect(CBAnimateUnit, &QComboBox::currentIndexChanged, this,
            [this] { runCommand(this, [this] { ChangeAnimateInterval(); }); });
    connect(CBCurrentSky, &QCheckBox::toggled, this, [this] { runCommand(this, [this] { UpdateAnimateControls(); }); });
    // Clicks and keyboard moves alike pick the body of the current row.
    connect(GridAstrosVisiveis->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { runCommand(this, [this] { GridAstrosVisiveisClick(); }); });
    // Clicking the already current row does not change the current index, so clicked selects it
    // again.
    connect(GridAstrosVisiveis, &QAbstractItemView::clicked, this,
            [this] { runCommand(this, [this] { GridAstrosVisiveisClick(); }); });
}

void TFormStarFinder::buildOptionsPage(QWidget *page)
{
    CBConstelacoes = MakeCheck(page, "CBConstelacoes", QStringLiteral("Constelation &Lines"), true);
    CBNomes = MakeCheck(page, "CBNomes", QStringLiteral("Constelation &Names"), false);
    CBEcliptica = MakeCheck(page, "CBEcliptica", QStringLiteral("&Ecliptic"), false);
    CBGridAltitudes = MakeCheck(page, "CBGridAltitudes", QStringLiteral("&Altitudes"), true);
    CBGridAzimuths = MakeCheck(page, "CBGridAzimuths", QStringLiteral("A&zimuths"), true);
    CBOverhead = MakeCheck(page, "CBOverhead", QStringLiteral("&Overhead view"), false);
    CBObjectNames = MakeCheck(page, "CBObjectNames", QStringLiteral("O&bject Names"), false);
    CBAntialias = MakeCheck(page, "CBAntialias", QStringLiteral("An&tialias"), false);
    // Hidden but still bound below. It has no settings path, so its state is not stored.
    CBAntialias->setVisible(false);
    BObjNamesFont = new QPushButton(QStringLiteral("Object Names"), page);
    BObjNamesFont->setObjectName(QStringLiteral("BObjNamesFont"));
    BConstNamesFont = new QPushButton(QStringLiteral("Constellation Names"), page);
    BConstNamesFont->setObjectName(QStringLiteral("BConstNamesFont"));
    BEditHintAstros = new QPushButton(QStringLiteral("Floating Cursor"), page);
    BEditHintAstros->setObjectName(QStringLiteral("BEditHintAstros"));

    auto *v = new QVBoxLayout(page);
    for (QWidget *w : {static_cast<QWidget *>(CBConstelacoes), static_cast<QWidget *>(CBNomes),
                       static_cast<QWidget *>(CBEcliptica), static_cast<QWidget *>(CBGridAltitudes),
                       static_cast<QWidget *>(CBGridAzimuths), static_cast<QWidget *>(CBOverhead),
                       static_cast<QWidget *>(CBObjectNames), static_cast<QWidget *>(CBAntialias)})
        v->addWidget(w);
    auto *fonts = new QLabel(QStringLiteral("Fonts:"), page);
    v->addWidget(fonts);
    v->addWidget(BObjNamesFont);
    v->addWidget(BConstNamesFont);
    v->addWidget(BEditHintAstros);
    v->addStretch(1);

    TStarFinder *sky = SF;
    // Connects the box and also applies its present state once, so the chart starts in step with
    // the boxes; settings restored later reach it through toggled.
    auto bind = [this, sky](QCheckBox *box, void (TStarFinder::*set)(bool)) {
        connect(box, &QCheckBox::toggled, this, [sky, set](bool on) { (sky->*set)(on); });
        (sky->*set)(box->isChecked());
    };
    bind(CBGridAltitudes, &TStarFinder::SetGridAltitudes);
    bind(CBGridAzimuths, &TStarFinder::SetGridAzimuths);
    bind(CBConstelacoes, &TStarFinder::SetDrawConstelations);
    bind(CBOverhead, &TStarFinder::SetOverhead);
    bind(CBNomes, &TStarFinder::SetDrawConstelationNames);
    bind(CBEcliptica, &TStarFinder::SetDrawEcliptica);
    bind(CBAntialias, &TStarFinder::SetAntialias);
    bind(CBObjectNames, &TStarFinder::SetDrawObjectNames);

    connect(BObjNamesFont, &QPushButton::clicked, this, [this] { runCommand(this, [this] { BObjNamesFontClick(); }); });
    connect(BConstNamesFont, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { BConstNamesFontClick(); }); });
    connect(BEditHintAstros, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { BEditHintAstrosClick(); }); });
}

void TFormStarFinder::addSettings()
{
    // Each path is an object name and a property, read and written by the settings store. SF paths
    // go through the chart's font and hint sub-objects.
    static const char *const paths[] = {
        "SpinAnimateQuant.Value", "SpinAnimateFreq.Value", "CBConstelacoes.Checked", "CBEcliptica.Checked",
        "CBGridAltitudes.Checked", "CBGridAzimuths.Checked", "CBNomes.Checked", "CBObjectNames.Checked",
        "CBOverhead.Checked", "EdGMTDate.Text", "EdGMTTime.Value", "EdLatitude.Position", "EdLongitude.Position",
        "CBAnimateUnit.Text", "SF.ConstNamesFont.Color", "SF.ConstNamesFont.Name", "SF.ConstNamesFont.Size",
        "SF.ConstNamesFont.Style", "SF.ObjNamesFont.Color", "SF.ObjNamesFont.Name", "SF.ObjNamesFont.Size",
        "SF.ObjNamesFont.Style", "SF.HintAstro.BackColor", "SF.HintAstro.Font.Charset",
        "SF.HintAstro.Font.Height", "SF.HintAstro.Font.Color", "SF.HintAstro.Font.Name",
        "SF.HintAstro.Font.Size", "SF.HintAstro.Font.Style", "SF.HintAstro.ForeColor", "SF.HintAstro.Frame",
        "SF.HintAstro.Shadow", "SF.HintAstro.ShadowColor", "SF.HintAstro.ShadowSize",
        "SF.HintAstro.Transparent", "EdTimeZone.Value", "CBCurrentSky.Checked"};
    for (const char *p : paths)
        Settings->AddSetting(QString::fromLatin1(p));
}

void TFormStarFinder::showGridFormat()
{
    // Header rows keep their look. Hc, Az and Mag are right-aligned, odd and even rows alternate
    // brushes, and selection overrides both.
    GridAstrosVisiveis->OnGetCellFormat = [](TSortGrid *grid, int col, int row, TGridDrawState state,
                                             TFormatOptions &fmt) {
        if (row < grid->FixedRows())
            return;
        if (col >= 1 && col <= 3)
            fmt.AlignmentHorz = TAlignment::taRightJustify;
        fmt.Brush = row % 2 == 1 ? 0xFFFFFF : 0xE0E0E0;
        if (state & gdSelected) {
            fmt.Brush = 0x808080;
            fmt.FontColor = 0xFFFFFF;
        }
    };
    // Body sorts alphabetically without case; Hc and Az sort through the numeric text comparers;
    // Mag keeps the grid's default sort.
    GridAstrosVisiveis->OnBeginSort = [](TSortGrid *, int col, TSortOptions &opt) {
        switch (col) {
        case 0:
            opt.SortStyle = ssAlphabetic;
            opt.SortCaseSensitive = false;
            break;
        case 1:
            opt.SortStyle = ssCustom;
            opt.SortCompare = CompareHcText;
            break;
        case 2:
            opt.SortStyle = ssCustom;
            opt.SortCompare = CompareAzText;
            break;
        default:
            break;
        }
    };
}

// ---------------------------------------------------------------- computing

TDateTime TFormStarFinder::readGMTDate() const
{
    const TDateTime d = EdGMTDate->GetDate();
    if (d == 0.0) // empty or unreadable: never the sky of 30/12/1899
        throw Error("Invalid date");
    return d;
}

void TFormStarFinder::addVisibleAstros(double day, double month, double year, double hours, double lat,
                                       double lon, int &n, double &sunHc)
{
    // Computes GHA and declination, reduces them with Reduce, and for a body above the horizon
    // fills grid row n and adds the body to the chart.
    auto add = [&](TAstro *astro, int icon, bool isSun) {
        double gha = 0, dec = 0, hc = 0, lha = 0, intercept = 0, zn = 0;
        bool above = false;
        astro->CalcGHADec(day, month, year, hours, gha, dec);
        Reduce(dec, gha, lat, lon, 0.0, hc, lha, intercept, above, zn);
        // Recorded before the horizon test, so the sky colour follows the sun even when it is
        // down.
        if (isSun)
            sunHc = hc;
        if (!above)
            return;
        // Incremented first, so bodies fill rows 1 upward below the header row 0.
        ++n;
        const QString name = QString::fromStdString(astro->Name);
        GridAstrosVisiveis->SetCells(0, n, name);
        // CompareHcText parses this text back when sorting, so the two formats must stay in step.
        GridAstrosVisiveis->SetCells(1, n, QString::fromStdString(AngleToStrDM1(hc, " -")));
        // Whole degrees plus the degree sign, the form CompareAzText strips.
        GridAstrosVisiveis->SetCells(2, n, QString::fromStdString(FormatFixed(zn, 0, 4)) + Degree);
        GridAstrosVisiveis->SetCells(3, n, MagnitudeText(astro->GetMagnitude()));
        SF->AddAstro(name, icon, astro->GetRA(), astro->GetDecl(), hc, zn);
    };
    // The sun goes first, so sunHc is always set; the grid lists the sun, moon, planets and then
    // stars until it is sorted.
    add(Sol, aiSun, true);
    add(Lua, aiMoon, false);
    for (TPlaneta *p : Planetas)
        add(p, aiPlanet, false);
    for (TEstrela *s : Estrelas)
        add(s, aiStar, false);
}

void TFormStarFinder::CalcAstrosVisiveis()
{
    const double lat = EdLatitude->Position();
    const double lon = EdLongitude->Position();
    // The date is read before anything is cleared, so an invalid date throws and leaves the last
    // chart and grid showing; trunc drops any time part.
    const TDateTime date = std::trunc(readGMTDate());
    const TDateTime time = EdGMTTime->Value();
    // The combined UT feeds the positioner; the date parts and hours feed the body reductions.
    const TDateTime ut = ComposeDateTime(date, time);
    const DateParts d = DecodeDate(date);
    const double hours = time * 24.0;

    WaitCursor wait;
    SF->Clear();
    // Grows the grid to 70 rows and blanks the first three columns of rows 1 to 69; column 3 is
    // written for every row that is filled.
    GridAstrosVisiveis->SetRowCount(70);
    for (int r = 1; r < 70; ++r)
        for (int c = 0; c <= 2; ++c)
            GridAstrosVisiveis->SetCells(c, r, QString());
    int n = 0;
    // However the computation ends, the grid shows exactly the rows it filled.
    struct RowsGuard {
        TSortGrid *grid;
        int &n;
        // Sets header plus n rows on every exit, including an exception midway.
        ~RowsGuard() { grid->SetRowCount(n + 1); }
    } rows{GridAstrosVisiveis, n};

    double sunHc = 0;
    addVisibleAstros(d.day, d.month, d.year, hours, lat, lon, n, sunHc);
    LNumAstrosVisiveis->setText(QString::number(n) + QStringLiteral(" visible"));
    SF->SetBackColor(SkyColorForSunAltitude(sunHc));

    // A new positioner per call, so its sidereal cache does not carry over between calculations.
    TPosicionadorDeConstelacoes pos;
    pos.CalculaPosicoes(ut, lat, lon);
    // Empty entries lift the pen, so separate figures are not joined.
    for (const auto &p : pos.Pontos()) {
        if (p)
            SF->AddConstelationPoint(p->Hc, p->Zn);
        else
            SF->PenUp();
    }
    for (const auto &p : pos.Ecliptica())
        SF->AddEclipticaPoint(p.Hc, p.Zn);
    for (const auto &p : pos.Nomes())
        SF->AddConstelationName(QString::fromStdString(p.Name), p.Hc, p.Zn);

    // A single repaint after all the points are added.
    SF->Invalidate();
    LAstrosVisiveisTime->setText(QStringLiteral("Lat: ") + EdLatitude->GetPositionText() + QStringLiteral("  Lon: ") +
                                 EdLongitude->GetPositionText() + QStringLiteral(" - ") + EdGMTDate->text() +
                                 QStringLiteral(" ") + EdGMTTime->GetTimeText() + QStringLiteral(" GMT"));
}

void TFormStarFinder::BNowClick()
{
    const double tz = EdTimeZone->Value();
    CheckTimeZoneLongitude(EdLongitude->Position(), tz, this);
    // The zone is positive west, so GMT = local + tz hours: 10:00 local with tz 3 gives 13:00 GMT.
    const TDateTime g = AddDays(m_now(), tz / 24.0);
    EdGMTDate->SetDate(DateOf(g));
    EdGMTTime->SetValue(TimeOf(g));
    CalcAstrosVisiveis();
}

void TFormStarFinder::BGetSystemTimeZoneClick() { EdTimeZone->SetValue(SystemTimeZone()); }

// ---------------------------------------------------------------- animation

void TFormStarFinder::ChangeAnimateInterval()
{
    const int unit = CBAnimateUnit->currentIndex();
    if (unit < 0)
        return;
    // The step in days: 15 minutes gives 15/1440 = 0.0104. A negative quantity steps backwards;
    // with no unit the old step is kept.
    m_step = SpinAnimateQuant->value() * UnitDays[unit];
}

void TFormStarFinder::CBAnimateAstrosClick()
{
    // Seconds converted to days: 1 s gives 1/86400. A frequency of 0 gives interval 0, the same as
    // unchecked.
    TmAgentAnimateAstros->SetFireInterval(CBAnimateAstros->isChecked() ? SpinAnimateFreq->value() / 86400.0 : 0.0);
}

void TFormStarFinder::TmAgentAnimateAstrosFireEvent()
{
    runCommand(this, [this] {
        try {
            // The current-sky mode resets to now on each tick; otherwise the shown GMT advances by
            // m_step.
            if (CBCurrentSky->isChecked()) {
                BNowClick();
            } else {
                const TDateTime g = AddDays(ComposeDateTime(readGMTDate(), EdGMTTime->Value()), m_step);
                EdGMTDate->SetDate(DateOf(g));
                EdGMTTime->SetValue(TimeOf(g));
                CalcAstrosVisiveis();
            }
        } catch (...) {
            // Stop before the message shows: a step that failed fails again on
            // every tick, and each would add a box.
            CBAnimateAstros->setChecked(false);
            TmAgentAnimateAstros->SetFireInterval(0);
            // Rethrown so runCommand reports the failure once.
            throw;
        }
    });
}

void TFormStarFinder::UpdateAnimateControls()
{
    // The current-sky mode has no step, so the step quantity and unit are hidden.
    const bool current = CBCurrentSky->isChecked();
    LUpdateStarFinder->setVisible(current);
    LAdvanceAnimation->setVisible(!current);
    SpinAnimateQuant->setVisible(!current);
    CBAnimateUnit->setVisible(!current);
}

// ---------------------------------------------------------------- output

void TFormStarFinder::BCopyVisStarChartClick()
{
    QImage img;
    SF->DrawToBitmap(img);
    // Converted to RGB32 before it goes on the clipboard.
    QGuiApplication::clipboard()->setImage(img.convertToFormat(QImage::Format_RGB32));
}

void TFormStarFinder::BPrintVisibleStarsChartClick()
{
    // A cancelled dialog prints nothing. The same printer object is reused, so choices carry over
    // between prints.
    if (!prompter().PrintDialog(this, m_printer))
        return;
    SF->PrintChart(m_printer, LAstrosVisiveisTime->text());
}

void TFormStarFinder::BPrintVisibleStarsListClick()
{
    if (!prompter().PrintDialog(this, m_printer))
        return;
    TTextPrinter prn(m_printer, FixedPitchFont(10, true));
    prn.WriteLn();
    prn.WriteLn();
    prn.WriteLn(LAstrosVisiveisTime->text());
    prn.WriteLn(EdLatitude->GetPositionText() + QStringLiteral("  ") + EdLongitude->GetPositionText() +
                QStringLiteral(" - ") + LNumAstrosVisiveis->text());
    prn.SetFont(FixedPitchFont(10, false));
    prn.WriteLn();
    // Every row, header included, goes out in fixed columns of 15, 12 and 12 characters;
    // magnitudes are not printed.
    for (int r = 0; r < GridAstrosVisiveis->RowCount(); ++r)
        prn.WriteLn(QStringLiteral(" ") + FitColumnText(GridAstrosVisiveis->Cells(0, r), 15) +
                    FitColumnText(GridAstrosVisiveis->Cells(1, r), 12) +
                    FitColumnText(GridAstrosVisiveis->Cells(2, r), 12));
    prn.SetFont(FixedPitchFont(8, false));
    prn.WriteLn(QStringLiteral("---------------------------------------------"));
    prn.WriteLn(QStringLiteral("Brisavant Light"));
    prn.Close();
    // Keeps the lines the text printer produced.
    m_printed = prn.Lines();
}

namespace {

// The names' font, then their colour: the font dialog has no colour of its
// own. Cancelling the font changes nothing; cancelling the colour keeps the
// new font with the old colour.
void ChooseNamesLook(QWidget *parent, const QFont &font, TColor color,
                     const std::function<void(const QFont &, TColor)> &apply)
{
    const auto f = prompter().FontDialog(parent, font);
    if (!f)
        return;
    const auto c = prompter().ColorDialog(parent, ToQColor(color));
    // A cancelled colour dialog keeps the old colour.
    apply(*f, c ? FromQColor(*c) : color);
}

} // namespace

void TFormStarFinder::BObjNamesFontClick()
{
    ChooseNamesLook(this, SF->ObjNamesFont(), SF->ObjNamesColor(), [this](const QFont &f, TColor c) {
        SF->SetObjNamesFont(f);
        SF->SetObjNamesColor(c);
    });
}

void TFormStarFinder::BConstNamesFontClick()
{
    ChooseNamesLook(this, SF->ConstNamesFont(), SF->ConstNamesColor(), [this](const QFont &f, TColor c) {
        SF->SetConstNamesFont(f);
        SF->SetConstNamesColor(c);
    });
}

void TFormStarFinder::BEditHintAstrosClick()
{
    // The result is ignored and the chart repaints either way. The current sky colour is passed as
    // the test background.
    EditHintProperties(*SF->HintAstro(), SF->BackColor(), this);
    SF->Invalidate();
}

void TFormStarFinder::GridAstrosVisiveisClick()
{
    // Selects on the chart the body named in the current row's first column.
    const int row = GridAstrosVisiveis->Row();
    SF->SelectAstro(GridAstrosVisiveis->Cells(0, row));
}

} // namespace bsv
