/*
 * Maps negative library codes to message texts and to exception classes. MessageIdForCode folds a
 * code into a string-table id, SerErrorText looks that id up in a fixed table, and ESerException
 * builds its message that way. RaiseSerError picks the class from the leaf list and then from code
 * ranges, and CheckPortResult is the gate a port result passes through.
 */
#include "serial/SerExcept.h"

#include <cstdlib>
#include <map>

namespace bsv {

namespace {

// The library's error texts, by string-table id.
const std::map<int, const char *> &ErrorTexts()
{
    // Function-local static: built once on first use, with initialisation the language makes
    // thread-safe.
    static const std::map<int, const char *> texts = {
        {11000, "OK"},
        {11002, "File not found"},
        {11003, "Path not found"},
        {11004, "Too many open files"},
        {11005, "File access denied"},
        {11006, "Invalid file handle"},
        {11008, "Insufficient memory"},
        {11015, "Invalid drive"},
        {11018, "No more files"},
        {11101, "Bad handle passed to com function"},
        {11102, "Bad argument passed to function"},
        {11103, "Got quit message"},
        {11104, "Terminal buffer greater than 65521"},
        {11105, "ComPort component not assigned"},
        {11106, "Internal error creating window class"},
        {11201, "ie_BadId - Specified comport doesn't exist"},
        {11202, "ie_Baudrate - unsupported baud rate"},
        {11203, "ie_Bytesize - invalid byte size"},
        {11204, "ie_Default - error in default parameters"},
        {11205, "ie_Hardware - Specified comport in use"},
        {11206, "ie_Memory - unable to allocate queues"},
        {11207, "ie_NOpen - device not open"},
        {11208, "ie_Open - device already open"},
        {11209, "No more handles, can't open port"},
        {11210, "No timers available"},
        {11211, "The ComNumber property of the TSerComPort has not been set"},
        {11301, "No device layer specified"},
        {11302, "Function not supported by driver"},
        {11303, "EnableCommNotification failed"},
        {11304, "Failed to put entire block"},
        {11305, "Failed to get entire block"},
        {11306, "Output buffer too small for block"},
        {11307, "Buffer is empty"},
        {11308, "Tracing not enabled"},
        {11309, "Logging not enabled"},
        {11501, "No more trigger slots"},
        {11502, "Data trigger too long"},
        {11503, "Bad trigger handle"},
        {11900, "Attempt to read beyond end of file"},
        {11901, "Disk is full"},
        {11902, "File/device not assigned"},
        {11903, "File/device not open"},
        {11904, "File/device not open for input"},
        {11905, "File/device not open for output"},
        {11950, "Disk is write-protected"},
        {11951, "Unknown disk unit"},
        {11952, "Drive is not ready"},
        {11953, "Unknown command"},
        {11954, "Data error"},
        {11955, "Bad request structure length"},
        {11956, "Seek error"},
        {11957, "Unknown media type"},
        {11958, "Disk sector not found"},
        {11959, "Printer is out of paper"},
        {11960, "Device write error"},
        {11961, "Device read error"},
        {11962, "General failure"},
    };
    return texts;
}

std::string MessageFor(int code, bool useCodeAsId)
{
    // With useCodeAsId the magnitude itself is the id, so -11208 and 11208 give the same text.
    return SerErrorText(useCodeAsId ? std::abs(code) : MessageIdForCode(code));
}

template <class E>[[noreturn]] void Raise(int code)
{
    // Leaf exceptions always derive the message id from the code, never use the code as an id.
    throw E(code, false);
}

} // namespace

ESerException::ESerException(int code, bool useCodeAsId)
    : Error(MessageFor(code, useCodeAsId)), m_code(code)
{
}

int MessageIdForCode(int code)
{
    // The magnitude is cut to 16 bits before the ranges are tested, so magnitudes above 65535
    // wrap.
    const int n = static_cast<std::uint16_t>(std::abs(code));
    if (n >= 13800 && n <= 13900)
        return n;
    if (n >= 100 && n <= 199)
        return n + 11800;
    // Thousands become hundreds: -2008 gives 8 + 200 + 11000 = 11208, the already-open text; -103
    // took the branch above and gives 11903.
    return (n % 1000) + (n / 1000) * 100 + 11000;
}

std::string SerErrorText(int id)
{
    const auto &t = ErrorTexts();
    auto it = t.find(id);
    // An unknown id gives an empty string, not an error.
    return it == t.end() ? std::string() : std::string(it->second);
}

void RaiseSerError(int code)
{
    // Each leaf listed in SerCodes.inc gets its own case, so those codes are matched before any
    // range below.
    switch (code) {
#define BSV_SER_LEAF(Name, Code, Group)                                                            \
    case Code:                                                                                     \
        Raise<Name>(code);
#include "serial/SerCodes.inc"
#undef BSV_SER_LEAF
    case -6006:
    case -6008:
    case -6009:
        Raise<EProtocol>(code);
    default:
        break;
    }
    // Tested before the range because -8 also lies inside -2..-162.
    if (code == ser::ecOutOfMemory)
        throw OutOfMemoryError();
    // Remaining small codes become InOutError with the positive value: -5 gives id 11005, the
    // access-denied text, and carries 5.
    if (code <= -2 && code >= -162)
        throw InOutError(SerErrorText(MessageIdForCode(code)), -code);
    // Anything else gets a fixed message and ErrorCode 0.
    throw ESerException("Vurn exception");
}

int CheckPortResult(bool loading, int code)
{
    // While loading, negative codes are returned instead of thrown.
    if (code >= 0 || loading)
        return code;
    // RaiseSerError never returns, so no return value is needed after it.
    RaiseSerError(code);
}

} // namespace bsv
