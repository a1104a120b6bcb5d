#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "app/IGCODEModelsWidget.h"
#include "app/MainScreenPart.h"
#include "core/CIwFMat.h"
#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"
#include "graphics/KeptPicture.h"
#include "sui/Container.h"
#include "sui/Event.h"

class AnimatedGCODEPreviewControls;
class DesignScreen;
class GCODEModelsContainer;
class grid3d;

// The 3D view of the selected bed's G-code in print mode: the tool path over a bed grid of its own,
// in its own viewport and perspective camera. The right button orbits, the middle button pans,
// the wheel zooms. Only the part of the tool path its playback bar selects is drawn, and while the
// bar plays the view advances it against the clock, scaled by the bar's speed.
class GCODEModelsWidget : public sui::Container, public MainScreenPart, public IGCODEModelsWidget {
public:
    GCODEModelsWidget();
    // Its listeners carry the widget itself: a copy would act on the original.
    GCODEModelsWidget(const GCODEModelsWidget&) = delete;
    GCODEModelsWidget& operator=(const GCODEModelsWidget&) = delete;
    ~GCODEModelsWidget() override;

    void init(DesignScreen* screen) override;
    void draw() override;
    // The camera, tool path, bed and playback bar the view is drawn from.
    void addContentToSignature(sui::PictureSignature& signature) const override;
    // Where the tool path lies in the view: a question over print mode moves clear of it, as
    // one over the design does of the models.
    bool workShown(CIwFVec2& topLeft, CIwFVec2& bottomRight) const override;

    bool onDrag(sui::TouchEvent& event);
    bool onRelease(sui::TouchEvent& event);
    bool onZoom(sui::TouchEvent& event);

    void updateCurrentRotation();
    void resetRotation() override;
    // Empties the G-code shown and hides the playback bar, which has nothing left to play.
    void clearModels() override;
    // Replaces the bed grid: mode 0 round (size x and y the radii), 1 rectangular (origin and full size).
    void newGrid(unsigned int mode, CIwFVec3 origin, CIwFVec3 size);
    void pauseGCODEpreviewControls();
    void setGCODEpreviewControlsValue(float value);
    // Moves the playback bar on by the time since the previous advance.
    void updateGCODEpreviewControlsValue();

    std::shared_ptr<GCODEModelsContainer> gcodeContainer;
    std::shared_ptr<grid3d> grid;
    DesignScreen* designScreen { nullptr };
    AnimatedGCODEPreviewControls* previewControls { nullptr };
    CIwFVec2 lastPointer { 0.0f, 0.0f };
    float pitch { -0.8f };
    float yaw { 0.0f };
    CIwFVec3 pan { 0.0f, 0.0f, 0.0f };
    CIwFMat viewMatrix;
    CIwFMat axisSwapMatrix;
    float cameraDistance { -80.0f };
    float bedMargin { 3.0f };
    bool dragging { false };
    uint64_t lastAdvanceTime { 0 };

private:
    // The bed's grid, division, rim and brim colours: the 3D view's, which follow the theme, so
    // both beds look alike in every theme; without a main screen, the grid's own.
    std::array<uint32_t, 4> bedStyle() const;
    static void onDragEvent(sui::Event& event);
    static void onReleaseEvent(sui::Event& event);
    static void onZoomEvent(sui::Event& event);
    // The 3x3 product swap x viewMatrix, keeping viewMatrix's translation.
    void applyAxisSwap(float sign);
    // Moves the camera back until the whole tool path of a newly shown container fits the view
    // of vw x vh pixels, whichever way it is turned; never nearer than the starting distance.
    // With no tool path to show (a bed still being sliced, or one that failed) the whole bed fits.
    void frameToolPath(int vw, int vh);

    // The view's last picture: frames that change nothing of it (a dialog's steps over the window,
    // as the slicing bar's, which in software GL would take the processors the slicing engine
    // needs; a change elsewhere in the window) show it as it was instead of drawing the bed and
    // tool path again. Taken again when anything the view is drawn from changes; none is kept
    // while the preview plays or the user turns the view.
    KeptPicture kept;
    uint64_t keptDrawn = 0;  // what the kept picture was drawn from (`pictureSignature`)
    // Everything the view's picture is drawn from: camera, rectangle, tool path, bed and colours.
    uint64_t pictureSignature(const int rect[4], float brim) const;

    // The container the camera was last framed for: a new one (or none, or a new bed) is framed
    // once, then the user's zoom stands.
    std::weak_ptr<GCODEModelsContainer> framedContainer;
    // Whether the camera has been framed since it was last reset: on the container above, or on
    // the bare bed when there was none; and the view's size and the camera's distance then.
    bool framed = false;
    int framedSize[2] = { 0, 0 };
    float framedDistance = 0.0f;

    // The box round the tool path in bed coordinates, kept for the container and vertex count it
    // was measured on: a question's layout asks for it, and a print's tool path is millions of
    // vertices.
    struct ToolPathBox {
        const GCODEModelsContainer* container = nullptr;
        std::uint32_t vertices = 0;
        bool any = false;
        CIwFVec3 low, high;
    };
    mutable ToolPathBox toolPathBox;
    bool measureToolPath(CIwFVec3& low, CIwFVec3& high) const;
};
