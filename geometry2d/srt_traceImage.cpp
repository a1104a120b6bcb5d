/*
 * Turns byte 0 of a bitmap into closed Bezier contours. traceImage enlarges the bitmap threefold
 * into a byte mask, marks the ends of set runs as starting pixels, and follows a boundary from
 * each start that is still marked when the scan reaches it. The crawl consumes mask pixels as it
 * goes, which keeps them from starting another contour, and records points in bitmap coordinates;
 * linearToBezier then thins them and adds handles. The step counter m_steps is member state reset
 * by each crawl, so one object must not run two traces at once. The decimate functions are
 * separate point reducers that traceImage does not call.
 */
#include "geometry2d/srt_traceImage.h"

#include <algorithm>
#include <cmath>

#include "geometry2d/srt_image.h"

// Heading d moves by (r[d], r[(d + 1) % 4]): 0 is right, 1 up, 2 left and 3 down, with y growing
// downwards. Adding 1 turns left and adding 3 turns right.
const int srt_traceImage::r[4] = { 1, 0, -1, 0 };

namespace {

uint8_t maskAt(const uint8_t* mask, int x, int y, int w, int h)
{
    // Outside the image counts as 0, which is not passable, so a crawl stays inside without bounds
    // checks of its own.
    if (x < 0 || y < 0 || x >= w || y >= h)
        return 0;
    return mask[size_t(y) * w + x];
}

bool passable(uint8_t v) { return (v & 0x0F) != 0; }

// Only 240 meets both conditions.
bool isStop(uint8_t v) { return (v & 0x0F) == 0 && v > 239; }

float boxArea(const boundingBox& b) { return (b.max.x - b.min.x) * (b.max.y - b.min.y); }

// Handles parallel to the chord prev -> next, each half the chord times its side's share of the
// two neighbouring distances. Coinciding points give zero handles rather than NaN ones.
void smoothHandles(CIwFVec2 prev, CIwFVec2 cur, CIwFVec2 next, CIwFVec2& in, CIwFVec2& out)
{
    const float d1 = srt_traceImage::distanceTo(prev, cur);
    const float d2 = srt_traceImage::distanceTo(cur, next);
    const CIwFVec2 chord = next - prev;
    // Written as a negated comparison so that NaN distances take this branch too. Otherwise, with
    // distances 30 and 10 on a straight line, the handles are 15 back and 5 forward.
    if (!(d1 + d2 > 0.0f)) {
        in = out = CIwFVec2(0, 0);
        return;
    }
    in = chord * (-0.5f * d1 / (d1 + d2));
    out = chord * (0.5f * d2 / (d1 + d2));
}

}  // namespace

BezierPath srt_traceImage::traceImage(const uint32_t* bitmap, int w, int h, uint8_t* work)
{
    BezierPath result;
    if (w <= 0 || h <= 0)
        return result;
    const int W = 3 * w, H = 3 * h;
    std::vector<uint8_t> own;
    uint8_t* mask = work;
    // A buffer passed in must hold 9 x w x h bytes; its contents are overwritten.
    if (!mask) {
        own.assign(size_t(W) * H, 0);
        mask = own.data();
    }
    srt_image::resizeImage3x3(bitmap, w, h, mask);
    initStartPoints(mask, 0, 0, W, H);

    std::vector<LinearContour> contours;
    int x = 0, y = 0;
    // x and y carry the scan position from one search to the next. The loop advances because
    // crawlImage consumes its starting pixel however the crawl ends.
    while (findNextPoint(mask, x, y, W, H))
        crawlImage(mask, result, contours, x, y, W, H);
    return result;
}

void srt_traceImage::initStartPoints(uint8_t* mask, int, int, int W, int H)
{
    if (W <= 0 || H <= 0)
        return;
    for (int y = 0; y < H; ++y) {
        uint8_t* row = mask + size_t(y) * W;
        uint8_t prev = 16;  // neither clear nor set
        for (int x = 0; x < W; ++x) {
            // cur is read before the pixel is marked, so a marked pixel still counts as set for
            // its right neighbour. Clear, set, set, set, clear marks the first and last set
            // pixels. A run touching the image side gets no mark there.
            const uint8_t cur = row[x];
            if (prev == kClear && cur == kSet)
                row[x] = kStart;
            else if (prev == kSet && cur == kClear)
                row[x - 1] = kStart;
            prev = cur;
        }
    }
}

bool srt_traceImage::findNextPoint(const uint8_t* mask, int& x, int& y, int W, int H)
{
    if (y >= H)
        return false;
    for (; y < H; ++y, x = 0) {
        for (; x < W; ++x) {
            if (mask[size_t(y) * W + x] == kStart)
                return true;
        }
    }
    // Parks the position past the end, so a further call also returns false.
    x = 0;
    y = H;
    return false;
}

void srt_traceImage::stepOnto(uint8_t* mask, int x, int y, int W, LinearContour& contour)
{
    mask[size_t(y) * W + x] = kConsumed;
    // Three mask steps cover one bitmap pixel, so every third step, beginning with the first, is
    // recorded and scaled back by 3.
    if (m_steps % 3 == 0)
        contour.addPoint(CIwFVec2(float(x) / 3.0f, float(y) / 3.0f));
    ++m_steps;
}

void srt_traceImage::crawlImage(uint8_t* mask, BezierPath& path, std::vector<LinearContour>& contours, int x0,
                                int y0, int W, int H)
{
    m_steps = 0;
    LinearContour contour;
    int x = x0, y = y0;
    // With clear space to the right the crawl sets off to the left, otherwise to the right.
    int f = maskAt(mask, x0 + 1, y0, W, H) == kClear ? 2 : 0;

    for (;;) {
        int moveTo = -1;
        // Left, then ahead: passable pixels are taken, the stop value abandons the crawl.
        for (int d : { (f + 1) % 4, f }) {
            const uint8_t v = maskAt(mask, x + r[d], y + r[(d + 1) % 4], W, H);
            if (isStop(v)) {
                moveTo = -2;
                break;
            }
            if (passable(v)) {
                moveTo = d;
                break;
            }
        }
        if (moveTo == -1) {
            // Right, or a dead end.
            f = (f + 3) % 4;
            if (passable(maskAt(mask, x + r[f], y + r[(f + 1) % 4], W, H)))
                moveTo = f;
        }
        if (moveTo < 0) {
            // An abandoned crawl may not have stepped on its start, which would then be found
            // again without end.
            mask[size_t(y0) * W + x0] = kConsumed;
            break;
        }
        f = moveTo;
        x += r[f];
        y += r[(f + 1) % 4];
        stepOnto(mask, x, y, W, contour);
        if (x == x0 && y == y0)
            break;
    }

    // The area is in bitmap pixels. An unfinished crawl reaches this test as well and is kept if
    // its box is large enough.
    if (!(boxArea(contour.box) > kMinArea))
        return;
    BezierContour bezier = linearToBezier(contour);
    contours.push_back(contour);
    path.append(bezier);
}

bool srt_traceImage::crawlPixel(uint8_t* mask, int& x, int& y, int W, int H, int i, int j, int& heading, int turn,
                                bool& stopped, LinearContour& contour)
{
    // Once a stop value has been met, later calls with the same flag do nothing. The call that
    // meets it returns true without moving.
    if (stopped)
        return false;
    const int cx = x + r[i], cy = y + r[j];
    const uint8_t v = maskAt(mask, cx, cy, W, H);
    if (!passable(v)) {
        if (v <= 239)
            return false;
        stopped = true;
        return true;
    }
    x = cx;
    y = cy;
    stepOnto(mask, x, y, W, contour);
    heading = (heading + turn) % 4;
    return true;
}

BezierContour srt_traceImage::linearToBezier(LinearContour& contour)
{
    const int n = int(contour.points.size());
    int s = 1, bound = n - 1;
    // Picks a stride s that grows with the point count, and bound equals n - s. For n = 30, k = 12
    // is the first to reach 102, so s = 5 and points 0, 5, 10, 15 and 20 are used. From 96 points
    // on s is 16; below 12 it is 1.
    for (int k = 1; k <= 15; ++k) {
        if (n + 6 * k >= 102) {
            s = 17 - k;
            bound = n - 17 + k;
            break;
        }
    }
    BezierContour c;
    c.box = contour.box;
    const std::vector<CIwFVec2>& p = contour.points;
    for (int j = 0; j < bound; j += s) {
        // Adding n before the remainder keeps the index from going negative and wraps the
        // neighbours around the loop.
        const CIwFVec2 prev = p[size_t((n - s + j) % n)];
        const CIwFVec2 cur = p[size_t(j)];
        const CIwFVec2 next = p[size_t((j + s) % n)];
        CIwFVec2 in, out;
        smoothHandles(prev, cur, next, in, out);
        c.addPoint(cur, in, out);
    }
    // A traced boundary is a loop: closed, so its last segment is flattened and filled too.
    c.closed = 1;
    return c;
}

void srt_traceImage::calcCurve(CIwFVec2 prev, CIwFVec2 cur, CIwFVec2 next, CIwFVec2& inHandle, CIwFVec2& outHandle)
{
    smoothHandles(prev, cur, next, inHandle, outHandle);
}

float srt_traceImage::linePoint(CIwFVec2 a, CIwFVec2 b, float x, float y)
{
    // Signed distance from the line through a and b: for a = (0, 0), b = (10, 0) the point (3, 4)
    // gives 4. a and b must differ, as their distance is the divisor.
    return ((x - a.x) * (a.y - b.y) + (y - a.y) * (b.x - a.x)) / distanceTo(a, b);
}

float srt_traceImage::distanceTo(CIwFVec2 a, CIwFVec2 b)
{
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
}

std::vector<CIwFVec2> srt_traceImage::decimate(LinearContour& contour, int minSquared)
{
    const std::vector<CIwFVec2>& p = contour.points;
    // Small or short contours are returned whole, as is one that would shrink below 16 points.
    // minSquared is a squared distance, so 9 means more than 3 apart.
    if (!(boxArea(contour.box) > 500.0f) || p.size() < 11)
        return p;
    std::vector<CIwFVec2> out;
    CIwFVec2 last = p[0];
    for (const CIwFVec2& q : p) {
        const CIwFVec2 d = q - last;
        if (d.x * d.x + d.y * d.y > float(minSquared)) {
            out.push_back(last);
            last = q;
        }
    }
    return out.size() < 16 ? p : out;
}

std::vector<CIwFVec2> srt_traceImage::dpdecimate(LinearContour& contour)
{
    const std::vector<CIwFVec2>& p = contour.points;
    const int n = int(p.size());
    if (n / 2 <= 7)
        return p;
    const CIwFVec2 diagonal = contour.box.max - contour.box.min;
    // The tolerance is a fortieth of the box diagonal but at least 15: a diagonal of 800 gives 20.
    const float tol = std::max(15.0f, std::sqrt(diagonal.x * diagonal.x + diagonal.y * diagonal.y) / 40.0f);
    std::vector<bool> keep(size_t(n), false);
    // The contour is split in half because the ends of a loop lie close together and make a poor
    // chord.
    dpdecimate_sub(contour, keep, 0, n / 2, 7, tol);
    dpdecimate_sub(contour, keep, n / 2, n - 1, 7, tol);

    std::vector<CIwFVec2> out { p[0] };
    int last = 0;
    for (int i = 0; i < n; ++i) {
        // The first point is already in out; its distance of 0 here keeps it from being added
        // twice.
        if (keep[size_t(i)] && distanceTo(p[size_t(i)], p[size_t(last)]) > 5.0f) {
            out.push_back(p[size_t(i)]);
            last = i;
        }
    }
    if (last != n - 1)
        out.push_back(p[size_t(n - 1)]);
    return out;
}

void srt_traceImage::dpdecimate_sub(LinearContour& contour, std::vector<bool>& keep, int a, int b, int minSpan,
                                    float tol)
{
    const std::vector<CIwFVec2>& p = contour.points;
    for (;;) {
        keep[size_t(a)] = true;
        keep[size_t(b)] = true;
        if (a + 1 >= b)
            return;
        const CIwFVec2 pa = p[size_t(a)], pb = p[size_t(b)];
        const float chord = distanceTo(pa, pb);
        int h = -1;
        float best = 0.0f;
        for (int i = a + 1; i < b; ++i) {
            const CIwFVec2 pi = p[size_t(i)];
            // A chord of no length measures from its start point instead.
            const float d = chord > 0.0f
                ? std::fabs((pi.x - pa.x) * (pa.y - pb.y) + (pi.y - pa.y) * (pb.x - pa.x)) / chord
                : distanceTo(pa, pi);
            if (d > best) {
                best = d;
                h = i;
            }
        }
        if (h < 0)
            return;
        keep[size_t(h)] = true;
        // A part is split further only if it spans minSpan points and the split point is more than
        // tol from that part's end. The size of best is not tested against tol.
        if (h - a >= minSpan && distanceTo(p[size_t(h)], pa) > tol)
            dpdecimate_sub(contour, keep, a, h, minSpan, tol);
        if (b - h < minSpan)
            return;
        if (!(distanceTo(p[size_t(h)], pb) > tol))
            return;
        // The right part continues in this loop instead of by recursion, which saves stack depth.
        a = h;
    }
}
