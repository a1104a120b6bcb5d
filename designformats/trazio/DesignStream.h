#pragma once

#include <cstdint>
#include <string>

// Primitives of the cutting-design file: little-endian fields in one byte buffer, a position that
// every call advances, and records framed by an int32 total length.
//
// Writers take a negative position as the measuring pass: they only move the position down by the
// field's size, so the document writer can size its buffer before it allocates it.
//
// Reading goes through DesignReader, which never touches a byte outside the buffer. The files come
// from outside: a read past the end, a record shorter than its own length field or one that runs
// past the end marks the reader failed, every later read gives zeros, and the parse ends.

// A colour of the design format: four floats, each expected in 0..1.
struct scolor {
    float r { 0.0f };
    float g { 0.0f };
    float b { 0.0f };
    float a { 0.0f };

    scolor() = default;
    scolor(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    // Byte 0 (the least significant) is red, byte 3 alpha.
    explicit scolor(unsigned packed);

    // Components are neither clamped nor masked: out-of-range values spill into their neighbours,
    // which is what stored designs were written with.
    unsigned as32bit() const;

    bool operator==(const scolor&) const = default;
};

// The format's own 2D vector: two floats, x then y.
struct Vec2 {
    float x { 0.0f };
    float y { 0.0f };

    Vec2() = default;
    Vec2(float x_, float y_) : x(x_), y(y_) {}

    void SaveToStream(char* buffer, int& position, int& size) const;
    bool operator==(const Vec2&) const = default;
};

// Writers: with a position below zero they subtract the size and write nothing.
void writelong(char* buffer, int& position, int32_t value);
void writesingle(char* buffer, int& position, float value);
void writecolor(char* buffer, int& position, scolor value);
void writebyte(char* buffer, int& position, signed char value);
void writebool(char* buffer, int& position, bool value);
void writeuint64(char* buffer, int& position, uint64_t value);
void writechars(char* buffer, int& position, const std::string& text);
void writestring(char* buffer, int& position, const std::string& text);
void writeVec2(char* buffer, int& position, Vec2 value);

// Back-patch of a record length; a negative index (the measuring pass) writes nothing.
void writesize(char* buffer, int index, int value);

// Starts a framed record: remembers its start and writes the placeholder length.
int beginRecordWrite(char* buffer, int& position);
// Patches the record's length with the bytes written since its start.
void endRecordWrite(char* buffer, int start, int position);

// True when n more bytes of the record that starts at `start` and is `length` long remain at the
// position: how every reader decides whether an optional trailing field is present.
inline bool room(int position, int start, int length, int n) { return position + n - start <= length; }

// Sizes of the fields, as the format's tools quote them (bool_len is the historical 4, not the
// byte a bool takes in the stream).
constexpr int long_len() { return 4; }
constexpr int single_len() { return 4; }
constexpr int bool_len() { return 4; }
constexpr int colour_len() { return 16; }
constexpr int byte_len() { return 1; }
inline int string_len(const std::string& text) { return static_cast<int>(text.size()); }

// a x 100000000 + b x 10000 + c: the packed program version of version-5 files.
constexpr uint64_t VER(uint64_t a, uint64_t b, uint64_t c) { return a * 100000000ull + b * 10000ull + c; }

// Bounds-checked reader over one buffer of outside bytes.
class DesignReader {
public:
    DesignReader(const char* data, int length) : m_data(data), m_length(length < 0 ? 0 : length) {}

    int length() const { return m_length; }
    bool ok() const { return !m_failed; }
    bool failed() const { return m_failed; }
    // Marks the data damaged: every later read gives zeros and the parse stops.
    void fail() { m_failed = true; }

    int32_t readlong(int& position);
    float readsingle(int& position);
    scolor readcolor(int& position);
    signed char readbyte(int& position);
    bool readbool(int& position);
    uint64_t readuint64(int& position);
    // int32 n, then n bytes; n of zero or less is an empty string after the 4 length bytes.
    std::string readstring(int& position);
    // Exactly n bytes without a prefix; n of zero or less reads nothing.
    std::string readstringlen(int& position, int n);
    Vec2 readVec2(int& position);
    // The plotter files' wider and narrower fields.
    int16_t readint16(int& position);
    double readfloat64(int& position);
    // Moves past a field whose int32 length counts only the bytes after it.
    void skipfield(int& position);

    // Starts a framed record at the position: reads its total length and checks that it at least
    // holds its own length field and lies inside the buffer. A damaged length fails the reader,
    // so no record can move the position backwards or past the end.
    bool beginRecord(int& position, int& start, int& length);
    // Ends a record at start + length, whatever its reader consumed.
    void endRecord(int& position, int start, int length);

    // A count of list elements that each take at least `minElementSize` bytes cannot exceed the
    // bytes left; a larger count marks the data damaged. Returns the number of elements to read
    // (count + 1, the lists store the count minus one), 0 for a negative count.
    int elementCount(int storedCount, int position, int minElementSize);

    // Nesting of groups in the shape tree; a bounded depth keeps damaged files from exhausting
    // the stack.
    bool enterNesting();
    void leaveNesting() { --m_depth; }

    // True when n bytes can be read at the position.
    bool has(int position, int n) const { return position >= 0 && n >= 0 && n <= m_length - position; }

private:
    const char* take(int& position, int n);
    // One little-endian scalar; zero once the reader has failed.
    template <typename T>
    T readValue(int& position);

    const char* m_data { nullptr };
    int m_length { 0 };
    bool m_failed { false };
    int m_depth { 0 };
};
