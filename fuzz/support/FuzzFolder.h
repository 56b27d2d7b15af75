#pragma once
// A private folder for a fuzz target's files, made once per process and
// removed at exit. It lies in memory (/dev/shm) where there is one, since the
// code under test flushes every file it saves to the disk.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

inline std::string FuzzFolder(const char *name)
{
    static const std::string dir = [name] {
        const std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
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
