#pragma once
// A label that opens a web address when clicked: blue, bold and underlined,
// with a pointing-hand cursor; optionally underlined only under the pointer.
#include "net/NetEvents.h"

#include <QLabel>
#include <QString>

namespace bsv {

class TURLLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString URL READ URL WRITE SetURL)
    Q_PROPERTY(bool MouseOverUnderline READ MouseOverUnderline WRITE SetMouseOverUnderline)

public:
    explicit TURLLabel(QWidget *parent = nullptr);

    const QString &URL() const { return m_url; }
    void SetURL(const QString &url) { m_url = url; }
    bool MouseOverUnderline() const { return m_mouseOverUnderline; }
    void SetMouseOverUnderline(bool on);
    bool MouseOver() const { return m_over; }

    // Replaces the opening of the address when assigned.
    TNotifyEvent OnURLClicked;

    // What a click does: OnURLClicked, else the desktop opens URL.
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    void SetUnderline(bool on);

    QString m_url;
    bool m_mouseOverUnderline = false;
    bool m_over = false;
};

} // namespace bsv
