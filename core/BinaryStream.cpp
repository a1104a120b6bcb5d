/*
 * Moves raw values, strings and tagged objects between memory and a standard stream. Failure
 * travels through the stream's own flags: a short read, an oversized length or a foreign class id
 * sets the fail bit, and later reads then give nothing. Sizes not known in advance are patched in
 * by seeking back once the data is written.
 */
#include "core/BinaryStream.h"

#include <algorithm>

void BinaryOutputStream::writeBytes(const void* data, size_t length)
{
    m_stream.write(static_cast<const char*>(data), static_cast<std::streamsize>(length));
}

void BinaryOutputStream::writeString(const std::string& text)
{
    write(static_cast<int32_t>(text.size()));
    writeBytes(text.data(), text.size());
}

void BinaryOutputStream::writeObjectSize(long long start)
{
    // The size counts its own field: a start of 100 and an end of 140 store 40. A start of -1,
    // which tell() gives on a failed stream, is rejected.
    long long end = tell();
    if (m_stream.fail() || start < 0 || start >= end)
        return;
    m_stream.seekp(start);
    write(static_cast<uint32_t>(end - start));
    m_stream.seekp(end);
}

// The caller must have left 8 bytes at start, since the count overwrites the 4 bytes after the
// size.
void BinaryOutputStream::writeObjectSizeAndCount(long long start, unsigned int count)
{
    long long end = tell();
    if (m_stream.fail() || start < 0 || start >= end)
        return;
    m_stream.seekp(start);
    write(static_cast<uint32_t>(end - start));
    write(static_cast<uint32_t>(count));
    m_stream.seekp(end);
}

bool BinaryInputStream::readBytes(void* data, size_t length)
{
    m_stream.read(static_cast<char*>(data), static_cast<std::streamsize>(length));
    return static_cast<size_t>(m_stream.gcount()) == length && !m_stream.fail();
}

long long BinaryInputStream::bytesLeft()
{
    std::istream::pos_type here = m_stream.tellg();
    if (here == std::istream::pos_type(-1))
        return -1;
    m_stream.seekg(0, std::ios::end);
    std::istream::pos_type end = m_stream.tellg();
    m_stream.seekg(here);
    if (end == std::istream::pos_type(-1))
        return -1;
    return static_cast<long long>(end - here);
}

void BinaryInputStream::readClean(std::string& text)
{
    int32_t length = 0;
    read(length);
    if (length > 0) {
        // The length is outside data: never allocate more than the stream can still give.
        long long left = bytesLeft();
        std::string bytes;
        if (left >= 0) {
            if (length > left) {
                m_stream.setstate(std::ios::failbit);
                return;
            }
            bytes.resize(static_cast<size_t>(length));
            readBytes(bytes.data(), bytes.size());
        } else {
            // A stream that cannot tell its end is read in bounded steps.
            constexpr size_t kStep = 1 << 16;
            while (bytes.size() < static_cast<size_t>(length) && m_stream.good()) {
                size_t old = bytes.size();
                size_t step = std::min(kStep, static_cast<size_t>(length) - old);
                bytes.resize(old + step);
                m_stream.read(bytes.data() + old, static_cast<std::streamsize>(step));
                // Trims to what arrived, so memory grows at most one step beyond the data
                // received, whatever length claims.
                bytes.resize(old + static_cast<size_t>(m_stream.gcount()));
            }
        }
        // text is replaced only after this check, so a stepped read that falls short leaves the
        // caller's value alone.
        if (bytes.size() != static_cast<size_t>(length)) {
            m_stream.setstate(std::ios::failbit);
            return;
        }
        text = std::move(bytes);
    }
    size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
}

uint16_t BinarySerializable::nextClassId = 1000;

bool BinarySerializable::serialize(BinaryOutputStream& out)
{
    out.write(getClassId());
    return serializeInternal(out);
}

bool BinarySerializable::deserialize(BinaryInputStream& in)
{
    uint16_t id = 0;
    in.read(id);
    if (id != getClassId()) {
        in.stream().setstate(std::ios::failbit);
        return false;
    }
    return deserializeInternal(in);
}

uint16_t BinarySerializable::getNextClassId()
{
    // Increments first, so the first id is 1001. Ids follow call order, so ids that are stored
    // need the same order in the run that reads them back.
    return ++nextClassId;
}
