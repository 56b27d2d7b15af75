// Brisavant Light: start-up, the windows, the message loop, shut-down.
#include "app/AppWindows.h"
#include "app/StartUp.h"
#include "app/fBsvSpla.h"
#include "astro/Astros.h"
#include "widgets/Command.h"
#include <QLocale>
#include <clocale>

int main(int argc, char **argv)
{
    bsv::Application app(argc, argv);
    // The application object took the user's locale for the C library; data
    // text never goes through it, and this keeps it so.
    std::setlocale(LC_NUMERIC, "C");
    QCoreApplication::setApplicationName(QStringLiteral("Brisavant Light"));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    bsv::ApplyStartupFormats(bsv::AppFormat(), QLocale::system());

    // The body set lives for the whole run.
    bsv::CreateAstros();
    int rc = 0;
    {
        bsv::TAppWindows windows(argc, argv);
        windows.Start().show();
        rc = app.exec();
    }
    bsv::ReleaseAstros();
    return rc;
}
