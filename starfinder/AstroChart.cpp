/*
 * Draws a round sky chart of bodies, constellation figures, names and the ecliptic on an
 * image-backed widget, with hover details and a blinking selection ring. Callers add points by
 * altitude (Hc) and azimuth (Zn). Each point is projected to drawing pixels when added, and again
 * by RecalcPositions whenever the layout changes. The layout (m_cx, m_cy, m_r) is in widget
 * pixels, while stored positions are multiplied by scale() when it is 2. PrintChart swaps in
 * black-on-white colours and a page-sized layout, then puts them back even when printing throws.
 */
#include "starfinder/AstroChart.h"
#include "astro/Trigonom.h"
#include "base/Errors.h"
#include "base/MathUtil.h"
#include "base/NumText.h"
#include "widgets/Canvas.h"
#include "widgets/Command.h"
#include "widgets/QtColor.h"
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <cmath>

namespace bsv {

namespace {
// The four icons, drawn once on a black (transparent) ground.
QImage makeIcon(int size, TColor fill, TColor rim, bool round, bool cross)
{
    // Format_RGB32 has no alpha, so the black ground stands for background that MakeTransparent
    // removes later.
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(Qt::black);
    Canvas c(&img);
    c.brushColor = fill;
    c.penColor = rim;
    if (round)
        c.Ellipse(0, 0, size, size);
    if (cross) {
        // The star icon is an asterisk: vertical, horizontal and both diagonal strokes, drawn in
        // the fill colour.
        const int m = size / 2;
        c.penColor = fill;
        c.Line(m, 0, m, size);
        c.Line(0, m, size, m);
        c.Line(1, 1, size - 1, size - 1);
        c.Line(size - 2, 1, 0, size - 1);
    }
    return img;
}

// Indexed by the ai constants; a plain copy and a copy with black made transparent are kept per
// icon.
struct Icons {
    QImage plain[4];
    QImage transparent[4];
    Icons()
    {
        plain[aiSun] = makeIcon(11, clYellow, clRed, true, false);
        plain[aiMoon] = makeIcon(9, clSilver, clWhite, true, false);
        plain[aiStar] = makeIcon(8, clWhite, clWhite, false, true);
        plain[aiPlanet] = makeIcon(8, clAqua, clWhite, true, false);
        for (int i = 0; i < 4; ++i)
            transparent[i] = MakeTransparent(plain[i], clBlack);
    }
};
const Icons &icons()
{
    // A function-local static, so the icons are built on the first call rather than at program
    // load.
    static const Icons all;
    return all;
}

// Multiplies a point-sized font by the drawing scale; pixel-sized fonts (pointSizeF <= 0) and
// scale 1 pass through unchanged.
QFont scaled(QFont f, int s)
{
    if (s != 1 && f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * s);
    return f;
}
} // namespace

// Callers pass an index from 0 to 3, as project does after checking that IconIndex is at least 0.
const QImage &AstroBitmap(int index) { return icons().plain[index]; }

TStarFinder::TStarFinder(QWidget *parent) : ImageView(parent), m_hint(new TStringListHint(this))
{
    resize(60, 50);
    setMouseTracking(true);
    m_hint->SetTransparent(true);
    m_hint->SetBackColor(0x808080);
    m_hint->SetForeColor(0xFFFFFF);
    m_hint->SetFrame(false);
    // Each tick toggles the ring, so it blinks on and off in a 400 ms cycle.
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, [this] { BlinkTimer(); });
}

TStarFinder::~TStarFinder() { m_timer.stop(); }

void TStarFinder::SetOverhead(bool v)
{
    // An unchanged value returns early, which avoids a needless relayout and repaint.
    if (v == m_Overhead)
        return;
    m_Overhead = v;
    Relayout();
    Invalidate();
}

void TStarFinder::SetAntialias(bool v)
{
    if (v == m_Antialias)
        return;
    m_Antialias = v;
    Relayout();
    Invalidate();
}

void TStarFinder::Clear()
{
    ClearAstros();
    ClearConstelations();
}

void TStarFinder::ClearAstros()
{
    m_astros.clear();
    // The indices point into m_astros, so they are reset together with it.
    m_hovered = m_selected = -1;
    m_blink = false;
    m_timer.stop();
    Invalidate();
}

void TStarFinder::ClearConstelations()
{
    m_lines.clear();
    m_names.clear();
    m_ecliptic.clear();
    Invalidate();
}

QRect TStarFinder::boxOf(const TAstroStarFinder &a) const
{
    return QRect(QPoint(a.Left, a.Top), QPoint(a.Right, a.Bottom));
}

void TStarFinder::AddAstro(const QString &name, int iconIndex, double ra, double dec, double hc, double zn)
{
    TAstroStarFinder a;
    a.Name = name;
    // Any index outside 0..3 becomes -1; such a body then has a zero-size box and no icon on
    // screen.
    a.IconIndex = iconIndex >= 0 && iconIndex < 4 ? iconIndex : -1;
    a.RA = ra;
    a.Dec = dec;
    a.Hc = hc;
    a.Zn = zn;
    // Projected at once, so its box is ready for hit-testing before the next relayout.
    project(a);
    m_astros.push_back(a);
    Invalidate();
}

TPtoConstelacao TStarFinder::projected(double hc, double zn) const
{
    TPtoConstelacao p;
    p.Hc = float(hc);
    p.Zn = float(zn);
    project(p);
    return p;
}

void TStarFinder::AddConstelationPoint(double hc, double zn)
{
    m_lines.emplace_back(projected(hc, zn));
    Invalidate();
}

void TStarFinder::AddEclipticaPoint(double hc, double zn)
{
    m_ecliptic.push_back(projected(hc, zn));
    Invalidate();
}

void TStarFinder::AddConstelationName(const QString &name, double hc, double zn)
{
    TNmConstelacao p;
    p.Name = name;
    p.Hc = float(hc);
    p.Zn = float(zn);
    project(p);
    m_names.push_back(p);
    Invalidate();
}

// The empty entry breaks the polyline: DrawChart skips every segment touching it, so the next
// point starts a new figure.
void TStarFinder::PenUp() { m_lines.emplace_back(std::nullopt); }

// The centre and radius are in widget pixels and kept at least 1, so divisions by m_r stay
// defined; the disc has a 4-pixel margin. Example: a 100x60 widget gives cx 50, cy 30, r 26.
void TStarFinder::CalcLayout()
{
    m_cx = width() / 2;
    m_cy = height() / 2;
    if (m_cx == 0)
        m_cx = 1;
    if (m_cy == 0)
        m_cy = 1;
    m_r = std::min(m_cx - 4, m_cy - 4);
    if (m_r <= 0)
        m_r = 1;
}

// Altitude maps linearly to radius: 90° sits at the centre, 0° at m_r, and negative altitudes fall
// outside the rim. Azimuth maps to angle with north at the top, and Overhead mirrors east and
// west. Example: centre (100,100), m_r 100, Hc 45, Zn 90, not overhead, gives theta 0 and r 50, so
// the point is (150,100).
QPoint TStarFinder::AltAzToXY(double hc, double zn) const
{
    const double theta = (m_Overhead ? -zn - 90.0 : zn - 90.0) * M_PI / 180.0;
    const double r = (90.0 - hc) * m_r / 90.0;
    double x = r * std::cos(theta) + m_cx, y = r * std::sin(theta) + m_cy;
    // Far points (a body far below the horizon on a huge page) stay in range.
    x = std::clamp(x, -1e8, 1e8);
    y = std::clamp(y, -1e8, 1e8);
    QPoint p(int(Round(x)), int(Round(y)));
    // Stored positions are in drawing pixels, doubled when scale() is 2.
    return scale() == 2 ? p * 2 : p;
}

// Inverse of AltAzToXY for widget pixels, with no scale factor. In Overhead mode the angle comes
// back as -Zn, and 360 - zn undoes the mirror.
void TStarFinder::XYToAltAz(int x, int y, double &hc, double &zn) const
{
    const double dx = x - m_cx, dy = y - m_cy;
    hc = 90.0 - std::sqrt(dx * dx + dy * dy) / m_r * 90.0;
    zn = std::atan2(dy, dx) * 180.0 / M_PI + 90.0;
    Normalize360(zn);
    if (m_Overhead)
        zn = 360.0 - zn;
}

void TStarFinder::project(TAstroStarFinder &a) const
{
    const QPoint p = AltAzToXY(a.Hc, a.Zn);
    // A body without an icon gets a zero-size box at its point.
    int w = 0, h = 0;
    if (a.IconIndex >= 0) {
        w = AstroBitmap(a.IconIndex).width();
        h = AstroBitmap(a.IconIndex).height();
    }
    // The box is centred on the point. Example: an 11-pixel sun at (150,100) gets Left 145, Right
    // 156, Top 95, Bottom 106.
    a.Left = p.x() - w / 2;
    a.Right = a.Left + w;
    a.Top = p.y() - h / 2;
    a.Bottom = a.Top + h;
}

void TStarFinder::project(TPtoConstelacao &p) const
{
    const QPoint q = AltAzToXY(p.Hc, p.Zn);
    p.x = q.x();
    p.y = q.y();
}

// Stored x/y are not recomputed while drawing, so this must follow any change to the centre,
// radius, Overhead or scale.
void TStarFinder::RecalcPositions()
{
    for (auto &a : m_astros)
        project(a);
    for (auto &l : m_lines)
        if (l)
            project(*l);
    for (auto &n : m_names)
        project(n);
    for (auto &e : m_ecliptic)
        project(e);
}

void TStarFinder::Relayout()
{
    CalcLayout();
    RecalcPositions();
}

void TStarFinder::imageResized() { Relayout(); }

void TStarFinder::DrawChart(Canvas &c)
{
    const int s = scale();
    // The layout is multiplied by s to match the stored positions. step is a third of the radius,
    // so the rings mark altitudes 0°, 30° and 60°.
    const int cx = m_cx * s, cy = m_cy * s, R = m_r * s, step = (m_r / 3) * s;
    // 1. The sky.
    c.penColor = m_BackColor;
    c.brushColor = m_BackColor;
    c.brushStyle = BrushStyle::Solid;
    c.Ellipse(cx - R, cy - R, cx + R, cy + R);
    c.brushStyle = BrushStyle::Clear;
    c.penColor = GridColor;
    // 2-3. The grid.
    if (m_GridAltitudes)
        for (int k = 0; k < 3; ++k) {
            const int r = R - k * step;
            c.Ellipse(cx - r, cy - r, cx + r, cy + r);
        }
    if (m_GridAzimuths) {
        c.Line(cx - R, cy, cx + R, cy);
        c.Line(cx, cy - R, cx, cy + R);
    }
    // 4. Cardinal letters.
    c.font = scaled(QFont(QStringLiteral("Arial"), 7), s);
    c.fontColor = LetterColor;
    // The letters are sized by "M"; the right-hand letter sits one and a half widths in from the
    // rim.
    const int w = c.TextWidth("M"), h = c.TextHeight("M");
    c.TextOut(cx + 1, cy - R + 1, "N");
    c.TextOut(cx + 1, cy + R - h, "S");
    c.TextOut(cx - R + 1, cy, m_Overhead ? "E" : "W");
    c.TextOut(int(cx + R - 1.5 * w), cy, m_Overhead ? "W" : "E");
    // 5. The ecliptic, dotted.
    if (m_DrawEcliptica && m_ecliptic.size() >= 2) {
        c.penColor = EclipticColor;
        c.penStyle = PenStyle::Dot;
        for (std::size_t i = 1; i < m_ecliptic.size(); ++i) {
            const auto &a = m_ecliptic[i - 1], &b = m_ecliptic[i];
            // A segment with either end above the horizon is drawn whole, so the line crosses the
            // rim instead of stopping short of it.
            if (a.Hc >= 0 || b.Hc >= 0)
                c.Line(a.x, a.y, b.x, b.y);
        }
        c.penStyle = PenStyle::Solid;
    }
    // 6. Constellation figures; a segment with one end above the horizon is drawn whole.
    if (m_DrawConstelations) {
        c.penColor = LineColor;
        for (std::size_t i = 1; i < m_lines.size(); ++i) {
            const auto &a = m_lines[i - 1], &b = m_lines[i];
            // Segments next to a pen-up marker, or wholly below the horizon, are skipped; each
            // drawn segment marks its start with a 2-pixel square.
            if (!a || !b || (a->Hc < 0 && b->Hc < 0))
                continue;
            c.Rectangle(a->x, a->y, a->x + 2, a->y + 2);
            c.Line(a->x, a->y, b->x, b->y);
        }
    }
    // 7. Constellation names, centred on their point.
    if (m_DrawConstelationNames) {
        c.font = scaled(m_ConstNamesFont, s);
        c.fontColor = m_ConstNamesColor;
        // Half a text height lifts each name so that it is centred vertically on its point.
        const int half = c.TextHeight("I") / 2;
        for (const auto &n : m_names)
            if (n.Hc >= 0)
                c.TextOut(n.x - c.TextWidth(n.Name) / 2, n.y - half, n.Name);
    }
    // 8. Bodies: icons on screen, plain discs on paper.
    c.font = scaled(m_ObjNamesFont, s);
    c.fontColor = m_ObjNamesColor;
    for (const auto &a : m_astros) {
        // On paper each body becomes a black disc filling its box; on screen only bodies with an
        // icon are drawn.
        if (m_printing) {
            c.brushStyle = BrushStyle::Solid;
            c.brushColor = clBlack;
            c.penColor = clBlack;
            c.Ellipse(a.Left, a.Top, a.Right, a.Bottom);
            c.brushStyle = BrushStyle::Clear;
        } else if (a.IconIndex >= 0) {
            c.DrawTransparent(a.Left, a.Top, icons().transparent[a.IconIndex]);
        }
        if (m_DrawObjectNames)
            c.TextOut(a.Left - c.TextWidth(a.Name) / 2, a.Bottom, a.Name);
    }
}

void TStarFinder::Redraw(Canvas &c)
{
    // A full repaint wipes the XOR ring, so the blink state restarts as off.
    m_blink = false;
    Relayout();
    c.brushColor = clBtnFace;
    c.FillRect(QRect(0, 0, width(), height()));
    // Antialiased mode draws at double size offscreen, then downsamples the result into the
    // control.
    if (m_Antialias) {
        m_offscreen.SetSize(2 * width(), 2 * height());
        m_offscreen.Fill(clBtnFace);
        {
            Canvas big(&m_offscreen.Image());
            DrawChart(big);
        }
        m_offscreen.Downsample();
        c.Draw(0, 0, m_offscreen.Image().convertToFormat(QImage::Format_RGB32));
    } else {
        DrawChart(c);
    }
    // The fresh sky replaces what the hover label had saved under it.
    if (m_hint->Visible()) {
        m_hint->BackgroundSaved = false;
        // Queued, so the label repaints after this paint has finished, on top of the new chart.
        QMetaObject::invokeMethod(this, [this] { m_hint->Repaint(); }, Qt::QueuedConnection);
    }
    // The ring is XOR-drawn, and drawing it while it already shows would erase it. The lambda
    // therefore checks the selection and the blink state again when it runs.
    if (m_selected >= 0)
        QMetaObject::invokeMethod(this, [this] { if (m_selected >= 0 && !m_blink) DrawSelection(); },
                                  Qt::QueuedConnection);
}

void TStarFinder::DrawToBitmap(QImage &img)
{
    // The bitmap is kept at least 1x1.
    img = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    img.fill(ToQColor(clBtnFace));
    Relayout();
    if (m_Antialias) {
        // Drawn at double size and brought back, as on screen, so the whole
        // sky lands on the bitmap.
        TExBitmap big;
        big.SetSize(2 * width(), 2 * height());
        big.Fill(clBtnFace);
        {
            Canvas c(&big.Image());
            DrawChart(c);
        }
        big.Downsample();
        Canvas c(&img);
        c.Draw(0, 0, big.Image().convertToFormat(QImage::Format_RGB32));
    } else {
        Canvas c(&img);
        DrawChart(c);
    }
}

void TStarFinder::PrintChart(QPrinter &printer, const QString &caption)
{
    // The colours, antialias flag and layout are saved, replaced for paper, and put back by
    // restore on both the normal and the exception path.
    struct Saved {
        TColor back, grid, letter, line, ecl, cn, on;
        bool aa;
        int cx, cy, r;
    } saved{m_BackColor, GridColor, LetterColor, LineColor, EclipticColor, m_ConstNamesColor,
            m_ObjNamesColor, m_Antialias, m_cx, m_cy, m_r};
    auto restore = [&] {
        m_printing = false;
        m_BackColor = saved.back;
        GridColor = saved.grid;
        LetterColor = saved.letter;
        LineColor = saved.line;
        EclipticColor = saved.ecl;
        m_ConstNamesColor = saved.cn;
        m_ObjNamesColor = saved.on;
        m_Antialias = saved.aa;
        Relayout();
        Invalidate();
    };
    m_BackColor = clWhite;
    GridColor = LetterColor = LineColor = EclipticColor = m_ConstNamesColor = m_ObjNamesColor = clBlack;
    m_Antialias = false;
    try {
        Canvas c(&printer);
        if (!c.isActive())
            throw InOutError("Printer error: cannot start printing");
        // The printable area in device pixels; the chart is centred in it.
        const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
        const int pw = page.width(), ph = page.height();
        m_cx = pw / 2;
        m_cy = ph / 2;
        // The margin is pw/15 on both axes, and the radius is at least 1. Example: a 4800x6400
        // page gives cx 2400, cy 3200, r = min(2080, 2880) = 2080.
        m_r = std::max(1, std::min(m_cx - pw / 15, m_cy - pw / 15));
        m_printing = true;
        // Positions are re-projected for the page; restore re-projects them for the widget.
        RecalcPositions();
        DrawChart(c);
        c.font = QFont(QStringLiteral("Arial"), 10);
        c.fontColor = clBlack;
        c.brushStyle = BrushStyle::Clear;
        const QString footer = QStringLiteral("Brisavant Light Star Finder");
        const int fw = c.TextWidth(footer), fh = c.TextHeight(footer);
        // The footer sits one and a half widths in from the right and one and a half heights up
        // from the bottom.
        const int x = int(pw - 1.5 * fw);
        c.TextOut(x, int(ph - 1.5 * fh), footer);
        // The caption starts where the footer does, unless it would run off
        // the page: then it ends where the footer's margin is.
        const int cw = c.TextWidth(caption);
        // Example: pw 1000, footer width 200 (so x is 700), caption width 400: min(700, 1000 - 400
        // - 100) = 500.
        const int cx = std::max(0, std::min(x, pw - cw - int(0.5 * fw)));
        c.TextOut(cx, int(ph - 2.5 * c.TextHeight(caption)), caption);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

const TAstroStarFinder *TStarFinder::Hovered() const
{
    // The index is reset whenever m_astros is cleared, so it stays within range.
    return m_hovered >= 0 ? &m_astros[std::size_t(m_hovered)] : nullptr;
}

QString TStarFinder::GetSelectedName() const
{
    return m_selected >= 0 ? m_astros[std::size_t(m_selected)].Name : QString();
}

void TStarFinder::SelectAstro(const QString &name)
{
    // The same name, including empty for empty, returns at once, so the blinking goes on without a
    // restart.
    if (name == GetSelectedName())
        return;
    m_timer.stop();
    // The ring is XOR-drawn, so drawing once more while it shows erases it before the index
    // changes.
    if (m_selected >= 0 && m_blink)
        DrawSelection(); // erase the ring
    m_selected = -1;
    m_blink = false;
    if (name.isEmpty())
        return;
    for (std::size_t i = 0; i < m_astros.size(); ++i)
        if (m_astros[i].Name.compare(name, Qt::CaseInsensitive) == 0) {
            m_selected = int(i);
            DrawSelection();
            m_timer.start();
            break;
        }
}

// Each call XORs a white filled disc, 3 pixels larger than the box, onto the widget image, which
// toggles it on or off; m_blink records which.
void TStarFinder::DrawSelection()
{
    if (m_selected < 0)
        return;
    QImage &img = image();
    const TAstroStarFinder &a = m_astros[std::size_t(m_selected)];
    // Boxes are in drawing pixels; the control's image is not doubled.
    const int s = scale();
    {
        Canvas c(&img);
        c.penMode = PenMode::Xor;
        c.penColor = clWhite;
        c.brushColor = clWhite;
        c.brushStyle = BrushStyle::Solid;
        c.Ellipse(a.Left / s - 3, a.Top / s - 3, a.Right / s + 3, a.Bottom / s + 3);
    }
    m_blink = !m_blink;
    // The update area reaches one pixel beyond the ring on each side, with slack for rounding.
    update(QRect(a.Left / s - 4, a.Top / s - 4, (a.Right - a.Left) / s + 9, (a.Bottom - a.Top) / s + 9));
}

void TStarFinder::BlinkTimer() { DrawSelection(); }

void TStarFinder::hover(int mx, int my)
{
    // Mouse positions are in widget pixels; they are doubled under antialiasing to compare against
    // the drawing-pixel boxes.
    const int s = m_Antialias ? 2 : 1;
    const QPoint p(mx * s, my * s);
    int hit = -1;
    for (std::size_t i = 0; i < m_astros.size(); ++i) {
        const auto &a = m_astros[i];
        // Edges are inclusive, and the first body in insertion order whose box holds the point
        // wins.
        if (p.x() >= a.Left && p.x() <= a.Right && p.y() >= a.Top && p.y() <= a.Bottom) {
            hit = int(i);
            break;
        }
    }
    QImage &img = image();
    // The hint is attached again whenever the widget's image object differs from the one it holds.
    if (m_hint->Canvas() != &img)
        m_hint->SetCanvas(&img, this);
    QFont lf = m_hint->Font();
    lf.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics fm(lf, &img);
    // t is the width of a widest-case RA/Dec line; it is used to keep the three-line label inside
    // the control.
    const int t = fm.horizontalAdvance(QStringLiteral("RA=00:00:00    Dec=00°00.0'S"));
    if (hit >= 0) {
        // Staying on the same body leaves the label as it is, with no redraw on each move.
        if (hit == m_hovered)
            return;
        m_hovered = hit;
        const auto &a = m_astros[std::size_t(hit)];
        const int h = fm.height();
        int left = mx + 1, top = my + 1;
        // The label moves left or up when its width or its three lines would overrun the control,
        // keeping small margins.
        if (width() < t + left + 10)
            left = width() - t - 10;
        if (height() < 3 * h + top + 6)
            top = height() - 3 * h - 4;
        m_hint->BeginUpdate();
        m_hint->SetLeft(left);
        m_hint->SetTop(top);
        m_hint->ClearLines();
        m_hint->AddLine(a.Name);
        m_hint->AddLine(QString::fromStdString("Az=" + FormatFixed(a.Zn, 2, 5) + "°  Hc:" +
                                               AngleToStrDM1(a.Hc, " -")));
        m_hint->AddLine(QString::fromStdString("RA=" + RightAscensionToHMS(a.RA) +
                                               "  Dec=" + AngleToStrDM1(a.Dec, "NS")));
        m_hint->EndUpdate();
        m_hint->SetVisible(true);
        return;
    }
    // Off any body the label shows the sky coordinates under the pointer; below the horizon, which
    // is outside the disc, it is hidden.
    m_hovered = -1;
    double hc, zn;
    XYToAltAz(mx, my, hc, zn);
    if (hc < 0) {
        m_hint->SetVisible(false);
        return;
    }
    const QString line = QString::fromStdString("Hc=" + FormatFixed(hc, 0, 2) + "° Az=" + FormatFixed(zn, 0, 3) + "°");
    const int tw = fm.horizontalAdvance(line);
    // A line that would run past the right edge is placed to the left of the pointer.
    const int left = width() < tw + mx + 1 ? mx - tw - 7 : mx + 1;
    m_hint->BeginUpdate();
    m_hint->SetLeft(left);
    m_hint->SetTop(my + 1);
    m_hint->ClearLines();
    m_hint->AddLine(line);
    m_hint->EndUpdate();
    m_hint->SetVisible(true);
}

void TStarFinder::mouseMoveEvent(QMouseEvent *e)
{
    ImageView::mouseMoveEvent(e);
    const QPoint p = e->position().toPoint();
    runCommand(this, [&] { hover(p.x(), p.y()); });
}

void TStarFinder::leaveEvent(QEvent *e)
{
    ImageView::leaveEvent(e);
    // Clearing the hovered index makes re-entering over the same body show its label again.
    m_hovered = -1;
    m_hint->SetVisible(false);
}

} // namespace bsv
