// The top view of a model list saved as slice.png; a copy for a person to look at goes to
// <build>/test-output/model/slice.png.
#include <unistd.h>

#include <filesystem>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "model/SR3DsceneModelGroup.h"
#include "model/SR3Dslice.h"
#include "tests/graphics/GlFixture.h"
#include "tests/model/ModelTestUtil.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

class model_slice_image : public t3dtest::GlTest {};

// Runs in a fresh working folder and returns to the old one.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& path) : m_old(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~WorkingFolder() { std::filesystem::current_path(m_old); }

private:
    std::filesystem::path m_old;
};

uint32_t whiteness(SDL_Surface* s, int x, int y)
{
    const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    return uint32_t(p[0]) + p[1] + p[2];
}

}  // namespace

TEST_F(model_slice_image, topViewOfTheListIsSavedTenPixelsAUnit)
{
    // An L of two boxes seen from above: 2 x 3 units and, beside it, 2 x 1 units; 1 unit high.
    SR3DmeshPool pool;
    pool.appendMesh(modeltest::cube({ 1, 0, 1 }, { 3, 1, 4 }));
    pool.appendMesh(modeltest::cube({ 3, 0, 1 }, { 5, 1, 2 }));
    SR3DsceneModelGroup list;
    for (unsigned i = 0; i < 2; ++i) {
        SR3DsceneModel model(i, &pool);
        list.append(model);
    }
    list.calcBounds(false, &pool);

    t3dtest::TempDir dir;
    SR3Dslice slicer;
    GLint before[4] = { 0, 0, 0, 0 };
    glGetIntegerv(GL_VIEWPORT, before);
    {
        WorkingFolder here(dir.path());
        ASSERT_TRUE(slicer.create2Dslice(list, &pool, 6, 5, -1.0f, 100.0f));
    }
    ASSERT_EQ(slicer.image.size(), 60u * 50u);
    // The window's viewport is back for the caller's next frame.
    GLint after[4] = { 0, 0, 0, 0 };
    glGetIntegerv(GL_VIEWPORT, after);
    EXPECT_EQ(std::vector<GLint>(after, after + 4), std::vector<GLint>(before, before + 4));
    const std::string folder = t3dtest::binaryDir() + "/test-output/model";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(dir.file("slice.png"), folder + "/slice.png",
                               std::filesystem::copy_options::overwrite_existing);

    SDL_Surface* loaded = IMG_Load(dir.file("slice.png").c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* png = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, 60);
    EXPECT_EQ(png->h, 50);
    // The rows are stored as read back, z growing down the file from the list's corner.
    const struct {
        int x, y;
        bool covered;
    } probes[] = {
        { 5, 5, true },    // first box near its corner
        { 15, 25, true },  // first box, far end
        { 35, 5, true },   // second box
        { 35, 25, false }, // the L's empty corner
        { 55, 45, false }, // past both
    };
    for (const auto& p : probes)
        EXPECT_EQ(whiteness(png, p.x, p.y) > 600, p.covered) << p.x << "," << p.y;
    SDL_FreeSurface(png);

    // A view no GL target can hold is refused.
    EXPECT_FALSE(slicer.create2Dslice(list, &pool, 100000, 5, -1.0f, 100.0f));
    EXPECT_FALSE(slicer.create2Dslice(list, &pool, 0, 5, -1.0f, 100.0f));
}
