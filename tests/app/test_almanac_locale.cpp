// The almanac page's title and day column under other locales, with the
// month and day names start-up takes from the user's locale.
#include "app/StartUp.h"
#include "astro/Astros.h"
#include "base/TextCodec.h"
#include "celestial/AlmanacPgMaker.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace bsv;

TEST(AlmanacLocale, TitleAndDayNamesAreUpperCasedWithOnePeriod)
{
    CreateAstros();
    struct Case {
        const char *locale;
        const char *title;    // 30 December 1999, a Thursday
        const char *firstDay; // its long name, down the second column
    } cases[] = {
        {"en_US", "1999 DEC. 30, 31, 2000 JAN. 1 (THU, FRI, SAT)", "THURSDAY"},
        {"de_DE", "1999 DEZ. 30, 31, 2000 JAN. 1 (DO., FR., SA.)", "DONNERSTAG"},
        {"fr_FR", "1999 DÉC. 30, 31, 2000 JANV. 1 (JEU., VEN., SAM.)", "JEUDI"},
        {"pt_BR", "1999 DEZ. 30, 31, 2000 JAN. 1 (QUI., SEX., SÁB.)", "QUINTA-FEIRA"},
        {"ru_RU", "1999 ДЕК. 30, 31, 2000 ЯНВ. 1 (ЧТ, ПТ, СБ)", "ЧЕТВЕРГ"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        FormatSettings fs;
        ApplyStartupFormats(fs, QLocale(QString::fromLatin1(c.locale)));
        TAlmanacPageMaker maker(fs);
        maker.PageDate = EncodeDate(1999, 12, 30);
        EXPECT_EQ(maker.MakeTitle(), c.title);

        std::vector<std::string> page;
        maker.MakeAriesAndPlanetsPage(page);
        // The k-th letter replaces the second character from the row of
        // hour 5 on (line 6 + 5 of the first day), group lines included.
        std::string column;
        const std::size_t letters = Utf8Length(c.firstDay);
        for (std::size_t k = 0; k < letters; ++k) {
            const std::string &line = page[6 + 5 + k];
            const std::string rest = line.substr(1);
            column += Utf8Left(rest, 1);
        }
        EXPECT_EQ(column, c.firstDay);
    }
}
