/*
 * Provides the common run order of shapes and the two calls that build a contour. pushBack appends
 * to the three lists together, so one index means the same anchor in each; pushBackCP then adjusts
 * a handle of an anchor already there.
 */
#include "designformats/svg/SVGShape.h"

#include "designformats/svg/SVGNumbers.h"

void SVGShape::run(SVGAttributes& attributes)
{
    prepare(attributes);
    calculate();
    box.calculateBoundingBox(contour);
}

void SVGShape::pushBack(CIwFVec2 anchor, CIwFVec2 incoming, CIwFVec2 outgoing)
{
    contour.anchors.push_back(anchor);
    contour.inHandles.push_back(isUnset(incoming) ? anchor : incoming);
    contour.outHandles.push_back(isUnset(outgoing) ? anchor : outgoing);
}

void SVGShape::pushBackCP(CIwFVec2 point, int index)
{
    const int count = static_cast<int>(contour.anchors.size());
    const int i = index == -1 ? count - 1 : index;
    // An empty contour makes -1 resolve to -1 again, so the call does nothing, as does an index
    // past the end.
    if (i < 0 || i >= count)
        return;
    // pushBack fills absent handles with the anchor, so for its anchors the point goes to the
    // outgoing side.
    if (isUnset(contour.inHandles[i]) && !isUnset(contour.outHandles[i]))
        contour.inHandles[i] = point;
    else
        contour.outHandles[i] = point;
}

bool SVGShape::findVariable(const std::string& key, const SVGAttributes& attributes, std::string& value)
{
    const auto it = attributes.find(key);
    // `value` keeps what it held when the key is absent.
    if (it == attributes.end())
        return false;
    value = it->second;
    return true;
}

float SVGShape::number(const SVGAttributes& attributes, const std::string& key)
{
    const auto it = attributes.find(key);
    // Units are not converted: "50%" counts as 50.
    return it == attributes.end() ? 0.0f : svgnumbers::leadingNumberOr0(it->second);
}
