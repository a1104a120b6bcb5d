// The commands that change a scene's selection as a whole: select all, mirrored copies, align,
// flip, duplicate, rotate, drop to the bed, centre, delete, group, ungroup, booleans, undo and
// redo, colours and the edits of a selected text. Each one is a short sequence over the model
// list and the undo history; what they settle is which undo step is written, in which order, and
// what is refreshed after.
#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "core/LongWork.h"
#include "model/BoxUtil.h"
#include "model/SR3DmergeTriangles.h"
#include "model/SR3Dmaterial.h"
#include "model/SR3DsceneModel.h"
#include "model/SceneModelsCopy.h"
#include "scene/ISceneScreen.h"
#include "scene/SRscene.h"

namespace {

// The centre of a mirrored copy's box, moved by the offset, may lie this far from the origin.
constexpr float kCopyRange = 500.0f;

CIwFVec3 alongAxis(int axis, float value)
{
    CIwFVec3 v;
    v[axis] = value;
    return v;
}

}  // namespace

void SRscene::selectAll(bool select)
{
    models.setSelections(select);
    editBox.selectedCount = models.getSelectedCount();
    if (screen)
        screen->enableAlignTools(editBox.selectedCount > 1);
}

// A creation step that duplicate left open for its placing drag is committed on its own before
// another operation records a step: overwritten, the copies could never be undone.
void SRscene::closeOpenRecord()
{
    undoredo& working = undoHistory.working;
    if (!working.started)
        return;
    // The open step names the models it was started over; logging commits it as it stands (a
    // step over no model is dropped).
    undoHistory.logUndo(models);
    working.started = false;
}

void SRscene::mirrorX(float side) { mirrorAlong(0, side); }
void SRscene::mirrorY(float side) { mirrorAlong(1, side); }
void SRscene::mirrorZ(float side) { mirrorAlong(2, side); }

void SRscene::mirrorAlong(int axis, float side)
{
    const bbox3d selection = models.getBBoxSelection();
    if (boxutil::isEmpty(selection))
        return;
    // The copy turns about the selection's centre and moves by the selection's extent, so it ends
    // beside the models it copies.
    const float extent = selection.max[axis] - selection.min[axis];
    CIwFVec3 scale(1, 1, 1);
    scale[axis] = -1;
    mirror(alongAxis(axis, side * extent), scale, selection.centre());
}

void SRscene::mirror(CIwFVec3 offset, CIwFVec3 scale, CIwFVec3 centre)
{
    if (models.getSelectedCount() == 0)
        return;
    closeOpenRecord();
    if (!models.duplicateSelections(pool, CIwFVec3())) {
        showErrorDialog("NoMemory");
        return;
    }
    models.mirrorSelections(scale, centre);
    // A move too far from the origin is refused; the copy then stays on top of its original.
    models.translateSelections(offset, CIwFVec3(), kCopyRange);
    undoHistory.working.start(undoredo::CREATE, models, CIwFVec3());
    notifyObjectsChanged();
    undoHistory.logUndo(models);
}

void SRscene::alignX(unsigned mode) { alignAlong(0, mode); }
void SRscene::alignY(unsigned mode) { alignAlong(1, mode); }
void SRscene::alignZ(unsigned mode) { alignAlong(2, mode); }

void SRscene::alignAlong(int axis, unsigned mode)
{
    if (models.getSelectedCount() < 2)
        return;
    closeOpenRecord();
    // The step restores the positions saved here; an unknown mode still records it.
    undoHistory.working.floor(models);
    undoHistory.logUndo(undoredo::FLOOR, models);
    // Measured on the models' transformed vertices: a turned model's box of its turned box
    // reaches past its surface, and the models would line up by corners they do not have.
    std::vector<bbox3d> exact(models.models.size());
    bbox3d all;
    for (size_t i = 0; i < models.models.size(); ++i) {
        SR3DsceneModel& model = models.models[i];
        if (!ifModelSelected(model))
            continue;
        model.calcBBoxFromTVerts(pool, exact[i], CIwFMat::g_Identity);
        if (boxutil::isEmpty(exact[i]))
            exact[i] = model.box;
        boxutil::grow(all, exact[i]);
    }
    for (size_t i = 0; i < models.models.size(); ++i) {
        SR3DsceneModel& model = models.models[i];
        if (!ifModelSelected(model))
            continue;
        const bbox3d& own = exact[i];
        float d = 0.0f;
        switch (mode) {
        case 0: d = all.min[axis] - own.min[axis]; break;
        case 1:
            d = ((all.max[axis] - all.min[axis]) - (own.max[axis] - own.min[axis])) / 2
                + (all.min[axis] - own.min[axis]);
            break;
        case 2: d = all.max[axis] - own.max[axis]; break;
        default: continue;
        }
        model.Translate(alongAxis(axis, d));
    }
    undoHistory.postLogUndoTranslations(models);
}

void SRscene::flipX() { flipAlong(0); }
void SRscene::flipY() { flipAlong(1); }
void SRscene::flipZ() { flipAlong(2); }

void SRscene::flipAlong(int axis)
{
    if (models.getSelectedCount() == 0)
        return;
    closeOpenRecord();
    CIwFVec3 scale(1, 1, 1);
    scale[axis] = -1;
    scaleSelections(scale, CIwFVec3(), false);
}

void SRscene::duplicate(CIwFVec3 offset)
{
    if (models.getSelectedCount() == 0)
        return;
    closeOpenRecord();
    if (!models.duplicateSelections(pool, offset)) {
        showErrorDialog("NoMemory");
        return;
    }
    // Left open: the drag that places the copies joins this step and its release commits it.
    undoHistory.working.start(undoredo::CREATE, models, CIwFVec3());
    notifyObjectsChanged();
}

void SRscene::duplicateUndo(CIwFVec3 offset)
{
    if (models.getSelectedCount() == 0)
        return;
    duplicate(offset);
    undoHistory.logUndo(models);
}

void SRscene::rotateSelectionsX(float angle, CIwFVec3 centre) { rotateAlong(0, angle, centre); }
void SRscene::rotateSelectionsY(float angle, CIwFVec3 centre) { rotateAlong(1, angle, centre); }
void SRscene::rotateSelectionsZ(float angle, CIwFVec3 centre) { rotateAlong(2, angle, centre); }

void SRscene::rotateAlong(int axis, float angle, CIwFVec3 centre)
{
    if (models.getSelectedCount() == 0)
        return;
    closeOpenRecord();
    undoredo& working = undoHistory.working;
    switch (axis) {
    case 0: models.rotateSelectionsX(angle, centre); working.accumRotateX(angle, models, centre); break;
    case 1: models.rotateSelectionsY(angle, centre); working.accumRotateY(angle, models, centre); break;
    default: models.rotateSelectionsZ(angle, centre); working.accumRotateZ(angle, models, centre); break;
    }
    undoHistory.logUndo(models);
}

void SRscene::floorSelections()
{
    closeOpenRecord();
    undoHistory.working.floor(models);
    undoHistory.logUndo(undoredo::FLOOR, models);
    models.floorSelections(pool);
}

void SRscene::centreSelections()
{
    editBoxSelectSelection(false);
    if (models.getSelectedCount() == 0)
        return;
    closeOpenRecord();
    undoHistory.working.floor(models);
    undoHistory.logUndo(undoredo::FLOOR, models);
    // The selection's box in scene coordinates: for a single model the edit box keeps its box in
    // the model's own frame, which would not say where the model stands.
    const CIwFVec3 c = models.getBBoxSelection().centre();
    models.centreSelection({ c.x, 0, c.z });
    undoHistory.postLogUndoTranslations(models);
    editBoxSelectSelection(false);
}

void SRscene::deleteSelections(std::vector<SR3DsceneModel>* clipboard)
{
    closeOpenRecord();
    undoHistory.logUndo(undoredo::DELETE, models);
    models.deleteSelections(clipboard, false);
    notifyObjectsChanged();
}

void SRscene::group()
{
    // Fewer than two models make no group; a group step with nothing after it would, once a later
    // model is appended, claim that model on undo and redo.
    if (models.getSelectedCount() < 2)
        return;
    closeOpenRecord();
    undoHistory.logUndo(undoredo::GROUP, models);
    models.groupSelections(unsigned(sceneId));
    notifyObjectsChanged();
    editBoxSelectSelection(true);
}

void SRscene::ungroup()
{
    bool canUngroup = false;
    models.getSelectedCount(canUngroup);
    if (!canUngroup)
        return;
    closeOpenRecord();
    undoHistory.logUndo(undoredo::UNGROUP, models);
    models.ungroupSelections(pool);
    undoHistory.postLogUndo(models);
    notifyObjectsChanged();
    editBoxSelectSelection(true);
}

namespace {

// A boolean's operands with the meshes they use copied into a pool of the work's own, so that
// the worker reads nothing the main thread may change; the result is appended after the copies.
struct BooleanJob {
    SR3DmeshPool pool;
    std::vector<SR3DsceneModel> operands;
    size_t firstResult { 0 };
    bool done { false };
    std::string failure;  // the kit's reason for refusing the operands
};

// Whether two operands are one solid in one place: the same kind, placement and meshes, as a copy
// made in place (or moved back) is. Text models are never taken for the same.
bool sameSolid(const SR3DsceneModel& a, const SR3DsceneModel& b, const SR3DmeshPool& pool)
{
    if (a.modelType != b.modelType || a.isShown() != b.isShown() || !(a.modelMatrix == b.modelMatrix) ||
        a.children.size() != b.children.size())
        return false;
    if (a.modelType == SR3DsceneModel::TYPE_MESH) {
        if (a.meshIndex != b.meshIndex) {
            const size_t meshes = pool.meshList.size();
            if (a.meshIndex < 0 || b.meshIndex < 0 || size_t(a.meshIndex) >= meshes || size_t(b.meshIndex) >= meshes)
                return false;
            const SR3Dmesh& m = pool.meshList[size_t(a.meshIndex)];
            const SR3Dmesh& n = pool.meshList[size_t(b.meshIndex)];
            if (m.verts != n.verts || m.indices != n.indices)
                return false;
        }
    } else if (a.modelType != SR3DsceneModel::TYPE_GROUP || a.weldedGroup != b.weldedGroup) {
        return false;
    }
    for (size_t i = 0; i < a.children.size(); ++i)
        if (!sameSolid(a.children[i], b.children[i], pool))
            return false;
    return true;
}

// Drops the operands that repeat an earlier one: a solid joined or intersected with itself is that
// solid, and the kit is not asked to work on two coinciding surfaces.
void dropRepeatedOperands(std::vector<SR3DsceneModel>& operands, const SR3DmeshPool& pool)
{
    std::vector<SR3DsceneModel> kept;
    kept.reserve(operands.size());
    for (SR3DsceneModel& operand : operands) {
        const bool repeated = std::any_of(kept.begin(), kept.end(),
                                          [&](const SR3DsceneModel& earlier) { return sameSolid(earlier, operand, pool); });
        if (!repeated)
            kept.push_back(std::move(operand));
    }
    operands = std::move(kept);
}

// The text key that tells the user why a boolean gave nothing, from the kit's reason (empty when
// the kit made a result without triangles).
std::string booleanFailureKey(int operation, const std::string& failure)
{
    if (failure.find("pieces that touch") != std::string::npos)
        return "vBooleanErrorPiecesTouch";  // an earlier result whose pieces touch along lines
    if (failure.find("operand") != std::string::npos && failure.find("operands only touch") == std::string::npos)
        return "vBooleanErrorNotSolid";  // an operand is open, not manifold or crosses itself
    if (failure.find("only touch") != std::string::npos)
        return "vBooleanErrorTouching";  // a union of models that share no volume
    if (!failure.empty())
        return "vBooleanErrorNotComputed";
    if (operation == 1 || operation == 2)
        return "vBooleanErrorNothingLeft";
    if (operation == 3)
        return "vBooleanErrorNoOverlap";
    return "vBooleanErrorText";
}

}  // namespace

void SRscene::booleanMesh(int operation)
{
    if (models.getSelectedCount() == 0 || !pool) {
        editBox.tool = editBox3D::SELECT;
        return;
    }
    closeOpenRecord();
    // The preview coloured the operands; their own colours go back before anything is recorded.
    models.setSelectedModelColours(savedColours);
    auto job = std::make_shared<BooleanJob>();
    for (const SR3DsceneModel& m : models.models)
        if (ifModelSelected(m))
            job->operands.push_back(m);
    // Union and intersection: every selected model still goes, the result stands for them all.
    if (operation == 0 || operation == 3)
        dropRepeatedOperands(job->operands, *pool);
    // The operands' meshes go to the job's own pool, each once however many operands share it;
    // the kit reads their positions and triangles alone (the result takes the chosen colour).
    const bool staged = SceneModelsCopy::copyMeshes(job->operands, *pool, job->pool, SceneModelsCopy::Models::All,
                                                    SceneModelsCopy::Parts::Geometry)
        == SceneModelsCopy::Outcome::Copied;
    job->firstResult = job->pool.meshList.size();
    // Large meshes take the kit seconds: it works on a worker while the progress is shown.
    const bool finished = staged && LongWork::run("workMakingSolid", std::string(), [job, operation, colour = createColour](LongWork::State&) {
        SDL_Log("*************** BOOLEAN CONVERSION *******************");
        try {
            job->done = SR3DmergeTriangles::booleanModels(job->operands, &job->pool, operation, colour, &job->failure);
        } catch (const std::exception& e) {
            // Running out of memory while copying or flattening fails the request like any other.
            SDL_Log("Boolean conversion: %s", e.what());
            job->done = false;
        }
    });
    if (staged && !finished) {
        // Cancelled: the scene is as it was, with no step to undo.
        SDL_Log("The boolean was cancelled");
        editBox.tool = editBox3D::SELECT;
        return;
    }
    if (!job->done || job->pool.meshList.size() <= job->firstResult) {
        SDL_Log("*************** ERROR IN BOOLEAN CONVERSION *******************");
        if (screen)
            screen->booleanErrorShow(staged ? booleanFailureKey(operation, job->failure) : "vBooleanErrorText");
        editBox.tool = editBox3D::SELECT;
        return;
    }
    // The result replaces the operands in one group step, which brings the sources back and
    // removes the result; the result keeps where the kit put it.
    undoHistory.logUndo(undoredo::GROUP, models);
    const size_t meshesBefore = pool->meshList.size();
    for (size_t i = job->firstResult; i < job->pool.meshList.size(); ++i)
        if (!pool->appendMesh(std::move(job->pool.meshList[i]))) {
            pool->meshList.resize(meshesBefore);
            undo();
            showErrorDialog("NoMemory");
            editBox.tool = editBox3D::SELECT;
            return;
        }
    for (SR3DsceneModel& m : models.models)
        if (ifModelSelected(m)) {
            m.selected = 0;
            m.deleted = 1;
        }
    SDL_Log("*************** BOOLEAN CONVERSION COMPLETE *******************");
    std::vector<snapPoint> none;
    importModelsToScene(pool, unsigned(meshesBefore), unsigned(pool->meshList.size()), none, 0, 0, 1.0f, false, false,
                        true, false, false);
    editBoxSelectSelection(true);
    editBox.tool = editBox3D::SELECT;
}

void SRscene::undo()
{
    closeOpenRecord();
    undoHistory.undo(models, unsigned(sceneId), pool);
    notifyObjectsChanged();
    editBoxSelectSelection(true);
}

void SRscene::redo()
{
    closeOpenRecord();
    undoHistory.redo(models, unsigned(sceneId), pool);
    notifyObjectsChanged();
    editBoxSelectSelection(true);
}

void SRscene::pushSelectedColours()
{
    savedColours.clear();
    models.getSelectedModelColours(savedColours);
}

void SRscene::popSelectedColours() { models.setSelectedModelColours(savedColours); }

void SRscene::changeSelectedColour(unsigned colour)
{
    closeOpenRecord();
    // The step keeps the old materials; redo repaints with the display colour.
    SR3Dmaterial material;
    material.ambient = colour;
    undoHistory.logUndoMaterial(models, material);
    models.changeSelectedColour(colour);
}

void SRscene::changeSelectedColour2() { models.changeSelectedColour2(0xff40ff40, 0xff4040ff); }

bool SRscene::selectedTextFields(std::string& text, std::string& fontName, std::string& fontFile, int& style) const
{
    const int index = models.selectedText();
    if (index < 0)
        return false;
    const SR3Dtext& current = models.models[size_t(index)].text;
    text = current.text;
    fontName = current.font;
    fontFile = current.fontFile;
    style = current.alignment;
    return true;
}

void SRscene::changeSelectedTextFont(const FontFileRef& font)
{
    // The font also serves the next new text.
    textFont.name = font.name;
    textFont.family = font.family;
    textFont.bold = font.bold;
    textFont.italic = font.italic;
    textFont.path = font.path;
    textFont.systemFont = font.systemFont;
    std::string text, oldName, oldFile;
    int style = 0;
    if (!selectedTextFields(text, oldName, oldFile, style))
        return;
    const std::string resolved = screen ? screen->getFontPath(font) : font.path;
    editText3D(text, font.name, font.path, resolved, setFontStyleFlags(style, font));
}

void SRscene::editSelectedText(const std::string& text, int style)
{
    std::string oldText, fontName, fontFile;
    int oldStyle = 0;
    if (!selectedTextFields(oldText, fontName, fontFile, oldStyle))
        return;
    if (screen)
        screen->renameFontPlaceholder(fontName, fontFile);
    const std::string resolved = screen ? screen->getFontPath(fontName, fontFile) : fontFile;
    editText3D(text, fontName, fontFile, resolved, style);
}

void SRscene::changeSelectedText(std::string text)
{
    std::string oldText, fontName, fontFile;
    int style = 0;
    if (selectedTextFields(oldText, fontName, fontFile, style))
        editSelectedText(text, style);
}

void SRscene::changeSelectedTextStyle(unsigned mask, unsigned bits)
{
    std::string text, fontName, fontFile;
    int style = 0;
    if (selectedTextFields(text, fontName, fontFile, style))
        editSelectedText(text, int((unsigned(style) & ~mask) | bits));
}

bool SRscene::checkStaticEditControls()
{
    switch (touchId) {
    case editBox3D::MIRROR_FIRST: mirrorX(-1); return true;
    case editBox3D::MIRROR_FIRST + 1: mirrorX(1); return true;
    case editBox3D::MIRROR_FIRST + 2: mirrorZ(-1); return true;
    case editBox3D::MIRROR_FIRST + 3: mirrorZ(1); return true;
    case editBox3D::MIRROR_FIRST + 4: mirrorY(1); return true;
    case editBox3D::MIRROR_LAST: mirrorY(-1); return true;
    default: break;
    }
    if (touchId < int(editBox3D::ALIGN_FIRST) || touchId > int(editBox3D::ALIGN_LAST))
        return false;
    // Three buttons per axis: minimum, centre, maximum.
    const int button = touchId - int(editBox3D::ALIGN_FIRST);
    alignAlong(button / 3, unsigned(button % 3));
    return true;
}
