#pragma once
// Exception types shared by every library. Each carries the English message
// the user sees; the command wrapper (widgets/Command.h) shows it in a box.
#include <stdexcept>
#include <string>

namespace bsv {

// General failure of a user command ("No routes defined", ...).
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Number, date or time text that cannot be converted.
class ConvertError : public Error {
public:
    using Error::Error;
};

// A floating-point failure, checked for explicitly where C++ would carry
// inf or NaN on silently: division by zero, an invalid operation or an
// overflow ("Division by zero", "Invalid floating point operation").
class MathError : public Error {
public:
    using Error::Error;
    static MathError divisionByZero() { return MathError("Division by zero"); }
    static MathError invalidOperation() { return MathError("Invalid floating point operation"); }
};

// File, printer or device input/output failure with a numeric code.
class InOutError : public Error {
public:
    InOutError(const std::string &msg, int code = 0) : Error(msg), m_code(code) {}
    int ErrorCode() const { return m_code; }

private:
    int m_code;
};

// "Insufficient memory", optionally followed by what could not be done.
class OutOfMemoryError : public Error {
public:
    OutOfMemoryError() : Error("Insufficient memory") {}
    explicit OutOfMemoryError(const std::string &what) : Error("Insufficient memory " + what) {}
};

} // namespace bsv
