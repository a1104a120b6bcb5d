// A file read in blocks on worker threads gives what the plain line-by-line reading gives, to the
// bit: meshes, their boxes, materials and names, connectors, the caller's box, the failure thrown
// and what was kept before it. Small block sizes make small files split into many blocks, so that
// faces refer back to vertices of earlier blocks, and objects, materials, libraries and face
// layouts change inside blocks and at their edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "formats3d/obj/OBJimport.h"
#include "tests/formats3d/ObjTestSupport.h"
#include "tests/support/TempDir.h"

namespace objblocks {

using objtest::read;
using objtest::Result;

template <typename T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool sameBits(const bbox3d& a, const bbox3d& b) { return std::memcmp(&a, &b, sizeof(bbox3d)) == 0; }

void expectSame(const Result& got, const Result& plain)
{
    EXPECT_EQ(got.code, plain.code);
    EXPECT_EQ(got.nothingRead, plain.nothingRead);
    EXPECT_EQ(got.readToEnd, plain.readToEnd);
    EXPECT_EQ(got.errors, plain.errors);
    EXPECT_TRUE(sameBits(got.box, plain.box));
    ASSERT_EQ(got.pool.meshList.size(), plain.pool.meshList.size());
    for (size_t i = 0; i < got.pool.meshList.size(); ++i) {
        SCOPED_TRACE("mesh " + std::to_string(i));
        const SR3Dmesh& a = got.pool.meshList[i];
        const SR3Dmesh& b = plain.pool.meshList[i];
        EXPECT_EQ(a.name, b.name);
        EXPECT_TRUE(sameBits(a.verts, b.verts));
        EXPECT_TRUE(sameBits(a.norms, b.norms));
        EXPECT_TRUE(sameBits(a.uvs, b.uvs));
        EXPECT_TRUE(sameBits(a.indices, b.indices));
        EXPECT_EQ(a.drawCount, b.drawCount);
        EXPECT_TRUE(sameBits(a.box, b.box));
        EXPECT_TRUE(a.material == b.material);
        EXPECT_EQ(a.support, b.support);
        EXPECT_EQ(a.welded, b.welded);
        EXPECT_EQ(a.primType, b.primType);
    }
    EXPECT_EQ(got.pool.textureFiles, plain.pool.textureFiles);
    ASSERT_EQ(got.snaps.size(), plain.snaps.size());
    for (size_t i = 0; i < got.snaps.size(); ++i) {
        const snapPoint& a = got.snaps[i];
        const snapPoint& b = plain.snaps[i];
        EXPECT_EQ(a.kind, b.kind) << i;
        EXPECT_EQ(a.name, b.name) << i;
        EXPECT_EQ(a.groupName, b.groupName) << i;
        EXPECT_EQ(a.colour, b.colour) << i;
        EXPECT_EQ(a.boxMarker, b.boxMarker) << i;
        EXPECT_EQ(a.flip, b.flip) << i;
        EXPECT_EQ(std::memcmp(&a.frame, &b.frame, sizeof a.frame), 0) << i;
    }
}

// A file of many objects and materials, vertices of every kind interleaved with faces of every
// layout, written both as counts from the start and back from the vertices read so far, polygons,
// connector and support objects, a library named midway and lines ended by CRLF.
std::string mixedFile(uint32_t seed)
{
    std::mt19937 random(seed);
    const auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    std::string text = "# mixed\nmtllib first.mtl\n";
    uint32_t positions = 0, normals = 0, texCoords = 0;
    const auto number = [&] {
        const float value = float(int32_t(pick(20001)) - 10000) / 997.0f;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.9g", double(value));
        return std::string(buffer);
    };
    const auto vertices = [&](uint32_t count) {
        for (uint32_t k = 0; k < count; ++k) {
            text += "v " + number() + " " + number() + " " + number() + "\n";
            text += "vn " + number() + " " + number() + " " + number() + "\n";
            text += "vt " + number() + " " + number() + (pick(4) == 0 ? "\r\n" : "\n");
        }
        positions += count;
        normals += count;
        texCoords += count;
    };
    // An index of `count` entries read so far, written from the start or back from the last.
    const auto index = [&](uint32_t count) {
        const uint32_t i = count - pick(std::min<uint32_t>(count, 40));
        return pick(3) == 0 ? std::to_string(int64_t(i) - int64_t(count) - 1) : std::to_string(i);
    };
    const char* objects[] = { "o part", "g group", "usemtl Red", "usemtl Blue", "usemtl Missing", "o #snap-gp_'Arm'",
                              "o #supp", "o #weld", "mtllib second.mtl", "o #body" };
    vertices(12);
    // The layout of an object's faces is the one of its first face, chosen anew after "o" and "g",
    // and after "usemtl" outside connector and support objects.
    int form = -1;
    bool marker = false;
    for (int run = 0; run < 60; ++run) {
        const std::string statement = objects[pick(10)];
        text += statement + (statement[0] == 'o' ? std::to_string(run) : std::string()) + (pick(3) ? "\n" : "\r\n");
        if (statement[0] == 'o' || statement[0] == 'g') {
            marker = statement[2] == '#';
            form = -1;
        } else if (statement[0] == 'u' && !marker) {
            form = -1;
        }
        if (form < 0)
            form = int(pick(4));
        const uint32_t faces = pick(4) == 0 ? 0 : 1 + pick(25);
        for (uint32_t f = 0; f < faces; ++f) {
            if (pick(3) == 0)
                vertices(1 + pick(3));
            text += "f";
            const uint32_t corners = 3 + (pick(4) == 0 ? pick(3) : 0);
            for (uint32_t c = 0; c < corners; ++c) {
                text += " " + index(positions);
                if (form == 1)
                    text += "/" + index(texCoords) + "/" + index(normals);
                else if (form == 2)
                    text += "//" + index(normals);
                else if (form == 3)
                    text += "/" + index(texCoords);
            }
            text += pick(5) == 0 ? " \r\n" : "\n";
        }
    }
    return text;
}

void writeLibraries(const t3dtest::TempDir& dir)
{
    dir.write("first.mtl", "newmtl Red\nKd 1 0 0\nnewmtl Blue\nKd 0 0 1\n");
    dir.write("second.mtl", "newmtl Missing\nKd 0 1 0\nnewmtl Red\nKd 1 1 0\n");
}

// Reads the file plainly and in blocks of several sizes, apart and as one mesh, and compares.
void expectBlocksReadAsPlain(const std::string& text)
{
    t3dtest::TempDir dir;
    writeLibraries(dir);
    dir.write("model.obj", text);
    for (const bool oneMesh : { false, true }) {
        Result plain;
        read(dir, oneMesh, 0, plain);
        for (const size_t smallest : { size_t(1), size_t(37), size_t(300), size_t(4096) }) {
            SCOPED_TRACE("one mesh " + std::to_string(oneMesh) + ", blocks of " + std::to_string(smallest));
            Result blocks;
            read(dir, oneMesh, smallest, blocks);
            expectSame(blocks, plain);
        }
        // Text held in memory is split into blocks the same way.
        Result fromText;
        read(dir, oneMesh, 300, fromText, &text);
        expectSame(fromText, plain);
    }
}

}  // namespace objblocks

using objblocks::expectBlocksReadAsPlain;
using objblocks::mixedFile;

TEST(formats3d_obj_blocks, mixedFilesReadInBlocksAsPlainly)
{
    for (const uint32_t seed : { 1u, 2u, 3u, 4u, 5u }) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string text = mixedFile(seed);
        ASSERT_GT(text.size(), size_t(20000));
        expectBlocksReadAsPlain(text);
    }
}

// Faults found in a later block (an index past the vertices read so far, one read as 0, a corner
// without the parts its layout needs), files without faces and files without a final newline
// end as the plain reading ends them, keeping the meshes it keeps.
TEST(formats3d_obj_blocks, faultsAndEdgesEndAsInThePlainReading)
{
    const std::string body = mixedFile(7);
    const std::string cases[] = {
        body + "o late\nf 1 2 99999\nf 1 2 3\n",
        body + "o late\nf 1 2 -99999\n",
        body + "o late\nf 0 1 2\n",
        body + "o late\nf 1/1 2 3\n",
        body + "o late\nf 1 2\n",
        body + "o late\nf 1 2 3 x 4\n",
        body + "f 1 2 3",
        "v 0 0 0\nv 1 0 0\nv 0 1 0\n# no faces\no empty\n",
        "v 0 0 0\nv 1 0 0\nv 0 1 0\n" + std::string(5000, '#') + "\nf 1 2 3\nf -3 -2 -1\n",
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE("case " + std::to_string(k));
        expectBlocksReadAsPlain(cases[k]);
    }
}
