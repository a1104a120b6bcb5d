/*
 * Lays out a container relative to an anchor widget in two stages. calculateSize measures it,
 * taking a length from the anchor where the anchor defines one; update then derives the position,
 * adjusts position and length to the parent's bounds and only after that updates the children.
 * Width, height and their units are swapped for temporary values while measuring and put back, so
 * that the next layout starts from the described ones. Axis 0 is horizontal, 1 vertical.
 */
#include "sui/Overlay.h"

#include <algorithm>

#include "sui/SuiReader.h"

namespace sui {

namespace {

float& lengthRef(Widget& w, int axis) { return axis == 0 ? w.width : w.height; }
Unit& unitRef(Widget& w, int axis) { return axis == 0 ? w.widthUnit : w.heightUnit; }

// Leading and trailing margins along an axis: (left, right) or (top, bottom).
struct AxisMargins {
    float start;
    Unit startUnit;
    float end;
    Unit endUnit;
};

AxisMargins marginsOf(const Spaces& m, int axis)
{
    if (axis == 0)
        return { m.left, m.leftUnit, m.right, m.rightUnit };
    return { m.top, m.topUnit, m.bottom, m.bottomUnit };
}

}  // namespace

// Until a description sets them, the lengths come from the content and place adds no margin.
Overlay::Overlay()
{
    visibility = Overlapping;
    // For an overlay the weight unit stands for "not given".
    margins.topUnit = margins.rightUnit = margins.bottomUnit = margins.leftUnit = Unit::Weight;
    widthUnit = heightUnit = Unit::Weight;
}

Overlay::~Overlay() = default;

// A percent length is a fraction of the anchor's: 0.5 of an anchor 200 wide gives 100. With no
// length given, start alignment and both margins set, the overlay spans the anchor between them:
// 200 less 10 and 20 gives 170.
bool Overlay::anchoredLength(int axis, float& out) const
{
    if (!anchor)
        return false;
    const Unit u = axis == 0 ? widthUnit : heightUnit;
    const float len = axis == 0 ? width : height;
    const float aLen = anchor->size[axis];
    if (u == Unit::Percent) {
        out = aLen * len;
        return true;
    }
    const int align = axis == 0 ? alignment : gravity;
    AxisMargins m = marginsOf(margins, axis);
    if (!given(u) && align == Start && given(m.startUnit) && given(m.endUnit)) {
        out = aLen - resolveLength(m.start, m.startUnit, aLen) - resolveLength(m.end, m.endUnit, aLen);
        return true;
    }
    return false;
}

bool Overlay::calculateSize(int flags)
{
    // The container measures in its own terms: lengths the anchor defines go in as pixels, and
    // lengths not given are measured from the content.
    const float saved[2] = { width, height };
    const Unit savedUnits[2] = { widthUnit, heightUnit };
    for (int a = 0; a < 2; ++a) {
        float len = 0.0f;
        if (anchoredLength(a, len)) {
            lengthRef(*this, a) = len;
            unitRef(*this, a) = Unit::Px;
            size[a] = len;
        } else if (!given(unitRef(*this, a))) {
            // The parent resolved the "not given" length as pending (-1): measure the content.
            unitRef(*this, a) = Unit::Content;
        }
    }
    bool ok = Container::calculateSize(flags);
    // Restored even when measuring failed, since anchoredLength decides by the original units.
    for (int a = 0; a < 2; ++a) {
        lengthRef(*this, a) = saved[a];
        unitRef(*this, a) = savedUnits[a];
    }
    return ok;
}

// Starts at the anchor's start, middle or end, applies one margin, then shifts back by anchorPoint
// as a share of the overlay's own length. With end alignment, no margins and an anchor at 100 that
// is 30 long, anchorPoint 0 starts the overlay at 130 and 0.5 centres it there.
void Overlay::place(int axis)
{
    const Widget& a = *anchor;
    const float aLen = a.size[axis];
    float p = a.pos[axis];
    const int align = axis == 0 ? alignment : gravity;
    if (align == Center)
        p += aLen / 2;
    else if (align == End)
        p += aLen;
    float len = 0.0f;
    if (anchoredLength(axis, len))
        size[axis] = len;
    AxisMargins m = marginsOf(margins, axis);
    // The start margin wins when both are given. An end margin alone is measured back from p, so
    // the overlay's own length comes off too.
    if (given(m.startUnit) || !given(m.endUnit)) {
        if (given(m.startUnit))
            p += resolveLength(m.start, m.startUnit, aLen);
    } else {
        p -= resolveLength(m.end, m.endUnit, aLen) + size[axis];
    }
    p -= size[axis] * anchorPoint[axis];
    pos[axis] = p;
}

bool Overlay::fitBesideAnchor(int a)
{
    if (!anchor || !parent || (flags & 3) != 3)
        return false;
    const Widget& P = *parent;
    const float low = P.pos[a], high = P.pos[a] + P.size[a];
    const float anchorStart = anchor->pos[a], anchorEnd = anchorStart + anchor->size[a];
    const bool after = pos[a] >= anchorEnd - 0.5f;
    const bool before = !after && pos[a] + size[a] <= anchorStart + 0.5f;
    if (!after && !before)
        return false;
    // The gap it keeps from its anchor, kept on either side.
    const float gap = after ? pos[a] - anchorEnd : anchorStart - pos[a] - size[a];
    // In a parent from 0 to 300, an anchor from 200 to 230 and an overlay of length 100 at 232
    // give a gap of 2, with 68 free after and 198 before, so it moves to 98. At length 250 neither
    // side fits, so it is cut to 198 and starts at 0.
    const float roomAfter = high - anchorEnd - gap;
    const float roomBefore = anchorStart - gap - low;
    const float length = size[a];
    bool goAfter = after;
    if ((after ? roomAfter : roomBefore) < length) {
        if ((after ? roomBefore : roomAfter) >= length)
            goAfter = !after;
        else {
            goAfter = roomAfter >= roomBefore;
            shortenTo(a, std::max(goAfter ? roomAfter : roomBefore, 0.0f));
        }
    }
    // size[a] is read again because shortenTo may have changed it.
    pos[a] = goAfter ? anchorEnd + gap : anchorStart - gap - size[a];
    return true;
}

void Overlay::shortenTo(int a, float length)
{
    // Measured again at the shorter length, so that shares of it (a list filling the pop-up)
    // shrink with it.
    const float savedLength = lengthRef(*this, a);
    const Unit savedUnit = unitRef(*this, a);
    lengthRef(*this, a) = length;
    // A pixel length counts as given, so anchoredLength cannot replace it during calculateSize.
    unitRef(*this, a) = Unit::Px;
    calculateSize(Recurse | ResetAll);
    lengthRef(*this, a) = savedLength;
    unitRef(*this, a) = savedUnit;
    size[a] = length;
    // A child of its own length (a list as long as its items) is cut to the room inside and
    // scrolls.
    const bool vertical = a == 1;
    const float inner = length - padding.start(vertical, size) - padding.end(vertical, size);
    for (const auto& c : children) {
        if (!c || !c->takesSpace() || c->isOverlay())
            continue;
        const float room = inner - c->margins.start(vertical, size) - c->margins.end(vertical, size);
        if (c->size[a] > room)
            c->size[a] = std::max(room, 0.0f);
    }
}

void Overlay::keepInsideParent()
{
    if (!parent || !(flags & 3))
        return;
    const Widget& P = *parent;
    for (int a = 0; a < 2; ++a) {
        if (fitBesideAnchor(a))
            continue;
        float d = pos[a] - P.pos[a];
        float o = d + size[a] - P.size[a] + 1;
        if (flags == 1) {
            if (o > 0)
                size[a] -= o;
            continue;
        }
        // o counts one pixel extra. In a parent 100 long, an overlay of length 90 at 30 overflows
        // by 21 and moves back to 9; at length 120 the overflow of 51 exceeds the 30 available, so
        // it starts at 0 and is cut to 99.
        if (o > 0) {
            if (o > d) {
                pos[a] = P.pos[a];
                size[a] -= o - d;
            } else {
                pos[a] -= o;
            }
        }
        if (flags == 3) {
            d = pos[a] - P.pos[a];
            o = d + size[a] - P.size[a] + 1;
            if (d < 0)
                pos[a] = P.pos[a];
            if (o > 0)
                size[a] -= o;
        }
    }
}

void Overlay::update()
{
    if (anchor) {
        place(0);
        place(1);
    } else {
        // Without an anchor, anchorPoint is the position itself, not a share of the length.
        pos = anchorPoint;
    }
    keepInsideParent();
    Container::update();
}

bool Overlay::readProperties(SuiReader& reader)
{
    bool ok = Container::readProperties(reader);
    bool dash = false;
    std::shared_ptr<Widget> ref;
    // "-" names the widget read just before; it is resolved when a template instance is made.
    if (reader.readRefWidget(ref, "anchor", &dash) && !dash)
        anchor = ref;
    if (dash)
        anchorIsLast = true;
    reader.readFloat(anchorPoint.x, "anchorPointX");
    reader.readFloat(anchorPoint.y, "anchorPointY");
    reader.readUint(flags, "flags");
    return ok;
}

bool Overlay::readTemplateProperties(SuiReader& reader, bool root)
{
    // Asked for before the base class reads on, so that nothing it reads can change which widget
    // is last.
    if (anchorIsLast)
        anchor = reader.getLast();
    return Container::readTemplateProperties(reader, root);
}

void Overlay::_copyTo(Widget* target) const
{
    if (auto* t = dynamic_cast<Overlay*>(target)) {
        Container::_copyTo(t);
        t->anchor = anchor;
        t->anchorIsLast = anchorIsLast;
        t->anchorPoint = anchorPoint;
        t->flags = flags;
    }
}

std::shared_ptr<Widget> Overlay::_clone() const { return std::make_shared<Overlay>(*this); }

}  // namespace sui
