#include "formats3d/y3d/Y3Dfile.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"
#include "formats3d/reading/ReaderThreads.h"
#include "formats3d/y3d/Y3DarrayReads.h"
#include "formats3d/y3d/Y3Dfields.h"
#include "formats3d/y3d/Y3Dpacking.h"
#include "model/SR3Dmesh.h"
#include "platform/LargeArrays.h"
#include "platform/MappedFile.h"

// The arrays of a mesh block (positions, normals, indices, texture coordinates, colours): read
// from the stream a piece at a time as the walk through the blocks meets them, or, when the file
// is in memory, from where their bytes lie once the walk has passed them, each array beside the
// others.

namespace y3d {

void ArrayReads::add(size_t bytes, std::function<void()> read)
{
    m_reads.push_back({ bytes, std::move(read) });
    m_bytes += bytes;
}

void ArrayReads::run()
{
    std::vector<Read> reads = std::exchange(m_reads, {});
    const size_t bytes = std::exchange(m_bytes, 0);
    if (reads.size() > 1 && bytes >= kSideBySideBytes) {
        // Largest first: the calling thread, already running while the helpers wake, takes it.
        std::stable_sort(reads.begin(), reads.end(), [](const Read& a, const Read& b) { return a.bytes > b.bytes; });
        readerthreads::forEachBlock(reads.size(), [&reads](size_t k) { reads[k].read(); });
        return;
    }
    for (const Read& read : reads)
        read.read();
}

}  // namespace y3d

namespace {

// Arrays are read a piece at a time, each piece small enough to stay in the first-level cache
// from the copy out of the file (and its descrambling) through the checks made on it: values
// kept as stored from a stream are sized into the array just before the copy writes over them,
// so the zeroing that sizing does lands in lines the copy then finds in the cache; others are
// read into a small buffer and copied or widened into the array from there.
constexpr size_t kPieceBytes = size_t(1) << 15;
// Pieces read by the kernel straight into their array: large enough that the system calls cost
// little beside the copy, small enough to stay in the second-level cache until they are checked.
constexpr size_t kFilledPieceBytes = size_t(1) << 18;
// Bytes of such a piece descrambled and checked at a time: within the first-level cache, and a
// whole number of values of every type read so (4 and 12 bytes).
constexpr size_t kCheckedPartBytes = size_t(24) << 10;

// A read that ends early keeps whole pieces of 64 KiB of the stored values, as reading the file
// piece by piece did: how many of count values read before the stream ran out to keep.
size_t keptOfShortRead(size_t gotBytes, size_t storedSize)
{
    constexpr size_t kPiece = size_t(1) << 16;
    const size_t perPiece = kPiece / storedSize;
    return gotBytes / (perPiece * storedSize) * perPiece;
}

// Stored bytes as a stream hands them out.
class StreamBytes {
public:
    explicit StreamBytes(std::istream& stream) : m_stream(stream) {}

    size_t read(char* target, size_t count)
    {
        m_stream.read(target, static_cast<std::streamsize>(count));
        return static_cast<size_t>(m_stream.gcount());
    }
    bool failed() const { return m_stream.fail(); }
    // read() into values of type T, which check then sees; the number of bytes read.
    template <typename T, typename Check>
    size_t readChecked(T* target, size_t count, Check& check)
    {
        const size_t got = read(reinterpret_cast<char*>(target), count * sizeof(T));
        check(static_cast<const T*>(target), got / sizeof(T));
        return got;
    }
    // Values kept as stored whose sizing is a plain zeroing (indices, colours) are read straight
    // into the array. Positions are not: their type's constructor zeroes them one by one, slower
    // than reading a piece aside and copying it in.
    template <typename Wide>
    static constexpr bool fillsArrays()
    {
        return std::is_trivially_default_constructible_v<Wide>;
    }
    static constexpr size_t pieceBytes(bool) { return kPieceBytes; }

private:
    std::istream& m_stream;
};

// Stored bytes taken where they lie in memory, descrambled on their way out when they are
// scrambled; in a mapped file they are copied out of it by the kernel and descrambled where they
// land, while they are still in the cache. Moves no shared position, so any thread may read with
// one of its own.
class PlacedBytes {
public:
    explicit PlacedBytes(const y3d::StoredBytes& bytes) : m_bytes(bytes) {}

    size_t read(char* target, size_t count)
    {
        const size_t n = std::min(count, m_bytes.size - m_at);
        size_t got = n;
        if (m_bytes.file) {
            got = copyOutOfFile(target, n);
            if (m_bytes.scrambled)
                y3d::scrambleCopy(target, target, got, m_bytes.distance + m_at);
        } else if (m_bytes.scrambled) {
            y3d::scrambleCopy(m_bytes.data + m_at, target, n, m_bytes.distance + m_at);
        } else {
            std::memcpy(target, m_bytes.data + m_at, n);
        }
        m_at += got;
        return got;
    }
    static constexpr bool failed() { return false; }
    // read() into values of type T, which check then sees. Out of a scrambled file the piece is
    // descrambled a part at a time within the first-level cache, and check takes its account of
    // each value as the descrambling writes it (see descramble), instead of in a pass of its own.
    template <typename T, typename Check>
    size_t readChecked(T* target, size_t count, Check& check)
    {
        char* const bytes = reinterpret_cast<char*>(target);
        if (!m_bytes.file || !m_bytes.scrambled) {
            const size_t got = read(bytes, count * sizeof(T));
            check(static_cast<const T*>(target), got / sizeof(T));
            return got;
        }
        const size_t got = copyOutOfFile(bytes, std::min(count * sizeof(T), m_bytes.size - m_at));
        static_assert(kCheckedPartBytes % sizeof(T) == 0);
        constexpr size_t kPart = kCheckedPartBytes;
        for (size_t done = 0; done < got; done += kPart) {
            const size_t part = std::min(kPart, got - done);
            const uint64_t distance = m_bytes.distance + m_at + done;
            // Only whole values are checked: the bytes of a value the file ends within are
            // descrambled alike but never reach the array.
            const size_t whole = part / sizeof(T) * sizeof(T);
            check.descramble(bytes + done, whole, distance);
            if (whole != part)
                y3d::scramble(bytes + done + whole, part - whole, distance + whole);
        }
        m_at += got;
        return got;
    }
    // Out of a file, values kept as stored are read by the kernel straight into the array, a few
    // large pieces at a time, and descrambled and checked there while the piece is still in the
    // cache: each piece is sized into the array just before, a zeroing of lines the read then
    // finds in the cache. A second copy out of a small buffer cost more than the whole zeroing,
    // and a system call per small piece as much again. Bytes already in memory go through the
    // small buffer, copied and descrambled in one pass on their way into the array.
    template <typename Wide>
    bool fillsArrays() const
    {
        return m_bytes.file != nullptr;
    }
    static constexpr size_t pieceBytes(bool intoArray) { return intoArray ? kFilledPieceBytes : kPieceBytes; }

private:
    // Copies count bytes from the reading position of the mapped file into target, as stored;
    // how many it copied. The position stays where it was.
    size_t copyOutOfFile(char* target, size_t count) const
    {
        const auto offset = static_cast<uint64_t>(m_bytes.data - m_bytes.file->bytes().data());
        return m_bytes.file->readAt(offset + m_at, target, count);
    }

    y3d::StoredBytes m_bytes;
    size_t m_at = 0;
};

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

// Appends up to count stored values of type Narrow from source, each through convert; the number
// appended.
template <typename Wide, typename Narrow, typename Source, typename Convert, typename Check>
size_t appendPieces(Source& source, std::vector<Wide>& values, size_t count, Convert convert, Check& check)
{
    static_assert(std::is_trivially_copyable_v<Narrow> && std::is_trivially_copyable_v<Wide>);
    if (count == 0)
        return 0;
    // Values kept as stored may be read straight into the array, where the source can fill it
    // (see fillsArrays); the others go through a small buffer.
    const bool intoArray = std::is_same_v<Narrow, Wide> && source.template fillsArrays<Wide>();
    const size_t perPiece = source.pieceBytes(intoArray) / sizeof(Narrow);
    const size_t first = values.size();
    reserveLargeWhole(values, first + count);
    // Left unset: every byte used is read over first.
    std::unique_ptr<unsigned char[]> stored;
    if (!intoArray)
        stored.reset(new unsigned char[std::min(perPiece, count) * sizeof(Narrow)]);
    size_t gotBytes = 0;
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(perPiece, count - done);
        size_t got = 0;
        if (intoArray) {
            const size_t at = values.size();
            values.resize(at + n);
            got = source.readChecked(values.data() + at, n, check);
            values.resize(at + got / sizeof(Narrow));
        } else if constexpr (std::is_same_v<Narrow, Wide>) {
            got = source.read(reinterpret_cast<char*>(stored.get()), n * sizeof(Narrow));
            const Wide* piece = std::launder(reinterpret_cast<const Wide*>(stored.get()));
            check(piece, got / sizeof(Narrow));
            values.insert(values.end(), piece, piece + got / sizeof(Narrow));
        } else {
            got = source.read(reinterpret_cast<char*>(stored.get()), n * sizeof(Narrow));
            appendWidened<Wide, Narrow>(values, stored.get(), got / sizeof(Narrow), convert, check);
        }
        gotBytes += got;
        done += got / sizeof(Narrow);
        if (got != n * sizeof(Narrow) || source.failed()) {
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

// Each check sees the values as they pass, a piece at a time; redo takes its account again over
// a whole array, when values it saw were dropped or others were there before; descramble
// descrambles stored bytes holding whole values in place and sees each value as it comes out.
struct NoCheck {
    template <typename T>
    void operator()(const T*, size_t) const
    {
    }
    template <typename T>
    void redo(const T*, size_t) const
    {
    }
    static void descramble(char* bytes, size_t length, uint64_t distance) { y3d::scramble(bytes, length, distance); }
};

// Positions: a number that is not finite gives no position.
struct FiniteCheck {
    bool finite = true;
    void operator()(const CIwFVec3* values, size_t count) { finite = finite && y3d::allFinite(values, count); }
    void redo(const CIwFVec3* values, size_t count) { finite = y3d::allFinite(values, count); }
    void descramble(char* bytes, size_t length, uint64_t distance)
    {
        finite = y3d::scrambleFinite(bytes, length, distance) && finite;
    }
};

// Indices are measured as they pass, so that the pool's gate need not walk them again.
struct IndexCheck {
    uint32_t largest = 0;
    void operator()(const uint32_t* values, size_t count)
    {
        largest = std::max(largest, y3d::largestIndex(values, count));
    }
    void redo(const uint32_t* values, size_t count) { largest = y3d::largestIndex(values, count); }
    void descramble(char* bytes, size_t length, uint64_t distance)
    {
        largest = std::max(largest, y3d::scrambleLargest(bytes, length, distance));
    }
};

}  // namespace

template <typename Wide, typename Narrow, typename Convert, typename Check>
size_t Y3Dfile::readArray(BinaryInputStream& in, std::vector<Wide>& values, uint64_t end, uint32_t& announced,
                          bool& whole, Convert convert, Check& check, y3d::ArrayReads& reads)
{
    whole = false;
    announced = 0;
    const size_t before = values.size();
    if (!in.read(announced))
        return before;
    // Never more values than the block can hold, whatever the count says.
    const auto count =
        static_cast<size_t>(std::min<uint64_t>(announced, bytesLeft(in, end) / sizeof(Narrow)));
    const size_t got = readValues<Wide, Narrow>(in, values, count, convert, check, reads);
    whole = got == count && count == announced;
    return before + got;
}

template <typename Wide, typename Narrow, typename Convert, typename Check>
size_t Y3Dfile::readValues(BinaryInputStream& in, std::vector<Wide>& values, size_t count, Convert convert,
                           Check& check, y3d::ArrayReads& reads)
{
    const size_t before = values.size();
    std::istream& s = in.stream();
    // A small array is read from the stream, whose buffer mostly holds it already; so is one
    // that runs past the bytes there are, which the stream cuts short as it reads.
    const size_t bytes = count * sizeof(Narrow);
    y3d::StoredBytes stored;
    if (bytes < y3d::ArrayReads::kPlacedBytes || !storedBytes(in, stored) || bytes > stored.size) {
        StreamBytes source(s);
        const size_t got = appendPieces<Wide, Narrow>(source, values, count, convert, check);
        if (got != count || before != 0)
            check.redo(values.data(), values.size());
        return got;
    }
    // Every value is there: the stream moves past them at once, and they are read when the
    // mesh's blocks have all been walked.
    s.seekg(static_cast<std::streamoff>(bytes), std::ios_base::cur);
    // The array's memory comes from the walking thread, from where the rest of the scene's memory
    // comes and goes back to: memory taken on a passing worker would be handed back to the system
    // when it is freed and faulted in afresh by the next read.
    reserveLargeWhole(values, before + count);
    reads.add(bytes, [&values, &check, convert, stored, count, before] {
        PlacedBytes source(stored);
        appendPieces<Wide, Narrow>(source, values, count, convert, check);
        if (before != 0)
            check.redo(values.data(), values.size());
    });
    return count;
}

void Y3Dfile::readInnerMeshBlocks(BinaryInputStream& in, SR3Dmesh& mesh, int32_t flags, uint64_t end)
{
    // Arrays whose bytes are in memory are read once every block of the mesh has been walked,
    // beside each other; the walk already knows how many values each will hold.
    y3d::ArrayReads reads;
    FiniteCheck finite;
    IndexCheck indices;
    NoCheck none;
    uint32_t announced = 0;
    bool whole = false;
    auto shortened = [&](const char* what) {
        if (!whole && in.good())
            errorReport("Mesh '" + mesh.name + "' " + what + " count " + std::to_string(announced)
                            + " exceeds its block",
                        "ERROR");
    };
    // Positions, as they are in memory.
    if ((flags & y3d::kHasVerts) && nextTag("VERT", in, end, false)) {
        mesh.verts.clear();
        const size_t held = readArray<CIwFVec3, CIwFVec3>(in, mesh.verts, end, announced, whole, Same(), finite, reads);
        shortened("vertex");
        logEntry("    Mesh verts: " + std::to_string(held));
    }
    seekTo(in, end);
    // Normals, unpacked from one word each.
    if (nextTag("NORM", in, end, true)) {
        const size_t before = mesh.norms.size();
        const size_t held = readArray<CIwFVec3, uint32_t>(in, mesh.norms, end, announced, whole,
                                                          y3d::NormalUnpacker(), none, reads);
        shortened("normal");
        logEntry("    Mesh norms: " + std::to_string(held - before));
    }
    seekTo(in, end);
    // Indices; a mesh without them draws its vertices in order, once the positions are there.
    const bool indexed = nextTag("INDX", in, end, false);
    if (indexed) {
        size_t held = 0;
        if (flags & y3d::kWideIndices) {
            mesh.indices.clear();
            held = readArray<uint32_t, uint32_t>(in, mesh.indices, end, announced, whole, Same(), indices, reads);
        } else {
            held = readArray<uint32_t, uint16_t>(in, mesh.indices, end, announced, whole, y3d::IndexWidener(),
                                                 indices, reads);
        }
        shortened("index");
        logEntry("    Mesh inds: " + std::to_string(held));
    }
    seekTo(in, end);
    // Texture coordinates, unpacked from one word each; a word that does not come reads as 0.
    const size_t uvsBefore = mesh.uvs.size();
    uint32_t uvCount = 0;
    if (nextTag("UVCO", in, end, true)) {
        in.read(uvCount);
        if (uvCount != 0 && 4 * static_cast<uint64_t>(uvCount) <= bytesLeft(in, end)) {
            readValues<CIwFVec2, uint32_t>(in, mesh.uvs, uvCount, y3d::UVUnpacker(), none, reads);
            logEntry("    Mesh texcoords: " + std::to_string(uvCount));
        } else {
            errorReport("UV coord size too big (" + std::to_string(uvCount / 4) + ")", "ERROR");
            uvCount = 0;
        }
    }
    seekTo(in, end);
    // Vertex colours.
    if (nextTag("COLS", in, end, true)) {
        mesh.colours.clear();
        readArray<uint32_t, uint32_t>(in, mesh.colours, end, announced, whole, Same(), none, reads);
        shortened("colour");
    }
    seekTo(in, end);
    reads.run();
    if (uvCount != 0)
        mesh.uvs.resize(uvsBefore + uvCount);
    m_nonFiniteVerts = !finite.finite;
    if (indexed) {
        m_largestIndex = indices.largest;
    } else {
        mesh.indices.resize(mesh.verts.size());
        for (size_t i = 0; i < mesh.indices.size(); ++i)
            mesh.indices[i] = static_cast<uint32_t>(i);
        m_largestIndex = mesh.indices.empty() ? 0 : static_cast<uint32_t>(mesh.indices.size() - 1);
    }
}
