#pragma once

#include <string>

#include "core/CIwFMat.h"
#include "core/CIwFMat2D.h"
#include "core/CIwFVec2.h"

class CIw2DImage;

// The 2D transform box of the design editor: a rotated, scaled rectangle with corner and side
// handles. Angles are degrees, counter-clockwise. The design reader uses it to mirror imported
// plotter drawings into place (set, flip, setShapeMatrix2).
class editBox {
public:
    enum Handle { kNone = 0, kRotate = 9, kFreeScale = 10 };

    CIwFVec2 centre;
    CIwFVec2 size;
    CIwFVec2 scale { 1.0f, 1.0f };
    CIwFVec2 startScale { 1.0f, 1.0f };
    CIwFVec2 pivot;
    CIwFVec2 startSize;
    bool handlesShown { true };
    bool secondHandleFlag { true };
    bool barFlag { false };
    float startAngle { 0.0f };
    float angle { 0.0f };
    int activeHandle { kNone };
    float unusedValue { 1.0f };
    bool unusedFlag { false };
    CIwFVec2 scaleChange { 1.0f, 1.0f };
    bool visible { false };
    bool secondShowFlag { false };
    bool barMode { false };
    float handleSize { 5.0f };
    float pixel { 1.0f };
    float lineGap { 5.0f };
    CIwFMat boxMatrix;
    CIwFMat secondMatrix;
    CIw2DImage* images[4] { nullptr, nullptr, nullptr, nullptr };  // not owned

    editBox() = default;
    editBox(CIwFVec2 centre, CIwFVec2 size, float angle);

    void set(CIwFVec2 centre, CIwFVec2 size, CIwFVec2 pivot, bool visible, bool second, float angle);
    void reset();
    void show(bool v, bool second) { visible = v; secondShowFlag = second; }
    void hide(bool v, bool second) { visible = v; secondShowFlag = second; }
    void mirror() { scale.x = -scale.x; }
    void flip() { scale.y = -scale.y; }

    void Rotate(float a) { angle = a; }
    CIwFMat2D Rotate() const;
    CIwFMat2D Scale();
    CIwFMat ToMatrix() const;
    CIwFMat ToRotMatrix() const;
    CIwFMat ToiMatrix() const;

    CIwFMat setShapeMatrix(const CIwFMat& shape, const CIwFMat& view);
    CIwFMat setShapeMatrix2(const CIwFMat& shape);
    CIwFMat setShapeMatrix2i(const CIwFMat& shape);

    int touch(CIwFVec2 p, float) const;
    void dragPoint(int id, CIwFVec2 p, CIwFVec2 previous);
    void changePoint(CIwFVec2* points, CIwFVec2 delta, int i, int j, bool doX, bool doY);
    void setPoint(CIwFVec2* points, CIwFVec2 delta, int i, int j);

    void draw(float zoom);
    void drawSquare(CIwFVec2 c, float half, float angle, bool highlighted) const;
    void drawBar(CIwFVec2 c, float halfLength, float halfWidth, float angle, bool highlighted) const;
    void drawLineSect(CIwFVec2 a, CIwFVec2 b) const;
    void setHandleImages(CIw2DImage* i1, CIw2DImage* i2, CIw2DImage* i3, CIw2DImage* i4);

    // Handle positions 1 to 8 (index 0 to 7): corners, then side midpoints.
    void handlePositions(CIwFVec2 out[8]) const;

private:
    CIwFVec2 local(float lx, float ly) const;
    bool scaleBy(float fx, float fy, bool doX, bool doY);
};

// Loads the four corner images of the edit box. The 2D layer loads no images (CreateImage gives
// null), so there is nothing to release yet.
class editBoxHandles {
public:
    editBoxHandles() = default;
    editBoxHandles(const editBoxHandles&) = delete;
    editBoxHandles& operator=(const editBoxHandles&) = delete;

    void loadHandles(editBox& box, const std::string& name1, const std::string& name2, const std::string& name3,
                     const std::string& name4);

private:
    CIw2DImage* m_images[4] { nullptr, nullptr, nullptr, nullptr };
};

// x when finite and at least the smallest normal float in magnitude; else +1.1754944e-38.
float notZerof(float x);
CIwFVec2 rotPoint(float cx, float cy, float dx, float dy, float angle);
bool ptouch(CIwFVec2 p, CIwFVec2 c, float tx, float ty, float& best);
bool ptouch(CIwFVec2 p, CIwFVec2 c, float t, float& best);
