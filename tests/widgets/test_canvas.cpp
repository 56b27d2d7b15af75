// The drawing model's pixel rules, checked on real images.
#include "widgets/Canvas.h"
#include "widgets/ImageView.h"
#include "widgets/QtColor.h"
#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace bsv;

namespace {
// A solid RGB32 image, white and 40 x 40 by default.
QImage blank(int w = 40, int h = 40, TColor c = clWhite)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(ToQColor(c));
    return img;
}
// Converts a pixel back to a TColor so it can be compared with the colour constants.
TColor at(const QImage &img, int x, int y) { return FromQColor(QColor(img.pixel(x, y))); }
int countColor(const QImage &img, TColor c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += at(img, x, y) == c;
    return n;
}
} // namespace

TEST(Canvas, LineLeavesOutItsEndPixel)
{
    QImage img = blank();
    {
        Canvas c(&img);
        c.penColor = clRed;
        c.Line(5, 5, 10, 5);   // horizontal: 5..9
        c.Line(20, 5, 20, 10); // vertical: 5..9
        c.Line(0, 20, 6, 26);  // diagonal: (0,20)..(5,25)
    }
    EXPECT_EQ(at(img, 9, 5), clRed);
    EXPECT_EQ(at(img, 10, 5), clWhite);
    EXPECT_EQ(at(img, 20, 9), clRed);
    EXPECT_EQ(at(img, 20, 10), clWhite);
    EXPECT_EQ(at(img, 5, 25), clRed);
    EXPECT_EQ(at(img, 6, 26), clWhite);
    // 5 horizontal + 5 vertical + 6 diagonal pixels: each line covers its start pixel and stops
    // one short of its end.
    EXPECT_EQ(countColor(img, clRed), 5 + 5 + 6);
}

TEST(Canvas, XorTwiceRestoresTheImage)
{
    QImage img = blank(60, 60, clNavy);
    {
        Canvas c(&img);
        // An olive square gives the XOR pass something other than the navy background to invert.
        c.brushColor = clOlive;
        c.Rectangle(10, 10, 30, 30);
    }
    // A snapshot to compare with after two identical XOR passes.
    const QImage before = img.copy();
    for (int pass = 0; pass < 2; ++pass) {
        Canvas c(&img);
        c.penMode = PenMode::Xor;
        c.penColor = clWhite;
        // A rubber band: joined segments must not erase their shared pixel.
        c.MoveTo(2, 3);
        // Each LineTo starts at the end of the previous segment, and that end pixel was left out
        // of the previous segment, so every corner is drawn once per pass and two passes cancel.
        c.LineTo(40, 17);
        c.LineTo(40, 50);
        c.LineTo(5, 50);
        c.LineTo(2, 3);
        if (pass == 0) {
            // After one pass the image differs, so the restore checked below is not trivial.
            EXPECT_NE(img, before);
        }
    }
    EXPECT_EQ(img, before);
    // Not mode twice restores as well.
    for (int pass = 0; pass < 2; ++pass) {
        Canvas c(&img);
        c.penMode = PenMode::Not;
        // No pen colour is set, so the two passes must cancel on whatever colours lie under the
        // diagonal.
        c.Line(0, 0, 59, 59);
    }
    EXPECT_EQ(img, before);
}

TEST(Canvas, RectangleAndCircleCoverTheirBox)
{
    QImage img = blank();
    {
        Canvas c(&img);
        c.penColor = clBlack;
        c.brushColor = clRed;
        c.Rectangle(0, 0, 10, 6); // outline on 0..9 x 0..5, fill inside
        // With a clear pen the circle is drawn by the brush alone.
        c.penStyle = PenStyle::Clear;
        c.brushColor = clBlue;
        c.Circle(25, 25, 3); // 7 pixels across: 22..28
    }
    EXPECT_EQ(at(img, 9, 5), clBlack);
    EXPECT_EQ(at(img, 10, 5), clWhite);
    EXPECT_EQ(at(img, 9, 6), clWhite);
    EXPECT_EQ(at(img, 5, 3), clRed);
    // Blue at 22 and 28 but white at 21 and 29: radius 3 around 25 covers the centre plus or minus
    // 3.
    EXPECT_EQ(at(img, 22, 25), clBlue);
    EXPECT_EQ(at(img, 28, 25), clBlue);
    EXPECT_EQ(at(img, 29, 25), clWhite);
    EXPECT_EQ(at(img, 21, 25), clWhite);
}

TEST(Canvas, TextOutPlacesTheTopLeftCorner)
{
    QImage img = blank(200, 60);
    int h;
    {
        Canvas c(&img);
        c.brushStyle = BrushStyle::Clear;
        c.fontColor = clBlack;
        // (10, 20) is the top-left corner of the text box, so no ink may appear above y 20, and
        // all of it must lie within TextHeight below that.
        c.TextOut(10, 20, "Hg");
        h = c.TextHeight("Hg");
    }
    int top = -1, bottom = -1;
    // Finds the first and last rows that hold any non-white pixel.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (at(img, x, y) != clWhite) {
                if (top < 0) top = y;
                bottom = y;
            }
    ASSERT_GE(top, 0);
    EXPECT_GE(top, 20);
    EXPECT_LT(bottom, 20 + h);
}

TEST(Canvas, TransparentKeyColourIsLeftOut)
{
    QImage sym = blank(4, 4, clOlive);
    sym.setPixel(1, 1, qRgb(255, 0, 0));
    // Pixels of the key colour olive become transparent.
    QImage t = MakeTransparent(sym, clOlive);
    QImage img = blank(10, 10, clNavy);
    {
        Canvas c(&img);
        // Only the red pixel (1,1) reaches the canvas, at (3,3); the keyed pixels leave the navy
        // in place.
        c.DrawTransparent(2, 2, t);
    }
    EXPECT_EQ(at(img, 3, 3), clRed);
    EXPECT_EQ(at(img, 2, 2), clNavy);
    // The mask has the same size as the source image.
    QImage mask = MakeKeyMask(sym, clOlive);
    EXPECT_EQ(mask.size(), sym.size());
}

TEST(Canvas, ClipSegmentInDouble)
{
    // A far end (as from a line of position) is clipped before any integer conversion.
    double x1 = 50, y1 = 50, x2 = 1e9, y2 = 50 + 1e9;
    // The segment is clipped in place: the near end stays, and the far end moves along the
    // 45-degree line onto the corner (100,100).
    ASSERT_TRUE(ClipSegment(x1, y1, x2, y2, 0, 0, 100, 100));
    EXPECT_DOUBLE_EQ(x1, 50);
    EXPECT_NEAR(x2, 100, 1e-4);
    EXPECT_NEAR(y2, 100, 1e-4);
    double a = -10, b = -10, c = -5, d = -20;
    // Both ends lie left of x 0, so nothing remains and false is returned.
    EXPECT_FALSE(ClipSegment(a, b, c, d, 0, 0, 100, 100));
    // Ends so far away that the arithmetic loses the small result's
    // precision still give a segment inside the rectangle.
    double f1 = -1e30, f2 = 50, f3 = 1e30, f4 = 60;
    ASSERT_TRUE(ClipSegment(f1, f2, f3, f4, 0, 0, 100, 100));
    for (double v : {f1, f2, f3, f4}) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 100);
    }
    // A NaN end makes the segment unusable, so it is rejected.
    double n1 = 0, n2 = 0, n3 = std::nan(""), n4 = 0;
    EXPECT_FALSE(ClipSegment(n1, n2, n3, n4, 0, 0, 100, 100));
}

TEST(Canvas, XorIsNeverDrawnOnPaper)
{
    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("out.pdf"));
    // A Canvas on a printer paints into a PDF file in the temporary directory.
    Canvas c(&printer);
    ASSERT_TRUE(c.isActive());
    EXPECT_TRUE(c.isPrinter());
    c.penMode = PenMode::Xor;
    c.Line(0, 0, 100, 100); // must simply do nothing
    c.penMode = PenMode::Copy;
    // Copy mode still draws after the XOR call.
    c.Line(0, 0, 100, 100);
}

namespace {
// Counts Redraw calls to show when ImageView rebuilds its image; each redraw fills the image aqua.
class CountingView : public ImageView {
public:
    int redraws = 0;
protected:
    void Redraw(Canvas &c) override
    {
        ++redraws;
        c.brushColor = clAqua;
        c.FillRect(QRect(0, 0, width(), height()));
    }
};
} // namespace

TEST(ImageView, PaintsFromItsPersistentImage)
{
    CountingView v;
    v.resize(50, 30);
    QImage shot = v.grab().toImage();
    // The first grab needs the image, so Redraw runs once.
    EXPECT_EQ(v.redraws, 1);
    EXPECT_EQ(FromQColor(QColor(shot.pixel(10, 10))), clAqua);
    v.grab();
    EXPECT_EQ(v.redraws, 1); // a repaint only copies
    // Invalidate marks the image stale, so the next paint redraws it.
    v.Invalidate();
    v.grab();
    EXPECT_EQ(v.redraws, 2);
    // Resizing rebuilds the image at the new width and redraws it without waiting for a paint.
    v.resize(60, 30);
    EXPECT_EQ(v.image().width(), 60);
    EXPECT_EQ(v.redraws, 3);
}

TEST(QtColor, SystemColoursFollowThePalette)
{
    QPalette pal = QApplication::palette();
    // System colour constants follow the current palette roles: button face maps to Button and
    // window to Base.
    EXPECT_EQ(ToQColor(clBtnFace), pal.color(QPalette::Button));
    EXPECT_EQ(ToQColor(clWindow), pal.color(QPalette::Base));
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(FromQColor(QColor(0, 0, 128)), clNavy);
}
