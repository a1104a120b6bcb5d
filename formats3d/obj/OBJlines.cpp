#include "formats3d/obj/OBJlines.h"

#include <algorithm>
#include <cmath>

namespace objlines {

int32_t faceFormOf(std::string_view rest)
{
    const size_t p1 = rest.find('/');
    if (p1 == std::string_view::npos)
        return FORM_POS;
    const size_t p2 = rest.find('/', p1 + 1);
    if (p2 == p1 + 1)
        return FORM_POS_NORM;
    const size_t blank = rest.find_first_of(" \t", p1);
    // The second slash belongs to the first corner only when no blank comes before it.
    if (p2 != std::string_view::npos && (blank == std::string_view::npos || blank > p2))
        return FORM_POS_TEX_NORM;
    return FORM_POS_TEX;
}

int32_t markerKindOf(std::string_view name)
{
    const auto startsWith = [&](std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; };
    if (startsWith("#snap"))
        return MARKER_SNAP;
    if (startsWith("#weld"))
        return MARKER_WELD;
    if (startsWith("#body"))
        return MARKER_BODY;
    if (startsWith("#supp"))
        return MARKER_SUPPORT;
    if (startsWith("#up"))
        return MARKER_UP;
    if (startsWith("#text"))
        return MARKER_TEXT;
    return MARKER_NONE;
}

// "#snap-gp_'Arm'" gives the tag Arm: the text after "-gp_'" up to the next apostrophe.
std::string groupTagOf(std::string_view name)
{
    const size_t p = name.find("-gp_'");
    if (p == std::string_view::npos || p == 0)
        return {};
    std::string_view tag = name.substr(p + 5);
    const size_t q = tag.find('\'');
    if (q != std::string_view::npos && q > 0)
        tag = tag.substr(0, q);
    return std::string(tag);
}

// The horizontal radius of the meshes appended from `firstMesh` on about the centre of `box`.
void setImportRadius(const SR3DmeshPool* pool, size_t firstMesh, bbox3d& box)
{
    box.radius = 0.0f;
    // A box that is the one mesh's own box has that mesh's radius: one pass over millions of
    // vertices saved.
    if (pool->meshList.size() == firstMesh + 1) {
        const bbox3d& only = pool->meshList.back().box;
        if (!pool->meshList.back().verts.empty() && box.min == only.min && box.max == only.max) {
            box.radius = only.radius;
            return;
        }
    }
    const CIwFVec3 centre = box.centre();
    float largest = 0.0f;
    for (size_t i = firstMesh; i < pool->meshList.size(); ++i)
        for (const CIwFVec3& v : pool->meshList[i].verts) {
            const float dx = v.x - centre.x;
            const float dz = v.z - centre.z;
            largest = std::max(largest, dx * dx + dz * dz);
        }
    box.radius = std::sqrt(largest);
}

}  // namespace objlines
