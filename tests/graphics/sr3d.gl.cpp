// Projections, matrices, lights and primitive drawing of the 3D drawing state.
#include <vector>

#include <gtest/gtest.h>

#include "graphics/CIwMaterial.h"
#include "graphics/DrawRecorder.h"
#include "tests/graphics/GlFixture.h"

namespace {

// Drives the fixed-function drawing state through its setters and checks what reaches OpenGL, by
// reading matrices, light and material values back, by recording draws, or by sampling pixels.
// Projection tests compare matrix entries with hand-worked values; stream tests set the vertex,
// UV, colour and normal sources first and then draw, since a draw uses whatever streams are set at
// that moment. The setters share global state in SGVars and in the GL context, so tests that
// depend on a stream, material or matrix set it themselves.
class graphics_sr3d : public t3dtest::GlTest {};

std::vector<float> matrix(GLenum which)
{
    std::vector<float> m(16);
    glGetFloatv(which, m.data());
    return m;
}

// Clip-space x, y of a point under a projection (w = 1 for orthographic ones).
std::pair<float, float> project(const std::vector<float>& m, float x, float y)
{
    // GL returns matrices column by column, so m[12] and m[13] are the translation. The z terms
    // are left out, which amounts to z = 0, and nothing is divided by w.
    return { m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13] };
}

}  // namespace

TEST_F(graphics_sr3d, perspectiveFromFocalFactorGivesTheFrustum)
{
    // The projection is built from the view rectangle and the near plane, so both are set before
    // the focal factor. Half the width is 800 pixels, giving 10 * 800 / 800 = 10 at the near
    // plane; half the height gives 10 * 400 / 800 = 5.
    SR3D::setViewRect(0, 0, 1600, 800);
    SR3D::SetFarZNearZ(2500, 10);
    SR3D::SetPerspMul(800);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    const std::vector<float> m = matrix(GL_PROJECTION_MATRIX);
    // glFrustum(l, r, b, t, n, f): m0 = 2n/(r-l), m5 = 2n/(t-b), m8 = (r+l)/(r-l), m9 = (t+b)/(t-b).
    const float n = 10, f = 2500;
    // Solving for the edges this way holds only for a symmetric frustum, where r - l = 2r; the
    // zero m[8] and m[9] below confirm that. Here m[0] is 1 and m[5] is 2.
    const float right = n / m[0], top = n / m[5];
    EXPECT_NEAR(right, 10.0f, 1e-4);
    EXPECT_NEAR(top, 5.0f, 1e-4);
    EXPECT_FLOAT_EQ(m[8], 0.0f);
    EXPECT_FLOAT_EQ(m[9], 0.0f);
    EXPECT_NEAR(m[10], -(f + n) / (f - n), 1e-5);
    EXPECT_NEAR(m[14], -2 * f * n / (f - n), 1e-3);
    // This entry copies -z into w, which is what makes the later divide a perspective one.
    EXPECT_FLOAT_EQ(m[11], -1.0f);
    glDisable(GL_DEPTH_TEST);
}

TEST_F(graphics_sr3d, pixelProjectionPutsOriginTopLeft)
{
    // The pixel projection follows the drawable size, so the far corner to test is (2880, 1800).
    window()->setDrawableSize(2880, 1800);
    SR3D::SetOrtho();
    const std::vector<float> m = matrix(GL_PROJECTION_MATRIX);
    // Window y grows downwards while clip y grows upwards, so the origin must land at (-1, 1) and
    // the opposite corner at (1, -1).
    EXPECT_EQ(project(m, 0, 0), std::make_pair(-1.0f, 1.0f));
    EXPECT_EQ(project(m, 2880, 1800), std::make_pair(1.0f, -1.0f));
    EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), (std::vector<float> { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 }));
    // Unlike the perspective call, which leaves GL_PROJECTION selected, this one ends in
    // GL_MODELVIEW, so matrix calls that follow act on the model matrix.
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(graphics_sr3d, modelMatrixRowsBecomeColumns)
{
    CIwFMat m;
    m.SetRow(0, CIwFVec3(0, 1, 0));
    m.SetRow(1, CIwFVec3(-1, 0, 0));
    m.SetRow(2, CIwFVec3(0, 0, 2));
    m.t = CIwFVec3(5, 6, 7);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(100, 100, 100);  // replaced, not multiplied
    SR3D::SetModelMatrix(&m);
    // Each row gains a fourth value: (0, 1, 0) becomes 0, 1, 0, 0 and the translation becomes 5,
    // 6, 7, 1. GL reads these groups of four as columns.
    const std::vector<float> expected { 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1 };
    EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), expected);
    // The same sixteen values are kept in SGVars, and the two copies must agree.
    EXPECT_EQ(std::vector<float>(SGVars::gmatrix, SGVars::gmatrix + 16), expected);
}

TEST_F(graphics_sr3d, lightColoursReachGlOnlyThroughLightCalls)
{
    // Channels are scaled by 255, so 51 becomes 0.2.
    CIwColour c { 255, 0, 51, 255 };
    SR3D::SetLightCol(2, &c);  // no such slot
    EXPECT_FLOAT_EQ(SGVars::light_ambient[0], 0.0f);
    EXPECT_FLOAT_EQ(SGVars::light_diffuse[0], 0.5f);

    // A colour set on a valid slot is only stored; GL's ambient value must stay as it was until a
    // light call passes it on.
    GLfloat before[4] = {};
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, before);
    SR3D::SetLightCol(0, &c);
    SR3D::SetLightType(0, 5);  // unknown type: no GL call
    GLfloat after[4] = {};
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, after);
    EXPECT_EQ(std::vector<float>(before, before + 4), std::vector<float>(after, after + 4));

    // GL transforms a light position by the modelview matrix current at the time of the call, so
    // without the identity the vector read back would differ from the one given.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    CIwFVec3 dir(0, 1, 0);
    SR3D::SetLightDirn(0, &dir);
    GLfloat ambient[4] = {}, position[4] = {};
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glGetLightfv(GL_LIGHT0, GL_POSITION, position);
    EXPECT_FLOAT_EQ(ambient[0], 1.0f);
    EXPECT_FLOAT_EQ(ambient[2], 0.2f);
    // The fourth component 0 makes this a directional light.
    EXPECT_EQ(std::vector<float>(position, position + 4), (std::vector<float> { 0, 1, 0, 0 }));

    SR3D::LightingOn();
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0) && glIsEnabled(GL_LIGHTING));
    SR3D::LightingOff();
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0) || glIsEnabled(GL_LIGHTING));
    SR3D::InitVars();
    EXPECT_FLOAT_EQ(SGVars::light_ambient[0], 0.0f);
}

// A material nobody has coloured still draws: untextured, in a mid grey, with a dull highlight
// and no glow, whatever texture the drawing before it left on.
TEST_F(graphics_sr3d, freshMaterialDrawsUntexturedGreyWithoutGlow)
{
    glEnable(GL_TEXTURE_2D);
    CIwMaterial fresh;
    SR3D::SetMaterial(&fresh);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    // Shininess starts at -1, outside GL's range of 0 to 128, so a query that wrote nothing would
    // be noticed.
    GLfloat colour[4] = {}, specular[4] = {}, emission[4] = {}, shininess = -1;
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glGetMaterialfv(GL_FRONT, GL_EMISSION, emission);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float> { 0.3f, 0.3f, 0.3f, 1 }));
    EXPECT_EQ(std::vector<float>(specular, specular + 4), (std::vector<float> { 0.3f, 0.3f, 0.3f, 1 }));
    EXPECT_EQ(std::vector<float>(emission, emission + 4), (std::vector<float> { 0, 0, 0, 1 }));
    EXPECT_FLOAT_EQ(shininess, 0.2f);
    EXPECT_EQ(fresh.GetTexture(), nullptr);
    // The material's diffuse colour is white although the current colour is 0.3 grey, so the drawn
    // colour does not come from diffuse.
    const float* diffuse = fresh.GetColDiffuse();
    EXPECT_EQ(std::vector<float>(diffuse, diffuse + 4), (std::vector<float> { 1, 1, 1, 1 }));
}

TEST_F(graphics_sr3d, unindexedDrawsTakeVerticesInOrderAndClampToTheTable)
{
    // The x of each vertex is its own number, so a recorded x tells which vertex a draw took.
    std::vector<float> vertices(3 * 70000);
    for (size_t i = 0; i < 70000; ++i)
        vertices[3 * i] = float(i);
    const uint32_t indices[3] = { 2, 0, 1 };
    gfx::ScopedDrawRecording recording;
    SR3D::SetColStream(nullptr);
    SR3D::SetUVStream(nullptr);
    SR3D::SetVertStream(vertices.data(), 70000);
    SR3D::DrawPrims(GL_TRIANGLES, nullptr, 3);
    SR3D::DrawPrims(GL_TRIANGLES, const_cast<uint32_t*>(indices), 3);
    // Asks for more points than the unindexed table holds; the draw is cut to kMaxUnindexed, and
    // its last vertex is number kMaxUnindexed - 1.
    SR3D::DrawPrims(GL_POINTS, nullptr, 70000);
    const std::vector<gfx::RecordedDraw> draws = recording.take();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].mode, unsigned(GL_TRIANGLES));
    EXPECT_EQ(draws[0].vertices, (std::vector<std::array<float, 3>> { { 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 } }));
    EXPECT_EQ(draws[1].vertices, (std::vector<std::array<float, 3>> { { 2, 0, 0 }, { 0, 0, 0 }, { 1, 0, 0 } }));
    EXPECT_EQ(draws[2].count, SGVars::kMaxUnindexed);
    EXPECT_EQ(draws[2].vertices.back()[0], float(SGVars::kMaxUnindexed - 1));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(graphics_sr3d, screenSpaceQuadLandsWhereItLiesUnderAnyProjection)
{
    SR3D::SetFarZNearZ(2500, 10);
    SR3D::SetPerspMul(800);
    // With depth testing off, values in the depth buffer cannot decide whether the quad shows.
    glDisable(GL_DEPTH_TEST);
    const std::vector<float> perspective = matrix(GL_PROJECTION_MATRIX);
    const float corners[8] = { 10, 10, 10, 30, 30, 30, 30, 10 };
    SR3D::SetMaterial(nullptr);
    SR3D::SetUVStream(nullptr);
    SR3D::SetNormStream(nullptr);
    SR3D::SetColStream(nullptr);
    // Set after the material call, because applying a material can replace the current colour.
    glColor4ub(255, 0, 0, 255);
    SR3D::SetVertStreamScreenSpace(corners, 4);
    SR3D::DrawPrims(GL_QUADS, nullptr, 4);
    // The quad spans 10 to 30 on both axes: (20, 20) is inside, (40, 20) is to its right and (20,
    // 40) below it.
    EXPECT_EQ(t3dtest::readPixel(20, 20), (CIwColour { 255, 0, 0, 255 }));
    EXPECT_EQ(t3dtest::readPixel(40, 20), (CIwColour { 0, 0, 0, 255 }));
    EXPECT_EQ(t3dtest::readPixel(20, 40), (CIwColour { 0, 0, 0, 255 }));
    // Drawing in screen space must put the caller's projection back.
    EXPECT_EQ(matrix(GL_PROJECTION_MATRIX), perspective);
}

TEST_F(graphics_sr3d, vertexStreamTrianglesDrawUnderPixelProjection)
{
    const float triangle[9] = { 4, 4, 0, 60, 4, 0, 4, 44, 0 };
    const uint8_t colours[12] = { 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255 };
    SR3D::SetOrtho();
    SR3D::SetUVStream(nullptr);
    SR3D::SetNormStream(nullptr);
    SR3D::SetColStream(const_cast<uint8_t*>(colours));
    SR3D::SetVertStream(triangle);
    SR3D::DrawPrims(GL_TRIANGLES, nullptr, 3);
    // The colour array is local, so the stream must let go of it before the test returns.
    SR3D::SetColStream(nullptr);
    // With legs of 56 and 40 from (4, 4), a point is inside while (x - 4) / 56 + (y - 4) / 40 is
    // below 1: (12, 12) gives 0.34 and (50, 36) gives 1.62.
    EXPECT_EQ(t3dtest::readPixel(12, 12), (CIwColour { 0, 255, 0, 255 }));
    EXPECT_EQ(t3dtest::readPixel(50, 36), (CIwColour { 0, 0, 0, 255 }));
}

TEST_F(graphics_sr3d, screenSpacePointsKeepWindowPixelsInASubViewport)
{
    // The lower-left quarter of the 64 x 48 window: window rows 24 .. 47 from the top.
    SR3D::setViewRect(0, 0, 32, 24);
    SR3D::SetMaterial(nullptr);
    SR3D::SetUVStream(nullptr);
    SR3D::SetColStream(nullptr);
    glColor4ub(255, 0, 0, 255);
    const float inside[8] = { 4, 28, 4, 44, 20, 44, 20, 28 };
    SR3D::SetVertStreamScreenSpace(inside, 4);
    SR3D::DrawPrims(GL_QUADS, nullptr, 4);
    const float outside[8] = { 40, 4, 40, 20, 60, 20, 60, 4 };
    SR3D::SetVertStreamScreenSpace(outside, 4);
    SR3D::DrawPrims(GL_QUADS, nullptr, 4);
    // Were the points scaled to the half-size viewport, the first quad would shrink to x 2 to 10
    // and rows 38 to 46 and miss this pixel. The second quad lies wholly outside the viewport and
    // is clipped.
    EXPECT_EQ(t3dtest::readPixel(12, 36), (CIwColour { 255, 0, 0, 255 }));
    EXPECT_EQ(t3dtest::readPixel(24, 36), (CIwColour { 0, 0, 0, 255 }));
    EXPECT_EQ(t3dtest::readPixel(50, 12), (CIwColour { 0, 0, 0, 255 }));
}

TEST_F(graphics_sr3d, aViewRectangleWithANegativeSideHasNoAreaAndLeavesNoError)
{
    // GL keeps errors until they are read, so older ones are drained first to keep them out of the
    // check below.
    while (glGetError() != GL_NO_ERROR) {
    }
    // glViewport rejects a negative size with GL_INVALID_VALUE and keeps the old viewport, so the
    // height has to become 0 before the call while the other three values pass unchanged.
    SR3D::setViewRect(0, 20, 40, -1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLint view[4] {};
    glGetIntegerv(GL_VIEWPORT, view);
    EXPECT_EQ(view[0], 0);
    EXPECT_EQ(view[1], 20);
    EXPECT_EQ(view[2], 40);
    EXPECT_EQ(view[3], 0);
}
