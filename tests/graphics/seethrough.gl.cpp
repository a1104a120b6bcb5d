// A see-through colour of the flat shapes (a dimming, a widget's half-transparent background)
// lies over what is under it whatever blending the drawing before left, never as a solid patch
// of its own colour; the blending that drawing left is given back as found, for the drawing
// after relies on it. The pictures are saved as test-output/graphics_seethrough/*.png.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "graphics/SR2D.h"
#include "tests/graphics/GlFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

class graphics_seethrough : public t3dtest::GlTest {};

// The blending the drawing before left.
struct Before {
    const char* name;
    bool enabled;
    GLenum src;
    GLenum dst;
};

const Before kBefore[] = {
    { "off", false, GL_ONE, GL_ZERO },
    { "on_by_alpha", true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA },
    { "on_adding", true, GL_ONE, GL_ONE },
    { "off_with_another_function", false, GL_DST_COLOR, GL_ZERO },
};

// The shapes that draw in the current colour.
struct Shape {
    const char* name;
    std::function<void()> draw;
};

const Shape kShapes[] = {
    { "rectangle", [] { SR2D::FillRect(CIwFVec2(8, 8), CIwFVec2(48, 32)); } },
    { "polygon",
      [] {
          const CIwFVec2 corners[] = { { 8, 8 }, { 56, 8 }, { 56, 40 }, { 8, 40 } };
          SR2D::FillPolygon(corners, 4);
      } },
    { "line",
      [] {
          SR2D::LineWidth(8.0f);
          SR2D::DrawLine(CIwFVec2(8, 24), CIwFVec2(56, 24));
          SR2D::LineWidth(0.8f);
      } },
};

bool near(const CIwColour& a, const CIwColour& b)
{
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

std::string text(const CIwColour& c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

TEST_F(graphics_seethrough, aSeeThroughColourLiesOverWhatIsUnderItAndTheBlendingIsGivenBack)
{
    // The dimming of the windows behind a question: black at 96 of 255.
    const CIwColour dimming { 0, 0, 0, 96 };
    const CIwColour white { 255, 255, 255, 255 };
    const int dimmed = 255 * (255 - 96) / 255;
    for (const Shape& shape : kShapes)
        for (const Before& before : kBefore) {
            SCOPED_TRACE(std::string(shape.name) + ", blending " + before.name);
            SR3D::SetColClear(255, 255, 255, 255);
            SR3D::Clear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_TEXTURE_2D);
            glBlendFunc(before.src, before.dst);
            if (before.enabled)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);

            SR2D::SetColour(dimming);
            shape.draw();
            const CIwColour under = t3dtest::readPixel(32, 24);
            EXPECT_TRUE(near(under, { uint8_t(dimmed), uint8_t(dimmed), uint8_t(dimmed), 255 }))
                << "the white under the shape shows through dimmed, not " << text(under);
            EXPECT_EQ(t3dtest::readPixel(2, 2), white) << "outside the shape";
            if (before.enabled && before.src == GL_SRC_ALPHA) {
                const std::string folder = t3dtest::binaryDir() + "/test-output/graphics_seethrough";
                std::filesystem::create_directories(folder);
                EXPECT_TRUE(t3dtest::saveWindowPng(folder + "/" + shape.name + ".png"));
            }

            EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, before.enabled) << "blending is as the drawing before left it";
            GLint src = 0, dst = 0;
            glGetIntegerv(GL_BLEND_SRC_RGB, &src);
            glGetIntegerv(GL_BLEND_DST_RGB, &dst);
            EXPECT_EQ(GLenum(src), before.src);
            EXPECT_EQ(GLenum(dst), before.dst);

            // An opaque colour is drawn as it is and leaves the blending alone too.
            SR2D::SetColour(CIwColour { 200, 30, 30, 255 });
            shape.draw();
            EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, before.enabled);
        }
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
}

}  // namespace
