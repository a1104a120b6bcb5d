/*
 * Writes and reads binary fields and length-framed records in one byte buffer. The write functions
 * serve two passes: with a negative position they only count, and from position 0 upwards they
 * copy into a buffer that must already be big enough. DesignReader checks its reads in take, and a
 * failure is sticky, so a caller can read a run of fields and test ok() once afterwards.
 * beginRecord and endRecord bracket a record, whose end follows from the stored length and not
 * from what was read.
 */
#include "designformats/trazio/DesignStream.h"

#include <cstring>

namespace {

// Real designs nest groups a handful of levels deep; this bound only stops crafted files.
constexpr int kMaxNesting = 200;

template <typename T>
void writeRaw(char* buffer, int& position, const T& value)
{
    // Starting at -1, an int32 and a byte lead to -6, so the size is the distance travelled, 5.
    // Zero already means real writing, so a count cannot start there.
    if (position < 0) {
        position -= static_cast<int>(sizeof(T));
        return;
    }
    // memcpy needs no alignment and keeps the machine's byte order, so the little-endian layout
    // relies on a little-endian machine.
    std::memcpy(buffer + position, &value, sizeof(T));
    position += static_cast<int>(sizeof(T));
}

}  // namespace

// For example, 0xff0000ff gives red 1, green 0, blue 0 and alpha 1.
scolor::scolor(unsigned packed)
    : r(static_cast<float>(packed & 0xffu) / 255.0f)
    , g(static_cast<float>((packed >> 8) & 0xffu) / 255.0f)
    , b(static_cast<float>((packed >> 16) & 0xffu) / 255.0f)
    , a(static_cast<float>((packed >> 24) & 0xffu) / 255.0f)
{
}

namespace {

// Truncates toward zero like the original integer conversion, but stays defined for values that
// do not fit: the packed colour is only ever shown, never trusted.
unsigned component(float v)
{
    float scaled = v * 255.0f;
    // The negated test also catches NaN, for which both comparisons are false.
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f))
        return 0;
    return static_cast<unsigned>(static_cast<int>(scaled));
}

}  // namespace

unsigned scolor::as32bit() const
{
    // A component of 0.5 becomes 127, since 127.5 is truncated. A red of 2 gives 510, or 0x1fe,
    // whose ninth bit falls into green.
    return component(r) | component(g) << 8 | component(b) << 16 | component(a) << 24;
}

void Vec2::SaveToStream(char* buffer, int& position, int&) const
{
    writesingle(buffer, position, x);
    writesingle(buffer, position, y);
}

void writelong(char* buffer, int& position, int32_t value) { writeRaw(buffer, position, value); }
void writesingle(char* buffer, int& position, float value) { writeRaw(buffer, position, value); }
void writebyte(char* buffer, int& position, signed char value) { writeRaw(buffer, position, value); }
void writeuint64(char* buffer, int& position, uint64_t value) { writeRaw(buffer, position, value); }

void writebool(char* buffer, int& position, bool value)
{
    writeRaw(buffer, position, static_cast<unsigned char>(value ? 1 : 0));
}

void writecolor(char* buffer, int& position, scolor value)
{
    writesingle(buffer, position, value.r);
    writesingle(buffer, position, value.g);
    writesingle(buffer, position, value.b);
    writesingle(buffer, position, value.a);
}

void writechars(char* buffer, int& position, const std::string& text)
{
    int n = static_cast<int>(text.size());
    if (position < 0) {
        position -= n;
        return;
    }
    std::memcpy(buffer + position, text.data(), text.size());
    position += n;
}

void writestring(char* buffer, int& position, const std::string& text)
{
    // The prefix counts the characters alone, unlike a record length, which includes its own four
    // bytes.
    writelong(buffer, position, static_cast<int32_t>(text.size()));
    writechars(buffer, position, text);
}

void writeVec2(char* buffer, int& position, Vec2 value)
{
    writesingle(buffer, position, value.x);
    writesingle(buffer, position, value.y);
}

void writesize(char* buffer, int index, int value)
{
    if (index < 0)
        return;
    std::memcpy(buffer + index, &value, sizeof value);
}

int beginRecordWrite(char* buffer, int& position)
{
    // The caller keeps this start for endRecordWrite; a nested record needs one of its own.
    int start = position;
    writelong(buffer, position, 0);
    return start;
}

// The length counts the placeholder too: a record started at 100 with one int32 as content ends at
// 108 and stores 8. Call this once the whole content is written.
void endRecordWrite(char* buffer, int start, int position)
{
    // In the measuring pass start and position are both negative and the difference is negative:
    // writesize ignores the negative index there.
    writesize(buffer, start, position - start);
}

const char* DesignReader::take(int& position, int n)
{
    // A failed read leaves position where it was, so a loop that waits for position to advance
    // must also test the reader.
    if (m_failed || !has(position, n)) {
        m_failed = true;
        return nullptr;
    }
    const char* p = m_data + position;
    position += n;
    return p;
}

template <typename T>
T DesignReader::readValue(int& position)
{
    T v {};
    if (const char* p = take(position, static_cast<int>(sizeof(T))))
        std::memcpy(&v, p, sizeof(T));
    return v;
}

int32_t DesignReader::readlong(int& position)
{
    return readValue<int32_t>(position);
}

float DesignReader::readsingle(int& position)
{
    return readValue<float>(position);
}

scolor DesignReader::readcolor(int& position)
{
    scolor c;
    c.r = readsingle(position);
    c.g = readsingle(position);
    c.b = readsingle(position);
    c.a = readsingle(position);
    return c;
}

signed char DesignReader::readbyte(int& position)
{
    const char* p = take(position, 1);
    return p ? static_cast<signed char>(*p) : 0;
}

bool DesignReader::readbool(int& position)
{
    return readbyte(position) != 0;
}

uint64_t DesignReader::readuint64(int& position)
{
    return readValue<uint64_t>(position);
}

std::string DesignReader::readstring(int& position)
{
    int32_t n = readlong(position);
    return readstringlen(position, n);
}

std::string DesignReader::readstringlen(int& position, int n)
{
    // A negative length is taken as empty here and does not fail the reader, whereas skipfield
    // treats it as damage.
    if (n <= 0)
        return {};
    const char* p = take(position, n);
    return p ? std::string(p, static_cast<size_t>(n)) : std::string();
}

int16_t DesignReader::readint16(int& position)
{
    return readValue<int16_t>(position);
}

double DesignReader::readfloat64(int& position)
{
    return readValue<double>(position);
}

Vec2 DesignReader::readVec2(int& position)
{
    Vec2 v;
    v.x = readsingle(position);
    v.y = readsingle(position);
    return v;
}

void DesignReader::skipfield(int& position)
{
    int32_t n = readlong(position);
    if (n < 0 || !take(position, n))
        m_failed = true;
}

bool DesignReader::beginRecord(int& position, int& start, int& length)
{
    start = position;
    length = readlong(position);
    // The length field is part of the total, so 4 is the smallest valid value. In a 100-byte
    // buffer a record at 90 may be 10 long, not 11. Subtracting start, rather than adding length
    // to it, avoids overflow.
    if (m_failed || length < 4 || length > m_length - start) {
        m_failed = true;
        length = 4;
        return false;
    }
    return true;
}

void DesignReader::endRecord(int& position, int start, int length)
{
    // Jumping to the stored end passes over trailing fields the caller did not read. After a
    // failure the position goes to the end of the buffer, which stops loops that run until there.
    position = m_failed ? m_length : start + length;
}

int DesignReader::elementCount(int storedCount, int position, int minElementSize)
{
    if (storedCount < 0 || m_failed)
        return 0;
    // Widened first, because a stored 2147483647 plus one does not fit an int. A stored 4 means
    // five elements; at 8 bytes each they need 40 bytes, and with 39 left the reader fails. For a
    // minimum size of at least 1, a count that passes also fits the cast below.
    long long wanted = static_cast<long long>(storedCount) + 1;
    long long room = position >= 0 && position <= m_length ? m_length - position : 0;
    if (wanted * minElementSize > room) {
        m_failed = true;
        return 0;
    }
    return static_cast<int>(wanted);
}

bool DesignReader::enterNesting()
{
    // Level 200 is still accepted and 201 fails. Each successful call needs its leaveNesting, or
    // sibling groups would add up as if they were nested.
    if (++m_depth > kMaxNesting)
        m_failed = true;
    return !m_failed;
}
