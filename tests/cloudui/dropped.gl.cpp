// Files and folders dropped on the library page of the real main window, against the loopback
// stand-in of the cloud services: an image, a cutting design and a model kit are uploaded with
// the picture the library shows for each (read back from the stand-in); in developer mode a
// dropped folder is packed into a model kit beside it, after the user agreed, and uploaded with
// its icon, while a folder that breaks a kit's rules is refused with the rule it broke.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "cloud/CloudEntry.h"
#include "cloud/CloudLibrary.h"
#include "graphics/AlertSink.h"
#include "tests/app/BoxObj.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/cloudui/CloudUiWindow.h"
#include "tests/cloudui/StandinRoad.h"
#include "tests/cloudui/KitFixture.h"
#include "tests/support/ToolRun.h"

namespace {

using clouduitest::CloudUiWindow;

using clouduitest::kEmail;
using clouduitest::kPassword;
// The answers of a Yes / No question, by button.
constexpr int kYes = 0;
constexpr int kNo = 1;

struct Surface {
    explicit Surface(SDL_Surface* s) : surface(s) {}
    ~Surface() { SDL_FreeSurface(surface); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    SDL_Surface* surface;
};

// A picture of one colour with a darker band across its middle.
bool writeImage(const std::string& path, int w, int h)
{
    Surface image(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    if (!image.surface)
        return false;
    SDL_FillRect(image.surface, nullptr, SDL_MapRGBA(image.surface->format, 214, 69, 69, 255));
    SDL_Rect band { 0, h / 3, w, h / 3 };
    SDL_FillRect(image.surface, &band, SDL_MapRGBA(image.surface->format, 31, 60, 120, 255));
    return IMG_SavePNG(image.surface, path.c_str()) == 0;
}

// The colour of a pixel of a 32-bit picture.
SDL_Color pixel(SDL_Surface* s, int x, int y)
{
    Uint32 value = 0;
    std::memcpy(&value, static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4, 4);
    SDL_Color c {};
    SDL_GetRGBA(value, s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

bool white(SDL_Color c) { return c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255; }

// A picture as read back: its size and how many of its pixels are not white.
struct Picture {
    int w = 0, h = 0;
    size_t coloured = 0;
    Surface converted { nullptr };
};

class DroppedOnLibrary : public clouduitest::StandinRoad {
protected:
    void SetUp() override
    {
        StandinRoad::SetUp();
        if (!setUpDone())
            return;
        ASSERT_TRUE(signIn());
        ASSERT_TRUE(window->library().openUserLibrary());
        window->frames(4);
        gfx::AlertSink::setScripted(true);
        gfx::AlertSink::takeRecords();
    }
    void TearDown() override { gfx::AlertSink::setScripted(false); }

    DesignScreen& screen() const { return *window->screen; }

    void drop(const std::string& path)
    {
        auto& explorer = window->explorer();
        screen().dropFiles({ path }, CloudUiWindow::midX(explorer), CloudUiWindow::midY(explorer));
        window->frames(2);
    }

    std::shared_ptr<CloudEntry> listed(const std::string& name) const
    {
        for (const auto& entry : window->library().listedEntries())
            if (entry->GetName() == name)
                return entry;
        return nullptr;
    }

    // The thumbnail the stand-in received for a listed file, once its upload is through.
    bool uploadedThumbnail(const std::string& name, std::string& bytes)
    {
        std::shared_ptr<CloudEntry> entry = listed(name);
        if (!entry)
            return false;
        const std::string path = standin.stateFolder() + "/files/" + entry->GetVariable("file_hash") + ".thumb";
        if (!window->turnUntil([&] { return std::filesystem::exists(path); }))
            return false;
        bytes = t3dtest::TempDir::read(path);
        return !bytes.empty();
    }

    static void read(const std::string& png, Picture& picture)
    {
        SDL_RWops* in = SDL_RWFromConstMem(png.data(), int(png.size()));
        Surface loaded(in ? IMG_Load_RW(in, 1) : nullptr);
        ASSERT_TRUE(loaded.surface) << "not a picture";
        picture.converted.surface = SDL_ConvertSurfaceFormat(loaded.surface, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_Surface* s = picture.converted.surface;
        ASSERT_TRUE(s);
        picture.w = s->w;
        picture.h = s->h;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x)
                picture.coloured += white(pixel(s, x, y)) ? 0 : 1;
    }

    std::vector<std::string> messages()
    {
        std::vector<std::string> texts;
        for (const auto& record : gfx::AlertSink::takeRecords())
            texts.push_back(record.message);
        return texts;
    }

    t3dtest::TempDir dir;
};

TEST_F(DroppedOnLibrary, anImageGetsItselfFittedOnWhiteAsItsPicture)
{
    // A wide image: drawn across the whole width, 150 high, 75 from the top.
    const std::string image = dir.file("banner.png");
    ASSERT_TRUE(writeImage(image, 600, 300));
    drop(image);
    ASSERT_TRUE(listed("banner.png")) << "the image is not listed";
    std::string png;
    ASSERT_TRUE(uploadedThumbnail("banner.png", png));
    Picture picture;
    read(png, picture);
    EXPECT_EQ(picture.w, 300);
    EXPECT_EQ(picture.h, 300);
    SDL_Surface* s = picture.converted.surface;
    EXPECT_TRUE(white(pixel(s, 150, 30))) << "white above the image";
    EXPECT_TRUE(white(pixel(s, 150, 270))) << "white below the image";
    const SDL_Color top = pixel(s, 150, 80);
    EXPECT_EQ(top.r, 214) << "the image starts at 75";
    const SDL_Color band = pixel(s, 150, 150);
    EXPECT_EQ(band.b, 120) << "the band in the middle";
    EXPECT_EQ(picture.coloured, size_t(300 * 150));
    // The library has the image itself, not its picture.
    const std::string stored = standin.stateFolder() + "/files/" + listed("banner.png")->GetVariable("file_hash");
    EXPECT_TRUE(window->turnUntil([&] { return std::filesystem::exists(stored); }));
    EXPECT_EQ(t3dtest::TempDir::read(stored), t3dtest::TempDir::read(image));
    EXPECT_TRUE(messages().empty());
}

TEST_F(DroppedOnLibrary, aCuttingDesignGetsItsOwnPictureOrTheDesignPicture)
{
    // A newer design with a picture of its own: the last block of the file, its length at 32.
    std::string design = t3dtest::TempDir::read(t3dtest::fixture("designformats/trazio/shapes-v5.trazio3"));
    ASSERT_EQ(design.size(), 3752u);
    const std::string own = dir.file("own.png");
    ASSERT_TRUE(writeImage(own, 64, 48));
    const std::string ownBytes = t3dtest::TempDir::read(own);
    design.resize(design.size() - 4);
    design += ownBytes;
    const uint64_t length = ownBytes.size();
    for (int i = 0; i < 8; ++i)
        design[size_t(32 + i)] = char((length >> (8 * i)) & 0xFF);
    const std::string withPicture = dir.write("leaf.trazio3", design);
    // An older design, which carries none.
    const std::string older = dir.write("star.trazio",
                                        t3dtest::TempDir::read(t3dtest::fixture("designformats/trazio/shapes-v4.trazio")));
    drop(withPicture);
    drop(older);

    std::string png;
    ASSERT_TRUE(uploadedThumbnail("leaf.trazio3", png));
    EXPECT_EQ(png, ownBytes) << "the design's own picture, as it is";
    ASSERT_TRUE(uploadedThumbnail("star.trazio", png));
    EXPECT_EQ(png, t3dtest::TempDir::read(t3dtest::sourceDir() + "/resources/default_tz_design_thumb.png"));
    Picture picture;
    read(png, picture);
    EXPECT_GT(picture.w, 0);
    EXPECT_GT(picture.coloured, 0u) << "the design picture is blank";
}

TEST_F(DroppedOnLibrary, aKitIsUploadedWithItsIconAndAFolderOnlyInDeveloperMode)
{
    // A kit folder: its icon, and a category whose model is an OBJ file still to be converted.
    ASSERT_TRUE(clouduitest::writeThumbnail(dir.write("Toys/icon.png", ""), 3));
    dir.write("Toys/Blocks/cube.obj", apptest::boxObj(20.0f));
    const std::string folder = dir.file("Toys");

    // Outside developer mode a folder is no file of the library: nothing is asked or packed.
    screen().developerMode = false;
    drop(folder);
    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("Toys.y3z")));

    // In developer mode the user is asked; No leaves everything as it was.
    screen().developerMode = true;
    gfx::AlertSink::pushAnswer(kNo);
    drop(folder + "/");
    std::vector<std::string> asked = messages();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind("Would you like to convert this folder to a model kit?", 0), 0u) << asked[0];
    EXPECT_NE(asked[0].find("icon.png"), std::string::npos) << "the guide names the icon";
    EXPECT_FALSE(std::filesystem::exists(dir.file("Toys.y3z")));

    // Yes, then Yes to the upload: the kit is packed beside the folder and goes to the library.
    gfx::AlertSink::pushAnswer(kYes);
    gfx::AlertSink::pushAnswer(kYes);
    drop(folder);
    asked = messages();
    ASSERT_EQ(asked.size(), 2u);
    const std::string kit = dir.file("Toys.y3z");
    EXPECT_NE(asked[1].find("Generated missing icon for 'cube' (warning)"), std::string::npos) << asked[1];
    EXPECT_NE(asked[1].find("A model kit was created at the path '" + kit + "', do you want to upload it?"),
              std::string::npos)
        << asked[1];
    ASSERT_TRUE(std::filesystem::exists(kit));
    // The archive as another reader sees it: the converted scene, its picture and the icon.
    const std::string members = t3dtest::runTool({ "unzip", "-Z1", kit });
    for (const char* member : { "Blocks/cube.y3d", "Blocks/cube.png", "icon.png" })
        EXPECT_NE(members.find(member), std::string::npos) << member << " is not in the kit:\n" << members;
    const std::string scratch = dir.file("unpacked");
    t3dtest::runTool({ "unzip", "-o", "-q", kit, "-d", scratch });
    Picture model;
    read(t3dtest::TempDir::read(scratch + "/Blocks/cube.png"), model);
    EXPECT_EQ(model.w, 512);
    EXPECT_EQ(model.h, 512);
    EXPECT_GT(model.coloured, 512u * 16u) << "the model's picture shows the model";

    ASSERT_TRUE(listed("Toys.y3z")) << "the kit is not listed";
    std::string png;
    ASSERT_TRUE(uploadedThumbnail("Toys.y3z", png));
    EXPECT_EQ(png, t3dtest::TempDir::read(dir.file("Toys/icon.png"))) << "the kit's icon is its picture";
    EXPECT_TRUE(window->save("cloudui_dropped", "kit_listed.png"));
}

TEST_F(DroppedOnLibrary, aFolderThatBreaksAKitsRulesIsRefusedWithTheRule)
{
    screen().developerMode = true;
    // No icon at the top.
    dir.write("Shapes/Blocks/cube.obj", apptest::boxObj(10.0f));
    gfx::AlertSink::pushAnswer(kYes);
    drop(dir.file("Shapes"));
    const std::vector<std::string> said = messages();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1].rfind("Cannot create a model kit.\n", 0), 0u) << said[1];
    EXPECT_NE(said[1].find("'icon.png' not found"), std::string::npos) << said[1];
    EXPECT_FALSE(std::filesystem::exists(dir.file("Shapes.y3z")));
    EXPECT_FALSE(listed("Shapes.y3z"));

    // A model that cannot be read: its conversion fails, and the report says which.
    ASSERT_TRUE(clouduitest::writeThumbnail(dir.write("Broken/icon.png", ""), 1));
    dir.write("Broken/Blocks/bad.obj", "this is no model\n");
    gfx::AlertSink::pushAnswer(kYes);
    drop(dir.file("Broken"));
    const std::vector<std::string> told = messages();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back().rfind("Cannot create a model kit.\n", 0), 0u) << told.back();
    EXPECT_NE(told.back().find("Conversion of '"), std::string::npos) << told.back();
    EXPECT_NE(told.back().find("bad' failed"), std::string::npos) << told.back();
    EXPECT_FALSE(std::filesystem::exists(dir.file("Broken.y3z")));
}

}  // namespace
