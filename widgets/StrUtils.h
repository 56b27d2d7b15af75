#pragma once
// String routines shared by the controls.
#include <QString>

namespace bsv {

// True when every character of text is one of the characters of set (true
// for an empty text).
bool AllCharsInSet(const QString &text, const QString &set);
// Replaces each occurrence of search, scanning left to right; replacements
// are not scanned again. An empty search replaces nothing.
QString ReplaceAll(const QString &text, const QString &search, const QString &replacement);
// count copies of c; empty for a count of 0 or less.
QString RepeatChar(QChar c, int count);

} // namespace bsv
