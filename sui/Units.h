#pragma once

#include "core/CIwFVec2.h"
#include "graphics/CIwColour.h"

namespace sui {

// The unit stored beside every length of a UI description.
enum class Unit : int {
    Px = 0,
    Pt = 1,
    Sp = 2,
    Percent = 3,
    PercentOfScreen = 4,
    Weight = 5,
    Content = 6,
    Small = 7,
    Medium = 8,
    Large = 9,
};

// Flags of a size pass; the screen combines them (7 or 15).
enum CalculateSizeFlags : int {
    Recurse = 1,
    ResetContent = 2,
    ResetAll = 4,
    FirstLayout = 8,
};

enum Gravity : int { Start = 0, Center = 1, End = 2 };

// Visibility is a bit set: 1 takes space, 2 drawn and hit, 4 clips its drawing.
enum Visibility : int {
    Collapsed = 0,
    Hidden = 1,
    Overlapping = 2,
    Visible = 3,
    ClippedOverlapping = 6,
    Clipped = 7,
};
constexpr int VisTakesSpace = 1;
constexpr int VisDrawn = 2;
constexpr int VisClips = 4;

enum LayoutMode : int { Horizontal = 0, Vertical = 1, HorizontalGrid = 2, VerticalGrid = 3 };

// Name tables for enumerated properties: index = value, empty names never match, null ends.
extern const char* const gravityEnum[];
extern const char* const visibilityEnum[];
extern const char* const layoutModeEnum[];
extern const char* const scaleModeEnum[];
extern const char* const animationEnum[];
extern const char* const inputTypeEnum[];
extern const char* const textAlignEnum[];
extern const char* const textVertAlignEnum[];

// Lengths resolved to pixels: pt and sp by the display density, percent of the reference,
// percent-of-screen of the display's shorter side, everything else floored as plain pixels.
float resolveLength(float value, Unit unit, float reference);

// Margins and paddings: top, right, bottom, left, each with its unit.
struct Spaces {
    float top { 0.0f };
    float right { 0.0f };
    float bottom { 0.0f };
    float left { 0.0f };
    Unit topUnit { Unit::Px };
    Unit rightUnit { Unit::Px };
    Unit bottomUnit { Unit::Px };
    Unit leftUnit { Unit::Px };

    float start(bool vertical, const CIwFVec2& size) const;
    float end(bool vertical, const CIwFVec2& size) const;
};

struct BorderColors {
    CIwColour top;
    CIwColour right;
    CIwColour bottom;
    CIwColour left;
};

}  // namespace sui
