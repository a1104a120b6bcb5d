/*
 * Turns Bezier paths into plotter commands, as text or with binary coordinates. path2GPGL flattens
 * contours of two or more anchors into jobs, finds which boxes enclose others, sorts the outermost
 * jobs and feeds points through move and draw. draw passes its segment to clipDraw, which cuts it
 * at the clip box and issues gmove and gline. Those two append to output and share lastX, lastY
 * and binaryMode, so the order of calls decides the bytes produced. documentGPGL puts a settings
 * header before a finished body.
 */
#include "designformats/trazio/GPGL.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "core/strutil.h"
#include "geometry2d/BezierContour.h"
#include "geometry2d/BezierPath.h"
#include "graphics/r3a.h"

namespace {

// The binary draw bytes, each buffer ended by a zero byte so it can be appended as a C string.
unsigned char g_be1[3];
// The three buffers are shared by all writers, so two writers must not encode on different threads
// at once.
unsigned char g_be2[4];
unsigned char g_be5[6];

int32_t plotterUnits(float v)
{
    // Twenty units per input unit, cut toward zero: 1.03 gives 20, not 21.
    return static_cast<int32_t>(v * 20.0f);
}

// Low byte of the quotient moved out of the range of control and zero bytes.
unsigned char fold(uint32_t q)
{
    // Adding 32 to 224 or more would wrap to 0 to 31; adding 64 wraps to 32 to 63 instead. So 10
    // gives 42 and 230 gives 38, and no result is zero, which would cut the C string short.
    const uint32_t v = q & 0xFFu;
    return static_cast<unsigned char>(v < 224u ? v + 32u : v + 64u);
}

}  // namespace

// Lower y comes first and x breaks ties. Equal positions compare false both ways, which
// std::stable_sort requires.
bool sortByPosition(const GPGLsubCutJob& a, const GPGLsubCutJob& b)
{
    if (a.position.y < b.position.y) {
        return true;
    }
    if (a.position.y == b.position.y) {
        return a.position.x < b.position.x;
    }
    return false;
}

bool sortByParentCo(const GPGLcutJob& a, const GPGLcutJob& b)
{
    return static_cast<uint32_t>(a.childCount) < static_cast<uint32_t>(b.childCount);
}

// The check runs once for each writer and settles whether lines go out as steps or as absolute
// positions.
GPGL::GPGL()
    : relative(r3a::FileCheckExists("GPGLrelative"))
{
    g_be1[2] = 0;
    g_be2[3] = 0;
    g_be5[5] = 0;
}

void GPGL::gmove(float x, float y)
{
    // An open binary block has to end before the text command, or the M would be taken for
    // coordinate bytes.
    if (binaryMode != 0) {
        output += kEtx;
        binaryMode = 0;
    }
    const int32_t X = plotterUnits(x);
    const int32_t Y = plotterUnits(y);
    // Y goes before X: gmove(1, 2) writes M40,20.
    output += "M" + strutil::intToStr(Y) + "," + strutil::intToStr(X) + kEtx;
    if (!relative) {
        output += "D" + strutil::intToStr(Y) + "," + strutil::intToStr(X);
        return;
    }
    // Steps are later taken between these whole units, so rounding errors do not add up along a
    // line.
    lastX = X;
    lastY = Y;
    // In text form E0,0 opens the list that gline extends. In binary form gline opens the block
    // itself, once it knows which step size it needs.
    if (!binary) {
        output += "E0,0";
    }
}

void GPGL::switchBinary(int32_t mode)
{
    // Neighbouring steps of the same size class share one block and one BE prefix.
    if (binaryMode == mode) {
        return;
    }
    if (binaryMode != 0) {
        output += kEtx;
    }
    output += "BE" + strutil::intToStr(mode);
    binaryMode = mode;
}

void GPGL::gline(float x, float y)
{
    const int32_t X = plotterUnits(x);
    const int32_t Y = plotterUnits(y);
    if (!relative) {
        output += "," + strutil::intToStr(Y) + "," + strutil::intToStr(X);
        return;
    }
    const int32_t dx = X - lastX;
    const int32_t dy = Y - lastY;
    if (!binary) {
        output += "," + strutil::intToStr(dy) + "," + strutil::intToStr(dx);
    } else if (std::abs(dx) <= 111 && std::abs(dy) <= 111) {
        switchBinary(1);
        // Steps of -111 to 111 become bytes 33 to 255, so neither byte can be the terminating
        // zero.
        g_be1[0] = static_cast<unsigned char>((dy + 144) & 0xFF);
        g_be1[1] = static_cast<unsigned char>((dx + 144) & 0xFF);
        output += reinterpret_cast<const char*>(g_be1);
    } else if (std::abs(dx) <= 1675 && std::abs(dy) <= 1675) {
        switchBinary(2);
        // Equals (dx + 1676) * 3352 + (dy + 1676). The second part stays within 1 to 3351, so dx
        // and dy cannot mix: 100 and 200 give 5955028.
        const uint32_t r = static_cast<uint32_t>(dx * 3352 + dy + 5619628);
        g_be2[0] = static_cast<unsigned char>(r % 224u + 32u);
        g_be2[1] = fold(r / 224u);
        g_be2[2] = fold(r / 50176u);
        output += reinterpret_cast<const char*>(g_be2);
    } else {
        switchBinary(3);
        // This form encodes the absolute position, not the step. Unsigned arithmetic gives
        // negative coordinates a defined, wrapped result.
        const uint32_t r = static_cast<uint32_t>(X) * 750964u + static_cast<uint32_t>(Y) - 1494001406u;
        g_be5[0] = static_cast<unsigned char>(r % 224u + 32u);
        g_be5[1] = fold(r / 224u);
        g_be5[2] = fold(r / 50176u);
        g_be5[3] = fold(r / 11239424u);
        // The last byte is 33 exactly when r reaches 224 to the fourth power, 0x96100000.
        g_be5[4] = r > 0x960FFFFFu ? 33 : 32;
        output += reinterpret_cast<const char*>(g_be5);
    }
    lastX = X;
    lastY = Y;
}

void GPGL::move(CIwFVec2 p)
{
    // Nothing is written yet; clipDraw issues the real move when a segment is to be drawn.
    lastPoint = p;
    penUp = true;
}

void GPGL::draw(CIwFVec2 p, bool)
{
    clipDraw(lastPoint.x, lastPoint.y, p.x, p.y, clipBox);
    // The unclipped end is kept, so the next segment starts on the true path even when this one
    // was cut or dropped.
    lastPoint = p;
    penUp = false;
}

void GPGL::clipline(float& x, float& y, float x0, float y0, float x1, float y1, float edge, int& flags, int flag)
{
    x = edge;
    // x0 and x1 must differ. From (0, 0) to (10, 20) with edge 5 this gives y = 10.
    y = (edge - x0) / (x1 - x0) * (y1 - y0) + y0;
    flags |= flag;
}

namespace {

bool outsideTogether(float x0, float y0, float x1, float y1, const boundingBox& box)
{
    // Lying on an upper edge counts as outside, on a lower edge as inside. A false result does not
    // prove that the segment meets the box, since it may pass a corner diagonally.
    return (x0 < box.min.x && x1 < box.min.x) || (y0 < box.min.y && y1 < box.min.y)
        || (x0 >= box.max.x && x1 >= box.max.x) || (y0 >= box.max.y && y1 >= box.max.y);
}

// Clips the segment at the line where coordinate `a` (0 for x, 1 for y) equals `edge`, when
// the segment crosses it strictly. `outsideBelow` says which side is outside: the end lying
// there moves onto the line along the segment. Moving the start adds `flag` to `flags`.
void clipAt(float* p0, float* p1, int a, float edge, bool outsideBelow, int& flags, int flag)
{
    const bool crosses = (p0[a] < edge && p1[a] > edge) || (p0[a] > edge && p1[a] < edge);
    if (!crosses) {
        return;
    }
    const int b = 1 - a;
    const bool startOutside = outsideBelow ? p0[a] < edge : p0[a] > edge;
    // The strict crossing tested above rules out a zero divisor.
    const float t = (edge - p0[a]) / (p1[a] - p0[a]);
    const float other = p0[b] + t * (p1[b] - p0[b]);
    float* moved = startOutside ? p0 : p1;
    moved[a] = edge;
    moved[b] = other;
    if (startOutside) {
        flags |= flag;
    }
}

}  // namespace

void GPGL::clipDraw(float x0, float y0, float x1, float y1, boundingBox& box)
{
    if (outsideTogether(x0, y0, x1, y1, box)) {
        return;
    }
    float p0[2] = { x0, y0 };
    float p1[2] = { x1, y1 };
    int flags = 0;
    if (x0 != x1 || y0 != y1) {
        clipAt(p0, p1, 0, box.min.x, true, flags, 0x01);
        clipAt(p0, p1, 0, box.max.x, false, flags, 0x08);
        clipAt(p0, p1, 1, box.min.y, true, flags, 0x10);
        clipAt(p0, p1, 1, box.max.y, false, flags, 0x80);
    }
    // Clipping can expose a miss: with a box from 0 to 10, (-5, 8) to (5, 20) is cut at (0, 14),
    // and then both ends have y above 10.
    if (outsideTogether(p0[0], p0[1], p1[0], p1[1], box)) {
        return;
    }
    // A start moved by clipping is not where the pen stands, so re-entering the box needs a move
    // even while penUp is false.
    if (flags != 0 || penUp) {
        gmove(p0[0], p0[1]);
    }
    gline(p1[0], p1[1]);
}

// With 20, true, 5 and 1 as arguments the header is FX20,0 then FY0, !5,0 and FC18, each ended by
// kEtx, and the body follows unchanged. An fxValue of 18 would give FY1 even when FY0 is allowed.
std::string GPGL::documentGPGL(std::string body, bool fy0Allowed, unsigned fxValue, unsigned bangValue,
                               unsigned fcFlag)
{
    std::ostringstream header;
    header << "FX" << fxValue << ",0" << kEtx;
    header << (fxValue >= 19 && fy0Allowed ? "FY0" : "FY1") << kEtx;
    header << "!" << bangValue << ",0" << kEtx;
    header << (fcFlag != 0 ? "FC18" : "FC0") << kEtx;
    return header.str() + body;
}

namespace {

bool strictlyEncloses(const boundingBox& outer, const boundingBox& inner)
{
    // Boxes stand in for outlines, so a contour lying in another's notch counts as enclosed.
    // Shared edges do not count, so equal boxes never enclose each other.
    return outer.min.x < inner.min.x && outer.min.y < inner.min.y && outer.max.x > inner.max.x
        && outer.max.y > inner.max.y;
}

void recordParent(std::vector<GPGLcutJob>& jobs, uint32_t encloser, uint32_t enclosed)
{
    const float area = jobs[encloser].box.width() * jobs[encloser].box.height();
    GPGLcutJob& inner = jobs[enclosed];
    // Only a smaller encloser replaces the current parent; one of equal area changes nothing.
    if (area < inner.parentArea) {
        inner.parent = static_cast<int32_t>(encloser);
        inner.parentArea = area;
        jobs[encloser].children.push_back(enclosed);
        jobs[encloser].childCount++;
    }
}

}  // namespace

std::string GPGL::path2GPGL(BezierPath& path, CIwFVec2 offset, float scale, boundingBox box, bool binaryWanted)
{
    GPGL writer;
    // The clip test sees scaled and shifted points, so box must be given in output coordinates.
    // The binary choice matters only to relative writers: the absolute branches return before
    // looking at it.
    writer.clipBox = box;
    writer.binary = binaryWanted;

    std::vector<GPGLcutJob> jobs;
    for (const BezierContour& contour : path.contours) {
        const size_t n = contour.anchors.size();
        if (n < 2) {
            continue;
        }
        GPGLcutJob job;
        // A closed contour also joins its last anchor to the first: four anchors give 4 segments
        // when closed and 3 when open.
        const size_t segments = contour.closed ? n : n - 1;
        for (size_t s = 0; s < segments; ++s) {
            const size_t e = (s + 1) % n;
            // Handles are offsets from their anchors here, so each is added to its anchor to get a
            // control point.
            BezierContour::calcBezier(job, contour.anchors[s], contour.anchors[s] + contour.outHandles[s],
                                      contour.anchors[e] + contour.inHandles[e], contour.anchors[e]);
        }
        jobs.push_back(std::move(job));
    }

    for (uint32_t i = 0; i < jobs.size(); ++i) {
        for (uint32_t j = i + 1; j < jobs.size(); ++j) {
            if (strictlyEncloses(jobs[i].box, jobs[j].box)) {
                recordParent(jobs, i, j);
            } else if (strictlyEncloses(jobs[j].box, jobs[i].box)) {
                recordParent(jobs, j, i);
            }
        }
    }

    std::vector<GPGLsubCutJob> order;
    for (uint32_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i].parent < 0) {
            order.push_back({ i, jobs[i].box.min });
            if (jobs[i].childCount >= 2) {
                std::sort(jobs[i].children.begin(), jobs[i].children.end());
            }
        }
    }
    // Positions are box corners in path coordinates, before scale and offset; equal ones keep
    // their contour order.
    std::stable_sort(order.begin(), order.end(), sortByPosition);

    auto cut = [&](const GPGLcutJob& job) {
        if (job.points.empty()) {
            return;
        }
        // The factor 0.994 shrinks y but not the y offset: with scale 2 and offset (5, 5), (10,
        // 100) goes to (25, 203.8).
        auto place = [&](CIwFVec2 p) { return CIwFVec2 { p.x * scale + offset.x, p.y * scale * 0.994f + offset.y }; };
        writer.move(place(job.points[0]));
        for (size_t k = 1; k < job.points.size(); ++k) {
            writer.draw(place(job.points[k]), true);
        }
    };
    for (const GPGLsubCutJob& top : order) {
        const GPGLcutJob& job = jobs[top.index];
        if (job.childCount != 0) {
            // Listed children are cut before the outline around them, while the piece is still
            // attached to the sheet.
            for (uint32_t child : job.children) {
                cut(jobs[child]);
            }
        }
        cut(job);
    }
    return writer.output;
}
