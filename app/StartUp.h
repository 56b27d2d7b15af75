#pragma once
// The program's start-up settings: the number and date formats every window
// reads, taken once from the user's locale.
#include "base/FormatSettings.h"
#include <QLocale>
#include <QString>

namespace bsv {

// A non-empty short date format becomes "dd/MM/yyyy" when it begins with a
// day letter, else "MM/dd/yyyy"; an empty one stays empty.
QString NormalizedShortDateFormat(const QString &userFormat);

// Fills fs from the locale: decimal separator ".", thousand separator ",",
// the short date format above, long time "hh:mm:ss", month and day names.
void ApplyStartupFormats(FormatSettings &fs, const QLocale &locale);

} // namespace bsv
