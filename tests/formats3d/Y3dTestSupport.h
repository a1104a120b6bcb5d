/*
 * Makes native scene files for tests in two ways. A TestScene filled with cube models is written
 * by Y3Dfile to a string and read back from one, so no file on disk is involved. The byte builders
 * put a file together by hand from the inside out: scalars and padded texts form payloads, block()
 * wraps a payload in its tag and length, and fileBytes() nests the finished blocks into a whole
 * file. Since the pieces are plain strings, a test can leave out, cut or alter one before it is
 * wrapped.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "formats3d/ISRscene.h"
#include "formats3d/y3d/Y3Dfile.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModelGroup.h"

// Shared by the native scene file tests: a scene over its own pool, and a small byte builder for
// writing blocks by hand.
namespace y3dtest {

// Models name their mesh by its position in `pool`, so pool and list belong together and meshes
// must keep their places. An error dialog is answered with 0 at once, so a test never waits for a
// user.
class TestScene : public ISRscene {
public:
    SR3DmeshPool pool;
    SR3DsceneModelGroup list;
    std::string ini;

    SR3DmeshPool* meshPool() override { return &pool; }
    SR3DsceneModelGroup& modelList() override { return list; }
    const std::string& iniText() const override { return ini; }
    int showErrorDialog(const std::string&) override { return 0; }
};

// A closed box of 8 vertices and 12 triangles, shifted by `offset`.
inline SR3Dmesh cubeMesh(const std::string& name, float size = 10.0f, CIwFVec3 offset = {})
{
    SR3Dmesh mesh(name, 0, 0xff808080);
    // The bits of i choose the corner: bit 0 is x, bit 1 is y and bit 2 is z. Vertex 5 (binary
    // 101) is at (size, 0, size) before the offset.
    for (int i = 0; i < 8; ++i)
        mesh.addVert(offset.x + ((i & 1) ? size : 0), offset.y + ((i & 2) ? size : 0), offset.z + ((i & 4) ? size : 0));
    // Relies on the corner numbering above. Each triangle runs counter-clockwise seen from
    // outside: 0, 2, 1 on the z = 0 side gives a normal along -z. Another order would turn normals
    // inwards.
    mesh.indices = { 0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                     2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5 };
    mesh.drawCount = uint32_t(mesh.indices.size());
    mesh.calcNormals();
    mesh.box.bboxFromVerts(mesh.verts);
    return mesh;
}

// Appends a cube to the pool and a mesh model of it to the list; returns the model's position.
inline size_t addCubeModel(TestScene& scene, const std::string& name, CIwFVec3 at = {})
{
    scene.pool.meshList.push_back(cubeMesh(name));
    SR3DsceneModel model;
    model.modelType = SR3DsceneModel::TYPE_MESH;
    // Taken after the push, so it is the place of the mesh just added: 0 for the first cube in an
    // empty pool.
    model.meshIndex = int32_t(scene.pool.meshList.size() - 1);
    // The box stays in the mesh's own coordinates; `at` goes into the matrix alone.
    model.modelBox = scene.pool.meshList.back().box;
    model.modelMatrix.t = at;
    model.material.specular = 0xff101010;  // what reading sets; keeps re-saved files identical
    model.tabRef = 0;
    scene.list.models.push_back(model);
    return scene.list.models.size() - 1;
}

inline std::string saveToString(TestScene& scene, unsigned char scramble = 1, bool selectedOnly = false,
                                 std::string author = "maker@example.com")
{
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    Y3Dfile file;
    file.Y3Dexport(stream, &scene, selectedOnly, scramble, author, 0);
    return stream.str();
}

struct ReadResult {
    std::vector<std::string> errors;
    std::vector<std::string> log;
    std::string ini;
};

inline ReadResult readFromString(const std::string& bytes, SR3DmeshPool& pool, SR3DsceneModelGroup& list)
{
    std::istringstream stream(bytes, std::ios::in | std::ios::binary);
    Y3Dfile file;
    ReadResult result;
    file.importStream(stream, &pool, list, result.ini, 0);
    // Copied out because the reader, which holds both lists, ends with this function.
    result.errors = file.errors;
    result.log = file.log;
    return result;
}

// Little-endian pieces of hand-made files.
inline std::string i32(int32_t v)
{
    // The bytes are copied as the machine holds them, which is little-endian on a little-endian
    // host.
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}
inline std::string u32(uint32_t v) { return i32(int32_t(v)); }
inline std::string u16(uint16_t v)
{
    std::string s(2, '\0');
    std::memcpy(s.data(), &v, 2);
    return s;
}
inline std::string f32(float v)
{
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}
inline std::string floats(std::initializer_list<float> values)
{
    std::string s;
    for (float v : values)
        s += f32(v);
    return s;
}
inline std::string padded(const std::string& text)
{
    // Adds 1 to 4 zeros, so the text always ends in a zero and fills whole words: "abc" gets one
    // and a stored length of 4, "abcd" gets four and a length of 8, and "" becomes four zeros with
    // a length of 4.
    const size_t pad = 4 - text.size() % 4;
    return i32(int32_t(text.size() + pad)) + text + std::string(pad, '\0');
}
inline std::string block(const std::string& tag, const std::string& payload)
{
    // The length counts its own four bytes but not the tag: a payload of 10 bytes is stored with
    // length 14.
    return tag + i32(int32_t(4 + payload.size())) + payload;
}

// A "MESH" block of given parts; flags as stored in "MEHD".
inline std::string meshBlock(const std::string& name, int32_t flags, int32_t drawCount, const std::string& inner)
{
    const std::string box = floats({ 0, 0, 0, 1, 1, 1, 0 });
    const std::string head = padded(name) + i32(0) + box + i32(drawCount) + i32(4) + std::string(8, '\0') + i32(flags);
    return block("MESH", block("MEHD", head) + inner);
}

// One triangle (3 vertices, 16-bit indices 0 1 2).
inline std::string triangleMesh(const std::string& name = "tri")
{
    return meshBlock(name, 0x05, 3,
                     block("VERT", u32(3) + floats({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }))
                         + block("INDX", u32(3) + u16(0) + u16(1) + u16(2)));
}

// Nine numbers of rotation, row by row, then three of translation.
inline std::string identityMatrix() { return floats({ 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 }); }

inline std::string materialBlock() { return block("MMAT", padded("") + std::string(20, '\0') + i32(-1) + padded("")); }

// An "SMHD" of a shown model of the given type with box z from zMin to zMax and translation t.
inline std::string modelHeader(int32_t type, std::string tail, float zMin = 0, float zMax = 1, CIwFVec3 t = {})
{
    // The same layout as identityMatrix(), with t in the last three places.
    const std::string matrix = floats({ 1, 0, 0, 0, 1, 0, 0, 0, 1, t.x, t.y, t.z });
    // The fields have no tags of their own, so their order and sizes are the format: one left out
    // shifts all that follow. `tail` comes last, still inside the header, and holds what only this
    // type of model has.
    const std::string payload = floats({ 0, 0, zMin, 1, 1, zMax, 0 }) + matrix + floats({ 0, 0, 0 })
        + std::string(16, '\0') + floats({ 1, 1, 1 }) + floats({ 0, 0, 0 }) + identityMatrix() + i32(0)
        + i32(type | 0x20 | 0x100) + materialBlock() + tail;
    return block("SMHD", payload);
}

inline std::string meshModel(int32_t reference, float zMin = 0, float zMax = 1, CIwFVec3 t = {})
{
    return block("SMSH", modelHeader(0, i32(reference) + u32(0xff000000), zMin, zMax, t));
}

inline std::string groupModel(const std::vector<std::string>& children)
{
    // Counts direct children only. A child may itself be a groupModel(), which carries its own
    // count.
    std::string inner = i32(int32_t(children.size()));
    for (const std::string& c : children)
        inner += c;
    // The children follow the header as a block of their own, unlike a mesh model's reference,
    // which is the header's tail.
    return block("SMGP", modelHeader(1, "") + block("SMGM", inner));
}

// A whole unscrambled file of version `version` with the given meshes and top-level models.
inline std::string fileBytes(const std::vector<std::string>& meshes, const std::vector<std::string>& models,
                             uint32_t versionWord = 0x70000)
{
    const std::string head = i32(0) + padded("Author: a") + padded("Date:x") + padded("Copyright: a")
        + padded("Email/Web: a") + padded("Tags:");
    std::string pool = i32(int32_t(meshes.size()));
    for (const std::string& m : meshes)
        pool += m;
    std::string list = i32(int32_t(models.size()));
    for (const std::string& m : models)
        list += m;
    const std::string sgmg = block("SGMG", block("SGNM", padded("")) + block("SGDE", padded(""))
                                               + block("SGTG", padded("")) + block("SGSM", list));
    // The outer length spans everything from the version word to the end, so a block changed in
    // size must be changed before this wrapping, not in the finished bytes.
    return block("Y3D1", u32(versionWord) + block("HEAD", head) + block("MPOL", pool)
                             + block("SPOL", i32(1) + sgmg) + block("RSRC", i32(1)));
}

}  // namespace y3dtest
