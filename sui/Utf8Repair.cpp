/*
 * Replaces bytes that are not well-formed UTF-8, first scanning for a bad one and then rebuilding
 * the text from there.
 */
#include "sui/Utf8Repair.h"

#include <cstdint>

namespace sui {

namespace {

// Length of the well-formed sequence at text[i], or 0 when the byte there does not start one.
size_t sequenceLength(const std::string& text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            lo = 0xA0;  // overlong
        if (lead == 0xED)
            hi = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            lo = 0x90;  // overlong
        if (lead == 0xF4)
            hi = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    // This check must precede the reads of the following bytes; a sequence cut off by the end of
    // the text counts as malformed.
    if (text.size() - i < length)
        return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi)
        return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return length;
}

}  // namespace

bool repairUtf8(std::string& text)
{
    // Well-formed text is only scanned, never copied.
    size_t i = 0;
    while (i < text.size()) {
        size_t n = sequenceLength(text, i);
        if (n == 0)
            break;
        i += n;
    }
    if (i == text.size())
        return false;
    std::string repaired(text, 0, i);
    repaired.reserve(text.size() + 8);
    while (i < text.size()) {
        if (size_t n = sequenceLength(text, i)) {
            repaired.append(text, i, n);
            i += n;
        } else {
            // Only one byte is skipped, so a valid character right after a broken sequence
            // survives: E2 82 41 becomes two U+FFFD and "A".
            repaired += "\xEF\xBF\xBD";
            ++i;
        }
    }
    text = std::move(repaired);
    return true;
}

}  // namespace sui
