#pragma once

#include <vector>

#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"
#include "core/bbox3d.h"

class SRscene;

// The red stippled preview of a cutting plane. While the knife or stretch line is drawn it is a quad
// through the line, spanning the box of the models to be cut; while a stretch runs it is the polygon
// where the plane meets that box. One per scene, owned by the scene; main thread only.
class SplitPlaneDisplayObject {
public:
    // The quad: c0 and c1 on the near level, c2 and c3 on the far level.
    CIwFVec3 corners[4];
    CIwFVec3 normal;
    // The box of the models being cut; the 3D view sets it when a cut line starts.
    bbox3d modelBox;
    bool hidden = true;
    // Draws the outline and fan below instead of the quad.
    bool polygonMode = false;
    std::vector<CIwFVec3> outline;
    std::vector<CIwFVec3> fan;

    // The quad for the screen line a-b (window pixels): snap rounds the line's direction to 15
    // degrees, fit extends it across the model box.
    void update(SRscene* scene, CIwFVec2 a, CIwFVec2 b, bool snap, bool fit);
    // The polygon where the plane through `point` meets the model box grown by 10.
    void update(SRscene* scene, CIwFVec3 planeNormal, CIwFVec3 point);
    // The world axis the scene's view looks most along (0 x, 1 y, 2 z; a tie goes to y): the quad
    // of a drawn line stands along it.
    static int mainViewAxis(const SRscene& scene);
    // Draws the preview under the current model matrix; nothing while hidden.
    void render() const;
    void hide() { hidden = true; }
};
