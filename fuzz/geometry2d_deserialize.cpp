// libFuzzer target for the binary records of the 2D geometry (Bezier paths 1001, contours 1002,
// boxes 1003): a read either fails cleanly or yields a consistent object that survives a round trip
// and goes down the extrusion road (flattening, tessellation, walls) without harm.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "geometry2d/BezierPath.h"
#include "geometry2d/extrude.h"

namespace {

// Reads the same input twice, each time from its first byte: as a whole path, then as a lone
// contour, with check() aborting on the first broken rule. A path that reads is flattened,
// extruded, written out by bytesOf() and read back; a lone contour that reads goes through
// checkContour() alone.
void check(bool ok)
{
    if (!ok)
        std::abort();
}

template <typename T>
std::string bytesOf(T& obj)
{
    std::ostringstream os;
    BinaryOutputStream out(os);
    obj.serialize(out);
    return os.str();
}

void checkContour(const BezierContour& c)
{
    // The three lists run in parallel, one in handle and one out handle per anchor.
    check(c.anchors.size() == c.inHandles.size() && c.anchors.size() == c.outHandles.size());
    LinearContour flat = c.asLinearContour();
    // At most 15 flat points per anchor: 4 anchors may give up to 60, and an empty contour must
    // give none.
    check(flat.points.size() <= c.anchors.size() * 15);
}

void extrudeAll(BezierPath& path)
{
    LinearPath flat;
    extrude::tessBezierPath(path, flat, 0.2f);
    std::vector<CIwFVec3> positions, normals;
    extrude::tessLinearPath(flat, &positions, &normals, { 0, 0, 0 }, { 0, 2, 0 }, false, true);
    extrude::tessLinearPath(flat, &positions, &normals, { 0, 0, 0 }, { 0, 2, 0 }, true, false);
    // Tested once, after both calls have been given the same two vectors: one normal per position,
    // and positions in whole threes.
    check(positions.size() == normals.size() && positions.size() % 3 == 0);
    extrude::getPathUnion(flat, false, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    {
        std::istringstream is(input);
        BinaryInputStream in(is);
        BezierPath path;
        if (path.deserialize(in)) {
            check(path.anchorCount <= BezierPath::kMaxAnchors);
            check(path.anchorCount == path.countPoints());
            for (BezierContour& c : path.contours) {
                checkContour(c);
                c.calcBBox();
            }
            LinearPath flat;
            path.asLinearPath(flat);
            extrudeAll(path);
            // Written after extrudeAll(), which takes the path by non-const reference, so the copy
            // is held against the path as it stands now, by contour count alone.
            const std::string again = bytesOf(path);
            std::istringstream is2(again);
            BinaryInputStream in2(is2);
            BezierPath copy;
            check(copy.deserialize(in2));
            check(copy.contours.size() == path.contours.size());
        } else {
            // A failed read must leave nothing half filled behind, the anchor count included.
            check(path.contours.empty() && path.anchorCount == 0);
        }
    }
    {
        std::istringstream is(input);
        BinaryInputStream in(is);
        BezierContour c;
        if (c.deserialize(in))
            checkContour(c);
        else
            check(c.anchors.empty() && c.inHandles.empty() && c.outHandles.empty());
    }
    return 0;
}
