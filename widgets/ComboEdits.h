#pragma once
// TCustomComboEdit: an edit with a button at its right end that can drop
// down a window (TPopupWindow); TCustomDateEdit / TDateEdit: the date edit,
// masked day/month/year text that drops down the month calendar and converts
// between its text and TDateTime values (GetDate / SetDate).
#include "base/Color.h"
#include "base/DateTime.h"
#include "widgets/UiCtrls.h"
#include <QFrame>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace bsv {

class TCustomComboEdit;

// A drop-down window owned by its edit. A left-button release reports a
// close-up: accept inside the window, cancel outside.
class TPopupWindow : public QFrame {
    Q_OBJECT
public:
    explicit TPopupWindow(QWidget *owner);
    std::function<void(TPopupWindow *, bool accept)> OnCloseUp;
    virtual QVariant GetValue() const { return QString(); }
    virtual void SetValue(const QVariant &) {}
    // Closes with accept or cancel through OnCloseUp.
    void CloseUp(bool accept);

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void hideEvent(QHideEvent *e) override;
};

class TEditButton : public TUiSpeedButton {
    Q_OBJECT
public:
    explicit TEditButton(QWidget *parent = nullptr);
    bool NoAction = false;
    std::function<void()> OnPress; // before the press is handled
    void Click() override;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void PaintOver(QPainter &p, TButtonState state) override;
};

enum class TPopupAlign { epaRight, epaLeft };
enum class TGlyphKind { gkCustom, gkDefault, gkDropDown, gkEllipsis };

// The date glyph "DEDITBMP": two 14 x 12 images (normal, disabled), drawn in code.
QImage DateEditGlyph();
// The ellipsis glyph of a button width.
QImage EllipsisGlyph(int buttonWidth);

class TCustomComboEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCustomComboEdit(QWidget *parent = nullptr);
    ~TCustomComboEdit() override;

    TEditButton *Button() const { return m_button; }
    QWidget *ButtonContainer() const { return m_container; }
    TPopupWindow *Popup() const { return m_popup; }
    bool PopupVisible() const { return m_popupVisible; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v);
    bool DirectInput() const { return m_directInput; }
    void SetDirectInput(bool v);
    bool AlwaysEnable = false;
    QKeySequence ClickKey{Qt::ALT | Qt::Key_Down};
    TPopupAlign PopupAlign = TPopupAlign::epaRight;
    TGlyphKind GlyphKind() const { return m_glyphKind; }
    void SetGlyphKind(TGlyphKind k);
    int ButtonWidth() const;
    void SetButtonWidth(int w);
    QImage Glyph() const { return m_button->Glyph(); }
    void SetGlyph(const QImage &img);
    int NumGlyphs() const { return m_button->NumGlyphs(); }
    void SetNumGlyphs(int n);
    QString ButtonHint() const { return m_button->toolTip(); }
    void SetButtonHint(const QString &s) { m_button->setToolTip(s); }
    bool Ctl3D = true;
    bool AutoSelect = true;
    // The edit's text frame (BorderStyle bsSingle); without it only the button shows.
    void SetBorder(bool single);

    // The button's action: buttonClick, then open or close the drop-down.
    virtual void ButtonClick();
    void DoDropDown(bool lockText = true);
    void PopupCloseUp(bool accept);

signals:
    void changed();     // OnChange (text changes outside formatting and drop-downs)
    void buttonClick(); // OnButtonClick

protected:
    virtual int DefaultNumGlyphs() const { return 1; }
    virtual QImage DefaultGlyph() const { return QImage(); }
    virtual void SetPopupValue(const QVariant &) {}
    virtual QVariant GetPopupValue() const { return text(); }
    // Accepting a drop-down value: false refuses it.
    virtual bool AcceptPopup(QVariant &) { return true; }
    virtual void AcceptValue(const QVariant &v) { setText(v.toString()); }
    void SetPopup(TPopupWindow *p);
    bool m_formatting = false;

    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    // Runs when the focus moves on to another control.
    virtual void ExitCheck() {}

private:
    void layoutButton();
    void updateReadOnly();
    void buttonPressed();
    QWidget *m_container;
    TEditButton *m_button;
    QPointer<TPopupWindow> m_popup;
    bool m_readOnly = false, m_directInput = true, m_popupVisible = false, m_textLocked = false;
    bool m_frame = true;
    int m_buttonWidth = 21;
    TGlyphKind m_glyphKind = TGlyphKind::gkCustom;
};

enum class TDayOfWeekName { Sun, Mon, Tue, Wed, Thu, Fri, Sat };
using TDaysOfWeek = unsigned; // bit n: day n (0 = Sunday)
constexpr TDaysOfWeek DayBit(TDayOfWeekName d) { return 1u << unsigned(d); }
enum class TYearDigits { dyDefault, dyFour, dyTwo };
enum class TCalendarStyle { csPopup, csDialog };

class TCustomDateEdit : public TCustomComboEdit {
    Q_OBJECT
public:
    explicit TCustomDateEdit(QWidget *parent = nullptr);
    ~TCustomDateEdit() override;

    // The date of the text: the null date 0.0 for an empty text, and for an
    // unreadable one (today with DefaultToday).
    TDateTime GetDate() const;
    // Writes the date (time of day dropped); an invalid or null date gives an
    // empty text (today with DefaultToday). A changed text fires changed().
    void SetDate(TDateTime value);

    QChar BlanksChar() const { return m_blanks; }
    void SetBlanksChar(QChar c);
    QString DialogTitle = QStringLiteral("Select a Date");
    TColor PopupColor() const { return m_popupColor; }
    void SetPopupColor(TColor c);
    TDayOfWeekName StartOfWeek() const { return m_startOfWeek; }
    void SetStartOfWeek(TDayOfWeekName d);
    TDaysOfWeek Weekends() const { return m_weekends; }
    void SetWeekends(TDaysOfWeek w);
    TColor WeekendColor() const { return m_weekendColor; }
    void SetWeekendColor(TColor c);
    TYearDigits YearDigits() const { return m_yearDigits; }
    void SetYearDigits(TYearDigits d);
    QStringList CalendarHints() const { return m_hints; }
    void SetCalendarHints(const QStringList &h);
    TCalendarStyle CalendarStyle() const;
    void SetCalendarStyle(TCalendarStyle s);
    bool DefaultToday = false;
    bool CheckOnExit = false;
    // May change the date or refuse it (Action false).
    std::function<void(TCustomDateEdit *, TDateTime &date, bool &action)> OnAcceptDate;

    // The display format ("DD/MM/YYYY") and the Qt input mask in use.
    QString DateFormat() const { return m_format; }
    bool FourDigits() const;
    // Every character a NUL, blank, BlanksChar or the date separator.
    bool TextIsEmpty() const;
    // Rebuilds format and mask, keeping the date.
    void UpdateMask();
    void ButtonClick() override;

protected:
    int DefaultNumGlyphs() const override { return 2; }
    QImage DefaultGlyph() const override { return DateEditGlyph(); }
    void SetPopupValue(const QVariant &v) override;
    QVariant GetPopupValue() const override;
    bool AcceptPopup(QVariant &v) override;
    void AcceptValue(const QVariant &v) override;
    void keyPressEvent(QKeyEvent *e) override;
    void ExitCheck() override;

private:
    void setupCalendar();
    // The shown text with BlanksChar read as the blank the date reader skips.
    QString dateText() const;
    QChar m_blanks = ' ';
    TColor m_popupColor = clBtnFace;
    TDayOfWeekName m_startOfWeek = TDayOfWeekName::Mon;
    TDaysOfWeek m_weekends = DayBit(TDayOfWeekName::Sun);
    TColor m_weekendColor = clRed;
    TYearDigits m_yearDigits = TYearDigits::dyDefault;
    QStringList m_hints;
    QString m_format;
};

class TDateEdit : public TCustomDateEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget *parent = nullptr);
};

// A date mask in the edit-mask language ("!99/99/9999;1;_") as a Qt input
// mask ("00/00/0000;_").
QString QtDateMask(const QString &editMask);

} // namespace bsv
