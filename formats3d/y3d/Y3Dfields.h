#pragma once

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

}  // namespace y3d
