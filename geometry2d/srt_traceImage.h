#pragma once

#include <cstdint>
#include <vector>

#include "core/CIwFVec2.h"
#include "geometry2d/BezierContour.h"
#include "geometry2d/BezierPath.h"
#include "geometry2d/LinearContour.h"

// Traces a black-and-white 32-bit bitmap into Bezier contours: the bitmap is enlarged threefold
// into a one-byte mask, start points are marked on the horizontal set/clear boundaries, and each
// boundary is walked by a wall-following crawl that consumes the pixels it steps on. One tracer
// is used by one thread at a time (it holds the crawl's step counter).
class srt_traceImage {
public:
    // Mask values.
    static constexpr uint8_t kClear = 0;
    static constexpr uint8_t kSet = 255;
    static constexpr uint8_t kStart = 15;
    static constexpr uint8_t kConsumed = 224;
    static constexpr uint8_t kStop = 240;
    // Contours whose box area (source pixels) is not above this are dropped.
    static constexpr float kMinArea = 100.0f;

    // Direction d steps by (r[d], r[(d + 1) % 4]): +x, -y, -x, +y. With rows running down,
    // d + 1 is a quarter turn left.
    static const int r[4];

    srt_traceImage() = default;

    // `work`, when given, must hold 9 x w x h bytes and is left with the crawl marks; otherwise
    // a mask is allocated for the trace.
    BezierPath traceImage(const uint32_t* bitmap, int w, int h, uint8_t* work);

    void initStartPoints(uint8_t* mask, int, int, int maskWidth, int maskHeight);
    bool findNextPoint(const uint8_t* mask, int& x, int& y, int maskWidth, int maskHeight);
    // Walks one boundary from a start point; appends at most one contour to each list.
    void crawlImage(uint8_t* mask, BezierPath& path, std::vector<LinearContour>& contours, int x0, int y0,
                    int maskWidth, int maskHeight);
    // One step towards direction (r[i], r[j]); true when taken or when the stop value was met.
    bool crawlPixel(uint8_t* mask, int& x, int& y, int maskWidth, int maskHeight, int i, int j, int& heading,
                    int turn, bool& stopped, LinearContour& contour);

    // Thinning: by minimum squared spacing, and by recursive farthest-point subdivision.
    std::vector<CIwFVec2> decimate(LinearContour& contour, int minSquared);
    std::vector<CIwFVec2> dpdecimate(LinearContour& contour);
    void dpdecimate_sub(LinearContour& contour, std::vector<bool>& keep, int first, int last, int minSpan,
                        float tolerance);

    // A closed Bezier contour through every s-th point (s from the point count) with smooth handles.
    BezierContour linearToBezier(LinearContour& contour);
    static void calcCurve(CIwFVec2 prev, CIwFVec2 cur, CIwFVec2 next, CIwFVec2& inHandle, CIwFVec2& outHandle);
    static float linePoint(CIwFVec2 a, CIwFVec2 b, float x, float y);
    static float distanceTo(CIwFVec2 a, CIwFVec2 b);

private:
    // Moves onto (x, y): marks it consumed and records every third step.
    void stepOnto(uint8_t* mask, int x, int y, int maskWidth, LinearContour& contour);

    int m_steps = 0;
};
