#pragma once
// The whole program's windows, created as start-up creates them, over a
// start-up folder of their own, with the questions going to the given
// prompter.
#include "app/AppWindows.h"
#include "astro/Astros.h"
#include "settings/BsvDirIni.h"
#include "widgets/Prompter.h"

#include <QTemporaryDir>
#include <memory>

namespace bsv::test {

struct Program {
    QTemporaryDir dir;
    PrompterGuard guard;
    std::unique_ptr<TAppWindows> windows;

    explicit Program(Prompter &p) : guard(p)
    {
        SetStartupDir(dir.path().toStdString() + "/");
        CreateAstros();
        static char name[] = "brisavant";
        static char *argv[] = {name, nullptr};
        windows = std::make_unique<TAppWindows>(1, argv);
    }
};

} // namespace bsv::test
