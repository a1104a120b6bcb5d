// OBJ text read in blocks on worker threads must give exactly what the plain reading gives: the
// same meshes to the bit, the same connectors, result code and error entries, whatever the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats3d/obj/OBJimport.h"

namespace {

// Reads an input of up to 64 KiB the plain way and then in blocks, and aborts when the outcomes
// differ. Each pass fills its own Result, which keeps what was read along with how the import
// ended: a return value, an int code or nothing read. The block size outlives the import call, so
// read() sets it before and puts 0 back after; same() then holds a block pass against the plain
// one.
struct Result {
    SR3DmeshPool pool;
    bbox3d box;
    std::vector<snapPoint> snaps;
    std::vector<std::string> errors;
    int code = 0;
    bool nothingRead = false;
    bool readToEnd = false;
};

void read(const std::string& text, bool oneMesh, size_t smallestBlock, Result& out)
{
    out.pool.meshList.emplace_back();  // so that marker objects become snap points
    OBJsetSmallestBlock(smallestBlock);
    try {
        out.readToEnd = OBJimportText(&out.pool, "/nonexistent", text, 0xff808080, oneMesh, out.box, out.snaps,
                                      out.errors);
    } catch (int code) {
        out.code = code;
    } catch (const OBJnothingRead&) {
        out.nothingRead = true;
    }
    // Both handlers fall through to here, so an import that threw one of these also leaves the
    // setting at 0 for the next read.
    OBJsetSmallestBlock(0);
}

// An empty vector may give a null data(), which memcmp must not be handed even for zero bytes, so
// the size test and empty() come first.
template <typename T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Compares bytes, not values, so a NaN matches the same NaN while 0.0 and -0.0 differ.
template <typename T>
bool sameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool same(const Result& a, const Result& b)
{
    if (a.code != b.code || a.nothingRead != b.nothingRead || a.readToEnd != b.readToEnd || a.errors != b.errors
        || !sameBits(a.box, b.box) || a.pool.meshList.size() != b.pool.meshList.size()
        || a.pool.textureFiles != b.pool.textureFiles || a.snaps.size() != b.snaps.size())
        return false;
    for (size_t i = 0; i < a.pool.meshList.size(); ++i) {
        const SR3Dmesh& x = a.pool.meshList[i];
        const SR3Dmesh& y = b.pool.meshList[i];
        if (x.name != y.name || !sameBits(x.verts, y.verts) || !sameBits(x.norms, y.norms)
            || !sameBits(x.uvs, y.uvs) || !sameBits(x.indices, y.indices) || x.drawCount != y.drawCount
            || !sameBits(x.box, y.box) || !(x.material == y.material) || x.support != y.support
            || x.welded != y.welded || x.primType != y.primType)
            return false;
    }
    for (size_t i = 0; i < a.snaps.size(); ++i) {
        const snapPoint& x = a.snaps[i];
        const snapPoint& y = b.snaps[i];
        if (x.kind != y.kind || x.name != y.name || x.groupName != y.groupName || x.colour != y.colour
            || x.boxMarker != y.boxMarker || x.flip != y.flip || !sameBits(x.frame, y.frame))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool oneMesh : { false, true }) {
        Result plain;
        read(text, oneMesh, 0, plain);
        // Blocks of a few lines each, and blocks of single bytes (as many as the reader allows).
        for (size_t smallest : { size_t(1), size / 5 + 1 }) {
            Result blocks;
            // For 100 bytes the sizes are 1 and 21; the + 1 keeps the second from being 0, the
            // plain setting, on inputs under five bytes.
            read(text, oneMesh, smallest, blocks);
            if (!same(plain, blocks))
                std::abort();
        }
    }
    return 0;
}
