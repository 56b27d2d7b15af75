#include "app/StartUp.h"

namespace bsv {

QString NormalizedShortDateFormat(const QString &userFormat)
{
    if (userFormat.isEmpty())
        return userFormat;
    return userFormat.at(0).toUpper() == QLatin1Char('D') ? QStringLiteral("dd/MM/yyyy")
                                                           : QStringLiteral("MM/dd/yyyy");
}

void ApplyStartupFormats(FormatSettings &fs, const QLocale &locale)
{
    // Numbers always use "." whatever the locale: every file and grid of the
    // program is written with it.
    fs.DecimalSeparator = '.';
    fs.ThousandSeparator = ',';
    fs.ShortDateFormat = NormalizedShortDateFormat(locale.dateFormat(QLocale::ShortFormat)).toStdString();
    fs.DateSeparator = '/';
    fs.TimeSeparator = ':';
    fs.LongTimeFormat = "hh:mm:ss";
    for (int m = 1; m <= 12; ++m) {
        fs.ShortMonthNames[std::size_t(m - 1)] = locale.monthName(m, QLocale::ShortFormat).toStdString();
        fs.LongMonthNames[std::size_t(m - 1)] = locale.monthName(m, QLocale::LongFormat).toStdString();
    }
    // Day 0 is Sunday in FormatSettings; Qt counts Monday as 1 .. Sunday 7.
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d;
        fs.ShortDayNames[std::size_t(d)] = locale.dayName(qtDay, QLocale::ShortFormat).toStdString();
        fs.LongDayNames[std::size_t(d)] = locale.dayName(qtDay, QLocale::LongFormat).toStdString();
    }
    fs.LocaleName = locale.name().toStdString();
    fs.TimeAMString = locale.amText().toStdString();
    fs.TimePMString = locale.pmText().toStdString();
}

} // namespace bsv
