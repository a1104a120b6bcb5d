#pragma once

#include <cstddef>
#include <string>

// Static helpers of the cloud service: random identifiers, SHA-1 digests, hexadecimal, Base64
// and URL encodings, the protection of a saved account password, file-name tests and two facts
// about the machine.
struct evp_md_ctx_st;

namespace CloudUtils {

// `byteCount` random bytes as 2 x byteCount lower-case hexadecimal digits, last byte first.
// The bytes come from OpenSSL's generator, else from the kernel; the empty string when
// neither can supply them (an identifier is never made from weak randomness).
std::string GenerateUuid(int byteCount);
// `digitCount` random decimal digits (leading zeros can occur), four from each random 64-bit
// number, lowest first; the empty string when no random bytes can be had.
std::string GenerateDecimalUuid(int digitCount);

// The SHA-1 digest of the bytes as 40 lower-case hexadecimal digits.
std::string GetHexSha1(const std::string& data);
std::string GetHexSha1(const char* data, int length);
// The same digest of bytes given in parts, so that a large text need not be joined first.
class HexSha1Builder {
public:
    HexSha1Builder();
    ~HexSha1Builder();
    HexSha1Builder(const HexSha1Builder&) = delete;
    HexSha1Builder& operator=(const HexSha1Builder&) = delete;
    void add(const char* data, size_t length);
    void add(const std::string& text) { add(text.data(), text.size()); }
    // The digest of everything added; the builder is spent afterwards.
    std::string finish();

private:
    ::evp_md_ctx_st* context { nullptr };
};

// The bytes spelt by each complete pair of characters; a pair that does not start with a
// hexadecimal digit gives 0, an odd last character is ignored.
std::string HextToString(const std::string& hex);
// One byte per pair into `out` (an odd last character is read alone); false at the first pair
// that reads as 0 without being "00". `out` holds half the length rounded up.
bool Hex2Bin(const std::string& hex, unsigned char* out);

// Form encoding: letters, digits and ! ' ( ) * - . _ ~ stay, a space becomes "+", every other
// byte "%XX" with upper-case digits.
std::string EncodeURL(const char* text);

// A buffer size that always holds the Base64 text of n bytes and its terminating NUL.
unsigned long Base64GetEncodedLength(unsigned long n);
// Standard alphabet, "=" padding, no line breaks; `out` receives the text and a NUL.
void Base64Encode(char* out, const char* data, unsigned long length, unsigned long* outLength);
// The same into a new array (released with delete[]); null when it cannot be allocated.
char* Base64Encode(const char* data, unsigned long length, unsigned long* outLength);
std::string Base64Encode(const char* data, unsigned long length);
// Decodes the NUL-terminated text in groups of four; "=" in the third or fourth place ends the
// data. Returns the bytes written, or -1 at a character outside the alphabet (white space
// included) or a text that does not end on a whole group. `out` holds three bytes per four
// characters.
int Base64Decode(char* out, const char* text);
// The same over exactly `length` characters of text (which need not be NUL-terminated).
int Base64Decode(char* out, const char* text, unsigned long length);

// out[i] = data[i] XOR key[i mod key length]; out may be data. Nothing changes with an empty key.
void SymmetricEncryption(char* out, const char* data, unsigned long length, const std::string& key);
// The Base64 text of the bytes keyed with `key` (a cloud root's password key), and back (empty
// for an invalid Base64 text). The key is the caller's: each cloud root has its own
// configuration, so no key is kept for the whole process.
std::string Encrypt(const std::string& text, const std::string& key);
std::string Decrypt(const std::string& text, const std::string& key);

// The text from the last "." to the end, the dot included; "." when the name has no dot.
std::string GetFileExtension(const std::string& name);
bool StringEndsWith(const std::string& text, const char* suffix);

// The machine's host name, and its processor's brand text (empty when it cannot be read).
std::string GetDeviceName();
std::string GetCPUBrandString();

}  // namespace CloudUtils
