#pragma once

#include <memory>

#include "app/MainScreenPart.h"
#include "core/CIwFMat.h"
#include "sui/Widget.h"

class CIwMaterial;
class DesignScreen;

// A widget that draws the meshes of the current scene's mesh pool in its own rectangle, tilted
// towards the viewer and slowly spinning about the vertical axis. It draws the pool as it is: not
// the models' matrices, not their visibility. Without a main screen (init not called) it draws
// nothing.
class ModelPreview : public sui::Widget, public MainScreenPart {
public:
    // How far each drawn frame turns the meshes, in radians, and where the angle wraps.
    static constexpr float kSpinStep = 0.01f;
    static constexpr float kSpinWrap = 360.0f;
    // The meshes sit this far in front of the eye.
    static constexpr float kDistance = 400.0f;

    ModelPreview();
    ~ModelPreview() override;

    void init(DesignScreen* screen) override { designScreen = screen; }
    void draw() override;

    DesignScreen* designScreen { nullptr };
    // The first pool mesh drawn: the whole pool.
    int32_t firstMesh { 0 };
    std::unique_ptr<CIwMaterial> material;
    CIwFMat tiltMatrix;
    CIwFMat spinMatrix;
    CIwFMat modelMatrix;
    float tiltAngle { 2.5f };
    float spinAngle { 0.0f };
};
