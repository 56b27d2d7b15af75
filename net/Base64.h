#pragma once
// Base64 (RFC 4648 alphabet, with "=" padding, no line breaks), used for the
// Basic authorization headers sent to web servers and proxies.
#include <string>
#include <string_view>

namespace bsv {

// The letter of a 6-bit value v (0..63).
char Base64Letter(int v);
// The Base64 text of the bytes of S.
std::string EncodeBase64(std::string_view S);

} // namespace bsv
