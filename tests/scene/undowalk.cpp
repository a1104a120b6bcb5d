// A run of the scene's edits, one after another as a user makes them, undone to the start and
// redone to the end: every step brings back exactly the models, places and selection it left.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/AlertSink.h"
#include "tests/scene/SceneTestSupport.h"

namespace {

// What the user sees of one model: its place and size in the scene, whether it is selected and
// how many parts it has.
struct Seen {
    bbox3d box;
    bool selected = false;
    size_t parts = 0;
};

std::vector<Seen> look(SRscene& scene)
{
    std::vector<Seen> out;
    for (SR3DsceneModel& m : scene.models.models) {
        if (m.deleted)
            continue;
        Seen s;
        m.calcBBoxFromTVerts(scene.pool, s.box, CIwFMat::g_Identity);
        s.selected = m.selected != 0;
        s.parts = m.children.size();
        out.push_back(s);
    }
    return out;
}

std::string describe(const std::vector<Seen>& seen)
{
    std::string text;
    char line[200];
    for (const Seen& s : seen) {
        std::snprintf(line, sizeof line, "[%.2f %.2f %.2f .. %.2f %.2f %.2f]%s parts %zu; ", double(s.box.min.x),
                      double(s.box.min.y), double(s.box.min.z), double(s.box.max.x), double(s.box.max.y),
                      double(s.box.max.z), s.selected ? " selected" : "", s.parts);
        text += line;
    }
    return text;
}

bool same(const std::vector<Seen>& a, const std::vector<Seen>& b, bool selection)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if ((selection && a[i].selected != b[i].selected) || a[i].parts != b[i].parts)
            return false;
        for (int k = 0; k < 3; ++k)
            if (std::fabs(a[i].box.min[k] - b[i].box.min[k]) > 0.01f || std::fabs(a[i].box.max[k] - b[i].box.max[k]) > 0.01f)
                return false;
    }
    return true;
}

struct Edit {
    const char* name;
    std::function<void(SRscene&)> run;
    // Undoing a creation deletes what it made and leaves nothing selected.
    bool creates = false;
};

TEST(scene_undowalk, everyEditUndoesToWhatWasBeforeAndRedoesToWhatCameAfter)
{
    gfx::ScopedAlertScript alerts;
    scenetest::SceneRig rig;
    SRscene& scene = rig.scene;
    std::vector<SR3DsceneModel> clipboard;
    const std::vector<Edit> edits = {
        { "add a cube", [](SRscene& s) { s.addPrimitive("cubeButton"); }, true },
        { "add a cylinder", [](SRscene& s) { s.addPrimitive("cylinderButton"); }, true },
        { "move by key", [](SRscene& s) { s.translateUndoSelections({ 15, 0, 0 }, {}, 500); } },
        { "scale by typed sizes", [](SRscene& s) { s.scaleSelections({ 1.5f, 1, 1 }, s.editBox.centre, false); } },
        { "rotate about x", [](SRscene& s) { s.rotateSelectionsX(float(M_PI / 2), s.editBox.centre); } },
        { "drop to the bed", [](SRscene& s) { s.floorSelections(); } },
        // The union of the two overlapping models, a boolean a user makes and takes back; a third
        // model then gives the alignment and the group two models again.
        { "select all", [](SRscene& s) { s.selectAll(true); } },
        { "union", [](SRscene& s) { s.booleanMesh(0); } },
        { "add another cube", [](SRscene& s) { s.addPrimitive("cubeButton"); }, true },
        { "select both", [](SRscene& s) { s.selectAll(true); } },
        { "align x", [](SRscene& s) { s.alignX(0); } },
        { "group", [](SRscene& s) { s.group(); } },
        { "duplicate", [](SRscene& s) { s.duplicateUndo({ 10, 0, 10 }); }, true },
        { "mirror copy", [](SRscene& s) { s.mirrorX(1); }, true },
        { "flip", [](SRscene& s) { s.flipY(); } },
        { "ungroup", [](SRscene& s) { s.ungroup(); } },
        { "copy and paste", [&clipboard](SRscene& s) { s.copy(clipboard); s.paste(clipboard); }, true },
        { "select all again", [](SRscene& s) { s.selectAll(true); } },
        { "cut across", [](SRscene& s) { s.split(CIwFVec3 { 1, 0, 0 }, CIwFVec3 { 5, 0, 0 }); } },
        { "select all once more", [](SRscene& s) { s.selectAll(true); } },
        { "centre on the bed", [](SRscene& s) { s.centreSelections(); } },
        { "delete", [](SRscene& s) { s.deleteSelections(nullptr); } },
    };
    std::vector<std::vector<Seen>> states { look(scene) };
    std::vector<size_t> steps { scene.undoHistory.records.size() };
    for (const Edit& e : edits) {
        e.run(scene);
        states.push_back(look(scene));
        steps.push_back(scene.undoHistory.records.size());
        // The union of overlapping models is made, as one step to undo.
        if (std::string(e.name) == "union") {
            EXPECT_EQ(rig.screen.booleanErrorReason, "");
            EXPECT_EQ(steps.back(), steps[steps.size() - 2] + 1) << "the union writes one step";
        }
    }
    ASSERT_TRUE(states.back().empty()) << "the delete took everything";
    // Back to the start, one undo for each edit that wrote a step.
    for (size_t i = edits.size(); i > 0; --i) {
        if (steps[i] == steps[i - 1])
            continue;
        scene.undo();
        EXPECT_TRUE(same(look(scene), states[i - 1], !edits[i - 1].creates))
            << "undo of " << edits[i - 1].name << "\n got  " << describe(look(scene)) << "\n want "
            << describe(states[i - 1]);
    }
    EXPECT_TRUE(look(scene).empty());
    // And forward to the end again.
    for (size_t i = 1; i <= edits.size(); ++i) {
        if (steps[i] == steps[i - 1])
            continue;
        scene.redo();
        EXPECT_TRUE(same(look(scene), states[i], false))
            << "redo of " << edits[i - 1].name << "\n got  " << describe(look(scene)) << "\n want " << describe(states[i]);
    }
}

}  // namespace
