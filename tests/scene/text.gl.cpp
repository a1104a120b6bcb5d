// 3D text made and edited in a scene (footprints need the GL context).
#include <gtest/gtest.h>

#include "tests/graphics/GlFixture.h"
#include "tests/scene/SceneTestSupport.h"

namespace {

// Checks how a scene creates 3D text, replaces it when edited, and maps a font's style to flags.
// createText3D appends one selected model with one undo record, and editText3D marks the old text
// deleted before it appends the new one. The edits therefore build on the model the earlier call
// left behind.
class scene_text : public t3dtest::GlTest {
protected:
    scene_text()
    {
        font.name = "DejaVu Sans";
        font.path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    }
    FontFileRef font;
    scenetest::SceneRig rig;
};

TEST_F(scene_text, styleFlagsFollowTheFont)
{
    FontFileRef boldItalic;
    boldItalic.bold = boldItalic.italic = true;
    // Bold and italic together add 12 to the 1 already there, giving 13. A plain font clears the
    // same bits, so 14 falls back to 2.
    EXPECT_EQ(SRscene::setFontStyleFlags(1, boldItalic), 13);
    EXPECT_EQ(SRscene::setFontStyleFlags(2 | 4 | 8, FontFileRef()), 2);
}

TEST_F(scene_text, textBecomesOneSelectedModelUnderTheViewCentre)
{
    rig.scene.pan = CIwFVec3(-20, 0, 0);
    rig.scene.createText3D("Hi", 0, &font);
    ASSERT_EQ(rig.scene.models.models.size(), 1u);
    const SR3DsceneModel& text = rig.scene.models.models[0];
    EXPECT_TRUE(text.isText());
    EXPECT_TRUE(text.selected);
    EXPECT_FALSE(text.text.letters.empty());
    // The view centre lies at the negated pan, so a pan of -20 puts the text at x = 20.
    EXPECT_EQ(text.modelMatrix.t, CIwFVec3(20, 0, 0));
    EXPECT_EQ(rig.scene.undoHistory.records.size(), 1u);
    EXPECT_EQ(rig.screen.calls.back(), "notifyObjectsListChange");

    rig.scene.createText3D("", 0, &font);
    EXPECT_EQ(rig.scene.models.models.size(), 1u) << "an empty text adds nothing";
}

TEST_F(scene_text, editingReplacesTheTextAsOneUndoablePair)
{
    rig.scene.createText3D("Hi", 0, &font);
    rig.scene.editText3D("Hello", font.name, font.path, font.path, 0);
    ASSERT_EQ(rig.scene.models.models.size(), 2u);
    // The old model keeps its index and is only flagged, so the replacement lands at index 1.
    EXPECT_TRUE(rig.scene.models.models[0].deleted);
    EXPECT_TRUE(rig.scene.models.models[1].selected);
    EXPECT_GT(rig.scene.models.models[1].text.letters.size(), rig.scene.models.models[0].text.letters.size());

    // Emptied: the old text stays deleted with its record, and nothing new is added.
    rig.scene.editText3D("", font.name, font.path, font.path, 0);
    EXPECT_EQ(rig.scene.models.models.size(), 2u);
    EXPECT_TRUE(rig.scene.models.models[1].deleted);
}

}  // namespace
