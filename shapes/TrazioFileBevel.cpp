#include <algorithm>
#include <cmath>

#include "geometry2d/Tessellation.h"
#include "shapes/TrazioFileImport.h"
#include "shapes/distanceField.h"

namespace {

constexpr float kPi = 3.14159265f;
// The angle between two points of a round cap.
constexpr float kCapStep = 0.02f;
// Below this cosine of half the turn a mitred corner would reach past four widths, so the corner
// is cut off with one point per segment instead.
constexpr float kMinMiterCosine = 0.25f;

// The profile's box from its points: profiles are often built by writing the point list directly,
// which leaves the contour's own box empty.
boundingBox profileBox(const LinearContour& profile)
{
    boundingBox box;
    for (const CIwFVec2& p : profile.points)
        box.grow(p);
    return box;
}

// A fraction of the box's extent, 0 when the extent is zero (a profile standing on one line).
float fractionOf(float value, float extent)
{
    return extent > 0.0f ? value / extent : 0.0f;
}

CIwFVec3 faceNormal(CIwFVec3 corner, CIwFVec3 alongA, CIwFVec3 alongB)
{
    CIwFVec3 n = (alongA - corner) ^ (alongB - corner);
    if (n.GetLength() > 0.0f)
        n.Normalise();
    return n;
}

void appendTriangle(std::vector<CIwFVec3>& positions, CIwFVec3 a, CIwFVec3 b, CIwFVec3 c)
{
    positions.push_back(a);
    positions.push_back(b);
    positions.push_back(c);
}

CIwFVec2 rightOf(CIwFVec2 direction)
{
    return CIwFVec2(direction.y, -direction.x).GetNormalised();
}

// The polyline's points without consecutive repeats, and for a closed line without the repeat of
// the first point at the end.
std::vector<CIwFVec2> strokePoints(const std::vector<float>& flat, bool closed)
{
    std::vector<CIwFVec2> points;
    for (size_t i = 0; i + 1 < flat.size(); i += 2) {
        const CIwFVec2 p(flat[i], flat[i + 1]);
        if (points.empty() || points.back() != p)
            points.push_back(p);
    }
    if (closed && points.size() > 1 && points.back() == points.front())
        points.pop_back();
    return points;
}

void appendPoint(std::vector<float>& flat, CIwFVec2 p)
{
    flat.push_back(p.x);
    flat.push_back(p.y);
}

// The points of one side of the stroke, `width` to the right of the walk: each segment's offset
// line, the lines meeting in a mitre at the corners (or cut off at sharp ones).
std::vector<CIwFVec2> strokeSide(const std::vector<CIwFVec2>& points, bool closed, float width)
{
    const size_t n = points.size();
    std::vector<CIwFVec2> side;
    for (size_t i = 0; i < n; ++i) {
        const bool hasBefore = closed || i > 0;
        const bool hasAfter = closed || i + 1 < n;
        const CIwFVec2 before = hasBefore ? rightOf(points[i] - points[(i + n - 1) % n]) : CIwFVec2();
        const CIwFVec2 after = hasAfter ? rightOf(points[(i + 1) % n] - points[i]) : CIwFVec2();
        if (!hasBefore || !hasAfter) {
            side.push_back(points[i] + (hasBefore ? before : after) * width);
            continue;
        }
        const CIwFVec2 mitre = (before + after).GetNormalised();
        const float cosine = mitre * before;
        if (cosine < kMinMiterCosine) {
            side.push_back(points[i] + before * width);
            side.push_back(points[i] + after * width);
        } else {
            side.push_back(points[i] + mitre * (width / cosine));
        }
    }
    return side;
}

}  // namespace

void TrazioFileImport::createBevel(const std::vector<CIwFVec2>& contour, std::vector<CIwFVec3>* positions,
                                   std::vector<CIwFVec3>* normals, CIwFVec3, CIwFVec3, float width, float height,
                                   LinearContour& profile, float&, float& baseHeight)
{
    if (!(width > 0.0f) || !positions || !normals)
        return;
    // Move the profile so that its box starts at the origin.
    const boundingBox box = profileBox(profile);
    if (!box.isEmpty()) {
        for (CIwFVec2& p : profile.points)
            p -= box.min;
        if (profile.leftmost.x < boundingBox::kEmptyMin)
            profile.leftmost -= box.min;
        profile.box = boundingBox(CIwFVec2(), box.max - box.min);
    }

    std::vector<bevelStrip> strips;
    distanceField::createDFshape(strips, contour, 0.0f, width, baseHeight, baseHeight + height);
    for (const bevelStrip& strip : strips) {
        const size_t n = strip.edge.size();
        for (size_t k = 0; k < n; ++k) {
            const size_t next = (k + 1) % n;
            const CIwFVec3 ridgeA = strip.ridge[k], ridgeB = strip.ridge[next];
            const CIwFVec3 edgeA = strip.edge[k], edgeB = strip.edge[next];
            // A strip closes on its first rung, so the wrapping pair usually spans nothing.
            if (ridgeA == ridgeB && edgeA == edgeB)
                continue;
            if (profile.points.size() > 1) {
                createBevelStrip(ridgeA, ridgeB, edgeA, edgeB, profile, positions, normals);
                continue;
            }
            appendTriangle(*positions, ridgeA, ridgeB, edgeA);
            appendTriangle(*positions, edgeA, ridgeB, edgeB);
            normals->insert(normals->end(), 6, faceNormal(ridgeA, ridgeB, edgeA));
        }
    }
}

void TrazioFileImport::createBevelStrip(CIwFVec3 ridgeA, CIwFVec3 ridgeB, CIwFVec3 edgeA, CIwFVec3 edgeB,
                                        LinearContour& profile, std::vector<CIwFVec3>* positions,
                                        std::vector<CIwFVec3>* normals)
{
    if (profile.points.size() < 2 || !positions || !normals)
        return;
    const boundingBox box = profileBox(profile);
    const float w = box.width();
    const float h = box.height();
    auto place = [&](CIwFVec2 p, CIwFVec3 ridge, CIwFVec3 edge) {
        const float across = fractionOf(p.x - box.min.x, w);
        const float down = fractionOf(box.max.y - p.y, h);
        return CIwFVec3(ridge.x + (edge.x - ridge.x) * across, ridge.y + (edge.y - ridge.y) * across,
                        ridge.z + (edge.z - ridge.z) * down);
    };
    // Walk the profile from the ridge to the edge whichever way it was drawn, so that every quad
    // faces out of the bevel like the flat one does.
    std::vector<CIwFVec2> points = profile.points;
    if (points.front().x > points.back().x)
        std::reverse(points.begin(), points.end());
    for (size_t j = 0; j + 1 < points.size(); ++j) {
        const CIwFVec3 a0 = place(points[j], ridgeA, edgeA), a1 = place(points[j + 1], ridgeA, edgeA);
        const CIwFVec3 b0 = place(points[j], ridgeB, edgeB), b1 = place(points[j + 1], ridgeB, edgeB);
        appendTriangle(*positions, a0, b0, a1);
        appendTriangle(*positions, a1, b0, b1);
        normals->insert(normals->end(), 6, faceNormal(a0, b0, a1));
    }
}

CIwFVec2 TrazioFileImport::calcDeltas(CIwFVec2 a, CIwFVec2 b, float w)
{
    const CIwFVec2 d = b - a;
    const float length = d.GetLength();
    // Two equal points give no direction; a zero delta keeps not-a-number out of the outline.
    if (length == 0.0f)
        return CIwFVec2();
    return d * (w / length);
}

void TrazioFileImport::createCap(std::vector<float>& points, CIwFVec2 a, CIwFVec2 b, float w, int kind)
{
    const CIwFVec2 d = calcDeltas(a, b, w);
    const CIwFVec2 right(d.y, -d.x);
    const CIwFVec2 left(-d.y, d.x);
    switch (kind) {
    case 0:
        appendPoint(points, a + right);
        appendPoint(points, a + left);
        break;
    case 1:
        appendPoint(points, a + d + right);
        appendPoint(points, a + d + left);
        break;
    case 2: {
        // Half a turn of radius w round a, from the right side through the direction to the left side.
        const float radius = d.GetLength();
        const float start = std::atan2(right.y, right.x);
        const int steps = int(std::ceil(kPi / kCapStep));
        for (int i = 0; i < steps; ++i) {
            const float angle = start + float(i) * kCapStep;
            appendPoint(points, a + CIwFVec2(std::cos(angle), std::sin(angle)) * radius);
        }
        appendPoint(points, a + left);
        break;
    }
    default:
        break;
    }
}

void TrazioFileImport::thickContour(const std::vector<float>& polyline, std::vector<std::vector<float>>& outlines,
                                    bool closed, float width, int capKind)
{
    std::vector<CIwFVec2> points = strokePoints(polyline, closed);
    if (points.size() < 2 || !(width > 0.0f))
        return;
    // A closed line needs three corners to enclose anything; fewer is stroked as an open line.
    closed = closed && points.size() > 2;
    const std::vector<CIwFVec2> right = strokeSide(points, closed, width);
    std::reverse(points.begin(), points.end());
    const std::vector<CIwFVec2> left = strokeSide(points, closed, width);
    std::reverse(points.begin(), points.end());

    FlatContours sides(1);
    for (CIwFVec2 p : right)
        appendPoint(sides[0], p);
    if (closed) {
        // Two rings: the odd rule fills the band between them.
        sides.emplace_back();
        for (CIwFVec2 p : left)
            appendPoint(sides[1], p);
    } else {
        const CIwFVec2 end = points.back(), start = points.front();
        createCap(sides[0], end, end + (end - points[points.size() - 2]), width, capKind);
        for (CIwFVec2 p : left)
            appendPoint(sides[0], p);
        createCap(sides[0], start, start + (start - points[1]), width, capKind);
    }
    // The cleaning pass filters the whole list it writes to, so each pass gets its own.
    FlatContours cleaned;
    tessclean(&sides, &cleaned, false);
    if (closed) {
        FlatContours holes;
        tessclean(&sides, &holes, true);
        cleaned.insert(cleaned.end(), holes.begin(), holes.end());
    }
    outlines.insert(outlines.end(), cleaned.begin(), cleaned.end());
}
