// The container's layout: the size pass that measures children and content, and the placement of
// the children in rows, columns and grids.
#include "sui/Container.h"

#include <algorithm>
#include <cmath>

namespace sui {

namespace {

using ChildList = std::vector<std::shared_ptr<Widget>>;

// Axis 0 is x and 1 is y, matching the indices of size and pos, so one piece of code serves rows
// and columns.
Unit unitOf(const Widget& w, int axis) { return axis == 0 ? w.widthUnit : w.heightUnit; }
float lengthOf(const Widget& w, int axis) { return axis == 0 ? w.width : w.height; }
// Zero or less means that there is no maximum.
float maxOf(const Widget& w, int axis) { return axis == 0 ? w.maxWidth : w.maxHeight; }

}  // namespace

// ---- size pass ----

void Container::resetSize(int& flags)
{
    // Without a reset flag the sizes from the last pass stay.
    if (!(flags & (ResetContent | ResetAll)))
        return;
    if (flags & ResetAll) {
        resolve(size.x, width, widthUnit, true, -1.0f);
        resolve(size.y, height, heightUnit, true, -1.0f);
    } else {
        // Only content sizes are forgotten here. A negative size means not known yet, which
        // calculateSize and autoSize test for.
        if (widthUnit == Unit::Content)
            size.x = -1.0f;
        if (heightUnit == Unit::Content)
            size.y = -1.0f;
    }
    // Cleared through the reference, so the later steps of the caller do not see the reset again.
    flags &= ~(ResetContent | ResetAll);
}

// Measures in two rounds: the first sizes the children and adds up fixed lengths and weights, the
// second divides what is left among the weighted ones. Then the container's own size is settled,
// and shares of a size that was unknown before are taken. False means that some size is still open
// and another pass is needed.
bool Container::calculateSize(int flags)
{
    // A copy, so that the list may change while children measure themselves.
    ChildList list(children.begin(), children.end());
    resetSize(flags);
    if (flags & Recurse)
        sizeValid = false;
    else if (sizeValid)
        return true;

    const bool v = isVertical();
    // Index of the main axis, along which children follow each other; cr is the one across it.
    const int m = v ? 1 : 0;
    const int cr = 1 - m;
    // A container as large as its content does not know its size yet: shares of it are taken
    // once the content has given it one.
    const bool unknown[2] = { size.x < 0, size.y < 0 };
    float avail = size[m] - padding.start(v, size) - padding.end(v, size);
    float weights = 0.0f;
    // Recurse is always set here, so each child measures its branch afresh in the first round. The
    // reset flags stay behind, as the loop below resolves the children's sizes itself.
    const int childFlags = (flags & ~(Recurse | ResetContent | ResetAll)) | Recurse;

    for (const auto& cp : list) {
        if (!cp)
            continue;
        Widget& c = *cp;
        if (flags & Recurse) {
            c.resolve(c.size.x, c.width, c.widthUnit, true, -1.0f);
            c.resolve(c.size.y, c.height, c.heightUnit, true, -1.0f);
        }
        Unit cu = unitOf(c, cr);
        // Across the main axis a weight means filling: the child takes the whole inner size less
        // its margins, whatever the number. A percentage is a factor of the full size, so 0.5 is
        // half of it, padding included.
        if (cu == Unit::Weight)
            c.size[cr] = size[cr] - c.margins.start(!v, size) - c.margins.end(!v, size)
                - padding.start(!v, size) - padding.end(!v, size);
        else if (cu == Unit::Percent)
            c.size[cr] = size[cr] * lengthOf(c, cr);
        // Limits shares before the child is measured, so that its own children are fitted into the
        // limited size. Content sizes are not known until after measuring and are limited further
        // down.
        for (int a = 0; a < 2; ++a) {
            Unit u = unitOf(c, a);
            if ((u == Unit::Percent || u == Unit::Weight) && maxOf(c, a) > 0 && c.size[a] > maxOf(c, a))
                c.size[a] = maxOf(c, a);
        }
        Unit mu = unitOf(c, m);
        if (mu == Unit::Percent) {
            // A negative size has no share to give; measureLateShares makes up for it once the
            // size is known.
            if (c.visibility != Collapsed && size[m] >= 0)
                c.size[m] = size[m] * lengthOf(c, m);
            c.calculateSize(childFlags);
            continue;
        }
        c.calculateSize(childFlags);
        // A weighted child gets its main size only in the second round, so limiting it here would
        // be too early.
        if (mu != Unit::Weight) {
            if (c.maxWidth > 0 && c.size.x > c.maxWidth)
                c.size.x = c.maxWidth;
            if (c.maxHeight > 0 && c.size.y > c.maxHeight)
                c.size.y = c.maxHeight;
        }
        // Overlays and children that take no space use up no length. Margins are taken off for
        // weighted children too, so the weights share only what is really free.
        if (c.takesSpace() && !c.isOverlay()) {
            if (mu == Unit::Weight)
                weights += lengthOf(c, m);
            else
                avail -= c.size[m];
            avail -= c.margins.start(v, size) + c.margins.end(v, size);
        }
    }
    // Assumed for now; any step below that finds an open size takes it back.
    sizeValid = true;

    for (const auto& cp : list) {
        if (!cp || cp->visibility == Collapsed)
            continue;
        // With a width of 300, padding of 10 on both sides and a fixed child of 80, 200 is left:
        // weights 1 and 3 get 50 and 150. The test for zero avoids a division by zero.
        if (weights != 0.0f && unitOf(*cp, m) == Unit::Weight)
            cp->size[m] = lengthOf(*cp, m) * avail / weights;
        if (!cp->calculateSize(flags & ~(Recurse | ResetContent | ResetAll)))
            sizeValid = false;
    }
    if (!Widget::calculateSize(flags)) {
        sizeValid = false;
        return false;
    }
    // Must follow the container's own sizing, which supplies the size that the shares are taken
    // from.
    if (!measureLateShares(unknown, list, childFlags))
        sizeValid = false;
    return sizeValid;
}

bool Container::measureLateShares(const bool unknown[2], const ChildList& list, int childFlags)
{
    // A child measured as a share of a size that was unknown then (a dialog layer over a window
    // as high as its content, a background filling a box that wraps its text) takes its share of
    // the size the other children have given this container now, and measures its own branch
    // against it. It counted for nothing in the content size, so no size above it changes.
    bool complete = true;
    for (const auto& cp : list) {
        if (!cp || cp->visibility == Collapsed)
            continue;
        Widget& c = *cp;
        bool changed = false;
        for (int a = 0; a < 2; ++a) {
            // Only an axis that was unknown at the start and is known now needs this. If the
            // content gave a height of 240, a child of 0.5 gets 120.
            if (!unknown[a] || size[a] < 0 || unitOf(c, a) != Unit::Percent)
                continue;
            c.size[a] = size[a] * lengthOf(c, a);
            if (maxOf(c, a) > 0 && c.size[a] > maxOf(c, a))
                c.size[a] = maxOf(c, a);
            changed = true;
        }
        // The child flags contain Recurse, so the branch is measured again although it may already
        // count as valid.
        if (changed && !c.calculateSize(childFlags))
            complete = false;
    }
    return complete;
}

// Derives content sizes: the sum of the children along the main axis, the largest one across it. A
// column with padding 10, one child of 100 by 20 with 5 above and below, and one of 60 by 30
// becomes 120 wide and 80 high. Axes with another unit keep their size.
void Container::autoSize()
{
    const bool v = isVertical();
    const int m = v ? 1 : 0;
    const int cr = 1 - m;
    const bool mainContent = unitOf(*this, m) == Unit::Content;
    const bool crossContent = unitOf(*this, cr) == Unit::Content;
    if (mainContent)
        size[m] = 0.0f;
    // A grid's cross size depends on how many lines its children fill, which
    // calculateChildrenPositions finds out.
    if (crossContent && !isGrid())
        size[cr] = 0.0f;
    for (const auto& cp : children) {
        if (!cp || !cp->takesSpace() || cp->isOverlay())
            continue;
        Widget& c = *cp;
        if (crossContent) {
            if (c.size[cr] < 0) {
                // A child still waiting for its own content leaves the whole sum open. A child
                // that takes a share of this size counts as 0 instead, as otherwise each would
                // wait for the other.
                if (unitOf(c, cr) == Unit::Content) {
                    size[cr] = -1.0f;  // not known yet; the next pass tries again
                    return;
                }
                c.size[cr] = 0.0f;
            }
            size[cr] = std::max(size[cr], c.size[cr] + c.margins.start(!v, size) + c.margins.end(!v, size));
        }
        if (mainContent) {
            if (c.size[m] < 0) {
                if (unitOf(c, m) == Unit::Content) {
                    size[m] = -1.0f;
                    return;
                }
                c.size[m] = 0.0f;
            }
            size[m] += c.size[m] + c.margins.start(v, size) + c.margins.end(v, size);
        }
    }
    if (crossContent)
        size[cr] += padding.start(!v, size) + padding.end(!v, size);
    if (mainContent)
        size[m] += padding.start(v, size) + padding.end(v, size);
    // Applied after the padding, so the maximum covers the padding too.
    if (maxWidth > 0 && size.x > maxWidth)
        size.x = maxWidth;
    if (maxHeight > 0 && size.y > maxHeight)
        size.y = maxHeight;
}

// ---- positions ----

void Container::placeCross(Widget& c, float lineOffset)
{
    const bool v = isVertical();
    const int cr = v ? 0 : 1;
    float m1 = c.margins.start(!v, size);
    float m2 = c.margins.end(!v, size);
    float p2 = padding.end(!v, size);
    switch (c.alignment) {
    case Center:
        // Centres in what is left of the cross size. At 200 wide, with padding of 10 on both sides
        // and no margins, the first line starts at 10 and a child of 100 lands 50 from the edge.
        c.pos[cr] = pos[cr] + m1 + lineOffset + 0.5f * (size[cr] - m1 - m2 - lineOffset - p2 - c.size[cr]);
        break;
    case End:
        c.pos[cr] = pos[cr] + m1 + size[cr] - m2 - p2 - c.size[cr];
        break;
    default:
        c.pos[cr] = pos[cr] + m1 + lineOffset;
        break;
    }
}

// Turns the measured sizes into positions, then derives scrollMin and limits the scroll. It needs
// finished sizes, and for a grid as large as its content it also sets the cross size.
void Container::calculateChildrenPositions()
{
    const bool v = isVertical();
    const int m = v ? 1 : 0;
    const int cr = 1 - m;
    const float padStart = padding.start(v, size);
    const float padEnd = padding.end(v, size);
    const CIwFVec2 origin(pos.x + resolveLength(padding.left, padding.leftUnit, size.x),
        pos.y + resolveLength(padding.top, padding.topUnit, size.y));

    // One cursor per gravity group.
    CIwFVec2 cursor[3] = { origin, origin, origin };
    // These two groups are laid out from 0, since their start depends on their total length. They
    // are shifted into place after the loop.
    cursor[Center][m] = 0.0f;
    cursor[End][m] = 0.0f;
    float lineOffset = padding.start(!v, size);
    float lineThickness = 0.0f;
    int itemsInLine = 0;
    // In a grid with the Content unit on its main axis, the length is read as the number of items
    // per line, so 3 means three. With 0, lines break by size.
    const int perLine = (isGrid() && unitOf(*this, m) == Unit::Content) ? static_cast<int>(lengthOf(*this, m)) : 0;
    bool startPresent = false;

    // Place each child at its gravity group's cursor; overlays take no place in the flow.
    ChildList list(children.begin(), children.end());
    for (const auto& cp : list) {
        if (!cp || cp->isOverlay())
            continue;
        Widget& c = *cp;
        // Keeps an odd gravity value from indexing outside the cursors.
        const int g = std::clamp(c.gravity, 0, 2);
        const bool overlapping = c.visibility == Overlapping || c.visibility == ClippedOverlapping;
        if (!overlapping && g == Start)
            startPresent = true;
        const float mStart = c.margins.start(v, size);
        const float mEnd = c.margins.end(v, size);
        if (c.takesSpace()) {
            CIwFVec2& cur = cursor[g];
            // Used a second time when a grid item turns out to belong on the next line.
            auto place = [&]() {
                cur[m] += mStart;
                c.pos = cur;
                cur[m] += c.size[m] + mEnd;
            };
            place();
            if (isGrid()) {
                // Tested after a trial placement. In a width of 100, the third item of 40 brings
                // the cursor to 120 and wraps. With a fixed number of 3, the fourth item finds
                // three counted and wraps.
                bool full = perLine == 0 ? cur[m] > pos[m] + size[m] : itemsInLine >= perLine;
                if (full) {
                    // An item wider than an empty line would wrap forever: stop for this pass.
                    if (lineThickness == 0.0f)
                        return;
                    lineOffset += lineThickness;
                    cur[m] = pos[m] + padStart;
                    itemsInLine = 0;
                    lineThickness = 0.0f;
                    place();
                }
                if (perLine > 0)
                    itemsInLine += 1;
                lineThickness = std::max(lineThickness, c.size[cr] + c.margins.start(!v, size) + c.margins.end(!v, size));
            }
        } else if (overlapping) {
            // Placed within the container's inner length without moving a cursor, so later
            // children are laid out as if it were not there.
            float inner = size[m] - padStart - padEnd;
            if (g == Start)
                c.pos[m] = pos[m] + padStart + mStart;
            else if (g == Center)
                c.pos[m] = pos[m] + padStart + 0.5f * (inner - mStart - mEnd - c.size[m]);
            else
                c.pos[m] = pos[m] + inner - c.size[m] - mEnd;
        }
        placeCross(c, lineOffset);
        // Other lengths are cut to whole pixels, while shares keep their fractions. The cursor has
        // already moved on by the uncut size, so the cut does not shift later children.
        if (c.widthUnit != Unit::Percent && c.widthUnit != Unit::Weight) {
            c.pos.x = std::floor(c.pos.x);
            c.size.x = std::floor(c.size.x);
        }
        if (c.heightUnit != Unit::Percent && c.heightUnit != Unit::Weight) {
            c.pos.y = std::floor(c.pos.y);
            c.size.y = std::floor(c.size.y);
        }
    }

    // Shift the Center and End groups.
    const float center = cursor[Center][m];
    const float end = cursor[End][m];
    bool overflowCase = false;
    if (center > 0 || end > 0) {
        float offsets[3] = { 0.0f, 0.0f, 0.0f };
        // Applies when a scrollable column holds just one of the two groups and no Start child.
        // Content of 160 in a height of 100 would be centred at -30, with its beginning cut off;
        // it is put at the start instead, and scrollMin.y becomes -60 without padding.
        if (v && scrollableY && !startPresent && ((center != 0) != (end != 0))) {
            int g = center != 0 ? Center : End;
            float extent = g == Center ? center : end;
            if (extent > size[m] - padStart - padEnd) {
                overflowCase = true;
                offsets[g] = origin.y;
                scrollMin = CIwFVec2(size.x - cursor[g].x + pos.x,
                    size.y - extent - resolveLength(padding.top, padding.topUnit, size.y));
            }
        }
        if (!overflowCase) {
            // In a length of 300 with padding of 10 on both sides, a group of 100 starts at 100
            // when centred and at 190 at the end.
            offsets[Center] = pos[m] + padStart + 0.5f * (size[m] - padStart - padEnd - center);
            offsets[End] = pos[m] + size[m] - padEnd - end;
        }
        for (const auto& cp : list)
            if (cp && cp->takesSpace() && !cp->isOverlay() && (cp->gravity == Center || cp->gravity == End))
                cp->pos[m] += offsets[cp->gravity];
    }

    // How far the content may scroll, unless it overflows.
    if (!overflowCase) {
        // The room minus the length used by the Start group, which includes the leading padding.
        // Content of 500 in 300 gives -200, and a trailing padding of 10, taken off below, makes
        // it -210.
        scrollMin = size - (cursor[Start] - pos);
        if (isGrid()) {
            // Adds the last line, which no wrap has counted yet, so that lineOffset covers all
            // lines.
            lineOffset += lineThickness;
            if (layout == VerticalGrid && widthUnit == Unit::Content) {
                size.x = lineOffset + resolveLength(padding.right, padding.rightUnit, size.x);
                scrollMin.x = size.x - lineOffset;
            }
            if (layout == HorizontalGrid && heightUnit == Unit::Content) {
                size.y = lineOffset + resolveLength(padding.bottom, padding.bottomUnit, size.y);
                scrollMin.y = size.y - lineOffset;
            }
        }
        scrollMin.x -= resolveLength(padding.right, padding.rightUnit, size.x);
        scrollMin.y -= resolveLength(padding.bottom, padding.bottomUnit, size.y);
    }
    // A positive value means that the content fits, which leaves nothing to scroll.
    scrollMin.x = std::min(scrollMin.x, 0.0f);
    scrollMin.y = std::min(scrollMin.y, 0.0f);
    // Content may have shrunk since the last pass, so the old offset can lie outside the new
    // limits.
    scroll.x = limitScroll(scroll.x, 0);
    scroll.y = limitScroll(scroll.y, 1);
}

void Container::update()
{
    // Comes before the children's own update, since a child container places its children from the
    // position it gets here.
    calculateChildrenPositions();
    // Set just before the children run, so that a false afterwards can only come from them.
    sizeValid = true;
    updateChildren();
    if (!sizeValid) {
        // A descendant changed size while updating: one more round, never a third.
        calculateSize(Recurse);
        calculateChildrenPositions();
        updateChildren();
    }
}

void Container::layoutBranch(int flags)
{
    // The result is not looked at: the branch is placed even if some size is still open.
    calculateSize(flags);
    update();
}

void Container::updateChildren()
{
    ChildList list(children.begin(), children.end());
    for (const auto& c : list)
        if (c)
            c->update();
}

}  // namespace sui
