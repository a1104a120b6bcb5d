/*
 * Keeps a list of contours together with two running summaries, the anchor total and the bounding
 * box. Appending updates both, while removal lowers only the total, so the box can be larger than
 * what remains. Transforms are passed to each contour and to the box alike, and the searches scan
 * the contours in order. Loading builds a separate list and moves it in only after the whole
 * record has been read.
 */
#include "geometry2d/BezierPath.h"

#include <SDL2/SDL_log.h>

#include <algorithm>
#include <utility>

void BezierPath::reset()
{
    contours.clear();
    anchorCount = 0;
    box.reset();
    afterLineBreak = 0;
}

void BezierPath::append(BezierContour c)
{
    const uint64_t n = c.anchors.size();
    // The sum is 64-bit, so it cannot wrap. With 199990 anchors held, a contour of 9 fits and one
    // of 10 is refused whole, leaving box and count unchanged.
    if (n + anchorCount > kMaxAnchors) {
        SDL_Log("Exceeded Max contour points!");
        return;
    }
    anchorCount += uint32_t(n);
    box.grow(c.box);
    contours.push_back(std::move(c));
}

void BezierPath::append(BezierPath p)
{
    // A contour that does not fit is skipped, and later, smaller ones may still be added.
    for (BezierContour& c : p.contours)
        append(std::move(c));
}

void BezierPath::deleteBezier(unsigned int i)
{
    if (i >= contours.size())
        return;
    const uint32_t n = uint32_t(contours[i].anchors.size());
    // contours is public and can change without the count following, so the subtraction stops at
    // zero instead of wrapping.
    anchorCount = anchorCount >= n ? anchorCount - n : 0;
    contours.erase(contours.begin() + i);
}

unsigned int BezierPath::countPoints() const
{
    unsigned int n = 0;
    for (const BezierContour& c : contours)
        n += unsigned(c.anchors.size());
    return n;
}

void BezierPath::flip(CIwFVec2 f)
{
    for (BezierContour& c : contours)
        c.scale(f);
    box.scale(f);
}

void BezierPath::scale(float s)
{
    flip({ s, s });
}

void BezierPath::translate(CIwFVec2 d)
{
    for (BezierContour& c : contours)
        c.translate(d);
    box.translate(d);
}

unsigned int BezierPath::findLargest() const
{
    float best = 0.0f;
    unsigned int index = kNone;
    for (size_t i = 0; i < contours.size(); ++i) {
        const float a = contours[i].area();
        // The strict comparison from 0 means contours without positive area are never chosen, and
        // the earliest wins a tie; with no candidate the result is kNone.
        if (a > best) {
            best = a;
            index = unsigned(i);
        }
    }
    return index;
}

float BezierPath::findLargestArea(float limit) const
{
    float best = 0.0f;
    for (const BezierContour& c : contours) {
        const float a = c.area();
        // Areas 5, 9 and 20 with a limit of 10 give 9; 0 means none qualified.
        if (a <= limit && a > best)
            best = a;
    }
    return best;
}

unsigned int BezierPath::touch(float x, float y, float margin) const
{
    // Written as a negated test so that NaN coordinates are rejected too.
    if (!(x > box.min.x - margin && x < box.max.x + margin && y > box.min.y - margin && y < box.max.y + margin))
        return kNone;
    float best = 1e19f;
    unsigned int index = kNone;
    for (size_t i = 0; i < contours.size(); ++i) {
        // The best distance so far goes into each call, and only a strictly smaller result takes
        // over, so the earlier contour keeps a tie.
        const float d = contours[i].touch({ x, y }, margin, best);
        if (best > d)
            index = unsigned(i);
        best = std::min(best, d);
    }
    return index;
}

void BezierPath::getSelectionBoxes()
{
    hasSelection = 0;
    selectionBox.reset();
    // Also recounts the anchors, which brings the total back in step after direct edits.
    anchorCount = 0;
    for (const BezierContour& c : contours) {
        anchorCount += uint32_t(c.anchors.size());
        if (c.selected) {
            selectionBox.grow(c.box);
            hasSelection = 1;
        }
    }
}

void BezierPath::selectAll(bool)
{
    for (BezierContour& c : contours)
        c.selected = 0;
    hasSelection = 0;
}

void BezierPath::asLinearPath(LinearPath& out) const
{
    for (const BezierContour& c : contours) {
        if (c.anchors.size() < 2)
            continue;
        LinearContour flat;
        c.LinearContourFast(flat);
        // The box must be read before flat is moved from on the next line.
        out.box.grow(flat.box);
        out.contours.push_back(std::move(flat));
    }
}

BezierPath linearToBezierPath(const LinearPath& lp)
{
    BezierPath path;
    for (const LinearContour& c : lp.contours)
        path.append(BezierContour(c));
    return path;
}

bool BezierPath::serializeInternal(BinaryOutputStream& out)
{
    // Count, contours, then box: deserializeInternal reads in this same order, so the two must
    // change together.
    out.write(uint32_t(contours.size()));
    for (BezierContour& c : contours)
        c.serialize(out);
    box.serialize(out);
    return true;
}

bool BezierPath::deserializeInternal(BinaryInputStream& in)
{
    auto fail = [&] {
        contours.clear();
        box.reset();
        anchorCount = 0;
        // Marking the stream as failed lets whoever reads on from it notice the error as well.
        in.stream().setstate(std::ios::failbit);
        return false;
    };
    uint32_t count = 0;
    in.read(count);
    if (!in.good())
        return fail();
    // No reserve(count): the count is outside data and is trusted only as far as records follow.
    std::vector<BezierContour> read;
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        BezierContour c;
        if (!in.good() || !c.deserialize(in))
            return fail();
        total += c.anchors.size();
        // Checked after every contour, so an oversized record stops early instead of being read to
        // its end.
        if (total > kMaxAnchors)
            return fail();
        read.push_back(std::move(c));
    }
    boundingBox b;
    if (!b.deserialize(in))
        return fail();
    contours = std::move(read);
    box = b;
    anchorCount = uint32_t(total);
    return true;
}
