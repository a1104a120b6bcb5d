// The off-screen helpers: a framebuffer capture written to PNG, shaders with named attributes,
// and a picture of the stroke lettering and rounded shapes for a person to look at
// (<build>/test-output/graphics/stroke_lettering.png).
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "graphics/SDLGL.h"
#include "graphics/SR2D.h"
#include "graphics/SR3Dbutton.h"
#include "graphics/SR3Dshader.h"
#include "graphics/qshape.h"
#include "tests/graphics/GlFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

class graphics_offscreen_helpers : public t3dtest::GlTest {};

std::string outputFolder()
{
    const std::string folder = t3dtest::binaryDir() + "/test-output/graphics";
    std::filesystem::create_directories(folder);
    return folder;
}

// Reads one pixel of a surface with four bytes per pixel. Rows are stepped by the pitch, which may
// be more than width * 4, and memcpy avoids reading through a pointer that may not be aligned.
uint32_t pixelOf(SDL_Surface* s, int x, int y)
{
    const auto* row = static_cast<const uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch);
    uint32_t p = 0;
    std::memcpy(&p, row + size_t(x) * 4, 4);
    return p;
}

}  // namespace

TEST_F(graphics_offscreen_helpers, captureIsWrittenBottomRowFirst)
{
    const unsigned w = 32, h = 16;
    unsigned fb = 0, rb = 0;
    SDLGL::setupOffscreen2Dcontext(fb, rb, w, h, -10, 10);
    ASSERT_NE(fb, 0u);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    // The bottom four rows red (origin bottom-left, y up).
    glColor4ub(255, 0, 0, 255);
    // The rectangle reaches past the left, right and bottom edges so that no border pixel is
    // missed. Only the bottom and top rows are checked, so its exact upper edge does not matter.
    SDLGL::FillRect({ -1, -1, 0 }, { float(w) + 1, 4.5f, 0 });
    std::vector<unsigned int> pixels(w * h);
    // The pixels must be captured before exit2Dcontext(), which gives up the framebuffer and sets
    // its id to 0.
    SDLGL::capture2Dcontext(pixels, w, h);
    SDLGL::exit2Dcontext(fb, rb);
    EXPECT_EQ(fb, 0u);
    EXPECT_EQ(pixels[0], 0xFF0000FFu);          // captured bottom row first
    EXPECT_EQ(pixels[(h - 1) * w], 0xFF000000u);  // cleared to opaque black

    t3dtest::TempDir dir;
    const std::string path = dir.file("capture.png");
    ASSERT_TRUE(SDLGL::writePNG(path.c_str(), pixels, w, h));
    SDL_Surface* png = IMG_Load(path.c_str());
    ASSERT_NE(png, nullptr) << SDL_GetError();
    // The loaded surface has whatever format the decoder chose. Converting it gives the four bytes
    // per pixel that pixelOf() needs, with red lowest as in the captured values.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(png);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->w, int(w));
    EXPECT_EQ(rgba->h, int(h));
    // Stored upside down: the PNG's first row is the captured bottom row.
    EXPECT_EQ(pixelOf(rgba, 3, 0), 0xFF0000FFu);
    EXPECT_EQ(pixelOf(rgba, 3, int(h) - 1), 0xFF000000u);
    SDL_FreeSurface(rgba);
    // A missing folder makes the write fail and return false; it is not created on the way.
    EXPECT_FALSE(SDLGL::writePNG(dir.file("no/such/folder.png").c_str(), pixels, w, h));
}

TEST_F(graphics_offscreen_helpers, shadersBindAttributesInListOrder)
{
    SR3Dshader shader;
    std::string error;
    // The shader uses all three attributes in its outputs, because a GLSL compiler may drop an
    // unused one and its location would then be -1.
    unsigned vs = shader.loadShaderStr(GL_VERTEX_SHADER,
                                       "#version 120\nattribute vec3 position;\nattribute vec3 normal;\n"
                                       "attribute vec2 uv;\nvarying vec2 t;\nvoid main() { t = uv + normal.xy; "
                                       "gl_Position = vec4(position, 1.0); }\n",
                                       error);
    unsigned fs = shader.loadShaderStr(GL_FRAGMENT_SHADER,
                                       "#version 120\nuniform sampler2D tex;\nvarying vec2 t;\n"
                                       "void main() { gl_FragColor = texture2D(tex, t); }\n",
                                       error);
    ASSERT_NE(vs, 0xFFFFFFFFu) << error;
    ASSERT_NE(fs, 0xFFFFFFFFu) << error;
    // Names may be separated by any run of spaces or tabs. Their place in the list becomes their
    // location, so the list must match the order in which vertex data is supplied.
    ASSERT_TRUE(shader.CreateShaderProgram(vs, fs, "position  normal\tuv", error)) << error;
    EXPECT_EQ(glGetAttribLocation(shader.program, "position"), 0);
    EXPECT_EQ(glGetAttribLocation(shader.program, "normal"), 1);
    EXPECT_EQ(glGetAttribLocation(shader.program, "uv"), 2);
    // OpenGL sets uniforms on the program in use, so it must be bound before a texture is assigned
    // to its sampler.
    glUseProgram(shader.program);
    EXPECT_GE(shader.setTexture(0, "tex", 0), 0);
    // A sampler name the program does not have is reported as -1.
    EXPECT_EQ(shader.setTexture(0, "absent", 0), -1);
    glUseProgram(0);

    error.clear();
    EXPECT_EQ(shader.loadShaderStr(GL_VERTEX_SHADER, "this is not GLSL", error), 0xFFFFFFFFu);
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix;
    // the driver's own text after it varies.
    EXPECT_EQ(error.rfind("Compile failure in shader: ", 0), 0u);
    glDeleteShader(vs);
    glDeleteShader(fs);
    glDeleteProgram(shader.program);
}

TEST_F(graphics_offscreen_helpers, strokeLetteringPicture)
{
    const unsigned w = 560, h = 260;
    unsigned fb = 0, rb = 0;
    SDLGL::setupOffscreen2Dcontext(fb, rb, w, h, -10, 10);
    // Pixel coordinates with y down, as the screens draw.
    SR3D::SetOrtho(0, float(w), float(h), 0, -10, 10);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    SR3D::SetMaterial(nullptr);
    // The page colour. Packed with red lowest it is 0xf7f5f4, the value the shadow check at the
    // end compares against.
    SR3D::SetColClear(0xf4, 0xf5, 0xf7, 255);
    SR3D::Clear(GL_COLOR_BUFFER_BIT);

    qshape::DrawRoundRect(20, 20, 250, 70, 6, 10, 0xFFFFFFFF, 0xFF999999, true, 0x30000000, 1.0f);
    SR3Dbutton button;
    button.position = CIwFVec3(40, 40, 0);
    button.size = CIwFVec2(200, 30);
    button.label = "Tarnivell 3D";
    button.colour = 0xFFE0C080;
    button.draw();
    qshape::drawBalloon(330, 20, 180, 60, 8, 0xFFFFE0C0, 0xFF404040);
    qshape::DrawArrow({ 520, 20 }, { 24, 60 }, 0.4f, 0.4f, 0xFF3080E0, true);
    std::string all;
    // Codes 33 to 125 are 93 characters, which fill three rows of 31 exactly.
    for (int c = 33; c <= 125; ++c)
        all += char(c);
    for (int row = 0; row < 3; ++row)
        SR3Dbutton::drawString(all.substr(size_t(row) * 31, 31), { 20, 120 + 45 * float(row), 0 }, 0x202020,
                               { 14, 24 });

    std::vector<unsigned int> pixels(w * h);
    SDLGL::capture2Dcontext(pixels, w, h);
    SDLGL::exit2Dcontext(fb, rb);
    // Stored upright: the capture's bottom row goes last.
    std::vector<unsigned int> upright(pixels.size());
    // Row y of the capture goes to row h - 1 - y, so the bottom row 0 lands in row 259. Without
    // this the picture would be stored upside down, as in the capture test above.
    for (unsigned y = 0; y < h; ++y)
        std::copy_n(pixels.begin() + long(y * w), w, upright.begin() + long((h - 1 - y) * w));
    ASSERT_TRUE(SDLGL::writePNG((outputFolder() + "/stroke_lettering.png").c_str(), upright, w, h));

    // Ink where the first glyph (!) has its stroke: the middle column near the top of its cell.
    const unsigned x = 20 + 14 / 3, y = h - 1 - (120 + 6);
    // The pixel is read from the capture, not the upright copy, so y counts from the bottom: x is
    // 20 + 4 = 24 and y is 259 - 126 = 133. The mask drops the alpha byte.
    EXPECT_EQ(pixels[y * w + x] & 0xFFFFFF, 0x202020u);
    // The shadow darkens the page just outside the card.
    EXPECT_NE(pixels[(h - 1 - 15) * w + 100] & 0xFFFFFF, 0xf7f5f4u);
}
