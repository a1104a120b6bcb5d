#pragma once

#include <cstdint>
#include <vector>

#include "designformats/trazio/DesignStream.h"
#include "designformats/trazio/Matrix3x3.h"

struct SceneZoom {
    float zoom { 1.0f };
    Vec2 offset;
    std::vector<float> levels;

    // The list of levels stays as it is.
    void reset();
    static float internalscale() { return 3.5f; }
    float zoom_resolved_scaled() const { return zoom * internalscale(); }

    void SaveToStream(char* buffer, int& position, int& size) const;
    void OpenFromStream(DesignReader& in, int& position, int limit);
};

// The view transform of a design.
class Scene_transform {
public:
    Matrix3x3 matrix;  // not in the file
    float value2 { 0.0f };
    float value3 { 0.0f };
    float value4 { 1.0f };
    float value5 { 0.0f };
    float value7 { 0.0f };
    SceneZoom zoom;
    int32_t value9 { 0 };
    float value10 { 0.0f };

    // Resets the 2D matrix to the identity.
    Matrix3x3 reset();

    void SaveToStream(char* buffer, int& position, int& size) const;
    void OpenFromStream(DesignReader& in, int& position, int limit);
};
