/*
 * Saves whole scenes to memory and reads them back, or feeds the reader files put together block
 * by block. buildRichScene supplies a scene with a shared mesh, a group, text, connectors and
 * models that must not be written, and the tests using it rely on exactly which parts are left
 * out. The full round trip is judged by saving the reopened scene again and comparing the bytes
 * with the date masked. Text models also need a font provider, so a small class answers for it and
 * records the requests.
 */
#include <gtest/gtest.h>

#include "model/IFontsProvider.h"
#include "model/ModelFlags.h"
#include "tests/formats3d/Y3dTestSupport.h"

using namespace y3dtest;

namespace {

// The date line is the only part of a file that depends on when it was written.
std::string y3dSceneWithoutDate(std::string bytes)
{
    // The date gives way to dashes of the same length, so what follows keeps its offsets. Without
    // a "Date:" the bytes come back unchanged.
    const size_t date = bytes.find("Date:");
    if (date != std::string::npos)
        bytes.replace(date, 25, std::string(25, '-'));
    return bytes;
}

SR3Dmesh letterMesh(float x)
{
    return cubeMesh("", 2.0f, { x, 0, 0 });
}

// Neighbouring fields get different values, such as 'a' and 'b' for the two ids and alternating
// reserved flags, so that fields exchanged on the way are noticed.
snapPoint connector(const std::string& name, int32_t kind)
{
    snapPoint p;
    p.name = name;
    p.groupName = "g";
    p.uniqueId = std::string(40, 'a');
    p.partnerId = std::string(40, 'b');
    p.frame.origin = { 1, 2, 3 };
    p.kind = kind;
    p.size = 0.75f;
    p.reservedInt = 7;
    p.reservedVectors[2] = { 1, 1, 1 };
    p.colour = 0xff00ff00;
    p.reservedFlags[0] = true;
    p.reservedFlags[1] = false;
    p.reservedFlags[2] = true;
    p.reservedFlags[3] = false;
    p.flip = true;
    return p;
}

// A scene with two mesh models sharing one mesh, a group of a mesh model and a text model,
// connectors, a hidden and a deleted model, and resource text.
void buildRichScene(TestScene& scene)
{
    scene.list.name = "list";
    addCubeModel(scene, "shared", { 5, 0, 5 });
    // The copy keeps the mesh index, which is how the two models come to share one mesh.
    SR3DsceneModel twin = scene.list.models[0];
    twin.modelMatrix.t = { -20, 0, 0 };
    twin.snapPoints = { connector("top", 1), connector("side", 2) };
    // The selected-only save in a later test expects this model alone.
    twin.selected = 1;
    twin.fileFlag16 = 1;
    scene.list.models.push_back(twin);

    SR3DsceneModel text;
    text.modelType = SR3DsceneModel::TYPE_TEXT;
    text.text.text = "Hi";
    text.text.font = "Sans";
    text.text.fontFile = "sans.ttf";
    text.text.alignment = 1;
    text.text.letters = { letterMesh(0), letterMesh(3) };
    text.modelBox = bbox3d();
    for (const SR3Dmesh& l : text.text.letters)
        text.modelBox.update(l.box);
    text.text.box = text.modelBox;
    text.material.specular = 0xff101010;
    text.tabRef = 2;
    text.snapPoints = { connector("body", 3) };

    // addCubeModel puts its model at the top level. The model is copied and taken off again, so
    // that it lives in the group alone while its mesh stays in the pool.
    addCubeModel(scene, "child", { 0, 0, 30 });
    SR3DsceneModel child = scene.list.models.back();
    scene.list.models.pop_back();
    SR3DsceneModel group;
    group.modelType = SR3DsceneModel::TYPE_GROUP;
    group.children = { child, text };
    group.modelBox = child.modelBox;
    group.modelBox.update(text.modelBox);
    group.material.specular = 0xff101010;
    group.tabRef = 1;
    scene.list.models.push_back(group);

    addCubeModel(scene, "hidden");
    scene.list.models.back().visible = 0;
    addCubeModel(scene, "deleted");
    scene.list.models.back().deleted = 1;
    scene.ini = "[profile]\nlayer=0.2\n";
    // Texture coordinates on the shared mesh, so the comparison covers them with the normals.
    SR3Dmesh& shared = scene.pool.meshList[0];
    // The first pair is (-0.3, 1.0), so a coordinate below 0 is covered. Packing may round the
    // values; the comparison asks that a second save gives the same bytes as the first.
    for (size_t i = 0; i < shared.verts.size(); ++i)
        shared.uvs.push_back({ 0.1f * float(i) - 0.3f, 1.0f - 0.07f * float(i) });
}

// Answers every font with one installed file and remembers what it was asked.
class OneFontProvider : public IFontsProvider {
public:
    std::vector<std::pair<std::string, std::string>> asked;
    // Without stored letters the letter is built from this file, so the font has to be installed
    // where the tests run.
    std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    std::string getFontPath(const FontFileRef&) override { return path; }
    std::string getFontPath(const std::string& name, const std::string& file) override
    {
        asked.emplace_back(name, file);
        return path;
    }
    // There is no font entry here that a reference could point to, so a call ends the run at once.
    const FontFileRef& findFontFile(const std::string&) override { std::abort(); }
};

// A text model's block; `withLetters` stores the letter meshes (flags bit 11).
std::string textModel(bool withLetters)
{
    std::string tail = padded("I") + padded("DejaVu Sans") + padded("DejaVuSans.ttf") + i32(0);
    // The tail is part of the header, so when letters are added the header is built again from the
    // longer tail.
    std::string header = modelHeader(2, tail);
    if (withLetters) {
        tail += block("SMTM", i32(1) + triangleMesh("I"));
        header = modelHeader(2, tail);
        // The terms before the last are the sizes of what precedes the flags and add up to 188.
        // The + 1 picks the second byte of the little-endian word, where 0x08 is bit 8 + 3 = 11.
        header[4 + 4 + 28 + 48 + 12 + 16 + 12 + 12 + 48 + 4 + 1] |= 0x08;  // flags bit 11
    }
    return block("SMTX", header);
}

}  // namespace

TEST(formats3d_y3d_scene, textModelsAskTheFontProviderAndUseStoredLetters)
{
    for (bool withLetters : { true, false }) {
        OneFontProvider fonts;
        SR3DmeshPool pool;
        SR3DsceneModelGroup list;
        std::istringstream stream(fileBytes({}, { textModel(withLetters) }));
        Y3Dfile file;
        file.fontsProvider = &fonts;
        std::string ini;
        file.importStream(stream, &pool, list, ini, 0);
        EXPECT_TRUE(file.errors.empty()) << ::testing::PrintToString(file.errors);
        // The font is looked up once in both cases, even when the letters are stored in the file.
        ASSERT_EQ(fonts.asked.size(), 1u);
        EXPECT_EQ(fonts.asked[0], (std::pair<std::string, std::string> { "DejaVu Sans", "DejaVuSans.ttf" }));
        ASSERT_EQ(list.models.size(), 1u);
        const SR3Dtext& text = list.models[0].text;
        EXPECT_EQ(text.text, "I");
        ASSERT_EQ(text.letters.size(), 1u) << withLetters;
        // Stored letters come back as stored; without them the letter is built from the font.
        if (withLetters)
            EXPECT_EQ(text.letters[0].verts.size(), 3u);
        else
            EXPECT_GT(text.letters[0].verts.size(), 3u);
    }
}

// Saving, reading and saving again must give the same bytes, so a value the reader loses or alters
// shows up without being named here. The single checks that follow also catch a value that the
// writer leaves out both times.
TEST(formats3d_y3d_scene, sceneWithGroupsTextAndConnectorsReopensIdentical)
{
    TestScene scene;
    buildRichScene(scene);
    const std::string first = saveToString(scene);

    TestScene reopened;
    const ReadResult result = readFromString(first, reopened.pool, reopened.list);
    // The message is evaluated only when the check fails, and then the list has an entry; front()
    // on an empty list would be undefined.
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    EXPECT_EQ(result.ini, scene.ini);
    // The resource text comes back in the result and not in the scene, so it has to be put in
    // place before the second save.
    reopened.ini = result.ini;
    reopened.list.name = "list";
    EXPECT_EQ(y3dSceneWithoutDate(saveToString(reopened)), y3dSceneWithoutDate(first));

    // Only the meshes the written models use travel: the shared one and the group child's.
    ASSERT_EQ(reopened.pool.meshList.size(), 2u);
    ASSERT_EQ(reopened.list.models.size(), 3u);
    const SR3DsceneModel& a = reopened.list.models[0];
    const SR3DsceneModel& b = reopened.list.models[1];
    EXPECT_EQ(a.meshIndex, b.meshIndex);
    EXPECT_EQ(b.modelMatrix.t, (CIwFVec3 { -20, 0, 0 }));
    EXPECT_EQ(b.selected, 1);
    EXPECT_EQ(b.fileFlag16, 1);
    ASSERT_EQ(b.snapPoints.size(), 2u);
    EXPECT_EQ(b.snapPoints[0].uniqueId, std::string(40, 'a'));
    EXPECT_TRUE(b.snapPoints[0].reservedFlags[2]);
    EXPECT_FALSE(b.snapPoints[0].reservedFlags[1]);
    EXPECT_TRUE(b.snapPoints[0].flip);
    // Follows from the connectors read: "top" has kind 1. The text model checked below has a
    // single connector of kind 3, so there the two values are the other way round.
    EXPECT_EQ(b.kind1SnapPointRead, 1);
    const SR3DsceneModel& group = reopened.list.models[2];
    ASSERT_EQ(group.modelType, SR3DsceneModel::TYPE_GROUP);
    ASSERT_EQ(group.children.size(), 2u);
    const SR3DsceneModel& text = group.children[1];
    EXPECT_EQ(text.text.text, "Hi");
    EXPECT_EQ(text.text.fontFile, "sans.ttf");
    EXPECT_EQ(text.text.alignment, 1);
    EXPECT_EQ(text.text.letters.size(), 2u);
    ASSERT_EQ(text.snapPoints.size(), 1u);
    EXPECT_EQ(text.kind3SnapPointRead, 1);
    EXPECT_EQ(text.kind1SnapPointRead, 0);
}

// connector() sets reserved flags 0 and 2. In straight order they would give 1 + 4 = 5; the file
// holds 3, because flags 1 and 2 change places and flag 2 lands in bit 1.
TEST(formats3d_y3d_scene, connectorFlagsCrossTheMiddleReservedFlags)
{
    TestScene scene;
    addCubeModel(scene, "c");
    scene.list.models[0].snapPoints = { connector("p", 0) };
    scene.list.models[0].snapPoints[0].flip = false;
    const std::string bytes = saveToString(scene, 0);
    const size_t snpt = bytes.find("SNPT");
    ASSERT_NE(snpt, std::string::npos);
    // The size follows the tag and counts itself, so the block ends at snpt + 4 + size and the
    // flags are its last four bytes.
    const uint32_t size = *reinterpret_cast<const uint32_t*>(bytes.data() + snpt + 4);
    EXPECT_EQ(*reinterpret_cast<const int32_t*>(bytes.data() + snpt + 4 + size - 4), 3);
}

TEST(formats3d_y3d_scene, headerCarriesAuthorOrTheUndefinedDefaults)
{
    TestScene scene;
    std::string author = "";
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    // The export is called directly because it takes the author by reference: an empty one is
    // replaced by the default name, which the next check looks for.
    Y3Dfile().Y3Dexport(stream, &scene, false, 1, author, 0);
    EXPECT_EQ(author, "Tarnivelle3D Software");
    const std::string bytes = stream.str();
    EXPECT_NE(bytes.find("Author: Tarnivelle3D Software"), std::string::npos);
    EXPECT_NE(bytes.find(padded("Copyright: <Undefined>")), std::string::npos);
    EXPECT_NE(bytes.find(padded("Email/Web: <Undefined>")), std::string::npos);
    EXPECT_NE(bytes.find(i32(8) + "Tags:" + std::string(3, '\0')), std::string::npos);
    EXPECT_EQ(bytes.substr(8, 4), u32(0x70000));
    EXPECT_EQ(bytes.substr(20, 4), i32(2));  // scrambled pool

    const std::string named = saveToString(scene, 0, false, "me@example.com");
    EXPECT_NE(named.find("Copyright: me@example.com"), std::string::npos);
    EXPECT_NE(named.find("Email/Web: me@example.com"), std::string::npos);
    EXPECT_EQ(named.substr(20, 4), i32(0));
}

TEST(formats3d_y3d_scene, emptySceneWritesEmptyPoolsAndNoOptionalBlocks)
{
    TestScene scene;
    const std::string bytes = saveToString(scene);
    EXPECT_EQ(bytes.substr(0, 4), "Y3D1");
    EXPECT_EQ(bytes.substr(4, 4), i32(int32_t(bytes.size() - 4)));
    const size_t mpol = bytes.find("MPOL");
    // A size of 8 covers the size field and the count, so an empty pool is still a complete block.
    EXPECT_EQ(bytes.substr(mpol + 4, 8), i32(8) + i32(0));
    EXPECT_EQ(bytes.find("TPOL"), std::string::npos);
    EXPECT_EQ(bytes.find("INIF"), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.find("SGSM") + 4, 8), i32(8) + i32(0));
    EXPECT_EQ(bytes.substr(bytes.size() - 12), "RSRC" + i32(8) + i32(1));

    SR3DmeshPool pool;
    SR3DsceneModelGroup list;
    const ReadResult result = readFromString(bytes, pool, list);
    EXPECT_TRUE(result.errors.empty());
    EXPECT_EQ(result.log.front(), "File: '' (Version )");
}

// The upper 16 bits of the word decide: 0x50000 is 5 and 0x80000 is 8, both refused, while 0x6ffff
// still counts as 6 in spite of its full lower half. A refused file adds no models.
TEST(formats3d_y3d_scene, versionsOutsideSixAndSevenAreRefused)
{
    struct Case {
        uint32_t word;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        { 0x50000, { "CRITICAL: y3d_no_longer_supported" } },
        { 0x80000, { "CRITICAL: y3d_too_new" } },
        { 0x6ffff, {} },
        { 0x70000, {} },
    };
    for (const Case& c : cases) {
        SR3DmeshPool pool;
        SR3DsceneModelGroup list;
        const ReadResult result = readFromString(fileBytes({ triangleMesh() }, { meshModel(0) }, c.word), pool, list);
        EXPECT_EQ(result.errors, c.errors) << std::hex << c.word;
        EXPECT_EQ(list.models.size(), c.errors.empty() ? 1u : 0u);
    }
}

TEST(formats3d_y3d_scene, fileNotStartingWithTheContainerGivesExactlyTwoErrors)
{
    SR3DmeshPool pool;
    pool.meshList.push_back(cubeMesh("kept"));
    SR3DsceneModelGroup list;
    std::string bytes = fileBytes({ triangleMesh() }, { meshModel(0) });
    bytes.replace(0, 4, "Y3D2");
    const ReadResult result = readFromString(bytes, pool, list);
    EXPECT_EQ(result.errors, (std::vector<std::string> { "ERROR: Expected tag 'Y3D1' not found! (skip to 0)",
                                                         "CRITICAL: y3d_not_recognised" }));
    // A mesh that was in the pool before the read must survive the refusal.
    EXPECT_EQ(pool.meshList.size(), 1u);
    EXPECT_TRUE(list.models.empty());
}

// Translations are limited to 800 either way, so 1000 becomes 800 and -2000 becomes -800. The
// second model reaches from -600 to 500, a height of 1100, and is dropped; the third is exactly
// 1000 high and stays. Reading goes on after the dropped model.
TEST(formats3d_y3d_scene, translationIsClampedAndTallModelsAreDropped)
{
    SR3DmeshPool pool;
    SR3DsceneModelGroup list;
    const std::string bytes = fileBytes({ triangleMesh() }, { meshModel(0, 0, 1, { 1000, 0, -2000 }),
                                                              meshModel(0, -600, 500), meshModel(0, -500, 500) });
    const ReadResult result = readFromString(bytes, pool, list);
    ASSERT_EQ(list.models.size(), 2u);
    EXPECT_EQ(list.models[0].modelMatrix.t, (CIwFVec3 { 800, 0, -800 }));
    EXPECT_EQ(list.models[1].modelBox.max.z - list.models[1].modelBox.min.z, 1000.0f);
    EXPECT_EQ(result.errors,
              (std::vector<std::string> { "ERROR: ** Mesh model corrupt - invalid bounds**",
                                          "ERROR: SceneModelGroup '' has a count error (3 objects expected, but only "
                                          "found 1)" }));
}

TEST(formats3d_y3d_scene, hiddenDeletedAndUnselectedModelsAreLeftOut)
{
    TestScene scene;
    buildRichScene(scene);
    for (bool selectedOnly : { false, true }) {
        TestScene reopened;
        const ReadResult result = readFromString(saveToString(scene, 1, selectedOnly), reopened.pool, reopened.list);
        EXPECT_TRUE(result.errors.empty());
        // All: the two cube models and the group; selected only: the one selected model.
        EXPECT_EQ(reopened.list.models.size(), selectedOnly ? 1u : 3u);
        EXPECT_EQ(reopened.pool.meshList.size(), selectedOnly ? 1u : 2u);
    }

    // A group whose only child is hidden is not written at all.
    TestScene lonely;
    addCubeModel(lonely, "x");
    SR3DsceneModel group;
    group.modelType = SR3DsceneModel::TYPE_GROUP;
    group.children = { lonely.list.models[0] };
    // The mark is on the child and not on the group, which is left out because nothing in it
    // remains to be written.
    group.children[0].visible = 0;
    lonely.list.models = { group };
    EXPECT_EQ(saveToString(lonely).find("SMGP"), std::string::npos);
}

// The stored connector, weld-marker and single-mesh flags come back as saved; the snap and body
// markers, which are not stored, follow from the kinds of the connectors read.
TEST(formats3d_y3d_scene, markerFlagsFollowTheConnectorsReadAndStoredFlagsTheHeader)
{
    struct Case {
        std::vector<int32_t> kinds;
        // Put on the model before saving and expected back unchanged, whatever the kinds say: { 2
        // } is saved without the weld marker and { 4, 0 } with it.
        bool connectorFlag, weldMarker, singleMesh;
        // Expected after reading, from the kinds alone: 1 sets the snap marker and 3 the body
        // marker, so { 3, 2, 1 } gives both and { 4, 0 } neither.
        bool snapMarker, bodyMarker;
    };
    const Case cases[] = {
        { {}, false, false, true, false, false },
        { { 1 }, true, false, false, true, false },
        { { 3 }, true, false, true, false, true },
        { { 2 }, false, false, true, false, false },  // a weld connector alone does not set the stored flag
        { { 4, 0 }, false, true, false, false, false },
        { { 3, 2, 1 }, true, true, true, true, true },
    };
    for (const Case& c : cases) {
        TestScene scene;
        addCubeModel(scene, "m");
        SR3DsceneModel& model = scene.list.models[0];
        for (int32_t kind : c.kinds)
            model.snapPoints.push_back(connector("p", kind));
        ModelFlags::setConnector(model, c.connectorFlag);
        ModelFlags::setMarker(model, snapPoint::KIND_WELD, c.weldMarker);
        ModelFlags::setSingleMesh(model, c.singleMesh);
        // Run-time markers left over on the saved model must not travel.
        ModelFlags::setMarker(model, snapPoint::KIND_SNAP, true);
        ModelFlags::setMarker(model, snapPoint::KIND_BODY, true);

        TestScene reopened;
        const ReadResult result = readFromString(saveToString(scene), reopened.pool, reopened.list);
        ASSERT_TRUE(result.errors.empty()) << result.errors.front();
        ASSERT_EQ(reopened.list.models.size(), 1u);
        const SR3DsceneModel& read = reopened.list.models[0];
        const std::string label = ::testing::PrintToString(c.kinds);
        EXPECT_EQ(read.snapPoints.size(), c.kinds.size()) << label;
        EXPECT_EQ(ModelFlags::connector(read), c.connectorFlag) << label;
        EXPECT_EQ(ModelFlags::marker(read, snapPoint::KIND_WELD), c.weldMarker) << label;
        EXPECT_EQ(ModelFlags::singleMesh(read), c.singleMesh) << label;
        EXPECT_EQ(ModelFlags::marker(read, snapPoint::KIND_SNAP), c.snapMarker) << label;
        EXPECT_EQ(ModelFlags::marker(read, snapPoint::KIND_BODY), c.bodyMarker) << label;
    }
}
