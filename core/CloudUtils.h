#pragma once

#include <string>

namespace CloudUtils {

// `byteCount` random bytes as 2 x byteCount lower-case hexadecimal digits, last byte first.
// The bytes come from OpenSSL's generator, else from the kernel; the empty string when
// neither can supply them (an identifier is never made from weak randomness).
std::string GenerateUuid(int byteCount);

// The SHA-1 digest of the bytes as 40 lower-case hexadecimal digits.
std::string GetHexSha1(const std::string& data);
std::string GetHexSha1(const char* data, int length);

}  // namespace CloudUtils
