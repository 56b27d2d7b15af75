#include "controls/NavEdit.h"
#include "base/Errors.h"
#include "base/MathUtil.h"
#include "base/NumText.h"
#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QValidator>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace bsv {

namespace {

constexpr int kLeft = 2;
constexpr int kTop = 2;

// A frameless line edit keeps 2 pixels of margin on each side of its text,
// and the caret needs one more behind the last digit.
int FieldWidth(const QWidget *w, int digits)
{
    return w->fontMetrics().horizontalAdvance(QLatin1Char('0')) * digits + 5;
}

int FieldHeight(const QWidget *w) { return w->fontMetrics().height() + 2; }

// Places w at x, sized to width, and returns its right edge.
int Place(QWidget *w, int x, int width)
{
    w->setGeometry(x, kTop, width, FieldHeight(w));
    return x + width;
}

int PlaceLabel(QLabel *l, int x)
{
    return Place(l, x, l->fontMetrics().horizontalAdvance(l->text()));
}

QLabel *MakeLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

void SetupPanel(QFrame *panel)
{
    panel->setFrameShape(QFrame::NoFrame);
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Base); // clWindow
}

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool AllDigits(const QString &s) { return std::all_of(s.begin(), s.end(), IsDigit); }

// A field takes digits only, however the text arrives (typed keys are
// filtered before; this holds paste, cut and the X11 selection to the same
// rule). Empty is allowed: leaving an empty field shows the value on entry.
class DigitsValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override { return AllDigits(input) ? Acceptable : Invalid; }
};

// The hemisphere field always holds one of its two letters, shown in upper
// case: an edit that would empty it (Delete, cut) or put anything else in it
// is refused. A plain angle hides the field and leaves it alone.
class HemisphereValidator : public QValidator {
public:
    HemisphereValidator(const TPositionType &type, QObject *parent) : QValidator(parent), m_type(type) {}
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        if (m_type == TPositionType::ptNS)
            return input == QLatin1String("N") || input == QLatin1String("S") ? Acceptable : Invalid;
        if (m_type == TPositionType::ptWE)
            return input == QLatin1String("W") || input == QLatin1String("E") ? Acceptable : Invalid;
        return Acceptable;
    }

private:
    const TPositionType &m_type;
};

} // namespace

bool IsControlChar(QChar c) { return c.unicode() < 32 || c.unicode() == 0x7F; }

bool IsControlFocusChange(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
           reason != Qt::MenuBarFocusReason;
}

void PostTab(QWidget *w)
{
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

// ---- TKvIntEdit ----------------------------------------------------------

TKvIntEdit::TKvIntEdit(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    // Text may only arrive as typed keys (filtered below) or a paste: no
    // drops, and no input method committing composed text past the filter.
    setAcceptDrops(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setValidator(new DigitsValidator(this));
    setMaxLength(m_maxDigits);
    setText(QStringLiteral("00"));
    // textEdited, not textChanged: a value set from code leaves the caret at
    // the end and must not move the focus.
    connect(this, &QLineEdit::textEdited, this, &TKvIntEdit::AutoAdvance);
}

int TKvIntEdit::GetValue() const
{
    const auto v = TryStrToInt(text().toStdString());
    return v ? *v : m_valueOnEntry;
}

QString TKvIntEdit::FormatValue(int n) const
{
    // "%d.dd": at least MaxDigits digits, the sign in front.
    const std::string digits = FormatInt(std::llabs(static_cast<long long>(n)), m_maxDigits, true);
    return QString::fromStdString((n < 0 ? "-" : "") + digits);
}

void TKvIntEdit::SetFieldText(const QString &s)
{
    // Qt cuts text set from code to the maximum length; a number wider than
    // the field is still shown whole (typing stays limited to MaxDigits).
    setMaxLength(std::max<int>(m_maxDigits, static_cast<int>(s.size())));
    setText(s);
}

void TKvIntEdit::SetValue(int n) { SetFieldText(FormatValue(n)); }

void TKvIntEdit::Validate()
{
    if (m_maxValue != 0 && GetValue() > m_maxValue)
        SetValue(0);
    SetValue(GetValue());
}

void TKvIntEdit::SetMaxValue(int v)
{
    if (v == m_maxValue)
        return;
    m_maxValue = v;
    Validate();
}

void TKvIntEdit::SetMaxDigits(int d)
{
    if (d == m_maxDigits)
        return;
    const int value = GetValue();
    m_maxDigits = d;
    setMaxLength(d);
    SetValue(value);
    Validate();
}

void TKvIntEdit::keyPressEvent(QKeyEvent *e)
{
    const QString t = e->text();
    const bool shortcut = (e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & Qt::AltModifier);
    if (t.isEmpty() || IsControlChar(t[0]) || shortcut) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    for (QChar c : t) {
        if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            PostTab(this);
            return;
        }
        if (!IsDigit(c)) {
            QApplication::beep();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

// Composed text, should an input method send any, is held to digits too.
void TKvIntEdit::inputMethodEvent(QInputMethodEvent *e)
{
    if (!AllDigits(e->commitString())) {
        QApplication::beep();
        return;
    }
    QLineEdit::inputMethodEvent(e);
}

void TKvIntEdit::AutoAdvance()
{
    if (parentWidget() && !hasSelectedText() && cursorPosition() == maxLength()) {
        setCursorPosition(0);
        PostTab(this);
    }
}

void TKvIntEdit::focusInEvent(QFocusEvent *e)
{
    if (IsControlFocusChange(e->reason()))
        m_valueOnEntry = GetValue();
    QLineEdit::focusInEvent(e);
}

void TKvIntEdit::focusOutEvent(QFocusEvent *e)
{
    const bool leaving = IsControlFocusChange(e->reason());
    if (leaving)
        Validate();
    QLineEdit::focusOutEvent(e);
    if (leaving)
        emit Exited();
}

// ---- TKvTimeEdit ---------------------------------------------------------

TKvTimeEdit::TKvTimeEdit(QWidget *parent) : QFrame(parent)
{
    SetupPanel(this);
    m_hours = new TKvIntEdit(this);
    m_sep1 = MakeLabel(QStringLiteral(":"), this);
    m_minutes = new TKvIntEdit(this);
    m_sep2 = MakeLabel(QStringLiteral(":"), this);
    m_seconds = new TKvIntEdit(this);
    m_hours->SetMaxValue(23);
    m_minutes->SetMaxValue(59);
    m_seconds->SetMaxValue(59);
    setTabOrder(m_hours, m_minutes);
    setTabOrder(m_minutes, m_seconds);

    const int w = FieldWidth(m_hours, 2);
    int x = Place(m_hours, kLeft, w);
    x = PlaceLabel(m_sep1, x);
    x = Place(m_minutes, x, w);
    x = PlaceLabel(m_sep2, x);
    x = Place(m_seconds, x, w);
    resize(x + kLeft, FieldHeight(m_hours) + 2 * kTop);

    for (TKvIntEdit *f : {m_hours, m_minutes, m_seconds})
        connect(f, &QLineEdit::textChanged, this, &TKvTimeEdit::OnChange);
}

namespace {
int ShownOnExit(const TKvIntEdit *f)
{
    const int v = f->GetValue();
    return (f->MaxValue() != 0 && v > f->MaxValue()) || v < 0 ? 0 : v;
}
} // namespace

TDateTime TKvTimeEdit::Value() const
{
    return EncodeTime(ShownOnExit(m_hours), ShownOnExit(m_minutes), ShownOnExit(m_seconds), 0);
}

void TKvTimeEdit::SetValue(TDateTime t)
{
    const TimeParts p = DecodeTime(t);
    m_hours->SetValue(p.hour);
    m_minutes->SetValue(p.min);
    m_seconds->SetValue(p.sec);
}

QString TKvTimeEdit::GetTimeText() const
{
    return m_hours->text() + QLatin1Char(':') + m_minutes->text() + QLatin1Char(':') + m_seconds->text();
}

QSize TKvTimeEdit::sizeHint() const
{
    return QSize(m_seconds->geometry().right() + 1 + kLeft, FieldHeight(m_hours) + 2 * kTop);
}

QSize TKvTimeEdit::minimumSizeHint() const { return sizeHint(); }

bool TKvTimeEdit::Focused() const
{
    return m_hours->hasFocus() || m_minutes->hasFocus() || m_seconds->hasFocus();
}

// ---- TKvPositionEdit -----------------------------------------------------

TKvPositionEdit::TKvPositionEdit(QWidget *parent) : QFrame(parent)
{
    SetupPanel(this);
    m_degrees = new TKvIntEdit(this);
    m_degSign = MakeLabel(QStringLiteral("°"), this);
    m_minutes = new TKvIntEdit(this);
    m_point = MakeLabel(QStringLiteral("."), this);
    m_fraction = new TKvIntEdit(this);
    m_minSign = MakeLabel(QStringLiteral("' "), this);
    m_letter = new QLineEdit(this);

    m_degrees->SetMaxDigits(3);
    m_degrees->SetMaxValue(359);
    m_minutes->SetMaxValue(59);
    m_fraction->SetMaxDigits(1);
    m_fraction->SetMaxValue(9);

    m_letter->setFrame(false);
    m_letter->setAcceptDrops(false);
    m_letter->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_letter->setMaxLength(1);
    m_letter->setValidator(new HemisphereValidator(m_type, m_letter));
    m_letter->setText(QStringLiteral("N"));
    m_letter->installEventFilter(this);
    m_letter->hide();

    setTabOrder(m_degrees, m_minutes);
    setTabOrder(m_minutes, m_fraction);
    setTabOrder(m_fraction, m_letter);
    Relayout();
    resize(m_letter->geometry().right() + 1, FieldHeight(m_degrees) + 2 * kTop);

    for (TKvIntEdit *f : {m_degrees, m_minutes, m_fraction}) {
        connect(f, &QLineEdit::textChanged, this, &TKvPositionEdit::OnChange);
        connect(f, &TKvIntEdit::Exited, this, &TKvPositionEdit::FieldExited);
    }
    connect(m_letter, &QLineEdit::textChanged, this, &TKvPositionEdit::OnChange);
}

void TKvPositionEdit::Relayout()
{
    // The degree field keeps its right edge: two digits stand where the
    // last two of three would.
    const int w3 = FieldWidth(m_degrees, 3);
    const int wDeg = FieldWidth(m_degrees, m_degrees->MaxDigits());
    Place(m_degrees, kLeft + w3 - wDeg, wDeg);
    int x = PlaceLabel(m_degSign, kLeft + w3);
    x = Place(m_minutes, x, FieldWidth(m_minutes, 2));
    x = PlaceLabel(m_point, x);
    x = Place(m_fraction, x, FieldWidth(m_fraction, m_fraction->MaxDigits()));
    x = PlaceLabel(m_minSign, x);
    Place(m_letter, x, FieldWidth(m_letter, 1) + 2);
    updateGeometry();
}

QSize TKvPositionEdit::sizeHint() const
{
    // The fields are placed by hand: the frame is as large as they need,
    // the hemisphere letter included (it is only hidden for plain angles).
    return QSize(m_letter->geometry().right() + 1 + kLeft, FieldHeight(m_degrees) + 2 * kTop);
}

QSize TKvPositionEdit::minimumSizeHint() const { return sizeHint(); }

double TKvPositionEdit::Position() const
{
    // The position as the fields show it once left (Validate, then
    // FieldExited): Enter takes a dialog's default button without leaving
    // the field typed in, and 99°N or 90°05'N is no position.
    const int degrees = ShownOnExit(m_degrees);
    const bool atMax = m_type != TPositionType::ptAngle && degrees == m_degrees->MaxValue();
    const int minutes = atMax ? 0 : ShownOnExit(m_minutes);
    const int fraction = atMax ? 0 : ShownOnExit(m_fraction);
    const double scale = std::pow(10.0, m_fraction->MaxDigits());
    double x = degrees + (minutes + fraction / scale) / 60.0;
    const QString letter = m_letter->text();
    if ((m_type == TPositionType::ptNS && letter == QLatin1String("S")) ||
        (m_type == TPositionType::ptWE && letter == QLatin1String("E")))
        x = -x;
    return x;
}

void TKvPositionEdit::SetPosition(double x)
{
    QString letter;
    if (m_type == TPositionType::ptNS)
        letter = x >= 0 ? QStringLiteral("N") : QStringLiteral("S");
    else if (m_type == TPositionType::ptWE)
        letter = x >= 0 ? QStringLiteral("W") : QStringLiteral("E");
    x = std::fabs(x);

    const std::int64_t scale = m_fraction->MaxDigits() == 2 ? 100 : 10;
    std::int64_t degrees = Trunc(x);
    const double m = (x - static_cast<double>(degrees)) * 60.0;
    std::int64_t minutes = Trunc(m);
    std::int64_t fraction = Round(Frac(m) * static_cast<double>(scale));
    if (fraction == scale) {
        fraction = 0;
        ++minutes;
    }
    if (minutes == 60) {
        minutes = 0;
        ++degrees;
    }
    m_degrees->SetValue(static_cast<int>(degrees));
    m_minutes->SetValue(static_cast<int>(minutes));
    m_fraction->SetValue(static_cast<int>(fraction));
    if (!letter.isEmpty())
        m_letter->setText(letter);
}

QString TKvPositionEdit::GetPositionText() const
{
    QString s = m_degrees->text() + QStringLiteral("°") + m_minutes->text() + QLatin1Char('.') + m_fraction->text() +
                QLatin1Char('\'');
    if (m_type != TPositionType::ptAngle)
        s += m_letter->text();
    return s;
}

void TKvPositionEdit::SetPositionType(TPositionType t)
{
    if (t == m_type)
        return;
    m_type = t;
    m_letter->setVisible(t != TPositionType::ptAngle);
    if (t == TPositionType::ptNS)
        m_letter->setText(QStringLiteral("N"));
    else if (t == TPositionType::ptWE)
        m_letter->setText(QStringLiteral("W"));
    UpdateDegreeMax();
}

// The largest degree value follows what the edit holds: a latitude stops at
// 90, a longitude at 180, a plain angle of three digits at 359.
void TKvPositionEdit::UpdateDegreeMax()
{
    int max = 90;
    if (m_type == TPositionType::ptWE)
        max = 180;
    else if (m_type == TPositionType::ptAngle)
        max = m_degrees->MaxDigits() == 3 ? 359 : 90;
    m_degrees->SetMaxValue(max);
}

int TKvPositionEdit::DegreeDigits() const { return m_degrees->MaxDigits(); }

void TKvPositionEdit::SetDegreeDigits(int d)
{
    if (d < 2 || d > 3)
        throw Error("Invalid DegreeDigits");
    if (d == m_degrees->MaxDigits())
        return;
    m_degrees->SetMaxDigits(d);
    UpdateDegreeMax();
    Relayout();
}

int TKvPositionEdit::MinFracDigits() const { return m_fraction->MaxDigits(); }

void TKvPositionEdit::SetMinFracDigits(int d)
{
    if (d < 1 || d > 2)
        throw Error("Invalid MinFracDigits");
    if (d == m_fraction->MaxDigits())
        return;
    m_fraction->SetMaxDigits(d);
    m_fraction->SetMaxValue(d == 2 ? 99 : 9);
    Relayout();
}

bool TKvPositionEdit::Focused() const
{
    return m_degrees->hasFocus() || m_minutes->hasFocus() || m_fraction->hasFocus() || m_letter->hasFocus();
}

// 90°59.9'N or 180°30.0'W are no positions: at the largest degree value the
// minutes and their fraction are 0.
void TKvPositionEdit::FieldExited()
{
    if (m_type == TPositionType::ptAngle || m_degrees->GetValue() != m_degrees->MaxValue())
        return;
    m_minutes->SetValue(0);
    m_fraction->SetValue(0);
}

bool TKvPositionEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_letter && event->type() == QEvent::KeyPress) {
        // Characters go through the letter filter; Backspace is one of them.
        // Tab, Enter and Escape keep their usual work; Delete and cut reach
        // the field's validator, which keeps the letter.
        auto *ke = static_cast<QKeyEvent *>(event);
        const QString t = ke->text();
        const bool character = !t.isEmpty() && (!IsControlChar(t[0]) || ke->key() == Qt::Key_Backspace);
        if (character && !(ke->modifiers() & Qt::ControlModifier) && m_type != TPositionType::ptAngle) {
            HemisphereKeyPress(ke);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TKvPositionEdit::HemisphereKeyPress(QKeyEvent *e)
{
    const QString key = e->text().toUpper();
    const bool accepted = (m_type == TPositionType::ptNS && (key == QLatin1String("N") || key == QLatin1String("S"))) ||
                          (m_type == TPositionType::ptWE && (key == QLatin1String("W") || key == QLatin1String("E")));
    if (!accepted) {
        QApplication::beep();
        return;
    }
    m_letter->setText(key);
    m_letter->setSelection(0, 1);
    PostTab(m_letter);
}

} // namespace bsv
