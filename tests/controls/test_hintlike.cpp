// Floating labels draw over a host image and give back exactly the pixels
// they covered when they move or disappear.
#include "controls/hintlike.h"
#include "widgets/QtColor.h"
#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

using namespace bsv;

namespace {
// A host image no label could reproduce by accident.
QImage pattern(int w = 200, int h = 120)
{
    // Each channel is masked to 0..255 and wraps around; at x 40 the red value is 280 & 255 = 24.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, (x * y) & 255));
    return img;
}

QFontMetrics metrics(const QFont &f)
{
    QFont n = f;
    // Expected sizes are measured with antialiasing off on an image device, matching the QImage
    // canvases these tests draw on.
    n.setStyleStrategy(QFont::NoAntialias);
    // One 1×1 probe image, built once, serves every call.
    static QImage probe(1, 1, QImage::Format_RGB32);
    return QFontMetrics(n, &probe);
}
} // namespace

// Without a canvas, setters and Repaint only store state; the stored visibility and position can
// still be read back.
TEST(HintLike, WithoutCanvasEveryPropertyIsAcceptedAndNothingDrawn)
{
    THintLike h;
    h.SetCaption("Lat 12");
    h.SetVisible(true);
    h.MoveTo(50, 50);
    h.SetBackColor(clYellow);
    h.SetShadow(true);
    h.Repaint();
    EXPECT_TRUE(h.Visible());
    EXPECT_EQ(h.Left(), 50);
}

TEST(HintLike, SizeFollowsTextAndShadow)
{
    QImage host = pattern();
    THintLike h;
    h.SetCanvas(&host);
    h.SetCaption("abc");
    h.SetVisible(true);
    QFontMetrics fm = metrics(h.Font());
    // The box is the text advance plus 6 wide and the font height plus 4 tall; for an advance of
    // 20 that gives 26 wide.
    EXPECT_EQ(h.Width(), fm.horizontalAdvance("abc") + 6);
    EXPECT_EQ(h.Height(), fm.height() + 4);
    const int w = h.Width(), ht = h.Height();
    h.SetShadow(true);
    // A shadow adds 4 to both width and height.
    EXPECT_EQ(h.Width(), w + 4);
    EXPECT_EQ(h.Height(), ht + 4);

    TStringListHint list;
    list.SetCanvas(&host);
    list.SetVisible(true);
    EXPECT_EQ(list.Width(), 0);
    // An empty list hint is 0 wide and 3 tall; each line adds one font height, so two lines give 2
    // × height + 3.
    EXPECT_EQ(list.Height(), 3);
    list.AddLine("Sirius");
    list.AddLine("Mag -1.5");
    EXPECT_EQ(list.Height(), 2 * fm.height() + 3);
}

TEST(HintLike, HidingAndMovingRestoreTheHostExactly)
{
    // All four combinations of transparency and shadow must leave the host untouched outside the
    // label.
    for (bool transparent : {false, true}) {
        for (bool shadow : {false, true}) {
            SCOPED_TRACE(testing::Message() << "transparent " << transparent << " shadow " << shadow);
            const QImage original = pattern();
            QImage host = original;
            THintLike h;
            h.SetCanvas(&host);
            h.SetTransparent(transparent);
            h.SetShadow(shadow);
            h.SetBackColor(transparent ? clSilver : clYellow);
            h.SetCaption("045.3° 12.4 NM");
            h.MoveTo(20, 30);
            h.SetVisible(true);
            EXPECT_NE(host, original);
            // Move a few pixels, then far; then change the text; then hide.
            h.MoveTo(23, 28);
            // After the small move, the old box and the new box overlap; every pixel outside the
            // new Bounds must already be back to its original value.
            for (int y = 0; y < host.height(); ++y) {
                for (int x = 0; x < host.width(); ++x) {
                    if (!h.Bounds().contains(x, y)) {
                        ASSERT_EQ(host.pixel(x, y), original.pixel(x, y)) << x << "," << y;
                    }
                }
            }
            h.MoveTo(120, 80);
            h.SetCaption("090.0° 1.0 NM");
            h.SetVisible(false);
            // After a far move, a caption change and hiding, the whole host must equal the
            // original again.
            EXPECT_EQ(host, original);
        }
    }
}

TEST(HintLike, OpaqueAndTransparentLooks)
{
    QImage host(100, 60, QImage::Format_RGB32);
    host.fill(ToQColor(clNavy));
    THintLike h;
    h.SetCanvas(&host);
    h.SetCaption("M");
    h.SetBackColor(clYellow);
    h.SetForeColor(clRed);
    h.MoveTo(10, 10);
    h.SetVisible(true);
    // Opaque: frame in the fore colour, inside the back colour.
    EXPECT_EQ(FromQColor(QColor(host.pixel(10, 10))), clRed);
    EXPECT_EQ(FromQColor(QColor(host.pixel(11, 11))), clYellow);
    // Transparent, white back colour, no frame: the host shows through the box.
    h.SetTransparent(true);
    h.SetBackColor(clWhite);
    h.SetFrame(false);
    // Transparent with no frame: both the corner and the pixel inside it keep the host's navy.
    EXPECT_EQ(FromQColor(QColor(host.pixel(10, 10))), clNavy);
    EXPECT_EQ(FromQColor(QColor(host.pixel(11, 11))), clNavy);
    bool textShown = false;
    // Scans the label's box for any non-navy pixel to show the caption is still drawn.
    for (int y = h.Top(); y < h.Top() + h.Height(); ++y)
        for (int x = h.Left(); x < h.Left() + h.Width(); ++x)
            textShown |= FromQColor(QColor(host.pixel(x, y))) != clNavy;
    EXPECT_TRUE(textShown);
}

TEST(HintLike, RepaintAfterTheHostRedrewSavesTheFreshPixels)
{
    QImage host = pattern();
    THintLike h;
    h.SetCanvas(&host);
    h.SetCaption("Fix");
    h.SetVisible(true);
    // The host repaints everything (say, a new chart), then tells the label.
    host.fill(ToQColor(clGreen));
    // Clearing BackgroundSaved before Repaint makes the label save the green pixels now under it,
    // so hiding puts green back instead of the pattern.
    h.BackgroundSaved = false;
    h.Repaint();
    h.SetVisible(false);
    QImage green(host.size(), QImage::Format_RGB32);
    green.fill(ToQColor(clGreen));
    EXPECT_EQ(host, green);
}

TEST(HintLike, UpdatesAreBatchedAndAssignCopiesAppearance)
{
    QImage host = pattern();
    const QImage original = host;
    TStringListHint list;
    list.SetCanvas(&host);
    list.SetVisible(true);
    // Between BeginUpdate and EndUpdate, the move and the line changes draw nothing; EndUpdate
    // draws once.
    list.BeginUpdate();
    list.SetLeft(40);
    list.SetTop(40);
    list.ClearLines();
    list.AddLine("Vega");
    EXPECT_EQ(host, original); // nothing drawn while updating
    list.EndUpdate();
    EXPECT_NE(host, original);

    THintLike single;
    single.SetCaption("keep me");
    list.SetBackColor(clGray);
    list.SetForeColor(clWhite);
    list.SetShadowSize(6);
    // Assigning from a list hint copies colours and shadow size into a single label but keeps its
    // own caption.
    single.Assign(list);
    EXPECT_EQ(single.Caption(), "keep me");
    EXPECT_EQ(single.BackColor(), clGray);
    EXPECT_EQ(single.ShadowSize(), 6);

    TStringListHint copy;
    copy.Assign(list);
    // Assigning between list hints also copies the lines.
    EXPECT_EQ(copy.Text(), QStringList{"Vega"});
    list.SetVisible(false);
    // Only list was given the canvas, so hiding it alone must restore the host completely.
    EXPECT_EQ(host, original);
}

TEST(HintLike, HostWidgetIsAskedToUpdate)
{
    class Host : public QWidget {
    public:
        QImage img = pattern();
        int paints = 0;
    protected:
        void paintEvent(QPaintEvent *) override
        {
            ++paints;
            QPainter(this).drawImage(0, 0, img);
        }
    } w;
    w.resize(200, 120);
    w.show();
    THintLike h;
    // The second argument is the widget that shows the image; paints counts its paint events.
    h.SetCanvas(&w.img, &w);
    h.SetCaption("Range");
    QCoreApplication::processEvents();
    // The count is taken after pending events are processed, so only paints caused by showing the
    // label are counted.
    int before = w.paints;
    h.SetVisible(true);
    QCoreApplication::processEvents();
    EXPECT_GT(w.paints, before);
}
