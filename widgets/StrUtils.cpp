/*
 * Small string helpers: a character-set test, a left-to-right replace that skips text it has
 * inserted, and a guarded repeat.
 */
#include "widgets/StrUtils.h"

namespace bsv {

bool AllCharsInSet(const QString &text, const QString &set)
{
    for (QChar c : text)
        if (!set.contains(c))
            return false;
    return true;
}

QString ReplaceAll(const QString &text, const QString &search, const QString &replacement)
{
    // QString::replace with an empty search inserts between every character.
    if (search.isEmpty())
        return text;
    QString out;
    qsizetype from = 0;
    // Searching resumes just past each match, so "aa" in "aaa" matches once and the third
    // character is copied unchanged.
    for (qsizetype at = text.indexOf(search); at >= 0; at = text.indexOf(search, from)) {
        out += QStringView(text).mid(from, at - from);
        out += replacement;
        from = at + search.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

QString RepeatChar(QChar c, int count) { return count > 0 ? QString(count, c) : QString(); }

} // namespace bsv
