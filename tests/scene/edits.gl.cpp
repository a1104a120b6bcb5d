// Scene edits that make new models (footprints need the GL context): the four booleans with
// their single undo step and the failed request, text edits of the selected text, the image
// relief.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/AlertSink.h"
#include "graphics/CIwMaterial.h"
#include "tests/graphics/GlFixture.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/shapes/ImageFixtures.h"
#include "tests/support/TempDir.h"

namespace {

// Replaces selected models by newly built ones and checks that the sources end up deleted, the
// result is live, and one undo swaps them back. Boolean results are judged by volume, worked out
// by hand from overlapping boxes and compared with the signed volume of the meshes in the pool. A
// failed request has to put back models, colours, pool and history alike. The derived text fixture
// adds a font and follows a text through its successive replacements at the end of the model list.
class scene_edits : public t3dtest::GlTest {
protected:
    const SR3DsceneModel& model(size_t i) const { return rig.scene.models.models[i]; }
    // Finds a screen call by name anywhere in the recorded list; how often it was made, and in
    // what order, does not matter.
    bool called(const std::string& name) const
    {
        for (const std::string& call : rig.screen.calls)
            if (call == name)
                return true;
        return false;
    }
    // A 20-unit cube standing on the bed with a 10-unit cube over each of two of its top corners.
    void cubeWithTwoCornerCubes()
    {
        rig.addBox({ 10, 10, 10 });
        // This cube spans 5 to 15 in x and z and 15 to 25 in y, so a 5-unit corner of 125 lies
        // inside the large cube and 1000 - 125 = 875 outside.
        rig.addBox({ 5, 5, 5 }, { 10, 15, 10 });
        rig.addBox({ 5, 5, 5 }, { -10, 15, -10 });
    }
    // Looks at the last model, so call it right after the operation. It adds up the meshes of the
    // group's parts without applying their matrices; a move does not alter a volume, but a scaled
    // part would be measured at its mesh size.
    double resultVolume() const
    {
        const SR3DsceneModel& result = rig.scene.models.models.back();
        EXPECT_TRUE(result.isGroup());
        double volume = 0;
        for (const SR3DsceneModel& part : result.children)
            volume += shapetest::signedVolume(rig.pool.meshList[size_t(part.meshIndex)]);
        return volume;
    }

    scenetest::SceneRig rig;
    gfx::ScopedAlertScript alerts;
};

TEST_F(scene_edits, booleansOfThreeModelsGiveOneNewModelWithOneUndoStep)
{
    struct Case {
        int operation;
        double volume;
        float bottom;
    };
    // 8000 for the large cube, 875 for the part of each small cube outside it.
    const Case cases[] = { { 0, 8000 + 2 * 875, 0 }, { 1, 8000 - 2 * 125, 0 }, { 2, 2 * 875, 15 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        // The rig is shared by all cases, so models and history are emptied for the indices and
        // counts below to hold. The mesh pool is not emptied, hence the count taken afresh in each
        // pass.
        rig.scene.models.clearModels();
        rig.scene.undoHistory.undoReset();
        cubeWithTwoCornerCubes();
        const size_t meshes = rig.pool.meshList.size();
        rig.scene.booleanMesh(c.operation);
        ASSERT_EQ(rig.scene.models.models.size(), 4u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(model(i).deleted);
            EXPECT_FALSE(model(i).selected);
        }
        EXPECT_TRUE(model(3).selected);
        // One mesh is added whatever the shape, even for operation 2, whose result consists of two
        // separate pieces.
        EXPECT_EQ(rig.pool.meshList.size(), meshes + 1);
        EXPECT_NEAR(resultVolume(), c.volume, c.volume * 1e-5);
        EXPECT_NEAR(model(3).box.min.y, c.bottom, 1e-3f) << "the result stays where the sources were";
        ASSERT_EQ(rig.scene.undoHistory.records.size(), 1u);
        EXPECT_EQ(rig.scene.undoHistory.records.back().type, undoredo::GROUP);
        EXPECT_EQ(rig.scene.editBox.tool, editBox3D::SELECT);

        rig.scene.undo();
        EXPECT_TRUE(model(3).deleted);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_TRUE(model(i).selected && !model(i).deleted);
        // The redo brings back the stored result and deletes the sources again.
        rig.scene.redo();
        EXPECT_FALSE(model(3).deleted);
        EXPECT_TRUE(model(0).deleted);
    }
}

TEST_F(scene_edits, intersectionKeepsTheCommonPart)
{
    rig.addBox({ 10, 10, 10 });
    rig.addBox({ 5, 5, 5 }, { 10, 15, 10 });
    rig.scene.boolInter();
    ASSERT_EQ(rig.scene.models.models.size(), 3u);
    // The boxes share only the 5-unit corner, 5 * 5 * 5 = 125.
    EXPECT_NEAR(resultVolume(), 125.0, 125.0 * 1e-3);
}

TEST_F(scene_edits, aFailedBooleanShowsItsMessageAndLeavesEverythingAsItWas)
{
    rig.addBox({ 5, 5, 5 }, { -3, 0, 0 });
    // An open mesh: the kernel refuses it.
    SR3Dmesh open = SR3Dshapes::cuboid({ 0, 5, 0 }, { 5, 5, 5 }, 1, 0xff808080, false);
    // Thirty indices make ten triangles, while a closed box needs at least twelve, so a hole
    // remains. All the arrays and the draw count are cut together to keep the mesh consistent.
    open.verts.resize(30);
    open.norms.resize(30);
    open.indices.resize(30);
    open.drawCount = 30;
    rig.pool.appendMesh(open);
    // Uses the index of the last mesh, so the mesh must already be in the pool.
    SR3DsceneModel broken(unsigned(rig.pool.meshList.size() - 1), &rig.pool);
    broken.Translate({ 3, 0, 0 });
    broken.selected = 1;
    rig.scene.models.append(broken);
    rig.scene.models.models[0].material.ambient = 0xff112233;
    // The preview colours are put back first.
    rig.scene.pushSelectedColours();
    // Recolours both models as the boolean tool's preview does, so the failure has colours to put
    // back as well as models.
    rig.scene.changeSelectedColour2();
    rig.scene.editBox.tool = editBox3D::ALIGN;
    const size_t meshes = rig.pool.meshList.size();

    rig.scene.boolDiffA();
    EXPECT_TRUE(called("booleanErrorShow"));
    ASSERT_EQ(rig.scene.models.models.size(), 2u);
    EXPECT_TRUE(model(0).selected && !model(0).deleted);
    EXPECT_TRUE(model(1).selected && !model(1).deleted);
    EXPECT_EQ(model(0).material.ambient, 0xff112233u);
    EXPECT_EQ(rig.pool.meshList.size(), meshes);
    EXPECT_TRUE(rig.scene.undoHistory.records.empty()) << "the step of the failed request is taken back";
    // The step must be removed, not merely undone: an undone step would still be offered for redo.
    EXPECT_FALSE(rig.scene.undoHistory.canRedo());
    EXPECT_EQ(rig.scene.editBox.tool, editBox3D::SELECT);
}

TEST_F(scene_edits, aBooleanWithoutSelectionOnlyLeavesTheTool)
{
    rig.addBox({ 5, 5, 5 }, {}, false);
    rig.scene.editBox.tool = editBox3D::MIRROR;
    rig.scene.boolUnion();
    // The tool is left even though there was nothing to work on, and no error is shown for it.
    EXPECT_EQ(rig.scene.editBox.tool, editBox3D::SELECT);
    EXPECT_EQ(rig.scene.models.models.size(), 1u);
    EXPECT_FALSE(called("booleanErrorShow"));
}

class scene_edits_text : public scene_edits {
protected:
    scene_edits_text()
    {
        font.name = "DejaVu Sans";
        font.path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    }
    // A rebuilt text is appended at the end, so the last model is the current one. The reference
    // does not outlive the next change to the list, so it is fetched again each time.
    const SR3Dtext& currentText() const { return rig.scene.models.models.back().text; }
    FontFileRef font;
};

TEST_F(scene_edits_text, styleChangeKeepsBoldAndSetsTheJustification)
{
    FontFileRef bold = font;
    bold.bold = true;
    rig.scene.createText3D("Hi", 0, &bold);
    ASSERT_EQ(currentText().alignment, 4);
    // Bold is the value 4 and the justification sits in the bits below it, so 4 with justification
    // 2 gives 6. Overwriting the whole value would lose the bold.
    rig.scene.changeSelectedTextStyle(3, 2);
    ASSERT_EQ(rig.scene.models.models.size(), 2u);
    EXPECT_EQ(currentText().alignment, 6) << "bold stays, justified right";
    EXPECT_EQ(currentText().text, "Hi");
    EXPECT_TRUE(model(0).deleted);
    // The replacement undoes as one step.
    rig.scene.undo();
    EXPECT_FALSE(model(0).deleted);
    EXPECT_TRUE(model(1).deleted);
}

TEST_F(scene_edits_text, textAndFontChangesRebuildTheSelectedText)
{
    FontFileRef placeholder = font;
    placeholder.name = "Placeholder";
    rig.scene.createText3D("Hi", 1, &placeholder);
    // Maps the placeholder name to the real face. The rebuilt text takes over that name, so it no
    // longer depends on the mapping.
    rig.screen.placeholders = { { "Placeholder", "DejaVu Sans" } };
    rig.scene.changeSelectedText("Hello");
    EXPECT_EQ(currentText().text, "Hello");
    EXPECT_EQ(currentText().font, "DejaVu Sans") << "the placeholder takes the face's name";
    EXPECT_EQ(currentText().alignment, 1);

    FontFileRef mono;
    mono.name = "DejaVu Sans Mono";
    mono.path = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    mono.italic = true;
    rig.scene.changeSelectedTextFont(mono);
    EXPECT_EQ(currentText().font, "DejaVu Sans Mono");
    EXPECT_EQ(currentText().fontFile, mono.path);
    // The justification of 1 is kept from the old text and italic adds 8, which gives 9.
    EXPECT_EQ(currentText().alignment, 1 | 8);
    EXPECT_EQ(rig.scene.textFont.name, mono.name);

    // Without exactly one selected text nothing is rebuilt; the chosen font is still kept.
    rig.scene.models.clearSelections();
    const size_t count = rig.scene.models.models.size();
    rig.scene.changeSelectedText("Other");
    rig.scene.changeSelectedTextStyle(3, 1);
    // Two things happen on a font change: the scene keeps the font for later texts, and a selected
    // text is rebuilt. With no selection only the first takes place.
    rig.scene.changeSelectedTextFont(font);
    EXPECT_EQ(rig.scene.models.models.size(), count);
    EXPECT_EQ(rig.scene.textFont.path, font.path);
}

TEST_F(scene_edits, imageReliefBecomesOneSelectedModelAndKeepsNoTexture)
{
    t3dtest::TempDir dir;
    const std::string path = dir.file("ramp.png");
    // Brightness rises by 6 per column, from 0 at the left to 234 at the right, so the relief is
    // thickest on the left.
    ASSERT_TRUE(shapetest::writeImage(path, shapetest::greyImage(40, 20, [](unsigned c, unsigned) { return int(c * 6); }),
                                      shapetest::ImageFile::Png));
    // Remembered because the import needs a texture of its own for a while, and the material must
    // have its earlier one back afterwards.
    CIwTexture* materialTexture = rig.scene.modelMaterial->GetTexture();
    rig.scene.createImageMesh(&rig.pool, path);
    ASSERT_EQ(rig.scene.models.models.size(), 1u);
    const SR3DsceneModel& relief = model(0);
    EXPECT_TRUE(relief.selected);
    const SR3Dmesh& mesh = rig.pool.meshList[size_t(relief.meshIndex)];
    EXPECT_EQ(mesh.idType, SR3Dmesh::ID_IMAGE_FLAT);
    // A tenth of a unit per pixel; 0.7 under the lightest pixels, 3 under the darkest.
    EXPECT_NEAR(mesh.box.max.x - mesh.box.min.x, 4.0f * 39 / 40, 1e-3f);
    EXPECT_NEAR(mesh.box.max.z - mesh.box.min.z, 2.0f * 19 / 20, 1e-3f);
    EXPECT_NEAR(mesh.box.min.y, 0.0f, 1e-4f);
    EXPECT_NEAR(mesh.box.max.y, 3.0f, 1e-3f);
    // A positive signed volume means the faces are wound outwards.
    EXPECT_GT(shapetest::signedVolume(mesh), 0.0);
    ASSERT_EQ(rig.scene.undoHistory.records.size(), 1u);
    EXPECT_EQ(rig.scene.undoHistory.records.back().type, undoredo::CREATE);
    EXPECT_EQ(rig.scene.modelMaterial->GetTexture(), materialTexture);
    EXPECT_FALSE(rig.scene.imageTexture);

    // A missing file does nothing; a file that is no image is reported by the loader.
    rig.scene.createImageMesh(&rig.pool, dir.file("missing.png"));
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
    rig.scene.createImageMesh(&rig.pool, dir.write("text.png", "not an image"));
    const auto records = gfx::AlertSink::takeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].title, "Load image error");
    EXPECT_EQ(rig.scene.models.models.size(), 1u);
}

}  // namespace
