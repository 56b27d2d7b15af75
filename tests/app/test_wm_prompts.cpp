// The boxes the user must answer, under a real window manager (openbox,
// icewm and metacity, each on an X server of the test's own): opened over
// the window that raised them (in the middle of the screen while it is
// hidden), a form kept from one opening to the next opened again where it
// was, stacked above every stay-on-top window of the program whichever
// window raised them, their whole title in their title bar, and the focus
// back on the window that raised them once answered. The program's windows
// show in a second copy of this test program inside the session: the tests
// registered with AddXSessionTest below run there.
#include "../gps/NmeaText.h"
#include "../serial/PtyPair.h"
#include "QtTyping.h"
#include "XSession.h"
#include "support_program.h"
#include "../celestial/support_window.h"
#include "app/AppWindows.h"
#include "astro/NavCalc.h"
#include "celestial/fBsv32.h"
#include "celestial/fedlop.h"
#include "chart/ChtObjects.h"
#include "chart/Dcarta.h"
#include "chartwin/fchbsv32.h"
#include "chartwin/fedposit.h"
#include "chartwin/fNavCalculator.h"
#include "gps/fgpsxf.h"
#include "settings/DlgShowOnceMsg.h"
#include "settings/PRegistry.h"
#include "widgets/ComboEdits.h"
#include "widgets/DatePick.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QInputDialog>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace bsv;
using namespace bsv::test;

namespace {

// ---------------------------------------------------------------- inside the session

// A start-up folder and settings of the test's own, and a receiver on a
// pseudo-terminal standing in for COM1.
struct StartUpFolder {
    QTemporaryDir dir;
    bsvtest::PtyPair receiver;

    StartUpFolder()
    {
        TPRegistry::SetStoreFile(QDir(dir.path()).filePath("registry.conf"));
        SetStartupDir(dir.path().toStdString() + "/");
        receiver.SetEnv(1);
    }
    ~StartUpFolder()
    {
        TPRegistry::SetStoreFile(QString());
        unsetenv("BSV_COM1");
    }
};

// The program's windows over such a folder, asking with the real boxes: the
// celestial window at the top left, the chart window at its right, the GPS
// window (stay on top) over the celestial window's right edge, and the leg
// calculator (stay on top, as it opens) opened last over the celestial
// window's right part.
struct Desk : StartUpFolder {
    std::unique_ptr<TAppWindows> windows;
    TFormBsv32 *cel = nullptr;
    QWidget *legs = nullptr;

    Desk()
    {
        windows = CreateProgramWindows();
        cel = &windows->Celestial();
        legs = FormRouteCalculator;
        cel->move(0, 0);
        ShowActive(cel);
        QWidget &chart = windows->Chart();
        chart.move(cel->frameGeometry().right() + 1, 0);
        ShowActive(&chart);
        ShowActive(cel);
        QWidget &gps = windows->Gps();
        gps.move(cel->frameGeometry().right() - 120, 520);
        ShowActive(&gps);
        legs->move(cel->frameGeometry().right() - 120, 40);
        ShowActive(legs);
    }
    ~Desk() { windows.reset(); }
};

// A control clicked where it is, its notebook pages brought to the front
// by clicks on their tabs first.
void Click(QWidget *control) { CelestialWindow::Click(control); }

// What the window manager showed of a box.
struct Seen {
    QString title;
    Qt::WindowFlags flags;
    QImage titleBar;
    bool active = false, stacked = false;
    std::vector<QString> beneath; // stay-on-top windows stacked above the box
    std::vector<QString> covered; // other windows of the program stacked above it
    QRect frame;                  // the box with its frame, on the screen
    QString raiser;               // the window that raised it
    QRect raiserFrame;            // that window with its frame
    QRect workArea;               // the screen less the manager's panels
    int slack = 8;                // pixels off the centred place allowed
};

// A window with the frame the manager put around it.
QRect FrameOnScreen(unsigned long window) { return XScreenRect(window) + XFrameExtents(window); }

// Looks at a box raised by `raiser` once the window manager made it the
// active window.
Seen Look(QDialog &box, QWidget *raiser)
{
    Seen s;
    s.title = box.windowTitle();
    s.flags = box.windowFlags();
    const unsigned long id = box.winId();
    s.active = WaitUntil([&] { return XActiveWindow() == id; });
    // Where it stays: a manager may still move it once it is active.
    QRect before;
    WaitUntil(
        [&] {
            const QRect now = FrameOnScreen(id);
            const bool settled = now == before;
            before = now;
            QThread::msleep(100);
            return settled;
        },
        3000);
    s.frame = before;
    s.raiser = raiser->windowTitle();
    if (raiser->isVisible()) // a hidden one has no frame (and may not be made yet)
        s.raiserFrame = FrameOnScreen(raiser->winId());
    s.workArea = XWorkArea();
    const std::vector<unsigned long> stacking = XStacking();
    const auto at = [&](unsigned long w) { return std::find(stacking.begin(), stacking.end(), w) - stacking.begin(); };
    s.stacked = at(id) < std::ssize(stacking);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != &box && w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
            at(w->winId()) >= at(id))
            s.beneath.push_back(w->windowTitle());
        else if (w != &box && w->isVisible() && at(w->winId()) < std::ssize(stacking) && at(w->winId()) > at(id))
            s.covered.push_back(w->windowTitle());
    s.titleBar = XTitleBar(id);
    return s;
}

// Runs act() of `raiser`; each box it raises is looked at, then answered
// with answer(). With no raiser given, the box's owner raised it.
std::vector<Seen> Boxes(QWidget *raiser, const std::function<void()> &act,
                        const std::function<void(QDialog &)> &answer)
{
    std::vector<Seen> seen;
    QPointer<QDialog> last;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == last)
            return;
        last = box;
        poll.stop();
        seen.push_back(Look(*box, raiser ? raiser : box->parentWidget()->window()));
        answer(*box);
        if (last && last->isVisible()) // never leave the program waiting
            last->done(QDialog::Rejected);
        poll.start();
    });
    poll.start();
    act();
    poll.stop();
    return seen;
}

// The pixels of the bar that show the title: where the bar changes when
// the title is blanked.
struct Ink {
    QImage bar;
    std::vector<QPoint> at;
};

// The title as the window manager draws it with room to spare: in a window
// of the box's kind 1000 pixels wide.
Ink TitleWithRoom(const QString &title, Qt::WindowFlags flags)
{
    Ink ink;
    QWidget wide(nullptr, flags);
    wide.setWindowTitle(title);
    wide.setFixedSize(1000, 40);
    wide.move(0, 900);
    ShowActive(&wide);
    const unsigned long id = wide.winId();
    EXPECT_TRUE(WaitUntil([&] { return XActiveWindow() == id; }));
    // Drawn once the bar stops changing.
    QImage before;
    EXPECT_TRUE(WaitUntil([&] {
        const QImage now = XTitleBar(id);
        const bool same = !now.isNull() && now == before;
        before = now;
        return same;
    }));
    wide.setWindowTitle(" ");
    QImage after = before;
    EXPECT_TRUE(WaitUntil([&] {
        const QImage now = XTitleBar(id);
        const bool settled = now != before && now == after;
        after = now;
        return settled;
    }));
    ink.bar = before;
    for (int y = 0; y < before.height() && before.size() == after.size(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            const QRgb a = before.pixel(x, y), b = after.pixel(x, y);
            // Strokes, not their soft edges: those differ with the bar's shading.
            if (std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b))}) > 96)
                ink.at.push_back({x, y});
        }
    return ink;
}

// Whether `bar` shows every stroke of the title drawn with room to spare.
bool ShowsWholeTitle(const QImage &bar, const Ink &title)
{
    if (title.at.empty() || bar.isNull())
        return false;
    QRect strokes;
    for (const QPoint &p : title.at)
        strokes |= QRect(p, QSize(1, 1));
    for (int dy = -strokes.top(); dy + strokes.bottom() < bar.height(); ++dy)
        for (int dx = -strokes.left(); dx + strokes.right() < bar.width(); ++dx) {
            const bool shows = std::all_of(title.at.begin(), title.at.end(), [&](const QPoint &p) {
                const QRgb a = title.bar.pixel(p), b = bar.pixel(p.x() + dx, p.y() + dy);
                return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                 std::abs(qBlue(a) - qBlue(b))}) <= 48;
            });
            if (shows)
                return true;
        }
    return false;
}

// "WxH+X+Y", for the messages.
std::string RectText(const QRect &r)
{
    return QString("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).toStdString();
}

// Where a box centred over its raiser's frame lies, moved inside the work
// area where it would stick out of it.
QRect CentredOver(const QRect &raiser, const QSize &box, const QRect &workArea)
{
    QRect r(QPoint(), box);
    r.moveCenter(raiser.center());
    r.moveLeft(std::max(workArea.left(), std::min(r.left(), workArea.right() + 1 - r.width())));
    r.moveTop(std::max(workArea.top(), std::min(r.top(), workArea.bottom() + 1 - r.height())));
    return r;
}

// Over the window that raised it: where the box would be centred over it
// (kept inside the work area), give or take the difference between the
// frame the program guesses before the box is shown (the raiser's) and the
// frame the manager draws around a box. (The LOP dialog opens in the middle
// of the screen instead: see InTheMiddle.)
void ExpectOverItsRaiser(const Seen &s)
{
    ASSERT_FALSE(s.frame.isEmpty());
    ASSERT_FALSE(s.raiserFrame.isEmpty());
    const QRect want = CentredOver(s.raiserFrame, s.frame.size(), s.workArea);
    const QPoint off = s.frame.topLeft() - want.topLeft();
    EXPECT_TRUE(std::abs(off.x()) <= s.slack && std::abs(off.y()) <= s.slack)
        << "the box opened at " << RectText(s.frame) << ", not over " << s.raiser.toStdString() << " at "
        << RectText(s.raiserFrame) << " (centred: " << RectText(want) << ")";
}

// A dialog the program opens in the middle of the work area: centred as it
// is before the manager frames it, so off by up to half the frame's height
// (metacity's frame adds 47 pixels).
Seen InTheMiddle(Seen s)
{
    s.raiser = "the work area";
    s.raiserFrame = s.workArea;
    s.slack = 24;
    return s;
}

void ExpectInFrontAndWhole(const Seen &s)
{
    SCOPED_TRACE(s.title.toStdString());
    ExpectOverItsRaiser(s);
    EXPECT_TRUE(s.active) << "the box never became the active window";
    EXPECT_TRUE(s.stacked) << "the box is not in the window manager's stacking";
    EXPECT_TRUE(s.beneath.empty()) << "stacked beneath " << s.beneath.front().toStdString();
    EXPECT_TRUE(s.covered.empty()) << "stacked beneath " << s.covered.front().toStdString();
    const Ink room = TitleWithRoom(s.title, s.flags);
    EXPECT_FALSE(room.at.empty()) << "no title drawn with room to spare";
    EXPECT_TRUE(ShowsWholeTitle(s.titleBar, room)) << "the title shows cut";
    if (::testing::Test::HasFailure()) {
        s.titleBar.save(QDir::temp().filePath("bsv-box-title.png"));
        room.bar.save(QDir::temp().filePath("bsv-wide-title.png"));
    }
}

// With the leg calculator in front and keeping the focus, runs act() of
// `owner`; each box it raises is looked at, then answered with answer(). Once
// they are, the focus must be back on `owner`. (A window manager that gives
// the focus on a click would give it to the owner first; the boxes must be in
// front all the same, whichever window has the focus.)
std::vector<Seen> Answered(Desk &desk, QWidget *owner, const std::function<void()> &act,
                           const std::function<void(QDialog &)> &answer)
{
    ShowActive(desk.legs);
    std::vector<Seen> seen = Boxes(owner, act, answer);
    EXPECT_TRUE(WaitUntil([&] { return XActiveWindow() == owner->winId(); }))
        << "the focus did not come back to " << owner->windowTitle().toStdString();
    return seen;
}

void ClickButton(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center()); }

void ClickOk(QDialog &box)
{
    auto *m = qobject_cast<QMessageBox *>(&box);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->button(QMessageBox::Ok), nullptr);
    ClickButton(m->button(QMessageBox::Ok));
}

// Types a date that is no date ("31/02/2000") into the celestial window.
void TypeNoDate(TFormBsv32 &cel)
{
    ShowActive(&cel);
    TabInto(cel.EdGMTDate);
    Type("31022000");
}

// A date typed in the celestial window that is no date ("31/02/2000"), then
// "Object data".
const bool errorBox = AddXSessionTest("InXSession", "ErrorBoxOfTheCelestialWindow", [] {
    Desk desk;
    TFormBsv32 &cel = *desk.cel;
    TypeNoDate(cel);
    const std::vector<Seen> seen = Answered(desk, &cel, [&] { Click(cel.BCalcAstroDados); }, ClickOk);
    ASSERT_EQ(seen.size(), 1u);
    ExpectInFrontAndWhole(seen[0]);
});

// "Calculate" on a sight that raises the index-error warning, then the
// time-zone one; "Delete all LOPs" once the LOP is saved, which asks "Delete
// ALL LOPs?" (No); "Edit selected LOP", which opens the LOP dialog.
const bool showOnce = AddXSessionTest("InXSession", "WarningsQuestionAndLopDialogOfTheCelestialWindow", [] {
    Desk desk;
    TFormBsv32 &cel = *desk.cel;
    SetTimeZoneWarningSight(cel);
    std::vector<Seen> seen = Answered(desk, &cel, [&] { Click(cel.BCalcLOP); }, [](QDialog &d) {
        auto *w = qobject_cast<TFormShowMsgOnce *>(&d);
        ASSERT_NE(w, nullptr);
        ClickButton(w->BitBtn1);
    });
    EXPECT_EQ(seen.size(), 2u);
    Click(cel.BSalvaReta);
    const std::vector<Seen> question = Answered(desk, &cel, [&] { Click(cel.BClearAllRetas); }, [](QDialog &d) {
        auto *m = qobject_cast<QMessageBox *>(&d);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->text(), "Delete ALL LOPs?");
        ASSERT_NE(m->button(QMessageBox::No), nullptr);
        ClickButton(m->button(QMessageBox::No));
    });
    EXPECT_EQ(question.size(), 1u);
    QTableWidgetItem *lop = cel.GridRetasPosicao->item(1, 0);
    ASSERT_NE(lop, nullptr);
    QTest::mouseClick(cel.GridRetasPosicao->viewport(), Qt::LeftButton, {},
                      cel.GridRetasPosicao->visualItemRect(lop).center());
    const std::vector<Seen> dialog = Answered(desk, &cel, [&] { Click(cel.BEditaLOP); }, [](QDialog &d) {
        auto *lopDialog = qobject_cast<TDlgEditLOP *>(&d);
        ASSERT_NE(lopDialog, nullptr);
        ClickButton(lopDialog->BCancel);
    });
    EXPECT_EQ(dialog.size(), 1u);
    seen.insert(seen.end(), question.begin(), question.end());
    for (const Seen &s : dialog)
        seen.push_back(InTheMiddle(s));
    for (const Seen &s : seen)
        ExpectInFrontAndWhole(s);
});

// A box of the leg calculator itself: "Rhumb Line not calculated".
const bool ownBox = AddXSessionTest("InXSession", "ErrorBoxOfTheLegCalculator", [] {
    Desk desk;
    auto *legs = static_cast<TFormRouteCalculator *>(desk.legs);
    const std::vector<Seen> seen = Answered(desk, legs, [&] { Click(legs->BAddRLRouteToDesktop); }, ClickOk);
    ASSERT_EQ(seen.size(), 1u);
    ExpectInFrontAndWhole(seen[0]);
});

// Runs act() with `focus` the active window (nothing else shown first);
// the focus must come back to `owner` once the boxes are answered.
std::vector<Seen> AnsweredFrom(QWidget *focus, QWidget *owner, const std::function<void()> &act,
                               const std::function<void(QDialog &)> &answer)
{
    ShowActive(focus);
    std::vector<Seen> seen = Boxes(owner, act, answer);
    EXPECT_TRUE(WaitUntil([&] { return XActiveWindow() == owner->winId(); }))
        << "the focus did not come back to " << owner->windowTitle().toStdString();
    return seen;
}

// A sight whose LOP is saved (the two show-once warnings answered on the way).
void SaveLop(Desk &desk)
{
    TFormBsv32 &cel = *desk.cel;
    SetTimeZoneWarningSight(cel);
    const auto seen = Boxes(&cel, [&] { Click(cel.BCalcLOP); }, [](QDialog &d) {
        auto *w = qobject_cast<TFormShowMsgOnce *>(&d);
        ASSERT_NE(w, nullptr);
        ClickButton(w->BitBtn1);
    });
    EXPECT_EQ(seen.size(), 2u);
    Click(cel.BSalvaReta);
}

// The error box of the celestial window while no window stays on top: in
// front of every window all the same.
const bool noOnTop = AddXSessionTest("InXSession", "BoxWithNoStayOnTopWindowShown", [] {
    Desk desk;
    TFormBsv32 &cel = *desk.cel;
    desk.legs->hide();
    desk.windows->Gps().hide();
    TypeNoDate(cel);
    const std::vector<Seen> seen = AnsweredFrom(&cel, &cel, [&] { Click(cel.BCalcAstroDados); }, ClickOk);
    ASSERT_EQ(seen.size(), 1u);
    ExpectInFrontAndWhole(seen[0]);
});

// A box of the GPS window, which stays on top itself: "GPS position invalid".
const bool gpsBox = AddXSessionTest("InXSession", "ErrorBoxOfTheGpsWindow", [] {
    Desk desk;
    auto &gps = desk.windows->Gps();
    const std::vector<Seen> seen = Answered(desk, &gps, [&] { Click(gps.BSaveLastPosition); }, ClickOk);
    ASSERT_EQ(seen.size(), 1u);
    ExpectInFrontAndWhole(seen[0]);
});

// The input box of the GPS window, which builds its layout as it is shown:
// "New track.." once the receiver gave a fix asks "New GPS track" (cancelled).
const bool inputBox = AddXSessionTest("InXSession", "InputBoxOfTheGpsWindow", [] {
    Desk desk;
    auto &gps = desk.windows->Gps();
    if (!gps.PanelGPSSettings->isVisible())
        ClickButton(gps.BGPSSettings);
    QTest::mouseClick(gps.CBComOpen, Qt::LeftButton, {}, QPoint(6, gps.CBComOpen->height() / 2));
    ASSERT_TRUE(gps.GpsInterface1->ComOpen());
    desk.receiver.Write(bsvtest::Nmea("GPRMC,101530,A,0030.00,N,00045.00,W,5.0,090.0,141226,,,A"));
    ASSERT_TRUE(WaitUntil([&] { return gps.PositionCount >= 1; }));
    const std::vector<Seen> seen = Answered(desk, &gps, [&] { ClickButton(gps.BBeginNewTrack); }, [](QDialog &d) {
        auto *input = qobject_cast<QInputDialog *>(&d);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->labelText(), "Track Name");
        auto *buttons = d.findChild<QDialogButtonBox *>();
        ASSERT_NE(buttons, nullptr);
        ClickButton(buttons->button(QDialogButtonBox::Cancel));
    });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "New GPS track");
    ExpectInFrontAndWhole(seen[0]);
});

// A box raised by a dialog that is itself a prompt: "OK" in the LOP dialog
// with an intercept that is no number. The focus goes back to the dialog.
const bool nested = AddXSessionTest("InXSession", "BoxOfTheLopDialog", [] {
    Desk desk;
    TFormBsv32 &cel = *desk.cel;
    SaveLop(desk);
    CelestialWindow::ShowPagesOf(cel.GridRetasPosicao);
    QTableWidgetItem *lop = cel.GridRetasPosicao->item(1, 0);
    ASSERT_NE(lop, nullptr);
    QTest::mouseClick(cel.GridRetasPosicao->viewport(), Qt::LeftButton, {},
                      cel.GridRetasPosicao->visualItemRect(lop).center());
    std::vector<Seen> inner;
    const std::vector<Seen> dialog = Answered(desk, &cel, [&] { Click(cel.BEditaLOP); }, [&](QDialog &d) {
        auto *lopDialog = qobject_cast<TDlgEditLOP *>(&d);
        ASSERT_NE(lopDialog, nullptr);
        const QString delta = lopDialog->EdDelta->text();
        lopDialog->EdDelta->setText("x");
        inner = AnsweredFrom(lopDialog, lopDialog, [&] { ClickButton(lopDialog->BOK); }, ClickOk);
        lopDialog->EdDelta->setText(delta);
        ClickButton(lopDialog->BCancel);
    });
    EXPECT_EQ(dialog.size(), 1u);
    ASSERT_EQ(inner.size(), 1u);
    ExpectInFrontAndWhole(inner[0]);
});

// "Save LOP list" with the name of a file that exists: the file dialog, then
// its own question whether to replace the file.
const bool saveDialog = AddXSessionTest("InXSession", "SaveDialogAndItsOverwriteQuestion", [] {
    Desk desk;
    TFormBsv32 &cel = *desk.cel;
    SaveLop(desk);
    const QString existing = QDir(desk.dir.path()).filePath("old.bll");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    std::vector<Seen> inner;
    const std::vector<Seen> dialog = Answered(desk, &cel, [&] { Click(cel.BSaveLOPList); }, [&](QDialog &d) {
        auto *name = d.findChild<QLineEdit *>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(existing);
        auto *buttons = d.findChild<QDialogButtonBox *>("buttonBox");
        ASSERT_NE(buttons, nullptr);
        inner = Boxes(&d, [&] { ClickButton(buttons->button(QDialogButtonBox::Save)); }, [](QDialog &box) {
            auto *m = qobject_cast<QMessageBox *>(&box);
            ASSERT_NE(m, nullptr);
            ClickButton(m->button(QMessageBox::Yes));
        });
    });
    ASSERT_EQ(dialog.size(), 1u);
    ExpectInFrontAndWhole(dialog[0]);
    ASSERT_EQ(inner.size(), 1u);
    ExpectInFrontAndWhole(inner[0]);
});

// The chart window's point grid, showing a route of two points, and what
// opens "Edit Position" from it: a double click on the first point.
std::function<void()> PositionFormOpener(TFormCartaNav &chart)
{
    chart.Carta->Routes.push_back(std::make_unique<TChtRoute>());
    chart.Carta->Routes.back()->AddPoint("Buoy", 12.5, -30.25, 0);
    chart.Carta->Routes.back()->AddPoint("Cape", 13, -31, 0);
    chart.ShowRoutesEditor();
    ShowActive(&chart);
    QTableWidget *grid = chart.RouteGrid;
    EXPECT_NE(grid->item(0, 1), nullptr);
    const QPoint point = grid->item(0, 1) ? grid->visualItemRect(grid->item(0, 1)).center() : QPoint();
    return [grid, point] {
        // An item view takes a double click as the second press of a click.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, point);
    };
}

// Moves the form as the user does, to `to` (the corner of the frame the user
// sees), and waits until the manager moved it (only across where it may keep
// the form on the screen) and the program heard of it. Returns the frame
// where the user left it.
QRect MoveAsTheUser(QDialog &form, const QPoint &to, bool mayBeKeptOnScreen)
{
    QRect left;
    const QPoint before = form.pos();
    EXPECT_TRUE(XMoveAsTheUser(form.winId(), to));
    EXPECT_TRUE(WaitUntil([&] {
        left = FrameOnScreen(form.winId());
        return mayBeKeptOnScreen ? left.x() == to.x() : left.topLeft() == to;
    })) << "not moved: " << RectText(left);
    // The user lets go, then answers, once the program heard of the move.
    EXPECT_TRUE(WaitUntil([&] { return form.pos() != before; }, 5000)) << "no word of the move";
    return left;
}

// "Edit Position", kept from one opening to the next: opened from the chart
// window's point grid (a double click on a point) and cancelled, six times.
// It first opens in the middle of the work area, then each time where its
// frame was: where it first opened; once the user moved it (during the
// fourth opening), where the user put it; put half below the work area
// (during the fifth: a manager may keep it on the screen), where the user
// left it, moved up into the work area.
const bool keptForm = AddXSessionTest("InXSession", "PositionFormOpensAgainWhereItWas", [] {
    Desk desk;
    TFormCartaNav &chart = desk.windows->Chart();
    const std::function<void()> open = PositionFormOpener(chart);
    const QRect area = XWorkArea();
    const QPoint moved(100, 200);
    QRect left; // where the user left it the second time
    std::vector<QRect> frames;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("opening " + std::to_string(i + 1));
        const std::vector<Seen> seen = Boxes(&chart, open, [&](QDialog &d) {
            auto *form = qobject_cast<TFormEditaPosicao *>(&d);
            ASSERT_NE(form, nullptr);
            if (i == 3 || i == 4)
                left = MoveAsTheUser(*form, i == 3 ? moved : QPoint(moved.x(), area.bottom() - frames[0].height() / 2),
                                     i == 4);
            ClickButton(form->BCancel);
        });
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_TRUE(seen[0].active) << "the form never became the active window";
        EXPECT_TRUE(seen[0].workArea.contains(seen[0].frame))
            << RectText(seen[0].frame) << " is not inside the work area";
        if (i == 0)
            ExpectOverItsRaiser(InTheMiddle(seen[0]));
        frames.push_back(seen[0].frame);
    }
    const QRect bottom = left.translated(0, std::min(0, area.bottom() - left.bottom()));
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(RectText(frames[i]), RectText(i < 4    ? frames[0]
                                                : i == 4 ? QRect(moved, frames[0].size())
                                                         : bottom))
            << "opening " << i + 1;
});

// Keeps two cores of the machine busy while it lives, a minute at most: a
// manager's move that comes some milliseconds after it maps a window then
// finds the program as busy as on a loaded machine.
class BusyMachine {
public:
    BusyMachine()
    {
        for (int i = 0; i < 2; ++i)
            m_threads.emplace_back([this] {
                const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
                while (!m_stop.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < end) {
                }
            });
    }
    ~BusyMachine()
    {
        m_stop = true;
        for (std::thread &t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// Where the form is on the screen: the frame the manager placed (the frame
// window's place, as the X server has it) and the frame the user sees.
struct FormPlace {
    QRect placed, shown;
};

// Runs open(); once the form it opens is the active window and stays where
// it is, reads where it is, runs `then` and cancels it.
FormPlace OpenAndLook(const std::function<void()> &open, const std::function<void(QDialog &)> &then)
{
    FormPlace seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *form = qobject_cast<TFormEditaPosicao *>(QApplication::activeModalWidget());
        if (!form || !form->isVisible())
            return;
        poll.stop();
        const unsigned long id = form->winId();
        EXPECT_TRUE(WaitUntil([&] { return XActiveWindow() == id; })) << "the form never became the active window";
        EXPECT_TRUE(WaitUntil(
            [&] {
                const FormPlace now{XPlacedFrame(id), FrameOnScreen(id)};
                const bool settled = now.placed == seen.placed && now.shown == seen.shown;
                seen = now;
                QThread::msleep(20);
                return settled;
            },
            3000));
        then(*form);
        ClickButton(form->BCancel);
    });
    poll.start();
    open();
    poll.stop();
    return seen;
}

// "Edit Position" opened from the chart window's point grid and cancelled
// 150 times, with no stay-on-top window shown and the machine busy (a move
// some milliseconds after the manager maps the form has come at one opening
// in ten to a hundred): first in the middle of the work area, then the frame
// the manager placed and the frame the user sees are where they were at the
// first opening, at every opening; moved by the user during the 75th, it
// opens where the user put it from then on.
const bool keptFormEveryTime = AddXSessionTest("InXSession", "PositionFormOpensAtOnePlaceEveryTime", [] {
    // A form made anew at its first opening, as in a run of the program.
    delete FormEditaPosicao;
    FormEditaPosicao = nullptr;
    Desk desk;
    desk.legs->hide();
    desk.windows->Gps().hide();
    const std::function<void()> open = PositionFormOpener(desk.windows->Chart());
    const int openings = 150, moveAt = 74;
    const QPoint moved(100, 200);
    std::vector<FormPlace> places;
    {
        BusyMachine busy;
        for (int i = 0; i < openings && !::testing::Test::HasFatalFailure(); ++i)
            places.push_back(OpenAndLook(open, [&](QDialog &form) {
                if (i == moveAt)
                    MoveAsTheUser(form, moved, false);
            }));
    }
    ASSERT_EQ(places.size(), std::size_t(openings));
    Seen first;
    first.frame = places[0].shown;
    first.workArea = XWorkArea();
    ExpectOverItsRaiser(InTheMiddle(first));
    int wrong = 0;
    for (int i = 1; i < openings; ++i) {
        const FormPlace &want = places[i <= moveAt ? 0 : moveAt + 1];
        const bool right = places[i].placed == want.placed && places[i].shown == want.shown &&
                           (i <= moveAt || places[i].shown.topLeft() == moved);
        if (!right && ++wrong <= 5)
            ADD_FAILURE() << "opening " << i + 1 << ": placed " << RectText(places[i].placed) << ", shown "
                          << RectText(places[i].shown) << " (want placed " << RectText(want.placed) << ", shown "
                          << RectText(want.shown) << ")";
    }
    EXPECT_EQ(wrong, 0) << "openings away from their place; the first placed " << RectText(places[0].placed)
                        << ", shown " << RectText(places[0].shown);
});

// The LOPs an earlier run left, one more than the celestial window holds:
// as it is created, hidden, at start-up, it sets the last one aside and says
// so in a warning. Nothing of the program is on the screen yet: the box
// opens in the middle of the work area.
const bool startUpBox = AddXSessionTest("InXSession", "WarningAtStartUpOpensInTheMiddle", [] {
    StartUpFolder folder;
    std::vector<TRetaDeAltura> lops(21);
    for (int i = 0; i < 21; ++i) {
        lops[i].Astro = "Vega"; // as a LOP list line gives it
        lops[i].GMTDay = 2;
        lops[i].GMTMonth = 3;
        lops[i].GMTYear = 2001;
        lops[i].APLat = i;
        lops[i].Intercept = 1;
        lops[i].Zn = 10;
    }
    {
        QFile f(QDir(folder.dir.path()).filePath("LOPS.LST"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const std::string bytes = EncodeRetaDeAlturaList(lops);
        ASSERT_EQ(f.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
    }
    std::unique_ptr<TAppWindows> windows;
    const std::vector<Seen> seen = Boxes(nullptr, [&] { windows = CreateProgramWindows(); }, [](QDialog &d) {
        auto *m = qobject_cast<QMessageBox *>(&d);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->text().startsWith("1 record of LOPS.LST is not loaded")) << m->text().toStdString();
        ClickOk(d);
    });
    ASSERT_EQ(seen.size(), 1u);
    const Seen s = InTheMiddle(seen[0]);
    ExpectOverItsRaiser(s);
    EXPECT_TRUE(s.active) << "the box never became the active window";
    EXPECT_TRUE(s.stacked) << "the box is not in the window manager's stacking";
    windows.reset();
});

// The date dialog of a date edit whose calendar opens as a dialog, opened
// from the edit's button and cancelled: in the middle of the work area, its
// whole title shown, its calendar as large as ever (the 222 x 111 panel less
// its bevel).
const bool dateDialog = AddXSessionTest("InXSession", "DateDialogShowsItsWholeTitle", [] {
    QWidget window;
    window.setWindowTitle("Sight");
    window.setGeometry(100, 100, 300, 120);
    auto *edit = new TDateEdit(&window);
    edit->setGeometry(10, 10, 120, 22);
    edit->SetCalendarStyle(TCalendarStyle::csDialog);
    ShowActive(&window);
    const std::vector<Seen> seen =
        Boxes(&window, [&] { QTest::mouseClick(edit->Button(), Qt::LeftButton, {}, QPoint(5, 5)); }, [](QDialog &d) {
            auto *dialog = qobject_cast<TSelectDateDlg *>(&d);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->Calendar->size(), QSize(220, 109));
            for (QPushButton *b : d.findChildren<QPushButton *>())
                if (b->text() == "Cancel")
                    ClickButton(b);
        });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Select a Date");
    ExpectInFrontAndWhole(InTheMiddle(seen[0]));
});

// ---------------------------------------------------------------- the session

struct Manager {
    const char *name;
    const char *program;
    std::vector<std::pair<QString, QString>> settings;
    QStringList arguments;
};

void PrintTo(const Manager &m, std::ostream *os) { *os << m.name; }

// openbox with titles in a large bold font, 12 points (its own is 8).
const char *const LargeTitleFont = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme>
    <name>Clearlooks</name>
    <titleLayout>NLIMC</titleLayout>
    <font place="ActiveWindow"><name>sans</name><size>12</size><weight>bold</weight></font>
    <font place="InactiveWindow"><name>sans</name><size>12</size><weight>bold</weight></font>
  </theme>
</openbox_config>
)";

class UnderAWindowManager : public ::testing::TestWithParam<Manager> {};

TEST_P(UnderAWindowManager, BoxesAreInFrontWholeAndGiveTheFocusBack)
{
    XSession x(GetParam().program, GetParam().settings, GetParam().arguments);
    ASSERT_EQ(x.Error(), "");
    const XSession::Result r = x.RunTests("InXSession.*");
    EXPECT_TRUE(r.finished) << "stopped after the time allowed";
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Managers, UnderAWindowManager,
                         ::testing::Values(Manager{"openbox", "openbox", {}, {}}, Manager{"icewm", "icewm", {}, {}},
                                           // Compositing, as it starts by default: the frame it places is
                                           // larger than the one it draws by a band the user does not see.
                                           Manager{"metacity", "metacity", {}, {}},
                                           Manager{"metacity_no_compositor", "metacity", {}, {"--no-composite"}},
                                           Manager{"openbox_large_titles", "openbox",
                                                   {{"rc.xml", LargeTitleFont}}, {}}),
                         [](const ::testing::TestParamInfo<Manager> &m) { return std::string(m.param.name); });

} // namespace
