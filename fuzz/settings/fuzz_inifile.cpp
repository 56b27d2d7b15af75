// INI files of any content: reading never fails, writing a key reads back,
// and keys that were not written keep their values.
#include "settings/IniFiles.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string TempPath(const char *name)
{
    static const std::string dir = [] {
        // fsync on a memory file system keeps 20000 atomic saves quick.
        char tmpl[] = "/dev/shm/fuzz_inifile_XXXXXX";
        const char *d = mkdtemp(tmpl);
        if (!d) {
            char fallback[] = "/tmp/fuzz_inifile_XXXXXX";
            d = mkdtemp(fallback);
            return std::string(d ? d : "/tmp");
        }
        return std::string(d);
    }();
    // Removed again when the run ends.
    static const struct Cleanup {
        ~Cleanup()
        {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } cleanup;
    return dir + "/" + name;
}

bool IsAscii(const std::string &s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const std::string path = TempPath("in.ini");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string cachePath, baud;
    {
        bsv::TIniFile ini(path);
        cachePath = ini.ReadString("Cache", "Path", "<none>");
        baud = ini.ReadString("GpsInterface", "Baud", "<none>");
        (void)ini.ReadInteger("GpsInterface", "ComNumber", 1);
        (void)ini.ReadBool("GpsInterface", "ComOpen", false);
        ini.WriteString("FuzzSection", "FuzzKey", "value 1");
        ini.WriteInteger("GpsInterface", "ComNumber", 7);
        ini.UpdateFile();
    }
    bsv::TIniFile again(path);
    if (again.ReadString("FuzzSection", "FuzzKey", "") != "value 1")
        std::abort();
    if (again.ReadInteger("GpsInterface", "ComNumber", 0) != 7)
        std::abort();
    // Files of other encodings may be re-encoded; plain ASCII must stay as it was.
    if (IsAscii(bytes) && (again.ReadString("Cache", "Path", "<none>") != cachePath ||
                           again.ReadString("GpsInterface", "Baud", "<none>") != baud))
        std::abort();
    return 0;
}
