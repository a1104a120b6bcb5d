#include "model/SR3DSplit.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

#include "core/u3d.h"
#include "geometry2d/CapTriangles.h"
#include "geometry2d/Tessellation.h"
#include "model/SR3Dmesh.h"

namespace {

constexpr float kSectionTolerance = 0.00001f;
// A point counts as on the plane within this fraction of the scene coordinates' size: some tens of
// units in the last place, well above the rounding of the model matrix and the frame, far below
// anything a printer can show.
constexpr float kOnPlaneRelative = 4e-6f;
// addTriangleFrom reads three index positions; a start beyond this would wrap round.
constexpr uint32_t kLastTriangleStart = 4294967292u;

// The rotation that takes the normal n onto +y, for row vectors: its second column is n, so a
// point's image y is its dot product with n.
CIwFMat rotationOntoY(const CIwFVec3& n)
{
    const float c = n.y;
    const float s = std::sqrt(n.z * n.z + n.x * n.x);
    if (s == 0.0f) {
        // Along the y axis. For -y, c times the identity would be a reflection (determinant -1)
        // and wind the caps against their normals: turn half way round the x axis instead.
        if (c < 0.0f)
            return CIwFMat::scaling({ -c, c, c });
        return CIwFMat::scaling({ c, c, c });
    }
    const float kx = n.z / s;
    const float kz = -n.x / s;
    const float k = 1.0f - c;
    return CIwFMat({ c + k * kx * kx, n.x, k * kx * kz }, { -n.x, c, -n.z }, { k * kx * kz, n.z, c + k * kz * kz });
}

}  // namespace

void SR3DSplit::MeshAdapter::addVert(const CIwFVec3& v)
{
    if (m_weld && !m_verts->empty()) {
        // Look back over the newest five vertices only: neighbours in the stream share corners.
        const size_t count = m_verts->size();
        const size_t first = count > 5 ? count - 5 : 0;
        for (size_t i = count; i-- > first;) {
            if ((*m_verts)[i] == v) {
                m_indices->push_back(uint32_t(i));
                return;
            }
        }
    }
    m_verts->push_back(v);
    m_indices->push_back(uint32_t(m_verts->size() - 1));
}

void SR3DSplit::MeshAdapter::addTriangleFrom(const MeshAdapter& other, uint32_t position)
{
    if (position > kLastTriangleStart)
        return;
    const std::vector<uint32_t>& from = *other.m_indices;
    if (size_t(position) + 2 >= from.size())
        return;
    for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t index = from[position + k];
        if (index >= other.m_verts->size())
            return;
    }
    for (uint32_t k = 0; k < 3; ++k)
        addVert((*other.m_verts)[from[position + k]]);
}

void SR3DSplit::MeshAdapter::copyVert(uint32_t target, uint32_t source)
{
    const auto at = m_indices->begin() + std::min<size_t>(target, m_indices->size());
    if (m_weld) {
        if (source < m_indices->size())
            m_indices->insert(at, (*m_indices)[source]);
        return;
    }
    if (source >= m_verts->size())
        return;
    m_indices->insert(at, uint32_t(m_verts->size()));
    const CIwFVec3 copy = (*m_verts)[source];
    m_verts->push_back(copy);
}

void SR3DSplit::MeshAdapter::calcNormals()
{
    std::vector<CIwFVec3>& norms = *m_norms;
    const std::vector<uint32_t>& indices = *m_indices;
    const std::vector<CIwFVec3>& verts = *m_verts;
    norms.assign(std::max(indices.size(), verts.size()), CIwFVec3 {});
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const CIwFVec3 n = u3d::unitNormal(verts[indices[i]], verts[indices[i + 1]], verts[indices[i + 2]]);
        norms[indices[i + 2]] = n;
        norms[indices[i + 1]] = n;
        norms[indices[i]] = n;
    }
}

SR3DSplit::SR3DSplit(const SR3Dmesh& mesh, CIwFMat modelMatrix, CIwFVec3 planeNormal, CIwFVec3 planePoint)
    // The source adapter is only ever read from; it never appends to the mesh's lists.
    : m_mesh(mesh),
      m_source(const_cast<std::vector<CIwFVec3>*>(&mesh.verts), const_cast<std::vector<uint32_t>*>(&mesh.indices),
               const_cast<std::vector<CIwFVec3>*>(&mesh.norms), false),
      m_planePoint(planePoint),
      m_planeNormal(planeNormal)
{
    // A zero normal names no plane and the frame would have no inverse.
    m_hasPlane = !planeNormal.IsZero() && std::isfinite(planeNormal.GetLengthSquared());
    if (!m_hasPlane)
        return;
    m_frame = modelMatrix * CIwFMat::translation(-planePoint) * rotationOntoY(planeNormal);
    m_inverseFrame = m_frame.inverse();
    // The rounding of a frame y grows with the size of the world coordinates it comes from.
    float size = std::max({ 1.0f, std::fabs(planePoint.x), std::fabs(planePoint.y), std::fabs(planePoint.z) });
    for (const CIwFVec3& v : mesh.verts) {
        const CIwFVec3 w = modelMatrix.TransformVec(v);
        size = std::max({ size, std::fabs(w.x), std::fabs(w.y), std::fabs(w.z) });
    }
    m_onPlane = kOnPlaneRelative * size * std::sqrt(planeNormal.GetLengthSquared());
}

SR3DSplit::Corner SR3DSplit::corner(const CIwFVec3& meshPoint) const
{
    const CIwFVec3 f = m_frame.TransformVec(meshPoint);
    if (std::fabs(f.y) > m_onPlane)
        return { meshPoint, f };
    // On the plane: the point the cap's triangulation maps this frame point to, so the halves'
    // sides and their caps share it bit for bit, and no sliver of a triangle is cut off it.
    const CIwFVec3 onPlane { f.x, 0.0f, f.z };
    return { m_inverseFrame.TransformVec(onPlane), onPlane };
}

int SR3DSplit::calcSide(const CIwFVec3& meshPoint) const
{
    const float y = frameY(meshPoint);
    return y < 0.0f ? -1 : (y > 0.0f ? 1 : 0);
}

bool SR3DSplit::splitEdge(const CIwFVec3& q, const CIwFVec3& r, CIwFVec3& frameResult, CIwFVec3& meshResult) const
{
    const CIwFVec3 fq = m_frame.TransformVec(q);
    const CIwFVec3 fr = m_frame.TransformVec(r);
    const float t = -fq.y / (fr.y - fq.y);
    frameResult = { fq.x + t * (fr.x - fq.x), 0.0f, fq.z + t * (fr.z - fq.z) };
    meshResult = m_inverseFrame.TransformVec(frameResult);
    return true;
}

void SR3DSplit::addSectionVert(const CIwFVec3& framePoint, bool towardsPositive)
{
    if (!towardsPositive && sectionPoints.size() % 2 == 1)
        sectionPoints.insert(sectionPoints.end() - 1, framePoint);
    else
        sectionPoints.push_back(framePoint);
}

void SR3DSplit::processEdge(const CIwFVec3& a, const CIwFVec3& b) { processEdge(corner(a), corner(b)); }

void SR3DSplit::processEdge(const Corner& ca, const Corner& cb)
{
    const CIwFVec3& a = ca.mesh;
    const CIwFVec3& b = cb.mesh;
    const float ya = ca.frame.y;
    const float yb = cb.frame.y;
    CIwFVec3 cutFrame, cutMesh;
    if (ya < 0.0f) {
        m_negative.addVert(a);
        if (yb > 0.0f) {
            // Always cut from the negative towards the positive end, so both triangles sharing
            // the edge get bit-identical cut points.
            splitEdge(a, b, cutFrame, cutMesh);
            m_negative.addVert(cutMesh);
            m_positive.addVert(cutMesh);
            sectionPoints.push_back(cutFrame);
        }
    } else if (ya > 0.0f) {
        m_positive.addVert(a);
        if (yb < 0.0f) {
            splitEdge(b, a, cutFrame, cutMesh);
            m_negative.addVert(cutMesh);
            m_positive.addVert(cutMesh);
            addSectionVert(cutFrame, false);
        }
    } else {
        m_negative.addVert(a);
        m_positive.addVert(a);
        addSectionVert(ca.frame, yb > 0.0f);
    }
}

void SR3DSplit::tessellateQuad(MeshAdapter& adapter)
{
    std::vector<uint32_t>& indices = adapter.indices();
    if (indices.size() < 4)
        return;
    const uint32_t p = uint32_t(indices.size() - 4);
    const std::vector<CIwFVec3>& verts = adapter.verts();
    const CIwFVec3 q0 = verts[indices[p]], q1 = verts[indices[p + 1]], q2 = verts[indices[p + 2]],
                   q3 = verts[indices[p + 3]];
    if (proDist(q0, q2) < proDist(q1, q3)) {
        // q0 q1 q2 q3 -> q0 q1 q2 | q0 q2 q3
        const uint32_t v0 = indices[p], v2 = indices[p + 2];
        adapter.copyVert(p + 3, v2);
        adapter.copyVert(p + 3, v0);
    } else {
        // q0 q1 q2 q3 -> q3 q0 q1 | q1 q2 q3
        const uint32_t v1 = indices[p + 1], v3 = indices[p + 3];
        adapter.copyVert(p, v3);
        adapter.copyVert(p + 3, v1);
    }
}

bool SR3DSplit::equals(const CIwFVec3& a, const CIwFVec3& b)
{
    return equals(a.x, b.x) && equals(a.z, b.z);
}

bool SR3DSplit::equals(float a, float b)
{
    return std::fabs(a - b) < kSectionTolerance;
}

float SR3DSplit::proDist(const CIwFVec3& a, const CIwFVec3& b)
{
    return (a - b).GetLength();
}

void SR3DSplit::distributeTriangle(uint32_t position)
{
    const std::vector<CIwFVec3>& verts = m_mesh.verts;
    const std::vector<uint32_t>& indices = m_mesh.indices;
    const Corner u[3] = { corner(verts[indices[position]]), corner(verts[indices[position + 1]]),
                          corner(verts[indices[position + 2]]) };
    int below = 0, on = 0, above = 0;
    for (const Corner& c : u) {
        below += c.frame.y < 0.0f;
        on += c.frame.y == 0.0f;
        above += c.frame.y > 0.0f;
    }
    if (below > 0 && above > 0) {
        processEdge(u[0], u[1]);
        processEdge(u[1], u[2]);
        processEdge(u[2], u[0]);
        if (on == 0)
            tessellateQuad(below == 2 ? m_negative : m_positive);
        return;
    }
    if (on == 3)
        return;  // lies in the plane: belongs to neither half
    // Whole to its side, with any corner on the plane where the other triangles there have it.
    MeshAdapter& side = below > 0 ? m_negative : m_positive;
    for (const Corner& c : u)
        side.addVert(c.mesh);
    if (on == 2) {
        // The edge in the plane is part of the section, taken in the triangle's winding.
        int a = u[1].frame.y == 0.0f && u[2].frame.y == 0.0f ? 1 : (u[2].frame.y == 0.0f && u[0].frame.y == 0.0f ? 2 : 0);
        int b = (a + 1) % 3;
        addSectionVert(u[a].frame, false);
        sectionPoints.push_back(u[b].frame);
        // Taken in the winding of a triangle below, the edge runs against the section's other
        // segments (which pass from the positive to the negative side and back).
        m_inPlaneBelow.resize(sectionPoints.size() / 2, false);
        m_inPlaneBelow.back() = below > 0;
    }
}

bool SR3DSplit::split(bool withOutline)
{
    if (!m_hasPlane)
        return false;
    const size_t triangleCount = m_mesh.indices.size() / 3;
    for (size_t t = 0; t < triangleCount; ++t) {
        const uint32_t position = uint32_t(t * 3);
        const uint32_t vertexCount = uint32_t(m_mesh.verts.size());
        if (m_mesh.indices[position] >= vertexCount || m_mesh.indices[position + 1] >= vertexCount
            || m_mesh.indices[position + 2] >= vertexCount)
            continue;
        distributeTriangle(position);
    }
    m_negative.calcNormals();
    m_positive.calcNormals();
    if (negVerts.empty() || posVerts.empty())
        return false;
    if (sectionPoints.empty())
        return true;
    chainSection(withOutline);
    return true;
}

void SR3DSplit::chainSection(bool withOutline)
{
    const size_t count = sectionPoints.size() / 2;
    m_inPlaneBelow.resize(count, false);
    // Every segment in one direction: an edge in the plane taken from a triangle below is turned.
    const auto S = [&](size_t i) -> const CIwFVec3& { return sectionPoints[2 * i + (m_inPlaneBelow[i] ? 1 : 0)]; };
    const auto E = [&](size_t i) -> const CIwFVec3& { return sectionPoints[2 * i + (m_inPlaneBelow[i] ? 0 : 1)]; };
    std::vector<bool> consumed(count, false);
    // An edge in the plane between a triangle above and one below comes from both: it bounds the
    // section once. Chained twice, its contour would come twice and the odd winding rule would
    // leave no cap at all.
    {
        std::vector<size_t> order(count);
        std::iota(order.begin(), order.end(), size_t(0));
        const auto key = [&](size_t i) { return std::make_tuple(S(i).x, S(i).z, E(i).x, E(i).z); };
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
        for (size_t k = 1; k < order.size(); ++k)
            if (key(order[k]) == key(order[k - 1]))
                consumed[std::max(order[k], order[k - 1])] = true;
    }
    // The first unconsumed segment after `current` (wrapping round) that `joins` accepts.
    const auto findNext = [&](size_t current, auto joins) -> size_t {
        for (size_t step = 1; step < count; ++step) {
            const size_t k = (current + step) % count;
            if (!consumed[k] && joins(k))
                return k;
        }
        return count;
    };

    for (size_t i = 0; i < count; ++i) {
        if (consumed[i] || S(i) == E(i))
            continue;
        std::vector<float> contour { S(i).x, S(i).z };
        const size_t outlineStart = outlinePoints.size();
        if (withOutline)
            outlinePoints.push_back(m_inverseFrame.TransformVec(S(i)));
        bool closed = false;
        size_t current = i;
        // Forward: segments whose start is this one's end, never this one reversed.
        for (;;) {
            const size_t k = findNext(current, [&](size_t j) {
                return equals(S(j), E(current)) && !equals(E(j), S(current));
            });
            if (k == count)
                break;
            if (current != i)
                consumed[current] = true;
            contour.push_back(S(k).x);
            contour.push_back(S(k).z);
            if (withOutline)
                outlinePoints.push_back(m_inverseFrame.TransformVec(S(k)));
            current = k;
            if (equals(E(k), S(i))) {
                closed = true;
                break;
            }
        }
        // The last segment reached belongs to this chain too; left unconsumed it would start a
        // stray chain of its own.
        consumed[current] = true;
        if (!closed && withOutline) {
            // The forward walk appends segment starts only: the open chain's far end is the last
            // segment's end.
            outlinePoints.push_back(m_inverseFrame.TransformVec(E(current)));
            // Backward from the start, so an open outline reads from one end to the other.
            std::vector<CIwFVec3> backward;
            current = i;
            for (;;) {
                const size_t k = findNext(current, [&](size_t j) {
                    return j != i && equals(E(j), S(current)) && !equals(S(j), E(current));
                });
                if (k == count)
                    break;
                consumed[k] = true;
                backward.push_back(m_inverseFrame.TransformVec(S(k)));
                current = k;
            }
            std::reverse(backward.begin(), backward.end());
            outlinePoints.insert(outlinePoints.begin() + long(outlineStart), backward.begin(), backward.end());
        }
        consumed[i] = true;
        if (withOutline) {
            const size_t chainPoints = outlinePoints.size() - outlineStart;
            if (chainPoints < 3) {
                outlinePoints.resize(outlineStart);
            } else {
                if (closed)
                    outlinePoints.push_back(outlinePoints[outlineStart]);
                outlineCounts.push_back(int(outlinePoints.size() - outlineStart));
            }
        }
        if (closed)
            sectionContours.push_back(std::move(contour));
    }
}

void SR3DSplit::closeMeshes()
{
    if (!m_hasPlane || sectionContours.empty())
        return;
    std::vector<float> triangles;
    tessellate(&sectionContours, &triangles, nullptr, false, kWindingOdd);
    // Runs of collinear section points (a cut along a flat face) leave triangles of no area
    // between them, which would be folds in the closed halves.
    captri::turnNearlyFlat(triangles);
    if (triangles.size() < 9)
        return;
    const auto meshPoint = [&](size_t at) {
        return m_inverseFrame.TransformVec({ triangles[at], 0.0f, triangles[at + 1] });
    };
    for (size_t t = 0; t + 8 < triangles.size(); t += 9) {
        const CIwFVec3 p0 = meshPoint(t), p1 = meshPoint(t + 3), p2 = meshPoint(t + 6);
        for (const CIwFVec3& p : { p2, p1, p0 }) {
            m_positive.addVert(p);
            posNorms.push_back(-m_planeNormal);
        }
        for (const CIwFVec3& p : { p0, p1, p2 }) {
            m_negative.addVert(p);
            negNorms.push_back(m_planeNormal);
        }
    }
}

SR3Dmesh SR3DSplit::halfMesh(const SR3Dmesh& like, const std::vector<CIwFVec3>& verts,
                              const std::vector<uint32_t>& indices, const std::vector<CIwFVec3>& norms) const
{
    SR3Dmesh mesh(like.name, like.idType, like.material.ambient);
    mesh.material = like.material;
    mesh.verts.reserve(indices.size());
    mesh.norms.reserve(indices.size());
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        for (size_t k = 0; k < 3; ++k) {
            const uint32_t index = indices[i + k];
            mesh.verts.push_back(verts[index]);
            mesh.norms.push_back(index < norms.size() ? norms[index] : CIwFVec3 {});
        }
    }
    mesh.indices.resize(mesh.verts.size());
    std::iota(mesh.indices.begin(), mesh.indices.end(), 0u);
    mesh.drawCount = uint32_t(mesh.indices.size());
    if (!mesh.verts.empty())
        mesh.box.bboxFromVerts(mesh.verts);
    return mesh;
}

SR3Dmesh SR3DSplit::negativeMesh(const SR3Dmesh& like) const
{
    return halfMesh(like, negVerts, negIndices, negNorms);
}

SR3Dmesh SR3DSplit::positiveMesh(const SR3Dmesh& like) const
{
    return halfMesh(like, posVerts, posIndices, posNorms);
}
