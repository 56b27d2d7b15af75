/*
 * Checks small UI helpers: integer min and max, rectangle sizes, cursor mapping, string routines,
 * text ellipsizing, disabled-glyph drawing, painting a parent's background under a child, dropping
 * queued events and detecting whether the application is in front. Each test calls a helper
 * directly and checks the returned value or the painted pixels. The widget tests show real windows
 * and need a running QApplication.
 */
#include "widgets/MaxMin.h"
#include "widgets/QtColor.h"
#include "widgets/StrUtils.h"
#include "widgets/UiConst.h"
#include "widgets/UiUtils.h"
#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

using namespace bsv;

TEST(UiUtils, SmallRoutines)
{
    EXPECT_EQ(MaxOf2(3, 7), 7);
    EXPECT_EQ(MinOf2(3, 7), 3);
    EXPECT_EQ(MaxOf2(-2, -2), -2);
    // A QRect built from the corners (2,3) and (11,7) is inclusive, so its width is 11 - 2 + 1 =
    // 10.
    EXPECT_EQ(RectWidth(QRect(QPoint(2, 3), QPoint(11, 7))), 10);
    EXPECT_EQ(RectHeight(QRect(2, 3, 10, 5)), 5);
    EXPECT_EQ(TextOfIdent("x"), "x");
    EXPECT_EQ(CursorOf(crHandPoint).shape(), Qt::PointingHandCursor);
    EXPECT_EQ(CursorOf(crDragHand).shape(), Qt::ClosedHandCursor);
}

TEST(StrUtils, Routines)
{
    // An empty string has no character outside the set, so it passes.
    EXPECT_TRUE(AllCharsInSet("", "abc"));
    EXPECT_TRUE(AllCharsInSet("cab", "abc"));
    EXPECT_FALSE(AllCharsInSet("cabd", "abc"));

    // Matches are taken left to right without overlap: the first 'aa' becomes 'a', and the
    // trailing 'a' is kept as it is.
    EXPECT_EQ(ReplaceAll("aaa", "aa", "a"), "aa"); // not rescanned
    EXPECT_EQ(ReplaceAll("a.b.c", ".", "::"), "a::b::c");
    // An empty pattern leaves the text unchanged rather than inserting between characters.
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceAll("abab", "ab", ""), "");

    EXPECT_EQ(RepeatChar('-', 3), "---");
    EXPECT_EQ(RepeatChar('-', 0), "");
    // A negative count gives an empty string, just as zero does.
    EXPECT_EQ(RepeatChar('-', -1), "");
}

TEST(UiUtils, EllipsizeText)
{
    const QFontMetrics fm(QApplication::font());
    // Text that fits exactly is returned whole, without dots.
    EXPECT_EQ(EllipsizeText("abcdef", fm, fm.horizontalAdvance("abcdef")), "abcdef");
    // When the width holds only the dots, every character is cut.
    EXPECT_EQ(EllipsizeText("abcdef", fm, fm.horizontalAdvance("...")), "...");
    // Wide letters, so each cut is narrower than the text before it.
    EXPECT_EQ(EllipsizeText("WWWWWW", fm, fm.horizontalAdvance("WWWW...")), "WWWW...");
    // The kept prefix is the longest one that still fits with the dots appended, here two W's.
    EXPECT_EQ(EllipsizeText("WWWWWW", fm, fm.horizontalAdvance("WW...")), "WW...");
    // The dots come back even when the width is too small for them.
    EXPECT_EQ(EllipsizeText("abcdef", fm, 0), "..."); // not measured again
    // Empty text stays empty at any width.
    EXPECT_EQ(EllipsizeText("", fm, 0), "");
}

TEST(UiUtils, DisabledGlyph)
{
    // A 4 x 3 glyph: key colour everywhere but (1, 1).
    QImage glyph(4, 3, QImage::Format_RGB32);
    glyph.fill(ToQColor(clOlive));
    glyph.setPixelColor(1, 1, Qt::red);
    // With the flag true, the non-key pixel (1,1) takes the fourth colour and a copy of it one
    // pixel down and right, at (2,2), takes the fifth. Key pixels elsewhere take the third colour.
    const QImage d = MakeDisabledGlyph(glyph, clOlive, clSilver, true, clGray, clWhite);
    EXPECT_EQ(d.size(), glyph.size());
    EXPECT_EQ(d.pixel(1, 1), ToQColor(clGray).rgb());
    EXPECT_EQ(d.pixel(2, 2), ToQColor(clWhite).rgb());
    EXPECT_EQ(d.pixel(0, 0), ToQColor(clSilver).rgb());
    EXPECT_EQ(d.pixel(3, 1), ToQColor(clSilver).rgb());

    const QImage n = MakeDisabledGlyph(glyph, clOlive, clSilver, false, clGray, clWhite);
    // With the flag false the offset copy is not drawn, so (2,2) keeps the third colour.
    EXPECT_EQ(n.pixel(2, 2), ToQColor(clSilver).rgb());
    // The default variant uses the button face colour for key pixels and the button shadow colour
    // for the glyph.
    const QImage def = MakeDisabledGlyphDefault(glyph, clOlive);
    EXPECT_EQ(def.pixel(0, 0), ToQColor(clBtnFace).rgb());
    EXPECT_EQ(def.pixel(1, 1), ToQColor(clBtnShadow).rgb());

    QImage listImage(3, 3, QImage::Format_ARGB32);
    listImage.fill(Qt::transparent);
    listImage.setPixelColor(0, 0, Qt::blue);
    QImage canvas(5, 5, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter p(&canvas);
    // Draws image 0 at (1,1): its only opaque pixel lands there in gray, and its offset copy goes
    // to (2,2) in white.
    DrawImageListDisabled({listImage}, p, 1, 1, 0, true, clGray, clWhite);
    // Index 5 is past the one-image list, so nothing is drawn and (3,3) stays black.
    DrawImageListDisabled({listImage}, p, 1, 1, 5, true, clRed, clRed); // no such image
    p.end();
    EXPECT_EQ(canvas.pixel(1, 1), ToQColor(clGray).rgb());
    EXPECT_EQ(canvas.pixel(2, 2), ToQColor(clWhite).rgb());
    EXPECT_EQ(canvas.pixel(3, 3), qRgb(0, 0, 0));
}

namespace {

class Filled : public QWidget {
public:
    // Paints its whole rectangle in one colour, so each layer can be told apart in the captured
    // image.
    Filled(QWidget *parent, QColor c) : QWidget(parent), m_c(c) {}

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_c); }

private:
    QColor m_c;
};

} // namespace

TEST(UiUtils, PaintParentBackground)
{
    // Layers: a red 100 x 100 parent, a blue sibling at 0..29, the control at 20..59, and a green
    // sibling created after the control, so stacked above it.
    Filled parent(nullptr, Qt::red);
    parent.resize(100, 100);
    auto *below = new Filled(&parent, Qt::blue);
    below->setGeometry(0, 0, 30, 30);
    auto *control = new QWidget(&parent);
    control->setGeometry(20, 20, 40, 40);
    auto *above = new Filled(&parent, Qt::green); // stacked over the control: not painted
    above->setGeometry(20, 20, 40, 40);
    parent.show();

    QImage img(control->size(), QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    // Paints into control coordinates what lies beneath the control: the parent and the siblings
    // stacked lower.
    PaintParentBackground(control, p);
    p.end();
    EXPECT_EQ(img.pixel(5, 5), QColor(Qt::blue).rgb()); // the lower sibling at (25, 25)
    EXPECT_EQ(img.pixel(20, 20), QColor(Qt::red).rgb()); // the parent at (40, 40)

    QImage untouched(4, 4, QImage::Format_RGB32);
    untouched.fill(Qt::black);
    QWidget orphan;
    QPainter q(&untouched);
    // Both a parentless widget and a null pointer leave the image untouched.
    PaintParentBackground(&orphan, q);
    PaintParentBackground(nullptr, q);
    q.end();
    EXPECT_EQ(untouched.pixel(0, 0), qRgb(0, 0, 0));
}

TEST(UiUtils, DiscardPendingMessageKeepsQuit)
{
    // Counts the User and Quit events it receives; returning true marks them handled.
    struct Counter : QObject {
        int custom = 0, quit = 0;
        bool event(QEvent *e) override
        {
            if (e->type() == QEvent::User)
                ++custom;
            if (e->type() == QEvent::Quit)
                ++quit;
            return true;
        }
    } counter;
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::Quit));
    // The queued User event is removed, while the Quit event survives even when asked for by type.
    DiscardPendingMessage(&counter, QEvent::User);
    DiscardPendingMessage(&counter, QEvent::Quit);
    // Delivers what is left in the queue: one Quit and no User event.
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.custom, 0);
    EXPECT_EQ(counter.quit, 1);
}

TEST(UiUtils, ApplicationForeground)
{
    QWidget w;
    w.show();
    // Once events are processed, the shown and activated window is active, and the helper must
    // agree with Qt's active window.
    w.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(IsApplicationForeground(), QApplication::activeWindow() != nullptr);
    EXPECT_TRUE(IsApplicationForeground());
}
