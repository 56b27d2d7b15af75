// The fix the celestial window hands to the chart window is the one it
// shows: after a fix that fails, the labels, the fix plot and the chart
// window all show none. Worked through the program's own windows with
// real clicks, the LOP dialog's transport among them.
#include "support_program.h"
#include "../celestial/support_window.h"

#include "base/Color.h"
#include "chartwin/fchbsv32.h"

#include <QTableWidget>

using namespace bsv;
using test::CelestialWindow;
using test::Program;

namespace {

using Clicks = CelestialWindow;

QRgb Rgb(TColor c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A position mark: a disc of radius 4 filled in the grid colour (the LOPs
// that cross at a fix are drawn over it). At least 16 of the 49 pixels
// round the point in that colour; grid lines alone, two at most, give 13.
bool MarkAt(TLogCarta &chart, double lat, double lon)
{
    int x = 0, y = 0;
    chart.LatLonToXY(x, y, lon, lat);
    const QImage &img = chart.Image();
    if (!QRect(QPoint(0, 0), img.size()).adjusted(5, 5, -5, -5).contains(x, y))
        return false;
    const QRgb fill = Rgb(chart.GridColor()) & 0xFFFFFF;
    int filled = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            filled += (img.pixel(x + dx, y + dy) & 0xFFFFFF) == fill;
    return filled >= 16;
}

struct FixOnChart : testing::Test {
    ScriptedPrompter sp;
    Program program{sp};
    TFormBsv32 &cel = program.windows->Celestial();
    TFormCartaNav &chart = program.windows->Chart();

    void SetUp() override
    {
        // The index-error and time-zone warnings are recorded, never shown modally.
        SetShowMsgOnceRunner([](TFormShowMsgOnce &) { return int(QDialog::Accepted); });
        cel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&cel));
    }
    void TearDown() override
    {
        TDlgEditLOP::SetRunner(nullptr);
        SetShowMsgOnceRunner(nullptr);
    }

    QString ErrorAfter(QWidget *button)
    {
        const std::size_t mark = sp.asked.size();
        Clicks::Click(button);
        for (std::size_t i = mark; i < sp.asked.size(); ++i)
            if (sp.asked[i].kind == PromptKind::Error)
                return sp.asked[i].text;
        return QString();
    }
    // A LOP of Aries at 2000-01-01 0h from (lat, lon), computed and saved.
    void SaveLop(double lat, double lon, double hs)
    {
        cel.EdTimeZone->SetValue(0);
        cel.EdGMTDate->SetDate(EncodeDate(2000, 1, 1));
        cel.EdGMTTime->SetValue(0);
        cel.EdLatitude->SetPosition(lat);
        cel.EdLongitude->SetPosition(lon);
        cel.EdAltitude->SetPosition(hs);
        cel.LBStars->setCurrentText("Aries *");
        ASSERT_EQ(ErrorAfter(cel.BCalcLOP), QString());
        ASSERT_EQ(ErrorAfter(cel.BSalvaReta), QString());
    }
    // Opens saved LOP `row` with a double click on the grid, lets `work`
    // fill the dialog, then presses OK.
    void EditLop(int row, const std::function<void(TDlgEditLOP &)> &work)
    {
        Clicks::ShowPagesOf(cel.GridRetasPosicao);
        bool ran = false;
        TDlgEditLOP::SetRunner([&](TDlgEditLOP &d) {
            ran = true;
            d.show();
            work(d);
            Clicks::Click(d.BOK);
            return d.result();
        });
        QTableWidgetItem *it = cel.GridRetasPosicao->item(row, 0);
        ASSERT_NE(it, nullptr);
        QTest::mouseDClick(cel.GridRetasPosicao->viewport(), Qt::LeftButton, {},
                           cel.GridRetasPosicao->visualItemRect(it).center());
        ASSERT_TRUE(ran);
    }
    static void TypeInto(QLineEdit *e, const QString &text)
    {
        Clicks::ShowPagesOf(e);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
};

} // namespace

// Two LOPs give a fix, which "Chart" hands over; then the fix fails, with
// a third LOP transported to the North Pole or with the two LOPs made
// parallel. Before, the labels emptied but the earlier fix stood: the plot
// kept its mark and "Chart" drew it as the astronomical position, after a
// bare "Division by zero" for the LOP on the pole.
TEST_F(FixOnChart, AFixThatFailsLeavesNoFixToHandOn)
{
    const struct {
        const char *name;
        std::function<void(FixOnChart &)> spoil;
        const char *error;
    } cases[] = {
        {"a LOP on the pole",
         [](FixOnChart &t) {
             t.SaveLop(30, 40, 20);
             t.EditLop(3, [&](TDlgEditLOP &d) {
                 TypeInto(d.EdTransDist, "3600"); // 30 N to 90 N
                 TypeInto(d.EdTransDir, "000");
                 t.sp.expect(PromptKind::Question, Answer::Yes);
                 Clicks::Click(d.BTransportaReta);
                 EXPECT_EQ(d.LLat->text(), QString::fromUtf8("90°00.0'N"));
             });
         },
         "LOP 3: its assumed position is on a pole; transport it off the pole to use it"},
        {"parallel LOPs",
         [](FixOnChart &t) {
             const QString az = QString::number(t.cel.Lops[0].Zn, 'f', 6);
             t.EditLop(2, [&](TDlgEditLOP &d) { TypeInto(d.EdAz, az); });
         },
         "No crossing Found"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cel.LopCount = 0;
        SaveLop(30, 60, 41);
        SaveLop(30, 20, 9);
        ASSERT_EQ(ErrorAfter(cel.BCalcPosAstronomica), QString());
        ASSERT_FALSE(cel.LAstroLat->text().isEmpty());
        const double fixLat = cel.Fix.Lat, fixLon = cel.Fix.Lon;
        EXPECT_TRUE(MarkAt(*cel.FixPlot, fixLat, fixLon));
        ASSERT_EQ(ErrorAfter(cel.BAbreCarta), QString());
        ASSERT_TRUE(chart.isVisible());
        EXPECT_TRUE(MarkAt(*chart.Carta, fixLat, fixLon)) << "the chart shows the fix";

        c.spoil(*this);
        EXPECT_EQ(ErrorAfter(cel.BCalcPosAstronomica), QString::fromLatin1(c.error));
        EXPECT_EQ(cel.LAstroLat->text(), QString());
        EXPECT_EQ(cel.LAstroLon->text(), QString());
        EXPECT_FALSE(MarkAt(*cel.FixPlot, fixLat, fixLon)) << "the plot still marks the earlier fix";
        ASSERT_EQ(ErrorAfter(cel.BAbreCarta), QString());
        // No fix: the chart is centred on the assumed position, and marks
        // nothing where the earlier fix was.
        EXPECT_NEAR(chart.ViewCenterLat, cel.ApLat, 1e-9);
        EXPECT_NEAR(chart.ViewCenterLon, cel.ApLon, 1e-9);
        chart.Carta->SetView(fixLon, fixLat, 1.665);
        EXPECT_FALSE(MarkAt(*chart.Carta, fixLat, fixLon)) << "the chart still shows the earlier fix";
    }
}
