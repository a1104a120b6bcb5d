#pragma once

#include <cmath>
#include <cstdint>

#include "core/BinaryStream.h"
#include "core/CIwFMat.h"
#include "core/CIwFVec3.h"
#include "core/bbox3d.h"

// Fixed-size fields of the native scene file, written member by member so that the stored
// layout never depends on how a type is laid out in memory.
namespace y3d {

inline void writeVec3(BinaryOutputStream& out, const CIwFVec3& v)
{
    out.write(v.x);
    out.write(v.y);
    out.write(v.z);
}

inline bool readVec3(BinaryInputStream& in, CIwFVec3& v)
{
    return in.read(v.x) && in.read(v.y) && in.read(v.z);
}

// Seven floats: min x, y, z, max x, y, z, radius.
inline void writeBox(BinaryOutputStream& out, const bbox3d& b)
{
    writeVec3(out, b.min);
    writeVec3(out, b.max);
    out.write(b.radius);
}

inline bool readBox(BinaryInputStream& in, bbox3d& b)
{
    return readVec3(in, b.min) && readVec3(in, b.max) && in.read(b.radius);
}

// Twelve floats: the three rows of the 3x3 part, then the translation.
inline void writeMat(BinaryOutputStream& out, const CIwFMat& m)
{
    for (int row = 0; row < 3; ++row)
        writeVec3(out, m.GetRow(row));
    writeVec3(out, m.t);
}

inline bool readMat(BinaryInputStream& in, CIwFMat& m)
{
    for (int row = 0; row < 3; ++row) {
        CIwFVec3 r;
        if (!readVec3(in, r))
            return false;
        m.SetRow(row, r);
    }
    return readVec3(in, m.t);
}

// A float field read from a file may hold NaN or infinity; such a value gives no position and
// spreads through every box grown from it, so readers refuse it.
inline bool isFinite(const CIwFVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

inline bool isFinite(const bbox3d& b) { return isFinite(b.min) && isFinite(b.max) && std::isfinite(b.radius); }

inline bool isFinite(const CIwFMat& m)
{
    for (int row = 0; row < 3; ++row)
        if (!isFinite(m.GetRow(row)))
            return false;
    return isFinite(m.t);
}

// Which arrays a mesh block holds, and how.
enum MeshFlags : int32_t {
    kHasVerts = 0x01,
    kHasNorms = 0x02,
    kHasIndices = 0x04,
    kHasUVs = 0x08,
    kHasColours = 0x10,
    kSupport = 0x20,
    kWideIndices = 0x40,
};

}  // namespace y3d
