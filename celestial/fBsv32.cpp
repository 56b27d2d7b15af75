// TFormBsv32: construction, the observation inputs, the time coupling and
// the computation of one line of position.
#include "celestial/fBsv32.h"

#include "astro/Astros.h"
#include "astro/PACalc.h"
#include "astro/Sextante.h"
#include "astro/Trigonom.h"
#include "base/Errors.h"
#include "base/FormatSettings.h"
#include "base/NumText.h"
#include "base/TextCodec.h"
#include "chart/Dcarta.h"
#include "controls/KvCheckBox.h"
#include "controls/NavEdit.h"
#include "controls/NumEdit.h"
#include "settings/DlgShowOnceMsg.h"
#include "settings/SysTimeZone.h"
#include "widgets/ButtonBitmaps.h"
#include "widgets/ComboEdits.h"
#include "widgets/Command.h"

#include <QCheckBox>
#include <QDataStream>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace bsv {

namespace {

const char *const IEWarning =
    "Warning: The signal for the Index Error (IE) has changed in version 3.0 to conform the most used convention.";

// Captions of the sight inputs, which the messages about them repeat.
const char *const CaptionAltitude = "Sextant altitude (Hs):";
// The captions for altitude, IE and dip also begin the error messages that ReadDipAndIE,
// CheckSextantAltitude and CheckObservedAltitude throw, so a message names the field exactly as it
// is labelled.
const char *const CaptionIE = "IE ('):";
const char *const CaptionDip = "Height of eye / dip:";

// Rows of saved LOPs the table shows at the window's first size.
constexpr int LopRowsShown = 6;

QString Q(const std::string &s) { return QString::fromStdString(s); }
std::string S(const QString &s) { return s.toStdString(); }
// Used for every minutes-of-arc figure in the LOP report and for the IE limit in the error
// message, so all of them show one decimal place.
std::string F41(double v) { return FormatFixed(v, 1, 4); }

// The widest text of each saved-LOP column: all digits of the widest kind,
// signs and letters, and the longest body name of the list.
QStringList WidestLopCells(const QComboBox &bodies, const QFont &font)
{
    // Pixel widths in the given font choose the widest body name, not character counts. A wider
    // name replaces the current one only when it is strictly wider, so on a tie the earlier item
    // stays. An empty combo leaves the name empty.
    const QFontMetrics fm(font);
    QString name;
    for (int i = 0; i < bodies.count(); ++i)
        if (fm.horizontalAdvance(bodies.itemText(i)) > fm.horizontalAdvance(name))
            name = bodies.itemText(i);
    // The eight entries follow the titles the constructor sets: #, Lat, Lon, Intercept, Object,
    // Time, Hi, Az. FitColumns pairs them with the columns by index, so reordering one list
    // without the other sizes the wrong columns.
    return {QStringLiteral("20"),
            Q(AngleToStrDM1(-88.8888, "NS")),
            Q(AngleToStrDM1(-178.8888, "WE")),
            Q(FormatFixed(-888.8, 1, 4)),
            name,
            Q(HoursToHMS(-20.888)),
            Q(AngleToStrDM1(-88.8888, " -")),
            Q(FormatFixed(358, 0, 3) + DegreeSign)};
}

// The object name must match the first part of each path that SetupSettings passes to AddSetting,
// such as "EdDip.Value". Renaming a widget here without changing that path separates the widget
// from its stored value.
template <class W> W *Named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

// ---------------------------------------------------------------- TLopGrid

TLopGrid::TLopGrid(int rows, int cols, QWidget *parent) : QTableWidget(rows, cols, parent)
{
    // The grid is for display and picking: whole rows are selected, only one at a time, and cells
    // cannot be edited in place.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->hide();
}

void TLopGrid::SetTitles(const QStringList &titles)
{
    // The title row needs a row 0 to exist, so an empty table gets one row first.
    setRowCount(std::max(rowCount(), 1));
    for (int c = 0; c < titles.size() && c < columnCount(); ++c)
        setItem(0, c, new QTableWidgetItem(titles[c]));
    // The titles are written both as items in row 0 and as header labels. Row 0 is then hidden, so
    // only the header shows them.
    setHorizontalHeaderLabels(titles);
    setRowHidden(0, true);
}

void TLopGrid::FitColumns(const QStringList &widest, int rows)
{
    // Cells and header are measured with their own fonts, because the header font can differ from
    // the cell font.
    const QFontMetrics cells(font());
    const QFontMetrics titles(horizontalHeader()->font());
    // The cell's text margins on both sides, and some air.
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 8;
    int total = 0;
    for (int c = 0; c < columnCount(); ++c) {
        // A column's width is its title width plus 16, raised to the widest sample cell plus the
        // margins. For example, if the focus-frame margin is 2 px, margins = 2*(2+1)+8 = 14, and a
        // 60 px sample needs 74 px. That wins over a 40 px title, which needs only 56.
        int w = titles.horizontalAdvance(horizontalHeaderItem(c) ? horizontalHeaderItem(c)->text() : QString()) + 16;
        if (c < widest.size())
            w = std::max(w, cells.horizontalAdvance(widest[c]) + margins);
        setColumnWidth(c, w);
        total += w;
    }
    // Room for the vertical scroll bar, which comes with a long table.
    const int frame = 2 * frameWidth();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The minimum width is the sum of the columns plus both frames plus one scroll bar. The
    // minimum height is the frame, the header and the given number of default-height rows; for
    // example, 6 rows of 30 px add 180 px.
    setMinimumSize(total + frame + bar,
                   frame + horizontalHeader()->sizeHint().height() + rows * verticalHeader()->defaultSectionSize());
}

// Stores and restores the column widths. This is what the "GridRetasPosicao.ColWidths" entry in
// SetupSettings refers to.
void TLopGrid::DefineProperties(TPHiddenPropsUse &filer) { DefineColumnWidths(filer, *this); }

int TLopGrid::SelectedRow() const
{
    const int r = currentRow();
    // With no current row, currentRow() is -1 and 0 is returned. Row 0 is the hidden title row.
    return r < 0 ? 0 : r;
}

// The column comes before the row here, unlike item(row, col). A missing item gives an empty
// string.
QString TLopGrid::Cell(int col, int row) const
{
    const QTableWidgetItem *it = item(row, col);
    return it ? it->text() : QString();
}

void TLopGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The base handler runs first so the clicked row is already current when dblClicked reaches
    // BEditaLOPClick.
    QTableWidget::mouseDoubleClickEvent(e);
    emit dblClicked();
}

// ---------------------------------------------------------------- creation

TFormBsv32::TFormBsv32(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormBsv32"));
    setWindowTitle(QStringLiteral("Celestial Navigation"));
    // BNowClick reads the time through this callable, so it can be replaced without touching the
    // button code.
    LocalClock = [] { return NowLocal(); };

    auto *top = new QVBoxLayout(this);
    auto *inputs = new QWidget(this);
    BuildInputs(inputs);
    top->addWidget(inputs);

    // The order of addTab must agree with the PageLOP, PageFix and PageOther indices that Wire and
    // TabbedNotebook1Change use to find each page.
    TabbedNotebook1 = Named(new QTabWidget(this), "TabbedNotebook1");
    TabbedNotebook1->addTab(BuildLopPage(), QStringLiteral("Line of Position"));
    TabbedNotebook1->addTab(BuildFixPage(), QStringLiteral("Astronomical Position"));
    TabbedNotebook1->addTab(BuildOtherPage(), QStringLiteral("Other Calculations"));
    top->addWidget(TabbedNotebook1, 1);

    auto *bottom = new QHBoxLayout;
    auto windowButton = [this](const char *caption, const char *name, TButtonBitmap bitmap) {
        auto *b = Named(new TExplorerButton(this), name);
        b->SetCaption(QString::fromUtf8(caption));
        SetUpWindowButton(b, bitmap);
        return b;
    };
    BAbreCarta = windowButton("Cha&rt", "BAbreCarta", TButtonBitmap::Chart); // Alt+C is "&Calculate"
    BStarFinder = windowButton("S&tar finder", "BStarFinder", TButtonBitmap::StarFinder);
    BDisclaimer = windowButton("&Important information", "BDisclaimer", TButtonBitmap::Information);
    BHelp = windowButton("Help", "BHelp", TButtonBitmap::Help);
    for (TExplorerButton *b : {BAbreCarta, BStarFinder, BDisclaimer, BHelp})
        bottom->addWidget(b);
    bottom->addStretch(1);
    top->addLayout(bottom);

    // FormCreate.
    TimeEditGuard = false;
    // The application's number format is forced to a point decimal separator before any number is
    // formatted or read by the code below.
    AppFormat().DecimalSeparator = '.';
    // The bodies must exist before the list below is filled from Sol, Lua, Planetas, Estrelas and
    // PtoVernal.
    CreateAstros();
    // The list runs Sun, Moon, planets, stars, then the vernal point, and index 0 (the Sun) is
    // selected. FindBody matches by name, so this order only affects display.
    LBStars->clear();
    LBStars->addItem(Q(Sol->Name));
    LBStars->addItem(Q(Lua->Name));
    for (TPlaneta *p : Planetas)
        LBStars->addItem(Q(p->Name));
    for (TEstrela *s : Estrelas)
        LBStars->addItem(Q(s->Name));
    LBStars->addItem(Q(PtoVernal->Name));
    LBStars->setCurrentIndex(0);
    CurrentLopValid = false;
    FixValid = false;
    // The titles must be set before FitColumns, which measures the header item texts.
    GridRetasPosicao->SetTitles({"#", "Lat", "Lon", "Intercept", "Object", "Time", "Hi", "Az"});
    GridRetasPosicao->FitColumns(WidestLopCells(*LBStars, GridRetasPosicao->font()), LopRowsShown);
    // Saved LOPs are loaded through runCommand, like every button handler.
    runCommand(this, [this] { LoadStoredLOPs(); });
    ApLat = ApLon = 0;
    // The short date format is appended to the tooltips set in BuildInputs, for example "Local
    // date (dd/mm/yyyy)" when that is the format.
    const QString fmt = QStringLiteral(" (") + Q(AppFormat().ShortDateFormat) + QStringLiteral(")");
    EdLocalDate->setToolTip(EdLocalDate->toolTip() + fmt);
    EdGMTDate->setToolTip(EdGMTDate->toolTip() + fmt);
    // Wire runs only after every widget exists. It also creates the plots from the holders stored
    // on the pages.
    Wire();
    // This comes after Wire, so the tab change reaches TabbedNotebook1Change and enables the
    // inputs for the "Other Calculations" page.
    TabbedNotebook1->setCurrentIndex(PageOther);

    SetupSettings();
    // Restored values must not drive the time coupling half-way through.
    TimeEditGuard = true;
    // Restoring the values sets the time and date edits one at a time. With the guard up, none of
    // those changes recomputes the other pair from half-restored data.
    Settings->Loaded();
    TimeEditGuard = false;
    // The saved unit index (the Tag) is used only if it is 0, 1 or 2; any other value leaves the
    // combo at its first item. Setting the index also fires CBDipUnitChange, which writes the same
    // index back to the Tag.
    if (CBDipUnit->Tag() >= 0 && CBDipUnit->Tag() < 3)
        CBDipUnit->setCurrentIndex(CBDipUnit->Tag());
    // The Sun's precision flag is synchronised with the checkbox as restored. Later changes go
    // through CBSolHighPrecisionClick.
    if (Sol)
        Sol->Precise = CBSolHighPrecision->isChecked();
    // These handlers are called directly because a restored value equal to the default emits no
    // toggled signal, and the limb checkboxes would otherwise keep their initial enabled state.
    CBArtificialHorizonLOPClick();
    CBArtificialHorizonOtherClick();
}

TFormBsv32::~TFormBsv32()
{
    // The settings are told first, while every widget is still alive, before the bodies are freed
    // and the LOPs stored.
    Settings->FormDestroying();
    runQuietly("TFormBsv32", [] { FreeAstros(); });
    runQuietly("StoreLOPs", [this] { StoreLOPs(); });
}

void TFormBsv32::BuildInputs(QWidget *area)
{
    auto *g = new QGridLayout(area);
    g->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    auto label = [&](const char *text, int r, int c) { g->addWidget(new QLabel(QString::fromUtf8(text), area), r, c); };

    label("Local time:", row, 0);
    EdLocalTime = Named(new TKvTimeEdit(area), "EdLocalTime");
    g->addWidget(EdLocalTime, row, 1);
    label("Local date:", row, 2);
    EdLocalDate = Named(new TDateEdit(area), "EdLocalDate");
    EdLocalDate->SetYearDigits(TYearDigits::dyFour);
    EdLocalDate->setToolTip(QStringLiteral("Local date"));
    g->addWidget(EdLocalDate, row, 3);
    BNow = Named(new QPushButton(QStringLiteral("&Now!"), area), "BNow");
    g->addWidget(BNow, row, 4);
    ++row;
    label("GMT time:", row, 0);
    EdGMTTime = Named(new TKvTimeEdit(area), "EdGMTTime");
    g->addWidget(EdGMTTime, row, 1);
    label("GMT date:", row, 2);
    EdGMTDate = Named(new TDateEdit(area), "EdGMTDate");
    EdGMTDate->SetYearDigits(TYearDigits::dyFour);
    EdGMTDate->setToolTip(QStringLiteral("GMT date"));
    g->addWidget(EdGMTDate, row, 3);
    ++row;
    label("Time zone:", row, 0);
    EdTimeZone = Named(new TNumEdit(area), "EdTimeZone");
    EdTimeZone->SetValue(0);
    g->addWidget(EdTimeZone, row, 1);
    BGetSystemTimeZone = Named(new QPushButton(QStringLiteral("System"), area), "BGetSystemTimeZone");
    g->addWidget(BGetSystemTimeZone, row, 2);
    label("Watch error (s):", row, 3);
    EdWatchError = Named(new QSpinBox(area), "EdWatchError");
    // The watch error is limited to plus or minus one day in seconds. ChangeEmEditsDeTempo divides
    // it by 86400 to get days.
    EdWatchError->setRange(-86400, 86400);
    g->addWidget(EdWatchError, row, 4);
    ++row;
    label("Lat:", row, 0);
    EdLatitude = Named(new TKvPositionEdit(area), "EdLatitude");
    EdLatitude->SetPositionType(TPositionType::ptNS);
    // Latitude takes two degree digits and longitude three, matching their ranges of up to 90 and
    // 180 degrees.
    EdLatitude->SetDegreeDigits(2);
    EdLatitude->SetMinFracDigits(1);
    g->addWidget(EdLatitude, row, 1);
    label("Lon:", row, 2);
    EdLongitude = Named(new TKvPositionEdit(area), "EdLongitude");
    EdLongitude->SetPositionType(TPositionType::ptWE);
    EdLongitude->SetDegreeDigits(3);
    EdLongitude->SetMinFracDigits(1);
    g->addWidget(EdLongitude, row, 3);
    ++row;
    label(CaptionAltitude, row, 0);
    EdAltitude = Named(new TKvPositionEdit(area), "EdAltitude");
    EdAltitude->SetPositionType(TPositionType::ptAngle);
    EdAltitude->SetDegreeDigits(3);
    EdAltitude->SetMinFracDigits(1);
    g->addWidget(EdAltitude, row, 1);
    label(CaptionIE, row, 2);
    EdIE = Named(new TNumEdit(area), "EdIE");
    EdIE->SetValue(0);
    g->addWidget(EdIE, row, 3);
    ++row;
    label(CaptionDip, row, 0);
    EdDip = Named(new TNumEdit(area), "EdDip");
    EdDip->SetValue(0);
    g->addWidget(EdDip, row, 1);
    CBDipUnit = Named(new TTagComboBox(area), "CBDipUnit");
    // The item index is the unit: meters 0, feet 1, minutes 2. ReadDipAndIE compares it with
    // duMinutes, and the constructor accepts a restored Tag only in 0..2.
    CBDipUnit->addItems({QStringLiteral("meters"), QStringLiteral("feet"), QStringLiteral("minutes")});
    g->addWidget(CBDipUnit, row, 2);
    label("Body:", row, 3);
    LBStars = Named(new QComboBox(area), "LBStars");
    g->addWidget(LBStars, row, 4);
    // The numeric edits are marked loaded after their initial SetValue(0).
    for (TNumEdit *e : {EdTimeZone, EdIE, EdDip})
        e->Loaded();
}

QWidget *TFormBsv32::BuildLopPage()
{
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    CBLowerLimbLOP = Named(new TKvCheckBox(page), "CBLowerLimbLOP");
    CBLowerLimbLOP->SetBitMap(TKvCheckBox::StandardStrip());
    CBLowerLimbLOP->SetCheckedCaption(QStringLiteral("Use lower limb for Sun and Moon (LOP)"));
    CBLowerLimbLOP->SetUncheckedCaption(QStringLiteral("Use upper limb for Sun and Moon (LOP)"));
    // The lower limb is the default, and the checkbox shows the caption for whichever state it is
    // in.
    CBLowerLimbLOP->SetChecked(true);
    CBLowerLimbLOP->setMinimumSize(260, CBLowerLimbLOP->fontMetrics().height() + 6);
    g->addWidget(CBLowerLimbLOP, 0, 0);
    CBArtificialHorizonLOP = Named(new QCheckBox(QStringLiteral("Artificial &Horizon"), page), "CBArtificialHorizonLOP");
    g->addWidget(CBArtificialHorizonLOP, 1, 0);
    auto *buttons = new QHBoxLayout;
    BCalcLOP = Named(new QPushButton(QStringLiteral("&Calculate"), page), "BCalcLOP");
    BSalvaReta = Named(new QPushButton(QStringLiteral("Save LOP"), page), "BSalvaReta");
    buttons->addWidget(BCalcLOP);
    buttons->addWidget(BSalvaReta);
    g->addLayout(buttons, 2, 0);
    MemoLOP = Named(new QPlainTextEdit(page), "MemoLOP");
    MemoLOP->setReadOnly(true);
    g->addWidget(MemoLOP, 3, 0);
    auto *plot = new QWidget(page);
    // This empty fixed-size widget only holds the LOP plot that CreatePlots puts into it. The page
    // finds it again through the "plotHolder" property set below.
    plot->setFixedSize(265, 248);
    g->addWidget(plot, 0, 1, 4, 1);
    auto *tools = new QHBoxLayout;
    BZoomLOP = Named(new QToolButton(page), "BZoomLOP");
    BMeasureLOP = Named(new QToolButton(page), "BMeasureLOP");
    LCursorCartaLOP = Named(new QLabel(page), "LCursorCartaLOP");
    tools->addWidget(BZoomLOP);
    tools->addWidget(BMeasureLOP);
    tools->addWidget(LCursorCartaLOP, 1);
    g->addLayout(tools, 4, 1);
    // Wire reads this property back with qobject_cast to find where the plot goes.
    page->setProperty("plotHolder", QVariant::fromValue<QObject *>(plot));
    return page;
}

QWidget *TFormBsv32::BuildFixPage()
{
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    // One row at the start is the row that SetTitles fills and hides. There are eight columns, one
    // for each title.
    GridRetasPosicao = Named(new TLopGrid(1, 8, page), "GridRetasPosicao");
    g->addWidget(GridRetasPosicao, 0, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    BCalcPosAstronomica = Named(new QPushButton(QStringLiteral("&Calculate"), page), "BCalcPosAstronomica");
    BEditaLOP = Named(new QPushButton(QStringLiteral("Edit selected LOP"), page), "BEditaLOP");
    BLimpaRetaDeAltura = Named(new QPushButton(QStringLiteral("Delete selected LOP"), page), "BLimpaRetaDeAltura");
    BClearAllRetas = Named(new QPushButton(QStringLiteral("Delete all LOPs"), page), "BClearAllRetas");
    BOpenLOPList = Named(new QPushButton(QStringLiteral("Open LOP list"), page), "BOpenLOPList");
    BSaveLOPList = Named(new QPushButton(QStringLiteral("Save LOP list"), page), "BSaveLOPList");
    for (QPushButton *b : {BCalcPosAstronomica, BEditaLOP, BLimpaRetaDeAltura, BClearAllRetas, BOpenLOPList, BSaveLOPList})
        buttons->addWidget(b);
    g->addLayout(buttons, 1, 0, 1, 2);
    MemoPosAstronomica = Named(new QPlainTextEdit(page), "MemoPosAstronomica");
    MemoPosAstronomica->setReadOnly(true);
    g->addWidget(MemoPosAstronomica, 2, 0);
    auto *right = new QVBoxLayout;
    LAstroLat = Named(new QLabel(page), "LAstroLat");
    LAstroLon = Named(new QLabel(page), "LAstroLon");
    right->addWidget(LAstroLat);
    right->addWidget(LAstroLon);
    auto *plot = new QWidget(page);
    plot->setFixedSize(300, 147);
    right->addWidget(plot);
    auto *tools = new QHBoxLayout;
    BZoomPos = Named(new QToolButton(page), "BZoomPos");
    BMeasurePos = Named(new QToolButton(page), "BMeasurePos");
    LCursorCartaPos = Named(new QLabel(page), "LCursorCartaPos");
    tools->addWidget(BZoomPos);
    tools->addWidget(BMeasurePos);
    tools->addWidget(LCursorCartaPos, 1);
    right->addLayout(tools);
    g->addLayout(right, 2, 1);
    page->setProperty("plotHolder", QVariant::fromValue<QObject *>(plot));
    return page;
}

QWidget *TFormBsv32::BuildOtherPage()
{
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    CBLowerLimbOther = Named(new TKvCheckBox(page), "CBLowerLimbOther");
    CBLowerLimbOther->SetBitMap(TKvCheckBox::StandardStrip());
    CBLowerLimbOther->SetCheckedCaption(QStringLiteral("Use lower limb for Sun and Moon"));
    CBLowerLimbOther->SetUncheckedCaption(QStringLiteral("Use upper limb for Sun and Moon"));
    CBLowerLimbOther->SetChecked(true);
    CBLowerLimbOther->setMinimumSize(240, CBLowerLimbOther->fontMetrics().height() + 6);
    g->addWidget(CBLowerLimbOther, 0, 0);
    CBArtificialHorizonOther = Named(new QCheckBox(QStringLiteral("Artificial &horizon"), page), "CBArtificialHorizonOther");
    g->addWidget(CBArtificialHorizonOther, 1, 0);
    CBSolHighPrecision = Named(new QCheckBox(QStringLiteral("High &precision Sun calculations"), page), "CBSolHighPrecision");
    // High precision is on by default. The constructor copies the restored state to Sol->Precise.
    CBSolHighPrecision->setChecked(true);
    g->addWidget(CBSolHighPrecision, 2, 0);
    auto *buttons = new QHBoxLayout;
    BCalcAstroDados = Named(new QPushButton(QStringLiteral("&Object data"), page), "BCalcAstroDados");
    BPassagemMeridiana = Named(new QPushButton(QStringLiteral("&Sun meridian passage"), page), "BPassagemMeridiana");
    BAlmanacPages = Named(new QPushButton(QStringLiteral("&Almanac pages.."), page), "BAlmanacPages");
    for (QPushButton *b : {BCalcAstroDados, BPassagemMeridiana, BAlmanacPages})
        buttons->addWidget(b);
    g->addLayout(buttons, 3, 0);
    MemoAstroDados = Named(new QPlainTextEdit(page), "MemoAstroDados");
    MemoAstroDados->setReadOnly(true);
    g->addWidget(MemoAstroDados, 4, 0);
    return page;
}

void TFormBsv32::SetupSettings()
{
    // The settings object is a child of the window. The destructor still calls FormDestroying on
    // it explicitly.
    Settings = new TPFormSettings(this);
    Settings->SetCompanyName(QStringLiteral("Quorvel"));
    Settings->SetSoftwareName(QStringLiteral("Brisavant"));
    Settings->SetSoftwareVersion(QStringLiteral("CurrentVersion"));
    Settings->SetRegistryRootKey(prkCurrentUser);
    Settings->SaveLocation = pslRegistry;
    // A single border: the place is kept, not the size; centred at first.
    Settings->UseSingleBorderDefaults();
    Settings->ScreenCenter = true;
    // Each path is an object name, a dot and a property. CBDipUnit.Tag stores the dip unit index
    // that CBDipUnitChange keeps in step with the combo.
    for (const char *path :
         {"EdWatchError.Value", "EdAltitude.Position", "EdTimeZone.Value", "EdDip.Value", "EdGMTDate.Text",
          "EdGMTTime.Value", "EdIE.Value", "EdLatitude.Position", "EdLocalDate.Text", "EdLocalTime.Value",
          "EdLongitude.Position", "CBArtificialHorizonLOP.Checked", "CBArtificialHorizonOther.Checked",
          "CBLowerLimbLOP.Checked", "CBLowerLimbOther.Checked", "CBSolHighPrecision.Checked",
          "GridRetasPosicao.ColWidths", "CBDipUnit.Tag"})
        Settings->AddSetting(QString::fromLatin1(path));
}

void TFormBsv32::Wire()
{
    // This turns a member-function pointer into a slot that calls the member inside runCommand, so
    // every button handler runs the same way.
    auto cmd = [this](auto f) { return [this, f] { runCommand(this, [this, f] { (this->*f)(); }); }; };
    connect(BCalcLOP, &QPushButton::clicked, this, cmd(&TFormBsv32::BCalcLOPClick));
    connect(BSalvaReta, &QPushButton::clicked, this, cmd(&TFormBsv32::BSalvaRetaClick));
    connect(BNow, &QPushButton::clicked, this, cmd(&TFormBsv32::BNowClick));
    connect(BGetSystemTimeZone, &QPushButton::clicked, this, cmd(&TFormBsv32::BGetSystemTimeZoneClick));
    // This fires for user changes and also when the constructor restores the index, keeping the
    // Tag equal to the index.
    connect(CBDipUnit, &QComboBox::currentIndexChanged, this, cmd(&TFormBsv32::CBDipUnitChange));
    connect(CBArtificialHorizonLOP, &QCheckBox::toggled, this, cmd(&TFormBsv32::CBArtificialHorizonLOPClick));
    connect(CBArtificialHorizonOther, &QCheckBox::toggled, this, cmd(&TFormBsv32::CBArtificialHorizonOtherClick));
    connect(CBSolHighPrecision, &QCheckBox::toggled, this, cmd(&TFormBsv32::CBSolHighPrecisionClick));
    connect(TabbedNotebook1, &QTabWidget::currentChanged, this,
            [this](int page) { runCommand(this, [this, page] { TabbedNotebook1Change(page); }); });

    connect(BCalcPosAstronomica, &QPushButton::clicked, this, cmd(&TFormBsv32::BCalcPosAstronomicaClick));
    connect(BLimpaRetaDeAltura, &QPushButton::clicked, this, cmd(&TFormBsv32::BLimpaRetaDeAlturaClick));
    connect(BClearAllRetas, &QPushButton::clicked, this, cmd(&TFormBsv32::BClearAllRetasClick));
    connect(BEditaLOP, &QPushButton::clicked, this, cmd(&TFormBsv32::BEditaLOPClick));
    // A double click on the grid does the same as the Edit button, and reaches it after the
    // clicked row has become current.
    connect(GridRetasPosicao, &TLopGrid::dblClicked, this, cmd(&TFormBsv32::BEditaLOPClick));
    connect(BOpenLOPList, &QPushButton::clicked, this, cmd(&TFormBsv32::BOpenLOPListClick));
    connect(BSaveLOPList, &QPushButton::clicked, this, cmd(&TFormBsv32::BSaveLOPListClick));

    connect(BCalcAstroDados, &QPushButton::clicked, this, cmd(&TFormBsv32::BCalcAstroDadosClick));
    connect(BPassagemMeridiana, &QPushButton::clicked, this, cmd(&TFormBsv32::CalcMeridianPassage));
    // These three actions are callables set by the owner. When one is empty, the click does
    // nothing.
    connect(BAlmanacPages, &QPushButton::clicked, this, [this] {
        runCommand(this, [this] {
            if (OnShowAlmanacPages)
                OnShowAlmanacPages();
        });
    });
    connect(BDisclaimer, &TExplorerButton::clicked, this, [this] {
        runCommand(this, [this] {
            if (OnShowDisclaimer)
                OnShowDisclaimer();
        });
    });
    connect(BHelp, &TExplorerButton::clicked, this, [this] {
        runCommand(this, [this] {
            if (OnShowHelp)
                OnShowHelp();
        });
    });
    connect(BAbreCarta, &TExplorerButton::clicked, this, cmd(&TFormBsv32::BAbreCartaClick));
    connect(BStarFinder, &TExplorerButton::clicked, this, cmd(&TFormBsv32::BStarFinderClick));

    // Time coupling.
    auto timeChange = [this](QObject *sender) {
        return [this, sender] { runCommand(this, [this, sender] { ChangeEmEditsDeTempo(sender); }); };
    };
    connect(EdLocalTime, &TKvTimeEdit::OnChange, this, timeChange(EdLocalTime));
    connect(EdLocalDate, &TDateEdit::changed, this, timeChange(EdLocalDate));
    connect(EdGMTTime, &TKvTimeEdit::OnChange, this, timeChange(EdGMTTime));
    connect(EdGMTDate, &TDateEdit::changed, this, timeChange(EdGMTDate));
    // textChanged fires on every keystroke, so the GMT pair follows the time zone text as it is
    // typed.
    connect(EdTimeZone, &QLineEdit::textChanged, this, timeChange(EdTimeZone));
    connect(EdWatchError, &QSpinBox::valueChanged, this, timeChange(EdWatchError));

    // The holders are read back from the pages by index, so PageLOP and PageFix must point at the
    // pages built by BuildLopPage and BuildFixPage.
    QWidget *lopHolder = qobject_cast<QWidget *>(TabbedNotebook1->widget(PageLOP)->property("plotHolder").value<QObject *>());
    QWidget *fixHolder = qobject_cast<QWidget *>(TabbedNotebook1->widget(PageFix)->property("plotHolder").value<QObject *>());
    CreatePlots(lopHolder, fixHolder);
}

// ---------------------------------------------------------------- reading steps

TAstro *TFormBsv32::FindBody(const QString &name) const
{
    // The search goes Sun, Moon, vernal point, planets, then stars, and the first exact name match
    // wins. An unknown or empty name gives nullptr.
    const std::string n = S(name);
    if (n == Sol->Name)
        return Sol;
    if (n == Lua->Name)
        return Lua;
    if (n == PtoVernal->Name)
        return PtoVernal;
    for (TPlaneta *p : Planetas)
        if (n == p->Name)
            return p;
    for (TEstrela *s : Estrelas)
        if (n == s->Name)
            return s;
    return nullptr;
}

void TFormBsv32::SelectBody(const QString &name)
{
    TAstro *body = FindBody(name);
    // Focus moves to the body list before the throw, so after the error the user lands on the
    // field to fix.
    if (!body) {
        LBStars->setFocus();
        throw Error("Select a star first");
    }
    AstroAtual = body;
}

void TFormBsv32::ReadAssumedPosition()
{
    // Both values are stored in the members ApLat and ApLon. If a later step of BCalcLOPClick
    // throws, they keep the new values.
    ApLon = EdLongitude->Position();
    ApLat = EdLatitude->Position();
}

void TFormBsv32::ReadSextantAltitude() { InstrumentAltitude = EdAltitude->Position(); }

void TFormBsv32::ReadGMTDateTime()
{
    // The edit's value is a fraction of a day, turned into hours. For example, 0.5 gives 12.0.
    GMTHours = EdGMTTime->Value() * 24.0;
    const TDateTime date = EdGMTDate->GetDate();
    // An empty or unreadable date reads as 0.0, which is a real day (1899).
    if (date == 0.0)
        throw Error("Invalid date");
    const DateParts d = DecodeDate(date);
    GMTYear = d.year;
    GMTMonth = d.month;
    GMTDay = d.day;
}

void TFormBsv32::ReadDipAndIE()
{
    const double ie = EdIE->Value();
    // Written as a negated test so a NaN value also fails, as well as anything beyond the limit on
    // either side.
    if (!(std::fabs(ie) <= MaxIndexErrorMinutes)) {
        EdIE->setFocus();
        throw Error(std::string(CaptionIE) + " an index error lies between -" + F41(MaxIndexErrorMinutes) +
                    "' and " + F41(MaxIndexErrorMinutes) + "'; a sextant further out must be adjusted first");
    }
    const int unit = CBDipUnit->currentIndex();
    // A negative number is accepted only when the unit is minutes. As a height of eye in meters or
    // feet, it is rejected.
    if (unit != duMinutes && EdDip->Value() < 0) {
        EdDip->setFocus();
        throw Error(std::string(CaptionDip) + " a height of eye cannot be negative");
    }
    DipCorrection = DipCorrectionFor(EdDip->Value(), unit);
    // IE is entered in minutes and stored as degrees with the sign flipped. For example, +3' gives
    // IECorrection = -0.05°, and CorrectSight passes -IECorrection, which is +0.05, on to
    // TotalAltitudeCorrection.
    IECorrection = -ie / 60.0;
}

void TFormBsv32::CheckSextantAltitude(bool artificialHorizon)
{
    // An artificial horizon allows a different upper bound than a sight taken over the sea
    // horizon. Both bounds include 0.
    const double max = artificialHorizon ? MaxArtificialHorizonAngle : MaxAltitude;
    if (InstrumentAltitude >= 0 && InstrumentAltitude <= max)
        return;
    EdAltitude->setFocus();
    throw Error(std::string(CaptionAltitude) + " a sextant altitude lies between 0" + DegreeSign + " and " +
                FormatFixed(max, 0, 1) + DegreeSign + (artificialHorizon ? " with an artificial horizon" : ""));
}

void TFormBsv32::CheckObservedAltitude(double ho)
{
    // Held at the precision the report shows Ho: the zenith observed
    // (refraction there adds 0.015') shows as 90°00.0' and is a sight.
    if (WithinAsShown(ho, 0, MaxAltitude))
        return;
    EdAltitude->setFocus();
    // The report's own formatting of Ho is used, so the message shows the same figure the user
    // would see.
    std::string shown = AngleToStrDM1(ho, " -");
    if (!shown.empty() && shown.back() == ' ')
        shown.pop_back(); // the blank that stands for a plus sign
    throw Error(std::string(CaptionAltitude) + " corrected, it gives H.corr " + shown + ", which is not between 0" +
                DegreeSign + " and 90" + DegreeSign);
}

TAltitudeCorrection TFormBsv32::CorrectSight(const TAstro &body, bool lowerLimb, bool artificialHorizon)
{
    // The raw sextant reading is checked before correction, and the corrected Ho after it, so each
    // message points at the step that failed.
    CheckSextantAltitude(artificialHorizon);
    const TAltitudeCorrection c = TotalAltitudeCorrection(body, InstrumentAltitude, -IECorrection,
                                                          DipCorrection, lowerLimb, artificialHorizon);
    CheckObservedAltitude(c.Ho);
    return c;
}

// ---------------------------------------------------------------- one LOP

void TFormBsv32::BCalcLOPClick()
{
    // The warning comes before any input is read, so it is shown even when a later check rejects
    // the inputs.
    ShowMsgOnce(QString::fromLatin1(IEWarning), true, this);
    // Each step can throw, and the rest then do not run. AstroAtual and the assumed position may
    // already have been changed by the steps that ran.
    SelectBody(LBStars->currentText());
    ReadAssumedPosition();
    ReadSextantAltitude();
    ReadGMTDateTime();
    // The zone is checked against the assumed longitude only after both have been read.
    CheckTimeZoneLongitude(ApLon, EdTimeZone->Value(), this);
    ReadDipAndIE();
    CalcLOP();
    // The LOP plot is centred on the assumed position before it is redrawn.
    LopPlot->SetView(ApLon, ApLat, 1.665);
    LopPlot->Redraw(true, true);
    // Save LOP is enabled only when CalcLOP returned normally, because any throw above skips this
    // line.
    BSalvaReta->setEnabled(true);
}

void TFormBsv32::CalcLOP()
{
    // CurrentLopValid is cleared first, so a throw anywhere below leaves no earlier LOP marked as
    // current.
    CurrentLopValid = false;
    TAstro &body = *AstroAtual;
    double gha = 0, dec = 0;
    body.CalcGHADec(GMTDay, GMTMonth, GMTYear, GMTHours, gha, dec);
    const bool artificial = CBArtificialHorizonLOP->isChecked();
    const bool lower = CBLowerLimbLOP->Checked();
    if (GMTYear == 0)
        throw Error("Invalid date");
    // Halving keeps a zero a zero: the same test before or after it.
    if (InstrumentAltitude == 0) {
        EdAltitude->setFocus();
        throw Error("Invalid sextant altitude (0\xC2\xB0" "00)");
    }
    const TAltitudeCorrection c = CorrectSight(body, lower, artificial);
    double hc = 0, lha = 0, intercept = 0, zn = 0;
    bool above = false;
    // SightReduction fills Hc, LHA, the intercept, Zn and whether the body is above the horizon at
    // the assumed position.
    SightReduction(dec, gha, ApLat, ApLon, c.Ho, hc, lha, intercept, above, zn);
    if (!above)
        throw Error(body.Name + " is not currently visible\nfrom your position. Please check your data");

    TRetaDeAltura r;
    r.Calculated = true;
    // The body name is cut to NameMaxChars characters, kept whole in UTF-8, to fit the stored
    // record.
    r.Astro = Utf8Left(body.Name, NameMaxChars);
    // The date parts are rounded to the nearest integer as they are narrowed to 32 bits.
    r.GMTDay = std::int32_t(std::nearbyint(GMTDay));
    r.GMTMonth = std::int32_t(std::nearbyint(GMTMonth));
    r.GMTYear = std::int32_t(std::nearbyint(GMTYear));
    r.GMTHours = GMTHours;
    // The stored altitude is the one TotalAltitudeCorrection returns in c.Altitude, not the raw
    // InstrumentAltitude member.
    r.InstrumentAltitude = c.Altitude;
    r.LocalDateTime = ComposeDateTime(EdLocalDate->GetDate(), EdLocalTime->Value());
    r.TimeZone = EdTimeZone->Value();
    r.WatchError = EdWatchError->value();
    // Corrections come back in degrees and are stored in minutes. For example, c.Dip = -0.05 is
    // stored as -3.0.
    r.IndexError = c.Index * 60;
    r.Dip = c.Dip * 60;
    r.TotalCorrection = c.Total * 60;
    r.Dec = dec;
    r.GHA = gha;
    r.LHA = lha;
    r.Hc = hc;
    r.SemiDiameterCorr = c.SemiDiameter;
    r.LowerLimb = lower;
    r.ArtificialHorizon = artificial;
    r.APLat = ApLat;
    r.APLon = ApLon;
    r.Intercept = intercept;
    r.Zn = zn;
    CurrentLop = r;
    // The LOP is marked valid only after every field has been filled.
    CurrentLopValid = true;

    std::vector<std::string> m;
    m.push_back("LOP for " + body.Name);
    m.push_back(S(EdGMTDate->text()) + " " + S(EdGMTTime->GetTimeText()) + " GMT");
    m.push_back("Ass.Pos. Lat:" + AngleToStrDM1(ApLat, "NS") + "  Lon:" + AngleToStrDM1(ApLon, "WE"));
    // The limb line appears only for the Sun or Moon without an artificial horizon, the case in
    // which the limb checkbox is enabled.
    if ((AstroAtual == Sol || AstroAtual == Lua) && !artificial)
        m.push_back(lower ? "Altitude of lower limb" : "Altitude of upper limb");
    if (artificial) {
        m.push_back("Correcting for artificial horizon.");
        m.push_back("H.inst: " + AngleToStrDM1(c.Altitude, " -"));
    }
    m.push_back("Altitude corrections:");
    m.push_back("Parallax:" + F41(c.Parallax) + "'  Refraction:" + F41(c.Refraction) +
                "'  SD:" + F41(c.SemiDiameter) + "'");
    m.push_back("Dip:" + F41(c.Dip * 60) + "'  IE:" + F41(c.Index * 60) + "'");
    m.push_back("Total Altitude Correction:" + F41(c.Total * 60) + "'");
    m.push_back("H.corr: " + AngleToStrDM1(c.Ho, " -") + " LHA: " + HourAngleToStrDM1(lha));
    m.push_back("GHA: " + HourAngleToStrDM1(gha) + "  Dec: " + AngleToStrDM1(dec, "NS"));
    m.push_back("-----------------------------");
    m.push_back("H.calc: " + AngleToStrDM1(hc, " -"));
    // A positive intercept is labelled towards and anything else away. A zero intercept therefore
    // reads away.
    m.push_back("Intercept:" + FormatFixed(intercept, 1, 5) + " NM" + (intercept > 0 ? " (towards)" : " (away)"));
    m.push_back("Az.calc: " + FormatFixed(zn, 0, 4) + DegreeSign);
    WriteMemo(MemoLOP, m);
}

void TFormBsv32::WriteMemo(QPlainTextEdit *memo, const std::vector<std::string> &lines)
{
    // The memo is emptied first, so each report replaces the previous one rather than adding to
    // it.
    memo->clear();
    for (const auto &l : lines)
        memo->appendPlainText(Q(l));
}

void TFormBsv32::AddLine(QPlainTextEdit *memo, const std::string &line) { memo->appendPlainText(Q(line)); }

// ---------------------------------------------------------------- times

void TFormBsv32::ChangeEmEditsDeTempo(QObject *sender)
{
    if (TimeEditGuard)
        return;
    // The guard stays up while the other pair is set, so the signals those setters emit come back
    // here and return at once. The Reset object lowers it again even if a throw occurs.
    TimeEditGuard = true;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{TimeEditGuard};
    // Zone and watch error are converted to days. The local time is GMT + w - z. For example, with
    // zone 3 and no watch error, GMT 12:00 gives local 09:00; a watch error of 30 s makes it
    // 09:00:30.
    const double z = EdTimeZone->Value() / 24.0;
    const double w = EdWatchError->value() / 3600.0 / 24.0;
    if (sender == EdGMTTime || sender == EdGMTDate) {
        const TDateTime l = AddDays(ComposeDateTime(EdGMTDate->GetDate(), EdGMTTime->Value()), w - z);
        EdLocalTime->SetValue(TimeOf(l));
        EdLocalDate->SetDate(DateOf(l));
    } else {
        // The inverse of the branch above: GMT is local + z - w, so both directions agree for the
        // same zone and watch error.
        const TDateTime g = AddDays(ComposeDateTime(EdLocalDate->GetDate(), EdLocalTime->Value()), z - w);
        EdGMTTime->SetValue(TimeOf(g));
        EdGMTDate->SetDate(DateOf(g));
    }
}

void TFormBsv32::BNowClick()
{
    const TDateTime t = LocalClock();
    // The date is set under the guard, so the new date alone does not recompute GMT with the old
    // time. The time change after it then drives the coupling with both new values.
    TimeEditGuard = true;
    EdLocalDate->SetDate(DateOf(t));
    TimeEditGuard = false;
    EdLocalTime->SetValue(TimeOf(t));
    // The time text may not change (same second): the GMT pair still follows.
    ChangeEmEditsDeTempo(EdLocalTime);
}

void TFormBsv32::BGetSystemTimeZoneClick() { EdTimeZone->SetValue(SystemTimeZone()); }

// The Tag mirrors the index because "CBDipUnit.Tag" is what the settings store and restore.
void TFormBsv32::CBDipUnitChange() { CBDipUnit->SetTag(CBDipUnit->currentIndex()); }

// With an artificial horizon the limb choice is disabled. The report in CalcLOP likewise leaves
// out the limb line in that case.
void TFormBsv32::CBArtificialHorizonLOPClick() { CBLowerLimbLOP->setEnabled(!CBArtificialHorizonLOP->isChecked()); }

void TFormBsv32::SetInputsEnabled(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{LBStars, EdAltitude, EdLocalTime, EdGMTTime, EdWatchError,
                                                        EdTimeZone, EdLocalDate, EdGMTDate, EdLatitude, EdLongitude,
                                                        EdIE, EdDip})
        w->setEnabled(on);
}

void TFormBsv32::TabbedNotebook1Change(int page)
{
    // On the fix page all sight inputs are disabled. The grid is refilled before the fix plot
    // redraws, each time the page is entered; any other page enables the inputs again.
    if (page == PageFix) {
        SetInputsEnabled(false);
        FillLOPGrid();
        FixPlot->Redraw(true, true);
    } else {
        SetInputsEnabled(true);
    }
}

} // namespace bsv
