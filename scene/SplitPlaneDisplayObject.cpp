// The cutting plane's preview: the quad through a drawn line, the polygon of a plane, and its drawing.
#include "scene/SplitPlaneDisplayObject.h"

#include <cmath>
#include <cstdint>

#include "core/u3d.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "graphics/rshapes.h"
#include "scene/SRscene.h"

namespace {

constexpr float kMargin = 10.0f;
constexpr float kSnapStep = 0.2617994f;  // 15 degrees

float& at(CIwFVec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
float at(const CIwFVec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// A half-tone checkerboard: rows alternating 0xAA and 0x55 bytes.
const GLubyte* stipplePatHalf()
{
    static GLubyte pattern[128];
    static bool made = false;
    if (!made) {
        for (int row = 0; row < 32; ++row)
            for (int b = 0; b < 4; ++b)
                pattern[row * 4 + b] = row % 2 == 0 ? 0xAA : 0x55;
        made = true;
    }
    return pattern;
}

// Where the ray from the eye through p meets the plane axis k = f: its i and j coordinates.
void meetLevel(const CIwFVec3& eye, const CIwFVec3& p, int k, int i, int j, float f, bool ortho, CIwFVec3& out)
{
    const float denominator = at(p, k) - at(eye, k);
    // A ray along the level (orthographic views, or a degenerate perspective ray) keeps its point.
    if (std::fabs(denominator) < 0.0001f && (ortho || denominator == 0.0f)) {
        at(out, i) = at(p, i);
        at(out, j) = at(p, j);
        return;
    }
    const float s = (f - at(eye, k)) / denominator;
    at(out, i) = at(eye, i) + (at(p, i) - at(eye, i)) * s;
    at(out, j) = at(eye, j) + (at(p, j) - at(eye, j)) * s;
}

// The view direction: behind the target for an orthographic view, else the camera's place.
CIwFVec3 viewDirection(const SRscene& scene)
{
    const CIwFMat& view = scene.viewMatrix;
    if (scene.orthographic)
        return SRscene::inverseViewRotation(view, { -view.t.x, -view.t.y, -1 - view.t.z });
    return SRscene::inverseViewRotation(view, view.t * -1.0f);
}

}  // namespace

int SplitPlaneDisplayObject::mainViewAxis(const SRscene& scene)
{
    const CIwFVec3 d = viewDirection(scene);
    if (std::fabs(d.x) > std::fabs(d.y) && std::fabs(d.x) > std::fabs(d.z))
        return 0;
    if (std::fabs(d.z) > std::fabs(d.y) && std::fabs(d.z) > std::fabs(d.x))
        return 2;
    return 1;
}

void SplitPlaneDisplayObject::update(SRscene* scene, CIwFVec2 a, CIwFVec2 b, bool snap, bool fit)
{
    CIwFVec3 eye, pa, pb;
    scene->calcRays(a, b, eye, pa, pb);
    hidden = false;
    polygonMode = false;
    normal = CIwFVec3();
    // The view direction picks the axis the quad stands along: the one the view looks most along.
    const CIwFVec3 d = viewDirection(*scene);
    const int k = mainViewAxis(*scene);
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    CIwFVec3& c0 = corners[0];
    CIwFVec3& c1 = corners[1];
    CIwFVec3& c2 = corners[2];
    CIwFVec3& c3 = corners[3];
    // Along k the quad spans the box with a margin, its near level first.
    const bool fromMin = at(d, k) < 0.0f;
    const float nearLevel = fromMin ? at(modelBox.min, k) : at(modelBox.max, k);
    const float nearWithMargin = fromMin ? nearLevel - kMargin : nearLevel + kMargin;
    const float farWithMargin = fromMin ? at(modelBox.max, k) + kMargin : at(modelBox.min, k) - kMargin;
    at(c0, k) = at(c1, k) = nearWithMargin;
    at(c2, k) = at(c3, k) = farWithMargin;
    // The line's ends where their rays meet the box's near face.
    meetLevel(eye, pa, k, i, j, nearLevel, scene->orthographic, c1);
    meetLevel(eye, pb, k, i, j, nearLevel, scene->orthographic, c0);
    if (!snap) {
        // The unit normal of the line in the (i, j) plane, with a positive i component.
        if (at(c0, j) != at(c1, j)) {
            at(normal, i) = 1.0f;
            at(normal, j) = (at(c1, i) - at(c0, i)) / (at(c0, j) - at(c1, j));
            normal = u3d::normalise(normal);
        } else {
            at(normal, j) = 1.0f;
        }
    } else {
        // The direction rounded to 15 degrees, the length kept.
        float angle = std::atan2(at(c0, j) - at(c1, j), at(c0, i) - at(c1, i));
        angle = std::round(angle / kSnapStep) * kSnapStep;
        const float sine = std::sin(angle), cosine = std::cos(angle);
        at(normal, i) = -sine;
        at(normal, j) = cosine;
        const float length = (c0 - c1).GetLength();
        at(c0, i) = at(c1, i) + cosine * length;
        at(c0, j) = at(c1, j) + sine * length;
    }
    if (fit && at(c0, i) != at(c1, i)) {
        // The line reaches across the box: its crossings with the box's edges in the (i, j) plane.
        const float i1 = at(c1, i), j1 = at(c1, j);
        const float slope = (at(c0, j) - j1) / (at(c0, i) - i1);
        const float minI = at(modelBox.min, i), maxI = at(modelBox.max, i);
        const float minJ = at(modelBox.min, j), maxJ = at(modelBox.max, j);
        struct Point {
            float i, j;
        };
        std::vector<Point> crossings;
        if (slope != 0.0f)
            for (const float level : { minJ, maxJ }) {
                const float ci = i1 + (level - j1) / slope;
                if (ci >= minI && ci <= maxI)
                    crossings.push_back({ ci, level });
            }
        for (const float level : { minI, maxI }) {
            const float cj = j1 + (level - i1) * slope;
            if (cj >= minJ && cj <= maxJ)
                crossings.push_back({ level, cj });
        }
        if (!crossings.empty()) {
            Point low { i1, j1 }, high { i1, j1 };
            crossings.push_back({ at(c0, i), at(c0, j) });
            for (const Point& p : crossings) {
                if (p.i < low.i)
                    low = p;
                if (p.i > high.i)
                    high = p;
            }
            at(c1, i) = low.i;
            at(c1, j) = low.j;
            at(c0, i) = high.i;
            at(c0, j) = high.j;
        }
    }
    // The far level under the near one.
    at(c3, i) = at(c1, i);
    at(c3, j) = at(c1, j);
    at(c2, i) = at(c0, i);
    at(c2, j) = at(c0, j);
}

void SplitPlaneDisplayObject::update(SRscene*, CIwFVec3 planeNormal, CIwFVec3 point)
{
    polygonMode = true;
    normal = planeNormal;
    bbox3d grown = modelBox;
    grown.min -= CIwFVec3(kMargin, kMargin, kMargin);
    grown.max += CIwFVec3(kMargin, kMargin, kMargin);
    outline.clear();
    fan.clear();
    hidden = !grown.intersectsPlane(planeNormal, point, outline) || outline.empty();
    if (hidden)
        return;
    if (outline.size() < 5) {
        fan = outline;
    } else {
        // A centre inside the polygon, then the rim, closed.
        fan.push_back((outline.front() + outline[outline.size() / 2]) * 0.5f);
        fan.insert(fan.end(), outline.begin(), outline.end());
        fan.push_back(outline.front());
    }
    outline.push_back(outline.front());
}

void SplitPlaneDisplayObject::render() const
{
    if (hidden)
        return;
    SR3D::SetMaterial(nullptr);
    SR3D::SetColStream(nullptr);
    SR3D::SetNormStream(nullptr);
    SR3D::SetUVStream(nullptr);
    glColor4ub(255, 0, 0, 255);
    glEnable(GL_POLYGON_STIPPLE);
    glPolygonStipple(stipplePatHalf());
    if (polygonMode) {
        SR3D::SetVertStreamModelSpace(fan.data());
        SR3D::DrawPrims(GL_TRIANGLE_FAN, nullptr, int(fan.size()));
        glDisable(GL_POLYGON_STIPPLE);
        SR3D::SetVertStreamModelSpace(outline.data());
        SR3D::DrawPrims(GL_LINE_STRIP, nullptr, int(outline.size()));
    } else {
        rshapes::drawQuad(corners[1], corners[0], corners[2], corners[3], true);
        glDisable(GL_POLYGON_STIPPLE);
        rshapes::drawQuad(corners[1], corners[0], corners[2], corners[3], false);
    }
    SR3D::Flush();
}
