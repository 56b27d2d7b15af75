/*
 * Turns a label into a clickable link. The constructor makes it blue, bold and underlined with a
 * hand cursor. A left-button release inside the label runs Click through runCommand, and Click
 * either calls OnURLClicked or asks the desktop to open the stored address. While mouse-over mode
 * is on, enter and leave events switch the underline, with m_over recording the state.
 */
#include "net/URLLabel.h"

#include "widgets/Command.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

namespace bsv {

TURLLabel::TURLLabel(QWidget *parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 255)); // $FF0000 as the program's colour numbers write it (BGR)
    setPalette(pal);
    QFont f = font();
    f.setBold(true);
    f.setUnderline(true);
    setFont(f);
}

void TURLLabel::SetUnderline(bool on)
{
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
    update();
}

void TURLLabel::SetMouseOverUnderline(bool on)
{
    if (on == m_mouseOverUnderline)
        return;
    m_mouseOverUnderline = on;
    // On: no underline until the pointer comes; off: always underlined.
    SetUnderline(!on);
}

void TURLLabel::Click()
{
    if (const TNotifyEvent f = OnURLClicked) {
        f(this);
        return;
    }
    if (!m_url.isEmpty())
        QDesktopServices::openUrl(QUrl::fromUserInput(m_url));
}

void TURLLabel::mouseReleaseEvent(QMouseEvent *e)
{
    QLabel::mouseReleaseEvent(e);
    // Pressing on the label and releasing outside it opens nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        runCommand(this, [this] { Click(); });
}

void TURLLabel::enterEvent(QEnterEvent *e)
{
    QLabel::enterEvent(e);
    if (m_mouseOverUnderline && !m_over && isEnabled() && !QWidget::mouseGrabber()) {
        m_over = true;
        SetUnderline(true);
    }
}

void TURLLabel::leaveEvent(QEvent *e)
{
    QLabel::leaveEvent(e);
    if (m_mouseOverUnderline && m_over && isEnabled()) {
        m_over = false;
        SetUnderline(false);
    }
}

} // namespace bsv
