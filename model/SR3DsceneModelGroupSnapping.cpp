// Connectors of the model list: lookups by id, id regeneration after copies, pairing while the
// selection is dragged, mating and the attachment bookkeeping.
#include <cmath>

#include <SDL.h>

#include "graphics/CIwMaterial.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "graphics/rshapes.h"
#include "model/BoxUtil.h"
#include "model/SR3DsceneModelGroup.h"

namespace {

// Kinds outside 1..4 behave as plain connectors.
int32_t effectiveKind(const snapPoint& p)
{
    return p.kind >= snapPoint::KIND_SNAP && p.kind <= snapPoint::KIND_UP ? p.kind : snapPoint::KIND_NONE;
}

// The frame's matrix; a flipped frame has its direction and second axis negated.
CIwFMat frameMatrix(const snapPoint& p, bool flipped)
{
    SR3DdirectionVector f = p.frame;
    if (flipped) {
        f.direction = -f.direction;
        f.axis2 = -f.axis2;
    }
    return f.asMatrix();
}

CIwFMat withoutTranslation(CIwFMat m)
{
    m.t = {};
    return m;
}

struct CandidatePair {
    const snapPoint* moving = nullptr;
    const snapPoint* fixed = nullptr;
    float distance = 100000.0f;
};

// The allowed pair of a moving and a fixed candidate nearest on the screen, each distance
// weighted by both markers' scales; the first of equal pairs wins.
CandidatePair nearestPair(const std::vector<snapPoint>& candidates, unsigned selectedCount)
{
    CandidatePair best;
    for (size_t i = 0; i < candidates.size(); ++i) {
        for (size_t j = i + 1; j < candidates.size(); ++j) {
            const snapPoint& a = candidates[i];
            const snapPoint& b = candidates[j];
            if ((a.candidateModel < 0) == (b.candidateModel < 0))
                continue;
            const snapPoint& m = a.candidateModel < 0 ? a : b;
            const snapPoint& f = a.candidateModel < 0 ? b : a;
            if (!SR3DsceneModelGroup::snapPairAllowed(m, f, selectedCount))
                continue;
            const float dx = a.screenPosition.x - b.screenPosition.x;
            const float dy = a.screenPosition.y - b.screenPosition.y;
            const float d = std::sqrt(dx * dx + dy * dy) * a.markerScale * b.markerScale;
            if (d < best.distance)
                best = { &m, &f, d };
        }
    }
    return best;
}

}  // namespace

int SR3DsceneModelGroup::findSnapObjects(std::string& id, SR3DsceneModel*& model, snapPoint*& point,
                                         bool selectedOnly)
{
    for (size_t i = 0; i < models.size(); ++i) {
        SR3DsceneModel& m = models[i];
        if (!m.isShown() || (selectedOnly && !m.selected))
            continue;
        if (m.findSnapPoints(id, model, point) != -1)
            return int(i);
    }
    return -1;
}

int SR3DsceneModelGroup::findSnapModelRef(std::string& id)
{
    SR3DsceneModel* model = nullptr;
    snapPoint* point = nullptr;
    return findSnapObjects(id, model, point, false);
}

snapPoint* SR3DsceneModelGroup::findSnapPoint(std::string& id)
{
    SR3DsceneModel* model = nullptr;
    snapPoint* point = nullptr;
    return findSnapObjects(id, model, point, false) >= 0 ? point : nullptr;
}

SR3DsceneModel* SR3DsceneModelGroup::findSnapModel(std::string& id)
{
    SR3DsceneModel* model = nullptr;
    snapPoint* point = nullptr;
    return findSnapObjects(id, model, point, false) >= 0 ? model : nullptr;
}

void SR3DsceneModelGroup::findSnapRefs(snapPoint& a, snapPoint& b, int& bPosition, int& aPosition)
{
    aPosition = findSnapModelRef(a.uniqueId);
    bPosition = findSnapModelRef(b.uniqueId);
}

void SR3DsceneModelGroup::findSnapPtrs(snapPoint& a, snapPoint& b, SR3DsceneModel*, snapPoint*, SR3DsceneModel*,
                                       snapPoint*)
{
    // Kept for callers that still pass their own slots: the lookups' results are not handed back.
    findSnapPoint(a.uniqueId);
    findSnapPoint(b.uniqueId);
}

void SR3DsceneModelGroup::regenerateSnapIDs(bool selectedOnly)
{
    // Forget the ids of any earlier regeneration, so each connector gets a new one once.
    for (SR3DsceneModel& m : models)
        for (snapPoint& p : m.snapPoints)
            p.previousId.clear();
    // New ids for the connectors of the models concerned.
    for (SR3DsceneModel& m : models)
        if (!selectedOnly || m.selected)
            regenerateSnapIDsub(m, selectedOnly);
}

void SR3DsceneModelGroup::regenerateSnapIDsub(SR3DsceneModel& model, bool selectedOnly)
{
    // Only shown models, and only selected ones when asked.
    if ((selectedOnly && !model.selected) || !model.isShown())
        return;
    // Each connector not yet renewed gets a new id; its partner follows, so the pair still names each other.
    for (snapPoint& p : model.snapPoints) {
        if (p.uniqueId == p.previousId)
            continue;
        p.createUniqueID();
        p.previousId = p.uniqueId;
        if (p.partnerId.empty())
            continue;
        SR3DsceneModel* owner = nullptr;
        snapPoint* q = nullptr;
        if (findSnapObjects(p.partnerId, owner, q, selectedOnly) < 0)
            continue;
        q->partnerId = p.uniqueId;
        q->createUniqueID();
        q->previousId = q->uniqueId;
        p.partnerId = q->uniqueId;
    }
    // A group's children get theirs too.
    if (model.isGroup())
        for (SR3DsceneModel& child : model.children)
            regenerateSnapIDsub(child, selectedOnly);
}

void SR3DsceneModelGroup::renderSnapPointsSub(SR3DsceneModel& model, SR3DmeshPool* pool, CIwFMat parent,
                                              CIwFMat& view, bool collect, CIwFVec2& pointer, bool keepScale,
                                              int code, std::vector<snapPoint>& candidates, CIwMaterial* drawMaterial,
                                              bool noDraw, bool ortho)
{
    // The own connectors of mesh models are only markers of where they were attached.
    if (!model.isShown() || !(model.isGroup() || model.isText()))
        return;
    model.renderSnapPoints(pool, parent, view, collect, pointer, keepScale, code, candidates, drawMaterial, noDraw,
                           ortho);
    const CIwFMat childParent = model.modelMatrix * parent;
    for (SR3DsceneModel& child : model.children)
        renderSnapPointsSub(child, pool, childParent, view, collect, pointer, keepScale, code, candidates,
                            drawMaterial, noDraw, ortho);
}

bool SR3DsceneModelGroup::snapPairAllowed(const snapPoint& moving, const snapPoint& fixed, unsigned selectedCount)
{
    const int32_t m = effectiveKind(moving);
    const int32_t f = effectiveKind(fixed);
    if (moving.colour != fixed.colour)
        return false;
    if (m == snapPoint::KIND_BODY)
        return false;
    if (m == snapPoint::KIND_WELD && f == snapPoint::KIND_WELD)
        return false;
    if (m == snapPoint::KIND_SNAP && f == snapPoint::KIND_WELD)
        return false;
    if ((m == snapPoint::KIND_WELD || f == snapPoint::KIND_WELD) && selectedCount > 1)
        return false;
    if (m == snapPoint::KIND_SNAP && f == snapPoint::KIND_SNAP && !fixed.partnerId.empty())
        return false;
    return true;
}

void SR3DsceneModelGroup::renderSnapPoints(SR3DmeshPool* pool, CIwFMat& view, float viewScale, bool collect,
                                           CIwFVec2 pointer, bool keepScale, snapPoint& moving, snapPoint& target,
                                           CIwMaterial* drawMaterial, bool noDraw, bool ortho)
{
    // No candidate pair yet; markers are drawn over the models.
    moving.candidateModel = -1;
    target.candidateModel = -1;
    glDisable(GL_DEPTH_TEST);
    // Draw every shown model's connectors, collecting them as candidates; selected models are coded as moving.
    std::vector<snapPoint> candidates;
    for (size_t i = 0; i < models.size(); ++i) {
        SR3DsceneModel& m = models[i];
        if (!m.isShown())
            continue;
        const int code = m.selected ? -(int(i) + 2) : int(i);
        renderSnapPointsSub(m, pool, modelMatrix, view, collect, pointer, keepScale, code, candidates, drawMaterial,
                            noDraw, ortho);
    }
    // Pairing needs a selection and at least two candidates.
    const unsigned n = getSelectedCount();
    if (!collect || n == 0 || candidates.size() < 2)
        return;
    // The nearest allowed pair of a moving and a fixed connector.
    const CandidatePair pair = nearestPair(candidates, n);
    // A pair too far apart on the screen is no pair.
    if (!pair.moving || !(pair.distance < 200.0f * viewScale))
        return;
    // A line joins the pair while they are apart.
    if (pair.distance > 1.0f) {
        if (drawMaterial) {
            drawMaterial->SetColAmbient(pair.moving->colour);
            SR3D::SetMaterial(drawMaterial);
        }
        if (noDraw) {
            const snapPoint marker;
            rshapes::drawSnapPoint(pair.moving->screenPosition, marker, 4.0f * viewScale, true);
            rshapes::drawSnapPoint(pair.fixed->screenPosition, marker, 4.0f * viewScale, true);
        } else if (pair.fixed->kind == snapPoint::KIND_WELD) {
            // A weld connector of a model not selected draws no marker of its own: the pair
            // shows where it lies, at the size it was gathered with.
            const float s = pair.fixed->markerScale > 0.0f ? 1.0f / pair.fixed->markerScale : 1.0f;
            rshapes::drawSnapPoint(pair.fixed->screenPosition, *pair.fixed, ortho ? 0.2f * s : s, true);
        }
        rshapes::drawThickLine(pair.moving->screenPosition, pair.fixed->screenPosition, 7.0f * viewScale);
    }
    // The pair found is handed back.
    moving = *pair.moving;
    target = *pair.fixed;
}

void SR3DsceneModelGroup::snapSelections(snapPoint& moving, snapPoint& target, bool noCheck)
{
    // The two connectors and the models that own them; both must still be in the list.
    SR3DsceneModel* om = nullptr;
    snapPoint* a = nullptr;
    if (findSnapObjects(moving.uniqueId, om, a, false) < 0)
        return;
    SR3DsceneModel* ot = nullptr;
    snapPoint* b = nullptr;
    if (findSnapObjects(target.uniqueId, ot, b, false) < 0)
        return;
    // The frames of both connectors and where the fixed one lies in the world.
    const CIwFMat mo = om->modelMatrix;
    const CIwFMat cm = frameMatrix(moving, moving.flip && target.flip);
    const CIwFMat ct = frameMatrix(target, false);
    const CIwFMat wt = target.worldMatrix;
    // A connection to a connector that already has a partner is only logged.
    if (!noCheck && (om->fileFlag15 || om->kind1SnapPointRead) && ot->fileFlag16 && !b->partnerId.empty())
        SDL_Log("Attached model found with nullptr!");
    // The two connectors name each other.
    a->partnerId = target.uniqueId;
    b->partnerId = moving.uniqueId;
    // The selection moves so that the moving connector sits on the fixed one.
    CIwFMat x = cm.inverse() * ct * wt;
    CIwFMat undoOwn = mo.inverse();
    setTransforms(undoOwn, x, false);
}

void SR3DsceneModelGroup::setTransforms(CIwFMat& a, CIwFMat& b, bool keepScale)
{
    for (SR3DsceneModel& m : models) {
        if (!ifModelSelected(m))
            continue;
        if (keepScale)
            m.modelMatrix = m.modelMatrix * a * CIwFMat::scaling(m.modelMatrix.getScale()) * b;
        else
            m.modelMatrix = m.modelMatrix * a * b;
        m.calcBounds(nullptr, CIwFMat::g_Identity);
        boxutil::grow(box, m.box);
    }
}

CIwFMat SR3DsceneModelGroup::snapChildToParent(SR3DsceneModel*, snapPoint* parentPoint, SR3DsceneModel* child,
                                               snapPoint* childPoint, CIwFMat& parentMatrix)
{
    // The child keeps its turn relative to the parent.
    CIwFMat r = withoutTranslation(child->modelMatrix) * withoutTranslation(parentMatrix).inverse();
    // It is placed so that its connector sits on the parent's.
    const CIwFMat cc = frameMatrix(*childPoint, childPoint->flip && parentPoint->flip);
    const CIwFMat cp = frameMatrix(*parentPoint, false);
    r.t = (cc.inverse() * cp).t;
    return r;
}

void SR3DsceneModelGroup::undoSnapWeld(int first, int second, int result, bool welded)
{
    const auto at = [&](int i) { return i >= 0 && size_t(i) < models.size() ? &models[size_t(i)] : nullptr; };
    if (SR3DsceneModel* m = at(first)) {
        m->deleted = welded;
        m->selected = 0;
    }
    if (SR3DsceneModel* m = at(second)) {
        m->deleted = welded;
        m->selected = !welded;
    }
    if (SR3DsceneModel* m = at(result)) {
        m->deleted = !welded;
        m->selected = welded;
    }
}

void SR3DsceneModelGroup::newtouch(unsigned index)
{
    if (index >= models.size() || models[index].selected)
        return;
    clearSelections();
    models[index].selected = 1;
    clearAttachedSnaps(index);
    selectChildSnapObjects();
}

void SR3DsceneModelGroup::selectChildSnapObjects()
{
    // By index: a model selected here is visited in turn when it lies further on, so chains of
    // attachments are followed towards the end of the list.
    for (size_t i = 0; i < models.size(); ++i) {
        if (!models[i].selected)
            continue;
        for (size_t k = 0; k < models[i].snapPoints.size(); ++k) {
            snapPoint& p = models[i].snapPoints[k];
            if (p.kind != snapPoint::KIND_BODY || p.partnerId.empty())
                continue;
            SR3DsceneModel* owner = nullptr;
            snapPoint* partner = nullptr;
            if (findSnapObjects(p.partnerId, owner, partner, false) >= 0)
                owner->selected = 1;
        }
    }
}

void SR3DsceneModelGroup::clearAttachedSnaps(size_t index)
{
    if (index >= models.size())
        return;
    // Only the detached side forgets the link; the partner keeps naming this connector.
    for (snapPoint& p : models[index].snapPoints)
        p.partnerId.clear();
}
