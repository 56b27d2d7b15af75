/*
 * Each helper drives the focused widget through QTest and then processes pending events, so a
 * focus move made by one key lands before the next key.
 */
#include "QtTyping.h"
#include <QApplication>
#include <QTest>

namespace bsv::test {

void Type(const QString &keys)
{
    for (QChar c : keys) {
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QCoreApplication::processEvents();
    }
}

void Key(Qt::Key key, Qt::KeyboardModifiers mods)
{
    QTest::keyClick(QApplication::focusWidget(), key, mods);
    QCoreApplication::processEvents();
}

void TabInto(QWidget *w)
{
    // Clearing the focus first makes setFocus a real focus change, so the Tab reason takes effect.
    if (w->hasFocus()) // a window gives its first field the focus when shown
        w->clearFocus();
    w->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
}

void ShowActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window);
}

} // namespace bsv::test
