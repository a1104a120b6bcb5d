// The stretch tool's geometry and its two previews: the far half of a cut mesh with the strip that
// bridges the gap, and the models wholly on the far side.
#include "scene/StretchTool.h"

#include <cmath>

#include "core/u3d.h"
#include "graphics/SR3D.h"
#include "graphics/SRautoshape.h"
#include "graphics/gl.h"
#include "model/SR3DmeshPool.h"
#include "scene/SRscene.h"

CIwFVec3 stretchIntoFrame(const CIwFMat& m, const CIwFVec3& v)
{
    CIwFMat linear = m;
    linear.t = CIwFVec3();
    return linear.inverse().RotateVec(v);
}

// ---- geometry ----

void StretchToolGeometry::setPlane(const CIwFVec3& n)
{
    normal = n;
    distance = 0.0f;
    offset = CIwFVec3();
}

void StretchToolGeometry::setDistance(float d)
{
    distance = d;
    offset = normal * d;
    changeCounter = 2;
}

void StretchToolGeometry::incrementDistance(float step) { setDistance(distance + step); }

void StretchToolGeometry::drag(CIwFVec3 delta) { setDistance(distance + normal * delta); }

CIwFMat StretchToolGeometry::arrowRotation() const
{
    const CIwFVec3 up(0, 1, 0);
    const CIwFVec3 across = u3d::crossProduct(up, normal);
    const float s = across.GetLength(), c = normal.y;
    CIwFMat r;
    if (s < 1e-6f) {
        // Along the y axis the rotation part is the identity, or its negative for a normal pointing down.
        r = CIwFMat::scaling({ c, c, c });
    } else {
        // Rodrigues' turn about the axis perpendicular to y and the normal; each row is the image of
        // a unit axis, so the y row becomes the normal.
        const CIwFVec3 u = across * (1.0f / s);
        const CIwFVec3 axes[3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
        for (int i = 0; i < 3; ++i) {
            const CIwFVec3& e = axes[i];
            r.SetRow(i, e * c + u3d::crossProduct(u, e) * s + u * ((u * e) * (1.0f - c)));
        }
    }
    for (int i = 0; i < 3; ++i)
        r.SetRow(i, r.GetRow(i) * 5.0f);
    return r;
}

void StretchToolGeometry::render(SRscene* scene, const CIwFVec2& point) const
{
    if (!shapes || !scene)
        return;
    CIwFMat turn = scene->viewMatrix;
    turn.t = CIwFVec3();
    CIwFMat m = arrowRotation() * turn;
    m.t = CIwFVec3(point.x, point.y, -100.0f);
    SR3D::SetModelMatrix(&m);
    shapes->draw("StretchArrow", 0, false);
}

// ---- the far half of a cut mesh ----

StretchToolMeshDisplayObject::StretchToolMeshDisplayObject(const StretchToolGeometry& g, SR3Dmesh&& half,
                                                           const std::vector<CIwFVec3>& contourPoints,
                                                           const std::vector<unsigned>& contourSizes)
    : mesh(std::move(half)), geometry(&g)
{
    // Each contour of c points has c - 1 edges; every edge gets six strip vertices.
    size_t total = 0;
    for (const unsigned size : contourSizes)
        total += size;
    total = std::min(total, contourPoints.size());
    uint32_t a = 0;
    {
        size_t seen = 0;
        for (const unsigned size : contourSizes) {
            if (seen + size > total || size == 0)
                break;
            a += size - 1;
            seen += size;
        }
    }
    edgeCount = a;
    stripPositions.resize(size_t(6) * a);
    stripNormals.resize(size_t(6) * a);
    stripIndices.reserve(size_t(6) * a);
    const CIwFVec3 n = g.normal;
    uint32_t k = 0;
    size_t first = 0;
    for (const unsigned size : contourSizes) {
        if (first + size > total || size == 0)
            break;
        for (unsigned p = 0; p + 1 < size; ++p, ++k) {
            const CIwFVec3& P = contourPoints[first + p];
            const CIwFVec3& Q = contourPoints[first + p + 1];
            // The wall faces away from the contour's inside.
            const CIwFVec3 m = u3d::normalise(u3d::crossProduct(n, P - Q));
            addExtVert(2 * k, P, m);
            addExtVert(3 * a + 3 * k, P, m);
            addExtVert(2 * k + 1, Q, m);
            addExtVert(2 * a + k, Q, m);
            addExtVert(3 * a + 3 * k + 1, P, m);
            addExtVert(3 * a + 3 * k + 2, Q, m);
        }
        first += size;
    }
}

void StretchToolMeshDisplayObject::addExtVert(unsigned index, const CIwFVec3& position, const CIwFVec3& normal)
{
    if (index >= stripPositions.size())
        return;
    stripPositions[index] = position;
    stripNormals[index] = normal;
    stripIndices.push_back(index);
}

void StretchToolMeshDisplayObject::placeFarEnds(const CIwFVec3& d)
{
    const uint32_t a = edgeCount;
    for (uint32_t k = 0; k < a; ++k) {
        stripPositions[3 * a + 3 * k] = stripPositions[2 * k] + d;
        stripPositions[3 * a + 3 * k + 1] = stripPositions[2 * k] + d;
        stripPositions[3 * a + 3 * k + 2] = stripPositions[2 * k + 1] + d;
    }
    farOffset = d;
}

void StretchToolMeshDisplayObject::render(SR3DsceneModel& model, SR3DmeshPool* pool, CIwFMat& modelTransform,
                                          CIwFMat& view, bool setMaterial, CIwMaterial* material, IwGxPrimType prim,
                                          unsigned depth)
{
    const float d = geometry->distance;
    const CIwFVec3 offset = geometry->offset;
    // Below the preview group, which has already moved its near side for a negative distance.
    if (depth >= 1 && d < 0.0f)
        modelTransform.t -= offset;
    CIwFMat frame = modelTransform * view;
    // The strip's far ends follow the distance, in the model's own frame.
    CIwFVec3 far = stretchIntoFrame(modelTransform, offset);
    if (d > 0.0f)
        far = far * -1.0f;
    if (geometry->changeCounter != 0 || !(far == farOffset))
        placeFarEnds(far);
    if (setMaterial)
        model.material.setCIWmaterial(material, pool ? pool->textureGlName(model.material.textureIndex) : -1);
    // A negative distance moves the near half (drawn by the model after this), a positive one the far
    // half and the strip.
    if (d < 0.0f) {
        modelTransform.t += offset;
    } else {
        CIwFMat moved = modelTransform;
        moved.t += offset;
        frame = moved * view;
    }
    SR3D::SetModelMatrix(&frame);
    if (d != 0.0f && !stripIndices.empty()) {
        SR3D::SetUVStream(nullptr);
        SR3D::SetColStream(nullptr);
        SR3D::SetNormStream(stripNormals.data());
        SR3D::SetVertStreamModelSpace(stripPositions.data());
        if (prim == IW_GX_LINE_LIST) {
            if (lineIndices.empty())
                for (size_t t = 0; t + 2 < stripIndices.size(); t += 3)
                    for (int e = 0; e < 3; ++e) {
                        lineIndices.push_back(stripIndices[t + size_t(e)]);
                        lineIndices.push_back(stripIndices[t + size_t((e + 1) % 3)]);
                    }
            SR3D::DrawPrims(IW_GX_LINE_LIST, lineIndices.data(), int(lineIndices.size()));
        } else {
            SR3D::DrawPrims(IW_GX_TRI_LIST, stripIndices.data(), int(stripIndices.size()));
        }
        SR3D::Flush();
    }
    mesh.render(prim);
}

// ---- the models wholly on the far side ----

void StretchToolGroupDisplayObject::render(SR3DsceneModel&, SR3DmeshPool* pool, CIwFMat& modelTransform,
                                           CIwFMat& view, bool setMaterial, CIwMaterial* material, IwGxPrimType prim,
                                           unsigned depth)
{
    const float d = geometry->distance;
    const CIwFVec3 offset = geometry->offset;
    CIwFMat far = modelTransform;
    if (d > 0.0f) {
        far.t += offset;
    } else if (d < 0.0f) {
        // The top-level group moves its own (near) pieces; a nested one was moved with it and keeps
        // its far models where they were.
        if (depth == 0)
            modelTransform.t += offset;
        else
            far.t -= offset;
    }
    for (SR3DsceneModel& whole : wholeModels)
        whole.render(pool, far, view, false, 0, setMaterial, material, prim, 0);
    if (depth == 0 && geometry->changeCounter > 0)
        --geometry->changeCounter;
}
