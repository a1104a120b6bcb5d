#pragma once

#include <string>

namespace CloudUtils {

// `byteCount` random bytes as 2 x byteCount lower-case hexadecimal digits, last byte first.
// The bytes come from OpenSSL's generator, else from the kernel; the empty string when
// neither can supply them (an identifier is never made from weak randomness).
std::string GenerateUuid(int byteCount);

}  // namespace CloudUtils
