#pragma once
// The chart window's speed buttons: flat buttons with a small drawing of
// what each does.
#include <QIcon>
#include <QString>

class QToolButton;
class QWidget;

namespace bsv {

// The 16 x 16 glyph of a tool or command: "open", "save", "print", "gps",
// "calc", "zoom", "measure", "route", "track", "mark", "name", "delete",
// "deleteall".
QIcon SpeedGlyph(const QString &name);

// A flat 24 x 24 button showing that glyph, with its hint.
QToolButton *SpeedButton(QWidget *parent, const QString &glyph, const QString &hint);

} // namespace bsv
