#include "controls/NumEdit.h"
#include "base/Errors.h"
#include "base/MathUtil.h"
#include "base/NumText.h"
#include "controls/NavEdit.h"
#include "widgets/Command.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <climits>
#include <cmath>

namespace bsv {

TNumEdit::TNumEdit(QWidget *parent) : QLineEdit(parent)
{
    // Dropped text and input-method commits would bypass the key filter.
    setAcceptDrops(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setText(QStringLiteral("0"));
    resize(75, sizeHint().height());
}

double TNumEdit::Value() const
{
    const auto v = TryStrToFloat(text().toStdString());
    return v ? *v : m_valueOnEntry;
}

void TNumEdit::SetValue(double v)
{
    if (!std::isfinite(v))
        throw MathError::invalidOperation();
    setText(QString::fromStdString(FloatToStr(v)));
}

int TNumEdit::IntValue() const
{
    const double v = Value();
    const double r = m_roundInt ? std::nearbyint(v) : std::trunc(v);
    if (r >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (r <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(m_roundInt ? Round(v) : Trunc(v));
}

void TNumEdit::SetMinValue(double v)
{
    if (v == m_minValue || (!m_loading && v > m_maxValue))
        return;
    m_minValue = v;
    Validate();
}

void TNumEdit::SetMaxValue(double v)
{
    if (v == m_maxValue || (!m_loading && v < m_minValue))
        return;
    m_maxValue = v;
    Validate();
}

void TNumEdit::SetAllowFloat(bool on)
{
    if (on == m_allowFloat)
        return;
    m_allowFloat = on;
    Validate();
}

void TNumEdit::SetAllowNegative(bool on)
{
    if (on == m_allowNegative)
        return;
    m_allowNegative = on;
    Validate();
}

void TNumEdit::Validate()
{
    // Each step writes the text and the next reads it back, so every step
    // sees the value as it is shown.
    if (OnValidate) {
        double newValue = Value();
        OnValidate(this, m_valueOnEntry, newValue);
        SetValue(newValue);
    }
    if (!m_allowNegative && Value() < 0)
        SetValue(std::fabs(Value()));
    if (!m_allowFloat && Value() != std::trunc(Value()))
        SetValue(IntValue());
    if (m_minValue != 0 || m_maxValue != 0) {
        if (Value() < m_minValue)
            SetValue(m_minValue);
        if (Value() > m_maxValue)
            SetValue(m_maxValue);
    }
    SetValue(Value());
}

void TNumEdit::Reject()
{
    if (m_beepOnError)
        QApplication::beep();
}

// True when c is in the text and not inside the selection (typing over a
// selection that holds the sign or the point is allowed).
bool TNumEdit::OutsideSelection(QChar c) const
{
    return text().contains(c) && (!hasSelectedText() || !selectedText().contains(c));
}

bool TNumEdit::KeyAllowed(QChar c) const
{
    if (c == QLatin1Char('-')) {
        const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
        return m_allowNegative && !OutsideSelection(c) && caret == 0;
    }
    if (c == QLatin1Char('.'))
        return m_allowFloat && !OutsideSelection(c);
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

void TNumEdit::keyPressEvent(QKeyEvent *e)
{
    if (e->matches(QKeySequence::Paste) || (e->key() == Qt::Key_Insert && e->modifiers() == Qt::ShiftModifier)) {
        runCommand(this, [this] { Paste(); });
        return;
    }
    const QString t = e->text();
    const bool shortcut = (e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & Qt::AltModifier);
    if (t.isEmpty() || IsControlChar(t[0]) || shortcut) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    for (QChar c : t) {
        if (!KeyAllowed(c)) {
            Reject();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

// Composed text, should an input method send any, passes the key filter as
// if typed at once.
void TNumEdit::inputMethodEvent(QInputMethodEvent *e)
{
    for (QChar c : e->commitString())
        if (!KeyAllowed(c)) {
            Reject();
            return;
        }
    QLineEdit::inputMethodEvent(e);
}

void TNumEdit::Paste()
{
    if (isReadOnly())
        return;
    const QString clip = QApplication::clipboard()->text();
    if (clip.isEmpty())
        return;
    // The text the paste would leave, cut to the maximum length as Qt cuts it.
    const QString old = text();
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int removed = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
    const int room = std::max(0, maxLength() - static_cast<int>(old.size()) + removed);
    const QString result = old.left(start) + clip.left(room) + old.mid(start + removed);
    if (!TryStrToFloat(result.toStdString())) {
        Reject();
        return;
    }
    insert(clip);
    Validate();
    deselect();
    setCursorPosition(static_cast<int>(text().size()));
}

void TNumEdit::focusInEvent(QFocusEvent *e)
{
    if (IsControlFocusChange(e->reason()))
        m_valueOnEntry = Value();
    QLineEdit::focusInEvent(e);
}

void TNumEdit::focusOutEvent(QFocusEvent *e)
{
    if (IsControlFocusChange(e->reason()))
        runCommand(this, [this] { Validate(); }); // OnValidate may throw
    QLineEdit::focusOutEvent(e);
}

namespace {
// Qt's line-edit menu names its actions only by text: Paste is the one that
// shows the paste shortcut ("&Paste\tCtrl+V").
QAction *FindPasteAction(QMenu *menu)
{
    const QString suffix = QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction *a : menu->actions())
        if (a->text().endsWith(suffix))
            return a;
    return nullptr;
}
} // namespace

void TNumEdit::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (QAction *paste = FindPasteAction(menu)) {
        paste->setObjectName(QStringLiteral("edit-paste"));
        disconnect(paste, &QAction::triggered, nullptr, nullptr);
        connect(paste, &QAction::triggered, this, [this] { runCommand(this, [this] { Paste(); }); });
    }
    menu->popup(e->globalPos());
}

// The middle button pastes the X11 selection unchecked: it pastes nothing here.
void TNumEdit::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::MiddleButton)
        return;
    QLineEdit::mousePressEvent(e);
}

void TNumEdit::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::MiddleButton)
        return;
    QLineEdit::mouseReleaseEvent(e);
}

} // namespace bsv
