// Drawing, picking and box selection of a scene model.
#include <algorithm>

#include "core/u3d.h"
#include "graphics/CIwMaterial.h"
#include "graphics/SR3D.h"
#include "graphics/rshapes.h"
#include "model/BoxUtil.h"
#include "model/SR3DsceneModel.h"

void SR3DsceneModel::render(SR3DmeshPool* pool, CIwFMat& parent, CIwFMat& view, bool forBed, unsigned bed,
                            bool setMaterial, CIwMaterial* drawMaterial, IwGxPrimType prim, unsigned depth,
                            bool vertexColours)
{
    // Hidden models, and when drawing one bed, models on other beds, are not drawn.
    if (!isShown() || (forBed && depth == 0 && bedIndex != int32_t(bed)))
        return;
    // A model on a bed is placed by its print matrix.
    CIwFMat world = ((forBed && depth == 0) ? printMatrix : modelMatrix) * parent;
    // A display object draws its own extras first.
    if (displayObject)
        displayObject->render(*this, pool, world, view, setMaterial, drawMaterial, prim, depth);
    // A group draws its children.
    if (modelType == TYPE_GROUP) {
        for (SR3DsceneModel& child : children)
            child.render(pool, world, view, forBed, bed, setMaterial, drawMaterial, prim, depth + 1, vertexColours);
        return;
    }
    if (modelType != TYPE_MESH && modelType != TYPE_TEXT)
        return;
    // The model-view matrix for this model.
    const CIwFMat modelView = world * view;
    SR3D::SetModelMatrix(&modelView);
    // A mesh model draws its pool mesh; support meshes only on a bed.
    if (modelType == TYPE_MESH) {
        SR3Dmesh* mesh = poolMesh(pool);
        if (!mesh)
            return;
        if (setMaterial)
            material.setCIWmaterial(drawMaterial, pool->textureGlName(material.textureIndex));
        if (!mesh->support || forBed)
            mesh->render(prim, vertexColours);
        return;
    }
    // A text model draws its letters.
    if (setMaterial)
        material.setCIWmaterial(drawMaterial, -1);
    text.render(drawMaterial, prim, vertexColours);
}

void SR3DsceneModel::renderBounds(CIwFMat& parent)
{
    if (!isShown() || !(hasMesh() || modelType == TYPE_TEXT) || boxutil::isEmpty(modelBox))
        return;
    const CIwFMat m = modelMatrix * parent;
    SR3D::SetModelMatrix(&m);
    rshapes::drawWireBox(modelBox.min, modelBox.max);
}

void SR3DsceneModel::renderSnapPoints(SR3DmeshPool*, CIwFMat& parent, CIwFMat& view, bool collect, CIwFVec2& pointer,
                                      bool keepScale, int modelIndex, std::vector<snapPoint>& out,
                                      CIwMaterial* drawMaterial, bool noDraw, bool ortho)
{
    if (snapPoints.empty() || !isShown())
        return;
    const CIwFMat world = modelMatrix * parent;
    const CIwFMat screen = world * view;
    for (size_t i = 0; i < snapPoints.size(); ++i) {
        snapPoint& point = snapPoints[i];
        // The connector's place on the screen.
        const CIwFVec3 projected = rshapes::point3D2D(point.frame.origin, screen, ortho);
        // While pairing, markers near the pointer grow, and the connector becomes a candidate.
        float s = point.markerScale;
        if (collect) {
            if (!keepScale) {
                const float d = CIwFVec2(projected.x - pointer.x, projected.y - pointer.y).GetLength();
                s = d == 0.0f ? 3.0f : std::clamp(50.0f / d, 1.0f, 3.0f);
                point.markerScale = s;
            }
            snapPoint candidate = point;
            candidate.screenPosition = projected;
            candidate.candidateModel = modelIndex;
            candidate.candidatePoint = int32_t(i);
            candidate.worldMatrix = world;
            candidate.markerScale = 1.0f / s;
            out.push_back(candidate);
        }
        // The marker in the connector's colour, then its second part in white. A weld connector
        // is where its own model attaches when that model is moved: on a model that is not
        // selected (a code of 0 or more) it is nothing to aim at, and its marker would stay on
        // the text after the selection is gone. It is still gathered; a drag that pairs onto it
        // shows it at the end of the pair's line.
        if (noDraw || !drawMaterial || (point.kind == snapPoint::KIND_WELD && modelIndex >= 0))
            continue;
        const float size = ortho ? 0.2f * s : s;
        drawMaterial->SetColAmbient(point.colour);
        SR3D::SetMaterial(drawMaterial);
        rshapes::drawSnapPoint(projected, point, size, true);
        drawMaterial->SetColAmbient(0xffffffu);
        SR3D::SetMaterial(drawMaterial);
        rshapes::drawSnapPoint(projected, point, size, false);
    }
}

bool SR3DsceneModel::touchMesh(CIwFVec2& point, touchObject& touch, SR3DmeshPool* pool, CIwFMat& parent,
                               CIwFMat& view, float scale)
{
    if (!visible)
        return false;
    touch.modelKind = modelType;
    CIwFMat m = modelMatrix * parent;
    if (modelType == TYPE_MESH) {
        SR3Dmesh* mesh = poolMesh(pool);
        if (!mesh || !mesh->touchMesh(point, touch, m, view, scale))
            return false;
        touch.partIndex = uint32_t(meshIndex);
        return true;
    }
    if (modelType == TYPE_TEXT) {
        for (size_t i = 0; i < text.letters.size(); ++i) {
            if (text.letters[i].touchMesh(point, touch, m, view, scale)) {
                touch.partIndex = uint32_t(i);
                return true;
            }
        }
        return false;
    }
    if (modelType == TYPE_GROUP)
        for (SR3DsceneModel& child : children)
            if (child.touchMesh(point, touch, pool, m, view, scale))
                return true;
    return false;
}

CIwFVec3 SR3DsceneModel::hitpointTop(CIwFVec3 p, SR3DmeshPool*, CIwFMat& parent)
{
    const CIwFVec3 miss { 0.0f, 0.0f, -10000.0f };
    if (!isShown() || !(p.x > box.min.x && p.x < box.max.x && p.z > box.min.z && p.z < box.max.z))
        return miss;
    // `box` is already in the parent's space; the parent matrix places it in the scene.
    const bbox3d b = box.bboxFromTbbox(parent);
    return { (b.min.x + b.max.x) / 2.0f, b.max.y, (b.min.z + b.max.z) / 2.0f };
}

bool SR3DsceneModel::point3dInRect(const CIwFVec2& min, const CIwFVec2& max, const CIwFVec3& p, const CIwFMat& m,
                                   bool ortho)
{
    const CIwFVec2 s = u3d::point3Dto2D(p, -800.0f, m, ortho);
    return min.x <= s.x && s.x <= max.x && min.y <= s.y && s.y <= max.y;
}

bool SR3DsceneModel::pointsInside2Dbox(const CIwFVec2& min, const CIwFVec2& max, const SR3DmeshPool* pool,
                                       const CIwFMat& parent, const CIwFMat& view, bool ortho) const
{
    if (!isShown())
        return true;
    const CIwFMat m = modelMatrix * parent;
    const auto meshInside = [&](const SR3Dmesh& mesh) {
        for (const CIwFVec3& v : mesh.verts)
            if (!point3dInRect(min, max, m.TransformVec(v), view, ortho))
                return false;
        return true;
    };
    if (modelType == TYPE_MESH) {
        const SR3Dmesh* mesh = poolMesh(pool);
        return !mesh || meshInside(*mesh);
    }
    if (modelType == TYPE_TEXT)
        return std::all_of(text.letters.begin(), text.letters.end(), meshInside);
    if (modelType == TYPE_GROUP)
        for (const SR3DsceneModel& child : children)
            if (!child.pointsInside2Dbox(min, max, pool, m, view, ortho))
                return false;
    return true;
}

bool SR3DsceneModel::bboxInside2Dbox(CIwFVec2 min, CIwFVec2 max, CIwFMat& view, bool ortho)
{
    for (int i = 0; i < 8; ++i)
        if (!point3dInRect(min, max, box.corner(i), view, ortho))
            return false;
    return true;
}
