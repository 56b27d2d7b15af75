// The chart window at the size it opens with: every control visible and whole,
// and the location band's buttons where the user clicks them.
#include "support_chartwin.h"

#include "chart/Dcarta.h"
#include "controls/PManager.h"
#include "widgets/ComboEdits.h"
#include "widgets/ExplBtn.h"
#include "widgets/FrameAnim.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace bsv;
using namespace chartwintest;

namespace {

QString Name(const QWidget *w)
{
    return QString::fromLatin1(w->metaObject()->className()) + " \"" + w->objectName() + "\"";
}

// The width a control gives its text, and the text, when it shows one.
struct TextRoom {
    QString text;
    int room = 0;
};

TextRoom RoomOf(QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w); l && !l->wordWrap() && l->pixmap().isNull())
        return {l->text(), l->contentsRect().width() - 2 * l->margin() - 2 * l->indent()};
    if (auto *c = qobject_cast<QCheckBox *>(w)) {
        QStyleOptionButton o;
        o.initFrom(c);
        o.text = c->text();
        return {c->text(), c->style()->subElementRect(QStyle::SE_CheckBoxContents, &o, c).width()};
    }
    if (auto *b = qobject_cast<QPushButton *>(w)) {
        QStyleOptionButton o;
        o.initFrom(b);
        o.text = b->text();
        return {b->text(), b->style()->subElementRect(QStyle::SE_PushButtonContents, &o, b).width()};
    }
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        QStyleOptionFrame o;
        o.initFrom(e);
        o.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e) : 0;
        const QMargins m = e->textMargins();
        // QLineEdit keeps 2 pixels of its own on either side of the text.
        const int room = e->style()->subElementRect(QStyle::SE_LineEditContents, &o, e).width() - m.left() -
                         m.right() - 4;
        return {e->displayText(), room};
    }
    if (auto *x = qobject_cast<TExplorerButton *>(w))
        return {x->Caption(), x->width() - 4};
    return {};
}

// Every visible control of the window with an empty geometry or a text that
// does not fit, described for the failure message.
QStringList FaultyControls(QWidget *window)
{
    QStringList out;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || w->isWindow())
            continue;
        if (w->width() <= 0 || w->height() <= 0) {
            out << Name(w) + " has an empty geometry";
            continue;
        }
        // Cut by the edge of its parent, or of any widget up to the window
        // (the cells of a scrolled view may be).
        const bool scrolled = qobject_cast<QAbstractScrollArea *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
        for (const QWidget *c = w; !scrolled && c != window; c = c->parentWidget()) {
            const QWidget *p = c->parentWidget();
            if (!p->rect().contains(QRect(w->mapTo(p, QPoint(0, 0)), w->size()))) {
                out << Name(w) + " lies partly outside " + (p == window ? QStringLiteral("the window") : Name(p));
                break;
            }
        }
        const TextRoom t = RoomOf(w);
        const QString plain = StripAccelerators(t.text);
        if (plain.isEmpty())
            continue;
        const int need = w->fontMetrics().horizontalAdvance(plain);
        if (need > t.room)
            out << QStringLiteral("%1 shows \"%2\" in %3 px of the %4 it needs").arg(Name(w), plain).arg(t.room).arg(need);
    }
    // Menu titles that do not fit the bar go behind an extension button.
    QMenuBar *bar = qobject_cast<QMainWindow *>(window)->menuBar();
    for (QAction *a : bar->actions())
        if (!a->isSeparator() && !bar->rect().contains(bar->actionGeometry(a)))
            out << "menu \"" + a->text() + "\" is outside the menu bar";
    return out;
}

struct ShownWindow : Window {
    ShownWindow()
    {
        // Everything the window can show at once: the three bands, a track
        // to animate and the editor panel.
        w().Carta->OpenDesktop(ChartData("view_desk.bsv"));
        show();
        w().MPanelTrackTime->show();
        w().MPanelLocation->show();
        w().PanelManager1->Relayout();
        QTest::mouseClick(w().CBEdRoutesTracks, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(ChartWindowLayout, EveryControlShowsItsWholeTextAtTheSizeItOpensWith)
{
    ShownWindow s;
    TFormCartaNav &w = s.w();
    EXPECT_EQ(w.size(), QSize(589, 489));
    ASSERT_TRUE(w.PanelEdRoutes->isVisible());
    ASSERT_TRUE(w.MPanelTrackTime->isVisible());
    w.LCursorCarta->setText(QStringLiteral("89°59.99'N 179°59.99'W")); // the widest cursor read-out
    w.EdTrackDateIni->SetDate(EncodeDate(2024, 12, 28));
    w.EdTrackDateFin->SetDate(EncodeDate(2024, 12, 31));
    QCoreApplication::processEvents();
    const QStringList faults = FaultyControls(&w);
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

TEST(ChartWindowLayout, StopAndRefreshAreClickedWhereTheyAreOnScreen)
{
    ShownWindow s;
    TFormCartaNav &w = s.w();
    int stops = 0, refreshes = 0;
    // Counted at the buttons' own signals, before the window's handlers run.
    QObject::connect(w.BStop, &TExplorerButton::clicked, [&] { ++stops; });
    QObject::connect(w.BRefresca, &TExplorerButton::clicked, [&] { ++refreshes; });
    // Through the window, as a pointer does: the widget under the point gets it.
    auto clickOnScreen = [&](TExplorerButton *b) {
        ASSERT_FALSE(b->size().isEmpty());
        const QPoint at = b->mapTo(&w, b->rect().center());
        ASSERT_EQ(w.childAt(at), b);
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    };
    w.EdLocation->setText(QStringLiteral("http://127.0.0.1/none.txt")); // names no file: no request
    clickOnScreen(w.BRefresca);
    EXPECT_EQ(refreshes, 1);
    w.BStop->SetEnabled(true); // as while a download runs
    clickOnScreen(w.BStop);
    EXPECT_EQ(stops, 1);
    // The lamp is one 16-pixel frame at the band's right edge, its key colour
    // showing the band.
    EXPECT_EQ(w.Farol->size(), QSize(16, 16));
    EXPECT_EQ(w.Farol->x() + w.Farol->width() + 1, w.MPanelLocation->width());
    const QImage lamp = w.Farol->grab().toImage();
    EXPECT_EQ(QColor(lamp.pixel(0, 0)), w.Farol->palette().color(w.Farol->backgroundRole()));
}
