#pragma once
// The whole program's windows, created as start-up creates them, with a
// temporary start-up folder and a scripted prompter.
#include "app/AppWindows.h"
#include "astro/Astros.h"
#include "settings/BsvDirIni.h"
#include "widgets/Prompter.h"

#include <QTemporaryDir>
#include <memory>

namespace bsv::test
{

struct Program {
    QTemporaryDir dir;
    ScriptedPrompter prompts;
    PrompterGuard guard{prompts};
    std::unique_ptr<TAppWindows> windows;

    Program()
    {
        SetStartupDir(dir.path().toStdString() + "/");
        CreateAstros();
        static char name[] = "brisavant";
        static char *argv[] = {name, nullptr};
        windows = std::make_unique<TAppWindows>(1, argv);
    }
};

} // namespace bsv::test
