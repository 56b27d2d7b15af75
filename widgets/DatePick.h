#pragma once
// The month calendar grid (TUiCalendar), its borderless drop-down variant
// (TLocCalendar) inside TPopupCalendar, the modal date dialog
// (TSelectDateDlg, SelectDate) and the auto-repeat arrow button.
#include "widgets/ComboEdits.h"
#include "widgets/UiCtrls.h"
#include <QDialog>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace bsv {

class TUiTimerSpeedButton : public TUiSpeedButton {
    Q_OBJECT
public:
    explicit TUiTimerSpeedButton(QWidget *parent = nullptr);
};

// The arrow glyphs "PREV2", "PREV1", "NEXT1", "NEXT2" (8 x 6, black on white).
QImage CalendarArrowGlyph(const QString &name);

class TUiCalendar : public QWidget {
    Q_OBJECT
public:
    explicit TUiCalendar(QWidget *parent = nullptr);

    TDateTime CalendarDate() const { return m_date; }
    void SetCalendarDate(TDateTime d);
    int Day() const;
    int Month() const;
    int Year() const;
    void SetDay(int v);
    void SetMonth(int v);
    void SetYear(int v);
    bool UseCurrentDate() const { return m_useCurrent; }
    void SetUseCurrentDate(bool v);
    TDayOfWeekName StartOfWeek() const { return m_startOfWeek; }
    void SetStartOfWeek(TDayOfWeekName d);
    TDaysOfWeek Weekends() const { return m_weekends; }
    void SetWeekends(TDaysOfWeek w);
    TColor WeekendColor() const { return m_weekendColor; }
    void SetWeekendColor(TColor c);
    bool ReadOnly = false;

    void NextMonth();
    void PrevMonth();
    void NextYear();
    void PrevYear();

    // Grid position of day 1 (the month offset) and the day a cell shows (0: blank).
    int MonthOffset() const { return m_offset; }
    int DayAt(int col, int row) const;
    QPoint SelectedCell() const { return m_sel; }
    QRect CellRect(int col, int row) const;
    QPoint CellAt(const QPoint &pt) const;
    QString CellText(int col, int row) const;

signals:
    void changed(); // OnChange
    void dblClicked();
    void cellReleased(int col, int row, Qt::KeyboardModifiers mods);

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void setDateParts(int y, int m, int d, bool repaintNow);
    void layoutGrid();
    // Draws the frame of today's cell (the drop-down's calendar).
    bool m_frameToday = false;
    bool m_lines = true;
    TColor m_fixedColor = clBtnFace;

private:
    bool selectCell(int col, int row);
    TDateTime m_date;
    bool m_useCurrent = true;
    TDayOfWeekName m_startOfWeek = TDayOfWeekName::Mon;
    TDaysOfWeek m_weekends = DayBit(TDayOfWeekName::Sun);
    TColor m_weekendColor = clRed;
    int m_offset = 0;
    QPoint m_sel{0, 1};
    bool m_updating = false;
};

class TLocCalendar : public TUiCalendar {
    Q_OBJECT
public:
    explicit TLocCalendar(QWidget *parent = nullptr);
};

class TPopupCalendar : public TPopupWindow {
    Q_OBJECT
public:
    explicit TPopupCalendar(QWidget *owner);
    TLocCalendar *Calendar() const { return m_cal; }
    QLabel *TitleLabel() const { return m_title; }
    TUiTimerSpeedButton *Buttons(int i) const { return m_btns[i]; } // prev year, prev month, next month, next year
    bool FourDigitYear = true;
    QVariant GetValue() const override;
    void SetValue(const QVariant &v) override;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void updateTitle();
    TLocCalendar *m_cal;
    QLabel *m_title;
    TUiTimerSpeedButton *m_btns[4];
    bool m_forwarding = false;
};

TPopupCalendar *CreatePopupCalendar(QWidget *edit);
void SetupPopupCalendar(TPopupWindow *popup, TDayOfWeekName startOfWeek, TDaysOfWeek weekends, bool fourDigits,
                        const QStringList &hints, TColor weekendColor);

class TSelectDateDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSelectDateDlg(QWidget *parent = nullptr);
    QLabel *TitleLabel;
    TUiCalendar *Calendar;
    TUiTimerSpeedButton *Buttons[4]; // prev year, prev month, next month, next year
    void TopPanelDblClick();
    void PrevYearBtnClick() { Calendar->PrevYear(); }
    void NextYearBtnClick() { Calendar->NextYear(); }
    void PrevMonthBtnClick() { Calendar->PrevMonth(); }
    void NextMonthBtnClick() { Calendar->NextMonth(); }
    void CalendarChange();
    void CalendarDblClick() { accept(); }

protected:
    void keyPressEvent(QKeyEvent *e) override; // FormKeyDown
    bool eventFilter(QObject *o, QEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    // The dialog's client, its top panel and its buttons' height, the
    // calendar panel between them.
    static constexpr int ClientWidth = 222, ClientHeight = 154, TopHeight = 22, ButtonHeight = 21;
    // Wide enough for the whole title in the title bar.
    void LayOut();
    QFrame *m_top, *m_client;
    QPushButton *m_ok, *m_cancel;
};

// Runs the date dialog; true with the chosen date on OK.
bool SelectDate(TDateTime &date, const QString &title, TDayOfWeekName startOfWeek, const QStringList &hints,
                TColor weekendColor, TDaysOfWeek weekends, QWidget *parent = nullptr);

} // namespace bsv
