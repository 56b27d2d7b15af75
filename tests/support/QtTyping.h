#pragma once
// Typing as a user does: each key goes to the widget that has the focus at
// that moment, and posted events (a Tab that moves on) are handled before
// the next key.
#include <QString>
#include <QWidget>

namespace bsv::test {

void Type(const QString &keys);
void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier);
// Focus w as the Tab key does (its text becomes selected).
void TabInto(QWidget *w);
// Shows a top-level window and waits until it is active.
void ShowActive(QWidget *window);

} // namespace bsv::test

// Readable QString values in failure messages.
#include <ostream>
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE
