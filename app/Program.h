#pragma once
// The program from its start to its end: the application object, the
// start-up formats, the windows, the message loop and the shut-down, also
// when the system asks the program to end (EndSignals.h).
#include <functional>

namespace bsv {

class TAppWindows;

// Runs the program and returns its exit status: 0 after the start window's
// Close, 128 + the signal's number after an end signal. started, when given,
// runs once the windows exist and the start window is shown, just before
// the message loop.
int RunProgram(int argc, char **argv, const std::function<void(TAppWindows &)> &started = {});

} // namespace bsv
