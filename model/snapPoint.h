#pragma once

#include <cstdint>
#include <string>

#include "core/CIwFMat.h"
#include "core/CIwFVec3.h"
#include "core/SR3DdirectionVector.h"

// A connector on a model: a frame, a size, a colour (connectors mate only when their colours are
// equal) and a kind. The fields through `partnerId` are stored in scene files; the rest are
// filled on the copies that pairing gathers.
class snapPoint {
public:
    // Connector kinds, as the OBJ marker names give them.
    enum Kind : int32_t { KIND_NONE = 0, KIND_SNAP = 1, KIND_WELD = 2, KIND_BODY = 3, KIND_UP = 4 };

    std::string name;
    std::string groupName;
    SR3DdirectionVector frame { { 0, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { -1, 0, 0 } };
    bool flip = false;
    float size = 0.5f;
    int32_t reservedInt = 0;
    CIwFVec3 reservedVectors[3];
    uint32_t colour = 0xff0000ff;
    CIwFMat reservedMatrix;
    int32_t kind = KIND_NONE;
    bool reservedFlags[4] = { true, false, false, false };
    // The marker also draws a letter glyph beside it (the drawing layer's "letter flag"); set for
    // text connectors.
    bool boxMarker = false;
    std::string uniqueId;   // 40 lower-case hexadecimal digits
    std::string partnerId;  // uniqueId of the mated point; empty = not mated

    int32_t candidateModel = -1;
    int32_t candidatePoint = -1;
    CIwFVec3 screenPosition;
    CIwFMat worldMatrix;
    float markerScale = 1.0f;
    std::string previousId;

    snapPoint() = default;
    snapPoint(const std::string& pointName, const std::string& group, const CIwFVec3& position,
              const CIwFVec3& direction, float markerSize, unsigned pointColour);

    // A new identifier from 20 random bytes. The partner's partnerId is not updated here.
    void createUniqueID();
};
