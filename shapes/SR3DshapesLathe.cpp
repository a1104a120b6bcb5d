// The solids of revolution of SR3Dshapes: profile tools, the sweep and the profile of each shape.
#include <cmath>

#include "shapes/SR3Dshapes.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// The seam's u stays inside the texture: 1 would wrap to the image's left edge on some drivers.
constexpr float kSeamU = 0.9999f;

CIwFVec2 leftPerpendicular(CIwFVec2 v)
{
    const float length = v.GetLength();
    if (length == 0.0f)
        return { 0, 0 };
    return CIwFVec2 { -v.y, v.x } / length;
}

// A turn of more than half a radian is a hard edge. A zero-length segment gives a quotient that is
// not a number, and that is no corner.
bool isCorner(CIwFVec2 d1, CIwFVec2 d2)
{
    const float angle = std::acos((d1 * d2) / (d1.GetLength() * d2.GetLength()));
    return std::fabs(angle) > 0.5f;
}

// Texture v of one profile point; `previous` is kept by modes other than 0 and 1.
float ringV(unsigned int mode, CIwFVec2 p, float minY, float maxY, float previous)
{
    if (mode == 0) {
        // A flat profile has no height to spread v over: it takes the top of the texture.
        if (!(maxY > minY))
            return 0.0f;
        return 1.0f - (p.y - minY) / (maxY - minY);
    }
    if (mode == 1) {
        const float v = std::atan2(p.x, p.y - (minY + maxY) / 2.0f) / kPi;
        return v < 0.0f ? kSeamU : v;
    }
    return previous;
}

std::vector<CIwFVec2> circleProfile(float centreX, float radius, int sides)
{
    std::vector<CIwFVec2> profile;
    // The last point repeats the first exactly, so the sweep of a closed circle closes.
    for (int i = 0; i <= sides; ++i) {
        const float a = float(i % sides) * kTwoPi / float(sides);
        profile.push_back({ centreX + radius * std::sin(a), radius * std::cos(a) });
    }
    return profile;
}

}  // namespace

void SR3Dshapes::lineDivs(std::vector<CIwFVec2>& profile, CIwFVec2 start, CIwFVec2 end, int divisions)
{
    for (int k = 0; k < divisions; ++k)
        profile.push_back(start + (end - start) * (float(k) / float(divisions)));
    profile.push_back(end);
}

void SR3Dshapes::calcPathNormals(std::vector<CIwFVec2>& profile, std::vector<CIwFVec2>& normals, float, bool wrap)
{
    const size_t n = profile.size();
    if (n < 2)
        return;
    const std::vector<CIwFVec2>& p = profile;
    // The first point's normal; on a closed profile it is shared with the last segment.
    std::vector<CIwFVec2> points { p[0] };
    CIwFVec2 first = leftPerpendicular(p[1] - p[0]);
    if (wrap && n >= 3) {
        const CIwFVec2 d1 = p[0] - p[n - 2], d2 = p[1] - p[0];
        first = isCorner(d1, d2) ? leftPerpendicular(d2) : leftPerpendicular(d1 + d2);
    }
    normals.push_back(first);
    // A single segment has the same normal at both ends.
    if (n == 2) {
        normals.push_back(first);
        points.push_back(p[1]);
        profile = points;
        return;
    }
    // Inner points: a hard edge doubles the point, one normal per side; a smooth one averages.
    for (size_t i = 1; i + 1 < n; ++i) {
        const CIwFVec2 d1 = p[i] - p[i - 1], d2 = p[i + 1] - p[i];
        points.push_back(p[i]);
        if (isCorner(d1, d2)) {
            normals.push_back(leftPerpendicular(d1));
            points.push_back(p[i]);
            normals.push_back(leftPerpendicular(d2));
        } else {
            normals.push_back(leftPerpendicular(d1 + d2));
        }
    }
    // The last point's normal; on a closed profile it meets the first segment.
    points.push_back(p[n - 1]);
    if (wrap) {
        const CIwFVec2 d1 = p[n - 1] - p[n - 2], d2 = p[1] - p[n - 1];
        normals.push_back(isCorner(d1, d2) ? leftPerpendicular(d1) : leftPerpendicular(d1 + d2));
    } else {
        normals.push_back(normals.back());
    }
    // The profile now holds the doubled points of the hard edges.
    profile = points;
}

SR3Dmesh SR3Dshapes::lathe(std::string name, SR3Dmesh::ID_TYPES idType, CIwFVec3 position, unsigned int colour,
                           std::vector<CIwFVec2> profile, float startAngle, int segments, float rise, float turns,
                           bool reverse, float, CIwFVec2, CIwFVec2, unsigned int uvMode)
{
    // No segments would divide the circle by zero: nothing to sweep.
    SR3Dmesh mesh(name, idType, colour);
    if (profile.size() < 2 || segments <= 0)
        return mesh;
    // The profile's points and normals, with hard edges doubled.
    std::vector<CIwFVec2> normals;
    calcPathNormals(profile, normals, 0.0f, true);
    const size_t m = profile.size();
    // The height range of the profile spreads the texture.
    const float sign = reverse ? -1.0f : 1.0f;
    float minY = profile[0].y, maxY = profile[0].y;
    for (const CIwFVec2& p : profile) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // The number of steps around, one ring of vertices per profile point.
    const int steps = std::max(0, int(turns * float(segments)));
    const float angleStep = kTwoPi / float(segments);
    const float uStep = 1.0f / float(segments);
    const float riseStep = steps > 0 ? rise / float(steps) : 0.0f;
    const uint32_t ringSize = uint32_t(steps) + 1;
    float v = 0.0f;
    // Each profile point sweeps a ring, joined to the next ring by two triangles a step.
    for (size_t k = 0; k < m; ++k) {
        const CIwFVec2 p = profile[k], q = normals[k];
        float y = p.y;
        for (int j = 0; j < steps; ++j) {
            const float t = (float(j) * angleStep + startAngle) * sign;
            mesh.addVertNorm({ std::sin(t) * p.x + position.x, y + position.y, std::cos(t) * p.x + position.z },
                             { std::sin(t) * q.x, q.y, std::cos(t) * q.x });
            y += riseStep;
        }
        const float t0 = startAngle * sign;
        mesh.addVertNorm({ std::sin(t0) * p.x + position.x, y + position.y, std::cos(t0) * p.x + position.z },
                         { std::sin(t0) * q.x, q.y, std::cos(t0) * q.x });
        v = ringV(uvMode, p, minY, maxY, v);
        for (int j = 0; j < steps; ++j)
            mesh.addUV(float(j) * uStep, v);
        mesh.addUV(kSeamU, v);
        // The two copies of a repeated point (a hard edge) get no faces between them, unless they
        // close the profile.
        if (k + 1 < m && steps > 0 && (profile[k + 1] != p || k + 2 == m)) {
            // A ring on the axis (a cone's tip, the centre of a cap, a pole) is one point: the
            // triangle with two corners there would have no area, so only its partner is made.
            const bool thisOnAxis = p.x == 0.0f && riseStep == 0.0f;
            const bool nextOnAxis = profile[k + 1].x == 0.0f && riseStep == 0.0f;
            for (uint32_t j = 0; j < uint32_t(steps); ++j) {
                const uint32_t a = uint32_t(k) * ringSize + j, b = a + 1;
                const uint32_t c = uint32_t(k + 1) * ringSize + j, d = c + 1;
                if (!thisOnAxis)
                    mesh.indices.insert(mesh.indices.end(), { a, b, c });
                if (!nextOnAxis)
                    mesh.indices.insert(mesh.indices.end(), { c, b, d });
                mesh.edges.insert(mesh.edges.end(), { a, b, b, d, d, c, c, a });
            }
        }
    }
    // The mesh is a triangle list over the rings.
    mesh.drawCount = uint32_t(mesh.indices.size());
    mesh.edgeCount = int32_t(mesh.edges.size());
    mesh.box.bboxFromVerts(mesh.verts);
    mesh.primType = IW_GX_TRI_LIST;
    return mesh;
}

SR3Dmesh SR3Dshapes::sphere(CIwFVec3 centre, float radius, unsigned int colour, float cut, int rings, int segments,
                            bool inside)
{
    // An inside sphere has its profile mirrored, so its faces point inwards.
    const float s = inside ? -1.0f : 1.0f;
    std::vector<CIwFVec2> profile;
    // A cut sphere is closed by a flat base from the axis to the first arc point.
    if (cut != 0.0f)
        profile.push_back({ 0, 0 });
    // The arc from the cut to the top.
    if (rings > 0) {
        const float arc = (1.0f - cut) * kPi;
        const float a0 = kPi - arc;
        const float step = arc / float(rings);
        for (int i = 0; i < rings; ++i) {
            const float a = a0 + float(i) * step;
            profile.push_back({ -std::sin(a) * radius * s, -std::cos(a) * radius });
        }
    }
    // The top, on the axis.
    profile.push_back({ 0, radius });
    // Swept into the sphere.
    return lathe("Sphere", SR3Dmesh::ID_SPHERE, centre, colour, profile, 0.0f, segments, 0.0f, 1.0f, false, 0.0f, {},
                 {}, 1);
}

SR3Dmesh SR3Dshapes::torus(CIwFVec3 centre, float ringRadius, float tubeRadius, unsigned int colour, int sides,
                           int segments)
{
    if (sides <= 0)
        return SR3Dmesh("Torus", SR3Dmesh::ID_TORUS, colour);
    return lathe("Torus", SR3Dmesh::ID_TORUS, centre, colour, circleProfile(ringRadius, tubeRadius, sides), 0.0f,
                 segments, 0.0f, 1.0f, true, 0.0f, {}, {}, 0);
}

SR3Dmesh SR3Dshapes::spring(CIwFVec3 position, float coilRadius, float rise, int turns, float wireRadius,
                            unsigned int colour, int sides, int segments)
{
    if (sides <= 0)
        return SR3Dmesh("Spring", SR3Dmesh::ID_SPRING, colour);
    return lathe("Spring", SR3Dmesh::ID_SPRING, position, colour, circleProfile(coilRadius, wireRadius, sides), 0.0f,
                 segments, rise, float(turns), false, 0.0f, {}, {}, 0);
}

SR3Dmesh SR3Dshapes::cone(CIwFVec3 base, float radius, float height, unsigned int colour, float startAngle,
                          int segments, int divisions)
{
    std::vector<CIwFVec2> profile;
    lineDivs(profile, { 0, height }, { radius, 0 }, divisions);
    lineDivs(profile, { radius, 0 }, { 0, 0 }, divisions);
    return lathe("Cone", SR3Dmesh::ID_CONE, base, colour, profile, startAngle, segments, 0.0f, 1.0f, true, 0.0f, {},
                 {}, 0);
}

SR3Dmesh SR3Dshapes::tcone(CIwFVec3 base, float bottomRadius, float topRadius, float height, unsigned int colour,
                           int segments)
{
    std::vector<CIwFVec2> profile;
    lineDivs(profile, { 0, height }, { topRadius, height }, segments);
    lineDivs(profile, { topRadius, height }, { bottomRadius, 0 }, segments);
    lineDivs(profile, { bottomRadius, 0 }, { 0, 0 }, segments);
    return lathe("Truncated Cone", SR3Dmesh::ID_TRUNCATED_CONE, base, colour, profile, 0.0f, segments, 0.0f, 1.0f,
                 true, 0.0f, {}, {}, 0);
}

SR3Dmesh SR3Dshapes::cylinder(CIwFVec3 base, float radius, float height, unsigned int colour, int segments)
{
    std::vector<CIwFVec2> profile;
    lineDivs(profile, { 0, height }, { radius, height }, segments);
    lineDivs(profile, { radius, height }, { radius, 0 }, segments);
    lineDivs(profile, { radius, 0 }, { 0, 0 }, segments);
    return lathe("Cylinder", SR3Dmesh::ID_CYLINDER, base, colour, profile, 0.0f, segments, 0.0f, 1.0f, true, 0.0f,
                 {}, {}, 0);
}

SR3Dmesh SR3Dshapes::tube(CIwFVec3 base, float innerRadius, float outerRadius, float height, unsigned int colour,
                          int segments)
{
    const int q = segments / 4;
    std::vector<CIwFVec2> profile;
    lineDivs(profile, { innerRadius, height }, { outerRadius, height }, q);
    lineDivs(profile, { outerRadius, height }, { outerRadius, 0 }, segments);
    lineDivs(profile, { outerRadius, 0 }, { innerRadius, 0 }, q);
    lineDivs(profile, { innerRadius, 0 }, { innerRadius, height }, segments);
    return lathe("Tube", SR3Dmesh::ID_TUBE, base, colour, profile, 0.0f, segments, 0.0f, 1.0f, true, 0.0f, {}, {}, 0);
}
