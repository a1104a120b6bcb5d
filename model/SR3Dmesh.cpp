/*
 * Stores a triangle mesh, draws it, finds which triangle lies under a screen point, and edits its
 * vertices. Code that changes the arrays reports it through arraysChanged, which drops the derived
 * edge list and marks the GL buffers and winding data stale, so that a later draw does not use old
 * copies. Drawing tries buffer objects first and falls back to client arrays, with the index count
 * cut to whole triangles in both cases. Sculpting records the vertices it moves in parallel lists,
 * the form in which the index-based edits take their input.
 */
#include "model/SR3Dmesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include <SDL.h>

#include "core/u3d.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"

// drawCount is set separately from the index list, so it may exceed what is there. Taking the
// smaller of the two and dropping a partial triangle keeps a draw inside the array: a drawCount of
// 10 with 8 indices gives min 8, less 8 % 3 = 2, so 6.
uint32_t SR3DmeshBasic::safeDrawCount() const
{
    const size_t count = std::min<size_t>(drawCount, indices.size());
    return uint32_t(count - count % 3);
}

void SR3DmeshBasic::renderSub()
{
    SR3D::SetUVStream(nullptr);
    SR3D::SetColStream(nullptr);
    SR3D::SetNormStream(norms.empty() ? nullptr : norms.data());
    SR3D::SetVertStreamModelSpace(verts.data());
    SR3D::DrawPrims(uint16_t(primType & 0xffff), indices.data(), int(safeDrawCount()));
}

// The reset has to come first, because it clears the name and type that are set after it. It does
// not touch primType or the material, so those are given their starting values here.
void SR3Dmesh::init(const std::string& meshName, unsigned type, unsigned colour)
{
    reset();
    name = meshName;
    idType = type;
    primType = IW_GX_TRI_LIST;
    material.diffuse = colour;
    material.ambient = colour;
    material.specular = 0xff000000;
    material.emissive = 0;
}

// Empties the arrays and releases the GL buffers, so the mesh can be filled again. The material
// and primType survive; init is what resets them.
void SR3Dmesh::reset()
{
    buffers.release();
    verts.clear();
    uvs.clear();
    norms.clear();
    colours.clear();
    indices.clear();
    edges.clear();
    drawCount = 0;
    edgeCount = 0;
    box.init();
    welded = false;
    support = false;
    name.clear();
    idType = 0;
}

// Moving every vertex by the same offset turns no face, so the normals stay valid and only the
// vertex stream is announced.
void SR3Dmesh::translateVerts(CIwFVec3 offset)
{
    for (CIwFVec3& v : verts)
        v += offset;
    arraysChanged(SR3DmeshBuffers::bit(SR3DmeshBuffers::VERTS));
}

void SR3Dmesh::scaleVerts(CIwFVec3 factors)
{
    for (CIwFVec3& v : verts)
        v = { v.x * factors.x, v.y * factors.y, v.z * factors.z };
    arraysChanged(SR3DmeshBuffers::bit(SR3DmeshBuffers::VERTS));
}

// Gives each triangle's three corners its flat unit normal. Where triangles share a vertex, the
// last one in index order wins, so faceted shading needs a separate vertex per corner. Triangles
// that name a vertex out of range are skipped.
void SR3Dmesh::calcNormals()
{
    if (verts.empty())
        return;
    // Normals are addressed by vertex index: a mesh with vertices that no triangle uses still
    // needs one normal per vertex, or drawing reads past the normal array.
    norms.resize(std::max(indices.size(), verts.size()));
    const size_t vertexCount = verts.size();
    for (size_t k = 0; k + 2 < indices.size(); k += 3) {
        const uint32_t i0 = indices[k], i1 = indices[k + 1], i2 = indices[k + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            continue;
        const CIwFVec3 n = u3d::unitNormal(verts[i0], verts[i1], verts[i2]);
        norms[i2] = n;
        norms[i1] = n;
        norms[i0] = n;
    }
    arraysChanged(SR3DmeshBuffers::bit(SR3DmeshBuffers::NORMS));
}

// Turns each triangle into three line segments, six indices in all, so a count of 6 yields 12
// entries. A side shared by two triangles appears twice. It appends, so the edge list must be
// empty on entry, and count must not exceed the index list, since the loop does not check it.
void SR3Dmesh::buildEdges(uint32_t count)
{
    edges.reserve(size_t(count) * 2);
    for (uint32_t k = 0; k + 2 < count; k += 3) {
        const uint32_t a = indices[k], b = indices[k + 1], c = indices[k + 2];
        edges.insert(edges.end(), { a, b, b, c, c, a });
    }
    edgeCount = int32_t(edges.size());
}

// Must be called after the arrays are edited, with one bit for each stream that changed. New
// indices make the edge list wrong, so it is emptied here and the edge buffer is marked stale too;
// the next line draw builds it again. Winding depends on positions and indices only, so changes to
// normals, colours or texture coordinates leave it alone.
void SR3Dmesh::arraysChanged(unsigned streams)
{
    if (streams & SR3DmeshBuffers::bit(SR3DmeshBuffers::INDICES)) {
        edges.clear();
        edgeCount = 0;
        streams |= SR3DmeshBuffers::bit(SR3DmeshBuffers::EDGES);
    }
    ++changesAnnounced;
    buffers.markStale(streams);
    if (streams & (SR3DmeshBuffers::bit(SR3DmeshBuffers::VERTS) | SR3DmeshBuffers::bit(SR3DmeshBuffers::INDICES)))
        winding.markStale((streams & SR3DmeshBuffers::bit(SR3DmeshBuffers::INDICES)) != 0);
}

void SR3Dmesh::render(IwGxPrimType kind, bool vertexColours)
{
    const uint32_t count = safeDrawCount();
    if (drawCount == 0 || count == 0)
        return;
    // Both ways of drawing read the edge list, so it has to exist before either is tried. It is
    // built on the first line draw and kept until the indices change.
    if (kind == IW_GX_LINE_LIST && edges.empty())
        buildEdges(count);
    if (!renderVBO(kind, vertexColours))
        renderClientArrays(kind, count, vertexColours);
    SR3D::Flush();
}

void SR3Dmesh::renderClientArrays(IwGxPrimType kind, uint32_t count, bool vertexColours)
{
    // An optional stream is passed on only if it has an entry for every vertex. The indices
    // address all streams alike, so a shorter array would be read past its end.
    SR3D::SetUVStream(uvs.size() >= verts.size() && !uvs.empty() ? uvs.data() : nullptr);
    SR3D::SetNormStream(norms.size() >= verts.size() && !norms.empty() ? norms.data() : nullptr);
    SR3D::SetColStream(vertexColours && colours.size() >= verts.size() && !colours.empty() ? colours.data() : nullptr);
    SR3D::SetVertStreamModelSpace(verts.data());
    if (kind == IW_GX_LINE_LIST) {
        const int lineCount = std::min<int>(edgeCount, int(edges.size()));
        SR3D::DrawPrims(IW_GX_LINE_LIST, edges.data(), lineCount);
    } else {
        SR3D::DrawPrims(uint16_t(kind & 0xffff), indices.data(), int(count));
    }
}

namespace {

template<typename T>
size_t byteSize(const std::vector<T>& list)
{
    return list.size() * sizeof(T);
}

}  // namespace

// Returns false only from the opening check, before any GL state has been touched, so render can
// start the client-array draw from a clean state.
bool SR3Dmesh::renderVBO(IwGxPrimType kind, bool vertexColours)
{
    const uint32_t count = safeDrawCount();
    if (drawCount == 0 || count == 0 || verts.empty() || !buffers.usable())
        return false;
    using Stream = SR3DmeshBuffers::Stream;
    // Each array as the client-array draw would give it; optional ones only when whole.
    const auto arrayStream = [&](Stream stream, GLenum array, const void* data, size_t bytes, bool whole) {
        // An array that is incomplete or cannot be bound is switched off, not just skipped;
        // otherwise the draw would read through whatever pointer an earlier draw had left enabled.
        if (!whole || !buffers.bind(stream, GL_ARRAY_BUFFER, data, bytes)) {
            glDisableClientState(array);
            return false;
        }
        glEnableClientState(array);
        return true;
    };
    // With a buffer bound, the null pointer means offset 0 within it. GL ties the pointer to the
    // buffer bound at the time of the call, so each pointer call must directly follow its own
    // bind.
    if (arrayStream(SR3DmeshBuffers::VERTS, GL_VERTEX_ARRAY, verts.data(), byteSize(verts), true))
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
    if (arrayStream(SR3DmeshBuffers::NORMS, GL_NORMAL_ARRAY, norms.data(), byteSize(norms), norms.size() >= verts.size()))
        glNormalPointer(GL_FLOAT, 0, nullptr);
    if (arrayStream(SR3DmeshBuffers::UVS, GL_TEXTURE_COORD_ARRAY, uvs.data(), byteSize(uvs), uvs.size() >= verts.size()))
        glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
    if (arrayStream(SR3DmeshBuffers::COLOURS, GL_COLOR_ARRAY, colours.data(), byteSize(colours),
                    vertexColours && colours.size() >= verts.size()))
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
    // The pointers set above keep their buffers after this unbinding.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (kind == IW_GX_LINE_LIST) {
        const int lineCount = std::min<int>(edgeCount, int(edges.size()));
        if (lineCount > 0 && buffers.bind(SR3DmeshBuffers::EDGES, GL_ELEMENT_ARRAY_BUFFER, edges.data(), byteSize(edges)))
            glDrawElements(GL_LINES, lineCount, GL_UNSIGNED_INT, nullptr);
    } else if (buffers.bind(SR3DmeshBuffers::INDICES, GL_ELEMENT_ARRAY_BUFFER, indices.data(), byteSize(indices))) {
        GLint cullMode = GL_BACK;
        const bool culled = kind == IW_GX_TRI_LIST && cullHiddenFaces(count, cullMode);
        glDrawElements(GLenum(kind & 0xffff), GLsizei(count), GL_UNSIGNED_INT, nullptr);
        // Culling is turned on only where it was off before, so turning it off and putting back
        // the saved mode restores the caller's state exactly.
        if (culled) {
            glDisable(GL_CULL_FACE);
            glCullFace(GLenum(cullMode));
        }
    }
    // While an element buffer stays bound, GL takes index pointers as offsets into it, which would
    // break later draws that pass indices from client memory.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // No array is left reading from the buffers: later client-array draws set their own.
    SR3D::SetUVStream(nullptr);
    SR3D::SetColStream(nullptr);
    SR3D::SetNormStream(nullptr);
    SR3D::SetVertStreamModelSpace(nullptr);
    return true;
}

// Skips the faces that cannot be seen, as a saving that must not alter the picture; any doubt
// returns false and everything is drawn. On true, culling has been enabled and previousCullMode
// holds the old mode, which the caller must restore after drawing. On false, no GL state has been
// changed.
bool SR3Dmesh::cullHiddenFaces(uint32_t count, int& previousCullMode)
{
    // A caller that culls already chose its faces. Hidden faces stay hidden only in an opaque,
    // filled, depth-tested draw: blending, outlines, stencil counts or a depth test that lets later
    // faces through would show them.
    if (glIsEnabled(GL_CULL_FACE) || !glIsEnabled(GL_DEPTH_TEST) || glIsEnabled(GL_BLEND)
        || glIsEnabled(GL_STENCIL_TEST))
        return false;
    GLint depthFunc = GL_LESS, polygonMode[2] = { GL_FILL, GL_FILL };
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    if ((depthFunc != GL_LESS && depthFunc != GL_LEQUAL) || polygonMode[0] != GL_FILL || polygonMode[1] != GL_FILL)
        return false;
    // An open surface can show its back faces through the gaps, so only a mesh with a consistent
    // facing goes on.
    const SR3DmeshWinding::Facing facing = winding.facing(verts, indices, count);
    if (facing == SR3DmeshWinding::OPEN)
        return false;
    float mv[16], pr[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    glGetFloatv(GL_PROJECTION_MATRIX, pr);
    // Only projections that map the eye's x and y straight to the screen's, with the eye looking
    // down its negative z (as the frustum and orthographic projections do).
    const bool perspective = pr[3] == 0 && pr[7] == 0 && pr[11] < 0 && pr[15] == 0;
    // These entries decide w. In the perspective case w is pr[11] times the eye's z, so with
    // pr[11] = -1 a point at z = -5 gets w = 5, positive in front of the eye. In the orthographic
    // case w is 1 everywhere.
    const bool orthographic = pr[3] == 0 && pr[7] == 0 && pr[11] == 0 && pr[15] == 1 && pr[10] < 0;
    if (pr[1] != 0 || pr[4] != 0 || pr[0] == 0 || pr[5] == 0 || !(perspective || orthographic))
        return false;
    // The whole mesh lies in front of the near plane: nothing of it is cut open, and the eye is
    // outside it, so every face turned away is behind a face turned towards the eye.
    const CIwFVec3& lo = winding.boxMin();
    const CIwFVec3& hi = winding.boxMax();
    // The three bits of the counter choose low or high for x, y and z, so corner 5 (binary 101) is
    // hi.x, lo.y, hi.z. If all eight corners pass the near plane, so does everything in the box,
    // because the test is linear.
    for (int corner = 0; corner < 8; ++corner) {
        const float x = (corner & 1) ? hi.x : lo.x, y = (corner & 2) ? hi.y : lo.y, z = (corner & 4) ? hi.z : lo.z;
        const float ex = mv[0] * x + mv[4] * y + mv[8] * z + mv[12];
        const float ey = mv[1] * x + mv[5] * y + mv[9] * z + mv[13];
        const float ez = mv[2] * x + mv[6] * y + mv[10] * z + mv[14];
        const float cz = pr[2] * ex + pr[6] * ey + pr[10] * ez + pr[14];
        const float cw = pr[3] * ex + pr[7] * ey + pr[11] * ez + pr[15];
        // In clip space the near plane is z = -w. Writing the test as a negation also rejects NaN.
        if (!(cw > 0 && cz > -cw))
            return false;
    }
    // Which GL face is the hidden one: a mirroring model-view or projection, an inward-facing mesh
    // or clockwise front faces each swap them.
    const float det = mv[0] * (mv[5] * mv[10] - mv[9] * mv[6]) - mv[4] * (mv[1] * mv[10] - mv[9] * mv[2])
                      + mv[8] * (mv[1] * mv[6] - mv[5] * mv[2]);
    // A zero determinant flattens the mesh, so it has no inside to hide. NaN passes the first
    // comparison and is caught by isfinite.
    if (!(det != 0) || !std::isfinite(det))
        return false;
    GLint frontFace = GL_CCW;
    glGetIntegerv(GL_FRONT_FACE, &frontFace);
    // Each mirroring swaps the two faces, so an even number cancels out. With det < 0 and both
    // projection scales positive, mirrored is true; for an outward mesh with counter-clockwise
    // fronts, swapped is then true and GL_FRONT is culled.
    const bool mirrored = (det < 0) ^ (pr[0] < 0) ^ (pr[5] < 0);
    const bool swapped = mirrored ^ (facing == SR3DmeshWinding::INWARD) ^ (frontFace == GL_CW);
    glGetIntegerv(GL_CULL_FACE_MODE, &previousCullMode);
    glCullFace(swapped ? GL_FRONT : GL_BACK);
    glEnable(GL_CULL_FACE);
    return true;
}

namespace {

// x and y are projected; z stays the undivided model-view depth.
struct ScreenCorner {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Perspective division by the depth: with scale 500, a model-view position of (2, 1, 10) becomes
// (100, 50, 10).
ScreenCorner toScreen(const CIwFVec3& v, const CIwFMat& modelView, float scale)
{
    const CIwFVec3 c = modelView.TransformVec(v);
    return { scale * c.x / c.z, scale * c.y / c.z, c.z };
}

bool sameCorner(const ScreenCorner& a, const ScreenCorner& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Tests the box around the three corners, edges included, not the triangle itself. For corners
// (0,0), (10,0) and (0,10), the point (9,9) passes.
bool pointInScreenBox(const CIwFVec2& p, const ScreenCorner* s)
{
    const bool yBelow = s[0].y <= p.y || s[1].y <= p.y || s[2].y <= p.y;
    const bool yAbove = s[0].y >= p.y || s[1].y >= p.y || s[2].y >= p.y;
    const bool xBelow = s[0].x <= p.x || s[1].x <= p.x || s[2].x <= p.x;
    const bool xAbove = s[0].x >= p.x || s[1].x >= p.x || s[2].x >= p.x;
    return yBelow && yAbove && xBelow && xAbove;
}

}  // namespace

// Looks for the triangle under the point with the greatest depth value and records it in touch.
// The search starts from the depth already in touch, so one touch passed through several meshes
// ends up with the best of them all. The result therefore also tells of a hit found earlier, even
// if this mesh adds none.
bool SR3Dmesh::touchMesh(CIwFVec2& point, touchObject& touch, CIwFMat& model, CIwFMat& view, float scale)
{
    if (indices.empty())
        return touch.hit();
    const CIwFMat modelView = model * view;
    const size_t vertexCount = verts.size();
    for (size_t k = 0; k + 2 < indices.size(); k += 3) {
        const uint32_t i[3] = { indices[k], indices[k + 1], indices[k + 2] };
        if (i[0] >= vertexCount || i[1] >= vertexCount || i[2] >= vertexCount)
            continue;
        ScreenCorner s[3];
        for (int c = 0; c < 3; ++c)
            s[c] = toScreen(verts[i[c]], modelView, scale);
        if (sameCorner(s[0], s[1]) || sameCorner(s[1], s[2]) || sameCorner(s[0], s[2]))
            continue;
        if (!pointInScreenBox(point, s))
            continue;
        const CIwFVec3 hitPoint = u3d::calculateIntersection({ s[0].x, s[0].y, s[0].z }, { s[1].x, s[1].y, s[1].z },
                                                             { s[2].x, s[2].y, s[2].z }, { point.x, point.y, 0.0f });
        const float depth = hitPoint.z;
        // The strict comparison keeps the first of equally deep hits, and its negated form drops a
        // NaN depth.
        if (!(depth > touch.depth))
            continue;
        touch.point = point;
        touch.firstVertex = int32_t(i[0]);
        // The corners are stored with the model matrix alone applied, without the view, and the
        // normal is worked out from them.
        for (int c = 0; c < 3; ++c)
            touch.corners[c] = model.TransformVec(verts[i[c]]);
        CIwFVec3 n = u3d::unitNormal(touch.corners[0], touch.corners[1], touch.corners[2]);
        // Twice the signed area of the triangle on screen, whose sign gives its winding there.
        // (0,0), (1,0), (0,1) gives 1 and keeps the normal; with the last two corners exchanged it
        // gives -1 and the normal is reversed.
        const float area = s[0].x * (s[1].y - s[2].y) + s[1].x * (s[2].y - s[0].y) + s[2].x * (s[0].y - s[1].y);
        if (area < 0.0f)
            n = n * -1.0f;
        touch.normal = n;
        touch.matrix = model;
        touch.depth = depth;
    }
    return touch.hit();
}

// Pushes the vertices within radius of the brush along its direction, fading linearly to nothing
// at the rim. With radius 5, strength 0.5 and a vertex at distance 3, the fall-off is 2 and the
// vertex moves by 1 times the direction.
void SR3Dmesh::magnet(const SR3DdirectionVector& brush, CIwFMat& model, float radius, float strength, bool,
                      std::vector<bool>& touched, std::vector<uint32_t>& touchedIndices,
                      std::vector<CIwFVec3>& savedPositions)
{
    if (touched.size() < verts.size())
        touched.resize(verts.size(), false);
    for (size_t i = 0; i < verts.size(); ++i) {
        const CIwFVec3 w = model.TransformVec(verts[i]);
        const float dx = w.x - brush.origin.x, dy = w.y - brush.origin.y, dz = w.z - brush.origin.z;
        const float squared = float(double(dx) * dx + double(dy) * dy + double(dz) * dz);
        if (!(radius * radius > squared))
            continue;
        const float fallOff = radius - std::sqrt(squared);
        // Only the first touch saves the position, so repeated calls with the same lists keep the
        // place from before the whole stroke. Both lists grow together, and entry k of one belongs
        // to entry k of the other.
        if (!touched[i]) {
            savedPositions.push_back(verts[i]);
            touchedIndices.push_back(uint32_t(i));
            touched[i] = true;
        }
        verts[i].x += brush.direction.x * fallOff * strength;
        verts[i].y += brush.direction.y * fallOff * strength;
        verts[i].z += brush.direction.z * fallOff * strength;
    }
    arraysChanged(SR3DmeshBuffers::bit(SR3DmeshBuffers::VERTS));
    calcNormals();
}

// Exchanges the listed vertices with the given positions, so the list then holds the old ones and
// a second call with the same arguments undoes the first, provided no index is listed twice.
// Surplus entries of the longer list and indices out of range are ignored.
void SR3Dmesh::swapVertsByIndex(const std::vector<uint32_t>& list, std::vector<CIwFVec3>& positions)
{
    const size_t n = std::min(list.size(), positions.size());
    for (size_t k = 0; k < n; ++k)
        if (list[k] < verts.size())
            std::swap(verts[list[k]], positions[k]);
    arraysChanged(SR3DmeshBuffers::bit(SR3DmeshBuffers::VERTS));
    box.bboxFromVerts(verts);
    calcNormals();
}

// Subtracts each offset from its vertex. An index listed twice is moved twice.
void SR3Dmesh::translateVertsByIndexNeg(const std::vector<uint32_t>& list, const std::vector<CIwFVec3>& offsets)
{
    const size_t n = std::min(list.size(), offsets.size());
    for (size_t k = 0; k < n; ++k)
        if (list[k] < verts.size())
            verts[list[k]] -= offsets[k];
    arraysChanged(SR3DmeshBuffers::bit(SR3DmeshBuffers::VERTS));
}

namespace {

// Exact equality of positions (and texture coordinates) as bit patterns, with -0 taken as 0 so
// that the float comparison's view of equality is kept; NaNs are never merged.
struct VertexKey {
    // Three words of position, then two of texture coordinates, which stay 0 when the mesh has
    // none.
    uint32_t bits[5] = {};
    bool operator==(const VertexKey&) const = default;
};

// Mixes the words in turn, so their order matters. A collision costs only time, since equality is
// decided by comparing all the words.
struct VertexKeyHash {
    size_t operator()(const VertexKey& k) const
    {
        size_t h = 1469598103934665603ull;
        for (uint32_t b : k.bits)
            h = (h ^ b) * 1099511628211ull;
        return h;
    }
};

// The comparison with 0 is true for -0 as well, so both give the same key. Copying the bytes
// avoids reading a float through a pointer of another type.
uint32_t floatBits(float f)
{
    if (f == 0.0f)
        return 0;
    uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

}  // namespace

// Keeps the first of each set of equal vertices, in the original order, and points the indices at
// it: positions A, B, A become A, B with remap 0, 1, 0. Vertices that differ only in their normals
// are still merged, and their normals averaged.
void SR3Dmesh::removeDuplicateVerts()
{
    const bool withUVs = !uvs.empty() && uvs.size() >= verts.size();
    const bool withNormals = !norms.empty() && norms.size() >= verts.size();
    std::vector<CIwFVec3> newVerts, newNorms;
    std::vector<CIwFVec2> newUVs;
    std::vector<uint32_t> remap(verts.size()), mergeCount;
    std::unordered_map<VertexKey, uint32_t, VertexKeyHash> seen;
    int duplicates = 0;
    for (size_t i = 0; i < verts.size(); ++i) {
        const CIwFVec3& v = verts[i];
        const bool hasNaN = std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z)
                            || (withUVs && (std::isnan(uvs[i].x) || std::isnan(uvs[i].y)));
        VertexKey key { { floatBits(v.x), floatBits(v.y), floatBits(v.z), withUVs ? floatBits(uvs[i].x) : 0u,
                          withUVs ? floatBits(uvs[i].y) : 0u } };
        // A vertex with a NaN is neither looked up nor entered below, so it stays on its own.
        auto found = hasNaN ? seen.end() : seen.find(key);
        if (found != seen.end()) {
            const uint32_t j = found->second;
            remap[i] = j;
            if (withNormals) {
                newNorms[j] += norms[i];
                ++mergeCount[j];
            }
            ++duplicates;
            continue;
        }
        const uint32_t j = uint32_t(newVerts.size());
        newVerts.push_back(v);
        if (withUVs)
            newUVs.push_back(uvs[i]);
        if (withNormals) {
            newNorms.push_back(norms[i]);
            mergeCount.push_back(1);
        }
        if (!hasNaN)
            seen.emplace(key, j);
        remap[i] = j;
    }
    // Merged entries hold a sum up to this point; dividing by the count gives the mean, so (1,0,0)
    // and (0,1,0) become (0.5,0.5,0).
    for (size_t j = 0; j < newNorms.size(); ++j)
        if (mergeCount[j] > 1)
            newNorms[j] /= float(mergeCount[j]);

    const auto bytes = [&](size_t v, size_t t, size_t n) {
        return int(v * sizeof(CIwFVec3) + t * sizeof(CIwFVec2) + n * sizeof(CIwFVec3));
    };
    const int oldSize = bytes(verts.size(), withUVs ? verts.size() : 0, withNormals ? verts.size() : 0);
    const int newSize = bytes(newVerts.size(), newUVs.size(), newNorms.size());
    SDL_Log("Duplicate vertices = %d, old verts = %d, new verts = %d, old size = %d, new size = %d, %f times smaller",
            duplicates, int(verts.size()), int(newVerts.size()), oldSize, newSize,
            newSize > 0 ? double(oldSize) / newSize : 0.0);
    // The counts logged above come from the old arrays, so the replacement has to wait until after
    // them.
    verts = std::move(newVerts);
    if (withNormals)
        norms = std::move(newNorms);
    if (withUVs)
        uvs = std::move(newUVs);
    // The triangles keep their corners, now named by the merged vertices.
    for (uint32_t& index : indices)
        index = index < remap.size() ? remap[index] : 0;
    drawCount = uint32_t(indices.size());
    arraysChanged();
}

// Turns the surface inside out by exchanging the positions of each triangle's first and third
// corners while the indices stay as they are. Each position is first moved by offset along its own
// normal. This relies on triangles not sharing vertices: a shared slot would be written once per
// triangle and keep only the last value.
SR3Dmesh SR3Dmesh::invertedMesh(float offset) const
{
    SR3Dmesh out;
    out.verts.resize(verts.size());
    out.norms = norms;
    out.indices = indices;
    const auto moved = [&](uint32_t i) {
        const CIwFVec3 n = i < norms.size() ? norms[i] : CIwFVec3();
        return verts[i] + n * offset;
    };
    const size_t n = verts.size();
    for (size_t k = 0; k + 2 < indices.size(); k += 3) {
        const uint32_t i0 = indices[k], i1 = indices[k + 1], i2 = indices[k + 2];
        if (i0 >= n || i1 >= n || i2 >= n)
            continue;
        out.verts[i0] = moved(i2);
        out.verts[i1] = moved(i1);
        out.verts[i2] = moved(i0);
    }
    return out;
}
