// The sky chart: projection, drawing of bodies where their altitude and
// azimuth put them, selection, the hover label and printing.
#include "astro/Astros.h"
#include "astro/PACalc.h"
#include "base/DateTime.h"
#include "starfinder/AstroChart.h"
#include "starfinder/Constelations.h"
#include "widgets/QtColor.h"
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace bsv;

namespace {
TColor px(const QImage &img, QPoint p) { return FromQColor(QColor(img.pixel(p))); }

// The middle of a body's mark.
QPoint On(const TAstroStarFinder &a) { return QPoint((a.Left + a.Right) / 2, (a.Top + a.Bottom) / 2); }

// A 300 x 300 chart of the one body, shown, with the pointer on its mark.
void ShowAndHoverTheBody(TStarFinder &sky, const char *name, int icon, double ra, double dec)
{
    sky.resize(300, 300);
    sky.AddAstro(name, icon, ra, dec, 60, 45);
    sky.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sky));
    QTest::mouseMove(&sky, On(sky.Astros()[0]));
}
} // namespace

TEST(SkyChart, ProjectionEdgesAndInverse)
{
    TStarFinder sky;
    sky.resize(208, 208);
    sky.Relayout();
    const int cx = sky.CenterX(), cy = sky.CenterY(), R = sky.Radius();
    EXPECT_EQ(R, 100);
    EXPECT_EQ(sky.AltAzToXY(90, 123), QPoint(cx, cy));
    EXPECT_EQ(sky.AltAzToXY(0, 0), QPoint(cx, cy - R));
    EXPECT_EQ(sky.AltAzToXY(0, 90), QPoint(cx + R, cy));
    sky.SetOverhead(true);
    EXPECT_EQ(sky.AltAzToXY(0, 90), QPoint(cx - R, cy));
    double hc, zn;
    sky.XYToAltAz(cx - R / 2, cy, hc, zn);
    EXPECT_NEAR(hc, 45, 1e-9);
    EXPECT_NEAR(zn, 90, 1e-9); // mirrored: west on the screen's left is east overhead
    sky.SetOverhead(false);
    sky.XYToAltAz(cx, cy + R, hc, zn);
    EXPECT_NEAR(hc, 0, 1e-9);
    EXPECT_NEAR(zn, 180, 1e-9);
    sky.SetAntialias(true);
    EXPECT_EQ(sky.AltAzToXY(0, 90), QPoint(2 * (cx + R), 2 * cy));

    TStarFinder tiny;
    tiny.resize(8, 8);
    tiny.Relayout();
    EXPECT_EQ(tiny.Radius(), 1);
}

TEST(SkyChart, DownsampleAveragesBlocks)
{
    TExBitmap b;
    b.SetSize(5, 5);
    b.Fill(clBlack);
    b.Image().setPixel(0, 0, qRgb(255, 0, 0));
    b.Image().setPixel(1, 1, qRgb(255, 0, 0));
    b.Downsample();
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(QColor(b.Image().pixel(0, 0)), QColor(127, 0, 0)); // (255 + 255) >> 2
    EXPECT_EQ(QColor(b.Image().pixel(1, 1)), QColor(0, 0, 0));
}

TEST(SkyChart, BodiesAreDrawnWhereTheirPlaceIs)
{
    CreateAstros();
    const TDateTime ut = EncodeDate(2024, 1, 15) + EncodeTime(22, 0, 0);
    const double lat = 40.0, lon = 75.0; // 40 N, 75 W
    TStarFinder sky;
    sky.resize(400, 400);
    sky.SetGridAltitudes(false);
    sky.SetGridAzimuths(false);
    sky.SetDrawConstelations(false);
    const DateParts d = DecodeDate(ut);
    int drawn = 0;
    for (TEstrela *s : Estrelas) {
        double gha, dec;
        s->CalcGHADec(d.day, d.month, d.year, 22.0, gha, dec);
        double hc, lha, ic, zn;
        bool above;
        SightReductionNoRaise(dec, gha, lat, lon, 0, hc, lha, ic, above, zn);
        if (hc > 5) {
            sky.AddAstro(QString::fromStdString(s->Name), aiStar, s->RA, dec, hc, zn);
            ++drawn;
        }
    }
    ASSERT_GT(drawn, 10);
    const QImage img = sky.grab().toImage();
    for (const auto &a : sky.Astros()) {
        SCOPED_TRACE(a.Name.toStdString());
        const QPoint centre((a.Left + a.Right) / 2, (a.Top + a.Bottom) / 2);
        EXPECT_EQ(centre, sky.AltAzToXY(a.Hc, a.Zn));
        // The star icon's centre is white on the black sky.
        EXPECT_EQ(px(img, centre), clWhite);
    }
    // Plain sky elsewhere, the window colour outside the rim.
    EXPECT_EQ(px(img, QPoint(sky.CenterX() + 3, sky.CenterY() + sky.Radius() - 2)), clBlack);
    EXPECT_NE(px(img, QPoint(2, 2)), clBlack);
}

TEST(SkyChart, ConstellationSegmentsCrossTheRimAndBreaksLiftThePen)
{
    TStarFinder sky;
    sky.resize(300, 200);
    sky.SetGridAltitudes(false);
    sky.SetGridAzimuths(false);
    sky.AddConstelationPoint(10, 90);
    sky.AddConstelationPoint(-30, 90); // below the horizon: drawn whole, past the rim
    sky.PenUp();
    sky.AddConstelationPoint(10, 270);
    const QImage img = sky.grab().toImage();
    const QPoint outside = sky.AltAzToXY(-20, 90);
    EXPECT_EQ(px(img, outside), 0xC0C0C0);
    // Nothing joins the last point of one figure with the first of the next.
    EXPECT_EQ(px(img, QPoint(sky.CenterX(), sky.CenterY())), clBlack);
}

TEST(SkyChart, SelectionBlinksAndIgnoresCase)
{
    TStarFinder sky;
    sky.resize(200, 200);
    sky.AddAstro("Sirius", aiStar, 101, -16.7, 30, 180);
    sky.AddAstro("Vega", aiStar, 279, 38.8, 60, 45);
    sky.grab();
    QCoreApplication::processEvents();
    const QImage before = sky.image().copy();
    sky.SelectAstro("sirius");
    EXPECT_EQ(sky.GetSelectedName(), "Sirius");
    EXPECT_TRUE(sky.Timer().isActive());
    EXPECT_NE(sky.image(), before);
    sky.BlinkTimer(); // ring off again
    EXPECT_EQ(sky.image(), before);
    sky.BlinkTimer();
    sky.SelectAstro("Sirius"); // same name: nothing restarts
    EXPECT_TRUE(sky.BlinkPhase());
    sky.SelectAstro("");
    EXPECT_EQ(sky.GetSelectedName(), "");
    EXPECT_FALSE(sky.Timer().isActive());
    EXPECT_EQ(sky.image(), before);
}

TEST(SkyChart, HoverLabelFollowsThePointer)
{
    TStarFinder sky;
    ShowAndHoverTheBody(sky, "Vega", aiStar, 279.23, 38.78);
    const auto &v = sky.Astros()[0];
    const QPoint on = On(v);
    TStringListHint *h = sky.HintAstro();
    ASSERT_TRUE(h->Visible());
    ASSERT_EQ(h->Text().size(), 3);
    EXPECT_EQ(h->Text()[0], "Vega");
    EXPECT_EQ(h->Text()[1], "Az=45.00°  Hc:60°00.0' ");
    EXPECT_EQ(h->Text()[2], "RA=18:36:55    Dec=38°46.8'N");
    EXPECT_EQ(sky.Hovered(), &v);
    // Within the same box nothing is rebuilt.
    h->SetLeft(5);
    QTest::mouseMove(&sky, on + QPoint(1, 0));
    EXPECT_EQ(h->Left(), 5);
    // On the sky: altitude and azimuth of the point.
    QTest::mouseMove(&sky, QPoint(sky.CenterX(), sky.CenterY() - sky.Radius() / 2));
    ASSERT_EQ(h->Text().size(), 1);
    EXPECT_EQ(h->Text()[0], "Hc=45° Az=  0°");
    // Outside the rim the label goes.
    QTest::mouseMove(&sky, QPoint(2, 2));
    EXPECT_FALSE(h->Visible());
}

// Right ascension wraps at 24 h: 359.999 degrees is 23:59:59.76, which to the
// second is 0:00:00, not 24:00:00.
TEST(SkyChart, HoverLabelRightAscensionWrapsAtMidnight)
{
    TStarFinder sky;
    ShowAndHoverTheBody(sky, "Sun", aiSun, 359.999, 0.0);
    TStringListHint *h = sky.HintAstro();
    ASSERT_TRUE(h->Visible());
    ASSERT_EQ(h->Text().size(), 3);
    EXPECT_TRUE(h->Text()[2].startsWith("RA= 0:00:00    Dec=")) << h->Text()[2].toStdString();
}

TEST(SkyChart, PrintsBlackOnWhiteAndKeepsTheScreenLook)
{
    TStarFinder sky;
    sky.resize(200, 200);
    sky.SetAntialias(true);
    sky.AddAstro("Vega", aiStar, 279, 38.8, 60, 45);
    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.filePath("sky.pdf");
    printer.setOutputFileName(pdf);
    sky.PrintChart(printer, "Lisbon 2024-01-15");
    EXPECT_TRUE(sky.Antialias());
    EXPECT_EQ(sky.BackColor(), clBlack);
    EXPECT_EQ(sky.GridColor, 0xFFFF00);
    EXPECT_EQ(sky.Radius(), 96);
    QProcess p;
    p.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(10000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Brisavant Light Star Finder"));
    EXPECT_TRUE(text.contains("Lisbon 2024-01-15"));

    // A caption longer than the footer still ends on the page.
    const QString caption = "Lat: 38 42.0 N  Lon: 9 09.0 W  GMT: 15/01/2024 22:00:00  Zone: 0";
    const QString pdf2 = dir.filePath("sky2.pdf");
    printer.setOutputFileName(pdf2);
    sky.PrintChart(printer, caption);
    QProcess p2;
    p2.start("pdftotext", {pdf2, "-"});
    ASSERT_TRUE(p2.waitForFinished(10000));
    EXPECT_TRUE(QString::fromUtf8(p2.readAllStandardOutput()).simplified().contains(caption.simplified()));
}

TEST(SkyChart, BitmapCopyHoldsTheWholeSkyWithAntialias)
{
    TStarFinder sky;
    sky.resize(200, 160);
    sky.SetAntialias(true);
    QImage img;
    sky.DrawToBitmap(img);
    EXPECT_EQ(img.size(), QSize(200, 160));
    // The bottom of the rim is on the bitmap, not cut off at a quarter.
    const QPoint south(sky.CenterX() + 10, sky.CenterY() + sky.Radius() - 3);
    EXPECT_EQ(px(img, south), clBlack);
}
