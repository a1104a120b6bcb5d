// Geometry queries and transforms of a scene model.
#include <algorithm>
#include "model/BoxUtil.h"
#include "model/SR3DsceneModel.h"

// Measures a model as a box, radius or centre and moves it by editing its matrix. Points pass
// through modelMatrix first and parent second, so the recursive measurers hand modelMatrix *
// parent down to the children. Setters that write modelMatrix finish with calcBounds, because box
// depends on the matrix. In this method the model's own matrix is left out, so box and modelBox
// both lie in the group's own space.
void SR3DsceneModel::calcBBoxFromChildren()
{
    box.init();
    for (SR3DsceneModel& child : children)
        boxutil::grow(box, child.modelBox, child.modelMatrix);
    center = boxutil::pivot(box);
    modelBox = box;
}

// When out is this model's own box, the init below empties it too; any other out keeps what it
// holds and is only grown. Without a pool mesh, the modelBox of an earlier call is used.
void SR3DsceneModel::calcBBoxFromMeshes(SR3DmeshPool* pool, bbox3d& out, const CIwFMat& parent)
{
    box.init();
    const CIwFMat m = modelMatrix * parent;
    if (modelType == TYPE_MESH && meshIndex >= 0) {
        if (const SR3Dmesh* mesh = poolMesh(pool))
            modelBox = mesh->box;
        boxutil::grow(out, modelBox, m);
    } else if (modelType == TYPE_TEXT) {
        for (const SR3Dmesh& letter : text.letters)
            boxutil::grow(box, letter.box, m);
        // Inside a group the letters count towards the group's box as a mesh child's do.
        if (&out != &box)
            boxutil::grow(out, box);
    } else if (modelType == TYPE_GROUP) {
        // Gathers this group's children alone, since out may already hold other models.
        bbox3d own;
        for (SR3DsceneModel& child : children) {
            child.calcBBoxFromMeshes(pool, own, m);
            // The pass above leaves a child's own box empty or under the outer matrices; callers
            // draw, pick and select children by their boxes, so each ends in the group's space.
            child.calcBounds(pool, CIwFMat::g_Identity);
        }
        box = own;
        boxutil::grow(out, own);
        modelBox = own;
    }
}

// Measures vertices instead of turning a stored box, which gives a tighter result: a sphere of
// radius 1 turned 45 degrees still spans -1 to 1, while its turned box would reach about 1.41.
// Nothing resets out, so the caller supplies the starting box.
void SR3DsceneModel::calcBBoxFromTVerts(SR3DmeshPool* pool, bbox3d& out, const CIwFMat& parent)
{
    if (!isShown())
        return;
    const CIwFMat m = modelMatrix * parent;
    const auto addMesh = [&](const SR3Dmesh& mesh) {
        if (mesh.verts.empty())
            return;
        boxutil::grow(out, boxutil::placedBounds(mesh.verts, m));
    };
    forEachOwnMesh(pool, addMesh);
    if (modelType == TYPE_GROUP) {
        for (SR3DsceneModel& child : children)
            child.calcBBoxFromTVerts(pool, out, m);
    }
}

// The radius only grows, so the caller sets its starting value and may chain several models. The
// centre goes down unchanged while matrices accumulate, so it must be given in the outermost
// space.
void SR3DsceneModel::getRadiusFromTVerts(SR3DmeshPool* pool, const CIwFMat& parent, CIwFVec3 centre, float& radius)
{
    if (!isShown())
        return;
    const CIwFMat m = modelMatrix * parent;
    bbox3d measure;
    const auto addMesh = [&](const SR3Dmesh& mesh) {
        radius = std::max(radius, measure.radiusFromTVerts(mesh.verts, centre, &m));
    };
    forEachOwnMesh(pool, addMesh);
    if (modelType == TYPE_GROUP) {
        for (SR3DsceneModel& child : children)
            child.getRadiusFromTVerts(pool, m, centre, radius);
    }
}

// Relies on the stored modelBox and reads no vertices, so that box must be up to date before the
// call.
void SR3DsceneModel::getSelectedBBox(bbox3d& out, CIwFMat& parent, bool all, bool usePrintMatrix)
{
    if (!isShown() || !(selected || all))
        return;
    const CIwFMat m = (usePrintMatrix ? printMatrix : modelMatrix) * parent;
    const bool measured = (modelType == TYPE_MESH && meshIndex >= 0) || modelType == TYPE_GROUP
                          || modelType == TYPE_TEXT || modelType == TYPE_DISPLAY;
    if (measured)
        boxutil::grow(out, modelBox, m);
}

CIwFVec3 SR3DsceneModel::getCentre(SR3DmeshPool* pool, CIwFMat& parent)
{
    if (!isShown() || (modelType != TYPE_MESH && modelType != TYPE_GROUP && modelType != TYPE_TEXT))
        return {};
    CIwFMat m = modelMatrix * parent;
    // The mean of the transformed vertices of the given meshes; (0, 0, 0) without vertices.
    const auto meanOf = [&](const std::vector<const SR3Dmesh*>& list) {
        CIwFVec3 sum;
        size_t count = 0;
        for (const SR3Dmesh* mesh : list)
            for (const CIwFVec3& v : mesh->verts) {
                sum += m.TransformVec(v);
                ++count;
            }
        return count ? sum / float(count) : CIwFVec3();
    };
    if (modelType == TYPE_MESH) {
        const SR3Dmesh* mesh = poolMesh(pool);
        return mesh ? meanOf({ mesh }) : CIwFVec3();
    }
    if (modelType == TYPE_TEXT) {
        std::vector<const SR3Dmesh*> list;
        for (const SR3Dmesh& letter : text.letters)
            list.push_back(&letter);
        return meanOf(list);
    }
    if (children.empty())
        return {};
    // Children weigh the same whatever their vertex counts: centres at x = 0 and x = 10 average to
    // 5.
    CIwFVec3 sum;
    for (SR3DsceneModel& child : children)
        sum += child.getCentre(pool, m);
    return sum / float(children.size());
}

// Applies scale without rotation or translation: x from -1 to 3 at scale 2 becomes -2 to 6.
bbox3d SR3DsceneModel::getScaleBox() const
{
    const CIwFVec3 s = modelMatrix.getScale();
    bbox3d out = modelBox;
    out.min = { out.min.x * s.x, out.min.y * s.y, out.min.z * s.z };
    out.max = { out.max.x * s.x, out.max.y * s.y, out.max.z * s.z };
    // The copied radius belongs to the unscaled box and would not fit the new corners.
    out.radius = 0.0f;
    return out;
}

void SR3DsceneModel::Translate(const CIwFVec3& d)
{
    modelMatrix.t += d;
    calcBounds(nullptr, CIwFMat::g_Identity);
}

void SR3DsceneModel::setPosition(const CIwFVec3& p)
{
    modelMatrix.t = p;
    calcBounds(nullptr, CIwFMat::g_Identity);
}

void SR3DsceneModel::Rotate(const CIwFMat& r, const CIwFVec3& pivot)
{
    modelMatrix.rotateNoScale(r, pivot);
    calcBounds(nullptr, CIwFMat::g_Identity);
}

// Each row is the image of one local axis, so this stretches along the model's own axes, leaves
// its position alone and compounds over repeated calls.
void SR3DsceneModel::Scale(const CIwFVec3& s)
{
    for (int i = 0; i < 3; ++i)
        modelMatrix.SetRow(i, modelMatrix.GetRow(i) * s[i]);
    calcBounds(nullptr, CIwFMat::g_Identity);
}

// Multiplying on the left applies m before the model's placement, so a pure scaling leaves the
// position where it is.
void SR3DsceneModel::Scale(const CIwFMat& m, bool replace)
{
    modelMatrix = replace ? m : m * modelMatrix;
    calcBounds(nullptr, CIwFMat::g_Identity);
}

// Multiplying on the right applies m after placement, so the position scales too: a model at x = 5
// scaled by 2 lands at x = 10.
void SR3DsceneModel::revScale(const CIwFMat& m, bool replace)
{
    modelMatrix = replace ? m : modelMatrix * m;
    calcBounds(nullptr, CIwFMat::g_Identity);
}

// Sets the diagonal instead of multiplying it, so passing 2 twice still gives 2. Off-diagonal
// entries stay, so s is the resulting scale only for an unrotated matrix.
void SR3DsceneModel::ScaleFromOrigin(const CIwFVec3& s)
{
    modelMatrix.m[0][0] = s.x;
    modelMatrix.m[1][1] = s.y;
    modelMatrix.m[2][2] = s.z;
    calcBounds(nullptr, CIwFMat::g_Identity);
}

void SR3DsceneModel::floor()
{
    if (boxutil::isEmpty(box))
        return;  // nothing to rest on the floor; moving by 1e8 would lose the model
    // A lowest point at 3 moves the model down by 3, and one at -2 lifts it by 2.
    modelMatrix.t.y -= box.min.y;
    calcBounds(nullptr, CIwFMat::g_Identity);
}

// The shift is in mesh space, before any matrix, and for a mesh it edits the pool's copy, which
// other models with the same meshIndex also use. The model's boxes are not refreshed here.
void SR3DsceneModel::TranslateVerts(CIwFVec3 d, SR3DmeshPool* pool, CIwFMat& parent)
{
    if (modelType == TYPE_MESH) {
        if (SR3Dmesh* mesh = poolMesh(pool))
            mesh->translateVerts(d);
    } else if (modelType == TYPE_TEXT) {
        for (SR3Dmesh& letter : text.letters)
            letter.translateVerts(d);
    } else if (modelType == TYPE_GROUP) {
        for (SR3DsceneModel& child : children)
            child.TranslateVerts(d, pool, parent);
    }
}

void SR3DsceneModel::createPrintMatrix(CIwFVec3 offset)
{
    printMatrix = modelMatrix.inverseRotation();
    // Set after the assignment above, which replaces the whole matrix, translation included.
    printMatrix.t = modelMatrix.t + offset;
}

// If no mesh has this index, out keeps the caller's value and nothing reports the miss, so it
// should be initialised beforehand.
void SR3DsceneModel::getMeshMatrix(CIwFMat& out, unsigned& index)
{
    // The walk starts from the identity: the model's own matrix is applied once, by the walk.
    bool found = false;
    CIwFMat root;
    getMeshMatrixSub(root, out, index, found);
}

void SR3DsceneModel::getMeshMatrixSub(CIwFMat& parent, CIwFMat& out, unsigned& index, bool& found)
{
    CIwFMat m = modelMatrix * parent;
    if (modelType == TYPE_MESH && meshIndex >= 0 && unsigned(meshIndex) == index) {
        out = m;
        found = true;
        return;
    }
    if (modelType != TYPE_GROUP)
        return;
    for (SR3DsceneModel& child : children) {
        // Stops at the first match, so a later child using the same mesh cannot overwrite out.
        if (found)
            return;
        child.getMeshMatrixSub(m, out, index, found);
    }
}
