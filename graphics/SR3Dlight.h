#pragma once

#include "core/CIwFVec3.h"
#include "graphics/CIwColour.h"

// A light record: position, direction and its ambient and diffuse colours.
class SR3Dlight {
public:
    CIwFVec3 position;
    CIwFVec3 direction;
    CIwColour ambient { 0, 0, 0, 255 };
    CIwColour diffuse { 0, 0, 0, 255 };

    // Light 0 takes the previous ambient default; the light's colours become the defaults and
    // light 1 takes them with this light's position and direction.
    void enable();
};
