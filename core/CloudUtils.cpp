/*
 * Turns bytes into text and back for identifiers, digests, URLs and stored passwords. The
 * file-local helpers do the per-character work: appendHex serves the identifiers and both digest
 * paths, readHexPair both hexadecimal decoders, and kBase64Alphabet and base64Value the two Base64
 * directions. Encrypt applies the XOR pass and then Base64; Decrypt undoes them in reverse order
 * and needs the same key. Failures that are detected show in the result, as an empty string,
 * false, null or -1. Only HexSha1Builder keeps state between calls.
 */
#include "core/CloudUtils.h"

#include <SDL2/SDL_log.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <new>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

namespace CloudUtils {

namespace {

// A character's position is its 6-bit value; base64Value must stay the exact inverse of this
// order.
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool kernelRandom(unsigned char* data, size_t length)
{
    size_t filled = 0;
    while (filled < length) {
        // The kernel may deliver fewer bytes than asked for, or be interrupted by a signal, so the
        // loop goes on from the bytes already filled.
        ssize_t got = getrandom(data + filled, length - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // Any other error, or no progress, ends the loop; the buffer may then be partly filled and
        // must not be used.
        if (got <= 0)
            return false;
        filled += static_cast<size_t>(got);
    }
    return true;
}

bool randomBytes(unsigned char* data, size_t length)
{
    // RAND_bytes returns 1 only on success. Otherwise the kernel fills the whole buffer from the
    // start.
    return RAND_bytes(data, static_cast<int>(length)) == 1 || kernelRandom(data, length);
}

// One byte as two lower-case hexadecimal digits, high half first.
void appendHex(std::string& out, unsigned char byte)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += hex[byte >> 4];
    out += hex[byte & 15];
}

// The value of a hexadecimal digit, -1 for any other character.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The leading hexadecimal number of a pair (or of one character): "1g" reads as 1, "x1" as 0.
unsigned char readHexPair(const char* text, size_t length)
{
    unsigned value = 0;
    for (size_t i = 0; i < length; ++i) {
        int digit = hexDigit(text[i]);
        if (digit < 0)
            break;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    // Callers pass at most two characters, so the value stays within 255 and the cast loses
    // nothing.
    return static_cast<unsigned char>(value);
}

// The padding sign "=" yields -1 as well, so Base64Decode has to test for it before it looks up
// the third or fourth character.
int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

std::string GenerateUuid(int byteCount)
{
    if (byteCount <= 0)
        return {};
    std::vector<unsigned char> bytes(static_cast<size_t>(byteCount));
    if (!randomBytes(bytes.data(), bytes.size())) {
        SDL_Log("No random bytes for a %d-byte identifier", byteCount);
        return {};
    }
    std::string out;
    out.reserve(bytes.size() * 2);
    // The bytes 01 ab come out as "ab01".
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it)
        appendHex(out, *it);
    return out;
}

std::string GenerateDecimalUuid(int digitCount)
{
    if (digitCount <= 0)
        return {};
    // Four digits per number, rounded up: 10 digits take (10 + 3) / 4 = 3 numbers, the last of
    // which supplies only two.
    std::vector<uint64_t> numbers(static_cast<size_t>((digitCount + 3) / 4));
    if (!randomBytes(reinterpret_cast<unsigned char*>(numbers.data()), numbers.size() * sizeof(uint64_t))) {
        SDL_Log("No random bytes for a %d-digit identifier", digitCount);
        return {};
    }
    std::string out;
    out.reserve(static_cast<size_t>(digitCount));
    for (uint64_t number : numbers) {
        for (int i = 0; i < 4 && static_cast<int>(out.size()) < digitCount; ++i) {
            out += static_cast<char>('0' + number % 10);
            number /= 10;
        }
    }
    return out;
}

std::string GetHexSha1(const std::string& data)
{
    return GetHexSha1(data.data(), static_cast<int>(data.size()));
}

std::string GetHexSha1(const char* data, int length)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    // A negative length counts as 0 and gives the digest of empty input.
    SHA1(reinterpret_cast<const unsigned char*>(data), length > 0 ? static_cast<size_t>(length) : 0, digest);
    std::string out;
    out.reserve(2 * SHA_DIGEST_LENGTH);
    for (unsigned char byte : digest)
        appendHex(out, byte);
    return out;
}

// The context pointer doubles as the state: null means that setup or an update failed, or that
// finish has run. From then on add does nothing and finish returns the empty string.
HexSha1Builder::HexSha1Builder() : context(EVP_MD_CTX_new())
{
    if (context && EVP_DigestInit_ex(context, EVP_sha1(), nullptr) != 1) {
        EVP_MD_CTX_free(context);
        context = nullptr;
    }
}

HexSha1Builder::~HexSha1Builder()
{
    EVP_MD_CTX_free(context);
}

void HexSha1Builder::add(const char* data, size_t length)
{
    // Empty parts are skipped. A failed update drops the context, so that finish cannot return a
    // digest of only some of the parts.
    if (context && length != 0 && EVP_DigestUpdate(context, data, length) != 1) {
        EVP_MD_CTX_free(context);
        context = nullptr;
    }
}

std::string HexSha1Builder::finish()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // A digest that could not be made matches no stored one: the empty text says so.
    if (!context || EVP_DigestFinal_ex(context, digest, &size) != 1)
        size = 0;
    // Cleared after freeing, so the destructor does not free it again and a second finish gives
    // the empty string.
    EVP_MD_CTX_free(context);
    context = nullptr;
    std::string out;
    out.reserve(2 * size);
    for (unsigned int i = 0; i < size; ++i)
        appendHex(out, digest[i]);
    return out;
}

std::string HextToString(const std::string& hex)
{
    std::string out;
    out.reserve(hex.size() / 2);
    // Steps through whole pairs only: "48690" gives "Hi" and the last 0 is left out.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(readHexPair(hex.data() + i, 2));
    return out;
}

bool Hex2Bin(const std::string& hex, unsigned char* out)
{
    for (size_t i = 0; i < hex.size(); i += 2) {
        // "abc" is read as "ab" and "c", writing the bytes ab and 0c. On a false return the bytes
        // before the bad pair have already been written.
        const size_t length = hex.size() - i >= 2 ? 2 : 1;
        const unsigned char byte = readHexPair(hex.data() + i, length);
        // A zero is only a zero when it is spelt so: "0x" or "zz" are not numbers.
        if (byte == 0 && hex.compare(i, length, length == 2 ? "00" : "0") != 0)
            return false;
        out[i / 2] = byte;
    }
    return true;
}

std::string EncodeURL(const char* text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    if (!text)
        return out;
    for (const char* p = text; *p; ++p) {
        // Unsigned, because a negative char would index outside the digit table below; the byte e9
        // becomes "%E9".
        const unsigned char c = static_cast<unsigned char>(*p);
        // strchr would also match the terminating NUL, but the loop ends before c can be 0.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || std::strchr("!'()*-._~", c)) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

unsigned long Base64GetEncodedLength(unsigned long n)
{
    // The text needs 4 characters per started group of three, plus the NUL. For n = 4 that is 9,
    // and 4 * 4 / 3 + 5 = 10 covers it.
    return n * 4 / 3 + 5;
}

void Base64Encode(char* out, const char* data, unsigned long length, unsigned long* outLength)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    char* p = out;
    unsigned long i = 0;
    for (; i + 3 <= length; i += 3) {
        // Three bytes form one 24-bit number, which is cut into four 6-bit indices: "Man" gives
        // 19, 22, 5, 46, hence "TWFu".
        const unsigned group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        *p++ = kBase64Alphabet[(group >> 18) & 63];
        *p++ = kBase64Alphabet[(group >> 12) & 63];
        *p++ = kBase64Alphabet[(group >> 6) & 63];
        *p++ = kBase64Alphabet[group & 63];
    }
    // One or two bytes are left over; the missing bits are zero and "=" fills the group: "Ma"
    // gives "TWE=", "M" gives "TQ==".
    if (i < length) {
        const bool two = i + 1 < length;
        const unsigned group = (bytes[i] << 16) | (two ? bytes[i + 1] << 8 : 0);
        *p++ = kBase64Alphabet[(group >> 18) & 63];
        *p++ = kBase64Alphabet[(group >> 12) & 63];
        *p++ = two ? kBase64Alphabet[(group >> 6) & 63] : '=';
        *p++ = '=';
    }
    *p = '\0';
    // The count leaves out the NUL.
    if (outLength)
        *outLength = static_cast<unsigned long>(p - out);
}

char* Base64Encode(const char* data, unsigned long length, unsigned long* outLength)
{
    char* out = new (std::nothrow) char[Base64GetEncodedLength(length)];
    // When the allocation fails, outLength is left untouched.
    if (out)
        Base64Encode(out, data, length, outLength);
    return out;
}

std::string Base64Encode(const char* data, unsigned long length)
{
    // Sized for the terminating NUL too, then cut to the characters actually written.
    std::string out(Base64GetEncodedLength(length), '\0');
    unsigned long written = 0;
    Base64Encode(out.data(), data, length, &written);
    out.resize(written);
    return out;
}

int Base64Decode(char* out, const char* text)
{
    // A null text counts as empty and decodes to 0 bytes.
    return Base64Decode(out, text, text ? static_cast<unsigned long>(std::strlen(text)) : 0);
}

int Base64Decode(char* out, const char* text, unsigned long length)
{
    // Only whole groups of four are read: a short tail is refused instead of being read past
    // the end of the text.
    if (length % 4 != 0)
        return -1;
    int written = 0;
    for (unsigned long i = 0; i < length; i += 4) {
        const char* group = text + i;
        const int a = base64Value(group[0]);
        const int b = base64Value(group[1]);
        if (a < 0 || b < 0)
            return -1;
        // The first byte takes all of a and the top two bits of b. For "TWE=", a = 19 and b = 22
        // give 19 * 4 + 1 = 77, "M".
        out[written++] = static_cast<char>((a << 2) | (b >> 4));
        if (group[2] == '=') {
            if (group[3] != '=')
                return -1;
            // Padding ends the decoding at once; characters after this group are not looked at.
            return written;
        }
        const int c = base64Value(group[2]);
        if (c < 0)
            return -1;
        out[written++] = static_cast<char>(((b & 15) << 4) | (c >> 2));
        if (group[3] == '=')
            return written;
        const int d = base64Value(group[3]);
        if (d < 0)
            return -1;
        out[written++] = static_cast<char>(((c & 3) << 6) | d);
    }
    return written;
}

void SymmetricEncryption(char* out, const char* data, unsigned long length, const std::string& key)
{
    // An empty key has to be handled apart, since the modulo below would divide by zero. memmove
    // allows the two buffers to overlap.
    if (key.empty()) {
        if (out != data)
            std::memmove(out, data, length);
        return;
    }
    // XOR is its own inverse, so a second call with the same key restores the data.
    for (unsigned long i = 0; i < length; ++i)
        out[i] = static_cast<char>(data[i] ^ key[i % key.size()]);
}

std::string Encrypt(const std::string& text, const std::string& key)
{
    std::string bytes(text);
    SymmetricEncryption(bytes.data(), bytes.data(), bytes.size(), key);
    return Base64Encode(bytes.data(), bytes.size());
}

std::string Decrypt(const std::string& text, const std::string& key)
{
    // Room for three bytes per group of four, since the decoder writes without knowing the
    // buffer's size. Lengths that are not a multiple of four are refused before anything is
    // written.
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    const int length = Base64Decode(bytes.data(), text.data(), text.size());
    // An invalid text and an empty one both give an empty result, so callers cannot tell them
    // apart.
    if (length < 0)
        return {};
    bytes.resize(static_cast<size_t>(length));
    SymmetricEncryption(bytes.data(), bytes.data(), bytes.size(), key);
    return bytes;
}

std::string GetFileExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string(".") : name.substr(dot);
}

bool StringEndsWith(const std::string& text, const char* suffix)
{
    const size_t length = suffix ? std::strlen(suffix) : 0;
    // The size test comes first because the subtraction would wrap for a text shorter than the
    // suffix. A null suffix acts as an empty one, which matches every text.
    return text.size() >= length && text.compare(text.size() - length, length, suffix ? suffix : "") == 0;
}

std::string GetDeviceName()
{
    // Zero-filled and passed one byte short, so the name stays NUL-terminated even if it is cut
    // off.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::string GetCPUBrandString()
{
    // Linux names the processor in its "model name" line.
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);) {
        // Searching backwards from position 0 can only match at the start of the line, which makes
        // this a prefix test.
        if (line.rfind("model name", 0) != 0)
            continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            return {};
        size_t start = line.find_first_not_of(" \t", colon + 1);
        // The first matching line decides, and at most 99 characters of its value are kept.
        return start == std::string::npos ? std::string() : line.substr(start, 99);
    }
    return {};
}

}  // namespace CloudUtils
