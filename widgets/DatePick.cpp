/*
 * Provides a month calendar grid, a drop-down that wraps it, and a modal dialog that picks a date
 * with it. The calendar holds one date in m_date; layoutGrid derives from it the column offset of
 * day 1 and the selected cell, and painting, hit-testing and keys all map between cells and days
 * through DayAt and CellRect. Every date change ends in the changed signal, which the drop-down
 * and the dialog use to refresh their month title. Key and mouse handlers run their bodies through
 * runCommand, so a failure shows a box instead of leaving the event loop.
 */
#include "widgets/DatePick.h"
#include "base/FormatSettings.h"
#include "widgets/Command.h"
#include "widgets/DateUtil.h"
#include "widgets/Prompter.h"
#include "widgets/QtColor.h"
#include "widgets/UiDraw.h"
#include "widgets/UiUtils.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

namespace bsv {

namespace {
// The current local date with its time of day cut off, so it compares equal to calendar dates.
TDateTime Today() { return DateOf(NowLocal()); }

// The long month name and four-digit year, the same shape PopupCalendarSize measures with "month,
// 0000".
QString MonthTitle(TDateTime d)
{
    return QString::fromStdString(FormatDateTime("mmmm, yyyy", d));
}

int Ord(TDayOfWeekName d) { return int(d); }

// The drop-down's size: 187 x 124 holds an 8-point font; a wider font gets
// columns where every weekday name keeps two pixels of air on either side,
// rows as high as a line, and a title label (the width less 60) that holds
// the longest month title.
QSize PopupCalendarSize(const QFontMetrics &fm)
{
    int day = 0;
    // The widest short weekday name sets the column width.
    for (const std::string &name : AppFormat().ShortDayNames)
        day = std::max(day, fm.horizontalAdvance(QString::fromStdString(name)));
    int title = 0;
    for (const std::string &month : AppFormat().LongMonthNames)
        title = std::max(title, fm.horizontalAdvance(QString::fromStdString(month + ", 0000")));
    // Example: a widest weekday name of 20 pixels gives 7 * 24 + 2 = 170, and a widest title of
    // 150 gives 210, so the width is 210; narrow fonts fall back to 187.
    const int width = std::max({187, 7 * (day + 4) + 2, title + 60});
    // The calendar below the 20-pixel top: seven rows and six line gaps.
    const int height = std::max(124, 20 + 7 * fm.height() + 6);
    return {width, height};
}
} // namespace

TUiTimerSpeedButton::TUiTimerSpeedButton(QWidget *parent) : TUiSpeedButton(parent)
{
    // Flat early-style buttons; the timer flag is set so the arrow buttons can act on a held
    // press.
    SetStyle(TButtonStyle::bsWin31);
    SetAllowTimer(true);
}

QImage CalendarArrowGlyph(const QString &name)
{
    // Triangles of columns 2, 4 and 6 pixels high. Column 0 stays white in
    // every glyph: its bottom-left pixel is the button's transparent colour.
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QRgb black = qRgb(0, 0, 0);
    // Column k of a triangle spans rows 2-k to 3+k, giving heights 2, 4 and 6; dir +1 grows
    // rightwards from a tip on the left, so the arrow points left.
    auto triangle = [&](int tipX, int dir) {
        for (int k = 0; k < 3; ++k)
            for (int y = 2 - k; y <= 3 + k; ++y)
                img.setPixel(tipX + dir * k, y, black);
    };
    // PREV1 fills columns 3 to 5 and PREV2 fills 1 to 3 and 5 to 7; NEXT1 fills 5 down to 3 and
    // NEXT2 fills 3 down to 1 and 7 down to 5. An unknown name gives a blank white glyph.
    if (name == "PREV1")
        triangle(3, 1);
    else if (name == "PREV2") {
        triangle(1, 1);
        triangle(5, 1);
    } else if (name == "NEXT1")
        triangle(5, -1);
    else if (name == "NEXT2") {
        triangle(3, -1);
        triangle(7, -1);
    }
    return img;
}

// ---------------------------------------------------------------- calendar

TUiCalendar::TUiCalendar(QWidget *parent) : QWidget(parent), m_date(Today())
{
    setFocusPolicy(Qt::StrongFocus);
    // layoutGrid runs here so that m_offset and m_sel are valid before the first paint or click.
    resize(192, 115);
    layoutGrid();
}

int TUiCalendar::Day() const { return DecodeDate(m_date).day; }
int TUiCalendar::Month() const { return DecodeDate(m_date).month; }
int TUiCalendar::Year() const { return DecodeDate(m_date).year; }

void TUiCalendar::setDateParts(int y, int m, int d, bool repaintNow)
{
    // Every caller passes a day already clamped to the month, so the encoded date is always valid.
    m_date = EncodeDate(y, m, d);
    // A date chosen by parts stops following today.
    m_useCurrent = false;
    layoutGrid();
    // Day picks repaint at once; month and year steps only schedule a paint.
    if (repaintNow)
        repaint();
    else
        update();
    emit changed();
}

void TUiCalendar::SetDay(int v)
{
    const DateParts p = DecodeDate(m_date);
    // Out-of-range days are ignored, and so is the current day, so no changed signal fires for a
    // click on the selected cell.
    if (v < 1 || v > MonthDayCount(p.year, p.month) || v == p.day)
        return;
    setDateParts(p.year, p.month, v, true);
}

void TUiCalendar::SetMonth(int v)
{
    const DateParts p = DecodeDate(m_date);
    if (v < 1 || v > 12 || v == p.month)
        return;
    // The day is clamped to the new month: 31 March set to February of a leap year gives 29
    // February.
    setDateParts(p.year, v, std::min(p.day, MonthDayCount(p.year, v)), false);
}

void TUiCalendar::SetYear(int v)
{
    const DateParts p = DecodeDate(m_date);
    if (v < 1 || v > 9999 || v == p.year)
        return;
    // The day is cut like the month setter does: 29 February of a common year does not exist.
    setDateParts(v, p.month, std::min(p.day, MonthDayCount(v, p.month)), false);
}

void TUiCalendar::SetCalendarDate(TDateTime d)
{
    // Only the date part counts, so two times on the same day do not trigger a change; invalid
    // values are dropped silently.
    d = DateOf(d);
    if (d == m_date || !ValidDateValue(d))
        return;
    m_date = d;
    layoutGrid();
    update();
    emit changed();
}

void TUiCalendar::SetUseCurrentDate(bool v)
{
    m_useCurrent = v;
    // Turning the flag off keeps whatever date is shown.
    if (v)
        SetCalendarDate(Today());
}

void TUiCalendar::SetStartOfWeek(TDayOfWeekName d)
{
    if (d != m_startOfWeek) {
        m_startOfWeek = d;
        layoutGrid();
        update();
    }
}

void TUiCalendar::SetWeekends(TDaysOfWeek w)
{
    if (w != m_weekends) {
        m_weekends = w;
        layoutGrid();
        update();
    }
}

void TUiCalendar::SetWeekendColor(TColor c)
{
    if (c != m_weekendColor) {
        m_weekendColor = c;
        update();
    }
}

void TUiCalendar::NextMonth()
{
    const DateParts p = DecodeDate(m_date);
    // December wraps to January of the next year; beyond December 9999 nothing happens. Example:
    // 31 January 2023 becomes 28 February 2023.
    const int m = p.month == 12 ? 1 : p.month + 1, y = p.month == 12 ? p.year + 1 : p.year;
    if (y <= 9999)
        setDateParts(y, m, std::min(p.day, MonthDayCount(y, m)), false);
}

void TUiCalendar::PrevMonth()
{
    const DateParts p = DecodeDate(m_date);
    // January wraps to December of the year before; nothing happens before year 1.
    const int m = p.month == 1 ? 12 : p.month - 1, y = p.month == 1 ? p.year - 1 : p.year;
    if (y >= 1)
        setDateParts(y, m, std::min(p.day, MonthDayCount(y, m)), false);
}

void TUiCalendar::NextYear()
{
    const DateParts p = DecodeDate(m_date);
    if (p.year < 9999)
        setDateParts(p.year + 1, p.month, std::min(p.day, MonthDayCount(p.year + 1, p.month)), false);
}

void TUiCalendar::PrevYear()
{
    const DateParts p = DecodeDate(m_date);
    if (p.year > 1)
        setDateParts(p.year - 1, p.month, std::min(p.day, MonthDayCount(p.year - 1, p.month)), false);
}

void TUiCalendar::layoutGrid()
{
    // selectCell honours ReadOnly only while this flag is clear.
    m_updating = true;
    const DateParts p = DecodeDate(m_date);
    // d1 counts weekdays from 1, while the start-of-week ordinal and the header's name index count
    // from 0.
    const int d1 = DayOfWeek(EncodeDate(p.year, p.month, 1)) + 1; // 1 = Sunday
    // a is one more than the column that holds day 1, or 0 when day 1 falls in column 6.
    const int a = (d1 - Ord(m_startOfWeek) + 7) % 7;
    // The offset makes col + m_offset equal 1 in the column of day 1 in row 1. Example: a = 4
    // gives offset -2, so day 1 sits in column 3; a = 0 gives -5, so day 1 sits in column 6.
    m_offset = a == 0 ? -5 : 2 - a;
    // This is the inverse of DayAt; day - m_offset is never negative because the offset is at most
    // 1. Example: offset -2 and day 10 give 12, which is column 5, row 2.
    m_sel = QPoint((p.day - m_offset) % 7, (p.day - m_offset) / 7 + 1);
    m_updating = false;
}

int TUiCalendar::DayAt(int col, int row) const
{
    // Row 0 is the weekday header and holds no day.
    if (row < 1 || col < 0 || col > 6)
        return 0;
    const DateParts p = DecodeDate(m_date);
    const int d = col + m_offset + 7 * (row - 1);
    // Cells before day 1 or past the month's end are blank and return 0.
    return (d < 1 || d > MonthDayCount(p.year, p.month)) ? 0 : d;
}

QString TUiCalendar::CellText(int col, int row) const
{
    // The header names are rotated by the start of the week; the same index picks the weekend bit
    // in paintEvent.
    if (row == 0)
        return QString::fromStdString(AppFormat().ShortDayNames[size_t((col + Ord(m_startOfWeek)) % 7)]);
    const int d = DayAt(col, row);
    return d ? QString::number(d) : QString();
}

QRect TUiCalendar::CellRect(int col, int row) const
{
    // With grid lines, one-pixel gaps separate the columns; the one-pixel gap between rows is kept
    // either way.
    const int lv = m_lines ? 1 : 0, lh = 1;
    // Integer division leaves spare pixels at the right and bottom. Example: 192 x 115 with lines
    // gives cells of 26 x 15, placed every 27 x 16 pixels.
    const int cw = (width() - 6 * lv) / 7, rh = (height() - 6 * lh) / 7;
    return QRect(col * (cw + lv), row * (rh + lh), cw, rh);
}

QPoint TUiCalendar::CellAt(const QPoint &pt) const
{
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            if (CellRect(c, r).adjusted(0, 0, 1, 1).contains(pt))
                return QPoint(c, r);
    return QPoint(-1, -1);
}

bool TUiCalendar::selectCell(int col, int row)
{
    const int d = DayAt(col, row);
    // A blank cell is refused; this also stops Up from row 1 and Down past the month's last row.
    if (!d || (ReadOnly && !m_updating))
        return false;
    SetDay(d);
    return true;
}

void TUiCalendar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The drop-down's calendar takes its colour (PopupColor) from its parent.
    const TColor face = m_lines ? m_fixedColor : FromQColor(palette().color(QPalette::Window));
    FillRect(p, rect(), m_lines ? clBtnFace : face);
    const TDateTime today = Today();
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c) {
            const QRect cr = CellRect(c, r);
            const bool selected = r > 0 && QPoint(c, r) == m_sel;
            FillRect(p, cr, r == 0 ? face : selected ? clHighlight : (m_lines ? clWindow : face));
            // m_weekends is a bit mask indexed like the header names, so weekend columns follow
            // the start of the week.
            const bool weekend = m_weekends & (1u << unsigned((c + Ord(m_startOfWeek)) % 7));
            TColor fc = selected ? clHighlightText : weekend ? m_weekendColor : clWindowText;
            p.setPen(ToQColor(fc));
            p.setFont(font());
            p.drawText(cr, Qt::AlignCenter, CellText(c, r));
            if (m_frameToday && r > 0 && DayAt(c, r)) {
                const DateParts dp = DecodeDate(m_date);
                // The frame is drawn only when the month on show contains today.
                if (EncodeDate(dp.year, dp.month, DayAt(c, r)) == today) {
                    QRect fr = cr;
                    Frame3D(p, fr, clBtnShadow, clBtnHighlight);
                }
            }
        }
    // Without grid lines, a single shadow line separates the header from the days.
    if (!m_lines)
        bsv::HLine(p, 0, width(), CellRect(0, 0).bottom() + 1, clBtnShadow);
}

void TUiCalendar::keyPressEvent(QKeyEvent *e)
{
    runCommand(this, [&] {
        const bool plain = !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        const bool keypad = e->modifiers() & Qt::KeypadModifier;
        const int k = e->key();
        // Left and Right step one day by date arithmetic, so they cross month ends; the grid is
        // laid out again by SetCalendarDate.
        if (plain && !ReadOnly && (k == Qt::Key_Left || (keypad && k == Qt::Key_Minus))) {
            SetCalendarDate(m_date - 1);
        } else if (plain && !ReadOnly && (k == Qt::Key_Right || (keypad && k == Qt::Key_Plus))) {
            SetCalendarDate(m_date + 1);
        } else if (plain && (k == Qt::Key_Up || k == Qt::Key_Down)) {
            // Up and Down move a week through the cell grid, so they stop at the month's edges
            // instead of crossing.
            selectCell(m_sel.x(), m_sel.y() + (k == Qt::Key_Up ? -1 : 1));
        } else if (!ReadOnly && (e->text() == "T" || e->text() == "t")) {
            SetCalendarDate(Today());
        } else {
            // An ignored key goes on to the parent widget; TPopupCalendar relies on this and stops
            // the echo with m_forwarding.
            e->ignore();
        }
    });
}

void TUiCalendar::mousePressEvent(QMouseEvent *e)
{
    runCommand(this, [&] {
        if (e->button() != Qt::LeftButton)
            return;
        const QPoint c = CellAt(e->position().toPoint());
        // Presses on the header row do nothing.
        if (c.y() >= 1)
            selectCell(c.x(), c.y());
    });
}

void TUiCalendar::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint c = CellAt(e->position().toPoint());
    // The release is emitted even outside any cell, as (-1, -1); receivers check the cell
    // themselves.
    emit cellReleased(c.x(), c.y(), e->modifiers());
}

void TUiCalendar::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        emit dblClicked();
}

TLocCalendar::TLocCalendar(QWidget *parent) : TUiCalendar(parent)
{
    m_frameToday = true;
    m_lines = false;
    // Keys reach it only through the drop-down, which forwards what it does not use.
    setFocusPolicy(Qt::NoFocus); // never takes the focus, still gets the mouse
    SetUseCurrentDate(false);
}

// ---------------------------------------------------------------- drop-down

TPopupCalendar::TPopupCalendar(QWidget *owner) : TPopupWindow(owner)
{
    setFont(QApplication::font("QMessageBox"));
    // The size is taken before the children are placed, because every position below is derived
    // from it.
    resize(PopupCalendarSize(fontMetrics()));
    auto *top = new QWidget(this);
    // T is the inner width inside a one-pixel border. Example: a width of 187 gives T = 185, next
    // buttons at 159 and 172, and a title 127 wide.
    const int T = width() - 2;
    top->setGeometry(1, 1, T, 18);
    static const char *names[4] = {"PREV2", "PREV1", "NEXT1", "NEXT2"};
    static const char *hints[4] = {"Previous Year", "Previous Month", "Next Month", "Next Year"};
    const int xs[4] = {-1, 12, T - 26, T - 13};
    for (int i = 0; i < 4; ++i) {
        m_btns[i] = new TUiTimerSpeedButton(top);
        m_btns[i]->setGeometry(xs[i], -1, 14, 14);
        m_btns[i]->SetGlyph(CalendarArrowGlyph(names[i]));
        m_btns[i]->setToolTip(tr(hints[i]));
    }
    m_title = new QLabel(top);
    m_title->setGeometry(29, 1, T - 58, 14);
    m_title->setAlignment(Qt::AlignCenter);
    // The filter turns a double-click on the title into a jump to today.
    m_title->installEventFilter(this);
    m_cal = new TLocCalendar(this);
    m_cal->setGeometry(1, 19, T, height() - 20);
    connect(m_btns[0], &TUiSpeedButton::clicked, m_cal, &TUiCalendar::PrevYear);
    connect(m_btns[1], &TUiSpeedButton::clicked, m_cal, &TUiCalendar::PrevMonth);
    connect(m_btns[2], &TUiSpeedButton::clicked, m_cal, &TUiCalendar::NextMonth);
    connect(m_btns[3], &TUiSpeedButton::clicked, m_cal, &TUiCalendar::NextYear);
    connect(m_cal, &TUiCalendar::changed, this, [this] { updateTitle(); });
    connect(m_cal, &TUiCalendar::cellReleased, this, [this](int c, int r, Qt::KeyboardModifiers mods) {
        // Only a plain release on a day cell closes the drop-down, and it closes with the date
        // taken.
        if (!(mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) && r >= 1 && r <= 6 &&
            m_cal->DayAt(c, r))
            CloseUp(true);
    });
    updateTitle();
}

void TPopupCalendar::updateTitle() { m_title->setText(MonthTitle(m_cal->CalendarDate())); }

QVariant TPopupCalendar::GetValue() const { return m_cal->CalendarDate(); }

void TPopupCalendar::SetValue(const QVariant &v)
{
    TDateTime d = Today();
    // Separators and spaces are removed only to detect an empty or separator-only text; the parse
    // itself runs on the trimmed original.
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString();
        s.remove(QChar(AppFormat().DateSeparator));
        s.remove(' ');
        TDateTime t;
        if (!s.isEmpty() && TryStrToDateTime(v.toString().trimmed().toStdString(), t) && ValidDateValue(t))
            d = DateOf(t);
    } else if (v.isValid()) {
        bool ok = false;
        const double x = v.toDouble(&ok);
        // NullDate and out-of-range numbers leave today in place, and so does a value of any other
        // unreadable type.
        if (ok && x != NullDate && ValidDateValue(x))
            d = x;
    }
    m_cal->SetCalendarDate(d);
    // The title is set here as well, because SetCalendarDate emits nothing when the date is
    // already shown.
    updateTitle();
}

void TPopupCalendar::keyPressEvent(QKeyEvent *e)
{
    // This is the calendar's ignored key coming back up to its parent; handling it again would
    // loop.
    if (m_forwarding)
        return; // the calendar did not want it: it ends here
    runCommand(this, [&] {
        const bool ctrl = e->modifiers() & Qt::ControlModifier;
        if (e->key() == Qt::Key_PageUp)
            ctrl ? m_cal->PrevYear() : m_cal->PrevMonth();
        else if (e->key() == Qt::Key_PageDown)
            ctrl ? m_cal->NextYear() : m_cal->NextMonth();
        else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape)
            TPopupWindow::keyPressEvent(e);
        else {
            m_forwarding = true;
            QCoreApplication::sendEvent(m_cal, e);
            m_forwarding = false;
        }
    });
}

bool TPopupCalendar::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_title && e->type() == QEvent::MouseButtonDblClick) {
        m_cal->SetCalendarDate(Today());
        return true;
    }
    return TPopupWindow::eventFilter(o, e);
}

TPopupCalendar *CreatePopupCalendar(QWidget *edit)
{
    // Qt scales by the screen itself; no extra pixels-per-inch scaling here.
    auto *p = new TPopupCalendar(edit);
    // The drop-down follows the edit's left-to-right or right-to-left direction.
    p->setLayoutDirection(edit->layoutDirection());
    return p;
}

void SetupPopupCalendar(TPopupWindow *popup, TDayOfWeekName startOfWeek, TDaysOfWeek weekends, bool fourDigits,
                        const QStringList &hints, TColor weekendColor)
{
    auto *pc = qobject_cast<TPopupCalendar *>(popup);
    // Popups of any other kind are left untouched.
    if (!pc)
        return;
    pc->FourDigitYear = fourDigits;
    pc->Calendar()->SetStartOfWeek(startOfWeek);
    pc->Calendar()->SetWeekendColor(weekendColor);
    pc->Calendar()->SetWeekends(weekends);
    // At most four hints are used, in button order; an empty hint keeps the built-in tooltip.
    for (int i = 0; i < 4 && i < hints.size(); ++i)
        if (!hints[i].isEmpty())
            pc->Buttons(i)->setToolTip(hints[i]);
}

// ---------------------------------------------------------------- dialog

TSelectDateDlg::TSelectDateDlg(QWidget *parent) : QDialog(parent, Qt::Tool | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setFont(QApplication::font("QMessageBox"));
    m_top = new QFrame(this);
    m_top->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_top->installEventFilter(this);
    TitleLabel = new QLabel(m_top);
    TitleLabel->setAlignment(Qt::AlignCenter);
    QFont bold = TitleLabel->font();
    bold.setBold(true);
    TitleLabel->setFont(bold);
    QPalette pal = TitleLabel->palette();
    // The title is drawn bold in the colour value 0xFF0000.
    pal.setColor(QPalette::WindowText, ToQColor(TColor(0xFF0000)));
    TitleLabel->setPalette(pal);
    TitleLabel->installEventFilter(this);
    static const char *names[4] = {"PREV2", "PREV1", "NEXT1", "NEXT2"};
    static const char *hints[4] = {"Previous Year", "Previous Month", "Next Month", "Next Year"};
    for (int i = 0; i < 4; ++i) {
        Buttons[i] = new TUiTimerSpeedButton(m_top);
        Buttons[i]->SetGlyph(CalendarArrowGlyph(names[i]));
        Buttons[i]->setToolTip(tr(hints[i]));
    }
    m_client = new QFrame(this);
    m_client->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Calendar = new TUiCalendar(m_client);
    // The buttons and panels get no geometry here; LayOut places them once the title is set.
    Calendar->setGeometry(1, 1, ClientWidth - 2, ClientHeight - TopHeight - ButtonHeight - 2);
    Calendar->SetUseCurrentDate(false);
    m_ok = new QPushButton(tr("OK"), this);
    // The OK and Cancel buttons never take focus, so Tab and the arrow keys keep reaching the
    // dialog and the calendar.
    m_ok->setFocusPolicy(Qt::NoFocus);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setFocusPolicy(Qt::NoFocus);
    setWindowTitle(tr("Select a Date")); // sizes the dialog and lays it out
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Buttons[0], &TUiSpeedButton::clicked, this, [this] { PrevYearBtnClick(); });
    connect(Buttons[1], &TUiSpeedButton::clicked, this, [this] { PrevMonthBtnClick(); });
    connect(Buttons[2], &TUiSpeedButton::clicked, this, [this] { NextMonthBtnClick(); });
    connect(Buttons[3], &TUiSpeedButton::clicked, this, [this] { NextYearBtnClick(); });
    connect(Calendar, &TUiCalendar::changed, this, [this] { CalendarChange(); });
    connect(Calendar, &TUiCalendar::dblClicked, this, [this] { CalendarDblClick(); });
    Calendar->setFocus();
    // Sets the first month title; no changed signal has fired yet.
    CalendarChange();
}

// The calendar panel keeps its 222 x 111 whatever the title; a dialog made
// wider for a long title stretches the top panel (the next-month buttons at
// its right end, the month title centred between) and the two buttons
// below, and shows the calendar panel in the middle.
void TSelectDateDlg::LayOut()
{
    // The dialog is only ever widened, to fit a long window title.
    const int w = std::max(ClientWidth, TitleBarWidth(windowTitle()));
    setFixedSize(w, ClientHeight);
    m_top->setGeometry(0, 0, w, TopHeight);
    TitleLabel->setGeometry(35, 4, w - 70, 14);
    const int xs[4] = {3, 18, w - 34, w - 19};
    for (int i = 0; i < 4; ++i)
        Buttons[i]->setGeometry(xs[i], 3, 16, 16);
    m_client->setGeometry((w - ClientWidth) / 2, TopHeight, ClientWidth, ClientHeight - TopHeight - ButtonHeight);
    // OK is w / 2 + 1 wide and Cancel starts at w / 2, so the two overlap by one pixel. Example: w
    // = 223 gives OK 112 wide from 0 and Cancel 112 wide from 111.
    m_ok->setGeometry(0, ClientHeight - ButtonHeight, w / 2 + 1, ButtonHeight);
    m_cancel->setGeometry(w / 2, ClientHeight - ButtonHeight, w - w / 2, ButtonHeight);
}

void TSelectDateDlg::changeEvent(QEvent *e)
{
    // Each title change lays the dialog out again, including the first one in the constructor.
    if (e->type() == QEvent::WindowTitleChange)
        LayOut();
    QDialog::changeEvent(e);
}

void TSelectDateDlg::TopPanelDblClick() { Calendar->SetCalendarDate(Today()); }

void TSelectDateDlg::CalendarChange() { TitleLabel->setText(MonthTitle(Calendar->CalendarDate())); }

bool TSelectDateDlg::eventFilter(QObject *o, QEvent *e)
{
    // A double-click on the label or on the top panel around it jumps to today.
    if (e->type() == QEvent::MouseButtonDblClick && (o == TitleLabel || o == TitleLabel->parent())) {
        TopPanelDblClick();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TSelectDateDlg::keyPressEvent(QKeyEvent *e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    // Tab and Backtab step months instead of moving the focus.
    case Qt::Key_Tab: NextMonthBtnClick(); break;
    case Qt::Key_Backtab: PrevMonthBtnClick(); break;
    case Qt::Key_PageUp: ctrl ? PrevYearBtnClick() : PrevMonthBtnClick(); break;
    case Qt::Key_PageDown: ctrl ? NextYearBtnClick() : NextMonthBtnClick(); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: accept(); return;
    case Qt::Key_Escape: reject(); return;
    default: QDialog::keyPressEvent(e); return;
    }
    // Only the navigation keys get here; the title is repainted at once.
    TitleLabel->repaint();
}

bool SelectDate(TDateTime &date, const QString &title, TDayOfWeekName startOfWeek, const QStringList &hints,
                TColor weekendColor, TDaysOfWeek weekends, QWidget *parent)
{
    TSelectDateDlg dlg(parent);
    if (!title.isEmpty())
        dlg.setWindowTitle(title);
    CentreOnScreen(&dlg, parent ? parent->screen() : nullptr);
    // A missing or invalid date opens on today.
    dlg.Calendar->SetCalendarDate(date == NullDate || !ValidDateValue(date) ? Today() : date);
    dlg.Calendar->SetStartOfWeek(startOfWeek);
    dlg.Calendar->SetWeekends(weekends);
    dlg.Calendar->SetWeekendColor(weekendColor);
    for (int i = 0; i < 4 && i < hints.size(); ++i)
        if (!hints[i].isEmpty())
            dlg.Buttons[i]->setToolTip(hints[i]);
    // Refreshes the title even if setting the date emitted no changed signal.
    dlg.CalendarChange();
    if (RunPromptDialog(dlg) != QDialog::Accepted)
        return false;
    // The caller's date is written only when the dialog is accepted.
    date = dlg.Calendar->CalendarDate();
    return true;
}

} // namespace bsv
