#pragma once
// The one application object a fuzz target's Qt code needs, made on the
// first input (offscreen) and kept for the whole run.
#include <cstdlib>

template <class App> App &FuzzApp(const char *name)
{
    static App *app = [name] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char *argv[] = {const_cast<char *>(name), nullptr};
        return new App(argc, argv);
    }();
    return *app;
}
