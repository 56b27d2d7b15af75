/*
 * Fails the running gtest when a test's click or double click lands where the widget is not on
 * screen, or when a key goes to a hidden widget. GuardTestInput installs an InputGuard filter on
 * the application, which sees each event first and hands every one on unchanged. ShownAt does the
 * geometric check for clicks.
 */
#include "InputGuard.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

namespace bsv::test {

bool ShownAt(const QWidget *w, const QPoint &pos)
{
    if (!w->isVisible() || !w->rect().contains(pos))
        return false;
    QPoint inParent = pos;
    // The point moves into each parent's coordinates by adding the child's offset. For example,
    // (45,5) in a child at (10,10) becomes (55,15), which lies outside a 50x50 parent, so the
    // result is false.
    for (const QWidget *c = w; !c->isWindow(); c = c->parentWidget()) {
        inParent += c->pos();
        if (!c->parentWidget()->rect().contains(inParent))
            return false;
    }
    return true;
}

namespace {

std::string Describe(const QWidget *w)
{
    return std::string(w->metaObject()->className()) + " \"" + w->objectName().toStdString() + "\" (" +
           std::to_string(w->width()) + "x" + std::to_string(w->height()) +
           (w->isVisible() ? ")" : ", hidden)");
}

class InputGuard : public QObject {
public:
    using QObject::QObject;

protected:
    // Events a test sends are spontaneous. A press a widget passes on to its
    // parent keeps a point inside the parent, and so passes the check too.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!event->spontaneous() || !watched->isWidgetType())
            return false;
        const auto *w = static_cast<const QWidget *>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const QPoint at = static_cast<const QMouseEvent *>(event)->position().toPoint();
            if (!ShownAt(w, at))
                ADD_FAILURE() << "a click at (" << at.x() << "," << at.y() << ") of " << Describe(w)
                              << " where it is not on screen";
            break;
        }
        case QEvent::KeyPress:
            if (!w->isVisible())
                ADD_FAILURE() << "a key sent to " << Describe(w) << ", which is not on screen";
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

// The filter is parented to app, so it lives as long as the application does.
void GuardTestInput(QApplication &app) { app.installEventFilter(new InputGuard(&app)); }

} // namespace bsv::test
