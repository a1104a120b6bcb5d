/*
 * Checks how pictures are found, decoded, scaled, animated and drawn, and how the widgets showing
 * them react to input. Pictures come either from the engine's cache, by a name relative to the
 * resource folder, or straight from Texture's loaders, whose results the tests own. Results are
 * checked through texture sizes, texels read back from GL, or pixels of a 240 x 120 window. Widget
 * descriptions are written as JSON into temporary folders and loaded through SuiFile, after which
 * the tests set sizes and positions by hand where no layout has run. The density test stands apart
 * because it needs an engine built anew for each display density.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <memory>
#include <string>

#include "graphics/gl.h"
#include "sui/Engine.h"
#include "sui/Image.h"
#include "sui/Form.h"
#include "sui/ImageArray.h"
#include "sui/ImageButton.h"
#include "sui/Screen.h"
#include "sui/SuiFile.h"
#include "sui/Texture.h"
#include "sui/TextLabel.h"
#include "sui/Container.h"
#include "sui/Tween.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

using namespace sui;
using namespace sui::testkit;

namespace {

class sui_images : public ::testing::Test {
protected:
    // The test bodies call GL directly, so the screen is opened and made current here, before any
    // of them runs.
    sui_images() : fixture(t3dtest::fixture("sui/text"))
    {
        screen = std::make_shared<Screen>();
        screen->setWindowWidth(240, Unit::Px);
        screen->setWindowHeight(120, Unit::Px);
        screen->open();
        engine().addScreen(screen);
        engine().setCurrentScreen(screen);
    }

    // Clears to white, draws, and counts the pixels of a colour in each column band.
    std::vector<uint8_t> readBack()
    {
        // Four bytes a pixel, 115200 in all. A row is 960 bytes, a multiple of every pack
        // alignment GL allows, so no padding can creep in whatever alignment is set.
        std::vector<uint8_t> px(240 * 120 * 4);
        glReadPixels(0, 0, 240, 120, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    // GL returns the bottom row first, so y, counted from the top, is flipped: (12, 12) is pixel
    // 107 * 240 + 12 = 25692, at byte 102768. The result points into px, which must outlive it; x
    // must stay within 0 to 239 and y within 0 to 119, as nothing checks them.
    static const uint8_t* at(const std::vector<uint8_t>& px, int x, int y)
    {
        return &px[(static_cast<size_t>(119 - y) * 240 + static_cast<size_t>(x)) * 4];
    }

    // Declared before the screen, so the engine exists when the screen is made and is torn down
    // after this reference to it is released.
    EngineFixture fixture;
    std::shared_ptr<Screen> screen;
};

TEST_F(sui_images, cacheNamesGetPngWhenTheyHaveNoExtension)
{
    t3dtest::TempDir dir;
    const std::string png = t3dtest::TempDir::read(t3dtest::fixture("sui/text/images/frame_1.png"));
    dir.write("icons/save.png", png);
    dir.write("icons/save.jpg", png);  // decoded by content, named as given
    // The dot in the folder's name must not pass for an extension: "release1.2/x" still has to get
    // ".png".
    dir.write("release1.2/x.png", png);
    engine().setBaseResDir(dir.path());
    for (const char* name : { "icons/save", "icons/save.jpg", "release1.2/x" })
        EXPECT_NE(engine().getImage(name), nullptr) << name;
    // Asking twice must give the same texture, which shows that the second request is served from
    // the cache.
    EXPECT_EQ(engine().getImage("icons/save"), engine().getImage("icons/save"));
    EXPECT_EQ(engine().getImage(""), nullptr);

    // A failure is not cached: the file that appears later is found.
    EXPECT_EQ(engine().getImage("later"), nullptr);
    dir.write("later.png", png);
    EXPECT_NE(engine().getImage("later"), nullptr);
}

TEST_F(sui_images, palettedAndGreyImagesLoadAsRgba)
{
    struct Case {
        const char* file;
        uint32_t w, h;
        // The red value expected in the first texel, which shows that palette indices and grey
        // levels were turned into real colours.
        uint8_t firstRed;
    } cases[] = { { "images/paletted.png", 5, 3, 255 }, { "images/grey.png", 3, 2, 0 } };
    for (const Case& c : cases) {
        // Texture::loadFile hands over a texture the caller must delete, unlike engine().getImage,
        // whose pointers are left alone throughout these tests.
        std::unique_ptr<Texture> t(Texture::loadFile(t3dtest::fixture(std::string("sui/text/") + c.file).c_str()));
        ASSERT_NE(t, nullptr) << c.file;
        EXPECT_EQ(t->width, c.w);
        EXPECT_EQ(t->height, c.h);
        std::vector<uint8_t> texels(c.w * c.h * 4);
        glBindTexture(GL_TEXTURE_2D, t->name);
        // A row of the 5 pixel wide picture takes 20 bytes, which an alignment of 8 would pad past
        // the end of the buffer; an alignment of 1 rules that out.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        EXPECT_EQ(texels[0], c.firstRed) << c.file;
        EXPECT_EQ(texels[3], 255) << c.file;
    }
    // A file that exists but holds no picture gives null.
    EXPECT_EQ(Texture::loadFile(t3dtest::fixture("sui/text/window.json").c_str()), nullptr);
}

// Thumbnails keep the proportions, never grow, and average what they drop: a one-pixel checkerboard
// reduced many times over is an even grey, not the black or white a sampling stretch would pick.
TEST_F(sui_images, thumbnailsShrinkLargePicturesByAveraging)
{
    t3dtest::TempDir dir;
    // Writes a checkerboard of opaque black and white pixels as a PNG in the temporary folder and
    // returns its path. The pitch is in bytes, so it is divided by 4 to step through 32-bit
    // pixels; with RGBA32 on a little-endian machine the top byte is the alpha.
    const auto checkerboard = [&dir](const char* name, int w, int h) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] = (x + y) % 2 ? 0xffffffffu : 0xff000000u;
        const std::string path = dir.file(name);
        EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0);
        SDL_FreeSurface(s);
        return path;
    };
    // The longer side is brought down to maxSide and the other follows: 1000 x 400 scales by 0.192
    // to 192 x 76.8, rounded to 77, and 300 x 900 becomes 64 x 192. The 100 x 50 picture already
    // fits and keeps its size.
    struct Case {
        const char* name;
        int w, h;
        uint32_t maxSide, expectedW, expectedH;
    } cases[] = {
        { "large.png", 1000, 400, 192, 192, 77 },
        { "tall.png", 300, 900, 192, 64, 192 },
        { "small.png", 100, 50, 192, 100, 50 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Texture> t(Texture::loadThumbnail(checkerboard(c.name, c.w, c.h).c_str(), c.maxSide));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width, c.expectedW);
        EXPECT_EQ(t->height, c.expectedH);
        // A picture that was not reduced still has pure black and white pixels, so the test for
        // grey would fail on it.
        if (t->width == uint32_t(c.w))
            continue;
        std::vector<uint8_t> texels(size_t(t->width) * t->height * 4);
        glBindTexture(GL_TEXTURE_2D, t->name);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        // Byte offset of the middle texel; for 192 x 77 it is (38 * 192 + 96) * 4 = 29568.
        const size_t middle = (size_t(t->height / 2) * t->width + t->width / 2) * 4;
        // The average is rarely exactly half: a block of 5 x 5 source pixels, for instance, holds
        // 13 of one colour and 12 of the other, giving about 122 or 133. The margin allows 104 to
        // 152, far from either black or white.
        EXPECT_NEAR(texels[middle], 128, 24);
        EXPECT_EQ(texels[middle + 3], 255);
    }
    EXPECT_EQ(Texture::loadThumbnail(t3dtest::fixture("sui/text/window.json").c_str(), 192), nullptr);
    EXPECT_EQ(Texture::loadThumbnail(dir.file("missing.png").c_str(), 192), nullptr);
}

TEST_F(sui_images, keepAspectRatioSizesTheContentSide)
{
    // Only the dimensions matter here, so GL name 0 stands in for a real texture. The proportion
    // is 4 to 1: a width of 100 gives a height of 25, a height of 10 gives a width of 40, and with
    // both sides left to the content the picture's own 200 x 50 is used.
    Texture wide(0, 200, 50);
    struct Case {
        Unit wu, hu;
        float w, h;
        CIwFVec2 expected;
    } cases[] = {
        { Unit::Px, Unit::Content, 100, 0, { 100, 25 } },
        { Unit::Content, Unit::Px, 0, 10, { 40, 10 } },
        { Unit::Content, Unit::Content, 0, 0, { 200, 50 } },
    };
    for (const Case& c : cases) {
        Image image;
        image.setImage(&wide);
        image.widthUnit = c.wu;
        image.heightUnit = c.hu;
        image.width = c.w;
        image.height = c.h;
        image.size = CIwFVec2(c.w, c.h);
        image.autoSize();
        EXPECT_EQ(image.size, c.expected);
    }
    wide.name = 0;
}

TEST_F(sui_images, scaleModesDrawWhereTheyShould)
{
    Texture* square = engine().getImage("images/square.png");  // 100 x 100, green
    ASSERT_NE(square, nullptr);
    Image image;
    image.setImage(square);
    // The image belongs to no screen, so its place is set by hand. The area covers x from 10 to
    // 210 and y from 10 to 110, and the probes at y = 50 lie inside it vertically.
    image.screenPos = CIwFVec2(10, 10);
    image.size = CIwFVec2(200, 100);
    // Each mode is probed just inside and just outside the picture's expected edge. Keeping
    // proportions leaves the square at 100 px, centred from 60 to 160; stretching fills 10 to 210;
    // no scaling covers 10 to 110.
    struct Case {
        ScaleMode mode;
        int insideX, outsideX;
    } cases[] = {
        { ScaleKeepAspectRatio, 65, 55 },   // 100 x 100 from x + 50
        { ScaleStretch, 15, 215 },
        { ScaleNone, 15, 115 },
    };
    for (const Case& c : cases) {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        image.setScaleMode(c.mode);
        image.draw();
        auto px = readBack();
        // Green tells the two apart: 158 in the picture, 255 in the white ground.
        EXPECT_EQ(at(px, c.insideX, 50)[1], 158) << c.mode;
        EXPECT_EQ(at(px, c.outsideX, 50)[1], 255) << c.mode;
    }
}

TEST_F(sui_images, imageArrayLoadsNumberedFramesAndAnimates)
{
    SuiFile file("window.json");
    WidgetsMap widgets = file.load();
    auto* frames = widgets.findWidget<ImageArray>("frames");
    ASSERT_NE(frames, nullptr);
    ASSERT_EQ(frames->getCount(), 3u);
    EXPECT_EQ(frames->getCurrentIndex(), 2u);  // "initialIndex" 7 is past the end
    for (const char* name : { "images/frame_1.png", "images/frame_2.png", "images/frame_3.png" })
        EXPECT_NE(engine().getImage(name), nullptr);
    // Frame numbers in file names start at 1 while indices start at 0. The array must hold the
    // very texture the cache returns for that name.
    EXPECT_EQ(frames->getImages()[0], engine().getImage("images/frame_1.png"));
    EXPECT_EQ(frames->getAnimation(), nullptr);

    ImageArray looping;
    t3dtest::TempDir dir;
    std::string path = dir.write("loop.json", R"({"widgets":[{"class":"ImageArray","id":"a","count":3,)"
        R"("file":")" + t3dtest::fixture("sui/text/images/frame_*.png") + R"(","animation":"Loop","animationTime":1}]})");
    SuiFile loopFile(path.c_str());
    WidgetsMap loopWidgets = loopFile.load();
    auto* anim = loopWidgets.findWidget<ImageArray>("a");
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(anim->getAnimation(), nullptr);
    screen->addChild(loopWidgets["a"]);
    // No layout runs in this part, so the sizes are given by hand before the array is updated.
    screen->size = CIwFVec2(240, 120);
    anim->size = CIwFVec2(8, 8);
    anim->update();
    // A zero step comes first, then half of the one-second loop, by which time the three-frame
    // array must have left its first frame.
    engine().tweenManager->Update(0.0f);
    engine().tweenManager->Update(0.5f);
    EXPECT_GE(anim->getCurrentIndex(), 1u);
    // Hidden: the frames stop.
    anim->visibility = Hidden;
    anim->update();
    uint32_t held = anim->getCurrentIndex();
    engine().tweenManager->Update(0.3f);
    EXPECT_EQ(anim->getCurrentIndex(), held);
    anim->visibility = Visible;
    anim->update();
    // Shown again, the loop has to go on: 0.3 s is nearly a third of its length, enough to leave
    // the frame that was held.
    engine().tweenManager->Update(0.3f);
    EXPECT_NE(anim->getCurrentIndex(), held);
}

// A widget made from a template overrides its template's named parts with "part.property": a
// picture file, a frame pattern and count, a text and a tool tip count like any other property,
// while the part keeps the id and name the template gave it.
TEST_F(sui_images, templatePartsTakeEveryOverriddenProperty)
{
    t3dtest::TempDir dir;
    const std::string frames = t3dtest::fixture("sui/text/images/frame_*.png");
    const std::string square = t3dtest::fixture("sui/text/images/square.png");
    // The parts split the work differently: "image" gets its pattern, count and initial index from
    // the widget, with the pattern named before the count, while "counted" has its count in the
    // template and receives just the pattern.
    std::string path = dir.write("parts.json", R"({"templates":[
        {"class":"Container","id":"stateButton","children":[
            {"class":"ImageArray","name":"image","width":"24px","height":"24px"},
            {"class":"ImageArray","name":"counted","count":2},
            {"class":"Image","name":"icon","width":"24px","height":"24px"},
            {"class":"TextLabel","name":"label","text":"template"},
            {"class":"Widget","name":"frame","border":{"topColor":"#FF0000"},"borderColor":"#00FF00"}]}],
      "widgets":[
        {"class":"Container","template":"stateButton","id":"lock",
         "image.file":")" + frames + R"(","image.count":3,"image.initialIndex":1,
         "counted.file":")" + frames + R"(",
         "icon.file":")" + square + R"(",
         "label.text":"overridden","label.toolTip":"tip","label.name":"renamed","label.id":"stolen",
         "frame.backgroundColor":"#0000FF"}]})");
    SuiFile file(path.c_str());
    WidgetsMap widgets = file.load();
    auto* lock = widgets.findWidget<Container>("lock");
    ASSERT_NE(lock, nullptr);

    auto image = std::dynamic_pointer_cast<ImageArray>(lock->findWidgetByName("image"));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->getCount(), 3u);
    ASSERT_EQ(image->getImages().size(), 3u);
    EXPECT_EQ(image->getImages()[2], engine().getImage(t3dtest::fixture("sui/text/images/frame_3.png")));
    // An initial index of 1 selects the second frame.
    EXPECT_EQ(image->getImage(), image->getImages()[1]);

    // The count from the template, the pattern from the widget.
    auto counted = std::dynamic_pointer_cast<ImageArray>(lock->findWidgetByName("counted"));
    ASSERT_NE(counted, nullptr);
    ASSERT_EQ(counted->getImages().size(), 2u);
    EXPECT_NE(counted->getImages()[1], nullptr);

    auto icon = std::dynamic_pointer_cast<Image>(lock->findWidgetByName("icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(icon->getImage(), nullptr);
    EXPECT_EQ(icon->getImage(), engine().getImage(square));

    auto label = std::dynamic_pointer_cast<TextLabel>(lock->findWidgetByName("label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getText(), "overridden");
    EXPECT_EQ(label->toolTip, "tip");
    EXPECT_EQ(label->name, "label");
    // The template gave the label a name but no id, so the id must stay empty, and the override
    // must not register "stolen" in the widget map either.
    EXPECT_TRUE(label->id.empty());
    EXPECT_EQ(widgets.count("stolen"), 0u);

    // A side the template set apart keeps its colour when only the background is overridden.
    auto frame = lock->findWidgetByName("frame");
    ASSERT_NE(frame, nullptr);
    // The template paints all sides green and the top red; the new blue background must leave both
    // as they were.
    EXPECT_EQ(frame->backgroundColor.b, 0xFF);
    EXPECT_EQ(frame->borderColors.top.r, 0xFF);
    EXPECT_EQ(frame->borderColors.left.g, 0xFF);

    // Drawn, the part shows its frame where it stands.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The part has not been laid out, so it is placed at the window's corner, where (12, 12) is
    // its centre. Any channel below 255 there proves something was drawn over the white.
    image->screenPos = CIwFVec2(0, 0);
    image->size = CIwFVec2(24, 24);
    image->draw();
    std::vector<uint8_t> px = readBack();
    const uint8_t* centre = at(px, 12, 12);
    EXPECT_FALSE(centre[0] == 255 && centre[1] == 255 && centre[2] == 255) << "the part's picture is not drawn";
}

std::vector<std::string> g_logged;
// SDL takes a plain function pointer for its log output, hence the global list; the text is copied
// because it belongs to SDL.
void collectLog(void*, int, SDL_LogPriority, const char* message) { g_logged.emplace_back(message); }

// An image array's "file" is a pattern for its frames: loading the widget, directly or through a
// template part, reads only the numbered frames and never reports the pattern as a missing file.
// A plain picture that is missing is still reported.
TEST_F(sui_images, framePatternsAreNeverLoadedAsFiles)
{
    const std::string frames = t3dtest::fixture("sui/text/images/frame_*.png");
    const std::string missing = t3dtest::fixture("sui/text/images/missing.png");
    struct Case {
        const char* what;
        std::string widgets;
        std::string reported;  // empty: nothing may be reported
    };
    const Case cases[] = {
        { "array", R"({"class":"ImageArray","id":"a","count":3,"file":")" + frames + R"("})", "" },
        { "template part",
          R"({"class":"Container","template":"stateButton","id":"a","image.file":")" + frames + R"(","image.count":2})", "" },
        { "missing picture", R"({"class":"Image","id":"a","file":")" + missing + R"("})", "missing.png" },
    };
    for (const Case& c : cases) {
        t3dtest::TempDir dir;
        std::string path = dir.write("patterns.json", R"({"templates":[
            {"class":"Container","id":"stateButton","children":[{"class":"ImageArray","name":"image"}]}],
            "widgets":[)" + c.widgets + "]}");
        // The current log function is saved and put back right after the load, before the first
        // assertion, so that an early return from a failed ASSERT cannot leave the collector
        // installed.
        SDL_LogOutputFunction before = nullptr;
        void* data = nullptr;
        SDL_LogGetOutputFunction(&before, &data);
        g_logged.clear();
        SDL_LogSetOutputFunction(collectLog, nullptr);
        SuiFile file(path.c_str());
        WidgetsMap widgets = file.load();
        SDL_LogSetOutputFunction(before, data);

        // The widget must exist in every case: a missing picture is reported but does not stop its
        // widget from loading.
        EXPECT_NE(widgets.findWidget<Widget>("a"), nullptr) << c.what;
        std::vector<std::string> reported;
        for (const std::string& line : g_logged)
            if (line.find("Cannot load image") != std::string::npos)
                reported.push_back(line);
        if (c.reported.empty()) {
            EXPECT_TRUE(reported.empty()) << c.what << ": " << (reported.empty() ? "" : reported[0]);
        } else {
            // One missing file must give exactly one report; the assertion also guards the access
            // to the first element below.
            ASSERT_EQ(reported.size(), 1u) << c.what;
            EXPECT_NE(reported[0].find(c.reported), std::string::npos) << c.what;
        }
    }
}

TEST_F(sui_images, cursorsLoadFromTheResourceFolder)
{
    // The offscreen video driver has no cursors at all.
    if (std::string(SDL_GetCurrentVideoDriver()) != "offscreen") {
        SDL_Cursor* cursor = engine().loadCursor("images/frame_1.png", 1, 1);
        EXPECT_NE(cursor, nullptr);
        // The caller owns the cursor and has to free it.
        if (cursor)
            SDL_FreeCursor(cursor);
    }
    EXPECT_EQ(engine().loadCursor("images/none.png", 0, 0), nullptr);
}

int g_imagesActions = 0;
void onAction(Event&) { ++g_imagesActions; }

TEST_F(sui_images, imageButtonActsOnPrimaryClicksAndKeysInAForm)
{
    auto button = std::make_shared<ImageButton>();
    button->setImage(engine().getImage("images/square.png"));
    button->width = 40;
    button->height = 40;
    button->isDefault = true;
    button->addListener(EventCode::Action, onAction, nullptr);
    screen->addChild(button);
    // The window is shown, given the focus and run for a while so that the button has its place
    // before the click at (20, 20), the middle of its 40 x 40 area. The counter is cleared after
    // that.
    screen->show();
    pushFocusGained(*screen);
    runFor(fixture, 100);
    g_imagesActions = 0;

    click(fixture, *screen, 20, 20);
    runFor(fixture, 50);
    EXPECT_EQ(g_imagesActions, 1);
    pushButton(fixture, *screen, true, 20, 20, SDL_BUTTON_RIGHT);
    pushButton(fixture, *screen, false, 20, 20, SDL_BUTTON_RIGHT);
    runFor(fixture, 50);
    EXPECT_EQ(g_imagesActions, 1);

    Form::initForm(screen.get());
    engine().setKeyboardFocusScreen(screen);
    engine().setCurrentScreen(screen);
    engine().setKeyboardFocus(button);
    // Space and Return add one action each to the one from the primary click, and the letter adds
    // none, giving 3. The button is both focused and the default, so Return must not count twice.
    for (SDL_Keycode key : { SDLK_SPACE, SDLK_RETURN, SDLK_a })
        pushKey(*screen, key);
    runFor(fixture, 50);
    EXPECT_EQ(g_imagesActions, 3);
}

}  // namespace

// A dense display loads "<name>@2x.png" where it exists and the plain picture where it does not;
// a display of ordinary density always loads the plain one.
TEST(sui_images_density, denseDisplaysPickTheDoubleSizePicture)
{
    const std::string png = t3dtest::TempDir::read(t3dtest::fixture("sui/text/images/frame_1.png"));
    // The density is fixed when the engine fixture is built, so each pass needs its own.
    for (float density : { 1.0f, 2.0f }) {
        SCOPED_TRACE(density);
        EngineFixture fixture(resourcesDir(), density);
        Texture* chevron = engine().getImage("ui/images/chevron_down");
        ASSERT_NE(chevron, nullptr);
        EXPECT_EQ(chevron->width, density > 1.0f ? 48u : 24u);
        // This folder has no "@2x" file, so the dense pass must fall back to the plain picture,
        // and a second request must return the same texture.
        t3dtest::TempDir dir;
        dir.write("solo.png", png);
        engine().setBaseResDir(dir.path());
        Texture* solo = engine().getImage("solo");
        ASSERT_NE(solo, nullptr);
        EXPECT_EQ(solo, engine().getImage("solo"));
    }
}
