#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/bbox3d.h"
#include "model/SR3Dmesh.h"
#include "model/snapPoint.h"

class CIwMaterial;

// The text of a text model with one extruded mesh per glyph; letters lie on the ground plane
// (x-z) and rise along +y. Copied deeply with its model.
class SR3Dtext {
public:
    std::string text;      // UTF-8; a line feed starts a new line
    std::string font;      // display name
    std::string fontFile;  // file name as scene files store it
    int32_t alignment = 0;  // 0 left, 1 centre, 2 right
    std::vector<SR3Dmesh> letters;
    bbox3d box;
    std::vector<snapPoint> snapPoints;

    // The text size and height every text model is built with.
    static constexpr float kSize = 50.0f;
    static constexpr float kDepth = 3.0f;

    SR3Dtext() = default;
    // Rebuilds a stored text: centred, lines left-aligned; `alignment` keeps the argument.
    SR3Dtext(const std::string& text, const std::string& fontName, const std::string& fontFile,
             const std::string& fontPath, int alignment, unsigned colour);

    void set(const std::string& text, const std::string& fontName, const std::string& fontFile,
             const std::string& fontPath, int alignment, unsigned colour, bool centre, unsigned lineAlignment);
    // Rebuilds letters and box from `text`; the colour is not used.
    void create(std::string fontPath, unsigned colour, bool centre, unsigned lineAlignment, float size,
                float depth);
    void render(CIwMaterial* material, IwGxPrimType kind, bool vertexColours = true);
};
