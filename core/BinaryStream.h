#pragma once

#include <bit>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <type_traits>

// The byte format the native scene file and the 2D geometry records share: numbers as their
// little-endian bytes with no gaps, containers as a 32-bit count and their elements, strings
// as a 32-bit signed length and their bytes. Values are copied as they lie in memory, which is
// the stored byte order only on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "the binary formats are little-endian");

class BinaryOutputStream {
public:
    explicit BinaryOutputStream(std::ostream& stream) : m_stream(stream) {}

    std::ostream& stream() { return m_stream; }
    bool good() const { return m_stream.good(); }
    long long tell() { return static_cast<long long>(m_stream.tellp()); }

    template <typename T>
    void write(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        m_stream.write(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void writeBytes(const void* data, size_t length);
    void writeString(const std::string& text);

    // Patches the 4-byte size field left at `start` with the bytes from there to the current end.
    void writeObjectSize(long long start);
    // The same, followed by a 32-bit element count.
    void writeObjectSizeAndCount(long long start, unsigned int count);

private:
    std::ostream& m_stream;
};

class BinaryInputStream {
public:
    explicit BinaryInputStream(std::istream& stream) : m_stream(stream) {}

    std::istream& stream() { return m_stream; }
    bool good() const { return m_stream.good(); }

    // Fills `value` only when all its bytes could be read; a short read sets the stream's flags.
    template <typename T>
    bool read(T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T read {};
        if (!readBytes(&read, sizeof read))
            return false;
        value = read;
        return true;
    }
    bool readBytes(void* data, size_t length);

    // A 32-bit count and that many plain values; stops at the first value the stream cannot give.
    template <typename C>
    void readContainer(C& container)
    {
        uint32_t count = 0;
        read(count);
        container.clear();
        for (uint32_t i = 0; i < count && m_stream.good(); ++i) {
            typename C::value_type value {};
            if (read(value))
                container.push_back(value);
        }
    }

    // A 32-bit count and that many serialisable objects. An object that fails to read is still
    // appended; the stream's fail flag tells the caller.
    template <typename C>
    void readSerializableContainer(C& container)
    {
        uint32_t count = 0;
        read(count);
        container.clear();
        for (uint32_t i = 0; i < count && m_stream.good(); ++i) {
            typename C::value_type value {};
            value.deserialize(*this);
            container.push_back(std::move(value));
        }
    }

    // A length-prefixed string, cut at its first NUL. A length beyond the bytes left in the
    // stream sets the fail flag and reads nothing.
    void readClean(std::string& text);

private:
    long long bytesLeft();

    std::istream& m_stream;
};

// An object written as its 16-bit class id followed by its fields.
class BinarySerializable {
public:
    virtual bool serializeInternal(BinaryOutputStream& out) = 0;
    virtual bool deserializeInternal(BinaryInputStream& in) = 0;
    virtual uint16_t getClassId() = 0;

    bool serialize(BinaryOutputStream& out);
    // Reads the class id; a different id sets the fail flag and reads nothing further.
    bool deserialize(BinaryInputStream& in);

    static uint16_t getNextClassId();

protected:
    ~BinarySerializable() = default;

private:
    static uint16_t nextClassId;
};
