// The orientation cube: drawn with the current scene's view rotation, picked with the handle ids
// 7 to 12, and turning the view by a click on a face or arrow or by a drag.
#include "scene/OrientationCube.h"

#include <algorithm>

#include "core/ResourceLocator.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "scene/ICanvasScreen.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "shapes/SR3Dshapes.h"
#include "sui/Engine.h"
#include "sui/SuiReader.h"

namespace {

constexpr IwGxPrimType kTriangles = IwGxPrimType(4);
constexpr float kHalfSize = 0.9f;
constexpr const char* kLabelImage = "images/infocube.png";
// The picture's own letter colour: a cube made without a UI file looks as the picture does.
constexpr CIwColour kPictureLabel { 0x1F, 0x23, 0x28, 0xFF };
// The cube's light, a direction in eye space (w = 0): from above, a little right, mostly in front.
constexpr std::array<float, 4> kLightDirection { 0.35f, 0.45f, 0.82f, 0.0f };

// Four arrows in the plane z = -0.9: bottom, right, top, left.
constexpr std::array<CIwFVec3, 12> kArrowVerts { {
    { 0, -1, -0.9f }, { 0.2f, -1.2f, -0.9f }, { -0.2f, -1.2f, -0.9f },
    { 1, 0, -0.9f }, { 1.2f, 0.2f, -0.9f }, { 1.2f, -0.2f, -0.9f },
    { 0, 1, -0.9f }, { -0.2f, 1.2f, -0.9f }, { 0.2f, 1.2f, -0.9f },
    { -1, 0, -0.9f }, { -1.2f, -0.2f, -0.9f }, { -1.2f, 0.2f, -0.9f },
} };

// The arrows' views (bottom, right, top, left) for the axis views front, right, back, left, top
// and bottom.
constexpr std::array<std::array<uint8_t, 4>, 6> kArrowIds { {
    { 12, 8, 11, 10 },
    { 12, 9, 11, 7 },
    { 12, 10, 11, 8 },
    { 12, 7, 11, 9 },
    { 7, 8, 9, 10 },
    { 7, 10, 9, 8 },
} };

}  // namespace

OrientationCube::OrientationCube()
{
    for (uint32_t i = 0; i < arrowIndices.size(); ++i)
        arrowIndices[i] = i;
    arrowVerts = kArrowVerts;
    color = kPictureLabel;
    mesh = SR3Dshapes::cuboid({ 0, 0, 0 }, { kHalfSize, kHalfSize, kHalfSize }, 1, 0xffffffff, true);
    material.SetColAmbient(100, 100, 100, 255);
    material.SetColDiffuse(100, 100, 100, 255);
    material.SetColEmissive(150, 150, 150, 255);
    // No highlight: with the scene's light, the default specular colour and its wide highlight
    // pushed every face to full white, so the faces could not be told apart by their shading.
    material.SetColSpecular(0, 0, 0, 255);
    loadLabels();
    listen();
}

// A copy (a template clone of the UI loader) loads its own labels: a texture is never shared.
OrientationCube::OrientationCube(const OrientationCube& other)
    : sui::Widget(other), matrix(other.matrix), material(other.material), screen(other.screen),
      arrowIndices(other.arrowIndices), mesh(other.mesh), arrowVerts(other.arrowVerts), faceColour(other.faceColour)
{
    material.SetTexture(nullptr);
    loadLabels();
}

OrientationCube::~OrientationCube() = default;

void OrientationCube::loadLabels()
{
    if (!sui::Engine::running())
        return;
    // The image folder of the UI files, where the toolkit finds every other image too.
    const std::string path = resources::combinePath(sui::engine().resDir, kLabelImage);
    texture.LoadFromFile(path.c_str());
    const uint8_t* texels = texture.GetTexelData();
    if (!texels || texture.GetBytesPerPixel() != 4) {
        SDL_Log("The orientation cube has no face labels: %s", path.c_str());
        return;
    }
    // The lightest texels are face, the darkest letter; the anti-aliased edges and the rim lie
    // between and keep their place between the two colours.
    const size_t count = size_t(texture.GetWidth()) * texture.GetHeight();
    std::vector<int> brightness(count);
    int lightest = 0, darkest = 3 * 255;
    for (size_t i = 0; i < count; ++i) {
        brightness[i] = texels[4 * i] + texels[4 * i + 1] + texels[4 * i + 2];
        lightest = std::max(lightest, brightness[i]);
        darkest = std::min(darkest, brightness[i]);
    }
    const int range = std::max(1, lightest - darkest);
    labelShare.resize(count);
    for (size_t i = 0; i < count; ++i)
        labelShare[i] = uint8_t((lightest - brightness[i]) * 255 / range);
    paintLabels();
    material.SetTexture(&texture);
}

void OrientationCube::paintLabels()
{
    uint8_t* texels = texture.GetTexelData();
    if (!texels || labelShare.empty())
        return;
    const CIwColour face = faceColour;
    const CIwColour label = color;
    auto mix = [](uint8_t from, uint8_t to, int share) { return uint8_t(from + (int(to) - int(from)) * share / 255); };
    for (size_t i = 0; i < labelShare.size(); ++i) {
        texels[4 * i] = mix(face.r, label.r, labelShare[i]);
        texels[4 * i + 1] = mix(face.g, label.g, labelShare[i]);
        texels[4 * i + 2] = mix(face.b, label.b, labelShare[i]);
        texels[4 * i + 3] = 255;
    }
    if (texture.IsUploaded())
        texture.ChangeTexels(texels, GL_RGBA);
    else
        texture.Upload();
    paintedFace = face;
    paintedLabel = label;
}

bool OrientationCube::readProperties(sui::SuiReader& reader)
{
    sui::Widget::readProperties(reader);
    reader.readColor(faceColour, "faceColor", nullptr);
    return true;
}

void OrientationCube::copyStyleFrom(sui::Widget* source)
{
    sui::Widget::copyStyleFrom(source);
    if (auto* other = dynamic_cast<OrientationCube*>(source); other && other != this)
        faceColour = other->faceColour;
}

void OrientationCube::listen()
{
    addListener(sui::EventCode::Press, draggingListener, this);
    addListener(sui::EventCode::Move, draggingListener, this);
    addListener(sui::EventCode::Release, releaseListener, this);
    addListener(sui::EventCode::DoubleClick, releaseListener, this);
}

std::shared_ptr<sui::Widget> OrientationCube::_clone() const { return std::make_shared<OrientationCube>(*this); }

void OrientationCube::init(ICanvasScreen* mainScreen) { screen = mainScreen; }

SRscene* OrientationCube::scene() const
{
    SR3Dcanvas* canvas = screen ? screen->canvas() : nullptr;
    return canvas ? canvas->currentScene() : nullptr;
}

std::array<uint8_t, 4> OrientationCube::arrowIds(int view)
{
    if (view < 1 || view > 6)
        return { 0, 0, 0, 0 };
    return kArrowIds[size_t(view - 1)];
}

CIwFMat OrientationCube::cubeMatrix(const SRscene& s) const
{
    CIwFMat m = s.yawMatrix * s.pitchMatrix;
    m.t = CIwFVec3(0, 0, kDistance);
    return m;
}

void OrientationCube::setView()
{
    const int windowHeight = SR3D::GetScreenHeight();
    SR3D::setViewRect(int(screenPos.x), int(float(windowHeight) - screenPos.y - size.y), int(size.x), int(size.y));
    SR3D::SetFarZNearZ(250.0f, 0.1f);
    SR3D::SetPerspMul(800.0f);
}

void OrientationCube::draw()
{
    SRscene* s = scene();
    if (!s)
        return;
    sui::engine().finishDrawing();
    // A theme changed since the last frame: the labels are painted in its colours first.
    if (!(paintedFace == faceColour) || !(paintedLabel == color))
        paintLabels();
    // Viewport, light and a depth buffer of its own.
    setView();
    // A light of its own from above, right and in front, so the faces the view shows get
    // different shades: the scene's light shines along the view and lit the top and front faces
    // alike in the default view. The scene's light comes back at the end.
    glPushAttrib(GL_LIGHTING_BIT);
    s->setLighting();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, kLightDirection.data());
    SR3D::LightingOn();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    SR3D::Clear(GL_DEPTH_BUFFER_BIT);
    // The cube, turned as the view is.
    matrix = cubeMatrix(*s);
    SR3D::SetModelMatrix(&matrix);
    SR3D::SetMaterial(&material);
    mesh.render(kTriangles, false);
    // The arrows, in an axis view only.
    if (s->dragPlaneView > 0)
        drawArrows();
    glColor4ub(0, 0, 0, 255);
    SR3D::LightingOff();
    glPopAttrib();
    SR3D::SetModelMatrix(&s->viewMatrix);
    SR3D::SetMaterial(nullptr);
    sui::engine().resetGl();
}

void OrientationCube::drawArrows()
{
    SR3D::LightingOff();
    glDisable(GL_TEXTURE_2D);
    matrix = CIwFMat::translation({ 0, 0, kDistance });
    SR3D::SetModelMatrix(&matrix);
    SR3D::SetColStream(nullptr);
    SR3D::SetUVStream(nullptr);
    SR3D::SetNormStream(nullptr);
    // In the labels' colour, which stands off the view's background in either theme.
    glColor4ub(color.r, color.g, color.b, 255);
    glDisable(GL_CULL_FACE);
    SR3D::SetVertStreamModelSpace(arrowVerts.data());
    SR3D::DrawPrims(GL_TRIANGLES, arrowIndices.data(), int(arrowIndices.size()));
    SR3D::Flush();
    glEnable(GL_CULL_FACE);
}

void OrientationCube::drawFacet(CIwFVec3* verts, unsigned short count, unsigned char id)
{
    glDisable(GL_CULL_FACE);
    glColor4ub(id, 0, 0, 255);
    SR3D::SetVertStreamModelSpace(verts);
    SR3D::DrawPrims(GL_TRIANGLES, nullptr, count);
    SR3D::Flush();
    glEnable(GL_CULL_FACE);
}

void OrientationCube::drawTouchable()
{
    SRscene* s = scene();
    if (!s)
        return;
    SR3D::LightingOff();
    setView();
    matrix = cubeMatrix(*s);
    SR3D::SetModelMatrix(&matrix);
    SR3D::SetColStream(nullptr);
    SR3D::SetUVStream(nullptr);
    SR3D::SetNormStream(nullptr);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_COLOR_MATERIAL);
    for (size_t k = 0; k < kFaceIds.size() && mesh.verts.size() > 6 * k; ++k) {
        const unsigned short count = uint16_t(std::min<size_t>(6, mesh.verts.size() - 6 * k));
        drawFacet(&mesh.verts[6 * k], count, kFaceIds[k]);
    }
    matrix = CIwFMat::translation({ 0, 0, kDistance });
    SR3D::SetModelMatrix(&matrix);
    if (s->dragPlaneView >= 1 && s->dragPlaneView <= 6) {
        const std::array<uint8_t, 4> ids = arrowIds(s->dragPlaneView);
        drawTouchableArrows(editBox3D::handleID(ids[0]), editBox3D::handleID(ids[1]), editBox3D::handleID(ids[2]),
                            editBox3D::handleID(ids[3]));
    }
}

void OrientationCube::drawTouchableArrows(editBox3D::handleID bottom, editBox3D::handleID right,
                                          editBox3D::handleID top, editBox3D::handleID left)
{
    const std::array<editBox3D::handleID, 4> ids { bottom, right, top, left };
    for (size_t i = 0; i < ids.size(); ++i)
        drawFacet(&arrowVerts[3 * i], 3, uint8_t(ids[i]));
}

bool OrientationCube::onDragging(sui::TouchEvent& event)
{
    if (!(event.buttons & 1))
        return true;
    SRscene* s = scene();
    const CIwFVec2 at(float(event.x), float(event.y));
    if (event.type == sui::EventCode::Press) {
        event.hookPointer();
        // The face or arrow under the press itself, not the one the last frame found under the
        // pointer before it moved here.
        if (SR3Dcanvas* canvas = screen ? screen->canvas() : nullptr)
            canvas->pickUnder(event.x, event.y);
        if (s && s->touchId >= 7 && s->touchId <= 12)
            targetView = uint16_t(s->touchId - 6);
        lastPointer = at;
        pressed = true;
        dragged = false;
    } else if (pressed) {
        const float dx = (at.x - lastPointer.x) / kDragPixelsPerRadian;
        const float dy = (at.y - lastPointer.y) / kDragPixelsPerRadian;
        if (s) {
            s->yaw -= dx;
            s->pitch += dy;
        }
        lastPointer = at;
        dragged = dx != 0.0f || dy != 0.0f;
    }
    return true;
}

bool OrientationCube::onRelease(sui::TouchEvent&)
{
    SRscene* s = scene();
    if (s) {
        if (dragged)
            s->viewCode = 0;
        else if (targetView != 0)
            s->rotateScene(targetView, s->orthographic);
    }
    if (screen)
        screen->onCurrentSceneChanged();
    pressed = false;
    dragged = false;
    targetView = 0;
    return true;
}

void OrientationCube::draggingListener(sui::Event& event)
{
    static_cast<OrientationCube*>(event.data)->onDragging(static_cast<sui::TouchEvent&>(event));
}

void OrientationCube::releaseListener(sui::Event& event)
{
    static_cast<OrientationCube*>(event.data)->onRelease(static_cast<sui::TouchEvent&>(event));
}
