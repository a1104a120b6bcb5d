// Cutting the selection with a plane (the knife) and the stretch that keeps the far side of the cut
// as a moving preview until it is committed or cancelled.
#include <memory>

#include "core/u3d.h"
#include "model/BoxUtil.h"
#include "model/SR3DSplit.h"
#include "model/SR3DmergeTriangles.h"
#include "scene/ISceneScreen.h"
#include "scene/SRscene.h"
#include "scene/SplitPlaneDisplayObject.h"

namespace {

StretchToolGroupDisplayObject* groupPreview(const SR3DsceneModel& model)
{
    return dynamic_cast<StretchToolGroupDisplayObject*>(model.displayObject.get());
}

StretchToolMeshDisplayObject* meshPreview(const SR3DsceneModel& model)
{
    return dynamic_cast<StretchToolMeshDisplayObject*>(model.displayObject.get());
}

// A group of the given models in the parent's frame.
SR3DsceneModel groupOf(std::vector<SR3DsceneModel>& children, int tabRef)
{
    SR3DsceneModel group;
    group.newGroup(children, tabRef);
    return group;
}

}  // namespace

CIwFVec3 SRscene::inverseViewRotation(const CIwFMat& view, const CIwFVec3& v)
{
    return { view.GetRow(0) * v, view.GetRow(1) * v, view.GetRow(2) * v };
}

void SRscene::calcRays(CIwFVec2 a, CIwFVec2 b, CIwFVec3& eye, CIwFVec3& pa, CIwFVec3& pb)
{
    // World units per window pixel at the camera's target.
    const float s = cameraDistance / kReferenceDistance;
    const CIwFVec2 centre(float(viewport[0] + viewport[2] / 2), float(viewport[1] + viewport[3] / 2));
    const CIwFVec2 da = a - centre, db = b - centre;
    pa = inverseViewRotation(viewMatrix, { da.x * s, da.y * s, 0 }) - pan;
    pb = inverseViewRotation(viewMatrix, { db.x * s, db.y * s, 0 }) - pan;
    const CIwFVec3& t = viewMatrix.t;
    if (!orthographic) {
        // The camera position.
        eye = inverseViewRotation(viewMatrix, t * -1.0f);
        return;
    }
    // A point behind the middle of the line: the rays of an orthographic view are parallel.
    const CIwFVec3 e = inverseViewRotation(viewMatrix, { -t.x, -t.y, -1 - t.z });
    eye = inverseViewRotation(viewMatrix, { (da.x + db.x) * s / 2, (da.y + db.y) * s / 2, e.z }) - pan;
}

bool SRscene::split(CIwFVec2 a, CIwFVec2 b)
{
    CIwFVec3 eye, pa, pb;
    calcRays(a, b, eye, pa, pb);
    // The plane through the eye and the line's two ends: it cuts where the line is seen.
    const CIwFVec3 normal = u3d::unitNormal(pa, pb, eye);
    if (tool != TOOL_STRETCHING)
        return split(normal, pa);
    // That plane leans with the view, and the stretch moves one side along its normal: from the
    // opening view a box would grow up and back at once, lifting its far side off the bed. A
    // stretch cuts instead with the plane that stands along the axis the view looks most along (as
    // the line's plane preview does), turned as little as may be from the seen one: its normal is
    // the seen plane's less its part along that axis (the seen plane holds a ray of sight, so its
    // normal never lies near that axis). So a box seen from above grows along the bed and one seen
    // from the front grows upright, a box either way.
    CIwFVec3 standing = normal;
    const int axis = SplitPlaneDisplayObject::mainViewAxis(*this);
    (axis == 0 ? standing.x : axis == 1 ? standing.y : standing.z) = 0.0f;
    if (standing.GetLengthSquared() < 0.01f)
        return split(normal, pa);
    standing = u3d::normalise(standing);
    // It meets the seen plane where the line's middle is seen at the depth of the selection's
    // centre: the point of that ray nearest the centre.
    CIwFVec3 point = pa;
    bbox3d selection;
    for (const SR3DsceneModel& model : models.models)
        if (model.visible && !model.deleted && model.selected)
            boxutil::grow(selection, model.box);
    if (!boxutil::isEmpty(selection)) {
        const CIwFVec3 middle = (pa + pb) * 0.5f;
        const CIwFVec3 ray = u3d::normalise(middle - eye);
        point = middle + ray * ((selection.centre() - middle) * ray);
    }
    return split(standing, point);
}

bool SRscene::split(CIwFVec3 normal, CIwFVec3 point)
{
    models.models.reserve(models.models.size() + 2);
    stretchGeometry.setPlane(normal);
    const bool ok = splitGroup(models.models, models.models, normal, point, models.models, CIwFMat::g_Identity,
                               CIwFMat::g_Identity, true);
    if (tool != TOOL_STRETCHING)
        return ok;
    if (!ok) {
        // Nothing divided: the stretch ends before it began.
        endTool();
        splitPlane->hide();
        return false;
    }
    // The pointer drags on a plane that contains the normal, so its moves run along it. Without the
    // preview quad that plane is the one facing the camera most squarely: its normal is the line of
    // sight less its part along the stretch normal. A direction fixed in the world (the normal
    // crossed with (1, 1, 1)) can leave the plane seen nearly edge-on, as it is for a line drawn up
    // the screen from the home view; the pointer's rays then meet it far away or behind the camera,
    // and a drag stretches by the wrong amount, even the wrong way.
    CIwFVec3 along;
    if (splitPlane->hidden) {
        const CIwFVec3 sight = inverseViewRotation(viewMatrix, { 0, 0, 1 });
        along = sight - normal * (sight * normal);
        if (along.GetLengthSquared() < 1e-6f) {
            // The view looks along the normal: no plane through it faces the camera.
            along = CIwFVec3(normal.y - normal.z, normal.z - normal.x, normal.x - normal.y);
            if (along.GetLengthSquared() < 1e-12f)
                along = u3d::crossProduct(normal, { 1, 0, 0 });
        }
    } else {
        const CIwFVec3* c = splitPlane->corners;
        along = ((c[0] + c[1]) - (c[2] + c[3])) * 0.5f;
    }
    stretchGeometry.inPlaneDirection = along;
    if (boxutil::isEmpty(splitPlane->modelBox))
        splitPlane->modelBox = stretchGeometry.box;
    splitPlane->update(this, normal, point);
    return true;
}

bool SRscene::splitGroup(std::vector<SR3DsceneModel>& first, std::vector<SR3DsceneModel>& second,
                         const CIwFVec3& normal, const CIwFVec3& point, std::vector<SR3DsceneModel>& list,
                         const CIwFMat& transform, const CIwFMat& partTransform, bool top)
{
    const bool stretching = tool == TOOL_STRETCHING;
    SR3DsceneModel firstPart, secondPart;
    firstPart.modelType = secondPart.modelType = SR3DsceneModel::TYPE_GROUP;
    firstPart.tabRef = secondPart.tabRef = sceneId;
    std::shared_ptr<StretchToolGroupDisplayObject> wholes;
    if (stretching) {
        wholes = std::make_shared<StretchToolGroupDisplayObject>(stretchGeometry);
        firstPart.displayObject = wholes;
        if (top)
            stretchGeometry.box = bbox3d();
    }
    bool result = false;
    for (size_t i = 0; i < list.size(); ++i) {
        SR3DsceneModel& model = list[i];
        if (!model.visible || model.deleted || (top && !model.selected))
            continue;
        if (top && stretching)
            boxutil::grow(stretchGeometry.box, model.box);
        if (split(firstPart, secondPart, normal, point, model, transform))
            result = true;
    }
    if (stretching) {
        // Far-side models of nested groups come back on the second list: they join this level's.
        for (SR3DsceneModel& model : secondPart.children)
            wholes->wholeModels.push_back(model);
        secondPart.children.clear();
    }
    const bool secondReceived = stretching ? !wholes->wholeModels.empty() : !secondPart.children.empty();
    if (!firstPart.children.empty() && secondReceived)
        result = true;
    if (top) {
        if (!result)
            return false;
        if (stretching) {
            models.getSelections(stretchGeometry.savedSelection);
        } else {
            closeOpenRecord();
            undoHistory.logUndo(undoredo::SPLIT, models);
        }
        models.deleteSelections(nullptr, false);
    }
    if (stretching && !top && firstPart.children.empty()) {
        // Nothing of this group stays on the near side: its far models go up to the enclosing
        // preview in that preview's frame.
        for (SR3DsceneModel& model : wholes->wholeModels) {
            model.modelMatrix = model.modelMatrix * partTransform;
            model.calcBounds(pool, CIwFMat::g_Identity);
            second.push_back(model);
        }
        return result;
    }
    addSplitGroupPart(first, firstPart, partTransform, top);
    addSplitGroupPart(second, secondPart, partTransform, top);
    if (top) {
        if (!stretching)
            undoHistory.postLogUndo(models);
        // After a knife cut the near side's result stays selected and the far side's does not.
        if (!models.models.empty())
            models.models.back().selected = 0;
        notifyObjectsChanged();
    }
    return result;
}

bool SRscene::split(SR3DsceneModel& first, SR3DsceneModel& second, const CIwFVec3& normal, const CIwFVec3& point,
                    SR3DsceneModel& model, const CIwFMat& transform)
{
    const bool stretching = tool == TOOL_STRETCHING;
    const CIwFMat world = model.modelMatrix * transform;
    auto* wholes = groupPreview(first);
    // A model on one side only goes there whole.
    const auto sendWhole = [&](bool nearSide) {
        SR3DsceneModel copy = model;
        copy.selected = 0;
        if (nearSide)
            first.children.push_back(copy);
        else if (stretching && wholes)
            wholes->wholeModels.push_back(copy);
        else
            second.children.push_back(copy);
    };
    switch (model.modelType) {
    case SR3DsceneModel::TYPE_GROUP:
        return splitGroup(first.children, second.children, normal, point, model.children, world, model.modelMatrix,
                          false);
    case SR3DsceneModel::TYPE_MESH: {
        if (!pool || model.meshIndex < 0 || size_t(model.meshIndex) >= pool->meshList.size())
            return false;
        SR3DSplit cut(pool->meshList[size_t(model.meshIndex)], world, normal, point);
        if (!cut.split(stretching)) {
            sendWhole(!cut.negIndices.empty());
            return false;
        }
        cutInto(cut, first.children, second.children, model);
        return true;
    }
    case SR3DsceneModel::TYPE_TEXT: {
        if (!pool)
            return false;
        std::vector<SR3DsceneModel> nearLetters, farLetters;
        const size_t poolBefore = pool->meshList.size();
        bool anyCut = false;
        for (const SR3Dmesh& letter : model.text.letters) {
            SR3DSplit cut(letter, world, normal, point);
            if (cut.split(stretching)) {
                anyCut = true;
                cutInto(cut, nearLetters, farLetters, model);
                continue;
            }
            // A whole letter becomes a mesh model of its own on its side.
            if (!pool->appendMesh(letter)) {
                showErrorDialog("NoMemory");
                continue;
            }
            addModelTo(cut.negIndices.empty() ? farLetters : nearLetters, unsigned(pool->meshList.size() - 1), model);
        }
        const bool divided = anyCut || (!nearLetters.empty() && !farLetters.empty());
        if (stretching) {
            SR3DsceneModel group = groupOf(nearLetters, sceneId);
            auto letters = std::make_shared<StretchToolGroupDisplayObject>(stretchGeometry);
            letters->wholeModels = std::move(farLetters);
            group.displayObject = letters;
            first.children.push_back(group);
        } else if (divided) {
            first.children.push_back(groupOf(nearLetters, sceneId));
            second.children.push_back(groupOf(farLetters, sceneId));
        } else {
            // Not divided: the letter copies go again and the text stays whole on its side.
            pool->meshList.resize(poolBefore);
            if (!nearLetters.empty() || !farLetters.empty())
                sendWhole(!nearLetters.empty());
        }
        return divided;
    }
    default: return false;
    }
}

void SRscene::cutInto(SR3DSplit& cut, std::vector<SR3DsceneModel>& nearSide, std::vector<SR3DsceneModel>& farSide,
                      const SR3DsceneModel& source)
{
    if (tool != TOOL_STRETCHING) {
        // Both halves closed with caps, each a model of its own.
        cut.closeMeshes();
        addModelTo(nearSide, cut.negVerts, cut.negNorms, cut.negIndices, source);
        addModelTo(farSide, cut.posVerts, cut.posNorms, cut.posIndices, source);
        return;
    }
    // The far half and the section outline travel with the near half's model as its preview.
    const std::vector<unsigned> sizes(cut.outlineCounts.begin(), cut.outlineCounts.end());
    SR3Dmesh farHalf = createMeshFrom(cut.posVerts, cut.posNorms, cut.posIndices, source);
    const size_t before = nearSide.size();
    addModelTo(nearSide, cut.negVerts, cut.negNorms, cut.negIndices, source);
    if (nearSide.size() == before)
        return;
    nearSide.back().displayObject =
        std::make_shared<StretchToolMeshDisplayObject>(stretchGeometry, std::move(farHalf), cut.outlinePoints, sizes);
}

void SRscene::addSplitGroupPart(std::vector<SR3DsceneModel>& list, SR3DsceneModel& part, const CIwFMat& transform,
                                bool top)
{
    const size_t n = part.children.size();
    if (n == 0)
        return;
    if (n == 1 && tool != TOOL_STRETCHING) {
        // A single piece stands on its own in the parent's frame.
        SR3DsceneModel only = part.children.front();
        only.modelMatrix = only.modelMatrix * transform;
        only.calcBounds(pool, CIwFMat::g_Identity);
        list.push_back(only);
    } else {
        part.modelMatrix = transform;
        part.calcBounds(pool, CIwFMat::g_Identity);
        part.center = boxutil::pivot(part.box);
        list.push_back(part);
    }
    if (top) {
        list.back().createFootPrint(pool);
        list.back().selected = 1;
    }
}

// ---- stretching ----

void SRscene::stretch(bool cancel)
{
    splitPlane->hide();
    endTool();
    // Nothing moved is nothing to keep.
    const bool cancelling = cancel || stretchGeometry.distance == 0.0f;
    if (!cancelling) {
        // The step names the models cut, as they were before the cut; they stay deleted after it.
        closeOpenRecord();
        models.setUndoSelections(stretchGeometry.savedSelection);
        models.undoDelete(false);
        undoHistory.logUndo(undoredo::STRETCH, models);
        models.deleteSelections(nullptr, false);
    }
    for (SR3DsceneModel& model : models.models) {
        const bool preview = model.isShown() && groupPreview(model);
        if (cancelling) {
            model.selected = preview ? 1 : 0;
            continue;
        }
        if (!preview) {
            model.selected = 0;
            continue;
        }
        consolidateStretchedModel(model, CIwFMat::g_Identity);
        if (model.isGroup() && model.children.size() == 1) {
            SR3DsceneModel only = model.children.front();
            only.modelMatrix = only.modelMatrix * model.modelMatrix;
            model = only;
        }
        bbox3d fromMeshes;
        model.calcBBoxFromMeshes(pool, fromMeshes, CIwFMat::g_Identity);
        model.calcBounds(pool, CIwFMat::g_Identity);
        model.selected = 1;
    }
    if (cancelling) {
        // The previews go for good and the cut models come back as they were.
        models.deleteSelections(nullptr, true);
        models.setUndoSelections(stretchGeometry.savedSelection);
        models.undoDelete(false);
    } else {
        models.calcBounds(false, nullptr);
        editBox.setBox(models, false);
        updateAlignButton();
        undoHistory.postLogUndo(models);
    }
    notifyObjectsChanged();
}

void SRscene::consolidateStretchedModel(SR3DsceneModel& model, CIwFMat parentTransform)
{
    const float d = stretchGeometry.distance;
    const CIwFVec3 offset = stretchGeometry.offset;
    const CIwFMat world = model.modelMatrix * parentTransform;
    if (model.isGroup()) {
        for (SR3DsceneModel& child : model.children)
            consolidateStretchedModel(child, world);
        if (auto* wholes = groupPreview(model)) {
            // The far models join the group, moved with the far side.
            const CIwFVec3 local = stretchIntoFrame(world, offset);
            for (SR3DsceneModel& whole : wholes->wholeModels) {
                if (d > 0.0f)
                    whole.modelMatrix.t += local;
                whole.calcBounds(pool, CIwFMat::g_Identity);
                model.children.push_back(whole);
            }
            model.displayObject.reset();
        }
        return;
    }
    auto* preview = meshPreview(model);
    if (!preview) {
        // A whole near-side model follows a negative stretch.
        if (d < 0.0f) {
            model.modelMatrix.t += stretchIntoFrame(parentTransform, offset);
            model.calcBounds(pool, CIwFMat::g_Identity);
        }
        return;
    }
    if (!pool || model.meshIndex < 0 || size_t(model.meshIndex) >= pool->meshList.size())
        return;
    // The offset in the model's own frame; the strip's far ends where the near half is.
    const CIwFVec3 local = stretchIntoFrame(world, offset);
    preview->placeFarEnds(d > 0.0f ? local * -1.0f : local);
    std::vector<CIwFVec3> vertices = preview->stripPositions;
    std::vector<CIwFVec3> normals = preview->stripNormals;
    std::vector<uint32_t> indices = preview->stripIndices;
    SR3Dmesh joined = createMeshFrom(vertices, normals, indices, model);
    if (d > 0.0f)
        joined.translateVerts(local);
    // The near half, then the far half, each where the stretch put it.
    int next = int(joined.verts.size());
    const CIwFMat nearMove = CIwFMat::translation(d < 0.0f ? local : CIwFVec3());
    const CIwFMat farMove = CIwFMat::translation(d > 0.0f ? local : CIwFVec3());
    const SR3Dmesh nearHalf = pool->meshList[size_t(model.meshIndex)];
    SR3DmergeTriangles::mergeMesh(nearHalf, next, nearMove, joined.verts, joined.norms, joined.indices, false, true);
    SR3DmergeTriangles::mergeMesh(preview->mesh, next, farMove, joined.verts, joined.norms, joined.indices, false,
                                  true);
    joined.drawCount = uint32_t(joined.indices.size());
    joined.box.bboxFromVerts(joined.verts);
    if (!pool->appendMesh(std::move(joined))) {
        showErrorDialog("NoMemory");
        return;
    }
    model.meshIndex = int32_t(pool->meshList.size() - 1);
    model.displayObject.reset();
    model.calcBounds(pool, CIwFMat::g_Identity);
}
