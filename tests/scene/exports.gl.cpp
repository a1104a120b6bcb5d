// A scene written as binary STL and OBJ, checked byte for byte and by independent readers (admesh,
// assimp), and thumbnails rendered off screen.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <SDL_image.h>
#include <gtest/gtest.h>

#include "core/LongWork.h"
#include "graphics/AlertSink.h"
#include "tests/graphics/GlFixture.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/Admesh.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/ToolRun.h"

namespace {

// Exports small scenes and reads the files back with separate tools, so that a mistake shared by
// writing and reading cannot hide. A few hand-made triangles give sizes and coordinates that can
// be worked out, while primitives, a boolean result and a text show whether every part arrives
// whole. Points change axes on the way out, from (x, y, z) to (x, -z, y). Thumbnails are checked
// by their pixels and by the frame drawn after them, and the last test compares writing in place
// with writing on the worker.
class scene_exports : public t3dtest::GlTest {
protected:
    // A model of one mesh of the given triangles (three vertices each), selected.
    void addTriangles(const std::vector<CIwFVec3>& corners, bool selected = true)
    {
        SR3Dmesh mesh("tri", 1, 0xff808080);
        mesh.verts = corners;
        mesh.norms.assign(corners.size(), CIwFVec3(0, 1, 0));
        // No corners are shared, so the index list simply counts up, and every three entries form
        // one triangle.
        for (uint32_t i = 0; i < corners.size(); ++i)
            mesh.indices.push_back(i);
        mesh.drawCount = uint32_t(mesh.indices.size());
        // The mesh is put together by hand, so its box has to be worked out here before the model
        // is made from it.
        mesh.box.bboxFromVerts(mesh.verts);
        ASSERT_TRUE(rig.pool.appendMesh(mesh));
        SR3DsceneModel model(unsigned(rig.pool.meshList.size() - 1), &rig.pool);
        model.selected = selected ? 1 : 0;
        rig.scene.models.append(model);
    }
    static std::string readAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // assimp's report on a file.
    static std::string assimpInfo(const std::string& path) { return t3dtest::runTool({ "assimp", "info", path }); }
    // Copies the four bytes instead of casting the pointer, since an offset in the file need not
    // suit a float's alignment. The file's little-endian order is taken as the machine's own, and
    // offset + 4 must lie within the string.
    static float floatAt(const std::string& bytes, size_t offset)
    {
        float f = 0;
        std::memcpy(&f, bytes.data() + offset, 4);
        return f;
    }

    t3dtest::TempDir dir;
    scenetest::SceneRig rig;
};

TEST_F(scene_exports, twoTrianglesAre184BytesInPrinterAxes)
{
    addTriangles({ { 10, 5, 3 }, { 20, 5, 3 }, { 10, 5, 13 }, { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } });
    const std::string path = dir.file("two.stl");
    ASSERT_TRUE(rig.scene.exportSTL(path, false));
    const std::string bytes = readAll(path);
    // A binary STL is an 80-byte header, a 4-byte count and 50 bytes per triangle: 80 + 4 + 2 * 50
    // = 184.
    ASSERT_EQ(bytes.size(), 184u);
    EXPECT_EQ(bytes.substr(0, 80), std::string(80, '\0'));
    EXPECT_EQ(bytes.substr(80, 4), std::string("\x02\x00\x00\x00", 4));
    // The first vertex of the first record: (10, 5, 3) becomes (10, −3, 5).
    EXPECT_FLOAT_EQ(floatAt(bytes, 96), 10.0f);
    // The first record starts at 84 and its normal takes 12 bytes, so x is at 96, y at 100 and z
    // at 104. The written y is the scene's z with its sign turned.
    EXPECT_FLOAT_EQ(floatAt(bytes, 100), -3.0f);
    EXPECT_FLOAT_EQ(floatAt(bytes, 104), 5.0f);
    // Each record ends in a two-byte attribute field after 48 bytes of floats: 84 + 48 = 132 for
    // the first and 134 + 48 = 182 for the second.
    EXPECT_EQ(bytes.substr(132, 2), std::string(2, '\0'));
    EXPECT_EQ(bytes.substr(182, 2), std::string(2, '\0'));

    // admesh takes a zero header for ASCII text, so the independent reader here is assimp.
    const std::string report = assimpInfo(path);
    EXPECT_NE(report.find("Faces:              2"), std::string::npos) << report;
    // The scene's z runs from 0 to 13 and becomes y from -13 to 0; its y from 0 to 5 becomes z.
    EXPECT_NE(report.find("Minimum point      (0.000000 -13.000000 0.000000)"), std::string::npos) << report;
    EXPECT_NE(report.find("Maximum point      (20.000000 0.000000 5.000000)"), std::string::npos) << report;

    // The same bytes in memory.
    std::vector<unsigned char> memory;
    ASSERT_TRUE(rig.scene.exportSTLToUnsignedCharVector(memory, false, 0));
    EXPECT_EQ(std::string(memory.begin(), memory.end()), bytes);
}

TEST_F(scene_exports, emptySelectionIsAValidEmptyFile)
{
    addTriangles({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 } }, false);
    const std::string path = dir.file("none.stl");
    ASSERT_TRUE(rig.scene.exportSTL(path, true));
    // With nothing selected, the header and a count of zero are still written, 80 + 4 bytes, and
    // the export counts as a success.
    EXPECT_EQ(readAll(path).size(), 84u);
}

TEST_F(scene_exports, unwritablePathsFailWithoutLeavingFiles)
{
    addTriangles({ { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 } });
    EXPECT_FALSE(rig.scene.exportSTL(dir.file("missing/folder/x.stl"), false));
    EXPECT_FALSE(rig.scene.exportOBJ(dir.file("missing/folder/x"), false));
    // The missing folder must not be created on the way to failing.
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

TEST_F(scene_exports, objGetsItsExtensionOnce)
{
    addTriangles({ { 0, 0, 0 }, { 10, 0, 0 }, { 0, 0, 10 } });
    ASSERT_TRUE(rig.scene.exportOBJ(dir.file("plain"), false));
    EXPECT_TRUE(std::filesystem::exists(dir.file("plain.obj")));
    ASSERT_TRUE(rig.scene.exportOBJ(dir.file("kept.obj"), false));
    // The extension is recognised in capitals too; a comparison by exact case would produce
    // Upper.OBJ.obj.
    ASSERT_TRUE(rig.scene.exportOBJ(dir.file("Upper.OBJ"), false));
    EXPECT_TRUE(std::filesystem::exists(dir.file("kept.obj")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("Upper.OBJ")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("Upper.OBJ.obj")));

    const std::string report = assimpInfo(dir.file("plain.obj"));
    EXPECT_NE(report.find("Faces:              1"), std::string::npos) << report;
    // In the printer's axes, as the STL.
    EXPECT_NE(report.find("Minimum point      (0.000000 -10.000000 0.000000)"), std::string::npos) << report;
}

TEST_F(scene_exports, thumbnailIsAPngAndLeavesTheFrameAsItWas)
{
    auto window = t3dtest::openGlWindow(320, 240, "thumbnail");
    ASSERT_TRUE(window);
    rig.scene.setViewport(0, 0, 320, 240);
    rig.addBox({ 10, 8, 6 });
    // Clears, draws and reads back one whole frame. The same steps run before and after the
    // thumbnail, so a viewport, framebuffer or other GL state left changed would show as different
    // pixels.
    const auto frame = [&] {
        SR3D::SetColClear(0xe8, 0xea, 0xee, 255);
        SR3D::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        rig.scene.render(0, 0);
        std::vector<uint8_t> pixels(320 * 240 * 4);
        glReadPixels(0, 0, 320, 240, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    const auto before = frame();

    const std::string path = dir.file("thumb.png");
    SDL_RWops* out = SDL_RWFromFile(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    rig.scene.renderThumbnail(out, 256, 256, false, true, 0, 1, 1, 1, 1);
    // Closed here by the caller, as the thumbnail call leaves the stream open. The file has to be
    // complete before it is loaded again.
    SDL_RWclose(out);
    EXPECT_EQ(frame(), before) << "the next frame looks as before";

    SDL_Surface* image = IMG_Load(path.c_str());
    ASSERT_NE(image, nullptr) << IMG_GetError();
    EXPECT_EQ(image->w, 256);
    EXPECT_EQ(image->h, 256);
    // On a little-endian machine this format lies in memory as R, G, B, A, the order in which the
    // bytes are picked out below.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ABGR8888, 0);
    // Captures the surface pointer by reference, so it reads whichever image is converted last and
    // serves for the second thumbnail too. Rows are stepped by the pitch, which can exceed four
    // bytes per pixel times the width.
    const auto pixel = [&](int x, int y) {
        const uint8_t* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
        return CIwColour { p[0], p[1], p[2], p[3] };
    };
    EXPECT_EQ(pixel(2, 2), CIwColour(255, 255, 255, 255)) << "background";
    EXPECT_NE(pixel(128, 128), CIwColour(255, 255, 255, 255)) << "the framed model fills the middle";
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(image);
    const std::string folder = t3dtest::binaryDir() + "/test-output/scene";
    std::filesystem::create_directories(folder);
    // Puts a copy outside the temporary folder for looking at. Without the overwrite option a
    // second run would fail on the existing file.
    std::filesystem::copy_file(path, folder + "/thumbnail.png", std::filesystem::copy_options::overwrite_existing);

    // Nothing selected: only the background.
    rig.scene.models.clearSelections();
    const std::string empty = dir.file("empty.png");
    out = SDL_RWFromFile(empty.c_str(), "wb");
    // The box is still in the scene and only its selection is gone. The background values are all
    // 0 this time, so every pixel must come out fully transparent black.
    rig.scene.renderThumbnail(out, 64, 64, true, true, 0, 0, 0, 0, 0);
    SDL_RWclose(out);
    image = IMG_Load(empty.c_str());
    ASSERT_NE(image, nullptr);
    rgba = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ABGR8888, 0);
    bool allBackground = true;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            allBackground = allBackground && pixel(x, y) == CIwColour(0, 0, 0, 0);
    EXPECT_TRUE(allBackground);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(image);
}


// A cube minus a cylinder, its mirrored copy, a cone and the text "Maker", all selected: the
// selection's STL holds every one of their 8 parts, as the whole scene's does: one for each letter,
// the k's and the r's strokes joined along the stretch of outline where they meet.
TEST_F(scene_exports, selectionOfBooleanResultsMirrorCopiesAndTextWritesEveryPart)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    gfx::ScopedAlertScript alerts;
    SRscene& scene = rig.scene;
    // The cylinder stands off the cube's centre and pokes out of its top, so the difference is
    // one sound part.
    ASSERT_TRUE(scene.addPrimitive("cubeButton"));
    ASSERT_TRUE(scene.addPrimitive("cylinderButton"));
    scene.models.models[1].Translate({ 6, 5, 3 });
    scene.models.setSelections(true);
    // Operation 1 takes the cylinder away from the cube. The sources are deleted and the result is
    // the only selected model, which is what the mirror below copies.
    scene.booleanMesh(1);
    ASSERT_EQ(scene.models.getSelectedCount(), 1u);
    ASSERT_TRUE(scene.models.models.back().isGroup()) << "a boolean result is a group of its parts";
    scene.mirrorX(1);
    ASSERT_TRUE(scene.addPrimitive("coneButton"));
    // The cone and the text are moved 40 to either side in z, so that they do not run into the
    // other parts and get counted with them.
    scene.models.models.back().Translate({ 0, 0, 40 });
    FontFileRef font;
    font.name = "DejaVu Sans";
    font.path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    scene.createText3D("Maker", 0, &font);
    scene.models.models.back().Translate({ 0, 0, -40 });
    scene.selectAll(true);

    const std::string selection = dir.file("selection.stl"), whole = dir.file("whole.stl");
    ASSERT_TRUE(scene.exportSTL(selection, true));
    ASSERT_TRUE(scene.exportSTL(whole, false));
    const t3dtest::AdmeshReport s = t3dtest::admeshReport(selection), w = t3dtest::admeshReport(whole);
    ASSERT_TRUE(s.ran) << s.text;
    // One part for the difference, one for its mirrored copy, one for the cone and five for the
    // letters.
    EXPECT_EQ(s.parts, 8) << s.text;
    EXPECT_EQ(s.parts, w.parts) << w.text;
    EXPECT_EQ(s.facets, w.facets);
    // Mirroring turns the winding of every triangle round, so the export has to swap corners to
    // keep the copy's faces outwards. Otherwise the checker would report those facets as reversed.
    EXPECT_EQ(s.facetsReversed, 0) << "the mirrored copy faces outwards too\n" << s.text;
    // The OBJ of the selection holds the same facets.
    ASSERT_TRUE(scene.exportOBJ(dir.file("selection.obj"), true));
    const std::string report = assimpInfo(dir.file("selection.obj"));
    EXPECT_NE(report.find("Faces:              " + std::to_string(w.facets)), std::string::npos) << report;
}

}  // namespace

// An export gathers the scene here and writes the file on the long-work worker: the same bytes as
// written in place, and a cancel leaves the earlier file as it was.
TEST_F(scene_exports, anExportWrittenOnTheWorkerEqualsTheOneWrittenInPlaceAndCancelKeepsTheEarlierFile)
{
    addTriangles({ { 10, 5, 3 }, { 20, 5, 3 }, { 10, 5, 13 } });
    for (const bool obj : { false, true }) {
        SCOPED_TRACE(obj ? "OBJ" : "STL");
        const std::string inPlace = dir.file(obj ? "here.obj" : "here.stl");
        // No presenter is set at this point, so the file is written in place and becomes the
        // reference for the worker's output.
        ASSERT_EQ(rig.scene.exportFile(inPlace, obj, false), LongWork::Written::Whole);
        const std::string worked = dir.file(obj ? "worked.obj" : "worked.stl");
        bool cancel = false;
        int calls = 0;
        // Stands in for the progress window: it returns true once the work is finished and false
        // to give up. It holds its variables by reference, so setting cancel later changes how the
        // same presenter behaves.
        LongWork::setPresenter([&](const std::shared_ptr<LongWork::State>& state) {
            ++calls;
            EXPECT_EQ(state->title, "workWritingFile");
            if (cancel) {
                state->cancelRequested = true;
                return false;
            }
            // The presenter must not return true before the worker is done, so it polls the flag
            // with short sleeps.
            while (!state->finished)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return true;
        });
        EXPECT_EQ(rig.scene.exportFile(worked, obj, false), LongWork::Written::Whole);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(readAll(worked), readAll(inPlace));

        // Held until the cancel comes, so that no byte is written before it.
        setenv("T3D_SLOW_WORK_MS", "600000", 1);
        cancel = true;
        const std::string earlier = dir.write(obj ? "earlier.obj" : "earlier.stl", "earlier");
        EXPECT_EQ(rig.scene.exportFile(earlier, obj, false), LongWork::Written::Cancelled);
        // The cancelled call can return while the worker is still winding down. It must be idle
        // before the environment variable and the presenter change, and the limit of one minute is
        // far below the ten-minute delay, so the cancel has to cut that delay short.
        ASSERT_TRUE(LongWork::waitIdle(60000));
        unsetenv("T3D_SLOW_WORK_MS");
        // Removes the presenter before the variables it refers to go out of scope, and lets the
        // next pass write its reference in place again.
        LongWork::setPresenter({});
        EXPECT_EQ(readAll(earlier), "earlier");
        EXPECT_TRUE(gfx::AlertSink::takeRecords().empty()) << "a cancel asks for no message";
    }
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++files;
    // Each of the two formats leaves three files: the one written in place, the worker's and the
    // earlier one.
    EXPECT_EQ(files, 6u) << "no temporary file stays";
}
