#pragma once
// A private folder for a fuzz target's files, made once per process and
// removed at exit. It lies in memory (/dev/shm, else the user's runtime
// folder) where there is one, since the code under test flushes every file it
// saves: on a disk each input would wait for the syncs.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

inline std::string FuzzFolder(const char *name)
{
    static const std::string dir = [name] {
        const char *runtime = std::getenv("XDG_RUNTIME_DIR");
        const std::string base = std::filesystem::is_directory("/dev/shm")                     ? "/dev/shm"
                                 : runtime && *runtime && std::filesystem::is_directory(runtime) ? runtime
                                                                                                : "/tmp";
        std::string tmpl = base + "/" + name + "_XXXXXX";
        if (!::mkdtemp(tmpl.data()))
            std::abort();
        return tmpl;
    }();
    // Registered after dir is made, so it runs before dir is destroyed.
    static const bool cleanup = std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }) == 0;
    (void)cleanup;
    return dir;
}
