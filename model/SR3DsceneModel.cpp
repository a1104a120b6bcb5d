/*
 * Builds scene-tree nodes from pool meshes, from other models or from text, works out their boxes
 * and answers queries about the tree. A mesh model refers to its mesh by pool index, and poolMesh
 * checks that index before the mesh is used. Mesh and text models get their modelBox first, so
 * calcBounds can run with a null pool and work from the stored boxes. Groups hold their children
 * by value, so adding a model stores a copy, and most group work recurses through those copies.
 */
#include "model/SR3DsceneModel.h"

#include <cstdlib>
#include <new>

#include <SDL.h>

#include "model/BoxUtil.h"

SR3DsceneModel::SR3DsceneModel(unsigned index, SR3DmeshPool* pool)
{
    meshIndex = int32_t(index);
    if (const SR3Dmesh* mesh = poolMesh(pool)) {
        modelBox = mesh->box;
        material = mesh->material;
    }
    // With a null pool calcBounds works from the modelBox copied above.
    calcBounds(nullptr, CIwFMat::g_Identity);
}

// Copies the models in but computes no bounds; box needs a calcBounds call before it is used.
SR3DsceneModel::SR3DsceneModel(std::vector<SR3DsceneModel>& models)
{
    modelType = TYPE_GROUP;
    children = models;
}

// The pointer leads into the pool's vector, so it must not be kept across an append or erase
// there.
SR3Dmesh* SR3DsceneModel::poolMesh(SR3DmeshPool* pool) const
{
    if (!pool || meshIndex < 0 || size_t(meshIndex) >= pool->meshList.size())
        return nullptr;
    return &pool->meshList[size_t(meshIndex)];
}

const SR3Dmesh* SR3DsceneModel::poolMesh(const SR3DmeshPool* pool) const
{
    if (!pool || meshIndex < 0 || size_t(meshIndex) >= pool->meshList.size())
        return nullptr;
    return &pool->meshList[size_t(meshIndex)];
}

void SR3DsceneModel::init(unsigned index, unsigned lineColour)
{
    // Children, text, snap points, material and both boxes are not reset here.
    initBase();
    meshIndex = int32_t(index);
    modelType = TYPE_MESH;
    tabRef = -1;
    colour = lineColour;
    exportRef = -1;
    exportChildCount = 0;
    weldedGroup = 0;
    defaultPosition = 0;
    printable = 1;
    fileFlag17 = 1;
    fileFlag15 = 0;
    fileFlag16 = 0;
    kind1SnapPointRead = 0;
    kind3SnapPointRead = 0;
    printMatrix = CIwFMat();
}

unsigned randcol()
{
    const unsigned r = unsigned(std::rand() % 206 + 50);
    const unsigned g = unsigned(std::rand() % 206 + 50);
    const unsigned b = unsigned(std::rand() % 206 + 50);
    // Red sits in the lowest byte: 50, 100, 255 packs to 0xffff6432.
    return r | (g << 8) | (b << 16) | 0xff000000u;
}

void SR3DsceneModel::newMesh(unsigned index, SR3DmeshPool* pool)
{
    meshIndex = int32_t(index);
    // An index outside the pool is still stored, but modelBox and material then keep their
    // previous values.
    if (const SR3Dmesh* mesh = poolMesh(pool)) {
        modelBox = mesh->box;
        material = mesh->material;
    }
    calcBounds(nullptr, CIwFMat::g_Identity);
}

int SR3DsceneModel::createUniqueModels(SR3DmeshPool* pool)
{
    if (meshIndex >= 0) {
        const SR3Dmesh* mesh = poolMesh(pool);
        if (!mesh)
            return meshIndex;
        // Copy first: appending may move the pool's storage under the reference.
        const SR3Dmesh copy = *mesh;
        pool->meshList.push_back(copy);
        meshIndex = int32_t(pool->meshList.size()) - 1;
        return meshIndex;
    }
    // A group returns the result of its last child, or its own negative index when it has no
    // children.
    int result = meshIndex;
    for (SR3DsceneModel& child : children)
        result = child.createUniqueModels(pool);
    return result;
}

void SR3DsceneModel::deleteMeshes(SR3DmeshPool* pool, bool remove)
{
    // Soft deletion leaves the pool alone, so mesh indices held by other models still match.
    if (!remove) {
        selected = 0;
        deleted = 1;
        return;
    }
    if (modelType == TYPE_MESH) {
        if (poolMesh(pool))
            pool->meshList.erase(pool->meshList.begin() + meshIndex);
    } else if (modelType == TYPE_GROUP) {
        for (SR3DsceneModel& child : children)
            child.deleteMeshes(pool, true);
    }
}

bool SR3DsceneModel::newGroup(std::vector<SR3DsceneModel>& models, int newTabRef)
{
    initBase();
    tabRef = newTabRef;
    modelType = TYPE_GROUP;
    children.clear();
    return addToGroup(models);
}

bool SR3DsceneModel::addToGroup(std::vector<SR3DsceneModel>& models)
{
    try {
        // Reserving first means that running out of memory here leaves the group's children
        // unchanged.
        children.reserve(children.size() + models.size());
        for (SR3DsceneModel& model : models) {
            // The caller's own model is deselected too, since this is a reference; the copy is
            // taken afterwards.
            model.selected = 0;
            children.push_back(model);
        }
    } catch (const std::bad_alloc&) {
        SDL_Log("Not enough memory to group models");
        return false;
    }
    calcBounds(nullptr, CIwFMat::g_Identity);
    // calcBounds does not set the pivot, so it is taken from the fresh box.
    center = boxutil::pivot(box);
    modelBox = box;
    return true;
}

bool SR3DsceneModel::newGroup(SR3DsceneModel& model, int newTabRef)
{
    initBase();
    tabRef = newTabRef;
    modelType = TYPE_GROUP;
    children.clear();
    try {
        children.push_back(model);
    } catch (const std::bad_alloc&) {
        SDL_Log("Not enough memory to group models");
        return false;
    }
    box = model.box;
    modelBox = model.box;
    calcBounds(nullptr, CIwFMat::g_Identity);
    return true;
}

bool SR3DsceneModel::addToGroup(SR3DsceneModel& model)
{
    try {
        // Unlike the list overload, this keeps the model's selected flag.
        children.push_back(model);
    } catch (const std::bad_alloc&) {
        SDL_Log("Not enough memory to group models");
        return false;
    }
    boxutil::grow(box, model.box);
    center = boxutil::pivot(box);
    modelBox = box;
    calcBounds(nullptr, CIwFMat::g_Identity);
    return true;
}

bool SR3DsceneModel::createText(std::string newText, std::string fontName, std::string fontFile, std::string fontPath,
                                int style, unsigned textColour, int newTabRef)
{
    try {
        // The letters and their box.
        tabRef = newTabRef;
        // The letters must be set first, because modelBox and the connector's place come from
        // text.box.
        text.set(newText, fontName, fontFile, fontPath, style, textColour, true, unsigned(style));
        // A text model drawn in the text colour.
        modelType = TYPE_TEXT;
        material.ambient = textColour;
        modelBox = text.box;
        // The default weld connector at the bottom centre of the text.
        snapPoint point;
        const uint32_t connectorColour = 0xff0000ff;
        point.name = std::to_string(connectorColour);
        const bbox3d& b = text.box;
        // A text box from (0, 0, 0) to (40, 10, 2) puts the connector at (20, 0, 1).
        point.frame.origin = { (b.min.x + b.max.x) / 2.0f, b.min.y, (b.min.z + b.max.z) / 2.0f };
        point.frame.direction = { 0, 1, 0 };
        point.frame.axis1 = { 1, 0, 0 };
        point.frame.axis2 = { 0, 0, -1 };
        point.flip = true;
        point.colour = connectorColour;
        point.kind = snapPoint::KIND_WELD;
        point.reservedFlags[3] = true;
        point.boxMarker = true;
        point.createUniqueID();
        // Appended to the existing snap points, so a second call on the same model adds a second
        // connector.
        snapPoints.push_back(point);
    } catch (const std::bad_alloc&) {
        SDL_Log("Not enough memory to create text");
        return false;
    }
    // Its bounds follow the letters.
    calcBounds(nullptr, CIwFMat::g_Identity);
    return true;
}

void SR3DsceneModel::calcBounds(SR3DmeshPool* pool, const CIwFMat& parent)
{
    box.init();
    // The model's own matrix applies first, then the parent's.
    const CIwFMat m = modelMatrix * parent;
    switch (modelType) {
    case TYPE_MESH:
        if (meshIndex < 0)
            return;
        // A pool refreshes modelBox from the mesh; without one, the stored box is used.
        if (const SR3Dmesh* mesh = poolMesh(pool))
            modelBox = mesh->box;
        boxutil::grow(box, modelBox, m);
        return;
    case TYPE_TEXT:
        boxutil::grow(box, modelBox, m);
        return;
    case TYPE_GROUP:
        modelBox.init();
        for (SR3DsceneModel& child : children) {
            // With an identity parent, child.box is in this group's space, so modelBox takes it
            // directly and box takes it through modelMatrix. A child spanning x 0..10 in a group
            // moved by 5 gives modelBox 0..10 and box 5..15. Hidden and deleted children count as
            // well.
            child.calcBounds(pool, parent);
            boxutil::grow(modelBox, child.box);
            boxutil::grow(box, child.box, modelMatrix);
        }
        return;
    default:
        return;
    }
}

bool SR3DsceneModel::findModel(int index) const
{
    if (modelType == TYPE_MESH)
        return meshIndex == index;
    if (modelType == TYPE_GROUP)
        for (const SR3DsceneModel& child : children)
            if (child.findModel(index))
                return true;
    return false;
}

unsigned SR3DsceneModel::groupCount(bool selectedOnly) const
{
    // Counts direct children; a shown sub-group counts as one, whatever it holds.
    if (modelType != TYPE_GROUP)
        return 0;
    unsigned count = 0;
    for (const SR3DsceneModel& child : children)
        if (child.isShown() && (!selectedOnly || child.selected))
            ++count;
    return count;
}

// Returns -2 when this model holds the connector, the index of the direct child whose subtree
// holds it, or -1 when it is not found, leaving model and point untouched. For a connector on a
// grandchild under child 3 the result is 3, while model points to the grandchild itself.
int SR3DsceneModel::findSnapPoints(std::string& id, SR3DsceneModel*& model, snapPoint*& point)
{
    for (snapPoint& p : snapPoints) {
        if (p.uniqueId == id) {
            model = this;
            point = &p;
            return -2;
        }
    }
    // A child may answer -2 or an index, and both mean found, hence the test against -1.
    if (modelType == TYPE_GROUP)
        for (size_t i = 0; i < children.size(); ++i)
            if (children[i].findSnapPoints(id, model, point) != -1)
                return int(i);
    return -1;
}
