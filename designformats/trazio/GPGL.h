#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/CIwFVec2.h"
#include "geometry2d/LinearContour.h"
#include "geometry2d/boundingBox.h"

class BezierPath;

// One contour to cut: its flattened polyline and where it sits in the nesting of the path.
class GPGLcutJob : public LinearContour {
public:
    int32_t parent = -1;
    float parentArea = 1e20f;
    std::vector<uint32_t> children;
    int32_t childCount = 0;
};

// One top-level job in the cut order, placed at its box minimum.
struct GPGLsubCutJob {
    uint32_t index = 0;
    CIwFVec2 position;
};

// Cut order of top-level jobs: by y ascending, then x ascending.
bool sortByPosition(const GPGLsubCutJob& a, const GPGLsubCutJob& b);
// Fewer children first.
bool sortByParentCo(const GPGLcutJob& a, const GPGLcutJob& b);

// Writes cutting-plotter command text: absolute moves ("M"), absolute ("D") or relative ("E")
// draws, or the compact binary draws "BE1".."BE3". Coordinates are design units times 20,
// truncated, written y first. The binary buffers are process-wide: one writer at a time.
class GPGL {
public:
    static constexpr char kEtx = '\x03';

    std::string output;
    // Relative draws when a file "GPGLrelative" exists in the working folder.
    bool relative = false;
    float transform[6] = { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
    int32_t binaryMode = 0;
    bool binary = false;
    bool penUp = true;
    CIwFVec2 lastPoint;
    int32_t lastX = 0;
    int32_t lastY = 0;
    boundingBox clipBox;

    GPGL();

    void gmove(float x, float y);
    void gline(float x, float y);
    void out(float x, float y) { gline(x, y); }
    void move(CIwFVec2 p);
    void draw(CIwFVec2 p, bool);
    void clipDraw(float x0, float y0, float x1, float y1, boundingBox& box);
    void clipline(float& x, float& y, float x0, float y0, float x1, float y1, float edge, int& flags, int flag);

    // The job header ("FX", "FY0"/"FY1", "!", "FC0"/"FC18") followed by the body.
    std::string documentGPGL(std::string body, bool fy0Allowed, unsigned fxValue, unsigned bangValue,
                             unsigned fcFlag);
    // The commands cutting every contour of the path, inner contours before their outer one,
    // clipped to `box`. Works on a writer of its own.
    std::string path2GPGL(BezierPath& path, CIwFVec2 offset, float scale, boundingBox box, bool binary);

private:
    void switchBinary(int32_t mode);
};
