// The GL drawing of the 2D box, kept apart from the geometry so that the geometry itself needs
// no display.
#include "geometry2d/boundingBox.h"

#include "graphics/SR3D.h"
#include "graphics/gl.h"

void boundingBox::render(CIwFVec2 offset, float scale)
{
    // Static like every immediate drawing buffer: GL keeps the array pointer after the draw.
    static float frame[10];
    const CIwFVec2 corners[5] = { min, { max.x, min.y }, max, { min.x, max.y }, min };
    for (int i = 0; i < 5; ++i) {
        frame[2 * i] = corners[i].x * scale + offset.x;
        frame[2 * i + 1] = corners[i].y * scale + offset.y;
    }
    SR3D::SetVertStreamScreenSpace(frame, 5);
    SR3D::DrawPrims(GL_LINE_STRIP, SGVars::lindexes, 5);
    SR3D::Flush();
}
