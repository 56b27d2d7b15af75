/*
 * Checks a link-styled label: by default it is bold, underlined, blue and shows a pointing-hand
 * cursor. A left click opens its address through the desktop URL services unless an OnURLClicked
 * handler replaces that. An option makes the underline appear only while the pointer is over an
 * enabled label. The catcher class captures opened addresses instead of a browser, and the two
 * helpers deliver hover events directly.
 */
#include "net/URLLabel.h"

#include <QDesktopServices>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using bsv::TURLLabel;

namespace {

// Receives the addresses the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Claims the "http" scheme so any address the label opens is routed to open() and recorded.
    UrlCatcher() { QDesktopServices::setUrlHandler("http", this, "open"); }
    // Releases the scheme again so later tests get the default handling back.
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("http"); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl &u) { opened << u; }
};

void Enter(QWidget *w)
{
    // The local, scene and global positions are all given, the global one mapped from the widget,
    // as a real pointer entry would report them.
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    // sendEvent delivers synchronously, so the label's hover state can be checked on the very next
    // line.
    QCoreApplication::sendEvent(w, &e);
}

void Leave(QWidget *w)
{
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

TEST(URLLabel, LooksLikeALink)
{
    TURLLabel l;
    EXPECT_TRUE(l.font().bold());
    EXPECT_TRUE(l.font().underline());
    EXPECT_EQ(l.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(l.palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

TEST(URLLabel, ClickOpensTheAddressUnlessReplaced)
{
    UrlCatcher catcher;
    TURLLabel l;
    l.setText("site");
    l.resize(80, 20);
    l.SetURL("http://example.org/page");
    l.show();
    QTest::mouseClick(&l, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl("http://example.org/page"));

    // Once a handler is set it receives the label as sender, and the catcher's count staying at 1
    // shows the address is no longer opened.
    int clicked = 0;
    l.OnURLClicked = [&](QObject *s) {
        EXPECT_EQ(s, &l);
        ++clicked;
    };
    QTest::mouseClick(&l, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(catcher.opened.size(), 1);
    // A right click is no click.
    QTest::mouseClick(&l, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked, 1);
}

TEST(URLLabel, UnderlineOnlyUnderThePointer)
{
    TURLLabel l;
    l.resize(80, 20);
    l.show();
    Enter(&l); // without the option the pointer changes nothing
    EXPECT_TRUE(l.font().underline());
    EXPECT_FALSE(l.MouseOver());
    Leave(&l);

    // Turning the option on removes the underline at once, before any pointer entry.
    l.SetMouseOverUnderline(true);
    EXPECT_FALSE(l.font().underline());
    Enter(&l);
    EXPECT_TRUE(l.font().underline());
    EXPECT_TRUE(l.MouseOver());
    Leave(&l);
    EXPECT_FALSE(l.font().underline());
    EXPECT_FALSE(l.MouseOver());

    // A disabled label ignores the entry, so no underline appears.
    l.setEnabled(false);
    Enter(&l);
    EXPECT_FALSE(l.font().underline());
    l.setEnabled(true);

    // Switching the option off restores the permanent underline even though the pointer has left.
    l.SetMouseOverUnderline(false);
    EXPECT_TRUE(l.font().underline());
}

#include "test_urllabel.moc"
