#pragma once
// Error codes of the serial library and the exception classes they become.
// The core and the device layer return negative codes; the port component
// turns each into an exception of the class chosen by the code, whose message
// comes from the library's string table (MessageIdForCode).
#include "base/Errors.h"
#include <string>

namespace bsv {

// Codes the core and the device layer produce.
namespace ser {
constexpr int ecOK = 0;
constexpr int ecOutOfMemory = -8;
constexpr int ecDeviceNotFound = -103;
constexpr int ecBadHandle = -1001;
constexpr int ecBadArgument = -1002;
constexpr int ecBadId = -2001;
constexpr int ecAlreadyOpen = -2008;
constexpr int ecNoHandles = -2009;
constexpr int ecNoPortSelected = -2011;
constexpr int ecNullApi = -3001;
constexpr int ecNotSupported = -3002;
constexpr int ecPutBlockFail = -3004;
constexpr int ecGetBlockFail = -3005;
constexpr int ecBufferIsEmpty = -3007;
constexpr int ecTracingNotEnabled = -3008;
constexpr int ecLoggingNotEnabled = -3009;
constexpr int ecNoMoreTriggers = -5001;
constexpr int ecTriggerTooLong = -5002;
constexpr int ecBadTriggerHandle = -5003;
} // namespace ser

class ESerException : public Error {
public:
    // Message from the string table: id |Code| when useCodeAsId, else MessageIdForCode(Code).
    ESerException(int code, bool useCodeAsId);
    // A plain message; ErrorCode 0.
    explicit ESerException(const std::string &msg) : Error(msg), m_code(0) {}
    int ErrorCode() const { return m_code; }

protected:
    ESerException(const std::string &msg, int code) : Error(msg), m_code(code) {}

private:
    int m_code;
};

// Group and leaf classes: BSV_SER_EXC(Name, Base).
#define BSV_SER_EXC(Name, Base)                                                                    \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        using Base::Base;                                                                          \
    };
BSV_SER_EXC(EGeneral, ESerException)
BSV_SER_EXC(EOpenComm, ESerException)
BSV_SER_EXC(ESerialIO, ESerException)
BSV_SER_EXC(EModem, ESerException)
BSV_SER_EXC(ETrigger, ESerException)
BSV_SER_EXC(EProtocol, ESerException)
BSV_SER_EXC(EINI, ESerException)
BSV_SER_EXC(EFax, ESerException)
BSV_SER_EXC(ETapi, ESerException)
#define BSV_SER_LEAF(Name, Code, Group) BSV_SER_EXC(Name, Group)
#include "serial/SerCodes.inc"
#undef BSV_SER_LEAF
BSV_SER_EXC(ETapiInvalCallHandle, ETapi)
#undef BSV_SER_EXC

// Raised by the string-resource reader.
class ESerStringResourceError : public Error {
public:
    using Error::Error;
};

// Id of the string-table text for a code: 13800..13900 as is, 100..199 + 11800,
// else (N mod 1000) + (N div 1000) * 100 + 11000, N = |Code| as a 16-bit value.
int MessageIdForCode(int code);
// The string-table text of an id; empty when the table has none.
std::string SerErrorText(int id);

// Returns code unchanged when it is >= 0 or while the component is loading;
// otherwise throws the exception the code stands for.
int CheckPortResult(bool loading, int code);
// Throws the exception of a negative code (never returns for one).
[[noreturn]] void RaiseSerError(int code);

} // namespace bsv
