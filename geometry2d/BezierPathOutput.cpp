// A path as the ASCII STL text of a cookie cutter: two stacked walls along every contour.
#include <SDL.h>

#include "core/SafeFileWriter.h"
#include "geometry2d/BezierPath.h"

void BezierPath::asCookieCutter(std::string& out, float lowerHalfWidth, float upperHalfWidth, float lowerHeight,
                                float totalHeight)
{
    out = "solid cutterPaths\n";
    for (BezierContour& c : contours) {
        c.outputTriPath(out, CIwFVec3(0, 0, 0), CIwFVec3(lowerHalfWidth, lowerHeight, 0));
        c.outputTriPath(out, CIwFVec3(0, lowerHeight, 0), CIwFVec3(upperHalfWidth, totalHeight - lowerHeight, 0));
    }
    out += "endsolid cutterPaths\n";
}

bool BezierPath::asCookieCutterFile(std::string path, float lowerHalfWidth, float upperHalfWidth, float lowerHeight,
                                    float totalHeight)
{
    std::string text;
    asCookieCutter(text, lowerHalfWidth, upperHalfWidth, lowerHeight, totalHeight);
    // Through a temporary file renamed into place: a failed write never leaves a truncated cutter.
    SafeFileWriter file(path);
    if (file.write(text.data(), text.size()) && file.commit())
        return true;
    SDL_Log("Cannot write the cookie cutter '%s' (error %d)", path.c_str(), file.error());
    return false;
}
