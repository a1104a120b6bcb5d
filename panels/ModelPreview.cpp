#include "panels/ModelPreview.h"

#include <GL/gl.h>

#include "app/DesignScreen.h"
#include "graphics/CIwMaterial.h"
#include "graphics/SR3D.h"
#include "model/SR3DmeshPool.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "sui/Engine.h"

namespace {

// The lens: the reference distance of the 3D view as the focal length, and a depth range that
// holds a bed-sized model around the preview's distance.
constexpr float kFocalLength = 800.0f;
constexpr float kFarZ = 4000.0f;
constexpr float kNearZ = 10.0f;

}  // namespace

ModelPreview::ModelPreview() : material(std::make_unique<CIwMaterial>()) {}

ModelPreview::~ModelPreview() = default;

void ModelPreview::draw()
{
    // Nothing to draw from before the main screen is known.
    SRscene* scene = designScreen && designScreen->canvas() ? designScreen->canvas()->currentScene() : nullptr;
    if (!scene)
        return;

    // The widget's own viewport (GL counts rows from the bottom), lit, with a fresh depth buffer.
    sui::engine().finishDrawing();
    const int windowHeight = SR3D::GetScreenHeight();
    SR3D::setViewRect(int(screenPos.x), windowHeight - int(screenPos.y) - int(size.y), int(size.x), int(size.y));
    SR3D::SetFarZNearZ(kFarZ, kNearZ);
    SR3D::SetPerspMul(kFocalLength);
    scene->setLighting();
    SR3D::LightingOn();
    glEnable(GL_DEPTH_TEST);
    SR3D::Clear(GL_DEPTH_BUFFER_BIT);

    // Spun about y first, then tilted about x, and moved in front of the eye, which looks down
    // the negative z axis as the 3D view's camera does.
    tiltMatrix = CIwFMat::rotationX(tiltAngle);
    spinMatrix = CIwFMat::rotationY(spinAngle);
    modelMatrix = spinMatrix * tiltMatrix;
    modelMatrix.t.z -= kDistance;

    SR3DmeshPool* pool = scene->pool;
    if (pool) {
        SR3D::SetMaterial(material.get());
        for (size_t i = size_t(std::max(firstMesh, 0)); i < pool->meshList.size(); ++i) {
            SR3D::SetModelMatrix(&modelMatrix);
            pool->meshList[i].render(IW_GX_TRI_LIST);
        }
    }

    spinAngle += kSpinStep;
    if (spinAngle >= kSpinWrap)
        spinAngle = 0.0f;
    SR3D::Flush();
    SR3D::LightingOff();
    SR3D::SetMaterial(nullptr);
    sui::engine().resetGl();
}
