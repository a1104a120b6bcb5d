// One frame of a scene: the picking pass that finds the model or handle under the pointer by colour
// ids, and the visible drawing of models, bed, edit box, connectors and supports.
#include "core/u3d.h"
#include "graphics/CIwMaterial.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "graphics/rshapes.h"
#include "model/BoxUtil.h"
#include "model/SR3Dmesh.h"
#include "scene/ISceneScreen.h"
#include "scene/SRscene.h"
#include "scene/grid3d.h"
#include "sui/Widget.h"

namespace {

// Picking colours must survive exactly: nothing that blends, dithers, samples or lights.
class FlatColourState {
public:
    FlatColourState()
    {
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
        glDisable(GL_DITHER);
        glDisable(GL_MULTISAMPLE);
        glDisable(GL_TEXTURE_2D);
    }
    ~FlatColourState() { glPopAttrib(); }
    FlatColourState(const FlatColourState&) = delete;
    FlatColourState& operator=(const FlatColourState&) = delete;
};

constexpr IwGxPrimType kTriangles = IwGxPrimType(4);
constexpr IwGxPrimType kLines = IwGxPrimType(1);

// A mesh as drawn: its arrays by place and size, and the in-place changes announced on them.
void addDrawnMesh(sui::PictureSignature& signature, const SR3Dmesh& mesh)
{
    signature.add(&mesh);
    signature.add(mesh.verts.data());
    signature.add(mesh.verts.size());
    signature.add(mesh.norms.data());
    signature.add(mesh.indices.data());
    signature.add(mesh.indices.size());
    signature.add(mesh.colours.data());
    signature.add(mesh.colours.size());
    signature.add(mesh.uvs.size());
    signature.add(mesh.drawCount);
    signature.add(mesh.primType);
    signature.add(mesh.arrayChanges());
    signature.add(mesh.material.diffuse);
    signature.add(mesh.material.ambient);
    signature.add(mesh.material.textureIndex);
}

void addDrawnPoint(sui::PictureSignature& signature, const snapPoint& point)
{
    signature.add(point.frame);
    signature.add(point.kind);
    signature.add(point.size);
    signature.add(point.colour);
    signature.add(point.flip);
    signature.add(point.boxMarker);
    signature.add(point.partnerId);
}

// A model and its subtree as drawn.
void addDrawnModel(sui::PictureSignature& signature, const SR3DsceneModel& model, const SR3DmeshPool* pool)
{
    signature.add(model.visible);
    signature.add(model.selected);
    signature.add(model.deleted);
    signature.add(model.modelMatrix);
    signature.add(model.modelType);
    signature.add(model.meshIndex);
    signature.add(model.colour);
    signature.add(model.material.diffuse);
    signature.add(model.material.ambient);
    signature.add(model.material.textureIndex);
    signature.add(model.bedStatus);
    signature.add(model.bedIndex);
    signature.add(model.printable);
    signature.add(model.printMatrix);
    signature.add(model.fileFlag15);
    signature.add(model.fileFlag16);
    signature.add(model.fileFlag17);
    signature.add(model.weldedGroup);
    signature.add(model.displayObject.get());
    if (pool && model.meshIndex >= 0 && size_t(model.meshIndex) < pool->meshList.size())
        addDrawnMesh(signature, pool->meshList[size_t(model.meshIndex)]);
    signature.add(model.text.letters.size());
    for (const SR3Dmesh& letter : model.text.letters)
        addDrawnMesh(signature, letter);
    signature.add(model.snapPoints.size());
    for (const snapPoint& point : model.snapPoints)
        addDrawnPoint(signature, point);
    signature.add(model.children.size());
    for (const SR3DsceneModel& child : model.children)
        addDrawnModel(signature, child, pool);
}

}  // namespace

void SRscene::addDrawnState(sui::PictureSignature& signature) const
{
    signature.add(modelChanges);
    signature.add(pool);
    signature.add(pool ? pool->meshList.data() : nullptr);
    signature.add(pool ? pool->meshList.size() : size_t(0));
    signature.add(models.models.size());
    for (const SR3DsceneModel& model : models.models)
        addDrawnModel(signature, model, pool);
    signature.add(lineColour);
    // The bed, or the backdrop.
    signature.add(environmentShown);
    addDrawnModel(signature, environment, pool);
    signature.add(environmentTexture.get());
    signature.add(grid);
    if (grid) {
        signature.add(grid->size);
        signature.add(grid->shape);
        signature.add(grid->radius);
    }
    signature.add(bedMargin);
    signature.add(screen ? screen->getBrimWidth() : 0.0f);
    signature.add(keyGridSnap);
    // The edit box, the tools and what the pointer last pressed.
    signature.add(editBox.matrix);
    signature.add(editBox.tool);
    signature.add(editBox.dragHandle);
    signature.add(editBox.modelIndex);
    signature.add(editHandle);
    signature.add(tool);
    signature.add(touchId);
    signature.add(draggingModels);
    signature.add(placing);
    signature.add(shiftHeld);
    signature.add(brushRadius);
    signature.add(splitPlane.get());
    signature.add(supports.size());
    for (const Support& pillar : supports) {
        signature.add(pillar.start);
        signature.add(pillar.end);
        signature.add(pillar.halfSize);
    }
}

CIwFVec2 SRscene::viewportPointer(int x, int y) const
{
    return CIwFVec2(float(x - viewport[2] / 2 - viewport[0]), float(y - viewport[3] / 2 - viewport[1]));
}

float SRscene::overlayScale() const { return orthographic ? cameraDistance / kReferenceDistance * 0.5f : 0.5f; }

void SRscene::setOverlayProjection() const
{
    const float s = overlayScale();
    const float w = float(viewport[2]), h = float(viewport[3]);
    SR3D::SetOrtho(-w * s, w * s, -h * s, h * s, 10.0f, 2500.0f);
}

int SRscene::touch(int x, int y, const std::function<void()>& drawCubeFaces)
{
    if (printMode)
        return 0;
    // Viewport, projection and scene matrix as in the visible frame.
    SR3D::setViewRect(viewport[0], viewport[1], viewport[2], viewport[3]);
    setProjection();
    setSceneMatrix();
    FlatColourState flat;
    // Model i in colour 256 + i.
    bbox3d selection;
    if (!models.models.empty()) {
        models.renderTouch(pool, viewMatrix, printMode, unsigned(printBed), placing);
        SR3D::Flush();
        selection = models.getBBoxSelection();
    }
    // The cube wins over the models wherever it is drawn.
    SR3D::SetModelMatrix(&viewMatrix);
    touchId = 0;
    SR3D::Flush();
    SR3D::Clear(GL_DEPTH_BUFFER_BIT);
    if (drawCubeFaces)
        drawCubeFaces();
    // The handles in their ids, for every tool, over the whole view: the cube draws in a rectangle
    // of its own.
    SR3D::setViewRect(viewport[0], viewport[1], viewport[2], viewport[3]);
    pointer = viewportPointer(x, y);
    setOverlayProjection();
    if (!boxutil::isEmpty(selection))
        editBox.draw(selection, viewAngles(), overlayScale(), models, viewMatrix, pointer, pan, orthographic, true,
                     false);
    // One pixel read back; the viewport's own edges read nothing.
    readTouchPixel(x, y);
    // What lies under the pointer.
    const int model = touchedModel();
    if (model >= 0) {
        models.touchMesh(pointer, touchRecord, model, pool, viewMatrix, kReferenceDistance);
        editBox.dragHandle = 0;
        hoverIsRotateHandle = false;
    } else {
        if (editHandle == 0) {
            if (!draggingModels && !rotatingView && touchId >= 1 && touchId <= 254) {
                editBox.dragHandle = uint32_t(touchId);
                hoverIsRotateHandle = touchId >= 13 && touchId <= 15;
            } else {
                editBox.dragHandle = 0;
            }
        }
        if (touchId >= 256)
            touchId = 0;
    }
    // The multisampling and the rest come back with the saved state.
    return touchId;
}

void SRscene::readTouchPixel(int x, int y)
{
    const int rx = x - viewport[0], ry = y - viewport[1];
    if (rx > 0 && rx < viewport[2] && ry > 0 && ry < viewport[3]) {
        uint8_t rgba[4] = { 0, 0, 0, 0 };
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        touchId = int32_t(uint32_t(rgba[0]) | (uint32_t(rgba[1]) << 8) | (uint32_t(rgba[2]) << 16));
    }
    pointer = viewportPointer(x, y);
}

void SRscene::getTouchMesh(int x, int y)
{
    pointer = CIwFVec2(float(x - viewport[0]), float(y - viewport[1]));
    readTouchPixel(x, y);
}

void SRscene::render(int x, int y)
{
    // A running view change advances before anything is drawn, so the whole frame shows the
    // camera it leaves behind: advanced after the models, the frame that ends a glide would show
    // them from where the camera was, while the view, finding the glide over and nothing changed
    // since that frame, would ask for no other.
    if (tweenState != 0)
        tween();
    // Viewport, depth test and lighting.
    SR3D::setViewRect(viewport[0], viewport[1], viewport[2], viewport[3]);
    glEnable(GL_DEPTH_TEST);
    setLighting();
    SR3D::LightingOn();
    glEnable(GL_NORMALIZE);
    setProjection();
    setSceneMatrix();
    // The models, lit solids and or lines in their model colours.
    bbox3d selection;
    if (!models.models.empty()) {
        if (solidShown) {
            glDisable(GL_CULL_FACE);
            models.render(pool, viewMatrix, true, kTriangles, false, printMode, unsigned(printBed), 0);
        }
        if (wireframeShown) {
            SR3D::LightingOff();
            models.render(pool, viewMatrix, false, kLines, false, printMode, unsigned(printBed), 0);
            SR3D::LightingOn();
        }
        selection = models.getBBoxSelection();
    }
    // Unlit lines and surfaces from here on.
    SR3D::SetModelMatrix(&viewMatrix);
    SR3D::LightingOff();
    glDisable(GL_CULL_FACE);
    // Where the knife or stretch will cut.
    if (splitPlane)
        splitPlane->render();
    // The bed, or the backdrop of a model kit.
    if (!environmentShown || printMode) {
        if (grid) {
            SR3D::SetMaterial(nullptr);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            grid->draw(bedMargin, screen ? screen->getBrimWidth() : 0.0f, true, keyGridSnap);
            glDisable(GL_BLEND);
        }
    } else {
        SR3D::SetMaterial(environmentMaterial.get());
        CIwFMat identity;
        environment.render(pool, identity, viewMatrix, printMode, unsigned(printBed), true, drawMaterial.get(),
                           kTriangles, 0);
    }
    // The selection's box, unless a tool hides the edit box.
    editBoxShown = !boxutil::isEmpty(selection) && tool != TOOL_STRETCHING && tool != TOOL_SCULPT;
    if (editBoxShown)
        models.renderBounds(viewMatrix);
    // The pointer in viewport coordinates.
    pointer = viewportPointer(x, y);
    // The sculpt brush on the touched triangle's plane.
    if (tool == TOOL_SCULPT && touchId > 0 && markerSphere && touchRecord.hit()) {
        const CIwFVec3 at = u3d::touchPoint2Dto3D(pointer, kReferenceDistance, cameraDistance, orthographic, pan,
                                                  viewMatrix, touchRecord.normal, touchRecord.corners[0], false);
        const CIwFMat brush = CIwFMat::scaling({ brushRadius, brushRadius, brushRadius }) * CIwFMat::translation(at)
                              * viewMatrix;
        SR3D::SetModelMatrix(&brush);
        markerSphere->render(kTriangles);
        SR3D::SetModelMatrix(&viewMatrix);
    }
    // The edit box in the overlay projection.
    setOverlayProjection();
    if (editBoxShown) {
        refreshEditBoxFrame();
        editBox.draw(selection, viewAngles(), overlayScale(), models, viewMatrix, pointer, pan, orthographic, false,
                     shiftHeld);
    }
    // Connectors; while models are dragged this also finds the pair the release mates.
    if (!printMode && !shiftHeld)
        models.renderSnapPoints(pool, viewMatrix, overlayScale(), true, pointer, draggingModels, snapRefA, snapRefB,
                                snapMaterial.get(), snapsHidden, orthographic);
    // Support pillars and the one that follows the pointer.
    for (const Support& pillar : supports)
        rshapes::drawPspBox(pillar.start - pillar.halfSize, pillar.end + pillar.halfSize, viewMatrix, orthographic);
    if (tool == TOOL_SUPPORT && touchRecord.hit() && !orthographic && !draggingModels && touchId > 0) {
        newSupport.start = touchRecord.corners[0];
        newSupport.end = CIwFVec3(newSupport.start.x, touchRecord.normal.y > 0 ? 100.0f : 0.0f, newSupport.start.z);
        rshapes::drawPspBox(newSupport.start - newSupport.halfSize, newSupport.end + newSupport.halfSize, viewMatrix,
                            orthographic);
    }
    glEnable(GL_DEPTH_TEST);
}
