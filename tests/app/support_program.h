#pragma once
// The whole program's windows, created as start-up creates them; Program
// puts them over a start-up folder of their own, with the questions going
// to the given prompter.
#include "app/AppWindows.h"
#include "astro/Astros.h"
#include "settings/BsvDirIni.h"
#include "widgets/Prompter.h"

#include <QTemporaryDir>
#include <memory>

namespace bsv::test {

// The program's windows as start-up creates them (the bodies first), with
// no arguments on the command line.
inline std::unique_ptr<TAppWindows> CreateProgramWindows()
{
    CreateAstros();
    static char name[] = "brisavant";
    static char *argv[] = {name, nullptr};
    return std::make_unique<TAppWindows>(1, argv);
}

struct Program {
    QTemporaryDir dir;
    PrompterGuard guard;
    std::unique_ptr<TAppWindows> windows;

    explicit Program(Prompter &p) : guard(p)
    {
        SetStartupDir(dir.path().toStdString() + "/");
        windows = CreateProgramWindows();
    }
};

} // namespace bsv::test
