// TFormBsv32: the two plotting sheets and the hand-over to the chart window
// and the star finder.
#include "celestial/fBsv32.h"

#include "base/Color.h"
#include "chart/Dcarta.h"
#include "chart/LopOverlay.h"
#include "controls/NavEdit.h"
#include "widgets/ComboEdits.h"
#include "widgets/Command.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLayout>
#include <QTabWidget>
#include <QToolButton>

namespace bsv {

namespace {

// The span both sheets open with; the fix page uses the same value when a LOP is saved or a fix is
// computed.
constexpr double PlotSpan = 1.665;

// Puts the plot where the placeholder was, with its size, and frees the placeholder.
void ReplacePlaceholder(QWidget *holder, TLogCarta *plot)
{
    // The plot takes the placeholder's least size as its fixed size, so the layout keeps the room
    // the placeholder had.
    plot->setFixedSize(holder->minimumSize());
    if (QWidget *p = holder->parentWidget())
        if (p->layout()) {
            // The search reaches layouts nested inside the parent's, and the item that held the
            // placeholder comes back to the caller to delete.
            QLayoutItem *item = p->layout()->replaceWidget(holder, plot, Qt::FindChildrenRecursively);
            delete item;
        }
    // Deleted whether or not a layout took the plot: with no layout the plot stays as a plain
    // child of the parent.
    delete holder;
}

void SetupTools(QToolButton *zoom, QToolButton *measure, TLogCarta *plot, QWidget *owner)
{
    zoom->setText(QStringLiteral("Zoom"));
    measure->setText(QStringLiteral("Measure"));
    for (QToolButton *b : {zoom, measure})
        b->setCheckable(true);
    // The group belongs to owner and is exclusive, so only one of the two tools is checked at a
    // time.
    auto *group = new QButtonGroup(owner);
    group->setExclusive(true);
    group->addButton(zoom);
    group->addButton(measure);
    // setChecked emits no clicked signal, so this line does not call SetFerramenta on the plot.
    zoom->setChecked(true);
    QObject::connect(zoom, &QToolButton::clicked, owner, [plot] { plot->SetFerramenta(fcZoom); });
    QObject::connect(measure, &QToolButton::clicked, owner, [plot] { plot->SetFerramenta(fcMeasure); });
}

} // namespace

// Each plot is created under its placeholder's parent and then swapped in for it. The fix sheet
// centres on LOP 1's assumed position when the table already holds LOPs, else on ApLon/ApLat, and
// it is the only sheet redrawn here.
void TFormBsv32::CreatePlots(QWidget *lopHolder, QWidget *fixHolder)
{
    LopPlot = new TLogCarta(lopHolder->parentWidget());
    LopPlot->setObjectName(QStringLiteral("LopPlot"));
    ReplacePlaceholder(lopHolder, LopPlot);
    LopPlot->OnRedrawChart = [this](TLogCarta *) { DrawLOPPlot(); };
    LopPlot->OnChartMessage = [this](TLogCarta *, const QString &text) { LCursorCartaLOP->setText(text); };
    LopPlot->SetShowGrid(true);
    LopPlot->SetView(ApLon, ApLat, PlotSpan);

    FixPlot = new TLogCarta(fixHolder->parentWidget());
    FixPlot->setObjectName(QStringLiteral("FixPlot"));
    ReplacePlaceholder(fixHolder, FixPlot);
    FixPlot->OnRedrawChart = [this](TLogCarta *) { DrawFixPlot(); };
    FixPlot->OnChartMessage = [this](TLogCarta *, const QString &text) { LCursorCartaPos->setText(text); };
    FixPlot->SetShowGrid(true);
    if (LopCount > 0)
        FixPlot->SetView(Lops[0].APLon, Lops[0].APLat, PlotSpan);
    else
        FixPlot->SetView(ApLon, ApLat, PlotSpan);
    FixPlot->Redraw(true, true);

    SetupTools(BZoomLOP, BMeasureLOP, LopPlot, this);
    SetupTools(BZoomPos, BMeasurePos, FixPlot, this);
}

void TFormBsv32::DrawLOPPlot()
{
    LopPlot->DrawPositionMark(ApLon, ApLat);
    if (CurrentLopValid)
        DrawLopOverlay(*LopPlot, CurrentLop, clYellow, 0, ApLon, ApLat);
}

void TFormBsv32::DrawFixPlot()
{
    if (FixValid)
        FixPlot->DrawPositionMark(Fix.Lon, Fix.Lat);
    // LOP n is drawn in aqua with the number n, as row n of the grid shows it.
    for (int n = 1; n <= LopCount; ++n)
        DrawLopOverlay(*FixPlot, Lops[n - 1], clAqua, n, ApLon, ApLat);
}

void TFormBsv32::BAbreCartaClick()
{
    if (!ChartWindow)
        return;
    IChartWindowLink *chart = ChartWindow();
    if (!chart)
        return;
    // A minimised chart is only restored: its hand-over data is not filled again.
    if (chart->IsVisibleMinimised()) {
        chart->RestoreNormal();
        return;
    }
    TChartHandOverData &d = chart->HandOver();
    d.ApLon = ApLon;
    d.ApLat = ApLat;
    // The page decides the overlay: 1 draws the current LOP, 2 draws the saved LOPs and the fix,
    // and 0 draws neither.
    switch (TabbedNotebook1->currentIndex()) {
    case PageLOP:
        d.ViewCenterLon = ApLon;
        d.ViewCenterLat = ApLat;
        d.CurrentLop = CurrentLop;
        d.CurrentLopValid = CurrentLopValid;
        d.OverlayMode = 1;
        chart->SetCaption(QStringLiteral("Line of Position Chart"));
        break;
    case PageFix:
        d.ViewCenterLon = FixValid ? Fix.Lon : ApLon;
        d.ViewCenterLat = FixValid ? Fix.Lat : ApLat;
        d.FixValid = FixValid;
        d.Fix = Fix;
        d.LopCount = LopCount;
        // Only the first LopCount entries are copied; later entries of d.Lops keep what they held.
        for (int i = 0; i < LopCount; ++i)
            d.Lops[std::size_t(i)] = Lops[std::size_t(i)];
        d.OverlayMode = 2;
        chart->SetCaption(QStringLiteral("Astronomical Position Chart"));
        break;
    default:
        d.ViewCenterLon = ApLon;
        d.ViewCenterLat = ApLat;
        d.OverlayMode = 0;
        chart->SetCaption(QStringLiteral("Chart"));
        break;
    }
    chart->CentraCarta();
    chart->ShowWindow();
}

void TFormBsv32::BStarFinderClick()
{
    if (!StarFinderWindow)
        return;
    IStarFinderLink *sf = StarFinderWindow();
    if (!sf)
        return;
    // The observer comes straight from the edits as they read now, not from the values the last
    // reading step stored.
    sf->SetObserver(EdLatitude->Position(), EdLongitude->Position(), EdGMTTime->Value(), EdGMTDate->GetDate());
    sf->Calculate();
    if (sf->IsVisibleMinimised())
        sf->RestoreNormal();
    sf->ShowWindow();
}

} // namespace bsv
