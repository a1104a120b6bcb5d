#pragma once

#include <string>
#include <vector>

#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"
#include "model/SR3Dmesh.h"

class CIwMaterial;
class CIwTexture;

// The parametric solids of the primitive tool bar, the orientation cube and the 3D view's marker.
// Every generator returns a fresh mesh by value: a triangle list in the scene's Y-up axes, with one
// normal and one texture coordinate per vertex, its draw count and its box. Degenerate input (no
// divisions, a profile of one point) gives an empty mesh, which adding to a scene ignores.
class SR3Dshapes {
public:
    // The cuboid's faces: four corner offsets each, in the order whose (p1 - p0) x (p2 - p0) points out.
    static const CIwFVec3 cubeOffs[6][4];

    // Panel-built solids: unshared triangles, indices 0 .. vertex count - 1.
    static SR3Dmesh cuboid(CIwFVec3 centre, CIwFVec3 halfExtents, unsigned int divisions, unsigned int colour,
                           bool textureStrip);
    // A prism of triangular section: bottom rectangle at y = base.y, ridge along z; size.x and size.z are
    // half extents of the base, size.y the full height.
    static SR3Dmesh wedge(CIwFVec3 base, CIwFVec3 size, unsigned int divisions, unsigned int colour);
    static SR3Dmesh pyramid(CIwFVec3 base, CIwFVec3 size, unsigned int divisions, unsigned int colour);
    // Appends columns x rows cells of the quadrilateral p0 p1 p2 p3 (p2 = p3 makes a triangle) as two
    // triangles per cell with the panel's one normal.
    static void createPanel(std::vector<CIwFVec3>& verts, std::vector<CIwFVec3>& norms, std::vector<CIwFVec2>& uvs,
                            int columns, int rows, CIwFVec3 p0, CIwFVec3 p1, CIwFVec3 p2, CIwFVec3 p3, CIwFVec2 uv0,
                            CIwFVec2 uv1);
    // Loads and uploads the image and points the material at the texture; false, material untouched,
    // when the image gives no texels. The caller keeps the texture alive while the material uses it.
    static bool loadTexture(CIwMaterial* material, CIwTexture* texture, const char* path);

    static float length2D(CIwFVec2 v);
    // The unsigned angle between the vectors, 0 .. pi.
    static float angleBetweenTwoVectors2D(CIwFVec2 a, CIwFVec2 b);
    // Despite its name: the unit left perpendicular of the segment a -> b, zero for a point.
    static CIwFVec2 dot(CIwFVec2 a, CIwFVec2 b);

    // Solids of revolution: a (radius, height) profile swept round the vertical axis through
    // `position`. `unusedFloat`, `unusedA` and `unusedB` are kept for callers that pass them.
    static SR3Dmesh lathe(std::string name, SR3Dmesh::ID_TYPES idType, CIwFVec3 position, unsigned int colour,
                          std::vector<CIwFVec2> profile, float startAngle, int segments, float rise, float turns,
                          bool reverse, float unusedFloat, CIwFVec2 unusedA, CIwFVec2 unusedB, unsigned int uvMode);
    // Rewrites the profile with corners doubled and appends one normal per resulting point.
    static void calcPathNormals(std::vector<CIwFVec2>& profile, std::vector<CIwFVec2>& normals, float unused,
                                bool wrap);
    // Appends start and the division points towards end, then end itself.
    static void lineDivs(std::vector<CIwFVec2>& profile, CIwFVec2 start, CIwFVec2 end, int divisions);

    static SR3Dmesh sphere(CIwFVec3 centre, float radius, unsigned int colour, float cut, int rings, int segments,
                           bool inside);
    static SR3Dmesh torus(CIwFVec3 centre, float ringRadius, float tubeRadius, unsigned int colour, int sides,
                          int segments);
    // Open at both ends, and wound the other way round from the other lathed solids (its normals
    // still point out).
    static SR3Dmesh spring(CIwFVec3 position, float coilRadius, float rise, int turns, float wireRadius,
                           unsigned int colour, int sides, int segments);
    static SR3Dmesh cone(CIwFVec3 base, float radius, float height, unsigned int colour, float startAngle,
                         int segments, int divisions);
    static SR3Dmesh tcone(CIwFVec3 base, float bottomRadius, float topRadius, float height, unsigned int colour,
                          int segments);
    static SR3Dmesh cylinder(CIwFVec3 base, float radius, float height, unsigned int colour, int segments);
    static SR3Dmesh tube(CIwFVec3 base, float innerRadius, float outerRadius, float height, unsigned int colour,
                         int segments);

    // Height fields of an image's red bytes (texels of 2, 3 or 4 bytes a pixel, rows `pitch` bytes
    // apart), for lithophanes and reliefs. The image is first reduced to at most 500 (flat) or 800
    // (tube) pixels a side. Thickness runs from `base` (brightest pixels, or darkest without
    // `invert`) to the greatest height; a uniform image gives a plate at the base height. An image
    // that reduces to fewer than 2 pixels on a side gives an empty mesh.
    //
    // A flat field over size.x x size.z with side walls and a bottom at position.y; size.y is the
    // greatest height. Unshared triangles, a closed solid.
    static SR3Dmesh imageMesh(SR3Dmesh::ID_TYPES idType, unsigned char* pixels, unsigned int width,
                              unsigned int height, unsigned short pitch, unsigned short bytesPerPixel,
                              CIwFVec3 position, CIwFVec3 size, unsigned int colour, float base, bool invert);
    // The field wrapped round the outside of a cylinder segment of inner radius `radius` and angle
    // `arc` (radians), `base` to `thickness` thick, with a flange reaching in to radius / 2 at the
    // bottom, rims and end caps. The height keeps the image's aspect on the inner surface.
    static SR3Dmesh imageMeshTube(SR3Dmesh::ID_TYPES idType, unsigned char* pixels, unsigned int width,
                                  unsigned int height, unsigned short pitch, unsigned short bytesPerPixel,
                                  CIwFVec3 position, float radius, float thickness, float arc, unsigned int colour,
                                  float base, bool invert);

private:
    // Indices 0 .. n - 1, draw count, box and primitive type of a panel-built mesh.
    static void finishTriangleList(SR3Dmesh& mesh);
};
