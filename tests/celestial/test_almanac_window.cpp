// The almanac page window driven as a user would: a date typed, the page
// side chosen, "&Build page" clicked, the date moved on three days, fonts
// chosen and the page printed into a PDF.
#include "AlmanacPageText.h"
#include "ReferenceEphemeris.h"
#include "astro/Astros.h"
#include "base/DateTime.h"
#include "celestial/AlmanacPgMaker.h"
#include "celestial/fAlmanacPages.h"
#include "widgets/ComboEdits.h"
#include "widgets/ExplBtn.h"
#include "widgets/Prompter.h"
#include "widgets/UiCtrls.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

using namespace bsv;
using namespace bsv::test;

namespace {

QString PageText(TDateTime date, bool left)
{
    TAlmanacPageMaker maker;
    maker.PageDate = date;
    std::vector<std::string> lines;
    if (left)
        maker.MakeAriesAndPlanetsPage(lines);
    else
        maker.MakeSunMoonAndStarsPage(lines);
    QStringList text;
    for (const std::string &l : lines)
        text << QString::fromStdString(l);
    return text.join('\n');
}

QString PdfText(const QString &pdf)
{
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct AlmanacWindow : ::testing::Test {
    ScriptedPrompter prompts;
    PrompterGuard guard{prompts};
    std::unique_ptr<TFormAlmanacPages> w;
    QTemporaryDir dir;

    void SetUp() override
    {
        w = std::make_unique<TFormAlmanacPages>();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }
    void click(QWidget *b) { QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); }
    void typeDate(const QString &text)
    {
        w->EdDate->setFocus();
        w->EdDate->selectAll();
        QTest::keyClick(w->EdDate, Qt::Key_Delete);
        w->EdDate->setCursorPosition(0);
        QTest::keyClicks(w->EdDate, text);
    }
    QString toPdf(const char *name)
    {
        const QString pdf = dir.filePath(name);
        w->Printer().setOutputFormat(QPrinter::PdfFormat);
        w->Printer().setOutputFileName(pdf);
        return pdf;
    }
};

} // namespace

TEST_F(AlmanacWindow, OpensOnTodayWithTheLeftSideChosen)
{
    EXPECT_EQ(w->windowTitle(), "Almanac Page Maker");
    EXPECT_DOUBLE_EQ(w->EdDate->GetDate(), std::floor(NowLocal()));
    EXPECT_TRUE(w->RBAriesAndPlanets->isChecked());
    EXPECT_TRUE(w->MmPage->isReadOnly());
    EXPECT_TRUE(QFontInfo(w->MmPage->font()).fixedPitch());
    EXPECT_TRUE(QFontInfo(w->PrintFont()).fixedPitch());
    EXPECT_DOUBLE_EQ(w->PrintFont().pointSizeF(), 6.75); // 9 pixels at 96 dpi
}

TEST_F(AlmanacWindow, BuildsEitherSideForTheTypedDate)
{
    typeDate("01/01/2000");
    ASSERT_DOUBLE_EQ(w->EdDate->GetDate(), EncodeDate(2000, 1, 1));
    click(w->BMakePages);
    ASSERT_TRUE(prompts.asked.empty()) << prompts.lastText().toStdString();
    const QString left = w->MmPage->toPlainText();
    EXPECT_EQ(left, PageText(EncodeDate(2000, 1, 1), true));
    EXPECT_TRUE(left.contains("2000 JAN. 1, 2, 3 (SAT, SUN, MON)"));
    EXPECT_TRUE(left.contains(" 99 57.9")); // GHA Aries 2000-01-01 0h

    click(w->RBSunMoonAndStars);
    click(w->BMakePages);
    EXPECT_EQ(w->MmPage->toPlainText(), PageText(EncodeDate(2000, 1, 1), false));
    EXPECT_TRUE(prompts.asked.empty());
}

// A four-digit year below 100 is that year: 15/06/0050 builds the page of
// AD 50 (whose 15 June, proleptic Gregorian, is a Wednesday as in 2050).
TEST_F(AlmanacWindow, AFourDigitYearBelow100IsThatYear)
{
    typeDate("15/06/0050");
    EXPECT_DOUBLE_EQ(w->EdDate->GetDate(), EncodeDate(50, 6, 15));
    click(w->BMakePages);
    ASSERT_TRUE(prompts.asked.empty()) << prompts.lastText().toStdString();
    const QStringList lines = w->MmPage->toPlainText().split('\n');
    const auto title = std::find_if(lines.begin(), lines.end(), [](const QString &l) { return l.contains("JUN."); });
    ASSERT_NE(title, lines.end());
    EXPECT_EQ(title->trimmed().toStdString(), "50 JUN. 15, 16, 17 (WED, THU, FRI)");
}

namespace {

// "yyyy-mm-dd hh:00:00" of an hour of a page's day (0, 1 or 2) in the
// reference table, from the page's first day.
std::string UTOfRow(int year, int month, int firstDay, int day, int hour)
{
    return UTText(ComposeDateTime(EncodeDate(year, month, firstDay + day), hour / 24.0));
}

// A cell of a row, read back as degrees.
double Cell(const std::string &row, std::size_t column)
{
    return AlmanacAngle(row.substr(column, 8));
}

// The Moon's v and d (arcminutes) between two hours of the reference table:
// the excess of the hour's GHA change over 14°19', and the change of
// declination.
void ReferenceMoonVD(const std::string &before, const std::string &at, double &v, double &d)
{
    const RefPlace m0 = ReferencePlace(before, "Moon"), m1 = ReferencePlace(at, "Moon");
    v = std::fmod(m1.gha - m0.gha + 360.0, 360.0) * 60.0 - (14 * 60 + 19);
    d = std::fabs(m1.dec - m0.dec) * 60.0;
}

} // namespace

// Both sides of the page of 08/09/1862, built in the window, held row by row
// against the reference table (other libraries, tools/ephemeris-reference's
// make_dates_reference.py): every hour of the three days for Aries, the
// planets, the Sun and the Moon with its v, d and HP, and the stars' SHA and
// declination at noon of the middle day. Before 1899-12-30 a date-time counts
// its days down and its hours up, so each row's instant is worked out apart
// from the day. Tolerances: the page's rounding (0.05') and the computation
// (0.05', the Moon 0.3'); v and d are differences over an hour, 0.1'.
TEST_F(AlmanacWindow, EveryRowOfAPageBefore1900IsThePlaceAtItsHour)
{
    typeDate("08/09/1862");
    ASSERT_DOUBLE_EQ(w->EdDate->GetDate(), EncodeDate(1862, 9, 8));
    click(w->BMakePages);
    ASSERT_TRUE(prompts.asked.empty()) << prompts.lastText().toStdString();
    const QStringList leftPage = w->MmPage->toPlainText().split('\n');
    ASSERT_TRUE(leftPage[0].endsWith("1862 SEP. 8, 9, 10 (MON, TUE, WED)")) << leftPage[0].toStdString();
    // ERFA's Aries at 1h is 1.84185 degrees, 1°50.51'.
    EXPECT_EQ(leftPage[HourRowLine(0, 1)].toStdString().substr(0, 16), "    1 |   1 50.5");

    const struct {
        const char *body;
        std::size_t gha, dec; // columns; no declination for Aries
    } planets[] = {
        {"Aries *", 8, 0}, {"Venus", 19, 28}, {"Mars", 39, 48}, {"Jupiter", 59, 68}, {"Saturn", 79, 88}};
    for (int day = 0; day < 3; ++day)
        for (int hour = 0; hour < 24; ++hour) {
            const std::string ut = UTOfRow(1862, 9, 8, day, hour);
            const std::string row = leftPage[int(HourRowLine(day, hour))].toStdString();
            for (const auto &c : planets) {
                SCOPED_TRACE(ut + " " + c.body + ": " + row);
                const RefPlace p = ReferencePlace(ut, c.body);
                EXPECT_NEAR(AngleDiff(Cell(row, c.gha), p.gha) * 60.0, 0.0, 0.1);
                if (c.dec != 0) {
                    EXPECT_NEAR((Cell(row, c.dec) - p.dec) * 60.0, 0.0, 0.1);
                }
            }
        }

    click(w->RBSunMoonAndStars);
    click(w->BMakePages);
    const QStringList rightPage = w->MmPage->toPlainText().split('\n');
    std::string before = "1862-09-07 23:00:00"; // the first row's v and d
    for (int day = 0; day < 3; ++day)
        for (int hour = 0; hour < 24; ++hour) {
            const std::string ut = UTOfRow(1862, 9, 8, day, hour);
            const std::string row = rightPage[int(HourRowLine(day, hour))].toStdString();
            SCOPED_TRACE(ut + ": " + row);
            const RefPlace sun = ReferencePlace(ut, "Sun"), moon = ReferencePlace(ut, "Moon");
            EXPECT_NEAR(AngleDiff(Cell(row, 8), sun.gha) * 60.0, 0.0, 0.1);
            EXPECT_NEAR((Cell(row, 17) - sun.dec) * 60.0, 0.0, 0.1);
            EXPECT_NEAR(AngleDiff(Cell(row, 28), moon.gha) * 60.0, 0.0, 0.35);
            EXPECT_NEAR((Cell(row, 42) - moon.dec) * 60.0, 0.0, 0.35);
            EXPECT_NEAR(StrToFloat(row.substr(56, 4)), moon.hp, 0.1);
            double v = 0, d = 0;
            ReferenceMoonVD(before, ut, v, d);
            EXPECT_NEAR(StrToFloat(row.substr(37, 4)), v, 0.1);
            EXPECT_NEAR(StrToFloat(row.substr(51, 4)), d, 0.1);
            before = ut;
        }
    // The first row's v and d from the reference Moon at 7 September 23h
    // (351.78927, S 3.14916) and 8 September 0h (6.30924, S 2.92810): v =
    // 14.51997 x 60 - 859 = 12.198', "12.2"; d = 13.264', 0.014' from a
    // rounding boundary, held to the rounding and 0.01'.
    const std::string first = rightPage[int(HourRowLine(0, 0))].toStdString();
    EXPECT_EQ(first.substr(37, 4), "12.2") << first;
    EXPECT_NEAR(StrToFloat(first.substr(51, 4)), 13.264, 0.06) << first;

    // Star k on the line of hour row k - 1 of the first day, a line left out
    // after every fifth star: SHA = GHA - GHA of Aries at noon of 9 September.
    const RefPlace aries = ReferencePlace("1862-09-09 12:00:00", "Aries *");
    for (int k = 1; k <= StarCount; ++k) {
        const std::string name = Estrelas[std::size_t(k - 1)]->Name;
        const std::string line = rightPage[6 + (k - 1) + (k - 1) / 5].toStdString();
        SCOPED_TRACE(name + ": " + line);
        ASSERT_GE(line.size(), 92u);
        EXPECT_EQ(Trim(line.substr(63, 11)), Trim(Utf8Left(name, 11)));
        const RefPlace star = ReferencePlace("1862-09-09 12:00:00", name);
        EXPECT_NEAR(AngleDiff(Cell(line, 75), star.gha - aries.gha) * 60.0, 0.0, 0.1);
        EXPECT_NEAR((Cell(line, 84) - star.dec) * 60.0, 0.0, 0.1);
    }
    EXPECT_TRUE(prompts.asked.empty());
}

// An almanac's GHA runs 0°00.0' to 359°59.9'. The page of 30/08/1961 holds
// the Sun at 1 September 12h, whose GHA is 359.99928 degrees by the
// reference table: 359°59.957', which rounds to 360°00.0' and so reads
// 0°00.0'.
TEST_F(AlmanacWindow, AGhaThatRoundsTo360ReadsZero)
{
    ASSERT_NEAR(ReferencePlace("1961-09-01 12:00:00", "Sun").gha, 359.99928, 1e-5);
    typeDate("30/08/1961");
    click(w->RBSunMoonAndStars);
    click(w->BMakePages);
    ASSERT_TRUE(prompts.asked.empty()) << prompts.lastText().toStdString();
    const QStringList page = w->MmPage->toPlainText().split('\n');
    EXPECT_EQ(page[int(HourRowLine(2, 12))].toStdString().substr(0, 16), "   12 |   0 00.0");
}

TEST_F(AlmanacWindow, NextDateMovesThreeDaysAndLeavesThePage)
{
    typeDate("30/12/1999");
    click(w->BMakePages);
    const QString page = w->MmPage->toPlainText();
    click(w->BNextDate);
    EXPECT_DOUBLE_EQ(w->EdDate->GetDate(), EncodeDate(2000, 1, 2));
    EXPECT_EQ(w->MmPage->toPlainText(), page);
    click(w->BMakePages);
    EXPECT_EQ(w->MmPage->toPlainText(), PageText(EncodeDate(2000, 1, 2), true));
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(AlmanacWindow, AnEmptyOrImpossibleDateBuildsNothing)
{
    typeDate("01/01/2000");
    click(w->BMakePages);
    const QString page = w->MmPage->toPlainText();
    for (const char *text : {"", "31/02/2000"}) {
        SCOPED_TRACE(text);
        prompts.asked.clear();
        typeDate(text);
        click(w->BMakePages);
        ASSERT_EQ(prompts.asked.size(), 1u);
        EXPECT_EQ(prompts.asked[0].text, "Invalid date");
        EXPECT_EQ(w->MmPage->toPlainText(), page);
        prompts.asked.clear();
        click(w->BNextDate); // no "three days after nothing" either
        ASSERT_EQ(prompts.asked.size(), 1u);
        EXPECT_EQ(prompts.asked[0].text, "Invalid date");
    }
}

TEST_F(AlmanacWindow, PrintingBeforeBuildingStartsNoJob)
{
    const QString pdf = toPdf("empty.pdf");
    w->Print1->trigger();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "Page is empty. Build a page first.");
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(w->PrintedLines().isEmpty());
}

TEST_F(AlmanacWindow, PrintsThePageIndentedWithTheFooter)
{
    typeDate("01/01/2000");
    click(w->BMakePages);
    const QStringList page = w->MmPage->toPlainText().split('\n');
    const QString pdf = dir.filePath("page.pdf");
    prompts.expectText(PromptKind::Print, pdf); // the print dialog answered with a PDF file
    w->Print1->trigger();
    ASSERT_EQ(prompts.asked.size(), 1u) << prompts.lastText().toStdString();
    EXPECT_EQ(prompts.asked[0].kind, PromptKind::Print);

    const QStringList &lines = w->PrintedLines();
    ASSERT_EQ(lines.size(), 2 + page.size() + 2);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "");
    for (int i = 0; i < page.size(); ++i)
        ASSERT_EQ(lines[2 + i], "     " + page[i]) << i;
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_EQ(lines.back(), "     Brisavant Light");

    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains("2000 JAN. 1, 2, 3 (SAT, SUN, MON)"));
    EXPECT_TRUE(text.contains("99 57.9"));
    EXPECT_TRUE(text.contains("Brisavant Light"));
    EXPECT_EQ(text.count('\f'), 1); // the page fits on one sheet at the starting font
}

TEST_F(AlmanacWindow, LargeFontsWarn)
{
    struct Case {
        double points;
        bool warns;
    } cases[] = {{7, false}, {8, true}, {6.75, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.points);
        prompts.asked.clear();
        QFont f("Courier New");
        f.setPointSizeF(c.points);
        prompts.expectFont(f);
        w->ChooseFont1->trigger();
        EXPECT_DOUBLE_EQ(w->PrintFont().pointSizeF(), c.points);
        const bool warned = prompts.asked.size() == 2 && prompts.asked[1].kind == PromptKind::Warning &&
                            prompts.asked[1].text ==
                                "Warning: Font size larger then 7 may result in a page\n"
                                "that will not fit in a single sheet of paper.";
        EXPECT_EQ(warned, c.warns);
        EXPECT_EQ(prompts.asked.size(), c.warns ? 2u : 1u);
    }
    prompts.expectCancel(PromptKind::Font); // a cancelled dialog keeps the font
    w->ChooseFont1->trigger();
    EXPECT_DOUBLE_EQ(w->PrintFont().pointSizeF(), 6.75);

}

TEST_F(AlmanacWindow, ACancelledPrintDialogPrintsNothing)
{
    typeDate("01/01/2000");
    click(w->BMakePages);
    const QString pdf = toPdf("cancelled.pdf");
    prompts.expectCancel(PromptKind::Print);
    w->Print1->trigger();
    EXPECT_TRUE(prompts.allAnswered());
    EXPECT_TRUE(prompts.unexpected.empty());
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(w->PrintedLines().isEmpty());
}

namespace {

// Answers the real print dialog as a user does: "Print to File (PDF)" chosen
// in the printer list, the file name typed (when given), "Print" pressed.
// A dialog that does not look as expected is cancelled, so nothing hangs.
bool ChoosePdf(QPrintDialog *dlg, const QString &file)
{
    auto *printers = dlg->findChild<QComboBox *>("printers");
    const int pdf = printers ? printers->findText("PDF", Qt::MatchContains) : -1;
    if (pdf < 0)
        return false;
    printers->setCurrentIndex(pdf);
    if (!file.isEmpty()) {
        auto *name = dlg->findChild<QLineEdit *>("filename");
        if (!name || !name->isEnabled())
            return false;
        name->clear();
        QTest::keyClicks(name, file);
    }
    auto *buttons = dlg->findChild<QDialogButtonBox *>();
    QPushButton *print = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
    if (!print)
        return false;
    QTest::mouseClick(print, Qt::LeftButton);
    return true;
}

// Watches for the next modal dialog and answers it when it is the print
// dialog (any other is cancelled); the result tells whether it was answered.
std::shared_ptr<bool> AnswerPrintDialogWithPdf(const QString &file)
{
    auto answered = std::make_shared<bool>(false);
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, file, answered] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        timer->stop();
        timer->deleteLater();
        auto *print = qobject_cast<QPrintDialog *>(dlg);
        *answered = print && ChoosePdf(print, file);
        if (!*answered)
            dlg->reject();
    });
    timer->start(20);
    return answered;
}

} // namespace

TEST_F(AlmanacWindow, PrinterSetupAndPrintPageUseThePrintDialogToAPdf)
{
    setPrompter(nullptr); // the program's own dialogs
    typeDate("01/01/2000");
    click(w->BMakePages);
    const QString pdf = dir.filePath("almanac.pdf");

    // "Printer setup..." chooses the PDF file ...
    auto seen = AnswerPrintDialogWithPdf(pdf);
    w->PrinterSetup->trigger();
    EXPECT_TRUE(*seen);
    EXPECT_FALSE(QFile::exists(pdf)); // setting up prints nothing
    // ... and "Print page" starts from it: the user only presses "Print".
    seen = AnswerPrintDialogWithPdf(QString());
    w->Print1->trigger();
    EXPECT_TRUE(*seen);
    setPrompter(&prompts);

    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains("2000 JAN. 1, 2, 3 (SAT, SUN, MON)"));
    EXPECT_TRUE(text.contains("99 57.9"));
    EXPECT_TRUE(text.contains("Brisavant Light"));
    EXPECT_TRUE(prompts.asked.empty()) << prompts.lastText().toStdString();
}
