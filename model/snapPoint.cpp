/*
 * Derives a connector's frame from a single direction and gives it a random id.
 */
#include "model/snapPoint.h"

#include <SDL.h>

#include "core/CloudUtils.h"

snapPoint::snapPoint(const std::string& pointName, const std::string& group, const CIwFVec3& position,
                     const CIwFVec3& direction, float markerSize, unsigned pointColour)
    : name(pointName), groupName(group), size(markerSize), colour(pointColour)
{
    const CIwFVec3& d = direction;
    frame.origin = position;
    frame.direction = d;
    // Both axes reorder d's components: (0, 1, 0) gives (0, 0, 1) and (-1, 0, 0), as in the
    // default frame.
    frame.axis1 = { d.x, d.z, d.y };
    frame.axis2 = { -d.y, d.x, d.z };
    reservedInt = 7;
    reservedVectors[2] = { 1, 1, 1 };
    createUniqueID();
}

void snapPoint::createUniqueID()
{
    uniqueId = CloudUtils::GenerateUuid(20);
    // Failure is only logged; the earlier id is already overwritten by the empty one.
    if (uniqueId.empty())
        SDL_Log("No random bytes for a connector id");
}
