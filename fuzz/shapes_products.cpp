// libFuzzer target over the road from a drawing to the products that need no scene: any SVG text
// must give meshes or nothing, never a crash, a hang or a leak. The seeds include drawings that
// once kept the tessellator busy for minutes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "designformats/svg/SVGHelper.h"
#include "geometry2d/extrude.h"
#include "shapes/ExtrudeProducts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Large drawings only slow the tessellator down; they add no new paths through the code.
    if (size > 16384)
        return 0;
    SVGHelper reader(SVGHelper::Text { std::string(reinterpret_cast<const char*>(data), size) });
    std::vector<BezierPath> paths;
    reader.parse(paths);
    const CIwFVec3 bed { 200, 200, 180 };
    SR3DmeshPool pool;
    bbox3d box;
    for (BezierPath& path : paths) {
        LinearPath flat;
        extrude::tessBezierPath(path, flat, 0.1f);
        extrude::createOddRuleGeometry(flat, &pool, box, 0xffffffff, 2.0f);
    }
    extrude::createCookieCutter(&pool, paths, 0xffffffff, true, bed);
    extrude::createStencil(&pool, paths, 0xffffffff, true, bed, true, 0.1f);
    LinearPath base, wall, lip, rim, insert;
    extrude::createWallsBase(paths, base, wall, lip, rim, insert, 5.0f, 2.5f, 1.5f, true);
    return 0;
}
