/*
 * Implements a line edit with a button at its right end that can open a frameless pop-up window,
 * and a date edit built on it. SetPopup attaches a pop-up and routes its OnCloseUp to
 * PopupCloseUp. DoDropDown seeds the pop-up from GetPopupValue, places it on screen and shows it.
 * PopupCloseUp hides it, reads its value and passes that value through AcceptPopup and
 * AcceptValue. m_popupVisible is the flag that the key, mouse, focus and button handlers share to
 * know whether a drop-down is open. The date edit keeps a display format and a Qt input mask in
 * step with its year-digit and blank settings, and converts between the masked text and TDateTime
 * values.
 */
#include "widgets/ComboEdits.h"
#include "base/Errors.h"
#include "base/FormatSettings.h"
#include "widgets/Command.h"
#include "widgets/DatePick.h"
#include "widgets/DateUtil.h"
#include "widgets/QtColor.h"
#include "widgets/UiDraw.h"
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>

namespace bsv {

namespace {
// Today's date with the time of day dropped; it is the date substituted wherever DefaultToday
// applies.
TDateTime Today() { return DateOf(NowLocal()); }
} // namespace

// ---------------------------------------------------------------- pop-up window

TPopupWindow::TPopupWindow(QWidget *owner) : QFrame(owner, Qt::Popup | Qt::FramelessWindowHint)
{
    // A plain one-pixel box. It is shown without being activated, and it stays hidden until
    // DoDropDown shows it.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAttribute(Qt::WA_ShowWithoutActivating);
    hide();
}

// With no handler set, a close-up does nothing, so a pop-up that its edit has detached (in the
// destructor or SetPopup) closes without effect.
void TPopupWindow::CloseUp(bool accept)
{
    if (OnCloseUp)
        OnCloseUp(this, accept);
}

void TPopupWindow::mouseReleaseEvent(QMouseEvent *e)
{
    // Only a left release closes the pop-up: a release inside the frame's rect accepts, and one
    // outside it cancels.
    runCommand(this, [&] {
        if (e->button() == Qt::LeftButton)
            CloseUp(rect().contains(e->position().toPoint()));
    });
}

void TPopupWindow::keyPressEvent(QKeyEvent *e)
{
    runCommand(this, [&] {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            CloseUp(true);
        else if (e->key() == Qt::Key_Escape)
            CloseUp(false);
        else
            QFrame::keyPressEvent(e);
    });
}

// Every hide reports a cancel, including the hide done by PopupCloseUp itself. That call returns
// at once because m_popupVisible is already false by then.
void TPopupWindow::hideEvent(QHideEvent *e)
{
    // Qt hides a pop-up on a press outside it: that is a cancel. The edit
    // ignores it when it closed the pop-up itself.
    runCommand(this, [&] { CloseUp(false); });
    QFrame::hideEvent(e);
}

// ---------------------------------------------------------------- edit button

TEditButton::TEditButton(QWidget *parent) : TUiSpeedButton(parent) {}

void TEditButton::mousePressEvent(QMouseEvent *e)
{
    // OnPress runs before the base press handling. This lets buttonPressed close an open drop-down
    // and set NoAction before the press produces a click.
    if (e->button() == Qt::LeftButton && OnPress)
        OnPress();
    TUiSpeedButton::mousePressEvent(e);
}

void TEditButton::Click()
{
    // NoAction swallows exactly one click and then clears itself, so the click that ends a press
    // which closed the drop-down cannot reopen it.
    if (NoAction) {
        NoAction = false;
        return;
    }
    TUiSpeedButton::Click();
}

void TEditButton::PaintOver(QPainter &p, TButtonState state)
{
    // A pressed button gets nothing drawn over it. Otherwise two vertical lines at x 0 and x 1, in
    // the face and highlight colours, form its left edge.
    if (state == TButtonState::Down)
        return;
    VLine(p, 0, 0, height(), clBtnFace);
    VLine(p, 1, 1, height() - 1, clBtnHighlight);
}

QImage DateEditGlyph()
{
    // Two 14 x 12 calendar pictures (normal, disabled) on a key colour that
    // is the bottom-left pixel.
    static const QImage img = [] {
        // Built once on the first call; every later call returns the same image. The normal sheet
        // sits at x 0 and the disabled one at x 14.
        QImage g(28, 12, QImage::Format_RGB32);
        const QRgb key = qRgb(0, 128, 128);
        g.fill(key);
        // Each sheet fills x 1..12, y 1..10 of its cell: the outer ring is the frame, rows 2-3 are
        // the bar and the rest is white, and dots sit at x 3,5,7,9 on y 5 and 8. Row 11 stays
        // key-coloured, so pixel (0, 11) is the key.
        auto sheet = [&](int x0, QRgb frame, QRgb bar, QRgb dots) {
            for (int x = 1; x < 13; ++x)
                for (int y = 1; y < 11; ++y) {
                    const bool border = x == 1 || x == 12 || y == 1 || y == 10;
                    g.setPixel(x0 + x, y, border ? frame : (y <= 3 ? bar : qRgb(255, 255, 255)));
                }
            for (int y = 5; y <= 8; y += 3)
                for (int x = 3; x <= 10; x += 2)
                    g.setPixel(x0 + x, y, dots);
        };
        sheet(0, qRgb(0, 0, 0), qRgb(128, 0, 0), qRgb(0, 0, 0));
        sheet(14, qRgb(128, 128, 128), qRgb(192, 192, 192), qRgb(128, 128, 128));
        return g;
    }();
    return img;
}

QImage EllipsisGlyph(int buttonWidth)
{
    // Three 2 x 2 dots centred in a 4-pixel-high image. For the default width 21: w = 15, gap =
    // clamp(4, 1, 3) = 3, left = (15-6-6)/2 = 1, so the dots start at x 1, 6 and 11. Pixels
    // falling outside a narrow image are dropped.
    const int w = std::max(1, buttonWidth - 6);
    QImage g(w, 4, QImage::Format_RGB32);
    g.fill(Qt::white);
    const int gap = std::clamp((w - 6) / 2, 1, 3);
    const int left = (w - 6 - 2 * gap) / 2;
    for (int i = 0; i < 3; ++i)
        for (int dx = 0; dx < 2; ++dx)
            for (int dy = 0; dy < 2; ++dy) {
                const int x = left + i * (gap + 2) + dx;
                if (x >= 0 && x < w)
                    g.setPixel(x, 1 + dy, qRgb(0, 0, 0));
            }
    // The key colour is the bottom-left pixel; keep it white.
    g.setPixel(0, 3, qRgb(255, 255, 255));
    return g;
}

// ---------------------------------------------------------------- combo edit

TCustomComboEdit::TCustomComboEdit(QWidget *parent) : QLineEdit(parent)
{
    // The button lives in a container so that layoutButton can place or hide both as one unit.
    // NoFocus keeps the keyboard focus in the edit, and 21 x 17 is only the starting size.
    m_container = new QWidget(this);
    m_container->resize(21, 17);
    m_button = new TEditButton(m_container);
    m_button->setGeometry(0, 0, 21, 17);
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->OnPress = [this] { buttonPressed(); };
    connect(m_button, &TUiSpeedButton::clicked, this, [this] { runCommand(this, [this] { ButtonClick(); }); });
    // changed() is held back while m_formatting is set (mask rebuilds, exit checks) and while the
    // drop-down is open.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!m_formatting && !m_popupVisible)
            emit changed();
    });
    resize(width(), 21);
    layoutButton();
}

// Detaches the pop-up so that one outliving the edit no longer calls PopupCloseUp on it.
TCustomComboEdit::~TCustomComboEdit()
{
    if (m_popup)
        m_popup->OnCloseUp = nullptr;
}

// A different pop-up replaces the old one: the old one is detached and its deletion is scheduled.
// Passing the same pointer only rehooks it. nullptr leaves the edit with no drop-down, so
// ButtonClick then only emits buttonClick.
void TCustomComboEdit::SetPopup(TPopupWindow *p)
{
    if (m_popup && m_popup != p) {
        m_popup->OnCloseUp = nullptr;
        m_popup->deleteLater();
    }
    m_popup = p;
    if (p) {
        p->OnCloseUp = [this](TPopupWindow *, bool accept) { PopupCloseUp(accept); };
        // A press on the edit's own button while the pop-up is open accepts it.
        GuardOwnerPress(p, m_button, [this] {
            // NoAction is set first so that TEditButton::Click swallows the click ending this
            // press instead of reopening the pop-up.
            m_button->NoAction = true;
            PopupCloseUp(true);
        });
    }
}

void TCustomComboEdit::updateReadOnly()
{
    // The edit is read-only when any one of three flags holds: ReadOnly, direct input off, or text
    // locked by an open drop-down. Each setter changes only its own flag and then recomputes.
    QLineEdit::setReadOnly(m_readOnly || !m_directInput || m_textLocked);
}

void TCustomComboEdit::SetReadOnly(bool v)
{
    m_readOnly = v;
    updateReadOnly();
}

void TCustomComboEdit::SetDirectInput(bool v)
{
    m_directInput = v;
    updateReadOnly();
}

void TCustomComboEdit::SetBorder(bool single)
{
    m_frame = single;
    setFrame(single);
    layoutButton();
}

int TCustomComboEdit::ButtonWidth() const { return m_buttonWidth; }

void TCustomComboEdit::SetButtonWidth(int w)
{
    // The same width returns early. A width at least the edit's own is refused only while the edit
    // is visible. A width of 0 or 1 hides the container. The ellipsis glyph is rebuilt because its
    // dot spacing depends on the width.
    if (w == m_buttonWidth)
        return;
    if (w >= width() && isVisible())
        return; // the button never takes the whole edit
    m_buttonWidth = w;
    m_container->setVisible(w > 1);
    layoutButton();
    if (m_glyphKind == TGlyphKind::gkEllipsis)
        m_button->SetGlyph(EllipsisGlyph(w));
}

void TCustomComboEdit::SetGlyph(const QImage &img)
{
    m_button->SetGlyph(img);
    m_glyphKind = TGlyphKind::gkCustom;
}

void TCustomComboEdit::SetNumGlyphs(int n)
{
    // The built-in kinds fix the glyph count: drop-down and ellipsis use 1, and the default kind
    // uses DefaultNumGlyphs (2 for the date edit). Only a custom glyph takes n as given.
    if (m_glyphKind == TGlyphKind::gkDropDown || m_glyphKind == TGlyphKind::gkEllipsis)
        n = 1;
    else if (m_glyphKind == TGlyphKind::gkDefault)
        n = DefaultNumGlyphs();
    m_button->SetNumGlyphs(n);
}

void TCustomComboEdit::SetGlyphKind(TGlyphKind k)
{
    m_glyphKind = k;
    switch (k) {
    case TGlyphKind::gkDefault: {
        const QImage g = DefaultGlyph();
        m_button->SetGlyph(g);
        m_button->SetNumGlyphs(DefaultNumGlyphs());
        if (!g.isNull())
            SetButtonWidth(std::max(g.width() / DefaultNumGlyphs() + 6, m_buttonWidth));
        break;
    }
    case TGlyphKind::gkDropDown: {
        QImage arrow(7, 5, QImage::Format_RGB32);
        arrow.fill(Qt::white);
        {
            QPainter p(&arrow);
            DrawArrowRows(p, 0, 1, 7, clBlack);
        }
        // The bottom-left pixel is read as the key colour, so it is reset to white. The button
        // width then follows the style's scroll-bar extent.
        arrow.setPixel(0, 4, qRgb(255, 255, 255));
        m_button->SetGlyph(arrow);
        m_button->SetNumGlyphs(1);
        SetButtonWidth(style()->pixelMetric(QStyle::PM_ScrollBarExtent));
        break;
    }
    case TGlyphKind::gkEllipsis:
        m_button->SetGlyph(EllipsisGlyph(m_buttonWidth));
        m_button->SetNumGlyphs(1);
        break;
    case TGlyphKind::gkCustom: break;
    }
}

void TCustomComboEdit::layoutButton()
{
    const int bw = m_buttonWidth;
    // Framed, the container is inset 2 pixels at the right, top and bottom: a 100 x 21 edit with
    // bw 21 puts it at x 77, y 2, size 21 x 17. Unframed, it fills the right bw columns at full
    // height.
    if (m_frame)
        m_container->setGeometry(width() - bw - 2, 2, bw, std::max(0, height() - 4));
    else
        m_container->setGeometry(width() - bw, 0, bw, height());
    m_button->setGeometry(0, 0, bw, m_container->height());
    // The right text margin reserves the button width plus 2, so typed text never runs under the
    // button.
    setTextMargins(0, 0, (m_container->isVisible() || bw > 1 ? bw : 0) + 2, 0);
}

void TCustomComboEdit::resizeEvent(QResizeEvent *e)
{
    QLineEdit::resizeEvent(e);
    layoutButton();
}

void TCustomComboEdit::changeEvent(QEvent *e)
{
    // A font change can change the edit's metrics, so the button is laid out again.
    if (e->type() == QEvent::FontChange)
        layoutButton();
    QLineEdit::changeEvent(e);
}

void TCustomComboEdit::buttonPressed()
{
    if (m_popupVisible) {
        // Closing the open drop-down accepts it; the click that follows must not reopen it.
        PopupCloseUp(true);
        m_button->NoAction = true;
    } else if (focusPolicy() & Qt::TabFocus) {
        setFocus(Qt::MouseFocusReason);
    }
}

void TCustomComboEdit::ButtonClick()
{
    // A read-only edit ignores the button unless AlwaysEnable is set, though DoDropDown still
    // refuses while read-only. buttonClick is emitted before the pop-up toggles.
    if (m_readOnly && !AlwaysEnable)
        return;
    emit buttonClick();
    if (m_popup) {
        if (m_popupVisible)
            PopupCloseUp(true);
        else
            DoDropDown(true);
    }
}

void TCustomComboEdit::DoDropDown(bool lockText)
{
    if (!m_popup || m_readOnly || m_popupVisible)
        return;
    TPopupWindow *p = m_popup;
    const QPoint P = mapToGlobal(QPoint(0, 0));
    QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect sg = scr->geometry();
    // The pop-up opens below the edit, or above it when its bottom would pass the screen's last
    // row: with an 1080-row screen, an edit ending at row 1060 and a pop-up 150 high, it goes
    // above.
    int top = P.y() + height();
    if (top + p->height() > sg.bottom() + 1)
        top = P.y() - p->height();
    int left;
    // Right alignment lines up the right edges and falls back to the edit's left edge if the
    // pop-up would pass the screen's left. Left alignment does the reverse. The clamp then pins
    // the pop-up to the screen's left edge when it is wider than the screen.
    if (PopupAlign == TPopupAlign::epaRight) {
        left = P.x() + width() - p->width();
        if (left < sg.left())
            left = P.x();
    } else {
        left = P.x();
        if (left + p->width() > sg.right() + 1)
            left += width() - p->width();
    }
    left = std::clamp(left, sg.left(), std::max(sg.left(), sg.right() + 1 - p->width()));
    // The pop-up is seeded before it shows. Locking the text keeps the edit read-only until
    // close-up.
    SetPopupValue(GetPopupValue());
    if (focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::OtherFocusReason);
    p->move(left, top);
    m_popupVisible = true;
    p->show();
    if (lockText) {
        m_textLocked = true;
        updateReadOnly();
    }
    update();
}

void TCustomComboEdit::PopupCloseUp(bool accept)
{
    if (!m_popup || !m_popupVisible)
        return;
    // The value is read while the pop-up still holds it. Focus and editability come back before
    // the value is offered, because AcceptPopup may change or refuse it. A cancel, or a read-only
    // edit, never takes it.
    QVariant value = m_popup->GetValue();
    m_popupVisible = false; // first: the hide below reports a cancel we must not run
    m_popup->hide();
    setFocus(Qt::OtherFocusReason);
    m_textLocked = false;
    updateReadOnly();
    update();
    if (accept && AcceptPopup(value) && !m_readOnly) {
        AcceptValue(value);
        if (hasFocus())
            selectAll();
    }
}

void TCustomComboEdit::keyPressEvent(QKeyEvent *e)
{
    bool handled = false;
    runCommand(this, [&] {
        // The order of checks matters. ClickKey (Alt+Down unless changed) acts as the button while
        // it has a width. Return, Enter and Escape close an open drop-down and otherwise reach
        // QLineEdit. Any other key goes to an open drop-down. Without direct input, or while
        // read-only, cut and paste shortcuts are swallowed.
        const QKeySequence k(e->keyCombination());
        if (!ClickKey.isEmpty() && k == ClickKey && m_buttonWidth > 0) {
            ButtonClick();
            handled = true;
        } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
            if (m_popupVisible) {
                PopupCloseUp(e->key() != Qt::Key_Escape);
                handled = true;
            }
        } else if (m_popupVisible && m_popup) {
            // Keys for an open drop-down go to it.
            QCoreApplication::sendEvent(m_popup, e);
            handled = true;
        } else if (!m_directInput || m_readOnly) {
            if (e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Paste) ||
                (e->key() == Qt::Key_Insert && e->modifiers() == Qt::ShiftModifier))
                handled = true;
        }
    });
    if (!handled)
        QLineEdit::keyPressEvent(e);
    else
        e->accept();
}

void TCustomComboEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    // Selecting on focus is skipped while the left button is held, so a click that focuses the
    // edit keeps its caret where the click put it.
    if (AutoSelect && m_directInput && !(QApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
}

void TCustomComboEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
        return; // our own drop-down, another window
    // Any other focus loss cancels an open drop-down and then runs ExitCheck inside runCommand.
    PopupCloseUp(false);
    runCommand(this, [this] { ExitCheck(); });
}

void TCustomComboEdit::mousePressEvent(QMouseEvent *e)
{
    // With a pop-up attached, a left press must first gain focus, and the press is dropped if
    // focus is refused. A press on the text while the drop-down is open cancels it.
    if (e->button() == Qt::LeftButton && m_popup) {
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
        if (!hasFocus())
            return;
        if (m_popupVisible)
            PopupCloseUp(false);
    }
    QLineEdit::mousePressEvent(e);
}

// ---------------------------------------------------------------- date edit

QString QtDateMask(const QString &editMask)
{
    // "!99/99/9999;1;_": "!" (trim) has no Qt form, "9" (a digit or a blank)
    // is Qt's "0"; ";1" (keep literals) is what Qt does anyway.
    const QStringList parts = editMask.split(';');
    // Without a third part the blank is a space: "99/99/99" becomes "00/00/00; ".
    QString body = parts.value(0);
    body.remove('!');
    body.replace('9', '0');
    const QString blank = parts.size() >= 3 && !parts[2].isEmpty() ? parts[2].left(1) : QStringLiteral(" ");
    return body + ";" + blank;
}

TCustomDateEdit::TCustomDateEdit(QWidget *parent) : TCustomComboEdit(parent)
{
    // The pop-up must exist before its colour is applied. UpdateMask runs last, and with m_format
    // still empty it starts from the null date.
    SetPopup(CreatePopupCalendar(this));
    SetPopupColor(m_popupColor);
    SetGlyphKind(TGlyphKind::gkDefault);
    UpdateMask();
}

TCustomDateEdit::~TCustomDateEdit() = default;

TDateEdit::TDateEdit(QWidget *parent) : TCustomDateEdit(parent) {}

bool TCustomDateEdit::FourDigits() const
{
    return m_yearDigits == TYearDigits::dyFour || (m_yearDigits == TYearDigits::dyDefault && FourDigitYear());
}

void TCustomDateEdit::UpdateMask()
{
    // An empty m_format means no mask was built yet, so there is no date to keep. The mask is
    // cleared and set again under m_formatting, so the text changes this causes do not emit
    // changed().
    const TDateTime d = m_format.isEmpty() ? NullDate : GetDate();
    const QString fmt = DefaultDateFormatText(FourDigits());
    const QString mask = QtDateMask(DefaultDateEditMask(m_blanks, FourDigits()));
    if (fmt != m_format || mask != inputMask()) {
        m_formatting = true;
        setInputMask(QString());
        setInputMask(mask);
        m_format = fmt;
        m_formatting = false;
    }
    setupCalendar();
    SetDate(d);
}

bool TCustomDateEdit::TextIsEmpty() const
{
    const QString s = displayText();
    // A masked edit shows separators and blanks even when no date has been typed: "__/__/____"
    // with BlanksChar '_' counts as empty.
    const QChar sep(AppFormat().DateSeparator);
    for (QChar c : s)
        if (c != QChar(0) && c != ' ' && c != m_blanks && c != sep)
            return false;
    return true;
}

QString TCustomDateEdit::dateText() const
{
    QString s = displayText();
    s.replace(m_blanks, QLatin1Char(' '));
    return s;
}

TDateTime TCustomDateEdit::GetDate() const
{
    // An empty text is always the null date, even with DefaultToday set. Only unreadable text
    // falls back to today.
    if (TextIsEmpty())
        return NullDate;
    TDateTime d;
    if (TryTextToDateByMask(m_format, dateText(), d))
        return d;
    return DefaultToday ? Today() : NullDate;
}

void TCustomDateEdit::SetDate(TDateTime value)
{
    if (!ValidDateValue(value) || value == NullDate)
        value = DefaultToday ? Today() : NullDate;
    // The old date is read before the write, so modified is set only when the date itself changed.
    // Writing the same date again clears it.
    const TDateTime old = GetDate();
    if (value == NullDate)
        setText(QString());
    else
        setText(QString::fromStdString(FormatDateTime(m_format.toStdString(), DateOf(value))));
    setModified(GetDate() != old);
}

void TCustomDateEdit::SetBlanksChar(QChar c)
{
    // Characters below a space become a space. Only a real change rebuilds the mask.
    if (c < QChar(' '))
        c = ' ';
    if (c == m_blanks)
        return;
    m_blanks = c;
    UpdateMask();
}

void TCustomDateEdit::SetYearDigits(TYearDigits d)
{
    if (d == m_yearDigits)
        return;
    m_yearDigits = d;
    UpdateMask();
}

void TCustomDateEdit::SetPopupColor(TColor c)
{
    m_popupColor = c;
    // The colour is stored even without a pop-up, so that SetCalendarStyle can apply it to a newly
    // created one.
    if (Popup()) {
        QPalette pal = Popup()->palette();
        pal.setColor(QPalette::Window, ToQColor(c));
        Popup()->setPalette(pal);
        Popup()->setAutoFillBackground(true);
    }
}

void TCustomDateEdit::setupCalendar()
{
    // Without a pop-up nothing is set up here. ButtonClick passes the same settings to SelectDate
    // when the dialog opens.
    if (Popup())
        SetupPopupCalendar(Popup(), m_startOfWeek, m_weekends, FourDigits(), m_hints, m_weekendColor);
}

void TCustomDateEdit::SetStartOfWeek(TDayOfWeekName d)
{
    if (d != m_startOfWeek) {
        m_startOfWeek = d;
        setupCalendar();
    }
}

void TCustomDateEdit::SetWeekends(TDaysOfWeek w)
{
    if (w != m_weekends) {
        m_weekends = w;
        setupCalendar();
    }
}

void TCustomDateEdit::SetWeekendColor(TColor c)
{
    if (c != m_weekendColor) {
        m_weekendColor = c;
        setupCalendar();
    }
}

void TCustomDateEdit::SetCalendarHints(const QStringList &h)
{
    // Only the first four hints are kept.
    m_hints = h.mid(0, 4);
    setupCalendar();
}

TCalendarStyle TCustomDateEdit::CalendarStyle() const
{
    // The style is derived from whether a pop-up exists; no separate flag stores it.
    return Popup() ? TCalendarStyle::csPopup : TCalendarStyle::csDialog;
}

void TCustomDateEdit::SetCalendarStyle(TCalendarStyle s)
{
    if (s == CalendarStyle())
        return;
    if (s == TCalendarStyle::csDialog) {
        // An open drop-down is cancelled before its pop-up is detached and scheduled for deletion.
        // A new pop-up gets the stored colour and calendar settings.
        PopupCloseUp(false);
        SetPopup(nullptr);
    } else {
        SetPopup(CreatePopupCalendar(this));
        SetPopupColor(m_popupColor);
        setupCalendar();
    }
}

// Popup() must be non-null here; DoDropDown, its only caller shown, checks that first.
void TCustomDateEdit::SetPopupValue(const QVariant &v) { Popup()->SetValue(v); }

QVariant TCustomDateEdit::GetPopupValue() const
{
    TDateTime d;
    // Empty, unreadable or null text opens the calendar on today.
    if (!TextIsEmpty() && TryTextToDateByMask(m_format, dateText(), d) && d != NullDate)
        return d;
    return Today();
}

bool TCustomDateEdit::AcceptPopup(QVariant &v)
{
    // Without a handler the value is accepted as it is. Otherwise an unreadable or invalid value
    // becomes today or null, and the handler's possibly changed date is written back into v for
    // AcceptValue.
    if (!OnAcceptDate)
        return true;
    bool ok = false;
    TDateTime d = v.toDouble(&ok);
    if (!ok || !ValidDateValue(d))
        d = DefaultToday ? Today() : NullDate;
    bool action = true;
    OnAcceptDate(this, d, action);
    v = d;
    return action;
}

void TCustomDateEdit::AcceptValue(const QVariant &v) { SetDate(v.toDouble()); }

void TCustomDateEdit::ButtonClick()
{
    TCustomComboEdit::ButtonClick();
    // The dialog path runs only when there is no pop-up and the edit is editable (or AlwaysEnable
    // is set). Focus comes back whether or not a date was chosen.
    if (Popup() || (ReadOnly() && !AlwaysEnable))
        return;
    TDateTime d = GetDate();
    const bool ok = SelectDate(d, DialogTitle, m_startOfWeek, m_hints, m_weekendColor, m_weekends, this);
    if (focusPolicy() & Qt::ClickFocus)
        setFocus();
    if (!ok)
        return;
    bool action = true;
    if (OnAcceptDate)
        OnAcceptDate(this, d, action);
    if (!action)
        return;
    SetDate(d);
    if (hasFocus() && DirectInput())
        selectAll();
}

void TCustomDateEdit::keyPressEvent(QKeyEvent *e)
{
    bool handled = false;
    runCommand(this, [&] {
        if (PopupVisible())
            return; // TCustomComboEdit hands them to the calendar
        // Keypad + and - with no modifier add or subtract 1 from the date part, starting from now
        // when the text is empty. Other + and - characters are swallowed rather than typed, and T
        // or t sets today unless the edit is read-only.
        const bool keypad = e->modifiers() & Qt::KeypadModifier;
        const bool noShift = !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        if (keypad && noShift && DirectInput() && (e->key() == Qt::Key_Plus || e->key() == Qt::Key_Minus)) {
            TDateTime d = GetDate();
            if (d == NullDate)
                d = NowLocal();
            SetDate(DateOf(d) + (e->key() == Qt::Key_Plus ? 1 : -1));
            selectAll();
            handled = true;
        } else if ((e->text() == "+" || e->text() == "-") && DirectInput()) {
            handled = true;
        } else if ((e->text() == "T" || e->text() == "t") && DirectInput() && !ReadOnly()) {
            SetDate(Today());
            handled = true;
        }
    });
    if (handled)
        e->accept();
    else
        TCustomComboEdit::keyPressEvent(e);
}

void TCustomDateEdit::ExitCheck()
{
    // Unreadable text puts focus back and throws. Readable text is rewritten in the current format
    // under m_formatting, so the rewrite emits no changed().
    if (!CheckOnExit || TextIsEmpty())
        return;
    TDateTime d;
    if (!TryTextToDateByMask(m_format, dateText(), d)) {
        setFocus();
        throw ConvertError("'" + displayText().toStdString() + "' is not a valid date");
    }
    m_formatting = true;
    SetDate(d);
    m_formatting = false;
}

} // namespace bsv
