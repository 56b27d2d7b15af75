// Replay driver for fuzz targets in ordinary builds: runs every file of the
// corpus folders given on the command line, then a fixed-seed stream of
// mutations of them (bit flips, cuts, splices, random bytes), so that CI with
// sanitizers keeps exercising the target without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Defined by whichever target this driver is linked with.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

static void run(const std::string &s)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(s.data()), s.size());
}

int main(int argc, char **argv)
{
    std::vector<std::string> seeds;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        // Paths that do not exist are skipped without a message.
        if (!std::filesystem::exists(p))
            continue;
        auto add = [&](const std::filesystem::path &f) {
            std::ifstream in(f, std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        if (std::filesystem::is_directory(p)) {
            for (auto &e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file())
                    add(e.path());
        } else {
            add(p);
        }
    }
    // With no seeds the empty input is used, so rng() % seeds.size() never divides by zero.
    if (seeds.empty())
        seeds.emplace_back("");
    for (auto &s : seeds)
        run(s);

    // A fixed seed makes the mutation stream repeatable, so a failure in CI recurs on rerun.
    std::mt19937 rng(12345);
    const char *env = std::getenv("BSV_FUZZ_RUNS");
    // atoi gives 0 for text that is not a number, and then no mutations run.
    const int runs = env ? std::atoi(env) : 20000;
    for (int i = 0; i < runs; ++i) {
        std::string s = seeds[rng() % seeds.size()];
        // Each mutated input gets one to eight edits.
        int edits = 1 + rng() % 8;
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 6) {
            case 0: if (!s.empty()) s[rng() % s.size()] ^= char(1u << (rng() % 8)); break;
            // erase trims a count that runs past the end, so removing up to 16 bytes near the end
            // is fine.
            case 1: if (!s.empty()) s.erase(rng() % s.size(), 1 + rng() % 16); break;
            // The position rng() % s.size() is never the end, so the byte goes before the last
            // character.
            case 2: s.insert(s.empty() ? 0 : rng() % s.size(), 1, char(rng() % 256)); break;
            case 3: { const std::string &o = seeds[rng() % seeds.size()];
                      if (!o.empty()) { auto from = rng() % o.size(); s.insert(s.empty() ? 0 : rng() % s.size(), o.substr(from, 1 + rng() % 32)); } } break;
            case 4: if (!s.empty()) s.resize(rng() % s.size()); break;
            // One of 22 characters is appended: separators, CR, LF, digits, signs and exponent
            // letters.
            case 5: s += char(" ;,.$*\r\n0123456789-+eE"[rng() % 22]); break;
            }
        }
        run(s);
    }
    // Reaching this line means no input aborted.
    std::printf("fuzz replay: %zu seeds, %d mutations, no failure\n", seeds.size(), runs);
    return 0;
}
