#pragma once
// Entry controls for positions, angles and times of day.
//
// TKvIntEdit is a borderless zero-padded digit field: typing is digits only,
// "," or "." moves on to the next field, a full field moves on by itself, an
// out-of-range value becomes 0 when the field is left, and text that is not a
// number shows the value the field had on entry again.
// TKvTimeEdit (hh:mm:ss) and TKvPositionEdit (degrees, minutes, a decimal of
// minutes and a hemisphere letter) are panels of such fields. Positions are
// signed degrees, north and west positive; times are day fractions.
#include "base/DateTime.h"
#include <QFrame>
#include <QLineEdit>

class QLabel;

namespace bsv {

class TKvIntEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(int MaxDigits READ MaxDigits WRITE SetMaxDigits)

public:
    explicit TKvIntEdit(QWidget *parent = nullptr);

    // The field's number; the value on entry when the text is not an integer.
    int GetValue() const;
    // Shows n zero-padded to MaxDigits digits (longer numbers are shown whole).
    void SetValue(int n);
    // Above MaxValue (when not 0) becomes 0; the text is rewritten padded.
    void Validate();

    int MaxValue() const { return m_maxValue; } // 0 = no limit
    void SetMaxValue(int v);
    int MaxDigits() const { return m_maxDigits; }
    void SetMaxDigits(int d);
    int ValueOnEntry() const { return m_valueOnEntry; }

signals:
    // After the exit validation, when the focus went to another control.
    void Exited();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    QString FormatValue(int n) const;
    void SetFieldText(const QString &s);
    void AutoAdvance();

    int m_maxValue = 0;
    int m_maxDigits = 2;
    int m_valueOnEntry = 0;
};

// Below blank, and DEL: keys that edit or move rather than type.
bool IsControlChar(QChar c);
// Focus changes between controls (not window switches or pop-ups) run the
// entry and exit handling of the fields.
bool IsControlFocusChange(Qt::FocusReason reason);
// Moves the focus on from w as a Tab key would, after the current key event.
void PostTab(QWidget *w);

class TKvTimeEdit : public QFrame {
    Q_OBJECT
    Q_PROPERTY(double Value READ Value WRITE SetValue)

public:
    explicit TKvTimeEdit(QWidget *parent = nullptr);

    // The time of day of the three fields. A field that holds a number above
    // its maximum (typed, not yet left) counts as 0, as leaving it will show.
    TDateTime Value() const;
    // Hours, minutes and seconds of the time of day; milliseconds and the
    // date part are dropped.
    void SetValue(TDateTime t);
    // "hh:mm:ss" as shown.
    QString GetTimeText() const;
    bool Focused() const;
    // The size the hand-placed fields need, so layouts never squeeze them.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    TKvIntEdit *Hours() const { return m_hours; }
    TKvIntEdit *Minutes() const { return m_minutes; }
    TKvIntEdit *Seconds() const { return m_seconds; }

signals:
    // Whenever the text of any field changes (typing, SetValue, Validate).
    void OnChange();

private:
    TKvIntEdit *m_hours, *m_minutes, *m_seconds;
    QLabel *m_sep1, *m_sep2;
};

enum class TPositionType { ptAngle, ptNS, ptWE };

class TKvPositionEdit : public QFrame {
    Q_OBJECT
    Q_PROPERTY(double Position READ Position WRITE SetPosition)
    Q_PROPERTY(int DegreeDigits READ DegreeDigits WRITE SetDegreeDigits)
    Q_PROPERTY(int MinFracDigits READ MinFracDigits WRITE SetMinFracDigits)

public:
    explicit TKvPositionEdit(QWidget *parent = nullptr);

    // Degrees; negative for "S" (ptNS) and "E" (ptWE); ptAngle is never negative.
    // The value the fields show once left, also while one is still typed in.
    double Position() const;
    void SetPosition(double x);
    // For example "043°52.3'W" or "23°22.30'S"; no letter for ptAngle.
    QString GetPositionText() const;

    TPositionType PositionType() const { return m_type; }
    void SetPositionType(TPositionType t);
    // 2 or 3; anything else throws Error("Invalid DegreeDigits").
    int DegreeDigits() const;
    void SetDegreeDigits(int d);
    // 1 or 2; anything else throws Error("Invalid MinFracDigits").
    int MinFracDigits() const;
    void SetMinFracDigits(int d);
    bool Focused() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    TKvIntEdit *Degrees() const { return m_degrees; }
    TKvIntEdit *Minutes() const { return m_minutes; }
    TKvIntEdit *Fraction() const { return m_fraction; }
    QLineEdit *Hemisphere() const { return m_letter; }

signals:
    void OnChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void HemisphereKeyPress(QKeyEvent *e);
    void UpdateDegreeMax();
    void FieldExited();
    void Relayout();

    TPositionType m_type = TPositionType::ptAngle;
    TKvIntEdit *m_degrees, *m_minutes, *m_fraction;
    QLineEdit *m_letter;
    QLabel *m_degSign, *m_point, *m_minSign;
};

} // namespace bsv
