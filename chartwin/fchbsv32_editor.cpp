// The route and track editor panel of the chart window and the printed
// point list.
#include "chartwin/fchbsv32.h"

#include "astro/Trigonom.h"
#include "base/Errors.h"
#include "base/FormatSettings.h"
#include "base/NumText.h"
#include "chart/Dcarta.h"
#include "chart/fSelRout.h"
#include "chart/fchtset.h"
#include "chartwin/SpeedGlyphs.h"
#include "chartwin/fedposit.h"
#include "controls/PManager.h"
#include "controls/hintlike.h"
#include "widgets/Command.h"
#include "widgets/Prompter.h"
#include "widgets/QtColor.h"
#include "widgets/UiDraw.h"

#include "gps/fgpsxf.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace bsv {

namespace {

// Key colour filled behind each list glyph before drawing; ListBitmap masks it out afterwards, so
// those pixels let the row's background show through.
constexpr TColor ListKeyColor = 0x008080; // transparent colour of the list bitmaps
// Printed character widths of the seven grid columns (#, Lat, Lon, Cog, Rng, Text, Date/Time).
// PadPrintCell pads or cuts every title and cell to these widths so the columns line up in a
// monospaced font.
const int PrintWidths[7] = {3, 12, 12, 6, 9, 20, 20};

QString Q(const std::string &s) { return QString::fromStdString(s); }

// List items store the object's address as an integer under Qt::UserRole. A null item gives null.
// The address is not checked here, so callers such as SelectedRouteTrack must confirm it is still
// listed by Carta before using it.
TChtObject *RowObject(const QListWidgetItem *item)
{
    return item ? reinterpret_cast<TChtObject *>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

// Rows of 13 pixels: eye at x + 1, kind at x + 12, the name in the object's
// colour at x + 26; the selected row on grey.
class RouteListDelegate : public QStyledItemDelegate {
public:
    // Paints each row of the routes and tracks list from the object address in the row's UserRole
    // data. The form pointer supplies the sea colour and the GPS track.
    explicit RouteListDelegate(TFormCartaNav *form) : QStyledItemDelegate(form), m_form(form) {}

    // Rows are a fixed 13 pixels high. This matches the list's fixed height of 13 * 6 + 4, so six
    // rows show at once.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return QSize(100, 13); }

    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override
    {
        const QRect r = opt.rect;
        if (opt.state & QStyle::State_Selected)
            p->fillRect(r, ToQColor(clGray));
        else
            p->fillRect(r, ToQColor(m_form->Carta->SeaColor()));
        // A row whose object does not convert to TChtRoute keeps only its background: no glyphs
        // and no name.
        auto *o = reinterpret_cast<TChtObject *>(index.data(Qt::UserRole).value<quintptr>());
        auto *route = dynamic_cast<TChtRoute *>(o);
        if (!route)
            return;
        auto *track = dynamic_cast<TChtTrack *>(o);
        p->drawImage(r.x() + 1, r.y() + 1, TFormCartaNav::ListBitmap(route->Visible ? "BVISIVEL" : "BINVISIVEL"));
        // The kind glyph is chosen in order: GPS track first, then any other track, then route.
        const char *kind = track ? (track == m_form->Carta->GpsTrack() ? "BGPS" : "BTRACK") : "BROUTE";
        p->drawImage(r.x() + 12, r.y() + 1, TFormCartaNav::ListBitmap(kind));
        p->setPen(ToQColor(route->Color));
        p->drawText(QRect(r.x() + 26, r.y(), r.width() - 26, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(Qt::DisplayRole).toString());
    }

private:
    TFormCartaNav *m_form;
};

} // namespace

// ---- list bitmaps ----

QImage TFormCartaNav::ListBitmap(const char *Name)
{
    // One image per name for the whole process: each glyph is drawn once and then returned from
    // the cache. An unknown name gives an image of the key colour only, which masks to fully
    // transparent and is cached as well.
    static std::map<std::string, QImage> cache;
    auto it = cache.find(Name);
    if (it != cache.end())
        return it->second;
    QImage img(11, 11, QImage::Format_RGB32);
    img.fill(ToQColor(ListKeyColor));
    QPainter p(&img);
    const std::string n = Name;
    // Eye glyph: a white ellipse with a black pupil. The "invisible" variant crosses it with a red
    // diagonal from the bottom-left to the top-right corner.
    if (n == "BVISIVEL" || n == "BINVISIVEL") {
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawEllipse(0, 3, 10, 5);
        p.setBrush(Qt::black);
        p.drawEllipse(4, 4, 2, 2);
        if (n == "BINVISIVEL") {
            p.setPen(QPen(Qt::red, 1));
            p.drawLine(0, 10, 10, 0);
        }
    } else if (n == "BTRACK") {
        p.setPen(Qt::white);
        // Dots at x = 0, 3, 6 and 9. Integer division gives y = 9, 7, 5 and 2, a rising dotted
        // line.
        for (int x = 0; x < 11; x += 3)
            p.drawPoint(x, 9 - (x * 8) / 10);
    } else if (n == "BROUTE") {
        p.setPen(Qt::white);
        p.drawLine(0, 10, 4, 3);
        p.drawLine(4, 3, 10, 6);
    } else if (n == "BGPS") {
        p.setPen(Qt::white);
        p.setBrush(Qt::green);
        p.drawEllipse(2, 2, 6, 6);
        p.drawLine(5, 0, 5, 10);
    }
    p.end();
    // Drawn as a transparent copy: the key colour lets the row show through.
    QImage masked = MaskOutColor(img, ToQColor(ListKeyColor).rgb());
    // The masked image is what is cached, so later calls skip both the drawing and the masking.
    cache.emplace(n, masked);
    return masked;
}

// ---- panel ----

void TFormCartaNav::BuildEditorPanel()
{
    // The panel has a fixed width. Showing or hiding it changes the chart's area, which is why
    // ShowRoutesEditor and HideRoutesEditor recalculate the scale.
    PanelEdRoutes->setFixedWidth(270);
    auto *lay = new QVBoxLayout(PanelEdRoutes);
    lay->setContentsMargins(3, 2, 3, 2);
    lay->setSpacing(2);

    auto *counts = new QHBoxLayout;
    counts->addWidget(new QLabel(QStringLiteral("Routes:"), PanelEdRoutes));
    LNRoutes = new QLabel(QStringLiteral("0"), PanelEdRoutes);
    counts->addWidget(LNRoutes);
    counts->addWidget(new QLabel(QStringLiteral("Tracks:"), PanelEdRoutes));
    LNTracks = new QLabel(QStringLiteral("0"), PanelEdRoutes);
    counts->addWidget(LNTracks);
    counts->addStretch();
    // Creates a speed button and places it at the right end of the counts row. Used for the
    // delete, delete-all and print buttons.
    auto tool = [&](const char *glyph, const QString &hint) {
        QToolButton *b = SpeedButton(PanelEdRoutes, QString::fromLatin1(glyph), hint);
        counts->addWidget(b);
        return b;
    };
    BDeletaRotaTrack = tool("delete", QStringLiteral("Delete selected route"));
    BClearAllRotas = tool("deleteall", QStringLiteral("Delete all routes"));
    BPrintRoute = tool("print", QStringLiteral("Print selected route"));
    lay->addLayout(counts);

    LBRoutesTracks = new QListWidget(PanelEdRoutes);
    LBRoutesTracks->setItemDelegate(new RouteListDelegate(this));
    LBRoutesTracks->setUniformItemSizes(true);
    LBRoutesTracks->setFixedHeight(13 * 6 + 4);
    // Mouse releases on the list's viewport go through eventFilter. A click in the eye column
    // toggles that row's visibility.
    LBRoutesTracks->viewport()->installEventFilter(this);
    lay->addWidget(LBRoutesTracks);

    GridRouteColor = new TColorGrid(8, 2, 12, PanelEdRoutes);
    GridRouteColor->SetForegroundIndex(0);
        lay->addWidget(GridRouteColor);

    auto *name = new QHBoxLayout;
    LRouteOrTrack = new QLabel(QStringLiteral("Name:"), PanelEdRoutes);
    name->addWidget(LRouteOrTrack);
    EdNomeRota = new QLineEdit(PanelEdRoutes);
    name->addWidget(EdNomeRota, 1);
    CBRouteVisible = new QCheckBox(QStringLiteral("&Visible"), PanelEdRoutes);
    name->addWidget(CBRouteVisible);
    lay->addLayout(name);

    auto *pts = new QHBoxLayout;
    pts->addWidget(new QLabel(QStringLiteral("Points:"), PanelEdRoutes));
    LNPoints = new QLabel(PanelEdRoutes);
    pts->addWidget(LNPoints);
    LTotalLength = new QLabel(QStringLiteral("000 NM"), PanelEdRoutes);
    QFont bold = LTotalLength->font();
    bold.setBold(true);
    LTotalLength->setFont(bold);
    pts->addWidget(LTotalLength);
    pts->addStretch();
    DDelPontoRota = new QPushButton(QStringLiteral("Delete selected point"), PanelEdRoutes);
    pts->addWidget(DDelPontoRota);
    lay->addLayout(pts);
    LPointText = new QLabel(PanelEdRoutes);
    lay->addWidget(LPointText);
    LPointExtra = new QLabel(PanelEdRoutes);
    lay->addWidget(LPointExtra);

    // The grid starts with one empty row and seven columns. ClearPointGrid returns it to this
    // state, and FillPointGrid keeps at least one row.
    RouteGrid = new QTableWidget(1, 7, PanelEdRoutes);
    RouteGrid->setToolTip(QStringLiteral("Dbl click to edit points"));
    RouteGrid->setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Lat"), QStringLiteral("Lon"),
                                          QStringLiteral("Cog"), QStringLiteral("Rng [NM]"), QStringLiteral("Text"),
                                          QStringLiteral("Date/Time")});
    FitPointGridColumns();
    RouteGrid->verticalHeader()->hide();
    RouteGrid->verticalHeader()->setDefaultSectionSize(14);
    RouteGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    RouteGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place. A double click opens the point dialog through EditGridRow.
    RouteGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(RouteGrid, 1);

    // The hint is drawn on the chart's own canvas, next to the selected point. It stays hidden
    // until SelectGridRow has some text to show.
    PointHint = new THintLike(this);
    PointHint->SetCanvas(Carta->CanvasImage(), Carta);
    PointHint->SetTransparent(true);
    PointHint->SetForeColor(0xFFFF00);
    PointHint->SetBackColor(0x808080);
    PointHint->SetVisible(false);

    // Row changes made by code while m_fillingEditor is set are ignored. A change by the user
    // clears the hint, the marker and the selected point before filling the grid for the new route
    // or track.
    connect(LBRoutesTracks, &QListWidget::currentRowChanged, this, [this](int) {
        if (m_fillingEditor)
            return;
        runCommand(this, [&] {
            HidePointHint();
            ErasePointMarker();
            DropSelectedPoint();
            FillPointGrid();
        });
    });
    connect(BDeletaRotaTrack, &QToolButton::clicked, this, [this] { runCommand(this, [&] { DeleteRouteTrackClick(); }); });
    connect(BClearAllRotas, &QToolButton::clicked, this, [this] { runCommand(this, [&] { ClearAllRoutesClick(); }); });
    connect(BPrintRoute, &QToolButton::clicked, this, [this] { runCommand(this, [&] { PrintRouteClick(); }); });
    connect(DDelPontoRota, &QPushButton::clicked, this, [this] { runCommand(this, [&] { DeletePointClick(); }); });
    connect(CBRouteVisible, &QCheckBox::clicked, this, [this] { runCommand(this, [&] { RouteVisibleClick(); }); });
    // setText in FillPointGrid also emits textChanged. The flag keeps a refill from being taken as
    // a rename.
    connect(EdNomeRota, &QLineEdit::textChanged, this, [this] {
        if (!m_fillingEditor)
            runCommand(this, [&] { RouteNameChange(); });
    });
    connect(GridRouteColor, &TColorGrid::Change, this, [this] { runCommand(this, [&] { RouteColorClick(); }); });
    // Grid rows are 0-based and the editor's Row arguments are 1-based, hence the + 1. The row >=
    // 0 test drops the -1 reported when the current cell is cleared.
    connect(RouteGrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int oldRow, int) {
        if (!m_fillingEditor && row != oldRow && row >= 0)
            runCommand(this, [&] { SelectGridRow(row + 1); });
    });
    connect(RouteGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { runCommand(this, [&] { EditGridRow(row + 1); }); });
}

// The list holds raw addresses that can outlive deleted objects. The address is cast only after
// Carta still lists it as a route or track.
TChtPoliPoints *TFormCartaNav::SelectedRouteTrack() const
{
    TChtObject *o = RowObject(LBRoutesTracks->currentItem());
    if (!o || !(Carta->IsListedRoute(o) || Carta->IsListedTrack(o)))
        return nullptr;
    return dynamic_cast<TChtPoliPoints *>(o);
}

// The point is found again from the object and index on every call. It is null once the object is
// no longer listed or the index has fallen out of range, for example after points were deleted.
TChtPoint *TFormCartaNav::SelectedPoint() const
{
    if (!m_selObject || !(Carta->IsListedRoute(m_selObject) || Carta->IsListedTrack(m_selObject)))
        return nullptr;
    if (m_selIndex < 0 || m_selIndex >= m_selObject->PointCount())
        return nullptr;
    return &m_selObject->GetPoint(m_selIndex);
}

void TFormCartaNav::DropSelectedPoint()
{
    m_selObject = nullptr;
    m_selIndex = -1;
}

// The list background takes the chart's sea colour so rows match the delegate's fill. The list,
// counts and grid are rebuilt, then the scale is recalculated for the narrower chart area and the
// chart redrawn.
void TFormCartaNav::ShowRoutesEditor()
{
    QPalette pal = LBRoutesTracks->palette();
    pal.setColor(QPalette::Base, ToQColor(Carta->SeaColor()));
    LBRoutesTracks->setPalette(pal);
    FillRoutesTracksList();
    LNRoutes->setText(QString::number(Carta->Routes.size()));
    LNTracks->setText(QString::number(Carta->Tracks.size()));
    FillPointGrid();
    PanelEdRoutes->show();
    CBEdRoutesTracks->setChecked(true);
    Carta->Escala().Recalc();
    Carta->Redraw(true, true);
}

void TFormCartaNav::HideRoutesEditor()
{
    // The marker is erased while the stored position is still valid, before the selection is
    // dropped and the panel hidden.
    ErasePointMarker();
    HidePointHint();
    DropSelectedPoint();
    PanelEdRoutes->hide();
    Carta->Escala().Recalc();
    Carta->Redraw(true, true);
}

void TFormCartaNav::HidePointHint()
{
    if (PointHint->Visible())
        PointHint->SetVisible(false);
}

void TFormCartaNav::FillRoutesTracksList()
{
    // An empty list counts as fresh (old = -1). Otherwise the same row number is kept, not the
    // same object: with rows 0 to 4 and old = 2, after a deletion row 2 names the next object.
    const int old = LBRoutesTracks->count() == 0 ? -1 : LBRoutesTracks->currentRow();
    m_fillingEditor = true;
    LBRoutesTracks->clear();
    int firstVisibleRoute = -1, firstVisibleTrack = -1, row = 0;
    auto add = [&](TObjList &list, int &firstVisible) {
        for (auto &o : list) {
            auto *item = new QListWidgetItem(Q(o->Name), LBRoutesTracks);
            item->setData(Qt::UserRole, QVariant::fromValue(quintptr(o.get())));
            // Every entry of Routes and Tracks is read as a TChtRoute to get its Visible flag.
            if (firstVisible < 0 && static_cast<TChtRoute *>(o.get())->Visible)
                firstVisible = row;
            ++row;
        }
    };
    add(Carta->Routes, firstVisibleRoute);
    add(Carta->Tracks, firstVisibleTrack);
    int chosen = old;
    // Track rows follow all the routes. With 3 routes, none visible, and the second track visible,
    // firstVisibleTrack is 4.
    if (old < 0) // a fresh list starts on the first visible route, else the first visible track
        chosen = firstVisibleRoute >= 0 ? firstVisibleRoute : firstVisibleTrack;
    // The kept row may now be past the end of a shorter list. Then no row is made current, and the
    // grid is left for the caller to refill.
    if (chosen >= 0 && chosen < LBRoutesTracks->count())
        LBRoutesTracks->setCurrentRow(chosen);
    m_fillingEditor = false;
}

void TFormCartaNav::ClearPointGrid()
{
    // The flag keeps the currentCellChanged emitted while clearing from selecting a point.
    m_fillingEditor = true;
    RouteGrid->clearContents();
    RouteGrid->setRowCount(1);
    m_fillingEditor = false;
}

void TFormCartaNav::FillPointGrid()
{
    TChtPoliPoints *o = SelectedRouteTrack();
    m_fillingEditor = true;
    // Resets m_fillingEditor on every return path, exceptions included, so editor signals are
    // never left muted.
    struct Done {
        bool &f;
        ~Done() { f = false; }
    } done{m_fillingEditor};
    if (!o) {
        // ClearPointGrid sets and clears the flag itself. It is set again afterwards so that
        // clearing the name edit below is not taken as a rename.
        m_fillingEditor = false;
        ClearPointGrid();
        m_fillingEditor = true;
        LTotalLength->clear();
        LNPoints->clear();
        EdNomeRota->clear();
        LRouteOrTrack->setText(QStringLiteral("Name:"));
        CBRouteVisible->setEnabled(false);
        return;
    }
    auto *track = dynamic_cast<TChtTrack *>(o);
    auto *route = dynamic_cast<TChtRoute *>(o);
    EdNomeRota->setText(Q(o->Name));
    const int n = o->PointCount();
    RouteGrid->clearContents();
    // At least one row is kept, even for a route with no points.
    RouteGrid->setRowCount(std::max(n, 1));
    double total = 0;
    auto set = [&](int row, int col, const QString &s) { RouteGrid->setItem(row, col, new QTableWidgetItem(s)); };
    // k is the 1-based point number shown in column 0. row is its 0-based grid row.
    for (int k = 1; k <= n; ++k) {
        const TChtPoint &p = o->GetPoint(k - 1);
        const int row = k - 1;
        set(row, 0, QString::number(k));
        set(row, 1, Q(AngleToStrDM2(p.Lat, "NS")));
        set(row, 2, Q(AngleToStrDM2(p.Lon, "WE")));
        set(row, 5, Q(p.Name));
        // A track point of unknown time (0) shows no date rather than 1899.
        set(row, 6, track && p.Time != 0 ? Q(DateTimeToStr(p.Time)) : QString());
        QString cog, rng;
        // Course and range belong to the leg towards the next point, so the last row leaves them
        // empty. A non-zero status from GreatCircle also leaves both cells empty and adds nothing
        // to the total. For example, 3 points give two legs, and the total is their sum.
        if (k < n) {
            const TChtPoint &q = o->GetPoint(k);
            double course = 0, dist = 0;
            int status = 0;
            GreatCircle(p.Lat, p.Lon, q.Lat, q.Lon, course, dist, status);
            if (status == 0) {
                cog = Q(FormatFixed(course, 0, 3)) + QStringLiteral("°");
                rng = Q(FormatFixed(dist, 2, 6)) + QStringLiteral(" ");
                total += dist;
            }
        }
        set(row, 3, cog);
        set(row, 4, rng);
    }
    // Columns are widened to fit the new cell texts before the grid is shown.
    FitPointGridColumns();
    LTotalLength->setText(Q(FormatFixed(total, 1, 6)) + QStringLiteral("NM"));
    LNPoints->setText(QString::number(n));
    LRouteOrTrack->setText(track ? QStringLiteral("Track:") : route ? QStringLiteral("Route:") : QStringLiteral("Name:"));
    // The visible checkbox is usable only when the object converts to TChtRoute. ToggleVisibleRow
    // relies on this to skip other rows.
    CBRouteVisible->setEnabled(route != nullptr);
    if (route)
        CBRouteVisible->setChecked(route->Visible);
}

// Each column at least as wide as its title and every cell's text in the
// grid's font, and never narrower than its designed width.
void TFormCartaNav::FitPointGridColumns()
{
    // Minimum pixel width of each of the seven columns, in grid order.
    static const int designed[7] = {23, 59, 64, 35, 50, 76, 116};
    // Text is laid out in fractions of a pixel and elided when it passes the
    // cell by any of them.
    const QFontMetricsF fm(RouteGrid->font());
    // The item delegate keeps a focus-frame margin and one pixel on either
    // side of the text; the grid line takes one more.
    const int padding = 2 * (RouteGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, RouteGrid) + 1) + 1;
    for (int c = 0; c < RouteGrid->columnCount(); ++c) {
        // Each column takes the largest of its designed width, its header's hint, and each cell's
        // text width rounded up plus padding. For example, text 60.3 pixels wide with padding 5
        // needs 66.
        int w = std::max(designed[c], RouteGrid->horizontalHeader()->sectionSizeHint(c));
        for (int r = 0; r < RouteGrid->rowCount(); ++r)
            if (const QTableWidgetItem *it = RouteGrid->item(r, c))
                w = std::max(w, int(std::ceil(fm.horizontalAdvance(it->text()))) + padding);
        RouteGrid->setColumnWidth(c, w);
    }
}

// ---- points ----

void TFormCartaNav::TogglePointMarker(TChtPoliPoints *Obj, int Index)
{
    // Draws the mark and records where it was drawn and for which point. ErasePointMarker then
    // toggles the same spot even if the point is later moved or deleted.
    const TChtPoint &p = Obj->GetPoint(Index);
    Carta->TogglePositionMark(p.Lon, p.Lat, PenMode::Not, clYellow);
    m_markLon = p.Lon;
    m_markLat = p.Lat;
    m_markShown = true;
    m_selObject = Obj;
    m_selIndex = Index;
}

void TFormCartaNav::ErasePointMarker()
{
    // Does nothing when no marker is shown, so a second call cannot draw it back.
    if (!m_markShown)
        return;
    Carta->TogglePositionMark(m_markLon, m_markLat, PenMode::Not, clYellow);
    m_markShown = false;
}

void TFormCartaNav::SelectGridRow(int Row)
{
    TChtPoliPoints *o = SelectedRouteTrack();
    // Row is 1-based. Rows past the point count, and the call with no route or track selected, are
    // ignored.
    if (!o || Row < 1 || Row > o->PointCount())
        return;
    HidePointHint();
    ErasePointMarker();
    TChtPoint &p = o->GetPoint(Row - 1);
    // The pixel position is computed for the current scale before the hint is placed 3 pixels
    // right of and below the point.
    p.CalcPixel(Carta->Escala());
    TogglePointMarker(o, Row - 1);
    QString text;
    LPointExtra->clear();
    auto *track = dynamic_cast<TChtTrack *>(o);
    // Track points add their time when it is known. They also get the leg to the next point,
    // except for the last point.
    if (track) {
        if (p.Time != 0)
            text = Q(DateTimeToStr(p.Time)) + QStringLiteral(" ");
        if (Row < o->PointCount())
            LPointExtra->setText(LegInfoText(p, o->GetPoint(Row)));
    }
    text += Q(p.Name);
    // The hint appears only when there is text. It takes the route's colour, or red when the
    // object does not convert to TChtRoute.
    if (!text.isEmpty()) {
        auto *route = dynamic_cast<TChtRoute *>(o);
        PointHint->SetForeColor(route ? route->Color : clRed);
        PointHint->MoveTo(p.X + 3, p.Y + 3);
        PointHint->SetCaption(text);
        PointHint->SetVisible(true);
    }
    LPointText->setText(text);
}

QString TFormCartaNav::ElapsedText(double Days)
{
    // Days are rounded to whole seconds and hours are not wrapped. For example, 1.5 days is 129600
    // s, which gives "36:00:00".
    const long long secs = std::llround(Days * 86400.0);
    const long long h = secs / 3600, m = (secs / 60) % 60, s = secs % 60;
    return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

QString TFormCartaNav::LegInfoText(const TChtPoint &P, const TChtPoint &Q2)
{
    // Times are in days. Speed is distance / days / 24, so 12 NM in 0.25 day gives 2 per hour. The
    // speed and time are added only when elapsed is positive, which excludes unknown, equal or
    // reversed times and avoids a division by zero.
    const double elapsed = Q2.Time - P.Time;
    double course = 0, dist = 0;
    int status = 0;
    GreatCircle(P.Lat, P.Lon, Q2.Lat, Q2.Lon, course, dist, status);
    if (status != 0)
        return QString();
    QString s = QStringLiteral("Cog:") + Q(FormatFixed(course, 0, 3)) + QStringLiteral("° Rng:") +
                Q(FormatFixed(dist, 2, 6));
    if (elapsed > 0)
        s += QStringLiteral(" Tm:") + ElapsedText(elapsed) + QStringLiteral(" Spd:") +
             Q(FormatFixed(dist / elapsed / 24, 2, 6));
    return s;
}

void TFormCartaNav::EditGridRow(int Row)
{
    TChtPoliPoints *o = SelectedRouteTrack();
    if (!o || Row < 1 || Row > o->PointCount())
        return;
    const bool track = dynamic_cast<TChtTrack *>(o) != nullptr;
    // The dialog edits the point in place. A false result means it was cancelled, and then nothing
    // is refreshed or marked changed.
    if (!EditaPosicaoForm().EditPoint(o->GetPoint(Row - 1),
                                      track ? QStringLiteral("Edit track point") : QStringLiteral("Edit route point"),
                                      track))
        return;
    FillPointGrid();
    Carta->RoutesChanged = true;
    Carta->Invalidate();
}

// ---- editor commands ----

void TFormCartaNav::RouteVisibleClick()
{
    auto *r = dynamic_cast<TChtRoute *>(SelectedRouteTrack());
    // Nothing happens when the checkbox already matches the route, so a repeated click does not
    // mark the desktop changed.
    if (!r || r->Visible == CBRouteVisible->isChecked())
        return;
    r->Visible = CBRouteVisible->isChecked();
    Carta->RoutesChanged = true;
    // A route that becomes visible is drawn over the chart on its own. Hiding one needs a full
    // repaint to remove its lines.
    if (r->Visible) {
        Carta->DrawOverMarker([&] { r->Draw(*Carta, true); });
    } else {
        Carta->Invalidate();
    }
    // Repaints the list so the row's eye glyph follows the new state.
    LBRoutesTracks->viewport()->update();
}

void TFormCartaNav::ToggleVisibleRow(int Row)
{
    if (Row < 0 || Row >= LBRoutesTracks->count())
        return;
    // Making the row current refills the editor through currentRowChanged, so the checkbox below
    // shows this row's object.
    if (LBRoutesTracks->currentRow() != Row)
        LBRoutesTracks->setCurrentRow(Row);
    // Rows whose checkbox FillPointGrid disabled are left unchanged.
    if (!CBRouteVisible->isEnabled())
        return;
    CBRouteVisible->setChecked(!CBRouteVisible->isChecked());
    RouteVisibleClick();
}

void TFormCartaNav::RouteNameChange()
{
    TChtPoliPoints *o = SelectedRouteTrack();
    if (!o || Q(o->Name) == EdNomeRota->text())
        return;
    o->Name = EdNomeRota->text().toStdString();
    const int row = LBRoutesTracks->currentRow();
    // The row's text is rewritten under the flag so the list does not refill the grid while the
    // name is being typed.
    m_fillingEditor = true;
    LBRoutesTracks->currentItem()->setText(EdNomeRota->text());
    LBRoutesTracks->setCurrentRow(row);
    m_fillingEditor = false;
    Carta->RoutesChanged = true;
}

void TFormCartaNav::RouteColorClick()
{
    auto *r = dynamic_cast<TChtRoute *>(SelectedRouteTrack());
    // Picking the route's current colour changes nothing and leaves the desktop unchanged.
    if (!r || r->Color == GridRouteColor->ForegroundColor())
        return;
    Carta->RoutesChanged = true;
    r->Color = GridRouteColor->ForegroundColor();
    Carta->DrawOverMarker([&] { r->Draw(*Carta, true); });
    LBRoutesTracks->viewport()->update();
}

void TFormCartaNav::DeleteRouteTrackClick()
{
    TChtPoliPoints *o = SelectedRouteTrack();
    if (!o)
        return;
    if (!prompter().Question(this, QStringLiteral("Delete \"") + Q(o->Name) + QStringLiteral("\" ?")))
        return;
    // The marker, selection and hint are cleared before the object goes, so none of them refers to
    // a deleted point.
    ErasePointMarker();
    DropSelectedPoint();
    HidePointHint();
    // Deletion goes through Carta by kind. ShowRoutesEditor then rebuilds the list, keeping the
    // same row number.
    if (auto *t = dynamic_cast<TChtTrack *>(o))
        Carta->DeleteTrack(t);
    else
        Carta->DeleteRoute(static_cast<TChtRoute *>(o));
    ShowRoutesEditor();
    Carta->Invalidate();
}

void TFormCartaNav::ClearAllRoutesClick()
{
    if (prompter().Question(this, QStringLiteral("Delete all routes and tracks?"))) {
        ErasePointMarker();
        DropSelectedPoint();
        HidePointHint();
        Carta->DeleteAllRoutes();
        Carta->DeleteAllTracks();
    }
    // The list is emptied whatever the answer. FillRoutesTracksList then treats it as fresh and
    // starts on the first visible route or track.
    m_fillingEditor = true;
    LBRoutesTracks->clear();
    m_fillingEditor = false;
    ClearPointGrid();
    EdNomeRota->clear();
    ShowRoutesEditor();
}

void TFormCartaNav::DeletePointClick()
{
    TChtPoliPoints *o = SelectedRouteTrack();
    // The grid's 0-based current row is turned into a 1-based point number. No current row (-1)
    // becomes 0 and is rejected.
    const int r = RouteGrid->currentRow() + 1;
    if (!o || r < 1 || r > o->PointCount())
        return;
    if (!prompter().Question(this, QStringLiteral("Delete point ") + QString::number(r) + QStringLiteral(" ?")))
        return;
    ErasePointMarker();
    DropSelectedPoint();
    HidePointHint();
    o->DeletePoint(r - 1);
    // A deleted point changes the desktop: it must not vanish unasked at exit.
    if (dynamic_cast<TChtTrack *>(o))
        Carta->TracksChanged = true;
    else
        Carta->RoutesChanged = true;
    FillPointGrid();
    Carta->Invalidate();
}

void TFormCartaNav::AddPointsToRouteClick()
{
    // An empty route list is reported as an error instead of opening an empty selection dialog.
    if (Carta->Routes.empty())
        throw Error("No routes defined");
    TFormSelecionaRota dlg(this);
    TChtRoute *r = dlg.SelectRoute(*Carta);
    if (!r)
        return;
    // A hidden route is shown and drawn first, so the points added to it can be seen.
    if (!r->Visible) {
        r->Visible = true;
        Carta->DrawOverMarker([&] { r->Draw(*Carta, true); });
    }
    // The tool button is checked to match the route tool set in Carta.
    BRoute->setChecked(true);
    Carta->SetFerramenta(fcRoute);
    Carta->SelectRoute(r);
    Carta->Invalidate();
}

void TFormCartaNav::AddPointsToTrackClick()
{
    if (Carta->Tracks.empty())
        throw Error("No Tracks defined");
    TFormSelecionaRota dlg(this);
    TChtTrack *t = dlg.SelectTrack(*Carta);
    if (!t)
        return;
    if (!t->Visible) {
        t->Visible = true;
        Carta->DrawOverMarker([&] { t->Draw(*Carta, true); });
    }
    BTrack->setChecked(true);
    Carta->SetFerramenta(fcTrack);
    Carta->SelectTrack(t);
    Carta->Invalidate();
}

void TFormCartaNav::DeleteMarkClick()
{
    if (Carta->Objects.empty())
        throw Error("No marks defined");
    TFormSelecionaRota dlg(this);
    TChtObject *o = dlg.SelectObject(*Carta);
    if (!o)
        return;
    // Removes the chosen object only if Objects still holds it. A pointer not found there leaves
    // the marks as they were.
    auto it = std::find_if(Carta->Objects.begin(), Carta->Objects.end(), [&](auto &p) { return p.get() == o; });
    if (it == Carta->Objects.end())
        return;
    Carta->Objects.erase(it);
    Carta->ObjectsChanged = true;
    Carta->Invalidate();
}

// ---- events of the chart view ----

void TFormCartaNav::ChartNewDesktop()
{
    // The list and grid are rebuilt for the new desktop only when the editor is on screen.
    if (PanelEdRoutes->isVisible()) {
        // The old points went with the old desktop; the new chart is drawn fresh.
        m_markShown = false;
        DropSelectedPoint();
        ShowRoutesEditor();
    }
    if (GpsWindow)
        GpsWindow->ShowTrackName(Carta->GpsTrack());
    // A visible replay band rereads the new tracks' times. Otherwise the track time is reset to 0.
    if (MPanelTrackTime->isVisible())
        ReadTrackTimes();
    else
        Carta->SetTrackTime(0);
}

void TFormCartaNav::ChartRouteChanged(TChtObject *Sender)
{
    // Nothing is refreshed while the editor is hidden. ShowRoutesEditor rebuilds everything when
    // it opens.
    if (!PanelEdRoutes->isVisible())
        return;
    // A change to the GPS track updates its name in the GPS window and repaints the list's glyphs.
    if (auto *t = dynamic_cast<TChtTrack *>(Sender); t && t->IsGpsTrack) {
        if (GpsWindow)
            GpsWindow->ShowTrackName(t);
        LBRoutesTracks->viewport()->update();
    }
    // A change to the selected object refills only its point grid.
    if (Sender && Sender == SelectedRouteTrack()) {
        FillPointGrid();
        return;
    }
    // A sender already in the list needs no rebuild. An object that is not yet listed, such as a
    // newly created route, rebuilds the list and counts.
    for (int i = 0; i < LBRoutesTracks->count(); ++i)
        if (RowObject(LBRoutesTracks->item(i)) == Sender)
            return;
    FillRoutesTracksList();
    LNRoutes->setText(QString::number(Carta->Routes.size()));
    LNTracks->setText(QString::number(Carta->Tracks.size()));
}

// ---- printing ----

QString TFormCartaNav::PadPrintCell(const QString &Cell, int Width)
{
    // A long cell keeps Width - 2 characters plus "..". For example, "Harbour entrance" at width
    // 12 gives "Harbour en..". Below width 2 the result is ".." alone.
    if (Cell.size() > Width)
        return Cell.left(std::max(0, Width - 2)) + QStringLiteral("..");
    return Cell.leftJustified(Width, QLatin1Char(' '));
}

QStringList TFormCartaNav::PointListLines() const
{
    QStringList lines;
    // Every printed line starts with one blank, the title included.
    QString title = QStringLiteral(" ");
    for (int c = 0; c < 7; ++c)
        title += PadPrintCell(RouteGrid->horizontalHeaderItem(c)->text(), PrintWidths[c]);
    lines << title;
    // Rows are printed from the grid's text, as FillPointGrid left it. A route with no points
    // prints one blank row.
    for (int r = 0; r < RouteGrid->rowCount(); ++r) {
        QString line = QStringLiteral(" ");
        for (int c = 0; c < 7; ++c) {
            const QTableWidgetItem *it = RouteGrid->item(r, c);
            line += PadPrintCell(it ? it->text() : QString(), PrintWidths[c]);
        }
        lines << line;
    }
    return lines;
}

void TFormCartaNav::PrintRouteClick()
{
    TChtPoliPoints *o = SelectedRouteTrack();
    if (!o)
        throw Error("No route/track selected");
    QPrinter printer;
    if (!prompter().PrintDialog(this, printer))
        return;
    QPainter p;
    if (!p.begin(&printer))
        throw InOutError("Printer error: the printer could not be opened");
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::Monospace);
    QFont bold = font;
    bold.setBold(true);
    // Metrics are taken at the printer's resolution, so line height and page breaks are in device
    // pixels.
    const QFontMetrics fm(font, &printer);
    const int lineHeight = fm.lineSpacing();
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    int y = 0;
    // Advances one line, then starts a new page when the next line would pass the page's bottom.
    // The two first calls leave two blank lines at the top.
    auto newLine = [&] {
        y += lineHeight;
        if (y + lineHeight > page.height()) {
            printer.newPage();
            y = 0;
        }
    };
    auto text = [&](int x, const QFont &f, const QString &s) {
        p.setFont(f);
        // y is the top of the line, so text is drawn on the baseline one ascent below it.
        p.drawText(QPoint(x, y + QFontMetrics(f, &printer).ascent()), s);
        // Returns where the text ended, so the count and length continue the bold title on the
        // same line.
        return x + QFontMetrics(f, &printer).horizontalAdvance(s);
    };
    newLine();
    newLine();
    const bool track = dynamic_cast<TChtTrack *>(o) != nullptr;
    int x = text(0, bold, (track ? QStringLiteral("  Track: ") : QStringLiteral("  Route: ")) + Q(o->Name) +
                              QStringLiteral(" "));
    text(x, font,
         QStringLiteral(" ") + LNPoints->text() + QStringLiteral(" points  ") + LTotalLength->text());
    newLine();
    newLine();
    for (const QString &line : PointListLines()) {
        text(0, font, line);
        newLine();
    }
    p.end();
}

bool TFormCartaNav::eventFilter(QObject *o, QEvent *e)
{
    // A release within 12 pixels of the list's left edge, over the eye glyph, toggles the
    // visibility of the row under the pointer. The event still goes on to the list.
    if (LBRoutesTracks && o == LBRoutesTracks->viewport() && e->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(e);
        const QPoint pos = me->position().toPoint();
        if (pos.x() <= 12) {
            const QModelIndex idx = LBRoutesTracks->indexAt(pos);
            if (idx.isValid())
                runCommand(this, [&] { ToggleVisibleRow(idx.row()); });
        }
    }
    // Escape in the location field stops the transfer and is consumed, so the field never sees it.
    if (o == EdLocation && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
        runCommand(this, [&] { StopDownload(); });
        return true;
    }
    // The lamp is placed again whenever the location band changes size.
    if (MPanelLocation && o == MPanelLocation && e->type() == QEvent::Resize)
        PlaceLamp();
    // A resized panel manager changes the chart's area. Once Carta exists, the scale is
    // recalculated and the chart redrawn.
    if (o == PanelManager1 && Carta && e->type() == QEvent::Resize)
        runCommand(this, [&] {
            PlaceLamp();
            Carta->Escala().Recalc();
            Carta->Redraw(true, true);
        });
    // Every other event, including the handled mouse and resize events, is passed to the base
    // class.
    return QMainWindow::eventFilter(o, e);
}

} // namespace bsv
