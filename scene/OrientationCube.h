#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/CIwFMat.h"
#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"
#include "graphics/CIwMaterial.h"
#include "graphics/CIwTexture.h"
#include "model/SR3Dmesh.h"
#include "scene/editBox3D.h"
#include "sui/Widget.h"

class ICanvasScreen;
class SRscene;

namespace sui {
class TouchEvent;
}

// A small labelled cube over a corner of the 3D view that turns with the current scene's view.
// Clicking a face turns the view to that face's named view, clicking one of the four arrows shown
// in an axis view turns it to the neighbouring face, and dragging on the cube turns the view
// freely. Its faces and arrows take part in the scene's picking pass with the handle ids 7 to 12.
// The faces take the colour "faceColor" of the UI file, their labels and the arrows the widget's
// colour, so the cube wears the theme, also one chosen while it is shown. Created by the UI loader
// under the class name "OrientationCube"; main thread only.
class OrientationCube : public sui::Widget {
public:
    // The cube stands this far in front of the eye.
    static constexpr float kDistance = -20.0f;
    // Pointer pixels per radian of a drag.
    static constexpr float kDragPixelsPerRadian = 50.0f;
    // Picking ids of the cube's faces in the order the cuboid builds them: -z, +x, +z, -x, -y, +y.
    static constexpr std::array<uint8_t, 6> kFaceIds { 9, 8, 7, 10, 12, 11 };

    CIwFMat matrix;
    CIwMaterial material;
    CIwTexture texture;
    ICanvasScreen* screen = nullptr;
    std::array<uint32_t, 12> arrowIndices {};
    SR3Dmesh mesh;
    std::array<CIwFVec3, 12> arrowVerts {};
    bool pressed = false;
    bool dragged = false;
    uint16_t targetView = 0;
    CIwFVec2 lastPointer;
    // The faces' colour; the labels are painted in the widget's colour.
    CIwColour faceColour { 0xEE, 0xF2, 0xF7, 0xFF };

    OrientationCube();
    OrientationCube(const OrientationCube& other);
    OrientationCube& operator=(const OrientationCube&) = delete;
    ~OrientationCube() override;

    bool readProperties(sui::SuiReader& reader) override;
    void copyStyleFrom(sui::Widget* source) override;
    void init(ICanvasScreen* mainScreen);
    // The cube's viewport and projection, from the widget's rectangle.
    void setView();
    void draw() override;
    void drawChildren(const CIwFVec2&) override {}
    void update() override {}
    void drawArrows();
    void drawFacet(CIwFVec3* verts, unsigned short count, unsigned char id);
    // The picking pass of the cube; the scene calls it between its models and its handles.
    void drawTouchable();
    void drawTouchableArrows(editBox3D::handleID bottom, editBox3D::handleID right, editBox3D::handleID top,
                             editBox3D::handleID left);
    bool onDragging(sui::TouchEvent& event);
    bool onRelease(sui::TouchEvent& event);

    std::shared_ptr<sui::Widget> _clone() const override;

    // The arrow ids (bottom, right, top, left) for an axis view 1 to 6; zeros otherwise.
    static std::array<uint8_t, 4> arrowIds(int view);

private:
    SRscene* scene() const;
    CIwFMat cubeMatrix(const SRscene& scene) const;
    void listen();
    void loadLabels();
    // Paints the label picture in the face and label colours, on the GL texture once it is there.
    void paintLabels();

    // For each texel of the label picture, how much of it is label rather than face (0 to 255):
    // the picture's own light faces and dark letters, read once, paint any pair of colours.
    std::vector<uint8_t> labelShare;
    CIwColour paintedFace {};
    CIwColour paintedLabel {};

    static void draggingListener(sui::Event& event);
    static void releaseListener(sui::Event& event);
};
