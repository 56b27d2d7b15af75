#pragma once
// TNumEdit: a line edit that takes one decimal number ("." always), optionally
// whole or non-negative and within a range. Typing lets through only digits,
// one leading "-" and one "."; pasting is refused unless the resulting text
// is a number; leaving the edit validates (OnValidate, sign, whole number,
// range) and rewrites the text in its shortest form. Text that is not a
// number reads as the value the edit had when it got the focus.
#include <QLineEdit>
#include <functional>

namespace bsv {

class TNumEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(double Value READ Value WRITE SetValue)
    Q_PROPERTY(int IntValue READ IntValue WRITE SetIntValue)
    Q_PROPERTY(double MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(double MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(bool AllowFloat READ AllowFloat WRITE SetAllowFloat)
    Q_PROPERTY(bool AllowNegative READ AllowNegative WRITE SetAllowNegative)
    Q_PROPERTY(bool RoundInt READ RoundInt WRITE SetRoundInt)
    Q_PROPERTY(bool BeepOnError READ BeepOnError WRITE SetBeepOnError)

public:
    // (sender, value on entry, new value to adjust)
    using TNumValidateEvent = std::function<void(TNumEdit *sender, double oldValue, double &newValue)>;

    explicit TNumEdit(QWidget *parent = nullptr);

    double Value() const;
    void SetValue(double v);
    // Rounded half to even (RoundInt) or truncated, held to the int range.
    int IntValue() const;
    void SetIntValue(int v) { SetValue(v); }

    // With both bounds 0 there is no range. While loading (until Loaded())
    // a bound is taken whatever the other one is; afterwards a minimum above
    // the maximum, or a maximum below the minimum, is ignored.
    double MinValue() const { return m_minValue; }
    void SetMinValue(double v);
    double MaxValue() const { return m_maxValue; }
    void SetMaxValue(double v);
    bool AllowFloat() const { return m_allowFloat; }
    void SetAllowFloat(bool on);
    bool AllowNegative() const { return m_allowNegative; }
    void SetAllowNegative(bool on);
    bool RoundInt() const { return m_roundInt; }
    void SetRoundInt(bool on) { m_roundInt = on; }
    bool BeepOnError() const { return m_beepOnError; }
    void SetBeepOnError(bool on) { m_beepOnError = on; }

    TNumValidateEvent OnValidate;

    // Ends the loading phase of a form's stored settings.
    void Loaded() { m_loading = false; }
    void Validate();
    // The clipboard's text inserted as a paste would, when the result is a
    // number; otherwise refused (with a beep when BeepOnError).
    void Paste();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    bool KeyAllowed(QChar c) const;
    bool OutsideSelection(QChar c) const;
    void Reject();

    double m_minValue = 0, m_maxValue = 0;
    double m_valueOnEntry = 0;
    bool m_allowFloat = true, m_allowNegative = true, m_roundInt = true, m_beepOnError = true;
    bool m_loading = true;
};

} // namespace bsv
