/*
 * Lays out movable panels ("bands") inside a manager widget on a grid of rows one button height
 * tall, paints their grips or tab strips, and lets the user drag them, collapse them to tabs or
 * float them in their own windows. Relayout runs three steps in order: Rebuild turns each shown
 * band's geometry into a record of rows, Arrange sorts the records and pushes overlapping ones
 * right or down, and Layout writes them back as band geometry, places collapsed bands as tabs
 * below and fixes the manager's height. A band is named by its index among the manager's TMPanel
 * children, so records, hit tests and the press state all use that index. The m_busy flag, set
 * while Layout runs, keeps the resize, child and show/hide events that Layout itself causes from
 * starting another layout. FloatPanel moves a band into a TFloatForm, and DockPanel, also run when
 * that form closes, puts it back at its saved geometry.
 */
#include "controls/PManager.h"
#include "widgets/Canvas.h"
#include "widgets/QtColor.h"
#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <algorithm>

namespace bsv {

// The tool window a band floats in; closing it docks the band back.
class TFloatForm : public QWidget {
public:
    // Parented to the manager's top window with the Tool flag, so the float window belongs to that
    // window rather than standing alone.
    TFloatForm(TPanelManager *manager, TMPanel *band)
        : QWidget(manager->window(), Qt::Tool), m_manager(manager), m_band(band)
    {
    }
    TMPanel *band() const { return m_band; }

protected:
    // With the manager already destroyed the guarded pointer is null and the close is accepted
    // without docking.
    void closeEvent(QCloseEvent *e) override
    {
        // A refused dock keeps the window open: hiding it with the band inside
        // would leave no tab to reach the band again.
        if (m_manager && !m_manager->DockPanel(m_band))
            e->ignore();
        else
            e->accept();
    }
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        // The parent check stops a docked band, no longer inside this form, from following the
        // form's width; the height is left alone since FloatPanel fixes the form's height to the
        // band's.
        if (m_band && m_band->parentWidget() == this) {
            m_band->resize(width(), m_band->height());
        }
    }

private:
    // Guarded pointer, so a form that outlives its manager does not call into a deleted object.
    QPointer<TPanelManager> m_manager;
    TMPanel *m_band;
};

// ---- TMPanel ----

TMPanel::TMPanel(TPanelManager *manager) : QWidget(manager), m_manager(manager)
{
    setAutoFillBackground(true);
}

void TMPanel::SetTabCaption(const QString &s)
{
    m_tabCaption = s;
    // Only repaints; the caption is drawn on the band's tab.
    if (m_manager)
        m_manager->update();
}

void TMPanel::SetFlipped(bool f)
{
    m_flipped = f;
    // A flipped band is hidden, and the relayout frees its rows so the band can show as a tab
    // instead.
    setVisible(!f);
    if (m_manager)
        m_manager->Relayout();
}

void TMPanel::SetMaximize(bool m)
{
    if (m == m_maximize)
        return;
    m_maximize = m;
    // Turning it on widens the band by one pixel, which gives it a resize event; Layout then
    // stretches a maximised band toward the next band on its rows.
    if (m)
        resize(width() + 1, height());
    if (m_manager)
        m_manager->update();
}

// Null while the band is docked, since DockPanel clears the pointer.
QWidget *TMPanel::FloatForm() const { return m_floatForm.data(); }

void TMPanel::paintEvent(QPaintEvent *e)
{
    QWidget::paintEvent(e);
    if (m_manager && m_manager->PanelKind() == pkMicroSoft && !IsFloating()) {
        QPainter p(this);
        p.setPen(palette().color(backgroundRole()));
        // In the MicroSoft kind a docked band's leftmost column is overdrawn in its own background
        // colour from y 1 to height minus 2.
        p.drawLine(0, 1, 0, height() - 2);
    }
}

void TMPanel::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // m_inResize stops recursion when the callback resizes the band again.
    if (IsFloating() && OnResizeToolWindow && !m_inResize) {
        m_inResize = true;
        OnResizeToolWindow(this);
        m_inResize = false;
    }
}

// ---- TPanelManager ----

TPanelManager::TPanelManager(QWidget *parent) : QWidget(parent)
{
    // Tracking lets moves without a pressed button update the tab highlight.
    setMouseTracking(true);
    setAutoFillBackground(false);
    // The vertical size is fixed because Layout sets the height itself with setFixedHeight.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

TPanelManager::~TPanelManager() = default;

void TPanelManager::SetPanelKind(TPanelKind k)
{
    if (k == m_kind)
        return;
    m_kind = k;
    // The NetScape kind forces a row height of 1, so rows become pixel rows; other kinds restore
    // 26 when the height is below 10, as it is after leaving NetScape.
    if (k == pkNetScape)
        m_buttonHeight = 1;
    else if (m_buttonHeight < 10)
        m_buttonHeight = 26;
    Relayout();
}

void TPanelManager::SetButtonHeight(int h)
{
    // Heights under 10 are raised to 10, so SetButtonHeight(4) gives 10; in the NetScape kind it
    // stays 1.
    m_buttonHeight = m_kind == pkNetScape ? 1 : std::max(h, 10);
    Relayout();
}

void TPanelManager::SetTabWidth(int w)
{
    m_tabWidth = w;
    Relayout();
}

void TPanelManager::SetTabHeight(int h)
{
    m_tabHeight = h;
    Relayout();
}

void TPanelManager::SetTabColor(TColor c)
{
    m_tabColor = c;
    // Each colour byte raised by 192, at most 255.
    const int r = std::min(255, GetRValue(c) + 192), g = std::min(255, GetGValue(c) + 192),
              b = std::min(255, GetBValue(c) + 192);
    // For example a red byte of 100 gives min(255, 292) = 255 and 40 gives 232; this also replaces
    // any colour set earlier by SetTabHighColor.
    m_tabHighColor = RGB(r, g, b);
    update();
}

void TPanelManager::SetTabHighColor(TColor c)
{
    m_tabHighColor = c;
    update();
}

std::vector<TMPanel *> TPanelManager::Bands() const
{
    std::vector<TMPanel *> out;
    // Bands are kept in children() order and that position is their index; a floating band has
    // been reparented to its form, so it drops out and later bands' indices shift down.
    for (QObject *o : children())
        if (auto *b = qobject_cast<TMPanel *>(o))
            out.push_back(b);
    return out;
}

TMPanel *TPanelManager::bandAt(int index) const
{
    auto bands = Bands();
    // Null for -1, the "no band" value of m_pressed, and for any index past the end.
    return index >= 0 && index < int(bands.size()) ? bands[std::size_t(index)] : nullptr;
}

QRect TPanelManager::TabStripRect(TMPanel *b) const
{
    // The strip lies just left of the band, m_tabWidth wide and as tall as the band.
    return QRect(b->x() - m_tabWidth, b->y(), m_tabWidth, b->height());
}

void TPanelManager::Rebuild()
{
    m_records.clear();
    m_tabs.clear();
    const int bh = m_buttonHeight;
    auto bands = Bands();
    for (std::size_t i = 0; i < bands.size(); ++i) {
        TMPanel *b = bands[i];
        if (!bandShown(b))
            continue;
        Record r{};
        r.top = b->y();
        r.left = b->x() - m_tabWidth;
        r.height = b->height();
        // A maximised band is placed at its minimum width so it fits among the others; Layout
        // stretches it afterwards.
        r.width = b->Maximize() ? b->MinWidth() : b->width() + m_tabWidth;
        r.index = int(i);
        // Rows are numbered from 1 and the top is rounded to the nearest row: with bh 26 and top
        // 40, (40 + 13) / 26 + 1 = 3, so the band will sit at y 52.
        r.firstRow = (r.top + bh / 2) / bh + 1;
        // Height is rounded the same way but is at least one row: height 30 gives 1 row, height 45
        // gives (45 + 13) / 26 = 2.
        const int rows = std::max(1, (r.height + bh / 2) / bh);
        r.lastRow = r.firstRow + rows - 1;
        m_records.push_back(r);
    }
}

void TPanelManager::shiftDown(std::size_t from, int rows)
{
    // Later records move down by the same amount, so shifting one record never lets it land on
    // records that follow it.
    for (std::size_t k = from; k < m_records.size(); ++k) {
        m_records[k].firstRow += rows;
        m_records[k].lastRow += rows;
    }
}

void TPanelManager::Arrange()
{
    if (m_busy)
        return;
    const int bh = m_buttonHeight, W = width();
    // A second pass re-sorts the records after the first pass has shifted some of them down, and
    // settles them again.
    for (int pass = 0; pass < 2; ++pass) {
        std::stable_sort(m_records.begin(), m_records.end(), [&](const Record &a, const Record &b) {
            if (m_kind == pkMicroSoft)
                return a.firstRow != b.firstRow ? a.firstRow < b.firstRow : a.left < b.left;
            return a.top < b.top;
        });
        for (auto &r : m_records)
            r.left = std::max(r.left, 0);
        // Outside the NetScape kind next stays 1, so the test below only lifts records that start
        // above row 1, such as a band dragged above the top, together with all records after them.
        int next = 1;
        for (std::size_t i = 0; i < m_records.size(); ++i) {
            Record &r = m_records[i];
            if (r.firstRow < next)
                shiftDown(i, next - r.firstRow);
            // NetScape stacks bands one under another across the full width; since bh is 1 there,
            // next advances by the band's height in pixels.
            if (m_kind == pkNetScape) {
                const int span = r.lastRow - r.firstRow;
                r.firstRow = next;
                r.lastRow = next + span;
                r.left = 0;
                r.width = W;
                next += (r.height + bh / 2) / bh;
                continue;
            }
            // A band running past the right edge wraps to column 0 one row lower, taking later
            // records with it.
            if (r.left > 0 && r.left + r.width > W) {
                r.left = 0;
                shiftDown(i, 1);
            }
            // Slide right past every earlier band this one overlaps on its row;
            // bounded, since each step moves right or down.
            int guard = 0;
            for (int j = int(i) - 1; j >= 0 && guard < 10000; ++guard) {
                const Record &o = m_records[std::size_t(j)];
                // Only the first row of this band is compared with the other band's row span.
                const bool sameRow = o.firstRow <= r.firstRow && r.firstRow <= o.lastRow;
                const bool overlap = r.left < o.left + o.width && o.left < r.left + r.width;
                if (sameRow && overlap) {
                    r.left = o.left + o.width;
                    if (r.left + r.width > W) {
                        r.left = 0;
                        shiftDown(i, 1);
                    }
                    continue; // test the same band again
                }
                --j;
            }
        }
    }
}

void TPanelManager::Layout()
{
    if (m_busy)
        return;
    m_busy = true;
    const int bh = m_buttonHeight;
    int bottom = 0;
    auto bands = Bands();
    for (const Record &r : m_records) {
        TMPanel *b = bands[std::size_t(r.index)];
        // Rows become pixels: firstRow 3 and lastRow 4 with bh 26 give top 52 and height 52; the
        // band itself sits right of its tab strip.
        const int top = (r.firstRow - 1) * bh;
        const int h = (r.lastRow - r.firstRow + 1) * bh;
        const int w = b->Maximize() ? b->width() : r.width - m_tabWidth;
        b->setGeometry(r.left + m_tabWidth, top, std::max(w, 1), std::max(h, 1));
        bottom = std::max(bottom, top + h);
    }
    for (const Record &r : m_records) {
        TMPanel *b = bands[std::size_t(r.index)];
        if (!b->Maximize())
            continue;
        // A maximised band stretches to just before the tab strip of the nearest band to its right
        // that shares a row, or to the manager's right edge when there is none.
        int limit = width();
        for (const Record &o : m_records) {
            if (o.index == r.index)
                continue;
            TMPanel *ob = bands[std::size_t(o.index)];
            const bool rowsOverlap = o.firstRow <= r.lastRow && r.firstRow <= o.lastRow;
            if (rowsOverlap && ob->x() + ob->width() > b->x() && ob->x() < limit && ob->x() > b->x())
                limit = ob->x() - m_tabWidth;
        }
        b->resize(std::max(1, limit - b->x()), b->height());
    }
    // Collapsed bands become tabs in rows under the bands.
    m_tabs.clear();
    int tabRows = 0;
    // Only non-MicroSoft kinds show collapsed bands as tabs.
    if (m_kind != pkMicroSoft) {
        int x = 0;
        QFontMetrics fm(font());
        for (TMPanel *b : bands) {
            if (bandShown(b) || b->IsFloating())
                continue;
            // Tab width is the caption's width plus the width of "1234a" plus 14, and never less
            // than the band's height; a band without a caption gets a square tab.
            int w = b->TabCaption().isEmpty() ? 0 : fm.horizontalAdvance(b->TabCaption() + "1234a") + 14;
            w = std::max(w, b->height());
            if (tabRows == 0) {
                tabRows = 1;
            } else if (x > 0 && x + w > width()) {
                ++tabRows;
                x = 0;
            }
            m_tabs.push_back({QRect(x, bottom + (tabRows - 1) * m_tabHeight, w, m_tabHeight), b});
            x += w;
        }
    }
    m_wantedHeight = bottom + tabRows * m_tabHeight;
    // Kept at least 1 pixel tall; the resize this can cause is ignored by resizeEvent because
    // m_busy is still set.
    setFixedHeight(std::max(m_wantedHeight, 1));
    m_busy = false;
    update();
}

void TPanelManager::Relayout()
{
    Rebuild();
    Arrange();
    Layout();
}

// The height is the one computed by the last Layout.
QSize TPanelManager::sizeHint() const { return QSize(QWidget::sizeHint().width(), m_wantedHeight); }

int TPanelManager::HitTest(const QPoint &p) const
{
    auto bands = Bands();
    for (std::size_t i = 0; i < bands.size(); ++i) {
        TMPanel *b = bands[i];
        if (!bandShown(b))
            continue;
        // Tab strips of shown bands are tested first, then the collapsed tabs.
        if (p.x() >= b->x() - m_tabWidth && p.x() < b->x() && p.y() >= b->y() && p.y() < b->y() + b->height())
            return int(i);
    }
    for (const Tab &t : m_tabs) {
        const int dy = p.y() - t.rect.top();
        if (dy < 0 || dy >= m_tabHeight)
            continue;
        // The tab's sides slope one pixel left per pixel downward.
        const int from = t.rect.left() == 0 ? 0 : t.rect.left() - dy;
        // At dy pixels below a tab's top the hit span is shifted dy pixels left: a tab at left 50,
        // width 80 covers x 45 to 124 at dy 5, and the leftmost tab keeps its left side at 0.
        if (p.x() >= from && p.x() < t.rect.left() + t.rect.width() - dy)
            return int(std::find(bands.begin(), bands.end(), t.band) - bands.begin());
    }
    // -1 means no band was hit.
    return -1;
}

void TPanelManager::paintEvent(QPaintEvent *)
{
    // Everything is drawn into an image first and copied to the widget in one step.
    QImage img(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    img.fill(palette().color(QPalette::Button));
    {
        Canvas c(&img);
        auto bands = Bands();
        for (std::size_t i = 0; i < bands.size(); ++i) {
            TMPanel *b = bands[i];
            if (!bandShown(b))
                continue;
            const QRect r = TabStripRect(b);
            if (m_kind == pkMicroSoft) {
                // A grip: two raised vertical lines.
                for (int k = 0; k < 2; ++k) {
                    const int x = r.left() + 2 + 3 * k;
                    c.penColor = clBtnHighlight;
                    c.Line(x, r.top() + 2, x, r.bottom() - 1);
                    c.penColor = clBtnShadow;
                    c.Line(x + 1, r.top() + 2, x + 1, r.bottom() - 1);
                }
                continue;
            }
            // Tab strips get a bevel and a dotted grip every 3 pixels; the strip of the band under
            // the mouse takes the highlight colour.
            c.brushColor = int(i) == m_highlighted ? m_tabHighColor : clBtnFace;
            c.penStyle = PenStyle::Clear;
            c.FillRect(r);
            c.penStyle = PenStyle::Solid;
            c.penColor = clBtnHighlight;
            c.Line(r.left(), r.bottom(), r.left(), r.top());
            c.LineTo(r.right(), r.top());
            c.penColor = clBtnShadow;
            c.Line(r.right(), r.top(), r.right(), r.bottom());
            c.LineTo(r.left(), r.bottom());
            for (int y = r.top() + 3; y < r.bottom() - 2; y += 3) {
                c.SetPixel(r.left() + 3, y, clBtnHighlight);
                c.SetPixel(r.left() + 4, y + 1, m_tabColor);
            }
        }
        const int textH = c.TextHeight("Ayq");
        for (const Tab &t : m_tabs) {
            const QRect r = t.rect;
            const int hi = int(std::find(bands.begin(), bands.end(), t.band) - bands.begin());
            const int h = r.height();
            // The trapezoid's bottom corners sit h pixels left of the top ones, the same slope
            // HitTest uses.
            std::vector<QPoint> poly{{r.left(), r.top()}, {r.right() + 1, r.top()},
                                     {r.right() + 1 - h, r.top() + h}, {std::max(0, r.left() - h), r.top() + h}};
            c.brushColor = hi == m_highlighted ? m_tabHighColor : clBtnFace;
            c.penColor = BlackTabLine ? clBlack : clBtnShadow;
            c.Polygon(poly);
            c.penColor = clBtnHighlight;
            c.Line(poly[0].x(), poly[0].y(), poly[1].x(), poly[1].y());
            c.font = font();
            c.brushStyle = BrushStyle::Clear;
            const int ty = r.top() + (h - textH) / 2;
            // The 3D effect draws a white copy one pixel right and one pixel down, then black text
            // on top.
            if (TabText3D) {
                c.fontColor = clWhite;
                c.TextOut(r.left() + 15, ty + 1, t.band->TabCaption());
            }
            c.fontColor = clBlack;
            c.TextOut(r.left() + 14, ty, t.band->TabCaption());
            c.brushStyle = BrushStyle::Solid;
        }
    }
    QPainter(this).drawImage(0, 0, img);
}

void TPanelManager::mousePressEvent(QMouseEvent *e)
{
    m_isPressed = true;
    m_dragging = false;
    m_pressPoint = e->position().toPoint();
    m_pressed = HitTest(m_pressPoint);
    // Pressing a collapsed band's tab measures the drag from the band's own position, so on
    // release the band lands at the cursor.
    if (TMPanel *b = bandAt(m_pressed); b && !bandShown(b))
        m_pressPoint = b->pos();
    // Records are refreshed without Layout, so nothing moves on the press itself.
    Rebuild();
    Arrange();
}

void TPanelManager::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    if (!m_isPressed) {
        if (TabHighLight && m_kind != pkMicroSoft) {
            const int hit = HitTest(p);
            if (hit != m_highlighted) {
                m_highlighted = hit;
                update();
            }
        }
        return;
    }
    // A drag needs a pressed band and at least two bands.
    if (m_pressed < 0 || Bands().size() < 2)
        return;
    const QPoint d = p - m_pressPoint;
    // Dragging starts after 4 pixels of movement on either axis and then continues for the rest of
    // the press.
    if (m_dragging || std::abs(d.x()) >= 4 || std::abs(d.y()) >= 4) {
        m_dragging = true;
        drawOutline(p);
    }
}

void TPanelManager::drawOutline(const QPoint &pos)
{
    TMPanel *b = bandAt(m_pressed);
    if (!b)
        return;
    QRect r(b->x() - m_tabWidth, b->y(), b->width() + m_tabWidth, b->height());
    r.translate(pos - m_pressPoint);
    // Outside the manager widened by 10 pixels the outline suggests a window
    // with a caption bar, where the band will float.
    const bool near = r.left() > -10 && r.left() < width() + 10 && r.top() > -10 && r.top() < height() + 10;
    m_outside = b->Floatable && !near;
    QRect shown = m_outside ? r.adjusted(0, -10, 0, 0) : r;
    m_dropPoint = m_outside ? QPoint(r.left(), r.top() - 10) : r.topLeft();
    if (!m_outline)
        m_outline = new QRubberBand(QRubberBand::Rectangle, window());
    m_outline->setGeometry(QRect(mapTo(window(), shown.topLeft()), shown.size()));
    m_outline->show();
}

void TPanelManager::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    TMPanel *b = bandAt(m_pressed);
    if (m_dragging && b) {
        if (m_outline)
            m_outline->hide();
        if (!m_outside) {
            // The band moves by the drag distance, and Arrange then snaps it into rows and clears
            // any overlaps.
            const QPoint to(p.x() + b->x() - m_pressPoint.x(), p.y() + b->y() - m_pressPoint.y());
            if (!bandShown(b)) {
                b->m_flipped = false;
                b->show();
            }
            b->move(to);
            Rebuild();
            Arrange();
            Layout();
            firePanelChange(b);
        } else {
            bool canDo = true;
            // The callback can veto floating by clearing canDo.
            if (OnPanelAction)
                OnPanelAction(b, paFloat, canDo);
            if (canDo)
                FloatPanel(b, mapToGlobal(m_dropPoint));
        }
    } else if (b && m_kind != pkMicroSoft) {
        const bool hide = bandShown(b);
        b->setVisible(!hide);
        b->m_flipped = hide;
        Rebuild();
        Arrange();
        Layout();
        firePanelChange(b);
    }
    // All press state is cleared whatever happened, ready for the next press.
    m_highlighted = -1;
    m_isPressed = false;
    m_dragging = false;
    m_pressed = -1;
    update();
}

void TPanelManager::leaveEvent(QEvent *e)
{
    QWidget::leaveEvent(e);
    if (m_highlighted != -1) {
        m_highlighted = -1;
        update();
    }
}

void TPanelManager::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Skipped while Layout runs, since Layout's own setFixedHeight resizes this widget.
    if (!m_busy)
        Relayout();
}

bool TPanelManager::event(QEvent *e)
{
    // Bands added or removed by a program are picked up at once.
    if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildRemoved) {
        auto *ce = static_cast<QChildEvent *>(e);
        if (auto *b = qobject_cast<TMPanel *>(ce->child())) {
            if (e->type() == QEvent::ChildAdded)
                b->installEventFilter(this);
        }
        if (!m_busy)
            QMetaObject::invokeMethod(this, [this] { Relayout(); }, Qt::QueuedConnection);
    }
    return QWidget::event(e);
}

bool TPanelManager::eventFilter(QObject *o, QEvent *e)
{
    // Only bands still parented here count, so show and hide of a floating band are ignored.
    if ((e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent) && !m_busy &&
        qobject_cast<TMPanel *>(o) && o->parent() == this)
        QMetaObject::invokeMethod(this, [this] { Relayout(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(o, e);
}

void TPanelManager::firePanelChange(TMPanel *band)
{
    if (OnPanelChange)
        OnPanelChange(band);
}

Qt::WindowFlags FloatWindowFlags(const TMPanel &band)
{
    using B = TFormBorderStyle;
    Qt::WindowFlags flags;
    switch (band.FloatBorderStyle) {
    // Each border style maps to window flags; the tool-window styles become Qt::Tool windows.
    case B::bsNone: flags = Qt::Window | Qt::FramelessWindowHint; break;
    case B::bsSingle:
    case B::bsSizeable:
        flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint;
        // A sizeable band keeps only the system menu and the maximise button.
        if (!band.FloatSizeable)
            flags |= Qt::WindowMinimizeButtonHint;
        break;
    case B::bsDialog: flags = Qt::Dialog; break;
    case B::bsToolWindow:
    case B::bsSizeToolWin: flags = Qt::Tool; break;
    }
    if (band.FloatStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

void TPanelManager::FloatPanel(TMPanel *band, const QPoint &screenTopLeft)
{
    auto *form = new TFloatForm(this, band);
    // Closing the form therefore never deletes it; DockPanel deletes it later itself.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    band->m_floatForm = form;
    // The geometry is saved before reparenting, while it is still in manager coordinates.
    band->m_savedGeometry = band->geometry();
    band->m_savedVisible = true;
    // Flags are set before the form is shown.
    form->setWindowFlags(FloatWindowFlags(*band));
    band->setParent(form);
    band->move(0, 0);
    form->setWindowTitle(band->TabCaption());
    form->resize(band->size());
    // Only the width may change, and only when the band and its border allow it.
    form->setFixedHeight(band->height());
    const bool sizeableBorder = band->FloatBorderStyle == TFormBorderStyle::bsSizeable ||
                                band->FloatBorderStyle == TFormBorderStyle::bsSizeToolWin;
    if (!band->FloatSizeable || !sizeableBorder)
        form->setFixedWidth(band->width());
    form->move(screenTopLeft);
    form->show();
    band->show();
    if (band->OnResizeToolWindow)
        band->OnResizeToolWindow(band);
    // The band has left the manager's children by now, so the relayout frees its rows.
    Relayout();
    if (OnPanelAfterCreateFloatForm)
        OnPanelAfterCreateFloatForm(band);
    firePanelChange(band);
}

bool TPanelManager::DockPanel(TMPanel *band)
{
    // Nothing to dock counts as success, so the form's closeEvent accepts the close.
    if (!band || !band->m_floatForm)
        return true;
    bool canDo = true;
    if (OnPanelAction)
        OnPanelAction(band, paDock, canDo);
    if (!canDo)
        return false;
    QWidget *form = band->m_floatForm;
    // The form is hidden and the float pointer cleared before the callback runs, so OnEndFloat
    // already sees the band as not floating.
    form->hide();
    band->m_floatForm = nullptr;
    if (band->OnEndFloat)
        band->OnEndFloat(band);
    band->setParent(this);
    band->setGeometry(band->m_savedGeometry);
    band->setVisible(band->m_savedVisible);
    // Deferred deletion, since DockPanel can run inside this form's own closeEvent.
    form->deleteLater();
    Relayout();
    firePanelChange(band);
    return true;
}

} // namespace bsv
