// The program itself (RunProgram: its start-up, message loop and end), with
// a user at its windows: the celestial window is brought up from the start
// window, a sight of Aries is reduced (its show-once warning closed as it
// comes) and the LOP is saved. What follows is named by the first argument:
//   close     the start window's Close button ends the run;
//   wait      "ready" on standard output, then the program runs on;
//   question  "Delete all LOPs" is pressed, and "ready" comes once its
//             question is open;
//   closing   the start window's Close button is pressed, and "ready" comes
//             once the question of the changed desktop is open;
//   early     the program sends itself SIGTERM before its message loop runs;
//   stuck     as wait, but the end hangs in a handler of aboutToQuit.
// Two more leave the LOP alone and work on a box the program raises while
// its windows are made (the test puts a LOPS.LST in the data folder that
// raises one):
//   boxclose  the user presses the box's OK, then the start window's Close;
//   boxwait   "ready" once the box is open, then the program waits there.
// A changed desktop ("desktop" as second argument) holds a route never saved.
// The tests of the end signals run it with folders of their own.
#include "app/AppWindows.h"
#include "app/Program.h"
#include "app/fBsvSpla.h"
#include "base/DateTime.h"
#include "celestial/fBsv32.h"
#include "chart/Dcarta.h"
#include "chartwin/fchbsv32.h"
#include "controls/NavEdit.h"
#include "controls/NumEdit.h"
#include "settings/DlgShowOnceMsg.h"
#include "widgets/ComboEdits.h"
#include "widgets/ExplBtn.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace bsv;

namespace {

void Ready()
{
    std::printf("ready\n");
    std::fflush(stdout);
}

// "ready" once a message box is open, waiting for its answer.
void ReadyWhenABoxIsOpen()
{
    auto *watch = new QTimer(qApp);
    QObject::connect(watch, &QTimer::timeout, [watch] {
        if (qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            watch->stop();
            Ready();
        }
    });
    watch->start(20);
}

void Press(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

void ShowPage(TFormBsv32 &cel, int page)
{
    QTabBar *bar = cel.TabbedNotebook1->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
}

// Closes each show-once warning as it comes up, its box as it stands.
void CloseWarningsAsTheyCome()
{
    auto *user = new QTimer(qApp);
    QObject::connect(user, &QTimer::timeout, [] {
        if (auto *d = qobject_cast<TFormShowMsgOnce *>(QApplication::activeModalWidget()))
            QMetaObject::invokeMethod(d->BitBtn1, "click", Qt::QueuedConnection);
    });
    user->start(20);
}

void SaveALop(TAppWindows &w)
{
    Press(w.Start().BCelestialNavigation);
    TFormBsv32 &cel = w.Celestial();
    if (!QTest::qWaitForWindowExposed(&cel))
        std::fprintf(stderr, "the celestial window is not shown\n");
    cel.EdTimeZone->SetValue(0);
    cel.EdGMTDate->SetDate(EncodeDate(2000, 1, 1));
    cel.EdGMTTime->SetValue(0);
    cel.EdLatitude->SetPosition(10);
    cel.EdLongitude->SetPosition(20);
    cel.EdAltitude->SetPosition(30);
    cel.LBStars->setCurrentText("Aries *");
    ShowPage(cel, TFormBsv32::PageLOP);
    Press(cel.BCalcLOP);
    Press(cel.BSalvaReta);
}

// A route drawn and never saved.
void ChangeTheDesktop(TAppWindows &w)
{
    TLogCarta &carta = *w.Chart().Carta;
    carta.Routes.push_back(std::make_unique<TChtRoute>());
    carta.Routes.back()->AddPoint("", 1, 2, 0);
    carta.Routes.back()->AddPoint("", 3, 4, 0);
    carta.RoutesChanged = true;
}

void Then(const std::string &what, TAppWindows &w)
{
    if (what == "close") {
        QTimer::singleShot(0, [&w] { Press(w.Start().BCloseBsv); });
    } else if (what == "wait") {
        QTimer::singleShot(0, Ready);
    } else if (what == "question") {
        QTimer::singleShot(0, [&w] {
            ReadyWhenABoxIsOpen();
            ShowPage(w.Celestial(), TFormBsv32::PageFix);
            Press(w.Celestial().BClearAllRetas);
        });
    } else if (what == "closing") {
        QTimer::singleShot(0, [&w] {
            ReadyWhenABoxIsOpen();
            Press(w.Start().BCloseBsv);
        });
    } else if (what == "early") {
        ::raise(SIGTERM);
    } else if (what == "stuck") {
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
            for (;;)
                ::pause();
        });
        QTimer::singleShot(0, Ready);
    }
}

// The scenario, for the watch that starts with the application object.
std::string g_what;

// The box raised while the windows are made opens before RunProgram hands
// the windows over: it is watched for from the start.
void WatchStartUpBox()
{
    if (g_what == "boxwait") {
        ReadyWhenABoxIsOpen();
    } else if (g_what == "boxclose") {
        auto *user = new QTimer(qApp);
        QObject::connect(user, &QTimer::timeout, [user] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                user->stop();
                Press(box->button(QMessageBox::Ok));
            }
        });
        user->start(20);
    }
}
Q_COREAPP_STARTUP_FUNCTION(WatchStartUpBox)

} // namespace

int main(int argc, char **argv)
{
    const std::string what = argc > 1 ? argv[1] : "close";
    g_what = what;
    const bool startUpBox = what == "boxclose" || what == "boxwait";
    const bool desktop = argc > 2 && std::strcmp(argv[2], "desktop") == 0;
    // The program is started with no arguments: it opens none of them.
    int programArgc = 1;
    return RunProgram(programArgc, argv, [&](TAppWindows &w) {
        if (startUpBox) {
            if (what == "boxclose")
                Then("close", w);
            return;
        }
        CloseWarningsAsTheyCome();
        SaveALop(w);
        if (desktop)
            ChangeTheDesktop(w);
        Then(what, w);
    });
}
