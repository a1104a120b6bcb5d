// Boolean operations on the contours of one path: contours are cut into Bezier pieces wherever
// they cross, each piece is classified by whether its midpoint lies inside the other contours,
// and the pieces an operation keeps are linked end to end into the contours of a new path.
#include <algorithm>

#include "geometry2d/BezierPath.h"

namespace {

// Marks an eraser piece kept as the new edge of a contour it cut.
constexpr uint32_t kEraserEdge = 1000000000u;

// The curve point at t = 0.5, where the cubic Bernstein weights are 1/8, 3/8, 3/8 and 1/8: x
// values 0, 0, 8, 8 give 3 + 1 = 4.
CIwFVec2 midpoint(const BezierSegment& s)
{
    return s.p0 * 0.125f + s.p1 * 0.375f + s.p2 * 0.375f + s.p3 * 0.125f;
}

LinearContour outlineOf(const BezierContour& c)
{
    LinearContour outline;
    c.LinearContourFast(outline);
    return outline;
}

// The crossing parameters on segs[f] of the segments allowed to cut it.
template <typename Cuts>
std::vector<double> crossings(const std::vector<BezierSegment>& segs, size_t f, Cuts cuts)
{
    // BezierSplit appends parameters measured on its argument, so segs[f] is the argument and
    // segs[j] the caller.
    std::vector<double> ts;
    for (size_t j = 0; j < segs.size(); ++j)
        if (j != f && cuts(segs[j]))
            segs[j].BezierSplit(segs[f], ts);
    return ts;
}

// A contour through the pieces of a chain: each piece's start is an anchor, its handles taken from
// the piece and from the piece before it (cyclically).
BezierContour contourThrough(const std::vector<BezierSegment>& chain)
{
    // Segments hold absolute control points, contours hold handles as offsets from their anchor: a
    // piece from (10, 0) with p1 at (13, 0) gives the out handle (3, 0).
    BezierContour c;
    for (size_t k = 0; k < chain.size(); ++k) {
        const BezierSegment& piece = chain[k];
        const BezierSegment& prev = chain[k == 0 ? chain.size() - 1 : k - 1];
        c.anchors.push_back(piece.p0);
        c.outHandles.push_back(piece.p1 - piece.p0);
        c.inHandles.push_back(prev.p2 - piece.p0);
    }
    return c;
}

template <typename Pred>
void removeIf(std::vector<BezierSegment>& segs, Pred pred)
{
    segs.erase(std::remove_if(segs.begin(), segs.end(), pred), segs.end());
}

}  // namespace

// Mode 0 cuts the contours and keeps every piece, mode 1 drops the pieces inside another contour,
// and mode 2 uses the last contour as an eraser. A higher mode, or a path without contours, gives
// an empty path.
BezierPath BezierPath::combinePaths(unsigned char mode)
{
    if (mode > 2 || contours.empty())
        return BezierPath();
    std::vector<BezierSegment> segs;
    for (size_t i = 0; i < contours.size(); ++i)
        contours[i].convertToBezierSegments(segs, unsigned(i));
    const uint32_t eraserIndex = uint32_t(contours.size() - 1);

    std::vector<BezierSegment> pieces;
    for (size_t f = 0; f < segs.size(); ++f) {
        // When erasing, only the eraser cuts the other contours, and everything cuts the eraser.
        const bool fIsEraser = segs[f].contourIndex == eraserIndex;
        std::vector<double> ts = crossings(segs, f, [&](const BezierSegment& j) {
            return mode != 2 || fIsEraser || j.contourIndex == eraserIndex;
        });
        segs[f].cutAt(ts, pieces);
    }

    if (mode == 0)
        return combineSegments(pieces);
    if (mode == 1)
        weld(pieces);
    else
        eraser(pieces, eraserIndex, true);
    return connectSegments(pieces);
}

// Lists for each piece the other contours that contain its midpoint. One point can stand for the
// whole piece wherever the contour in question has already cut it. The piece's own contour is left
// out, since the piece lies on its outline.
void BezierPath::findInsideSegs(std::vector<BezierSegment>& segs)
{
    std::vector<LinearContour> outlines;
    outlines.reserve(contours.size());
    for (const BezierContour& c : contours)
        outlines.push_back(outlineOf(c));
    for (BezierSegment& s : segs) {
        s.insideContours.clear();
        const CIwFVec2 m = midpoint(s);
        for (size_t i = 0; i < outlines.size(); ++i)
            if (i != s.contourIndex && outlines[i].pointInside(m))
                s.insideContours.push_back(uint32_t(i));
    }
}

// Of two overlapping circles only the outer arcs remain, and a contour wholly inside another
// disappears.
void BezierPath::weld(std::vector<BezierSegment>& segs)
{
    findInsideSegs(segs);
    removeIf(segs, [](const BezierSegment& s) { return !s.insideContours.empty(); });
}

void BezierPath::eraser(std::vector<BezierSegment>& segs, unsigned int eraserIndex, bool keepEdges)
{
    findInsideSegs(segs);
    if (keepEdges) {
        // The eraser's pieces inside a contour become that contour's new edge.
        const size_t present = segs.size();
        // present stops the loop before the copies it appends. A copy takes the index of the
        // contour around it, so the removal below lets it through; an eraser piece inside two
        // contours yields two copies.
        for (size_t k = 0; k < present; ++k) {
            if (segs[k].contourIndex != eraserIndex)
                continue;
            for (size_t c = 0; c < segs[k].insideContours.size(); ++c) {
                BezierSegment copy = segs[k];
                copy.contourIndex = segs[k].insideContours[c];
                segs.push_back(copy);
            }
        }
    }
    removeIf(segs, [eraserIndex](const BezierSegment& s) {
        return s.contourIndex == eraserIndex
            || std::find(s.insideContours.begin(), s.insideContours.end(), eraserIndex) != s.insideContours.end();
    });
}

// Makes one contour from each run of equal contourIndex, so the pieces must come grouped by
// contour: indices 0, 0, 0, 1, 1 give a contour of three anchors and one of two.
BezierPath BezierPath::combineSegments(std::vector<BezierSegment>& pieces)
{
    BezierPath result;
    for (size_t start = 0; start < pieces.size();) {
        size_t end = start + 1;
        while (end < pieces.size() && pieces[end].contourIndex == pieces[start].contourIndex)
            ++end;
        const std::vector<BezierSegment> run(pieces.begin() + long(start), pieces.begin() + long(end));
        BezierContour c = contourThrough(run);
        c.closed = run.back().p3 == run.front().p0 ? 1 : 0;
        result.append(c);
        start = end;
    }
    return result;
}

// Follows a chain from piece to piece until no free piece meets its end, then starts another at
// the first unused piece. Each turn of the loop marks one piece used, so it ends after n turns.
BezierPath BezierPath::connectSegments(std::vector<BezierSegment>& pieces)
{
    BezierPath result;
    const size_t n = pieces.size();
    if (n == 0)
        return result;
    for (BezierSegment& p : pieces)
        p.used = 0;

    std::vector<std::vector<BezierSegment>> chains;
    std::vector<BezierSegment> chain { pieces[0] };
    size_t c = 0;
    for (;;) {
        pieces[c].used = 1;
        const CIwFVec2 end = pieces[c].p3;
        // A free piece starting where the chain ends; failing that, one ending there, reversed.
        size_t found = n;
        // The search starts just after the current piece and wraps round, so the piece that
        // followed it in the list is preferred when several start at this point.
        for (size_t step = 1; step < n && found == n; ++step) {
            const size_t k = (c + step) % n;
            if (!pieces[k].used && BezierContour::joins(pieces[k].p0, end))
                found = k;
        }
        for (size_t step = 1; step < n && found == n; ++step) {
            const size_t k = (c + step) % n;
            if (!pieces[k].used && BezierContour::joins(pieces[k].p3, end)) {
                // reverse() resets used to 0; the next turn of the loop marks the piece. It has to
                // come before the copy into chain, which needs the new direction.
                pieces[k].reverse();
                found = k;
            }
        }
        if (found != n) {
            chain.push_back(pieces[found]);
            c = found;
            continue;
        }
        chains.push_back(std::move(chain));
        chain.clear();
        size_t next = 0;
        while (next < n && pieces[next].used)
            ++next;
        if (next == n)
            break;
        c = next;
        chain.push_back(pieces[c]);
    }

    for (const std::vector<BezierSegment>& ch : chains) {
        BezierContour contour = contourThrough(ch);
        const BezierSegment& last = ch.back();
        if (BezierContour::joins(ch.front().p0, last.p3)) {
            contour.closed = 1;
        } else {
            // An open chain needs its end point as an extra anchor: three pieces give four anchors
            // when open and three when closed.
            contour.anchors.push_back(last.p3);
            contour.inHandles.push_back(last.p2 - last.p3);
            contour.outHandles.push_back(CIwFVec2(0, 0));
        }
        result.contours.push_back(std::move(contour));
    }
    return result;
}

// Subtracts eraserContour, whose pieces carry the index n, one past the last contour. Without
// keepEdges no eraser piece is left to close the cuts.
BezierPath BezierPath::erase(BezierContour& eraserContour, bool keepEdges)
{
    const uint32_t n = uint32_t(contours.size());
    const boundingBox& e = eraserContour.box;
    std::vector<BezierSegment> segs;
    std::vector<bool> touched(n);
    for (uint32_t i = 0; i < n; ++i) {
        BezierContour& c = contours[i];
        touched[i] = e.min.x <= c.box.max.x && e.min.y <= c.box.max.y && c.box.min.x <= e.max.x && c.box.min.y <= e.max.y;
        c.eraseMark = touched[i] ? 1 : 0;
        c.convertToBezierSegments(segs, i);
    }
    eraserContour.convertToBezierSegments(segs, n);

    std::vector<BezierSegment> pieces, setAside;
    for (size_t f = 0; f < segs.size(); ++f) {
        const bool fIsEraser = segs[f].contourIndex == n;
        std::vector<double> ts = crossings(segs, f, [&](const BezierSegment& j) {
            return fIsEraser || j.contourIndex == n;
        });
        // With no cut and no overlap of the boxes the piece lies outside the eraser, so it skips
        // the inside test and rejoins the others after the removals. fIsEraser is tested before
        // touched[], which has no entry n.
        if (ts.empty() && !fIsEraser && !touched[segs[f].contourIndex]) {
            BezierSegment untouched = segs[f];
            untouched.contourIndex = ~untouched.contourIndex;
            setAside.push_back(untouched);
            continue;
        }
        segs[f].cutAt(ts, pieces);
    }

    const LinearContour eraserOutline = outlineOf(eraserContour);
    removeIf(pieces, [&](const BezierSegment& s) {
        if (s.contourIndex == n)
            return !keepEdges;
        return eraserOutline.pointInside(midpoint(s));
    });

    if (keepEdges) {
        // Eraser pieces inside a touched contour close its cut; the rest of the eraser goes.
        for (uint32_t i = 0; i < n; ++i) {
            if (!touched[i])
                continue;
            const LinearContour outline = outlineOf(contours[i]);
            // A marked piece no longer has index n, so it is taken once even when several touched
            // contours contain it.
            for (BezierSegment& s : pieces)
                if (s.contourIndex == n && outline.pointInside(midpoint(s)))
                    s.contourIndex = kEraserEdge;
        }
        removeIf(pieces, [n](const BezierSegment& s) { return s.contourIndex == n; });
    }

    pieces.insert(pieces.end(), setAside.begin(), setAside.end());
    return connectSegments(pieces);
}
