#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/CIwFMat.h"
#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"

// Stateless vector geometry of the scene: products and normals, plane and triangle intersections, the mapping
// between screen points and the scene for picking and dragging, polyline offsets, angles, grid snapping and the
// camera quadrant. Angles are radians, the scene is Y-up, matrices map row vectors.
//
// For a matrix M with rows r0, r1, r2, "R(v)" below means (r0·v, r1·v, r2·v): for an orthonormal M the inverse
// rotation of v.
namespace u3d {

// Products, lengths and normals.
float dotProduct(const CIwFVec3& a, const CIwFVec3& b);
float innerProduct(CIwFVec3 a, CIwFVec3 b);
CIwFVec3 crossProduct(CIwFVec3 a, CIwFVec3 b);
// (−b.y, b.x); a is not used.
CIwFVec2 crossProduct2D(CIwFVec2 a, CIwFVec2 b);
// a·c; the other arguments are not used.
float distToPlane(CIwFVec3 a, CIwFVec3 b, CIwFVec3 c, CIwFVec3 d, CIwFVec3 e);
// (b − a) × (c − a), not normalised.
CIwFVec3 normal(CIwFVec3 a, CIwFVec3 b, CIwFVec3 c);
// (b − a) × (c − a) normalised; a zero vector for a degenerate triangle.
CIwFVec3 unitNormal(CIwFVec3 a, CIwFVec3 b, CIwFVec3 c);
// The left normal of c − a normalised, unnormalised when c = a; b is not used.
CIwFVec2 unitNormal2D(CIwFVec2 a, CIwFVec2 b, CIwFVec2 c);
// v / |v|; v unchanged when it is zero.
CIwFVec3 normalise(CIwFVec3 v);
CIwFVec2 normalise2d(CIwFVec2 v);
float length2D(CIwFVec2 v);
float length3D(CIwFVec3 v);
float distanceBetween(CIwFVec3 a, CIwFVec3 b);
// True when a, b, c run counter-clockwise (y up); false for collinear points.
bool tri2Dwinding(const CIwFVec2& a, const CIwFVec2& b, const CIwFVec2& c);
// True when the shoelace sum is ≥ 0 (counter-clockwise or zero area); true for an empty list.
bool checkPolyWinding(const std::vector<CIwFVec2>* p);
// Orders the pairs by 2D y: if a2.y > b2.y, swaps a2 with b2 and a3 with b3.
void swapV23(CIwFVec2& a2, CIwFVec2& b2, CIwFVec3& a3, CIwFVec3& b3);
// (atan(v.y / v.x), acos(v.z / |v|)): atan of the quotient, not atan2.
std::pair<float, float> getEuler2(CIwFVec3 v);
// Always (0, 0, 0).
CIwFVec3 interpolateZfrom2Dtri(CIwFVec2 p, CIwFVec2 a, CIwFVec2 b, CIwFVec2 c, CIwFVec3 a3, CIwFVec3 b3, CIwFVec3 c3);

// Planes and rays: a plane is n·x + o = 0, or the plane through p with normal n.
// The segment start .. start + dir, both ends included, against the plane; hit is written only on a hit.
bool intersectPlane(const CIwFVec3& dir, const CIwFVec3& start, const CIwFVec3& n, float o, CIwFVec3& hit);
bool intersectPlane(const CIwFVec3& dir, const CIwFVec3& start, const CIwFVec3& n, float o);
// The whole line origin + τ·dir against the plane through p; out untouched when parallel.
bool intersectPlane(CIwFVec3& out, CIwFVec3 dir, CIwFVec3 origin, CIwFVec3 n, CIwFVec3 p);
// Where the line through o parallel to +z meets the triangle a, b, c (either winding, edges included):
// (o.x, o.y, z of the hit), or (o.x, o.y, −1e20) when it misses.
CIwFVec3 calculateIntersection(const CIwFVec3& a, const CIwFVec3& b, const CIwFVec3& c, const CIwFVec3& o);

// Screen mapping; the scene passes f = −800.
CIwFVec2 point3Dto2D(const CIwFVec3& p, float f, const CIwFMat& M, bool orthographic);
// The scene point under screen point s on the plane through p with normal n; with rayOnly the ray start Q alone.
// Returns (0, 0, 0) in perspective, or Q in orthographic mode, when the ray runs parallel to the plane.
CIwFVec3 touchPoint2Dto3D(CIwFVec2 s, float f, float depth, bool orthographic, CIwFVec3 c, const CIwFMat& M,
                          CIwFVec3 n, CIwFVec3 p, bool rayOnly);
CIwFVec3 touchRay(CIwFVec2 s, float f, float depth, CIwFVec3 c, const CIwFMat& M);
CIwFVec2 persp(CIwFVec3 v, float f);
// A projection matrix computed in double precision.
CIwFMat calcProjMatrix(double fovDegrees, double aspect, double near, double far);

// Orientation.
CIwFMat orientateToVector(const CIwFVec3& a, const CIwFVec3& b);
// 1..6 for the six axis-aligned rotations the orientation cube uses, 0 for anything else; z is not read.
int checkOrientation(const CIwFVec3& r);
// The quadrant 0..3 of the camera rotation r; above 3 means none (255 for a negative y angle).
std::uint8_t nearestQuadrant(const CIwFVec3& r);

// Angles.
float angleBetweenTwoVectors2D(CIwFVec2 a, CIwFVec2 b);
float angleBetweenTwoVectors3D(CIwFVec3 a, CIwFVec3 b, CIwFVec3 c);
// The angle at B of the turn A → B → C, in [0, 2π).
float getAngle(CIwFVec2 A, CIwFVec2 B, CIwFVec2 C);

// Stroking, snapping and bytes.
// The two points beside cur at distance width along the bisector of the corner; both are cur when the corner is
// degenerate (a zero-length edge, or a full reversal).
void calcOffsets(const CIwFVec2& prev, const CIwFVec2& cur, const CIwFVec2& next, const float& width, CIwFVec2& outA,
                 CIwFVec2& outB);
// Each component to the nearest multiple of g, halfway up.
CIwFVec3 gridSnap(float g, CIwFVec3 p);
// Adds delta to accumulated and returns the step by which snapped moved to the grid point nearest it (zero while it
// stays on the same grid point), so a drag advances in whole grid steps.
CIwFVec3 gridSnapping(CIwFVec3 delta, float g, CIwFVec3& accumulated, CIwFVec3& snapped);
// Replaces the caller's buffer with a new one of n bytes holding the old first n bytes in reverse order.
void switchEndianness(std::shared_ptr<char[]>& buffer, unsigned int n);

} // namespace u3d
