#pragma once
// Clicks and keys from a test reach only what a user could reach. QTest
// hands an event to the widget it names whatever that widget's state, so
// without this guard a test could press a button on a hidden page, type into
// a window never shown, or click a control its parent cuts away, and pass.
#include <QPoint>

class QApplication;
class QWidget;

namespace bsv::test {

// Whether the point (in w's coordinates) shows on screen: w is visible and
// the point lies inside w and inside every parent up to the window.
bool ShownAt(const QWidget *w, const QPoint &pos);

// From now on a mouse press a test sends to a point that is not shown, or a
// key it sends to a hidden widget, fails the running test.
void GuardTestInput(QApplication &app);

} // namespace bsv::test
