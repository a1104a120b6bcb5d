// The cloud service's helpers against the standards they implement (FIPS 180 SHA-1, RFC 4648
// Base64) and the rules of their own encodings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/CloudUtils.h"

namespace {

// Expected digests are lowercase hex compared as text, so a change of letter case in GetHexSha1
// fails here as surely as a wrong hash.
TEST(cloud_utils, sha1FollowsTheStandardVectors)
{
    struct Case {
        std::string input;
        const char* digest;
    };
    // The third input is 56 bytes long: with the 0x80 byte and the 8-byte length SHA-1 appends, it
    // makes 65 bytes and spills into a second 64-byte block. The million letters run through many
    // blocks.
    const Case cases[] = {
        { "", "da39a3ee5e6b4b0d3255bfef95601890afd80709" },
        { "abc", "a9993e364706816aba3e25717850c26c9cd0d89d" },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1" },
        { std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CloudUtils::GetHexSha1(c.input), c.digest) << c.input.substr(0, 60);
    // Bytes after a NUL count: the digest is of the given length.
    const char withNul[] = { 'a', '\0', 'b' };
    // The array has no terminator, so the length must be passed. A digest that stopped at the NUL
    // would equal that of "a".
    EXPECT_NE(CloudUtils::GetHexSha1(withNul, 3), CloudUtils::GetHexSha1("a"));
}

TEST(cloud_utils, base64FollowsRfc4648BothWays)
{
    const std::pair<const char*, const char*> vectors[] = {
        { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" }, { "fooba", "Zm9vYmE=" }, { "foobar", "Zm9vYmFy" },
    };
    for (const auto& [plain, encoded] : vectors) {
        SCOPED_TRACE(plain);
        const unsigned long length = std::strlen(plain);
        EXPECT_EQ(CloudUtils::Base64Encode(plain, length), encoded);
        char buffer[16] = {};
        // No vector encodes to 99 characters, so for the empty text a result of 0 proves that the
        // encoder stored the count.
        unsigned long written = 99;
        // Asserted, not expected: the next call writes into the 16-byte buffer with no size given.
        ASSERT_LE(CloudUtils::Base64GetEncodedLength(length), sizeof buffer);
        CloudUtils::Base64Encode(buffer, plain, length, &written);
        EXPECT_STREQ(buffer, encoded);
        EXPECT_EQ(written, std::strlen(encoded));
        char decoded[16] = {};
        EXPECT_EQ(CloudUtils::Base64Decode(decoded, encoded), static_cast<int>(length));
        EXPECT_EQ(std::string(decoded, length), plain);
    }
    // Every byte value survives the round trip.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    const std::string text = CloudUtils::Base64Encode(all.data(), all.size());
    // 256 bytes are 85 groups of three and one byte over, so the text has 86 groups of four.
    // Decoded whole, these fill 258 bytes; the 3 spare bytes leave room for that.
    std::string back(all.size() + 3, '\0');
    ASSERT_EQ(CloudUtils::Base64Decode(back.data(), text.c_str()), 256);
    EXPECT_EQ(back.substr(0, 256), all);
}

// A text the decoder must refuse; an unpadded tail among them is refused instead of being read
// past its end.
TEST(cloud_utils, base64RefusesWhatIsNotWholeGroupsOfTheAlphabet)
{
    // The last two texts have a length divisible by four, so only the place of their padding can
    // refuse them.
    for (const char* text : { "Zg", "Zm8", "Zm9vY", "Zm9v Yg==", "Zm9v\nYg==", "Zm9v!mFy", "=Zg=", "Zg=v" }) {
        char out[16];
        EXPECT_EQ(CloudUtils::Base64Decode(out, text), -1) << text;
    }
    // The length-bound form never looks beyond the length it is given.
    const char unterminated[] = { 'Z', 'm', '9', 'v', 'Y', 'g' };
    char out[16];
    // Four characters are the whole group "Zm9v", giving the 3 bytes of "foo"; six leave the half
    // group "Yg", which is refused.
    EXPECT_EQ(CloudUtils::Base64Decode(out, unterminated, 4), 3);
    EXPECT_EQ(CloudUtils::Base64Decode(out, unterminated, 6), -1);
}

TEST(cloud_utils, passwordsSurviveEncryptionAndABrokenTextGivesNothing)
{
    const std::string key = "a-key-of-some-length";
    for (const std::string& text : { std::string(), std::string("p"), std::string("pass word \xc3\xa9\x01"),
                                    std::string(200, 'x') }) {
        const std::string sealed = CloudUtils::Encrypt(text, key);
        // The empty text is exempt because find reports it at position 0 of any string.
        EXPECT_EQ(text.empty() || sealed.find(text) == std::string::npos, true);
        EXPECT_EQ(CloudUtils::Decrypt(sealed, key), text);
    }
    // Failure returns the same empty string as a sealed empty password, so a caller can't tell the
    // two apart by the result.
    EXPECT_EQ(CloudUtils::Decrypt("not base64!", key), "");
}

TEST(cloud_utils, formEncodingKeepsOnlyTheUnreservedCharacters)
{
    // A space becomes a plus, and each byte of a UTF-8 character is escaped by itself in uppercase
    // hex.
    EXPECT_EQ(CloudUtils::EncodeURL("a b/c~'()*!-._\xc3\xa9"), "a+b%2Fc~'()*!-._%C3%A9");
    EXPECT_EQ(CloudUtils::EncodeURL("100%&x=y"), "100%25%26x%3Dy");
}

TEST(cloud_utils, hexadecimalReadersFollowTheirRules)
{
    // Digits are read in pairs and an odd last one is dropped: 41 and 42 give "AB", the 4 is lost.
    EXPECT_EQ(CloudUtils::HextToString("41424"), "AB");
    // A pair counts up to its first non-hex character: "1g" gives 1, "x1" gives 0. The explicit
    // length keeps the NUL in the expected string.
    EXPECT_EQ(CloudUtils::HextToString("1gx1"), std::string("\x01\x00", 2));
    EXPECT_EQ(CloudUtils::HextToString("4"), "");
    unsigned char out[4] = {};
    // Unlike HextToString, a lone last digit makes a byte of its own here, and a non-hex character
    // fails the call.
    EXPECT_TRUE(CloudUtils::Hex2Bin("00ff7", out));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0xff);
    EXPECT_EQ(out[2], 7);
    EXPECT_FALSE(CloudUtils::Hex2Bin("0x", out));
    EXPECT_TRUE(CloudUtils::Hex2Bin("", out));
}

TEST(cloud_utils, namesAndIdentifiers)
{
    EXPECT_EQ(CloudUtils::GetFileExtension("model.final.y3d"), ".y3d");
    // A name without a dot gives a lone dot, not an empty string.
    EXPECT_EQ(CloudUtils::GetFileExtension("README"), ".");
    EXPECT_TRUE(CloudUtils::StringEndsWith("font.zip", ".zip"));
    // The suffix is longer than the text, so a start position computed by subtraction would fall
    // below zero.
    EXPECT_FALSE(CloudUtils::StringEndsWith("zip", "a.zip"));
    const std::string decimal = CloudUtils::GenerateDecimalUuid(32);
    EXPECT_EQ(decimal.size(), 32u);
    EXPECT_EQ(decimal.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_NE(CloudUtils::GenerateDecimalUuid(30), CloudUtils::GenerateDecimalUuid(30));
    EXPECT_FALSE(CloudUtils::GetDeviceName().empty());
}

}  // namespace
