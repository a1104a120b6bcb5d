#include "formats3d/y3d/Y3Dfile.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

#include <SDL.h>

#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"
#include "formats3d/reading/LargeArrays.h"
#include "formats3d/y3d/Y3Dpacking.h"

// The container: tagged blocks, padded strings, the tag probe and the error and log lists.

long long Y3Dfile::openBlock(BinaryOutputStream& out, const char* tag)
{
    out.writeBytes(tag, 4);
    const long long sizePosition = out.good() ? out.tell() : -1;
    // Stays in the file when the size cannot be patched, which marks the block as unfinished.
    out.writeBytes("SIZE", 4);
    return sizePosition;
}

void Y3Dfile::writePadded(BinaryOutputStream& out, const std::string& text)
{
    // One to four zero bytes always follow the text, so readers can cut at the first zero.
    static constexpr char zeros[4] = { 0, 0, 0, 0 };
    const size_t padding = 4 - text.size() % 4;
    out.write(static_cast<int32_t>(text.size() + padding));
    out.writeBytes(text.data(), text.size());
    out.writeBytes(zeros, padding);
}

void Y3Dfile::errorReport(const std::string& message, const std::string& severity)
{
    std::string entry = severity + ": " + message;
    SDL_Log("%s", entry.c_str());
    errors.push_back(entry);
    logEntry(entry);
}

void Y3Dfile::logEntry(const std::string& text)
{
    if (log.empty())
        log.push_back("File: '" + path + "' (Version " + versionText + ")");
    log.push_back(text);
}

bool Y3Dfile::nextTag(const std::string& tag, BinaryInputStream& in, uint64_t& endPosition, bool optional)
{
    const uint64_t skipTo = endPosition;
    const std::streamoff start = in.stream().tellg();
    char found[4] = { 0, 0, 0, 0 };
    int32_t size = 0;
    const bool complete = in.readBytes(found, sizeof found) && in.read(size);
    const std::string foundTag(found, sizeof found);
    if (complete) {
        const auto p = static_cast<uint64_t>(std::streamoff(in.stream().tellg()));
        logEntry("TAG: " + foundTag + "," + std::to_string(static_cast<uint32_t>(size)) + ","
                 + std::to_string(p - logBasePosition));
        if (foundTag == tag) {
            if (size >= 4) {
                endPosition = p + static_cast<uint64_t>(size) - 4;
                return true;
            }
            // A size below 4 would point back at or before the block's own tag and read it again
            // and again; the data cannot be walked any further.
            errorReport("Block '" + tag + "' has an invalid size (" + std::to_string(size) + ")", "ERROR");
            in.stream().setstate(std::ios::failbit);
            endPosition = p;
            return false;
        }
    }
    if (optional)
        logEntry("Optional tag '" + tag + "' not found");
    else
        errorReport("Expected tag '" + tag + "' not found! (skip to " + std::to_string(skipTo) + ")", "ERROR");
    endPosition = start >= 0 ? static_cast<uint64_t>(start) : skipTo;
    return false;
}

bool Y3Dfile::findBlock(BinaryInputStream& in, const std::string& tag, uint32_t& size)
{
    std::istream& s = in.stream();
    const std::streamoff origin = s.tellg();
    std::streamoff at = origin;
    char found[4] = { 0, 0, 0, 0 };
    int32_t blockSize = 0;
    while (at >= 0 && in.readBytes(found, sizeof found) && in.read(blockSize)) {
        if (std::string(found, sizeof found) == tag) {
            size = static_cast<uint32_t>(blockSize);
            return true;
        }
        if (blockSize < 4)
            break;
        at += 4 + blockSize;
        s.seekg(at);
    }
    s.clear();
    if (origin >= 0)
        s.seekg(origin);
    size = 0;
    return false;
}

bool Y3Dfile::seekTo(BinaryInputStream& in, uint64_t position)
{
    if (position > static_cast<uint64_t>(std::numeric_limits<std::streamoff>::max())) {
        in.stream().setstate(std::ios::failbit);
        return false;
    }
    in.stream().seekg(static_cast<std::streamoff>(position));
    return in.good();
}

uint64_t Y3Dfile::bytesLeft(BinaryInputStream& in, uint64_t end)
{
    std::istream& s = in.stream();
    const std::streamoff here = s.tellg();
    if (here < 0)
        return 0;
    if (m_endOf != &s) {
        s.seekg(0, std::ios::end);
        const std::streamoff last = s.tellg();
        s.seekg(here);
        m_streamEnd = last >= 0 ? static_cast<uint64_t>(last) : 0;
        m_endOf = &s;
    }
    const uint64_t limit = std::min(end, m_streamEnd);
    return limit > static_cast<uint64_t>(here) ? limit - static_cast<uint64_t>(here) : 0;
}

bool Y3Dfile::readPadded(BinaryInputStream& in, std::string& text, uint64_t end, bool cutAtZero)
{
    int32_t length = 0;
    if (!in.read(length))
        return false;
    if (length > 0) {
        if (static_cast<uint64_t>(length) > bytesLeft(in, end)) {
            errorReport("String length " + std::to_string(length) + " exceeds its block", "ERROR");
            in.stream().setstate(std::ios::failbit);
            return false;
        }
        std::string bytes(static_cast<size_t>(length), '\0');
        if (!in.readBytes(bytes.data(), bytes.size()))
            return false;
        text = std::move(bytes);
    }
    const size_t nul = cutAtZero ? text.find('\0') : std::string::npos;
    if (nul != std::string::npos)
        text.resize(nul);
    return true;
}

namespace {

// Arrays are read a piece at a time, each piece small enough to stay in the first-level cache
// from the copy out of the file (and its descrambling) through the checks made on it: values
// kept as stored are sized into the array just before the stream writes over them, so the
// zeroing that sizing does lands in lines the copy then finds in the cache; others are read into
// a small buffer and copied or widened into the array from there.
constexpr size_t kPieceBytes = size_t(1) << 15;

// A read that ends early keeps whole pieces of 64 KiB of the stored values, as reading the file
// piece by piece did: how many of count values read before the stream ran out to keep.
size_t keptOfShortRead(size_t gotBytes, size_t storedSize)
{
    constexpr size_t kPiece = size_t(1) << 16;
    const size_t perPiece = kPiece / storedSize;
    return gotBytes / (perPiece * storedSize) * perPiece;
}

// Stored values seen as the values they widen to, for appending them to an array in one pass:
// the array's type constructs its values one at a time, so widening into a buffer first would
// only add a pass over it. The corners of a flat triangle share one normal: a word equal to the
// one before it takes that one's value without a lookup.
template <typename Wide, typename Narrow, typename Convert>
class Widening {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Wide;
    using difference_type = std::ptrdiff_t;
    using pointer = const Wide*;
    using reference = Wide;

    Widening(const unsigned char* at, Convert convert) : m_at(at), m_convert(convert) {}

    Wide operator*() const
    {
        Narrow word;
        std::memcpy(&word, m_at, sizeof word);
        if constexpr (kRepeats) {
            if (word != m_lastWord || !m_seen) {
                m_lastWord = word;
                m_lastValue = m_convert(word);
                m_seen = true;
            }
            return m_lastValue;
        } else {
            return m_convert(word);
        }
    }
    Widening& operator++()
    {
        m_at += sizeof(Narrow);
        return *this;
    }
    Widening& operator--()
    {
        m_at -= sizeof(Narrow);
        return *this;
    }
    Widening& operator+=(difference_type n)
    {
        m_at += n * static_cast<difference_type>(sizeof(Narrow));
        return *this;
    }
    difference_type operator-(const Widening& other) const
    {
        return (m_at - other.m_at) / static_cast<difference_type>(sizeof(Narrow));
    }
    bool operator==(const Widening& other) const { return m_at == other.m_at; }
    bool operator!=(const Widening& other) const { return m_at != other.m_at; }

private:
    static constexpr bool kRepeats = std::is_same_v<Convert, y3d::NormalUnpacker>;
    const unsigned char* m_at;
    Convert m_convert;
    mutable Narrow m_lastWord {};
    mutable Wide m_lastValue {};
    mutable bool m_seen = false;
};

// Appends count values as convert widens them from the stored bytes; check sees the values
// appended and keeps its own account.
template <typename Wide, typename Narrow, typename Convert, typename Check>
void appendWidened(std::vector<Wide>& values, const unsigned char* stored, size_t count, Convert convert, Check& check)
{
    const size_t at = values.size();
    values.insert(values.end(), Widening<Wide, Narrow, Convert>(stored, convert),
                  Widening<Wide, Narrow, Convert>(stored + count * sizeof(Narrow), convert));
    check(static_cast<const Wide*>(values.data() + at), count);
}

// Appends up to count stored values of type Narrow, each through convert; the number appended.
template <typename Wide, typename Narrow, typename Convert, typename Check>
size_t appendPieces(std::istream& s, std::vector<Wide>& values, size_t count, Convert convert, Check& check)
{
    static_assert(std::is_trivially_copyable_v<Narrow> && std::is_trivially_copyable_v<Wide>);
    if (count == 0)
        return 0;
    // Values kept as stored whose sizing is a plain zeroing (indices, colours) are read straight
    // into the array. Positions are not: their type's constructor zeroes them one by one, slower
    // than reading a piece aside and copying it in.
    constexpr bool kIntoArray = std::is_same_v<Narrow, Wide> && std::is_trivially_default_constructible_v<Wide>;
    constexpr size_t kCount = kPieceBytes / sizeof(Narrow);
    const size_t first = values.size();
    reserveLarge(values, first + count);
    // Left unset: every byte used is read over first.
    std::unique_ptr<unsigned char[]> stored;
    if constexpr (!kIntoArray)
        stored.reset(new unsigned char[std::min(kCount, count) * sizeof(Narrow)]);
    size_t gotBytes = 0;
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(kCount, count - done);
        size_t got = 0;
        if constexpr (kIntoArray) {
            const size_t at = values.size();
            values.resize(at + n);
            s.read(reinterpret_cast<char*>(values.data() + at), static_cast<std::streamsize>(n * sizeof(Narrow)));
            got = static_cast<size_t>(s.gcount());
            check(static_cast<const Wide*>(values.data() + at), got / sizeof(Narrow));
            values.resize(at + got / sizeof(Narrow));
        } else if constexpr (std::is_same_v<Narrow, Wide>) {
            s.read(reinterpret_cast<char*>(stored.get()), static_cast<std::streamsize>(n * sizeof(Narrow)));
            got = static_cast<size_t>(s.gcount());
            const Wide* piece = std::launder(reinterpret_cast<const Wide*>(stored.get()));
            check(piece, got / sizeof(Narrow));
            values.insert(values.end(), piece, piece + got / sizeof(Narrow));
        } else {
            s.read(reinterpret_cast<char*>(stored.get()), static_cast<std::streamsize>(n * sizeof(Narrow)));
            got = static_cast<size_t>(s.gcount());
            appendWidened<Wide, Narrow>(values, stored.get(), got / sizeof(Narrow), convert, check);
        }
        gotBytes += got;
        done += got / sizeof(Narrow);
        if (got != n * sizeof(Narrow) || s.fail()) {
            values.resize(first + keptOfShortRead(gotBytes, sizeof(Narrow)));
            return values.size() - first;
        }
    }
    return count;
}

struct Same {
    template <typename T>
    T operator()(const T& value) const
    {
        return value;
    }
};

struct NoCheck {
    template <typename T>
    void operator()(const T*, size_t) const
    {
    }
};

// Positions are checked as they pass: a number that is not finite gives no position.
struct FiniteCheck {
    bool finite = true;
    void operator()(const CIwFVec3* values, size_t count) { finite = finite && y3d::allFinite(values, count); }
};

// Indices are measured as they pass, so that the pool's gate need not walk them again.
struct IndexCheck {
    uint32_t largest = 0;
    void operator()(const uint32_t* values, size_t count)
    {
        largest = std::max(largest, y3d::largestIndex(values, count));
    }
};

}  // namespace

template <typename T>
bool Y3Dfile::readCounted(BinaryInputStream& in, std::vector<T>& values, uint64_t end, uint32_t& announced)
{
    static_assert(std::is_trivially_copyable_v<T>);
    announced = 0;
    values.clear();
    if constexpr (std::is_same_v<T, CIwFVec3>)
        m_nonFiniteVerts = false;
    if constexpr (std::is_same_v<T, uint32_t>)
        m_largestIndex = 0;
    if (!in.read(announced))
        return false;
    // Never more elements than the block can hold, whatever the count says.
    const uint64_t fit = bytesLeft(in, end) / sizeof(T);
    const auto take = static_cast<size_t>(std::min<uint64_t>(announced, fit));
    size_t got = 0;
    if constexpr (std::is_same_v<T, CIwFVec3>) {
        FiniteCheck check;
        got = appendPieces<T, T>(in.stream(), values, take, Same(), check);
        // A short read drops values already checked: the account is taken again over those kept.
        m_nonFiniteVerts = got == take ? !check.finite : !y3d::allFinite(values.data(), values.size());
    } else if constexpr (std::is_same_v<T, uint32_t>) {
        IndexCheck check;
        got = appendPieces<T, T>(in.stream(), values, take, Same(), check);
        m_largestIndex = got == take ? check.largest : y3d::largestIndex(values.data(), values.size());
    } else {
        NoCheck check;
        got = appendPieces<T, T>(in.stream(), values, take, Same(), check);
    }
    return got == take && take == announced;
}

template <typename Wide, typename Narrow, typename Convert>
bool Y3Dfile::readCountedWidened(BinaryInputStream& in, std::vector<Wide>& values, uint64_t end, uint32_t& announced,
                                 Convert convert)
{
    announced = 0;
    if (!in.read(announced))
        return false;
    const uint64_t fit = bytesLeft(in, end) / sizeof(Narrow);
    const auto take = static_cast<size_t>(std::min<uint64_t>(announced, fit));
    return readWidened<Wide, Narrow>(in, values, take, convert) && take == announced;
}

template <typename Wide, typename Narrow, typename Convert>
bool Y3Dfile::readWidened(BinaryInputStream& in, std::vector<Wide>& values, size_t count, Convert convert)
{
    static_assert(sizeof(Wide) > sizeof(Narrow) && std::is_trivially_copyable_v<Narrow>);
    if constexpr (std::is_same_v<Wide, uint32_t>) {
        const size_t before = values.size();
        IndexCheck check;
        const size_t got = appendPieces<Wide, Narrow>(in.stream(), values, count, convert, check);
        // The account covers the whole list only when every index read was kept and none were
        // there before.
        m_largestIndex = got == count && before == 0 ? check.largest
                                                     : y3d::largestIndex(values.data(), values.size());
        return got == count;
    } else {
        NoCheck check;
        return appendPieces<Wide, Narrow>(in.stream(), values, count, convert, check) == count;
    }
}

template bool Y3Dfile::readCounted<uint16_t>(BinaryInputStream&, std::vector<uint16_t>&, uint64_t, uint32_t&);
template bool Y3Dfile::readCounted<uint32_t>(BinaryInputStream&, std::vector<uint32_t>&, uint64_t, uint32_t&);
template bool Y3Dfile::readCounted<CIwFVec3>(BinaryInputStream&, std::vector<CIwFVec3>&, uint64_t, uint32_t&);

template bool Y3Dfile::readCountedWidened<CIwFVec3, uint32_t, y3d::NormalUnpacker>(
    BinaryInputStream&, std::vector<CIwFVec3>&, uint64_t, uint32_t&, y3d::NormalUnpacker);
template bool Y3Dfile::readCountedWidened<uint32_t, uint16_t, y3d::IndexWidener>(
    BinaryInputStream&, std::vector<uint32_t>&, uint64_t, uint32_t&, y3d::IndexWidener);
template bool Y3Dfile::readWidened<CIwFVec2, uint32_t, y3d::UVUnpacker>(BinaryInputStream&, std::vector<CIwFVec2>&,
                                                                        size_t, y3d::UVUnpacker);
