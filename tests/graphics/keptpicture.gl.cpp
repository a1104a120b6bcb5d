// A kept picture of the window, read again in part where a frame drew that part anew, and drawn
// back within a scissor box set before; a view's clear of its own rectangle within such a box.
#include <gtest/gtest.h>

#include "graphics/KeptPicture.h"
#include "tests/graphics/GlFixture.h"

namespace {

class graphics_keptpicture : public t3dtest::GlTest {
protected:
    // Fills the rectangle (from the bottom left) with a colour, the scissor as it was afterwards.
    static void fill(const int rect[4], uint8_t r, uint8_t g, uint8_t b)
    {
        SR3D::SetColClear(r, g, b, 255);
        SR3D::ClearRect(rect, GL_COLOR_BUFFER_BIT);
    }

    static void clearAll()
    {
        glDisable(GL_SCISSOR_TEST);
        SR3D::SetColClear(0, 0, 0, 255);
        SR3D::Clear(GL_COLOR_BUFFER_BIT);
    }

    const CIwColour black { 0, 0, 0, 255 }, red { 255, 0, 0, 255 }, green { 0, 255, 0, 255 },
        blue { 0, 0, 255, 255 };
};

}  // namespace

TEST_F(graphics_keptpicture, aPartReadAgainJoinsThePictureKeptBefore)
{
    const int whole[4] = { 0, 0, kWidth, kHeight };
    fill(whole, 255, 0, 0);
    KeptPicture picture;
    picture.keep(whole);
    ASSERT_TRUE(picture.valid());

    // A frame draws the lower-left 16 x 16 pixels anew, green, and the part is read again; the
    // rest of the window meanwhile shows something the picture must not take (blue).
    fill(whole, 0, 0, 255);
    const int part[4] = { 0, 0, 16, 16 };
    fill(part, 0, 255, 0);
    ASSERT_TRUE(picture.refresh(part));

    clearAll();
    picture.draw();
    EXPECT_EQ(t3dtest::readPixel(8, kHeight - 8), green) << "the part read again";
    EXPECT_EQ(t3dtest::readPixel(40, 8), red) << "the picture kept before, outside the part";
    EXPECT_EQ(t3dtest::readPixel(24, kHeight - 8), red);

    // A part reaching past the picture is refused, and the picture no longer trusted.
    const int outside[4] = { 56, 40, 16, 16 };
    EXPECT_FALSE(picture.refresh(outside));
    EXPECT_FALSE(picture.valid());
}

TEST_F(graphics_keptpicture, drawingItBackKeepsToTheScissorBoxSetBefore)
{
    const int whole[4] = { 0, 0, kWidth, kHeight };
    fill(whole, 255, 0, 0);
    KeptPicture picture;
    picture.keep(whole);
    clearAll();

    // The right half alone.
    glEnable(GL_SCISSOR_TEST);
    glScissor(32, 0, 32, kHeight);
    picture.draw();
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST)) << "the scissor was left as it was";
    glDisable(GL_SCISSOR_TEST);
    EXPECT_EQ(t3dtest::readPixel(48, 24), red);
    EXPECT_EQ(t3dtest::readPixel(16, 24), black) << "the picture was drawn past the scissor box";
}

TEST_F(graphics_keptpicture, aRectangleIsClearedInsideTheScissorBoxAlone)
{
    // The left half of the window is the box a window drawn in part allows; a view over the
    // middle of the window clears its own rectangle.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 32, kHeight);
    const int view[4] = { 16, 0, 32, kHeight };
    fill(view, 0, 0, 255);
    GLint box[4] = { 0, 0, 0, 0 };
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[2], 32);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_EQ(t3dtest::readPixel(24, 24), blue) << "the view's part inside the box";
    EXPECT_EQ(t3dtest::readPixel(40, 24), black) << "the view was cleared past the box";
    EXPECT_EQ(t3dtest::readPixel(8, 24), black) << "cleared outside the view";

    // With no scissor set, the view's rectangle alone, and no scissor afterwards.
    const int corner[4] = { 48, 0, 16, 16 };
    fill(corner, 0, 255, 0);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(t3dtest::readPixel(56, kHeight - 8), green);
    EXPECT_EQ(t3dtest::readPixel(40, kHeight - 8), black);
}

TEST_F(graphics_keptpicture, anErrorLeftStandingByAnEarlierCallDoesNotCountAsItsOwn)
{
    const int whole[4] = { 0, 0, kWidth, kHeight };
    fill(whole, 0, 0, 255);
    // A call with a negative size, left unread, as a thumbnail's draw once left one.
    glLineWidth(-1.0f);
    KeptPicture picture;
    picture.keep(whole);
    ASSERT_TRUE(picture.valid()) << "the picture was refused for an error it did not make";
    fill(whole, 0, 255, 0);
    glLineWidth(-1.0f);
    const int part[4] = { 0, 0, 16, 16 };
    EXPECT_TRUE(picture.refresh(part));

    clearAll();
    picture.draw();
    EXPECT_EQ(t3dtest::readPixel(8, kHeight - 8), green);
    EXPECT_EQ(t3dtest::readPixel(40, 8), blue);
}
