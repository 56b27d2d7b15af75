// The LOP dialog: opened on a saved LOP from the window's grid, its
// controls, OK and Cancel, and the transport for a running fix.
#include "support_window.h"

#include "astro/Trigonom.h"

#include <QLineEdit>

#include <cmath>

using namespace bsv;
using namespace bsv::test;

namespace {

TRetaDeAltura Lop()
{
    TRetaDeAltura r;
    r.Calculated = true;
    r.Astro = "Vega";
    r.GMTDay = 2;
    r.GMTMonth = 3;
    r.GMTYear = 2001;
    r.GMTHours = 4.5;
    r.LocalDateTime = EncodeDate(2001, 3, 2) + 0.1875;
    r.TimeZone = 3;
    r.WatchError = -12;
    r.IndexError = 1.5;
    r.Dip = -2.25;
    r.InstrumentAltitude = 35.25;
    r.APLat = 60;
    r.APLon = 10;
    r.Intercept = 4.26;
    r.Zn = 123.6;
    r.Comments = "first";
    return r;
}

void Type(QLineEdit *e, const QString &text)
{
    CelestialWindow::ShowPagesOf(e);
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
}

} // namespace

class LopDialog : public CelestialWindow {
public:
    // Opens LOP `row` (1 unless given) with a double click on its grid row;
    // `work` runs while the dialog is up and must close it.
    bool Edit(const std::function<void(TDlgEditLOP &)> &work, int row = 1)
    {
        bool ran = false;
        TDlgEditLOP::SetRunner([&](TDlgEditLOP &d) {
            ran = true;
            d.show();
            work(d);
            EXPECT_FALSE(d.isVisible()) << "the dialog stayed open";
            return d.result();
        });
        QTableWidgetItem *it = w->GridRetasPosicao->item(row, 0);
        QTest::mouseDClick(w->GridRetasPosicao->viewport(), Qt::LeftButton, {},
                           w->GridRetasPosicao->visualItemRect(it).center());
        EXPECT_TRUE(ran);
        return ran;
    }
    // Types a distance and a direction on the transport page, presses "Do
    // transport" and answers Yes; returns the error it raised, or "".
    QString Transport(TDlgEditLOP &d, const char *dist, const char *dir)
    {
        Type(d.EdTransDist, QString::fromLatin1(dist));
        Type(d.EdTransDir, QString::fromLatin1(dir));
        prompts.expect(PromptKind::Question, Answer::Yes);
        Mark();
        Click(d.BTransportaReta);
        return ErrorSinceMark();
    }
    void SetUp() override
    {
        CelestialWindow::SetUp();
        Open();
        w->Lops[0] = Lop();
        w->LopCount = 1;
        ShowPage(TFormBsv32::PageFix);
        SelectGridRow(1);
    }
};

TEST_F(LopDialog, ShowsTheRecord)
{
    Edit([&](TDlgEditLOP &d) {
        EXPECT_EQ(d.windowTitle(), "Line of Position");
        EXPECT_EQ(d.PageControl->currentIndex(), 0);
        EXPECT_EQ(d.PageControl->tabText(2), "LOP Transport");
        EXPECT_EQ(d.EdNomeAstro->text(), "Vega");
        EXPECT_EQ(d.LGMTTime->text().toStdString(), HoursToHMS(4.5));
        EXPECT_EQ(d.LGMTDate->text(), "02/03/2001");
        EXPECT_EQ(d.LLocal->text(), "02/03/2001 04:30:00");
        EXPECT_EQ(d.LTimeZone->text(), " 3.0");
        EXPECT_EQ(d.LIndexError->text(), " 1.5'");
        EXPECT_EQ(d.LDip->text(), "-2.2'"); // -2.25 at one decimal: the tie goes to even
        EXPECT_EQ(d.LWatchError->text(), "-12 secs");
        EXPECT_EQ(d.LHi->text().toStdString(), AngleToStrDM1(35.25, " -"));
        EXPECT_EQ(d.LLat->text().toStdString(), AngleToStrDM1(60, "NS"));
        EXPECT_EQ(d.EdAz->text(), "124");
        EXPECT_EQ(d.EdDelta->text(), " 4.3");
        EXPECT_EQ(d.EdTransDist->text(), "0.0");
        EXPECT_EQ(d.EdTransDir->text(), "000");
        EXPECT_EQ(d.MmComments->toPlainText(), "first");
        Click(d.BCancel);
    });
    EXPECT_EQ(w->Lops[0].Comments, "first");
}

TEST_F(LopDialog, OkKeepsUnchangedValuesAndTakesEditedOnes)
{
    // OK alone must not round the azimuth to the shown 124 or the intercept to 4.3.
    Edit([&](TDlgEditLOP &d) { Click(d.BOK); });
    EXPECT_DOUBLE_EQ(w->Lops[0].Zn, 123.6);
    EXPECT_DOUBLE_EQ(w->Lops[0].Intercept, 4.26);

    Edit([&](TDlgEditLOP &d) {
        d.PageControl->setCurrentIndex(1);
        Type(d.EdAz, "130.5");
        Type(d.EdDelta, "-2.5");
        d.PageControl->setCurrentIndex(0);
        Type(d.EdNomeAstro, "A very long body name indeed");
        d.MmComments->setPlainText(QString(300, QLatin1Char('x')));
        Click(d.BOK);
    });
    EXPECT_DOUBLE_EQ(w->Lops[0].Zn, 130.5);
    EXPECT_DOUBLE_EQ(w->Lops[0].Intercept, -2.5);
    EXPECT_EQ(w->Lops[0].Astro, "A very long bod");
    EXPECT_EQ(w->Lops[0].Comments.size(), 255u);
    EXPECT_EQ(w->GridRetasPosicao->Cell(4, 1), "A very long bod");
}

TEST_F(LopDialog, UnreadableValuesKeepTheDialogOpenEvenOnCancel)
{
    Edit([&](TDlgEditLOP &d) {
        Type(d.EdAz, "abc");
        Mark();
        Click(d.BCancel);
        EXPECT_EQ(ErrorSinceMark(), "Invalid Azimuth");
        EXPECT_TRUE(d.isVisible());
        Type(d.EdAz, "200");
        Type(d.EdDelta, "1,5");
        Mark();
        Click(d.BOK);
        EXPECT_EQ(ErrorSinceMark(), "Invalid Delta");
        EXPECT_TRUE(d.isVisible());
        Type(d.EdDelta, "1.5");
        Click(d.BCancel);
    });
    EXPECT_DOUBLE_EQ(w->Lops[0].Zn, 123.6); // Cancel: untouched
}

TEST_F(LopDialog, TransportMovesTheAssumedPositionAndLogsIt)
{
    Edit([&](TDlgEditLOP &d) {
        d.PageControl->setCurrentIndex(2);
        Type(d.EdTransDist, "60");
        Type(d.EdTransDir, "90");
        prompts.expect(PromptKind::Question, Answer::Yes);
        Click(d.BTransportaReta);
        EXPECT_EQ(prompts.asked[prompts.asked.size() - 2].text, QString::fromUtf8("Transport LOP 60 NM in direction 90\xC2\xB0 ?"));
        EXPECT_EQ(prompts.lastText(), "LOP transported 60.0 NM in direction 90.0 T");
        Type(d.EdTransDir, "0");
        prompts.expect(PromptKind::Question, Answer::Yes);
        Click(d.BTransportaReta);
        // Answering No changes nothing.
        prompts.expect(PromptKind::Question, Answer::No);
        Click(d.BTransportaReta);
        EXPECT_EQ(d.LLat->text().toStdString(), AngleToStrDM1(61, "NS"));
        Click(d.BOK);
    });
    // 60 NM east at 60N is 2 degrees of longitude (west-positive: minus 2).
    EXPECT_NEAR(w->Lops[0].APLon, 8, 1e-12);
    EXPECT_NEAR(w->Lops[0].APLat, 61, 1e-12);
    EXPECT_DOUBLE_EQ(w->Lops[0].Intercept, 4.26);
    EXPECT_EQ(w->Lops[0].Comments, "first\nLOP transported 60.0 NM in direction 90.0 T\n"
                                   "LOP transported 60.0 NM in direction  0.0 T");
}

// The transport moves the AP along the rhumb line the vessel steered.
// By hand, for a course C and a distance d from latitude phi1: the latitude
// changes by d cos C / 60 degrees; the longitude by dpsi tan C, where dpsi =
// ln tan(45 + phi2 / 2) - ln tan(45 + phi1 / 2) (radians, shown in
// degrees); due east or west the rhumb line is the parallel and the change
// is d sec phi / 60.
//   70 N, 120 NM on 045: phi2 = 70 + 1.414214 = 71.414214; dpsi = 1.8101541
//     - 1.7354152 = 0.0747389 rad = 4.282226 deg = 4 16.934' E.
//   60 N, 60 NM on 045: phi2 = 60.707107; dpsi = 1.3419089 - 1.3169579 =
//     0.0249510 rad = 1.429584 deg = 1 25.775' E.
//   80 N, 60 NM on 045: phi2 = 80.707107; dpsi = 2.5099287 - 2.4362461 =
//     0.0736826 rad = 4.221702 deg = 4 13.302' E.
//   45 N, 120 NM on 045: phi2 = 46.414214; dpsi = 0.9167218 - 0.8813736 =
//     0.0353483 rad = 2.025306 deg = 2 01.518' E.
//   60 N 179 30' W, 120 NM on 315: phi2 = 61.414214; dpsi = 1.3674149 -
//     1.3169579 = 0.0504570 rad = 2.890971 deg west: 182.390971 W, which is
//     177.609029 E = 177 36.542' E.
//   70 N, 100 NM on 270: 100 / 60 / cos 70 = 4.873007 deg = 4 52.380' W,
//     from 10 W to 14.873007 W = 14 52.380' W.
//   89 59.99' S 10 W, 10800 NM on 273, and its mirror 89 59.99' N on 267
//     (the same formula in mpmath at 40 digits): phi2 = 80.579361210 S
//     or N; the longitude changes by 11965.468499366 deg west, which ends
//     at 95.468499366 W = 95 28.110' W.
// The old transport divided the departure by the cosine of the starting
// latitude: 2.82, 0.45, 1.45, 1.05 and 1.80 NM off in the first five; next
// to the South Pole the meridional part lost its digits: 95 27.5' W, 0.10 NM
// off, where the mirror case in the north was right.
TEST_F(LopDialog, TransportFollowsTheRhumbLine)
{
    struct Case {
        double lat, lon;
        const char *dist, *dir;
        double lat2, lon2;
        const char *latText, *lonText;
    } cases[] = {
        {70, 0, "120", "45", 71.414214, -4.282226, "71°24.9'N", " 4°16.9'E"},
        {60, 0, "60", "45", 60.707107, -1.429584, "60°42.4'N", " 1°25.8'E"},
        {80, 0, "60", "45", 80.707107, -4.221702, "80°42.4'N", " 4°13.3'E"},
        {45, 0, "120", "45", 46.414214, -2.025306, "46°24.9'N", " 2°01.5'E"},
        {60, 179.5, "120", "315", 61.414214, -177.609029, "61°24.9'N", "177°36.5'E"},
        {70, 10, "100", "270", 70, 14.873007, "70°00.0'N", "14°52.4'W"},
        {-(89 + 59.99 / 60), 10, "10800", "273", -80.579361210, 95.468499366, "80°34.8'S", "95°28.1'W"},
        {89 + 59.99 / 60, 10, "10800", "267", 80.579361210, 95.468499366, "80°34.8'N", "95°28.1'W"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lat << " " << c.lon << " " << c.dist << " NM on " << c.dir);
        w->Lops[0] = Lop();
        w->Lops[0].APLat = c.lat;
        w->Lops[0].APLon = c.lon;
        Edit([&](TDlgEditLOP &d) {
            d.PageControl->setCurrentIndex(2);
            Type(d.EdTransDist, QString::fromLatin1(c.dist));
            Type(d.EdTransDir, QString::fromLatin1(c.dir));
            prompts.expect(PromptKind::Question, Answer::Yes);
            Click(d.BTransportaReta);
            EXPECT_EQ(d.LLat->text(), QString::fromUtf8(c.latText));
            EXPECT_EQ(d.LLon->text(), QString::fromUtf8(c.lonText));
            Click(d.BOK);
        });
        // Within 0.001 NM of the hand computation either way.
        EXPECT_NEAR(w->Lops[0].APLat, c.lat2, 0.001 / 60);
        EXPECT_NEAR(w->Lops[0].APLon, c.lon2, 0.001 / 60 / std::cos(c.lat2 * M_PI / 180));
        EXPECT_DOUBLE_EQ(w->Lops[0].Intercept, 4.26);
        EXPECT_DOUBLE_EQ(w->Lops[0].Zn, 123.6);
    }
}

// Right up to a pole: the AP reaches it, its longitude stays, and only a
// further move is refused.
TEST_F(LopDialog, TransportToThePoleItself)
{
    Edit([&](TDlgEditLOP &d) {
        d.PageControl->setCurrentIndex(2);
        Type(d.EdTransDist, "1800"); // 30 degrees north of 60 N
        Type(d.EdTransDir, "0");
        prompts.expect(PromptKind::Question, Answer::Yes);
        Click(d.BTransportaReta);
        EXPECT_EQ(d.LLat->text(), QString::fromUtf8("90°00.0'N"));
        Click(d.BOK);
    });
    EXPECT_EQ(w->Lops[0].APLat, 90);
    EXPECT_EQ(w->Lops[0].APLon, 10);
}

TEST_F(LopDialog, TransportErrorsAndCancelDiscardingMoves)
{
    Edit([&](TDlgEditLOP &d) {
        struct Case {
            const char *dist, *dir, *error;
        } cases[] = {{"x", "90", "Invalid distance format"},
                     {"0", "90", "0.0 NM is not a valid distance"},
                     {"10", "east", "Invalid angle format"}};
        for (const Case &c : cases) {
            SCOPED_TRACE(c.error);
            EXPECT_EQ(Transport(d, c.dist, c.dir), c.error);
        }
        Transport(d, "30", "180");
        EXPECT_EQ(d.LLat->text().toStdString(), AngleToStrDM1(59.5, "NS"));
        Click(d.BCancel);
    });
    EXPECT_DOUBLE_EQ(w->Lops[0].APLat, 60);
    EXPECT_EQ(w->Lops[0].Comments, "first");

}

// From a pole the one direction there is moves the AP down its meridian,
// keeping the longitude: 60 NM is one degree of latitude, so 90 N (S) gives
// 89 00.0 N (S). Any other direction is refused with the reason, and a move
// past a pole too; the AP stays. Once moved off, it can come back.
TEST_F(LopDialog, TransportFromAPole)
{
    struct Case {
        double lat;
        const char *dist, *dir;
        const char *error;        // "" when the move is made
        const char *lat2, *lon2;  // as the dialog shows them then
    } cases[] = {
        {90, "60", "180", "", "89°00.0'N", "10°00.0'W"},
        {-90, "60", "000", "", "89°00.0'S", "10°00.0'W"},
        {90, "10800", "180", "", "90°00.0'S", "10°00.0'W"}, // pole to pole
        {90, "10", "000", "A LOP cannot be transported beyond a pole", "90°00.0'N", "10°00.0'W"},
        {-90, "60", "180", "A LOP cannot be transported beyond a pole", "90°00.0'S", "10°00.0'W"},
        {90, "60", "090", "From the North Pole a LOP can only be transported in direction 180", "90°00.0'N",
         "10°00.0'W"},
        {90, "60", "135", "From the North Pole a LOP can only be transported in direction 180", "90°00.0'N",
         "10°00.0'W"},
        {-90, "60", "045", "From the South Pole a LOP can only be transported in direction 000", "90°00.0'S",
         "10°00.0'W"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.dist) + " NM on " + c.dir + " from " + (c.lat > 0 ? "90 N" : "90 S"));
        w->Lops[0].APLat = c.lat;
        w->Lops[0].APLon = 10;
        w->Lops[0].Comments = "first";
        Edit([&](TDlgEditLOP &d) {
            EXPECT_EQ(Transport(d, c.dist, c.dir), c.error);
            EXPECT_EQ(d.LLat->text(), QString::fromUtf8(c.lat2));
            EXPECT_EQ(d.LLon->text(), QString::fromUtf8(c.lon2));
            Click(d.BOK);
        });
        EXPECT_EQ(w->Lops[0].APLon, 10);
        if (*c.error) {
            EXPECT_EQ(w->Lops[0].APLat, c.lat);
            EXPECT_EQ(w->Lops[0].Comments, "first");
        } else {
            EXPECT_EQ(w->Lops[0].APLat, c.lat > 0 ? 90 - std::atof(c.dist) / 60 : -90 + std::atof(c.dist) / 60);
        }
    }
    // Back up to the pole it left, then off it again.
    w->Lops[0].APLat = 89;
    Edit([&](TDlgEditLOP &d) {
        EXPECT_EQ(Transport(d, "60", "000"), "");
        EXPECT_EQ(d.LLat->text(), QString::fromUtf8("90°00.0'N"));
        EXPECT_EQ(Transport(d, "60", "180"), "");
        EXPECT_EQ(d.LLat->text(), QString::fromUtf8("89°00.0'N"));
        Click(d.BOK);
    });
    EXPECT_EQ(w->Lops[0].APLat, 89);
    EXPECT_EQ(w->Lops[0].APLon, 10);
}

// Along a parallel near a pole a huge distance overflowed the longitude: the
// AP became NaN, a record LOPS.LST cannot take back. It fails as an overflow
// and the AP stays.
TEST_F(LopDialog, TransportThatOverflowsTheLongitudeFails)
{
    w->Lops[0].APLat = 89.5; // 1e308 / 60 / cos 89.5 = 1.9e308, past the largest double
    Edit([&](TDlgEditLOP &d) {
        d.PageControl->setCurrentIndex(2);
        Type(d.EdTransDist, "1e308");
        Type(d.EdTransDir, "90");
        prompts.expect(PromptKind::Question, Answer::Yes);
        Mark();
        Click(d.BTransportaReta);
        EXPECT_EQ(ErrorSinceMark(), "Floating point overflow");
        EXPECT_EQ(d.LLon->text().toStdString(), AngleToStrDM1(10, "WE"));
        Click(d.BOK);
    });
    EXPECT_DOUBLE_EQ(w->Lops[0].APLon, 10);
    EXPECT_DOUBLE_EQ(w->Lops[0].APLat, 89.5);
    EXPECT_EQ(w->Lops[0].Comments, "first");
}

TEST_F(LopDialog, EditButtonOpensTheSelectedRowOnly)
{
    int runs = 0;
    TDlgEditLOP::SetRunner([&](TDlgEditLOP &) {
        ++runs;
        return int(QDialog::Rejected);
    });
    Click(w->BEditaLOP);
    EXPECT_EQ(runs, 1);
    w->GridRetasPosicao->setCurrentCell(0, 0); // the title row
    Click(w->BEditaLOP);
    EXPECT_EQ(runs, 1);
}

TEST_F(LopDialog, TransportAcross180AndNoFurtherThanAPole)
{
    w->Lops[0].APLon = 179.5;
    Edit([&](TDlgEditLOP &d) {
        d.PageControl->setCurrentIndex(2);
        // 2000 NM north of 60 N would be 93 20' N.
        Type(d.EdTransDist, "2000");
        Type(d.EdTransDir, "0");
        prompts.expect(PromptKind::Question, Answer::Yes);
        Mark();
        Click(d.BTransportaReta);
        EXPECT_EQ(ErrorSinceMark(), "A LOP cannot be transported beyond a pole");
        EXPECT_EQ(d.LLat->text().toStdString(), AngleToStrDM1(60, "NS"));
        // 60 NM west at 60 N is 2 degrees: from 179 30' W to 178 30' E.
        Type(d.EdTransDist, "60");
        Type(d.EdTransDir, "270");
        prompts.expect(PromptKind::Question, Answer::Yes);
        Click(d.BTransportaReta);
        EXPECT_EQ(d.LLon->text().toStdString(), AngleToStrDM1(-178.5, "WE"));
        // No intercept is longer than 90 degrees (5400 NM).
        d.PageControl->setCurrentIndex(1);
        Type(d.EdDelta, "5400.1");
        Mark();
        Click(d.BOK);
        EXPECT_EQ(ErrorSinceMark(), "Invalid Delta");
        Type(d.EdDelta, "-5400");
        Click(d.BOK);
    });
    EXPECT_NEAR(w->Lops[0].APLon, -178.5, 1e-12);
    EXPECT_NEAR(w->Lops[0].APLat, 60, 1e-12);
    EXPECT_DOUBLE_EQ(w->Lops[0].Intercept, -5400);
}

// A LOP the window calculated and the dialog then transported keeps its
// flag: its LHA, Hc, azimuth and intercept are still the calculation's. One
// whose azimuth the user typed is no longer the calculation's and is drawn
// dotted. Both are stored, and the next window loads them as they were.
TEST_F(LopDialog, TransportedAndRetypedLopsLoadAgain)
{
    w->LopCount = 0;
    SaveAriesLop(30, 60, 41);
    SaveAriesLop(30, 20, 9);
    ShowPage(TFormBsv32::PageFix);
    const TRetaDeAltura calculated = w->Lops[0];
    ASSERT_TRUE(calculated.Calculated);
    ASSERT_TRUE(Edit([&](TDlgEditLOP &d) {
        EXPECT_EQ(Transport(d, "72", "045"), QString());
        Click(d.BOK);
    }));
    ASSERT_TRUE(Edit(
        [&](TDlgEditLOP &d) {
            d.PageControl->setCurrentIndex(1);
            Type(d.EdAz, "240");
            Click(d.BOK);
        },
        2));
    const TRetaDeAltura transported = w->Lops[0], typed = w->Lops[1];
    EXPECT_TRUE(transported.Calculated);
    EXPECT_GT(transported.APLat, calculated.APLat);
    EXPECT_EQ(transported.Zn, calculated.Zn);
    EXPECT_FALSE(typed.Calculated);
    EXPECT_EQ(typed.Zn, 240);

    w.reset();
    Mark();
    Open();
    EXPECT_EQ(prompts.asked.size(), mark);
    ASSERT_EQ(w->LopCount, 2);
    const auto bytes = [](const TRetaDeAltura &r) { return EncodeRetaDeAltura(r); };
    EXPECT_EQ(bytes(w->Lops[0]), bytes(transported));
    EXPECT_EQ(bytes(w->Lops[1]), bytes(typed));
}
