/*
 * Checks the capture and restore calls that undo is built on: selection bits, matrices,
 * translations, materials and the deleted flag. A typical test selects models, lets a get call
 * fill a vector, changes the group, hands the vector back through a set call and compares flags,
 * matrices and boxes. The vectors carry no model identity, so entries are matched by list position
 * or by walking the selection again in list order; for the second kind the same models must be
 * selected at capture and at restore.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "model/SR3DsceneModelGroup.h"
#include "tests/model/ModelTestUtil.h"

namespace {

// A display object that draws nothing. Attaching one to a model is enough to make getSelections
// treat that model as an overlay.
struct Overlay : SR3DsceneModelDisplayObject {
    void render(SR3DsceneModel&, SR3DmeshPool*, CIwFMat&, CIwFMat&, bool, CIwMaterial*, IwGxPrimType,
                unsigned) override
    {
    }
};

class model_undo_capture : public ::testing::Test {
protected:
    // This cube becomes mesh 0, which addModels refers to by index, so it has to be in the pool
    // first.
    void SetUp() override { pool.appendMesh(modeltest::cube({ 0, 0, 0 }, { 1, 1, 1 })); }

    // Model i covers x from 3i to 3i + 1, so the boxes never touch and a bound tells which models
    // went into it: model 3 ends at x = 10.
    void addModels(int count)
    {
        for (int i = 0; i < count; ++i) {
            SR3DsceneModel m(0, &pool);
            m.Translate({ float(i) * 3, 0, 0 });
            list.models.push_back(m);
        }
    }
    // Sets the flag directly, without regard to deleted, which lets a test select a deleted model
    // on purpose.
    void select(std::initializer_list<int> positions)
    {
        list.clearSelections();
        for (int i : positions)
            list.models[size_t(i)].selected = 1;
    }
    // The order matters when reading the expected lists: { true, false } is a selected, live model
    // and { false, true } an unselected, deleted one.
    struct Flags {
        bool selected, deleted;
        bool operator==(const Flags&) const = default;
    };
    // One entry per list position, deleted models included, so a comparison also notices a model
    // added or removed.
    std::vector<Flags> flags() const
    {
        std::vector<Flags> out;
        for (const SR3DsceneModel& m : list.models)
            out.push_back({ m.selected != 0, m.deleted != 0 });
        return out;
    }

    SR3DmeshPool pool;
    SR3DsceneModelGroup list;
};

}  // namespace

TEST_F(model_undo_capture, selectionBitsLeaveOverlaysOutAndRestoreByPosition)
{
    addModels(4);
    select({ 0, 1, 2 });
    list.models[1].displayObject = std::make_shared<Overlay>();
    // Six stale bits for four models: the call must replace the content and the length, not merely
    // set bits.
    std::vector<bool> bits { true, true, true, true, true, true };
    list.getSelections(bits);
    EXPECT_EQ(bits, (std::vector<bool> { true, false, true, false }));

    list.setSelections(true);
    std::vector<bool> shorter { false, true };
    // Positions past the end of the bits are deselected, not left alone. Model 1 gets its bit
    // although it is an overlay; overlays are left out at capture, not at restore.
    list.setUndoSelections(shorter);
    EXPECT_EQ(flags(), (std::vector<Flags> { { false, false }, { true, false }, { false, false }, { false, false } }));
}

TEST_F(model_undo_capture, groupingFlagsFlipSourcesAndTheAppendedGroup)
{
    addModels(4);
    for (SR3DsceneModel& m : list.models)
        m.deleted = 1;
    list.models[1].deleted = 0;
    std::vector<bool> sources { true, false, true };
    // The appended group has no bit of its own. It is taken to stand right after the captured
    // positions, here at index 3 for three bits.
    list.undoGroup(sources, true);
    EXPECT_EQ(flags(), (std::vector<Flags> { { true, false }, { false, false }, { true, false }, { false, true } }));
    list.undoGroup(sources, false);
    EXPECT_EQ(flags(), (std::vector<Flags> { { false, true }, { false, false }, { false, true }, { true, false } }));
    // Nothing after the captured models: the sources are still restored, nothing else is touched.
    std::vector<bool> all { true, true, true, true };
    list.undoGroup(all, true);
    EXPECT_EQ(flags(), (std::vector<Flags>(4, { true, false })));
}

TEST_F(model_undo_capture, ungroupAndDeleteFlags)
{
    addModels(4);
    std::vector<bool> group { true };
    std::vector<bool> parts { false, false, true, true };
    // The last argument names the resulting state, not a direction: true means ungrouped, with
    // parts live and the group deleted. In undoGroup true likewise leaves the sources live, and in
    // undoDelete true means deleted.
    list.undoUngroup(group, parts, true);
    EXPECT_EQ(flags(), (std::vector<Flags> { { false, true }, { false, false }, { true, false }, { true, false } }));
    list.undoUngroup(group, parts, false);
    EXPECT_EQ(flags(), (std::vector<Flags> { { true, false }, { false, false }, { false, true }, { false, true } }));

    select({ 0, 2 });  // model 2 is deleted and selected: it is included
    // Acts on the current selection and leaves the selected flags as they are; model 3 is deleted
    // but unselected and keeps its state.
    list.undoDelete(true);
    EXPECT_EQ(flags(), (std::vector<Flags> { { true, true }, { false, false }, { true, true }, { false, true } }));
    list.undoDelete(false);
    EXPECT_FALSE(list.models[0].deleted || list.models[2].deleted);
}

TEST_F(model_undo_capture, matricesAreCapturedAndRestoredInSelectionOrder)
{
    addModels(4);
    select({ 1, 3 });
    list.models[2].deleted = 1;
    list.models[2].selected = 1;
    std::vector<CIwFMat> captured { CIwFMat() };
    // Returns two matrices, for models 1 and 3. Model 2 is selected but deleted and is skipped,
    // and the entry already in the vector is replaced.
    list.getMatrices(captured);
    ASSERT_EQ(captured.size(), 2u);
    std::vector<CIwFMat> same;
    list.getMatricesSelected(same);
    EXPECT_EQ(same, captured);

    list.translateSelectionSub({ 0, 5, 0 });
    list.calcBounds(false, nullptr);
    const bbox3d sceneBox = list.box;
    // Restores matrices alone. The box of model 1 still says 5 afterwards although its matrix is
    // back at 0, so a caller must refresh bounds itself.
    list.setMatrices(captured);
    EXPECT_EQ(list.models[1].modelMatrix.t.y, 0.0f);
    EXPECT_EQ(list.models[3].modelMatrix.t.x, 9.0f);
    EXPECT_EQ(list.box.max.y, sceneBox.max.y);  // bounds are the caller's
    EXPECT_EQ(list.models[1].box.min.y, 5.0f);

    list.translateSelectionSub({ 0, 5, 0 });
    // The counterpart that also refreshes: the group box then spans models 1 and 3, from x = 3 to
    // 9 + 1 = 10.
    list.setMatricesSelected(captured);
    EXPECT_EQ(list.models[1].box.min.y, 0.0f);
    EXPECT_EQ(list.box.min.x, 3.0f);  // the changed models only
    EXPECT_EQ(list.box.max.x, 10.0f);

    // A shorter list leaves the models past its end as they are.
    list.translateSelectionSub({ 0, 5, 0 });
    // The single entry belongs to model 1, the first selected one, so model 3 keeps its shift of
    // 5.
    list.setMatrices({ captured[0] });
    EXPECT_EQ(list.models[1].modelMatrix.t.y, 0.0f);
    EXPECT_EQ(list.models[3].modelMatrix.t.y, 5.0f);
}

TEST_F(model_undo_capture, untranslateRestoresOnlyTheTranslationRow)
{
    addModels(2);
    select({ 0, 1 });
    std::vector<CIwFVec3> moves;
    list.getTranslationsSelected(moves);
    EXPECT_EQ(moves, (std::vector<CIwFVec3> { { 0, 0, 0 }, { 3, 0, 0 } }));
    CIwFMat quarter = CIwFMat::rotationZ(1.5707964f);
    // Turns the scene about the origin, which carries model 1 away from x = 3 as well as rotating
    // it.
    list.transformViewSels(quarter);
    const CIwFMat turned = list.models[1].modelMatrix;
    list.unTranslateSelected(moves);
    EXPECT_EQ(list.models[1].modelMatrix.t, (CIwFVec3 { 3, 0, 0 }));
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(list.models[1].modelMatrix.GetRow(r), turned.GetRow(r));
    // The turn sends +x to -y and +y to +x, so the unit cube covers x 0 to 1 and y -1 to 0. With
    // the translation back at 3, the right edge is 4.
    EXPECT_NEAR(list.box.max.x, 4.0f, 1e-6f);
    EXPECT_NEAR(list.box.min.y, -1.0f, 1e-6f);
}

TEST_F(model_undo_capture, materialsOfMeshModelsOnlyRoundTripThroughGroups)
{
    addModels(3);
    list.models[0].material.ambient = 0xff000001;
    list.models[1].material.ambient = 0xff000002;
    SR3DsceneModel group;
    std::vector<SR3DsceneModel> parts { list.models[0], list.models[1] };
    group.newGroup(parts, -1);
    group.children[1].deleted = 1;  // a group's children are walked whatever their flags
    group.selected = 1;
    SR3DsceneModel text;
    text.modelType = SR3DsceneModel::TYPE_TEXT;
    text.material.ambient = 0xff0000ff;
    text.selected = 1;
    list.models = { group, list.models[2], text };

    std::vector<SR3Dmaterial> captured(5);
    // Two entries come back, both from the group's children. The plain model is unselected and the
    // selected text is passed over.
    list.getMaterialsSelected(captured);
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_EQ(captured[1].ambient, 0xff000002u);

    // The text is recoloured too, but as the capture skipped it, the restore has no entry for it
    // and it keeps the new colour.
    list.changeSelectedColour(0xffffffff);
    // Altering the captured entry shows that the whole material is written back, not just the
    // colour.
    captured[0].name = "restored";
    captured[0].textureIndex = 3;
    list.setUndoMaterials(captured);
    EXPECT_EQ(list.models[0].children[0].material, captured[0]);
    EXPECT_EQ(list.models[0].children[1].material.ambient, 0xff000002u);
    EXPECT_EQ(list.models[2].material.ambient, 0xffffffffu);  // text keeps its own
}

TEST_F(model_undo_capture, everyTransformOfTheSelectionIsUndoneByItsCapturedMatrices)
{
    using Edit = std::function<void(SR3DsceneModelGroup&, SR3DmeshPool&)>;
    const std::pair<const char*, Edit> edits[] = {
        { "translate", [](auto& l, auto&) { l.translateSelectionSub({ 1, 2, 3 }); } },
        { "centre", [](auto& l, auto&) { l.centreSelection({ 1, 2, 3 }); } },
        { "rotate y", [](auto& l, auto&) { l.rotateSelectionsY(0.7f, { 1, 0, 0 }); } },
        { "rotate absolute", [](auto& l, auto&) { l.rotateSelectionsAbs(2, 1.0f, {}); } },
        { "mirror", [](auto& l, auto&) { l.mirrorSelections({ 1, -1, 1 }, { 0, 4, 0 }); } },
        { "scale", [](auto& l, auto& p) { l.scaleSelections({ 2, 3, 4 }, { 1, 1, 1 }, &p, false); } },
        { "floor", [](auto& l, auto& p) { l.floorSelections(&p); } },
        { "local", [](auto& l, auto&) {
              CIwFMat m = CIwFMat::rotationX(0.3f);
              l.transformLocalSels(m);
          } },
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        list.models.clear();
        addModels(3);
        // Raising model 0 gives the floor edit something to move, and 5 is then the bottom its
        // refreshed box must show again.
        list.models[0].Translate({ 0, 5, 0 });
        select({ 0, 2 });
        std::vector<CIwFMat> before, captured;
        for (const SR3DsceneModel& m : list.models)
            before.push_back(m.modelMatrix);
        list.getMatrices(captured);
        edit(list, pool);
        // Guards against an edit that does nothing, which would pass the restore check without
        // proving it.
        EXPECT_NE(list.models[0].modelMatrix, before[0]);
        list.setMatricesSelected(captured);
        // Compares the unselected model 1 as well, so an edit that spilled over to it would show.
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(list.models[i].modelMatrix, before[i]) << "model " << i;
        EXPECT_FLOAT_EQ(list.models[0].box.min.y, 5.0f);
    }
}

TEST_F(model_undo_capture, deletePasteAndColourChangesAreUndoneByFlagsAndMaterials)
{
    addModels(3);
    select({ 1, 2 });
    std::vector<bool> selection;
    list.getSelections(selection);
    std::vector<SR3Dmaterial> materials;
    list.getMaterialsSelected(materials);

    list.changeSelectedColour(0xff00ff00);
    list.setUndoMaterials(materials);
    EXPECT_EQ(list.models[2].material, pool.meshList[0].material);

    list.deleteSelections(nullptr, false);
    // The selection has to come back before undoDelete, which works on whatever is selected at
    // that moment.
    list.setUndoSelections(selection);
    list.undoDelete(false);
    EXPECT_EQ(flags(), (std::vector<Flags> { { false, false }, { true, false }, { true, false } }));

    // Undoing a paste hides the pasted models, which are the selection after it.
    std::vector<SR3DsceneModel> clipboard;
    list.copySelections(&pool, clipboard);
    list.pasteSelections(clipboard, { 0, 0, 4 });
    std::vector<bool> pasted;
    list.getSelections(pasted);
    // Must run while the pasted models are still selected; after the old selection is restored it
    // would hide models 1 and 2 instead.
    list.undoDelete(true);
    list.setUndoSelections(selection);
    // The list still holds five models; modelCount leaves out the two hidden ones.
    EXPECT_EQ(list.modelCount(), 3u);
    EXPECT_EQ(list.getSelectedCount(), 2u);
    // Redo: the pasted models come back selected.
    list.setUndoSelections(pasted);
    list.undoDelete(false);
    EXPECT_EQ(list.modelCount(), 5u);
    EXPECT_TRUE(list.models[3].selected && list.models[4].selected && !list.models[1].selected);
}
