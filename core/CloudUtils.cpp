#include "core/CloudUtils.h"

#include <SDL2/SDL_log.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cerrno>
#include <sys/random.h>
#include <vector>

namespace CloudUtils {

namespace {

bool kernelRandom(unsigned char* data, size_t length)
{
    size_t filled = 0;
    while (filled < length) {
        ssize_t got = getrandom(data + filled, length - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        filled += static_cast<size_t>(got);
    }
    return true;
}

// One byte as two lower-case hexadecimal digits, high half first.
void appendHex(std::string& out, unsigned char byte)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += hex[byte >> 4];
    out += hex[byte & 15];
}

}  // namespace

std::string GenerateUuid(int byteCount)
{
    if (byteCount <= 0)
        return {};
    std::vector<unsigned char> bytes(static_cast<size_t>(byteCount));
    if (RAND_bytes(bytes.data(), byteCount) != 1 && !kernelRandom(bytes.data(), bytes.size())) {
        SDL_Log("No random bytes for a %d-byte identifier", byteCount);
        return {};
    }
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it)
        appendHex(out, *it);
    return out;
}

std::string GetHexSha1(const std::string& data)
{
    return GetHexSha1(data.data(), static_cast<int>(data.size()));
}

std::string GetHexSha1(const char* data, int length)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(data), length > 0 ? static_cast<size_t>(length) : 0, digest);
    std::string out;
    out.reserve(2 * SHA_DIGEST_LENGTH);
    for (unsigned char byte : digest)
        appendHex(out, byte);
    return out;
}

}  // namespace CloudUtils
