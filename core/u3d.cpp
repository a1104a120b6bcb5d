/*
 * Does vector geometry for triangles, planes, screen picking, outlines and grid snapping. Between
 * two vectors * is the dot product and ^ the cross product, which is a single number in 2D. The
 * functions keep no state of their own; gridSnapping carries its running totals in the caller's
 * variables. Picking goes from touchRay, which places a screen point in the scene, to
 * touchPoint2Dto3D, which follows a line from there to a plane.
 */
#include "core/u3d.h"

#include <cmath>

namespace u3d {

namespace {

constexpr float kPi = 3.14159274f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kQuarterPi = 0.7853982f;
// The z that calculateIntersection returns for a miss; x and y still hold the query point.
constexpr float kMissZ = -1e20f;

// R(v) of a matrix: v in the matrix's own axes.
CIwFVec3 inRows(const CIwFMat& M, const CIwFVec3& v)
{
    return { M.GetRow(0) * v, M.GetRow(1) * v, M.GetRow(2) * v };
}

// The unit left normal (−dy, dx); not-a-number for a zero-length edge, which calcOffsets detects.
CIwFVec2 unitLeftNormal(const CIwFVec2& from, const CIwFVec2& to)
{
    // For an edge from (0, 0) to (2, 0) this gives (0, 1).
    const CIwFVec2 d = to - from;
    return CIwFVec2(-d.y, d.x) / d.GetLength();
}

// Rounding can push a cosine just beyond 1, and zero-length vectors make it not-a-number; acos
// then has no result and 0 stands in.
float acosOrZero(float cosine)
{
    const float a = std::acos(cosine);
    return std::isnan(a) ? 0.0f : a;
}

} // namespace

float dotProduct(const CIwFVec3& a, const CIwFVec3& b) { return a * b; }
float innerProduct(CIwFVec3 a, CIwFVec3 b) { return a * b; }
CIwFVec3 crossProduct(CIwFVec3 a, CIwFVec3 b) { return a ^ b; }
CIwFVec2 crossProduct2D(CIwFVec2, CIwFVec2 b) { return { -b.y, b.x }; }
float distToPlane(CIwFVec3 a, CIwFVec3, CIwFVec3 c, CIwFVec3, CIwFVec3) { return a * c; }
// Not normalised: its length is twice the triangle's area, and swapping b and c flips its
// direction.
CIwFVec3 normal(CIwFVec3 a, CIwFVec3 b, CIwFVec3 c) { return (b - a) ^ (c - a); }

// A triangle with no area gives the zero vector instead of dividing by zero.
CIwFVec3 unitNormal(CIwFVec3 a, CIwFVec3 b, CIwFVec3 c)
{
    const CIwFVec3 n = normal(a, b, c);
    const float len = n.GetLength();
    return len == 0.0f ? CIwFVec3 {} : n / len;
}

CIwFVec2 unitNormal2D(CIwFVec2 a, CIwFVec2, CIwFVec2 c)
{
    return normalise2d({ -(c.y - a.y), c.x - a.x });
}

// A zero vector comes back unchanged, so callers such as orientateToVector get zeros rather than
// not-a-number.
CIwFVec3 normalise(CIwFVec3 v)
{
    const float len = v.GetLength();
    return len == 0.0f ? v : v / len;
}

CIwFVec2 normalise2d(CIwFVec2 v)
{
    const float len = v.GetLength();
    return len == 0.0f ? v : v / len;
}

float length2D(CIwFVec2 v) { return v.GetLength(); }
float length3D(CIwFVec3 v) { return v.GetLength(); }
float distanceBetween(CIwFVec3 a, CIwFVec3 b) { return (a - b).GetLength(); }

// True for counter-clockwise order with y pointing up; points on one line give false.
bool tri2Dwinding(const CIwFVec2& a, const CIwFVec2& b, const CIwFVec2& c)
{
    return ((b - a) ^ (c - a)) > 0.0f;
}

// Sums twice the signed area, starting from the last point so that the closing edge is included.
// The square (0,0), (1,0), (1,1), (0,1) sums to 2. No points or zero area give true.
bool checkPolyWinding(const std::vector<CIwFVec2>* p)
{
    if (!p || p->empty())
        return true;
    float sum = 0.0f;
    const CIwFVec2* prev = &p->back();
    for (const CIwFVec2& cur : *p) {
        sum += prev->x * cur.y - cur.x * prev->y;
        prev = &cur;
    }
    return sum >= 0.0f;
}

// Orders by the 2D y alone and swaps the 3D points along, so each stays paired with its 2D point.
void swapV23(CIwFVec2& a2, CIwFVec2& b2, CIwFVec3& a3, CIwFVec3& b3)
{
    if (a2.y > b2.y) {
        std::swap(a2, b2);
        std::swap(a3, b3);
    }
}

std::pair<float, float> getEuler2(CIwFVec3 v)
{
    return { std::atan(v.y / v.x), std::acos(v.z / v.GetLength()) };
}

CIwFVec3 interpolateZfrom2Dtri(CIwFVec2, CIwFVec2, CIwFVec2, CIwFVec2, CIwFVec3, CIwFVec3, CIwFVec3)
{
    return {};
}

bool intersectPlane(const CIwFVec3& dir, const CIwFVec3& start, const CIwFVec3& n, float o, CIwFVec3& hit)
{
    const float d = n * dir;
    if (d == 0.0f)
        return false;
    // The plane is n * x + o = 0, and tau from -1 to 0 covers the segment from start to start +
    // dir. With start z = 5, dir z = -10, n = +z and o = 0, tau is -0.5 and the hit lies at z = 0.
    const float tau = (n * start + o) / d;
    if (tau < -1.0f || tau > 0.0f)
        return false;
    hit = start - dir * tau;
    return true;
}

bool intersectPlane(const CIwFVec3& dir, const CIwFVec3& start, const CIwFVec3& n, float o)
{
    CIwFVec3 unused;
    return intersectPlane(dir, start, n, o, unused);
}

// Here the plane passes through p and the line is unbounded both ways, so hits behind origin
// count. The length of n cancels out.
bool intersectPlane(CIwFVec3& out, CIwFVec3 dir, CIwFVec3 origin, CIwFVec3 n, CIwFVec3 p)
{
    const float d = dir * n;
    if (d == 0.0f)
        return false;
    out = origin + dir * (((p - origin) * n) / d);
    return true;
}

// Möller–Trumbore with the ray direction fixed to +z.
CIwFVec3 calculateIntersection(const CIwFVec3& a, const CIwFVec3& b, const CIwFVec3& c, const CIwFVec3& o)
{
    const CIwFVec3 miss { o.x, o.y, kMissZ };
    const CIwFVec3 e1 = b - a, e2 = c - a;
    const CIwFVec3 P = CIwFVec3(0.0f, 0.0f, 1.0f) ^ e2;
    const float det = e1 * P;
    // The triangle is edge-on to the z axis or has almost no area seen along it, so dividing by
    // det would be meaningless.
    if (det > -1e-5f && det < 1e-5f)
        return miss;
    const CIwFVec3 T = o - a;
    const float u = (T * P) / det;
    if (u < 0.0f || u > 1.0f)
        return miss;
    const CIwFVec3 Qv = T ^ e1;
    // With the direction fixed to +z, its dot product with Qv is just Qv.z.
    const float v = Qv.z / det;
    if (v < 0.0f || u + v > 1.0f)
        return miss;
    // The sign of tau is not tested, so a triangle below the query point is found as well as one
    // above.
    const float tau = (e2 * Qv) / det;
    return { o.x, o.y, o.z + tau };
}

CIwFVec2 point3Dto2D(const CIwFVec3& p, float f, const CIwFMat& M, bool orthographic)
{
    const CIwFVec3 v = M.TransformVec(p);
    // Orthographic view divides by the matrix's own depth, the same for all points, so distance
    // does not change size.
    const float w = orthographic ? M.t.z : v.z;
    return { v.x * f / w, v.y * f / w };
}

CIwFVec3 touchPoint2Dto3D(CIwFVec2 s, float f, float depth, bool orthographic, CIwFVec3 c, const CIwFMat& M,
                          CIwFVec3 n, CIwFVec3 p, bool rayOnly)
{
    const CIwFVec3 Q = touchRay(s, f, depth, c, M);
    if (rayOnly)
        return Q;
    const CIwFVec3 E = inRows(M, { -M.t.x, -M.t.y, -1.0f - M.t.z });
    // Orthographic lines all share the direction E and pass through Q; perspective lines start at
    // E and pass through Q. If the line is parallel to the plane, the first case returns Q and the
    // second the zero vector.
    if (orthographic) {
        const float d = n * E;
        if (d == 0.0f)
            return Q;
        return Q + E * (((p - Q) * n) / d);
    }
    const CIwFVec3 D = Q - E;
    const float d = n * D;
    if (d == 0.0f)
        return {};
    return E + D * (((p - E) * n) / d);
}

CIwFVec3 touchRay(CIwFVec2 s, float f, float depth, CIwFVec3 c, const CIwFMat& M)
{
    // Reverses the f / depth scaling of point3Dto2D: s.x = 100 with f = 500 and depth = 10 gives
    // 2.
    const float k = depth / f;
    return inRows(M, { s.x * k, s.y * k, 0.0f }) - c;
}

CIwFVec2 persp(CIwFVec3 v, float f)
{
    return { v.x * f / v.z, v.y * f / v.z };
}

CIwFMat calcProjMatrix(double fovDegrees, double aspect, double near, double far)
{
    // Degrees * π / 360 is half the angle in radians: 90 degrees gives tan(45°) and a cot of 1.
    const double cot = 1.0 / std::tan(fovDegrees * M_PI / 360.0);
    CIwFMat r;
    r.m[0][0] = static_cast<float>(cot / aspect);
    r.m[1][1] = static_cast<float>(cot);
    r.m[2][2] = static_cast<float>((near + far) / (near - far));
    r.t.z = static_cast<float>(2.0 * far * near / (near - far));
    return r;
}

// The third vector goes in as given, so a must be of unit length for the three to be orthonormal.
// If a and b are parallel, the first two become zero.
CIwFMat orientateToVector(const CIwFVec3& a, const CIwFVec3& b)
{
    const CIwFVec3 row0 = normalise(b ^ a);
    const CIwFVec3 row1 = normalise(a ^ row0);
    return { row0, row1, a };
}

// Compares x and y only; z plays no part. An x of 1.5708 rounds to 1571 and matches that entry,
// and an unlisted pair gives 0.
int checkOrientation(const CIwFVec3& r)
{
    struct Known { long x, y; int code; };
    static constexpr Known known[] = {
        { 0, 0, 1 }, { 0, 1571, 2 }, { 0, 3142, 3 }, { 0, 4712, 4 }, { 1571, 0, 5 }, { 4712, -3142, 6 },
    };
    // Milliradians rounded half to even, so 4.712 and −3.142 read as the quarter turns they stand for.
    const float fx = std::nearbyint(r.x * 1000.0f), fy = std::nearbyint(r.y * 1000.0f);
    for (const Known& k : known)
        if (fx == static_cast<float>(k.x) && fy == static_cast<float>(k.y))
            return k.code;
    return 0;
}

std::uint8_t nearestQuadrant(const CIwFVec3& r)
{
    // The eighth-turn shift centres each quadrant on its axis, so an angle just below a full turn
    // wraps round to quadrant 0. With x near 0, y = 1.6 gives 2.385 / π * 2 = 1.52, quadrant 1.
    float a = r.x + kQuarterPi;
    if (a > kTwoPi)
        a -= kTwoPi;
    // An x tilt outside quadrant 0 gives 4, meaning no quadrant, whatever y is.
    if (std::floor(a / kPi * 2.0f) != 0.0f)
        return 4;
    float b = r.y + kQuarterPi;
    if (b > kTwoPi)
        b -= kTwoPi;
    const float q = std::floor(b / kPi * 2.0f);
    // Callers keep the angles in [0, 2π); outside it the byte wraps (−1 reads 255), and a value with no
    // integer meaning is reported as no quadrant rather than converted.
    if (!(q >= -128.0f && q <= 255.0f))
        return 4;
    return static_cast<std::uint8_t>(static_cast<int>(q));
}

// Positive when b lies counter-clockwise from a: (1, 0) to (0, 1) gives +π/2.
float angleBetweenTwoVectors2D(CIwFVec2 a, CIwFVec2 b)
{
    const float angle = acosOrZero((a * b) / (a.GetLength() * b.GetLength()));
    return (a ^ b) < 0.0f ? -angle : angle;
}

float angleBetweenTwoVectors3D(CIwFVec3 a, CIwFVec3 b, CIwFVec3 c)
{
    const CIwFVec3 u = a - b, w = c - b;
    const float angle = acosOrZero((u * w) / (u.GetLength() * w.GetLength()));
    // In 3D the sign needs a reference side: it is positive when the cross product leans towards
    // (1, 1, 1), and negative otherwise, also at a zero sum.
    const CIwFVec3 x = u ^ w;
    return (x.x + x.y + x.z) > 0.0f ? angle : -angle;
}

float getAngle(CIwFVec2 A, CIwFVec2 B, CIwFVec2 C)
{
    float denominator = (B - A).GetLength() * (B - C).GetLength();
    if (denominator == 0.0f)
        denominator = 1e-4f;
    const float cosine = ((A - B) * (C - B)) / denominator;
    if (cosine == 0.0f)
        return 0.0f;
    const float theta = std::acos(cosine);
    // The side on which C lies chooses between theta and the rest of the turn. With B at the
    // origin and A = (1, 0), C = (1, 1) gives π/4 and C = (1, -1) gives 7π/4.
    if (((B - A) ^ (C - A)) / (B - A).GetLength() > 0.0f)
        return kTwoPi - theta;
    return theta;
}

void calcOffsets(const CIwFVec2& prev, const CIwFVec2& cur, const CIwFVec2& next, const float& width, CIwFVec2& outA,
                 CIwFVec2& outB)
{
    const CIwFVec2 sum = unitLeftNormal(prev, cur) + unitLeftNormal(cur, next);
    CIwFVec2 off = sum / sum.GetLength() * width;
    // A repeated point, or a path doubling straight back so that the normals cancel, has no
    // direction; both outputs then fall on cur.
    if (std::isnan(off.x) || std::isnan(off.y))
        off = {};
    outA = cur - off;
    outB = cur + off;
}

// Rounds each axis to the nearest multiple of g, halves upwards: with g = 10, 14 gives 10, 15
// gives 20 and -15 gives -10. g must not be zero.
CIwFVec3 gridSnap(float g, CIwFVec3 p)
{
    CIwFVec3 r;
    for (int i = 0; i < 3; ++i)
        r[i] = std::floor((p[i] + g / 2.0f) / g) * g;
    return r;
}

// accumulated keeps the unsnapped total, so small moves add up. With g = 10, a first move of 4
// returns 0 and a second one reaches 8, which snaps to 10 and returns 10. The caller must keep
// both references between calls.
CIwFVec3 gridSnapping(CIwFVec3 delta, float g, CIwFVec3& accumulated, CIwFVec3& snapped)
{
    accumulated += delta;
    const CIwFVec3 q = gridSnap(g, accumulated);
    if (q == snapped)
        return {};
    const CIwFVec3 step = q - snapped;
    snapped = q;
    return step;
}

// Reverses all n bytes as one run, so the order of several values would be reversed too. The
// pointer is replaced, and other holders of the old buffer keep the old order.
void switchEndianness(std::shared_ptr<char[]>& buffer, unsigned int n)
{
    auto reversed = std::make_shared<char[]>(n);
    for (unsigned int i = 0; i < n; ++i)
        reversed[i] = buffer[n - 1 - i];
    buffer = std::move(reversed);
}

} // namespace u3d
