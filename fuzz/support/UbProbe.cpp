// A fuzz target with one fault: an input beginning "UB" overflows a signed
// integer. Built with the project's fuzz flags by FuzzBuildStops.cmake.
#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size >= 2 && data[0] == 'U' && data[1] == 'B') {
        volatile int near = INT_MAX - 10;
        volatile int sum = near + data[1]; // 'B' is 66: past INT_MAX
        (void)sum;
    }
    return 0;
}
