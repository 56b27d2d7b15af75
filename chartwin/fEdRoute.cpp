/*
 * Lists a chart view's routes or tracks and edits the selected one: its name, and for routes only,
 * its visibility and colour. Double-clicking a point opens the position editor. The owner calls
 * SetRouteList with the list and the TLogCarta. Selecting an entry fills the table with each
 * point's position and the great-circle course and range to the next point. Each edit is written
 * straight into the object, sets the view's RoutesChanged or TracksChanged flag and, where the
 * drawing changes, invalidates the view. Selecting a table row XOR-draws a yellow mark at that
 * point; m_highlighted remembers the point so that the same draw can erase the mark.
 */
#include "chartwin/fEdRoute.h"
#include "astro/Trigonom.h"
#include "base/NumText.h"
#include "chart/Dcarta.h"
#include "chart/fchtset.h"
#include "chartwin/fedposit.h"
#include "widgets/Canvas.h"
#include "widgets/Command.h"
#include "widgets/QtColor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace bsv {

// The destructor clears this only while it still points at the window being destroyed.
TFormEditaRotas *FormEditaRotas = nullptr;

namespace {

QString Q(const std::string &s) { return QString::fromStdString(s); }

// Visibility and colour belong to routes; tracks are listed and renamed only.
TChtRoute *AsRoute(TChtPoliPoints *o)
{
    // The track test comes first, so an object that is a TChtTrack yields nullptr even if it would
    // also cast to TChtRoute.
    return dynamic_cast<TChtTrack *>(o) ? nullptr : dynamic_cast<TChtRoute *>(o);
}

void SetCell(QTableWidget *g, int row, int col, const QString &text)
{
    // The table takes ownership of the new item and deletes any item already in that cell.
    g->setItem(row, col, new QTableWidgetItem(text));
}

} // namespace

// ---- colour row ----

// ---- the window ----

TFormEditaRotas::TFormEditaRotas(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName("FormEditaRotas");
    setWindowTitle("Edit Routes");

    LBRoutes = new QListWidget(this);
    LBRoutes->setObjectName("LBRoutes");
    EdNomeRota = new QLineEdit(this);
    EdNomeRota->setObjectName("EdNomeRota");
    CBRouteVisible = new QCheckBox("Route &Visible", this);
    CBRouteVisible->setObjectName("CBRouteVisible");
    GridRouteColor = new TColorGrid(16, 1, 16, this);
    GridRouteColor->SetForegroundIndex(0);
    GridRouteColor->setObjectName("GridRouteColor");
    LTotalLength = new QLabel("000 NM", this);
    LTotalLength->setObjectName("LTotalLength");
    LNPoints = new QLabel(this);
    LNPoints->setObjectName("LNPoints");
    BClose = new QPushButton("Close", this);
    BClose->setObjectName("BClose");

    RouteGrid = new QTableWidget(0, 5, this);
    RouteGrid->setObjectName("RouteGrid");
    RouteGrid->verticalHeader()->hide();
    RouteGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RouteGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    RouteGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    RouteGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    {
        // The designed widths fit an 8-point font; with a larger one the texts must not be cut.
        const QFontMetrics fm(RouteGrid->font());
        // The padding is two space widths plus 6 pixels. Each column takes the larger of its
        // designed width and its sample text's width plus padding.
        const int pad = 2 * fm.horizontalAdvance(' ') + 6;
        const int widths[] = {23, 53, 56, 42, 56};
        const char *samples[] = {"000", "00°00.0'N", "000°00.0'W", "000°", "0000.0NM"};
        for (int c = 0; c < 5; ++c)
            RouteGrid->setColumnWidth(c, std::max(widths[c], fm.horizontalAdvance(QString::fromUtf8(samples[c])) + pad));
        // The sum of the column widths plus both frame edges plus the always-on scroll bar, so the
        // bar never covers the RNG column.
        RouteGrid->setMinimumWidth(RouteGrid->horizontalHeader()->length() + 2 * RouteGrid->frameWidth() +
                                   RouteGrid->verticalScrollBar()->sizeHint().width());
    }
    FormCreate();

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel("Name:", this), 0, 0);
    fields->addWidget(EdNomeRota, 0, 1);
    fields->addWidget(CBRouteVisible, 1, 1);
    fields->addWidget(GridRouteColor, 2, 0, 1, 2);
    fields->addWidget(new QLabel("Total range:", this), 3, 0);
    fields->addWidget(LTotalLength, 3, 1);
    fields->addWidget(new QLabel("Points:", this), 4, 0);
    fields->addWidget(LNPoints, 4, 1);
    auto *left = new QVBoxLayout;
    left->addWidget(LBRoutes);
    left->addLayout(fields);
    auto *top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(RouteGrid, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BClose);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(buttons);

    connect(LBRoutes, &QListWidget::itemSelectionChanged, this, [this] {
        // The selection also changes when it is cleared; only a real selection refills the table.
        if (!LBRoutes->selectedItems().isEmpty())
            runCommand(this, [this] { LBRoutesClick(); });
    });
    connect(CBRouteVisible, &QCheckBox::clicked, this, [this] { runCommand(this, [this] { CBRouteVisibleClick(); }); });
    // Typing only: filling the edit from the route is no change of the name.
    connect(EdNomeRota, &QLineEdit::textEdited, this, [this] { runCommand(this, [this] { EdNomeRotaChange(); }); });
    connect(RouteGrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        // A row of -1 means no current cell. m_filling stops the row rebuilding in FillGrid and
        // SetRouteList, which moves the current cell, from drawing highlight marks.
        if (row >= 0 && !m_filling)
            runCommand(this, [this, row] { RouteGridSelectCell(row); });
    });
    connect(RouteGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { runCommand(this, [this, row] { RouteGridDblClick(row); }); });
    connect(GridRouteColor, &TColorGrid::Change, this, [this] { runCommand(this, [this] { GridRouteColorClick(); }); });
    // Closing goes through closeEvent, which erases any highlight mark.
    connect(BClose, &QPushButton::clicked, this, &QDialog::close);
}

TFormEditaRotas::~TFormEditaRotas()
{
    if (FormEditaRotas == this)
        FormEditaRotas = nullptr;
}

void TFormEditaRotas::FormCreate()
{
    RouteGrid->setHorizontalHeaderLabels({"#", "Lat", "Lon", "COG", "RNG"});
    m_highlighted = nullptr;
}

void TFormEditaRotas::SetRouteList(TObjList *List, TLogCarta *Carta)
{
    // The old highlight pointer is dropped without erasing its mark, since the point may belong to
    // the previous list.
    m_highlighted = nullptr;
    m_list = List;
    m_carta = Carta;
    // No selection signal fires while the list is rebuilt, so FillGrid cannot run against a
    // half-filled list.
    const QSignalBlocker block(LBRoutes);
    LBRoutes->clear();
    if (m_list)
        for (const auto &o : *m_list)
            LBRoutes->addItem(Q(o->Name));
    m_filling = true;
    RouteGrid->setRowCount(0);
    m_filling = false;
    EdNomeRota->clear();
}

TChtPoliPoints *TFormEditaRotas::SelectedRoute() const
{
    // The selected row, not the current one: a list that gets the focus makes
    // its first row current without selecting it.
    const QList<QListWidgetItem *> sel = LBRoutes->selectedItems();
    // A row of -1 means nothing is selected. The bounds test also covers a list widget holding
    // more entries than m_list.
    const int row = sel.isEmpty() ? -1 : LBRoutes->row(sel.front());
    if (!m_list || row < 0 || row >= int(m_list->size()))
        return nullptr;
    // An entry that is not a TChtPoliPoints gives nullptr, like no selection.
    return dynamic_cast<TChtPoliPoints *>((*m_list)[std::size_t(row)].get());
}

void TFormEditaRotas::LBRoutesClick() { FillGrid(); }

void TFormEditaRotas::FillGrid()
{
    TChtPoliPoints *R = SelectedRoute();
    if (!R)
        return;
    // setText does not emit textEdited, so showing the name does not count as renaming it.
    EdNomeRota->setText(Q(R->Name));
    const int n = R->PointCount();
    double total = 0;
    m_filling = true;
    RouteGrid->clearContents();
    RouteGrid->setRowCount(n);
    // With 3 points, row 0 holds the leg from point 1 to point 2, row 1 the leg from point 2 to
    // point 3, and row 2 (the last point) has empty COG and RNG cells.
    for (int k = 0; k < n; ++k) {
        const TChtPoint &P = R->Points[std::size_t(k)];
        SetCell(RouteGrid, k, 0, QString::number(k + 1));
        SetCell(RouteGrid, k, 1, Q(AngleToStrDM1(P.Lat, "NS")));
        SetCell(RouteGrid, k, 2, Q(AngleToStrDM1(P.Lon, "WE")));
        SetCell(RouteGrid, k, 3, {});
        SetCell(RouteGrid, k, 4, {});
        if (k + 1 < n) {
            const TChtPoint &Next = R->Points[std::size_t(k + 1)];
            double course = 0, distance = 0;
            // Status starts non-zero, so only a leg that GreatCircle reports as 0 fills its cells
            // and adds to the total. A failed leg stays blank and is left out of the total range.
            int status = 1;
            GreatCircle(P.Lat, P.Lon, Next.Lat, Next.Lon, course, distance, status);
            if (status == 0) {
                SetCell(RouteGrid, k, 3, Q(FormatFixed(course, 0, 3)) + QString::fromUtf8("°"));
                SetCell(RouteGrid, k, 4, Q(FormatFixed(distance, 1, 4)) + "NM");
                total += distance;
            }
        }
    }
    m_filling = false;
    LTotalLength->setText(Q(FormatFixed(total, 1, 6)) + "NM");
    LNPoints->setText(QString::number(n));
    TChtRoute *route = AsRoute(R);
    // For a track, the box is disabled and keeps whatever check it last showed.
    CBRouteVisible->setEnabled(route != nullptr);
    if (route)
        CBRouteVisible->setChecked(route->Visible);
}

void TFormEditaRotas::MarkChanged(TChtPoliPoints *R)
{
    if (!m_carta)
        return;
    // The desktop differs from its file now and must be offered for saving.
    if (dynamic_cast<TChtTrack *>(R))
        m_carta->TracksChanged = true;
    else
        m_carta->RoutesChanged = true;
}

void TFormEditaRotas::RedrawChart()
{
    // The redraw wipes the highlight's mark: it must not be toggled off later.
    m_highlighted = nullptr;
    if (m_carta)
        m_carta->Invalidate();
}

void TFormEditaRotas::CBRouteVisibleClick()
{
    TChtRoute *R = AsRoute(SelectedRoute());
    // Nothing happens when the box already matches the route, so no change flag or redraw results.
    if (!R || R->Visible == CBRouteVisible->isChecked())
        return;
    R->Visible = CBRouteVisible->isChecked();
    MarkChanged(R);
    RedrawChart();
}

void TFormEditaRotas::EdNomeRotaChange()
{
    TChtPoliPoints *R = SelectedRoute();
    if (!R)
        return;
    // Each typed character renames the object at once and marks the desktop changed.
    R->Name = EdNomeRota->text().toStdString();
    MarkChanged(R);
}

void TFormEditaRotas::GridRouteColorClick()
{
    TChtRoute *R = AsRoute(SelectedRoute());
    // As with visibility, picking the colour the route already has changes nothing.
    if (!R || R->Color == GridRouteColor->ForegroundColor())
        return;
    R->Color = GridRouteColor->ForegroundColor();
    MarkChanged(R);
    RedrawChart();
}

void TFormEditaRotas::DrawHighlight(const TChtPoint &P)
{
    // The mark is XOR-drawn, so drawing it a second time at the same place restores the chart;
    // that is how the highlight is erased.
    if (m_carta)
        m_carta->TogglePositionMark(P.Lon, P.Lat, PenMode::Xor, clYellow);
}

void TFormEditaRotas::ToggleHighlight(TChtPoint *P)
{
    // This draws and remembers the mark; any earlier mark must already be erased.
    DrawHighlight(*P);
    m_highlighted = P;
}

void TFormEditaRotas::RouteGridSelectCell(int Row)
{
    TChtPoliPoints *R = SelectedRoute();
    if (!R || Row < 0 || Row >= R->PointCount())
        return;
    // The previous mark is erased first, so at most one point is marked at a time.
    if (m_highlighted)
        DrawHighlight(*m_highlighted);
    ToggleHighlight(&R->GetPoint(Row));
}

void TFormEditaRotas::RouteGridDblClick(int Row)
{
    TChtPoliPoints *R = SelectedRoute();
    if (!R || Row < 0 || Row >= R->PointCount())
        return;
    const bool track = dynamic_cast<TChtTrack *>(R) != nullptr;
    // A cancelled edit returns false and leaves the route, its flags and the chart untouched.
    if (!EditaPosicaoForm().EditPoint(R->GetPoint(Row), "Edit route position", track))
        return;
    // The table is refilled to show the new position and the recomputed legs around it. The redraw
    // comes after, and it clears m_highlighted because it wipes the mark.
    FillGrid();
    MarkChanged(R); // the moved point must reach the desktop file
    RedrawChart();
}

void TFormEditaRotas::closeEvent(QCloseEvent *e)
{
    // The mark is erased before the window goes, so that no yellow mark stays on the chart.
    if (m_highlighted)
        DrawHighlight(*m_highlighted);
    m_highlighted = nullptr;
    QDialog::closeEvent(e);
}

} // namespace bsv
