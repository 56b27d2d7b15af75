// The chart window's track animation band and the overlays of lines of
// position and of the fix handed over by the celestial window.
#include "chartwin/fchbsv32.h"

#include "base/FormatSettings.h"
#include "chart/Dcarta.h"
#include "chart/LopOverlay.h"
#include "controls/PManager.h"
#include "controls/hintlike.h"
#include "widgets/Command.h"
#include "widgets/ComboEdits.h"
#include "widgets/Prompter.h"
#include "widgets/UiUtils.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace bsv {

namespace {
QString Q(const std::string &s) { return QString::fromStdString(s); }
} // namespace

// Builds the hidden, floatable track animation panel and its timer, then wires every control; each
// handler except Play and Stop goes through runCommand.
void TFormCartaNav::BuildTrackBand()
{
    MPanelTrackTime = new TMPanel(PanelManager1);
    MPanelTrackTime->SetTabCaption(QStringLiteral("track animation"));
    MPanelTrackTime->Floatable = true;
    // Two rows: the dates and the time bar above, the commands below; in one
    // row they would need more than the window's width.
    auto *lay = new QVBoxLayout(MPanelTrackTime);
    lay->setContentsMargins(2, 1, 2, 1);
    lay->setSpacing(1);
    auto *times = new QHBoxLayout;
    times->setSpacing(2);
    lay->addLayout(times);
    auto *commands = new QHBoxLayout;
    commands->setSpacing(2);
    lay->addLayout(commands);
    auto dateEdit = [&] {
        auto *e = new TDateEdit(MPanelTrackTime);
        e->SetYearDigits(TYearDigits::dyFour);
        FitToText(e, QStringLiteral("00/00/0000"));
        times->addWidget(e);
        return e;
    };
    auto button = [&](const QString &text) {
        auto *b = new QPushButton(text, MPanelTrackTime);
        b->setFixedHeight(22);
        // As narrow as the caption allows, not the style's wider default.
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(text) + 16);
        commands->addWidget(b);
        return b;
    };
    EdTrackDateIni = dateEdit();
    LTrackTimeInicial = new QLabel(MPanelTrackTime);
    times->addWidget(LTrackTimeInicial);
    BarraTrackTime = new QScrollBar(Qt::Horizontal, MPanelTrackTime);
    // The bar position is a per-mille of the track span: ApplyTrackBar divides it by 1000.0, so 0
    // is the first track time and 1000 the last.
    BarraTrackTime->setRange(0, 1000);
    BarraTrackTime->setPageStep(100);
    BarraTrackTime->setMinimumWidth(60);
    times->addWidget(BarraTrackTime, 1);
    LTrackTimeFinal = new QLabel(MPanelTrackTime);
    times->addWidget(LTrackTimeFinal);
    EdTrackDateFin = dateEdit();
    BUpdateTimes = button(QStringLiteral("Update times"));
    BRewind = button(QStringLiteral("Rewind"));
    BStopTrack = button(QStringLiteral("Stop"));
    BPlay = button(QStringLiteral("Play"));
    BFastForward = button(QStringLiteral("Fast Forward"));
    TrackTimeTimerSpeed = new QSpinBox(MPanelTrackTime);
    TrackTimeTimerSpeed->setRange(1, 100);
    TrackTimeTimerSpeed->setValue(30);
    TrackTimeTimerSpeed->setToolTip(QStringLiteral("Animation speed"));
    commands->addWidget(TrackTimeTimerSpeed);
    EdNumPointsShowing = new QSpinBox(MPanelTrackTime);
    EdNumPointsShowing->setRange(0, 99);
    EdNumPointsShowing->setToolTip(QStringLiteral("number of visible points (0=all)"));
    commands->addWidget(EdNumPointsShowing);
    LTrackTimeAtual = new QLabel(MPanelTrackTime);
    QFont bold = LTrackTimeAtual->font();
    bold.setBold(true);
    LTrackTimeAtual->setFont(bold);
    LTrackTimeAtual->setAlignment(Qt::AlignCenter);
    commands->addWidget(LTrackTimeAtual, 1);
    MPanelTrackTime->setGeometry(12, 44, 580, 50);
    MPanelTrackTime->hide();

    TimerTrackTime = new QTimer(this);
    TimerTrackTime->setInterval(100);
    // Called only after the timer exists, since it sets the timer's interval; at the default speed
    // of 30 it gives a step of 3 and an interval of 100 ms.
    TrackSpeedChange();

    connect(TimerTrackTime, &QTimer::timeout, this, [this] { runCommand(this, [&] { TrackTimeTick(); }); });
    connect(BarraTrackTime, &QScrollBar::valueChanged, this, [this] { runCommand(this, [&] { ApplyTrackBar(); }); });
    connect(TrackTimeTimerSpeed, &QSpinBox::valueChanged, this, [this] { runCommand(this, [&] { TrackSpeedChange(); }); });
    connect(EdNumPointsShowing, &QSpinBox::valueChanged, this, [this](int v) {
        runCommand(this, [&] {
            Carta->SetNumPontosTracks(v);
            Carta->Invalidate();
        });
    });
    // m_fillingEditor is raised while AdjustTrackTimes writes both dates, so those writes do not
    // come back here as user edits.
    connect(EdTrackDateIni, &TCustomDateEdit::changed, this, [this] {
        if (!m_fillingEditor)
            runCommand(this, [&] { TrackDateChange(false); });
    });
    connect(EdTrackDateFin, &TCustomDateEdit::changed, this, [this] {
        if (!m_fillingEditor)
            runCommand(this, [&] { TrackDateChange(true); });
    });
    connect(BUpdateTimes, &QPushButton::clicked, this, [this] { runCommand(this, [&] { UpdateTimesClick(); }); });
    connect(BPlay, &QPushButton::clicked, this, [this] { TimerTrackTime->start(); });
    connect(BStopTrack, &QPushButton::clicked, this, [this] { TimerTrackTime->stop(); });
    connect(BRewind, &QPushButton::clicked, this, [this] {
        runCommand(this, [&] {
            // setValue emits valueChanged only when the value differs, so the explicit call still
            // applies the time when the bar is already at the start.
            BarraTrackTime->setValue(0);
            ApplyTrackBar();
        });
    });
    connect(BFastForward, &QPushButton::clicked, this, [this] {
        runCommand(this, [&] {
            // The same holds at the end: if the bar already sits at 1000, only this call applies
            // the final time.
            BarraTrackTime->setValue(1000);
            ApplyTrackBar();
        });
    });
}

// Span is in days. Up to one day only the time is shown; under a year the date loses its year, so
// "dd/mm/yyyy" becomes "dd/mm hh:nn"; from a year on the full short date is kept.
QString TFormCartaNav::TrackLabelFormat(double Span, const QString &ShortDateFormat)
{
    if (Span <= 1)
        return QStringLiteral("hh:nn:ss");
    QString f = ShortDateFormat;
    if (Span < 365) {
        // Within a year the year is left out: cut before the separator that
        // precedes the first "y".
        const int y = int(f.indexOf(QLatin1Char('y'), 0, Qt::CaseInsensitive));
        // A format that starts with the year (y at 0) or has no y (-1) is kept whole.
        if (y > 0)
            f = f.left(y - 1);
    }
    return f + QStringLiteral(" hh:nn");
}

void TFormCartaNav::ReadTrackTimes()
{
    TrackTimeFinal = Carta->TrackTimeFinal();
    TrackTimeInicial = Carta->TrackTimeInicial();
    // Resetting to 0 shows all points; if the value changes, its handler passes 0 to the chart as
    // well.
    EdNumPointsShowing->setValue(0);
    // The span comes first, so that the bar applies to the tracks just read.
    AdjustTrackTimes();
    ApplyTrackBar();
}

void TFormCartaNav::AdjustTrackTimes()
{
    m_fillingEditor = true;
    // The date edits hold whole days, so the time of day is cut off here and kept only in the
    // stored times.
    EdTrackDateIni->SetDate(std::floor(TrackTimeInicial));
    EdTrackDateFin->SetDate(std::floor(TrackTimeFinal));
    m_fillingEditor = false;
    TrackTimeSpan = TrackTimeFinal - TrackTimeInicial;
    LTrackTimeAtual->clear();
    // A span of zero or less disables both date edits and clears the end labels; ApplyTrackBar
    // then does nothing.
    const bool any = TrackTimeSpan > 0;
    EdTrackDateIni->setEnabled(any);
    EdTrackDateFin->setEnabled(any);
    if (any) {
        TrackTimeFormat = TrackLabelFormat(TrackTimeSpan, Q(AppFormat().ShortDateFormat));
        LTrackTimeInicial->setText(Q(FormatDateTime(TrackTimeFormat.toStdString(), TrackTimeInicial)));
        LTrackTimeFinal->setText(Q(FormatDateTime(TrackTimeFormat.toStdString(), TrackTimeFinal)));
    } else {
        LTrackTimeInicial->clear();
        LTrackTimeFinal->clear();
    }
}

void TFormCartaNav::TrackDateChange(bool Final)
{
    TCustomDateEdit *edit = Final ? EdTrackDateFin : EdTrackDateIni;
    const TDateTime date = edit->GetDate();
    if (date == 0) // an empty or unreadable date keeps the time it had
        return;
    TDateTime &t = Final ? TrackTimeFinal : TrackTimeInicial;
    // Only the day changes: the old time of day is kept, e.g. 10:30 on the old date becomes 10:30
    // on the new one. The span and labels are rebuilt, but the chart time is applied only on the
    // next bar change.
    t = ComposeDateTime(date, TimeOf(t));
    AdjustTrackTimes();
}

void TFormCartaNav::ApplyTrackBar()
{
    // A start time of zero or less is taken as no track times read yet.
    if (TrackTimeSpan <= 0 || TrackTimeInicial <= 0)
        return;
    // For example, a span of 2 days with the bar at 250 gives a time half a day after the first
    // track time.
    const TDateTime t = AddDays(TrackTimeInicial, TrackTimeSpan * BarraTrackTime->value() / 1000.0);
    Carta->SetTrackTime(t);
    LTrackTimeAtual->setText(Q(FormatDateTime(TrackTimeFormat.toStdString(), t)));
}

void TFormCartaNav::TrackSpeedChange()
{
    const int speed = TrackTimeTimerSpeed->value();
    // Slow speeds still move: a step of 0 would play forever in place.
    TrackTimeStep = std::max(1, speed / 10);
    // The spin box's minimum of 1 keeps this division away from zero; speed 1 gives 3000 ms per
    // tick, speed 100 gives 30 ms and a step of 10.
    TimerTrackTime->setInterval(3000 / speed);
}

void TFormCartaNav::TrackTimeTick()
{
    int pos = BarraTrackTime->value() + TrackTimeStep;
    // The position is clamped to the bar's end and playback stops there, so one run from the start
    // takes 1000 / step ticks.
    if (pos >= 1000) {
        pos = 1000;
        TimerTrackTime->stop();
    }
    // When the bar is already at 1000, setValue would emit nothing, so the end time is applied
    // directly.
    if (pos == BarraTrackTime->value())
        ApplyTrackBar();
    else
        BarraTrackTime->setValue(pos); // applies through the bar's change
}

void TFormCartaNav::UpdateTimesClick()
{
    ReadTrackTimes();
    // The times are read even when empty, so the bar and labels are cleared before the message.
    if (TrackTimeSpan <= 0)
        prompter().Information(this, QStringLiteral("No tracks visible to animate"));
}

// ---- overlays ----

void TFormCartaNav::ChartRedraw()
{
    // The chart was just repainted: the label's saved pixels are stale.
    PointHint->BackgroundSaved = false;
    PointHint->SetVisible(false);
    // The marker's shown flag is cleared along with the hint, before the marker is drawn again
    // below.
    m_markShown = false;
    // The overlays were drawn just before (OnDrawOverlays); the point marker goes on top.
    if (m_selObject) {
        // A selection whose point no longer resolves is dropped rather than marked.
        if (SelectedPoint())
            TogglePointMarker(m_selObject, m_selIndex);
        else
            DropSelectedPoint();
    }
}

void TFormCartaNav::DrawOverlays()
{
    // Mode 1 draws the assumed position with the current line of position; mode 2 draws the
    // handed-over fix with the list of lines; any other mode draws nothing.
    if (OverlayMode != 1 && OverlayMode != 2)
        return;
    Canvas &c = Carta->DrawCanvas();
    // Pen mode and width are set once for every overlay drawn below.
    c.penMode = PenMode::Copy;
    c.penWidth = 1;
    if (OverlayMode == 1) {
        Carta->DrawPositionMark(ApLon, ApLat);
        if (CurrentLopValid)
            DrawLopOverlay(*Carta, CurrentLop, clYellow, 0, ApLon, ApLat);
        return;
    }
    if (FixValid)
        Carta->DrawPositionMark(Fix.Lon, Fix.Lat);
    // LopCount is clamped to the list's size, so a count that is negative or too large never
    // indexes past Lops.
    const int n = std::clamp(LopCount, 0, int(Lops.size()));
    for (int d = 1; d <= n; ++d)
        DrawLopOverlay(*Carta, Lops[std::size_t(d - 1)], clAqua, d, ApLon, ApLat);
}

} // namespace bsv
