#include "app/Program.h"
#include "app/AppWindows.h"
#include "app/EndSignals.h"
#include "app/StartUp.h"
#include "app/fBsvSpla.h"
#include "astro/Astros.h"
#include "chartwin/fchbsv32.h"
#include "widgets/Command.h"
#include <QLocale>
#include <clocale>
#include <cstdio>

namespace bsv {

namespace {

// The question of a changed desktop was never answered: the changes are
// kept in a file of their own, and the desktop's file is left as the user
// last saved it.
void KeepUnsavedDesktop(TAppWindows &windows)
{
    runQuietly("the changed desktop is not kept", [&] {
        const std::string kept = windows.Chart().KeepUnsavedDesktop();
        if (!kept.empty())
            std::fprintf(stderr, "brisavant: the desktop's changes that were not saved are kept in %s\n",
                         kept.c_str());
    });
}

} // namespace

int RunProgram(int argc, char **argv, const std::function<void(TAppWindows &)> &started)
{
    InstallEndSignals();
    Application app(argc, argv);
    // The application object took the user's locale for the C library; data
    // text never goes through it, and this keeps it so.
    std::setlocale(LC_NUMERIC, "C");
    QCoreApplication::setApplicationName(QStringLiteral("Brisavant Light"));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    ApplyStartupFormats(AppFormat(), QLocale::system());
    // Outlives the windows: nobody answers while they close after a signal.
    TEndSignalWatch ending;

    // The body set lives for the whole run.
    CreateAstros();
    int rc = 0;
    {
        TAppWindows windows(argc, argv);
        windows.Start().show();
        if (started)
            started(windows);
        // A signal met while the windows were made ended the loops there.
        if (!ending.Signal())
            rc = app.exec();
        if (ending.Signal()) {
            rc = 128 + ending.Signal();
            KeepUnsavedDesktop(windows);
        }
    }
    ReleaseAstros();
    return rc;
}

} // namespace bsv
