#include "formats3d/y3d/Y3Dfile.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <limits>
#include <new>
#include <streambuf>

#include "formats3d/reading/MemoryStreamBuffer.h"
#include "formats3d/y3d/Y3DarrayReads.h"
#include "formats3d/y3d/Y3Dfields.h"
#include "formats3d/y3d/Y3Dpacking.h"
#include "formats3d/y3d/Y3Dpng.h"
#include "graphics/CIwTexture.h"
#include "model/MeshValidation.h"
#include "model/SR3Dmesh.h"
#include "model/SR3DmeshPool.h"

// The "MESH" and "TXTR" blocks, the pools that hold them and the scrambling of the mesh pool.

namespace {

// Scrambling works on the written file in pieces of this size, so a large pool is never held
// twice in memory.
constexpr uint64_t kScrambleChunk = 10'000'000;

// A read-only stream over the scrambled stretch of another stream, from origin to limit (positions
// of that stream), that descrambles what it hands out. Its own positions count from origin, as
// if the stretch stood alone. Small reads go through a small buffer; a large one (an array of a
// mesh) is read by the other stream straight into the caller's memory and descrambled there, so
// the bytes are copied once, into the array that keeps them. Over a file in memory the bytes are
// descrambled on their way out of it, in the same pass.
class DescramblingBuffer : public std::streambuf {
public:
    DescramblingBuffer(std::streambuf* source, uint64_t origin, uint64_t limit)
        : m_source(source)
        , m_memory(dynamic_cast<MemoryStreamBuffer*>(source))
        , m_origin(origin)
        , m_limit(limit > origin ? limit - origin : 0)
    {
        // The stretch ends where the other stream does, when that comes first.
        const pos_type last = m_source->pubseekoff(0, std::ios_base::end, std::ios_base::in);
        if (last != pos_type(off_type(-1)))
            m_limit = std::min<uint64_t>(m_limit, static_cast<uint64_t>(static_cast<off_type>(last)) > origin
                                                       ? static_cast<uint64_t>(static_cast<off_type>(last)) - origin
                                                       : 0);
        moveTo(0);
    }

    // Where the stored bytes from stretch position at lie, when the other stream's bytes are in
    // memory.
    bool storedAt(uint64_t at, y3d::StoredBytes& stored) const
    {
        if (!m_memory || at > m_limit)
            return false;
        stored.data = m_memory->bytes().data() + m_origin + at;
        stored.size = static_cast<size_t>(m_limit - at);
        stored.scrambled = true;
        stored.distance = at;
        stored.file = m_memory->file();
        return true;
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        const uint64_t at = position();
        const std::streamsize got = fetch(m_bytes, std::min<uint64_t>(sizeof m_bytes, m_limit - at), at);
        m_start = at;
        setg(m_bytes, m_bytes, m_bytes + got);
        return got > 0 ? traits_type::to_int_type(*gptr()) : traits_type::eof();
    }

    std::streamsize xsgetn(char* target, std::streamsize count) override
    {
        if (count < static_cast<std::streamsize>(sizeof m_bytes))
            return std::streambuf::xsgetn(target, count);
        // What the buffer holds, then the rest straight from the other stream.
        const std::streamsize held = std::min<std::streamsize>(count, egptr() - gptr());
        std::copy(gptr(), gptr() + held, target);
        gbump(static_cast<int>(held));
        const uint64_t at = position();
        const std::streamsize got =
            fetch(target + held, std::min<uint64_t>(static_cast<uint64_t>(count - held), m_limit - at), at);
        moveTo(at + static_cast<uint64_t>(got));
        return held + got;
    }

    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        if (!(which & std::ios_base::in))
            return pos_type(off_type(-1));
        const off_type base = dir == std::ios_base::beg ? 0
                              : dir == std::ios_base::cur ? static_cast<off_type>(position())
                                                          : static_cast<off_type>(m_limit);
        const off_type target = base + offset;
        if (target < 0 || static_cast<uint64_t>(target) > m_limit)
            return pos_type(off_type(-1));
        if (static_cast<uint64_t>(target) != position())
            moveTo(static_cast<uint64_t>(target));
        return pos_type(target);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    uint64_t position() const { return m_start + static_cast<uint64_t>(gptr() - eback()); }

    // An empty buffer at a position of the stretch.
    void moveTo(uint64_t at)
    {
        m_start = at;
        setg(m_bytes, m_bytes, m_bytes);
    }

    // Up to count bytes from stretch position at, descrambled; how many came.
    std::streamsize fetch(char* target, uint64_t count, uint64_t at)
    {
        if (count == 0)
            return 0;
        if (m_memory) {
            const std::string_view bytes = m_memory->bytes();
            if (m_origin + at >= bytes.size())
                return 0;
            const auto n = static_cast<size_t>(std::min<uint64_t>(count, bytes.size() - (m_origin + at)));
            y3d::scrambleCopy(bytes.data() + m_origin + at, target, n, at);
            return static_cast<std::streamsize>(n);
        }
        // The other stream is sought only when a seek of this one moved away from where it is.
        if (m_sourceAt != at) {
            m_sourceAt = kUnknown;
            if (m_source->pubseekpos(static_cast<off_type>(m_origin + at), std::ios_base::in) == pos_type(off_type(-1)))
                return 0;
        }
        const std::streamsize got = std::max<std::streamsize>(m_source->sgetn(target, static_cast<std::streamsize>(count)), 0);
        y3d::scramble(target, static_cast<size_t>(got), at);
        m_sourceAt = at + static_cast<uint64_t>(got);
        return got;
    }

    static constexpr uint64_t kUnknown = ~uint64_t(0);

    std::streambuf* m_source;
    const MemoryStreamBuffer* m_memory;  // the same stream, when its bytes are in memory
    uint64_t m_origin;
    uint64_t m_limit;      // the stretch's length
    uint64_t m_start = 0;  // the stretch position of the buffer's first byte
    uint64_t m_sourceAt = kUnknown;  // the stretch position the other stream reads next
    char m_bytes[4096];
};

// The put area of another stream buffer, whose accessors are protected: reached through a class
// derived from the buffer's own, as the language allows.
struct PutArea : std::streambuf {
    static char* next(std::streambuf* buffer) { return (buffer->*&PutArea::pptr)(); }
    static char* end(std::streambuf* buffer) { return (buffer->*&PutArea::epptr)(); }
    static void advance(std::streambuf* buffer, int count) { (buffer->*&PutArea::pbump)(count); }
};

// A write-only stream that scrambles what is written through it on its way to another stream's
// buffer, each byte by its distance from origin (a position of that stream, where the scrambled
// stretch starts). Bytes are scrambled as they are copied into the other stream's put area when
// they fit there, else into a small buffer, which is written out whole; a seek (a block size
// patched behind) writes out what has gathered first, so a patch is scrambled at the place it
// lands. Positions are the other stream's own. The stream keeps no put area of its own: every
// write comes through xsputn or overflow, so none can pass unscrambled.
class ScramblingBuffer : public std::streambuf {
public:
    ScramblingBuffer(std::streambuf* target, uint64_t origin)
        : m_target(target)
        , m_origin(origin)
        , m_position(origin)
        , m_bytes(kBufferSize)
    {
    }

    // Writes out what has gathered; false when the other stream took less.
    bool flush()
    {
        if (m_used == 0)
            return true;
        const std::streamsize put = m_target->sputn(m_bytes.data(), static_cast<std::streamsize>(m_used));
        const bool whole = put == static_cast<std::streamsize>(m_used);
        m_position += m_used;
        m_used = 0;
        return whole;
    }

protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        if (m_position < m_origin)
            return 0;
        // With nothing gathered, bytes that fit in the other stream's own put area (all of them,
        // for a stream in memory) are scrambled straight into it: one copy, no buffer between.
        if (m_used == 0 && count <= std::numeric_limits<int>::max()) {
            char* next = PutArea::next(m_target);
            if (next && PutArea::end(m_target) - next >= count) {
                y3d::scrambleCopy(bytes, next, static_cast<size_t>(count), m_position - m_origin);
                PutArea::advance(m_target, static_cast<int>(count));
                m_position += static_cast<uint64_t>(count);
                return count;
            }
        }
        std::streamsize done = 0;
        while (done < count) {
            if (m_used == m_bytes.size() && !flush())
                return done;
            const size_t piece = std::min(static_cast<size_t>(count - done), m_bytes.size() - m_used);
            y3d::scrambleCopy(bytes + done, m_bytes.data() + m_used, piece, m_position + m_used - m_origin);
            m_used += piece;
            done += static_cast<std::streamsize>(piece);
        }
        return done;
    }
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return flush() ? traits_type::not_eof(c) : traits_type::eof();
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    int sync() override { return flush() ? 0 : -1; }
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        if (!(which & std::ios_base::out))
            return pos_type(off_type(-1));
        if (dir == std::ios_base::cur && offset == 0)
            return pos_type(static_cast<off_type>(m_position + m_used));
        if (!flush())
            return pos_type(off_type(-1));
        const pos_type now = m_target->pubseekoff(offset, dir, std::ios_base::out);
        if (now != pos_type(off_type(-1)))
            m_position = static_cast<uint64_t>(static_cast<off_type>(now));
        return now;
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    static constexpr size_t kBufferSize = size_t(1) << 16;
    std::streambuf* m_target;
    uint64_t m_origin;
    uint64_t m_position;  // where the first gathered byte goes
    std::vector<char> m_bytes;
    size_t m_used = 0;  // bytes gathered, already scrambled
};

bool needsWideIndices(const SR3Dmesh& mesh)
{
    // A list short enough for 16-bit storage may still name a vertex above 65,535; cutting that
    // index would corrupt the saved mesh.
    return mesh.indices.size() > 65534
        || std::any_of(mesh.indices.begin(), mesh.indices.end(), [](uint32_t i) { return i > 0xffff; });
}

int32_t meshFlags(const SR3Dmesh& mesh)
{
    int32_t flags = 0;
    if (!mesh.verts.empty())
        flags |= y3d::kHasVerts;
    if (!mesh.norms.empty())
        flags |= y3d::kHasNorms;
    if (!mesh.indices.empty())
        flags |= y3d::kHasIndices;
    if (!mesh.uvs.empty())
        flags |= y3d::kHasUVs;
    if (!mesh.colours.empty())
        flags |= y3d::kHasColours;
    if (mesh.support)
        flags |= y3d::kSupport;
    if (needsWideIndices(mesh))
        flags |= y3d::kWideIndices;
    return flags;
}

// The mesh checks of the model core leave coordinates alone: normals and texture coordinates
// are packed integers in the file and cannot be other than finite, positions and the box can.
const char* nonFiniteText(const SR3Dmesh& mesh)
{
    if (!y3d::allFinite(mesh.verts.data(), mesh.verts.size()))
        return "a vertex is not a finite number";
    if (!y3d::isFinite(mesh.box))
        return "its box is not a finite number";
    return nullptr;
}

template <typename T>
void writeArray(BinaryOutputStream& out, const std::vector<T>& values)
{
    out.write(static_cast<uint32_t>(values.size()));
    out.writeBytes(values.data(), values.size() * sizeof(T));
}

// The count and the values as pack turns them into words of type Word, a piece at a time: no
// array of the whole packed list is made.
template <typename Word, typename T, typename Pack>
void writePacked(BinaryOutputStream& out, const std::vector<T>& values, Pack pack)
{
    out.write(static_cast<uint32_t>(values.size()));
    constexpr size_t kPiece = 4096;
    Word words[kPiece];
    for (size_t start = 0; start < values.size() && out.good(); start += kPiece) {
        const size_t n = std::min(kPiece, values.size() - start);
        pack(values.data() + start, n, words);
        out.writeBytes(words, n * sizeof(Word));
    }
}

}  // namespace

uint64_t Y3Dfile::meshBlockSize(const SR3Dmesh& mesh)
{
    constexpr uint64_t kBlock = 8;  // a tag and its size
    const int32_t flags = meshFlags(mesh);
    // The header: the name, then kind, box (two corners and a radius), draw count, primitive
    // type, model id and flags.
    const size_t name = mesh.name.size();
    uint64_t size = kBlock + kBlock + 4 + name + (4 - name % 4) + 4 + 28 + 4 + 4 + 8 + 4;
    // Each array: its block, its count and its values.
    auto array = [&](int32_t flag, size_t count, uint64_t valueSize) {
        if (flags & flag)
            size += kBlock + 4 + count * valueSize;
    };
    array(y3d::kHasVerts, mesh.verts.size(), sizeof(CIwFVec3));
    array(y3d::kHasNorms, mesh.norms.size(), sizeof(uint32_t));
    array(y3d::kHasIndices, mesh.indices.size(), (flags & y3d::kWideIndices) ? sizeof(uint32_t) : sizeof(uint16_t));
    array(y3d::kHasUVs, mesh.uvs.size(), sizeof(uint32_t));
    array(y3d::kHasColours, mesh.colours.size(), sizeof(uint32_t));
    return size;
}

void Y3Dfile::exportMesh(BinaryOutputStream& out, SR3Dmesh& mesh, uint64_t modelId)
{
    // The mesh's block and the flags that say which arrays it holds.
    const long long meshSize = openBlock(out, "MESH");
    const int32_t flags = meshFlags(mesh);
    // The header: name, kind, box, draw count, primitive type and model id.
    long long size = openBlock(out, "MEHD");
    writePadded(out, mesh.name);
    out.write(static_cast<int32_t>(mesh.idType));
    y3d::writeBox(out, mesh.box);
    out.write(static_cast<int32_t>(mesh.drawCount));
    out.write(static_cast<int32_t>(mesh.primType));
    out.write(modelId != 0 ? modelId : mesh.modelId);
    out.write(flags);
    out.writeObjectSize(size);
    // Positions, as they are in memory.
    if (flags & y3d::kHasVerts) {
        size = openBlock(out, "VERT");
        static_assert(sizeof(CIwFVec3) == 12);
        writeArray(out, mesh.verts);
        out.writeObjectSize(size);
    }
    // Normals, packed into one word each.
    if (flags & y3d::kHasNorms) {
        size = openBlock(out, "NORM");
        writePacked<uint32_t>(out, mesh.norms, y3d::packNormals);
        out.writeObjectSize(size);
    }
    // Indices, in 16 bits unless a vertex number needs more.
    if (flags & y3d::kHasIndices) {
        size = openBlock(out, "INDX");
        if (flags & y3d::kWideIndices) {
            writeArray(out, mesh.indices);
        } else {
            writePacked<uint16_t>(out, mesh.indices, [](const uint32_t* from, size_t n, uint16_t* to) {
                std::copy(from, from + n, to);
            });
        }
        out.writeObjectSize(size);
    }
    // Texture coordinates, packed into one word each.
    if (flags & y3d::kHasUVs) {
        size = openBlock(out, "UVCO");
        writePacked<uint32_t>(out, mesh.uvs, y3d::packUVs);
        out.writeObjectSize(size);
    }
    // Vertex colours.
    if (flags & y3d::kHasColours) {
        size = openBlock(out, "COLS");
        writeArray(out, mesh.colours);
        out.writeObjectSize(size);
    }
    out.writeObjectSize(meshSize);
}

void Y3Dfile::importMesh(BinaryInputStream& in, SR3Dmesh& mesh, uint64_t modelId)
{
    m_nonFiniteVerts = false;
    m_largestIndex = y3d::largestIndex(mesh.indices.data(), mesh.indices.size());
    // A missing mesh block leaves the mesh empty.
    uint64_t meshEnd = 0;
    if (!nextTag("MESH", in, meshEnd, false)) {
        seekTo(in, meshEnd);
        return;
    }
    // The header; a header cut short reads as a mesh without arrays.
    uint64_t end = 0;
    int32_t flags = 0;
    if (nextTag("MEHD", in, end, false)) {
        int32_t idType = 0, drawCount = 0, primType = 0;
        uint64_t storedId = 0;
        if (readPadded(in, mesh.name, end) && in.read(idType) && y3d::readBox(in, mesh.box) && in.read(drawCount)
            && in.read(primType) && in.read(storedId) && in.read(flags)) {
            mesh.idType = static_cast<uint32_t>(idType);
            mesh.drawCount = static_cast<uint32_t>(drawCount);
            mesh.primType = static_cast<uint32_t>(primType);
            mesh.modelId = storedId == 0 && modelId != 0 ? modelId : storedId;
        } else {
            flags = 0;
        }
        logEntry("    Mesh name: " + mesh.name);
        logEntry("    Mesh model ID: " + std::to_string(mesh.idType));
    }
    seekTo(in, end);
    // The arrays the header announces.
    readInnerMeshBlocks(in, mesh, flags, end);
    // Support meshes are marked as such.
    mesh.support = (flags & y3d::kSupport) != 0;
    seekTo(in, meshEnd);
}

bool Y3Dfile::storedBytes(BinaryInputStream& in, y3d::StoredBytes& stored)
{
    if (!in.good())
        return false;
    std::istream& s = in.stream();
    const std::streamoff at = s.tellg();
    if (at < 0)
        return false;
    if (const auto* descrambling = dynamic_cast<const DescramblingBuffer*>(s.rdbuf()))
        return descrambling->storedAt(static_cast<uint64_t>(at), stored);
    if (const auto* memory = dynamic_cast<const MemoryStreamBuffer*>(s.rdbuf())) {
        const std::string_view bytes = memory->bytes();
        if (static_cast<uint64_t>(at) > bytes.size())
            return false;
        stored.data = bytes.data() + at;
        stored.size = bytes.size() - static_cast<size_t>(at);
        stored.scrambled = false;
        stored.distance = 0;
        stored.file = memory->file();
        return true;
    }
    return false;
}

bool Y3Dfile::acceptMesh(const SR3Dmesh& mesh, const char* what)
{
    const MeshFault fault = validateMesh(mesh);
    const char* reason = fault != MeshFault::None ? meshFaultText(fault) : nonFiniteText(mesh);
    if (!reason)
        return true;
    errorReport(std::string(what) + " '" + mesh.name + "' dropped: " + reason, "ERROR");
    return false;
}

void Y3Dfile::readMeshes(BinaryInputStream& in, SR3DmeshPool* pool, uint32_t count, uint64_t end, uint64_t modelId)
{
    uint32_t i = 0;
    for (; i < count && in.good(); ++i) {
        const std::streamoff before = in.stream().tellg();
        if (before < 0 || static_cast<uint64_t>(before) >= end)
            break;
        SR3Dmesh mesh;
        importMesh(in, mesh, modelId);
        int32_t index = -1;
        // Coordinates are this reader's own check, made on the positions as they were read; the
        // pool's gate checks the structure as it moves the mesh in, so a large mesh is never held
        // twice, with the largest index found while the indices were read.
        const char* reason = m_nonFiniteVerts ? "a vertex is not a finite number"
                             : !y3d::isFinite(mesh.box) ? "its box is not a finite number"
                                                        : nullptr;
        MeshFault fault = MeshFault::None;
        if (!reason && pool->appendMesh(std::move(mesh), &fault, m_largestIndex))
            index = static_cast<int32_t>(pool->meshList.size() - 1);
        else if (!reason && fault == MeshFault::None)
            throw std::bad_alloc();
        else
            errorReport("Mesh '" + mesh.name + "' dropped: " + (reason ? reason : meshFaultText(fault)), "ERROR");
        m_fileMeshes.push_back(index);
        // A missing "MESH" leaves the input at the same tag; every further attempt would repeat it.
        if (in.stream().tellg() == before) {
            ++i;
            break;
        }
    }
    if (i < count)
        errorReport("Mesh pool count error (" + std::to_string(count) + " meshes expected, but only found "
                        + std::to_string(i) + ")",
                    "ERROR");
}

void Y3Dfile::readMeshPool(BinaryInputStream& in, SR3DmeshPool* pool, uint64_t end, bool scrambled, uint64_t modelId)
{
    int32_t count = 0;
    if (!in.read(count))
        return;
    const uint32_t meshCount = count > 0 ? static_cast<uint32_t>(count) : 0;
    if (!scrambled) {
        readMeshes(in, pool, meshCount, end, modelId);
        return;
    }
    const std::streamoff start = in.stream().tellg();
    if (start < 0 || !in.stream().rdbuf())
        return;
    // The meshes are read through a descrambling stream over the file itself; the file's own
    // stream is left where the pool starts.
    {
        DescramblingBuffer buffer(in.stream().rdbuf(), static_cast<uint64_t>(start), end);
        std::istream plain(&buffer);
        BinaryInputStream plainIn(plain);
        readMeshes(plainIn, pool, meshCount, end > static_cast<uint64_t>(start) ? end - static_cast<uint64_t>(start) : 0,
                   modelId);
    }
    m_endOf = nullptr;
    seekTo(in, static_cast<uint64_t>(start));
}

void Y3Dfile::encryptBlock(std::iostream& stream, uint64_t& start, uint64_t& end, std::string_view key)
{
    // The write goes on where it was once the block is scrambled.
    const std::streamoff resume = stream.tellp();
    // Scramble the block in place, a piece at a time.
    if (end > start) {
        std::string chunk(static_cast<size_t>(std::min(kScrambleChunk, end - start)), '\0');
        for (uint64_t offset = 0; offset < end - start && stream.good(); offset += kScrambleChunk) {
            const auto length = static_cast<size_t>(std::min(kScrambleChunk, end - start - offset));
            stream.seekg(static_cast<std::streamoff>(start + offset));
            stream.read(chunk.data(), static_cast<std::streamsize>(length));
            if (static_cast<size_t>(stream.gcount()) != length)
                break;
            y3d::scramble(chunk.data(), length, offset, key);
            stream.seekp(static_cast<std::streamoff>(start + offset));
            stream.write(chunk.data(), static_cast<std::streamsize>(length));
        }
    }
    // Back to where the write was.
    if (resume >= 0)
        stream.seekp(resume);
}

std::string Y3Dfile::unencryptBlock(std::istream& stream, uint64_t start, uint64_t end, std::string_view key)
{
    const Stretch bytes = readStretch(stream, start, end);
    y3d::scramble(bytes.data.get(), bytes.size, 0, key);
    return std::string(bytes.data.get(), bytes.size);
}

Y3Dfile::Stretch Y3Dfile::readStretch(std::istream& stream, uint64_t start, uint64_t end)
{
    Stretch bytes;
    const std::streamoff resume = stream.tellg();
    if (end > start && resume >= 0) {
        // The block's end comes from the file: read no more than the stream really holds.
        stream.seekg(0, std::ios::end);
        const std::streamoff last = stream.tellg();
        const uint64_t available = last > static_cast<std::streamoff>(start) ? static_cast<uint64_t>(last) - start : 0;
        const auto wanted = static_cast<size_t>(std::min(end - start, available));
        // Left unset: every byte kept is read over at once, and zeroing tens of megabytes first
        // would cost as much as reading them.
        bytes.data.reset(new char[wanted > 0 ? wanted : 1]);
        stream.seekg(static_cast<std::streamoff>(start));
        stream.read(bytes.data.get(), static_cast<std::streamsize>(wanted));
        bytes.size = static_cast<size_t>(stream.gcount());
        stream.clear();
    }
    if (resume >= 0)
        stream.seekg(resume);
    return bytes;
}

void Y3Dfile::exportTexture(BinaryOutputStream& out, CIwTexture* texture, const std::string& folder,
                            const std::string& fileName, bool embedImage)
{
    // Only textures with texels are written.
    if (!texture || !texture->HasTexels())
        return;
    // The image is stored inside the file as a PNG, or left out.
    const std::string image = embedImage ? y3d::encodePng(*texture) : std::string();
    // The folder, the file name and the image.
    const long long size = openBlock(out, "TXTR");
    writePadded(out, folder);
    writePadded(out, fileName);
    writePadded(out, image);
    out.writeObjectSize(size);
}

void Y3Dfile::readTexturePool(BinaryInputStream& in, SR3DmeshPool* pool, uint64_t poolEnd)
{
    logEntry("///// Reading textures /////////////////////////////////////////////////////////");
    int32_t count = 0;
    in.read(count);
    uint64_t end = 0;
    for (int32_t i = 0; i < count && in.good(); ++i) {
        const std::streamoff before = in.stream().tellg();
        if (before < 0 || static_cast<uint64_t>(before) >= poolEnd)
            break;
        // Each texture has a block of its own.
        if (nextTag("TXTR", in, end, false))
            readTexture(in, pool, end);
        // Move past whatever the block holds beyond what was read.
        seekTo(in, end);
        if (in.stream().tellg() == before)
            break;
    }
}

void Y3Dfile::readTexture(BinaryInputStream& in, SR3DmeshPool* pool, uint64_t end)
{
    // The folder and file name, then the stored image.
    std::string folder, fileName, image;
    if (!readPadded(in, folder, end) || !readPadded(in, fileName, end))
        return;
    logEntry("Reading texture " + fileName + "(" + folder + ")");
    if (!readPadded(in, image, end, false))
        return;
    // A stored image that decodes becomes a texture of the pool, and the materials naming it use it.
    if (image.size() >= 5) {
        CIwTexture decoded;
        if (y3d::decodePng(image, decoded)) {
            const int index = pool->loadTexture(folder, fileName, &decoded);
            pool->setMaterialTexturesByName(fileName, static_cast<unsigned>(index));
            return;
        }
        errorReport("Texture '" + fileName + "' could not be decoded", "ERROR");
    }
    // Without one, the materials naming it lose their texture.
    pool->setMaterialTexturesByName(fileName, static_cast<unsigned>(-1));
}

void Y3Dfile::writeMeshPool(BinaryOutputStream& out, SR3DmeshPool* pool, uint32_t count, unsigned char scramble,
                            uint64_t modelId)
{
    const long long size = openBlock(out, "MPOL");
    out.write(static_cast<int32_t>(count));
    if (scramble != 1) {
        for (SR3Dmesh& mesh : pool->meshList)
            if (mesh.exportIndex >= 0)
                exportMesh(out, mesh, modelId);
        out.writeObjectSize(size);
        return;
    }
    // Scrambled, the meshes are written through a scrambling stream that starts after the count:
    // every byte is scrambled on its way and written once, and the file is never read back.
    const long long first = out.good() ? out.tell() : -1;
    if (first < 0 || !out.stream().rdbuf())
        return;
    ScramblingBuffer scrambler(out.stream().rdbuf(), static_cast<uint64_t>(first));
    std::ostream scrambling(&scrambler);
    BinaryOutputStream through(scrambling);
    for (SR3Dmesh& mesh : pool->meshList)
        if (mesh.exportIndex >= 0 && scrambling.good())
            exportMesh(through, mesh, modelId);
    if (!scrambler.flush() || !scrambling.good()) {
        out.stream().setstate(std::ios::failbit);
        return;
    }
    out.writeObjectSize(size);
}

void Y3Dfile::writeTexturePool(BinaryOutputStream& out, SR3DmeshPool* pool)
{
    // Only textures with texels get a block; the count says exactly how many follow.
    auto written = [&](size_t i) {
        return i < usedTextures.size() && usedTextures[i] && pool->textures[i] && pool->textures[i]->HasTexels();
    };
    int32_t count = 0;
    for (size_t i = 0; i < pool->textures.size(); ++i)
        count += written(i) ? 1 : 0;
    if (count == 0)
        return;
    const long long size = openBlock(out, "TPOL");
    out.write(count);
    for (size_t i = 0; i < pool->textures.size(); ++i)
        if (written(i))
            exportTexture(out, pool->textures[i].get(), pool->textureFolders[i], pool->textureFiles[i], true);
    out.writeObjectSize(size);
}
