/*
 * Runs undoRedoManager through editing sequences and checks that undo and redo carry the scene
 * between the same states. The fixture shares one mesh pool, one model list and one history; its
 * operation methods pair a change to the list with the logging calls for it, and their order
 * within a method matters, because some records are taken before the change, some after it and
 * some in two halves. Tests snapshot the live scene with sceneOf, walk history.cursor back and
 * forth, and compare snapshots with differ. Scripted cases come first, and a seeded random run
 * closes the set.
 */
#include <cmath>
#include <random>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "model/SR3DsceneModelGroup.h"
#include "model/undoRedoManager.h"
#include "tests/model/ModelTestUtil.h"

// The undo history driven the way the scene editor drives it: every operation logs its record as
// the editor does, and undo and redo must walk the scene back and forth exactly.

namespace {

// What a user sees of the scene: the live models in list order, their placement, colours and
// structure. Deleted models, selection and list positions may differ after a purge.
struct Shape {
    int type = 0;
    int mesh = -1;
    CIwFMat matrix;
    uint32_t ambient = 0;
    std::vector<Shape> children;
};

// Copies the model and, by recursion, its children. Children are included whatever their deleted
// flag says; the filter for deleted models is applied in sceneOf, at the top level only.
Shape shapeOf(const SR3DsceneModel& m)
{
    Shape s { m.modelType, m.meshIndex, m.modelMatrix, m.material.ambient, {} };
    for (const SR3DsceneModel& c : m.children)
        s.children.push_back(shapeOf(c));
    return s;
}

// Entries close up over deleted models: with list position 1 deleted, model 2 becomes entry 1. An
// index into the result is therefore not a list position.
std::vector<Shape> sceneOf(const SR3DsceneModelGroup& list)
{
    std::vector<Shape> out;
    for (const SR3DsceneModel& m : list.models)
        if (!m.deleted)
            out.push_back(shapeOf(m));
    return out;
}

// Returns an empty string when the trees match, otherwise the path of the first difference, such
// as "model 2/0: matrix" for the first child of entry 2. Child counts are compared before the
// recursion, which relies on them to index both sides. Matrices and translations get a small
// margin, because undoing a rotation or scale in floating point need not reproduce the same bits.
std::string differ(const Shape& a, const Shape& b, const std::string& where)
{
    if (a.type != b.type || a.mesh != b.mesh || a.ambient != b.ambient || a.children.size() != b.children.size())
        return where + ": type, mesh, colour or child count";
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (std::fabs(a.matrix.m[r][c] - b.matrix.m[r][c]) > 1e-3f)
                return where + ": matrix";
    if (std::fabs(a.matrix.t.x - b.matrix.t.x) > 2e-3f || std::fabs(a.matrix.t.y - b.matrix.t.y) > 2e-3f ||
        std::fabs(a.matrix.t.z - b.matrix.t.z) > 2e-3f)
        return where + ": translation";
    for (size_t i = 0; i < a.children.size(); ++i)
        if (std::string d = differ(a.children[i], b.children[i], where + "/" + std::to_string(i)); !d.empty())
            return d;
    return "";
}

std::string differ(const std::vector<Shape>& a, const std::vector<Shape>& b)
{
    // Compared first, as the loop below indexes both vectors by the length of the first.
    if (a.size() != b.size())
        return "live model count " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
    for (size_t i = 0; i < a.size(); ++i)
        if (std::string d = differ(a[i], b[i], "model " + std::to_string(i)); !d.empty())
            return d;
    return "";
}

// The scene editor's side of each operation, logging exactly as it does.
class model_undo_history : public ::testing::Test {
public:
    // The cube is mesh 0, 2 units wide and standing on y = 0. A model placed at height 0 is thus
    // already on the floor.
    void SetUp() override { ASSERT_TRUE(pool.appendMesh(modeltest::cube({ -1, 0, -1 }, { 1, 2, 1 }))); }

    void select(std::initializer_list<int> positions)
    {
        list.clearSelections();
        for (int i : positions)
            list.models[size_t(i)].selected = 1;
    }
    void create(CIwFVec3 p)
    {
        // The new model must be the sole selected one and already in the list when CREATE is
        // logged, so logging comes last here.
        list.clearSelections();
        SR3DsceneModel m;
        m.newMesh(0, &pool);
        m.Translate(p);
        m.selected = 1;
        list.append(m);
        history.logUndo(undoredo::CREATE, list);
    }
    void remove()
    {
        // Logged first, while the selection still tells which models are about to go; with nothing
        // selected no record is made.
        history.logUndo(undoredo::DELETE, list);
        list.deleteSelections(nullptr, false);
    }
    void move(CIwFVec3 d)
    {
        // A drag arrives in steps and is logged once when it ends.
        for (int step = 0; step < 2; ++step) {
            CIwFMat t = CIwFMat::translation(d / 2.0f);
            // The working record sums the steps: a move by (3, 0, -2) arrives as two halves of
            // (1.5, 0, -1) and ends as one record. The same half goes to the record and to the
            // list, so the two stay in step.
            history.working.accumTranslate(d / 2.0f, list);
            list.transformViewSels(t);
        }
        // The overload without a type files the working record that was built up above, so one
        // drag costs one undo.
        history.logUndo(list);
    }
    void rotate(int axis, float angle, CIwFVec3 centre)
    {
        // Three steps of a third each, so that the record has to compose rotations about the same
        // centre instead of storing one.
        for (int step = 0; step < 3; ++step) {
            const float a = angle / 3.0f;
            CIwFMat r = axis == 0 ? CIwFMat::rotationX(a) : axis == 1 ? CIwFMat::rotationY(a) : CIwFMat::rotationZ(a);
            if (axis == 0)
                history.working.accumRotateX(a, list, centre);
            else if (axis == 1)
                history.working.accumRotateY(a, list, centre);
            else
                history.working.accumRotateZ(a, list, centre);
            list.rotateSelections(r, list.getSelectedModel(), centre);
        }
        history.logUndo(list);
    }
    // As the edit box scales: in the model's own frame for one model, about a scene point for several.
    void scale(CIwFVec3 s, CIwFVec3 centre)
    {
        // The factors and the centre must be the ones given to scaleSelections, since the record
        // is built from them and not from the resulting matrices.
        history.working.accumScale(s, list, centre);
        list.scaleSelections(s, centre, &pool, false);
        history.logUndo(list);
    }
    void group()
    {
        // The record takes the sources from the current selection, so it has to precede
        // groupSelections, which then appends the group.
        history.logUndo(undoredo::GROUP, list);
        list.groupSelections(0);
    }
    void ungroup()
    {
        // Logged in two halves: the groups are known before the edit, their parts only once
        // ungroupSelections has put them in the list. Leaving out the second call would leave the
        // record without the parts.
        history.logUndo(undoredo::UNGROUP, list);
        list.ungroupSelections(&pool);
        history.postLogUndo(list);
    }
    void colour(uint32_t c)
    {
        SR3Dmaterial m;
        m.ambient = c;
        // At this point the list still has its old colours, and the new one is passed in through
        // m.
        history.logUndoMaterial(list, m);
        list.changeSelectedColour(c);
    }
    void floor()
    {
        // The working record looks at the selected models before they drop; after floorSelections
        // their former heights would be gone.
        history.working.floor(list);
        history.logUndo(undoredo::FLOOR, list);
        list.floorSelections(&pool);
    }
    void mirror(CIwFVec3 factors, CIwFVec3 centre)
    {
        // Matrices are logged on both sides of the edit, so the mirror itself need not be
        // inverted.
        history.logUndoMatrices(list);
        list.mirrorSelections(factors, centre);
        history.postLogUndoMatrices(list);
    }
    // True when the boolean succeeded; a failure is undone, as the editor does.
    bool boolean(int code)
    {
        // A boolean is recorded as a grouping: its sources get deleted, and the result appended
        // below takes the place of the group.
        history.logUndo(undoredo::GROUP, list);
        if (!list.boolSelections(&pool, code, 0xff00ff00)) {
            // The record was filed before the outcome was known, so a failure has to take it back
            // to make the sources live again.
            history.undo(list, 0, &pool);
            return false;
        }
        SR3DsceneModel result;
        // Relies on a successful boolSelections having put the result mesh last in the pool.
        result.newMesh(unsigned(pool.meshList.size() - 1), &pool);
        result.selected = 1;
        list.append(result);
        return true;
    }
    void undo() { history.undo(list, 0, &pool); }
    void redo() { history.redo(list, 0, &pool); }

    SR3DmeshPool pool;
    SR3DsceneModelGroup list;
    undoRedoManager history;
};

}  // namespace

TEST_F(model_undo_history, scenariosWalkBackAndForth)
{
    struct Case {
        const char* name;
        void (*edit)(model_undo_history&);
    };
    // Positions refer to the three models created in the loop below. Position 3, used when
    // ungrouping beside a plain model, is the group appended a moment earlier in the same case.
    const Case cases[] = {
        { "move", [](model_undo_history& t) { t.select({ 1 }); t.move({ 3, 0, -2 }); } },
        { "rotate one", [](model_undo_history& t) { t.select({ 1 }); t.rotate(0, 1.5707964f, { 4, 1, 0 }); } },
        { "rotate two", [](model_undo_history& t) { t.select({ 0, 2 }); t.rotate(2, 0.7f, { 4, 1, 0 }); } },
        { "scale", [](model_undo_history& t) { t.select({ 0, 1 }); t.scale({ 2, 0.5f, 1.5f }, { 3, 0, 0 }); } },
        { "delete", [](model_undo_history& t) { t.select({ 0, 2 }); t.remove(); } },
        { "group", [](model_undo_history& t) { t.select({ 0, 2 }); t.group(); } },
        { "group then ungroup", [](model_undo_history& t) { t.select({ 0, 2 }); t.group(); t.ungroup(); } },
        { "ungroup beside a plain model",
          [](model_undo_history& t) { t.select({ 0, 2 }); t.group(); t.select({ 1, 3 }); t.ungroup(); } },
        { "colour", [](model_undo_history& t) { t.select({ 1, 2 }); t.colour(0xff123456); } },
        { "floor", [](model_undo_history& t) { t.select({ 1, 2 }); t.floor(); } },
        { "mirror", [](model_undo_history& t) { t.select({ 0, 1 }); t.mirror({ -1, 1, 1 }, { 2, 0, 0 }); } },
        { "boolean", [](model_undo_history& t) { t.select({ 0, 1 }); EXPECT_TRUE(t.boolean(0)); } },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // List and history are reset together, since the records refer to models by their place in
        // the list.
        list.clearModels();
        history.undoReset();
        create({ 0, 0, 0 });
        // Overlaps the first cube, with x from 0.5 to 2.5 against -1 to 1, so the boolean works on
        // intersecting solids. The third model is raised to y = 3 so that the floor case has
        // something to lower.
        create({ 1.5f, 0, 0.5f });
        create({ 6, 3, 0 });
        const auto start = sceneOf(list);
        // Undoing stops at this cursor, which keeps the three creations in place. A case may add
        // more than one record, as grouping and then ungrouping does.
        const int base = history.cursor;
        k.edit(*this);
        const auto end = sceneOf(list);
        // Without a visible change the comparisons after undo and redo would pass for a history
        // that does nothing.
        EXPECT_FALSE(differ(start, end).empty()) << "the edit changed nothing";
        EXPECT_FALSE(history.canRedo());
        while (history.cursor > base)
            undo();
        EXPECT_EQ(differ(sceneOf(list), start), "");
        while (history.canRedo())
            redo();
        EXPECT_EQ(differ(sceneOf(list), end), "");
    }
}

TEST_F(model_undo_history, accumulatedRecordsComposeIntoOne)
{
    create({ 0, 0, 0 });
    move({ 4, 0, 2 });
    // Record 0 is the creation and record 1 the whole move, although it was applied in two steps.
    ASSERT_EQ(history.records.size(), 2u);
    EXPECT_EQ(history.records[1].type, undoredo::TRANSLATE);
    EXPECT_EQ(history.records[1].transform.t, CIwFVec3(4, 0, 2));

    rotate(0, 1.5707964f, { 1, 2, 3 });
    const CIwFMat& t = history.records[2].transform;
    const CIwFMat single = CIwFMat::rotationX(1.5707964f);
    // Three turns of 30 degrees have to compose to the same matrix as a single turn of 90.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(t.m[r][c], single.m[r][c], 1e-6f);
    EXPECT_EQ(history.records[2].centre, CIwFVec3(1, 2, 3));

    // Factors multiply per axis: x goes 2 · 2 = 4 and y goes 3 · 1 = 3. This holds only if filing
    // the rotation reset the working record; otherwise its quarter turn would still be mixed in.
    history.working.accumScale({ 2, 3, 4 }, list, { 1, 1, 1 });
    history.working.accumScale({ 2, 1, 1 }, list, { 0, 0, 0 });
    EXPECT_EQ(history.working.transform.m[0][0], 4.0f);
    EXPECT_EQ(history.working.transform.m[1][1], 3.0f);
    // t = s·(t − c) + c per call: (−1, −2, −3), then (−2, −2, −3).
    EXPECT_EQ(history.working.transform.t, CIwFVec3(-2, -2, -3));
}

TEST_F(model_undo_history, nothingSelectedLogsNothing)
{
    create({ 0, 0, 0 });
    list.clearSelections();
    const bool couldUndo = history.canUndo();
    // Cleared so that a set flag further down can only come from the calls made after this point.
    history.setChanged(false);
    history.logUndo(undoredo::DELETE, list);
    SR3Dmaterial m;
    history.logUndoMaterial(list, m);
    EXPECT_EQ(history.records.size(), 1u);
    EXPECT_EQ(history.canUndo(), couldUndo);
    EXPECT_FALSE(history.isChanged());
    undo();
    // Undoing counts as a change to the scene, while undoReset drops both the records and the
    // changed flag.
    EXPECT_TRUE(history.isChanged());
    history.undoReset();
    EXPECT_FALSE(history.isChanged());
    EXPECT_FALSE(history.canUndo());
}

TEST_F(model_undo_history, newEditAfterUndoPurgesWhatOnlyTheDroppedRecordsMade)
{
    create({ 0, 0, 0 });
    create({ 5, 0, 0 });
    undo();
    // The undone model still sits in the list, deleted, at position 1. Logging this creation drops
    // the redo record that named it, and with that the model itself is removed, so the new one
    // moves up to position 1.
    create({ 9, 0, 0 });
    ASSERT_EQ(list.models.size(), 2u);  // the undone second model is gone
    EXPECT_EQ(list.models[1].modelMatrix.t.x, 9.0f);
    EXPECT_EQ(history.records.size(), 2u);
    EXPECT_FALSE(history.canRedo());
}

TEST_F(model_undo_history, deletedModelsThatKeptRecordsNameSurviveThePurge)
{
    // Delete C, group A and B, undo the group, edit: the group record reached one past its
    // selection, so C must not be purged and its deletion must still undo.
    create({ 0, 0, 0 });
    create({ 5, 0, 0 });
    create({ 10, 0, 0 });
    select({ 2 });
    remove();
    select({ 0, 1 });
    // The group is appended at position 3, behind the deleted C at position 2. After the undo both
    // are deleted, so a purge that swept out all deleted models would take C along.
    group();
    undo();
    select({ 0 });
    // This new record discards the undone group record and starts the purge; the older record of
    // C's deletion is kept and still refers to position 2.
    move({ 0, 0, 4 });
    ASSERT_EQ(list.models.size(), 3u) << "only the ungrouped group is purged";
    EXPECT_TRUE(list.models[2].deleted);
    undo();  // the move
    undo();  // the delete of C
    EXPECT_FALSE(list.models[2].deleted);
    EXPECT_EQ(list.models[2].modelMatrix.t.x, 10.0f);
    EXPECT_EQ(sceneOf(list).size(), 3u);
}

TEST_F(model_undo_history, selectAllDoesNotDragUndoneModelsIntoRecords)
{
    create({ 0, 0, 0 });
    create({ 5, 0, 0 });
    undo();  // the second model is deleted but keeps its selected flag
    list.setSelections(true);
    // The record may name the live model alone. Undoing it makes the named models live again,
    // which would bring back the second creation as well.
    remove();
    undo();
    EXPECT_EQ(sceneOf(list).size(), 1u) << "undoing the delete brought back an undone creation";
}

TEST_F(model_undo_history, replacingAShapeUndoesAndRedoesAsOneStep)
{
    create({ 0, 0, 0 });
    create({ 5, 0, 0 });
    const auto before = sceneOf(list);
    select({ 1 });
    // Two records are filed, the deletion and then REPLACE_SHAPE, taking the cursor from 2 to 4.
    // One undo has to step back over both and one redo forward over both.
    history.logUndo(undoredo::DELETE, list);
    list.deleteSelections(nullptr, false);
    SR3DsceneModel replacement;
    replacement.newMesh(0, &pool);
    replacement.Translate({ 5, 0, 3 });
    replacement.selected = 1;
    list.append(replacement);
    history.logUndo(undoredo::REPLACE_SHAPE, list);
    const auto after = sceneOf(list);

    undo();
    EXPECT_EQ(history.cursor, 2);
    EXPECT_EQ(differ(sceneOf(list), before), "");
    // The replacement stays in the list as a deleted model, ready for the redo to show it again.
    EXPECT_TRUE(list.models[2].deleted);
    redo();
    EXPECT_EQ(history.cursor, 4);
    EXPECT_EQ(differ(sceneOf(list), after), "");
}

TEST_F(model_undo_history, failedBooleanLeavesNothingToRedo)
{
    create({ 0, 0, 0 });
    // The cubes reach only 1 unit from their centres, so at 30 apart they share no volume.
    create({ 30, 0, 0 });
    select({ 0, 1 });
    const auto before = sceneOf(list);
    EXPECT_FALSE(boolean(3));  // apart: the intersection is empty
    EXPECT_EQ(differ(sceneOf(list), before), "");
    // Left as a redo, the record would delete the sources, or later claim the next model
    // appended as its group.
    EXPECT_FALSE(history.canRedo());
    // Goes on editing after the failure: a creation and a move are undone and redone, and three
    // live models show that no leftover record interfered.
    create({ 60, 0, 0 });
    select({ 0, 1 });
    move({ 0, 0, 1 });
    undo();
    undo();
    redo();
    redo();
    EXPECT_EQ(sceneOf(list).size(), 3u);
}

TEST_F(model_undo_history, sculptStrokeSwapsVerticesBackAndForth)
{
    create({ 0, 0, 0 });
    const std::vector<CIwFVec3> original = pool.meshList[0].verts;
    // Opens a stroke in the working record; the loop then adds the old positions and postLogSculpt
    // closes it.
    history.logSculpt(0, 0);
    std::vector<unsigned> touched;
    for (unsigned v : { 2u, 5u }) {
        // The old position has to be saved before the vertex moves. Entry k of positions belongs
        // to entry k of touched, so both must be filled in the same order.
        history.working.positions.push_back(pool.meshList[0].verts[v]);
        pool.meshList[0].verts[v].y += 3.0f;
        touched.push_back(v);
    }
    const std::vector<CIwFVec3> stroked = pool.meshList[0].verts;
    history.postLogSculpt(list, touched);
    ASSERT_EQ(history.records.size(), 2u);
    EXPECT_EQ(history.records[1].vertexIndices, std::vector<uint32_t>({ 2, 5 }));

    undo();
    EXPECT_EQ(pool.meshList[0].verts, original);
    // The bounds have to follow the vertices: the cube's top is at 2, and a vertex raised by 3
    // makes it 5 after the redo.
    EXPECT_FLOAT_EQ(list.models[0].modelBox.max.y, 2.0f);
    redo();
    EXPECT_EQ(pool.meshList[0].verts, stroked);
    EXPECT_FLOAT_EQ(list.models[0].modelBox.max.y, 5.0f);

    std::vector<unsigned> none;
    history.logSculpt(0, 0);
    // A stroke that touched no vertex files no record, but it must still end the working record
    // that logSculpt started.
    history.postLogSculpt(list, none);
    EXPECT_EQ(history.records.size(), 2u);
    EXPECT_FALSE(history.working.started);
}

TEST_F(model_undo_history, logLinesNameTheRecordType)
{
    std::vector<std::string> lines;
    SDL_LogOutputFunction previous = nullptr;
    void* previousData = nullptr;
    // The earlier callback is saved because the replacement holds a pointer to the local vector;
    // it has to be put back before that vector goes out of scope.
    SDL_LogGetOutputFunction(&previous, &previousData);
    SDL_LogSetOutputFunction(
        [](void* out, int, SDL_LogPriority, const char* message) {
            static_cast<std::vector<std::string>*>(out)->push_back(message);
        },
        &lines);
    create({ 0, 0, 0 });
    // The undo of a SPLIT record logs an empty type name, which accounts for the bare "Undo " as
    // the first expected line.
    history.logUndo(undoredo::SPLIT, list);
    history.postLogUndo(list);
    undo();
    undo();
    redo();
    SDL_LogSetOutputFunction(previous, previousData);
    EXPECT_EQ(lines, std::vector<std::string>({ "Undo ", "Undo ur_create", "Redo ur_create" }));
}

TEST_F(model_undo_history, randomEditsUndoToTheStartAndRedoToTheEnd)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The generators start from the seed shown in the trace, so a failing run can be repeated.
        std::mt19937 rng(seed);
        std::srand(seed);
        list.clearModels();
        history.undoReset();
        const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        // pick(13) yields 0 to 12, so coordinates are whole numbers from -6 to 6.
        const auto coord = [&] { return float(pick(13)) - 6.0f; };
        // The scene at each cursor position of the history.
        std::vector<std::vector<Shape>> states { sceneOf(list) };
        for (int step = 0; step < 80; ++step) {
            // A random selection of live models.
            list.clearSelections();
            std::vector<int> live;
            for (size_t i = 0; i < list.models.size(); ++i)
                if (!list.models[i].deleted)
                    live.push_back(int(i));
            unsigned selected = 0;
            // A live model is chosen one time in three. The increment sits in the condition and is
            // always true there, so it runs only for a chosen model.
            for (int i : live)
                if (pick(3) == 0 && ++selected)
                    list.models[size_t(i)].selected = 1;
            // Makes sure something is selected whenever a live model exists, because an operation
            // on an empty selection would file no record and break the count checked below.
            if (selected == 0 && !live.empty()) {
                list.models[size_t(live[size_t(pick(int(live.size())))])].selected = 1;
                selected = 1;
            }
            unsigned groups = 0;
            for (const SR3DsceneModel& m : list.models)
                groups += ifModelSelected(m) && m.isGroup() ? 1 : 0;

            const int cursor = history.cursor;
            // Creations weigh triple so the scene keeps a few live models.
            const int roll = pick(15);
            // Rolls 0 to 2 create and rolls 3 to 14 map to operations 1 to 12. Without live models
            // a creation is forced, as the other edits need a selection.
            const int op = live.empty() || roll < 3 ? 0 : roll - 2;
            bool logged = true;
            switch (op) {
            case 0: create({ coord(), 0, coord() }); break;
            case 1: remove(); break;
            case 2: move({ coord(), coord(), coord() }); break;
            case 3: rotate(pick(3), 0.3f * float(pick(10) + 1), { coord(), 0, coord() }); break;
            // x is scaled by 0.5 to 1.5 and y by 1.25, so the scale is never the identity.
            case 4: scale({ 0.5f + 0.25f * float(pick(5)), 1.25f, 1.0f }, { coord(), 0, 0 }); break;
            case 5: if (selected >= 2) group(); else logged = false; break;
            case 6: if (groups > 0) ungroup(); else logged = false; break;
            case 7: colour(0xff000000u | rng()); break;
            case 8: floor(); break;
            case 9: mirror({ -1, 1, 1 }, { coord(), 0, 0 }); break;
            case 10: logged = selected <= 3 && boolean(pick(4)); break;
            // Undo and redo take part as steps of their own. They move the cursor without adding a
            // state, so logged is false and the check at the end of the step uses the new cursor.
            case 11: if (history.canUndo()) { undo(); } logged = false; break;
            default: if (history.canRedo()) { redo(); } logged = false; break;
            }
            if (logged) {
                // An operation must file exactly one record, even those logged in two halves or
                // built from several steps.
                ASSERT_EQ(history.cursor, cursor + 1) << "op " << op;
                // Cuts off the states that could have been redone before adding the new one. With
                // the cursor at 5 and nine states, six remain and the new scene lands at index 6.
                states.resize(size_t(cursor) + 1);
                states.push_back(sceneOf(list));
            } else if (op == 10) {
                // The failed boolean was undone and left nothing to redo.
                ASSERT_EQ(history.cursor, cursor);
                ASSERT_FALSE(history.canRedo());
                states.resize(size_t(cursor) + 1);
            }
            // Checked after every step, so undo and redo in the middle of a run are compared with
            // the state recorded for that cursor position.
            ASSERT_EQ(differ(sceneOf(list), states[size_t(history.cursor)]), "") << "step " << step << " op " << op;
        }
        const size_t end = size_t(history.cursor);
        while (history.canUndo())
            undo();
        ASSERT_EQ(differ(sceneOf(list), states[0]), "");
        // Counts up to the saved cursor instead of asking canRedo: if the run ended on an undo,
        // more records lie beyond it and the walk would go past the state compared below.
        while (history.cursor < int(end))
            redo();
        ASSERT_EQ(differ(sceneOf(list), states[end]), "");
    }
}
