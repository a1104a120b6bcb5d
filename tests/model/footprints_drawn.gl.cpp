// A footprint is the model seen from above, drawn white on black with the scene's own drawing at
// ten pixels per unit. The masks are made without GL; here they are held against that drawing.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "graphics/OffscreenTarget.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "model/SR3DsceneModel.h"
#include "tests/graphics/GlFixture.h"
#include "tests/model/ModelTestUtil.h"

namespace {

// Holds each mask from createFootPrint against a real GL drawing of the same model. Both take
// their size from the model's footprint fields and their origin from its box, so the box must be
// up to date before either is made.
class model_footprints_drawn : public t3dtest::GlTest {
protected:
    unsigned add(const SR3Dmesh& mesh)
    {
        pool.appendMesh(mesh);
        return unsigned(pool.meshList.size() - 1);
    }

    // The model drawn from above into an offscreen image of the mask's size, one byte per pixel:
    // the plain way of making the mask.
    std::vector<uint8_t> drawn(SR3DsceneModel& m, int w, int h)
    {
        OffscreenTarget target(w, h, false);
        EXPECT_TRUE(target.complete());
        glViewport(0, 0, w, h);
        // The w pixels span w - 1 units, so a cell is slightly narrower than a tenth of a model
        // unit. With the scale of 10 below, depths 0.1 to 500 stand for heights 0.01 to 50.
        SR3D::SetOrtho(0.0f, float(w - 1), 0.0f, float(h - 1), 0.1f, 500.0f);
        SR3D::LightingOff();
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        const float c = -4.371139e-8f;
        // Model x goes to the right, model z up the image and height into the depth. The offset is
        // in pixels, hence the factor 10, and puts the box's lowest x and z at pixel (0, 0). The
        // value c is so small that height shifts nothing visibly.
        CIwFMat view({ 1, 0, 0 }, { 0, c, -1 }, { 0, 1, c }, { -10 * m.box.min.x, -10 * m.box.min.z, 0 });
        CIwFMat parent = CIwFMat::scaling({ 10, 10, 10 });
        glClearColor(0, 0, 0, 1);
        SR3D::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor4ub(255, 255, 255, 255);
        m.render(&pool, parent, view, false, 0, false, nullptr, IW_GX_TRI_LIST, 0);
        std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // GL returns the bottom row first, which is the row of lowest z, the same order as the
        // mask's rows.
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<uint8_t> mask(size_t(w) * size_t(h));
        for (size_t i = 0; i < mask.size(); ++i)
            mask[i] = rgba[i * 4] != 0 ? 1 : 0;
        return mask;
    }

    SR3DmeshPool pool;
};

}  // namespace

TEST_F(model_footprints_drawn, maskMatchesTheDrawingFromAbove)
{
    const auto ringMesh = [] {
        std::vector<CIwFVec3> corners;
        for (const auto& [min, max] : { std::pair<CIwFVec3, CIwFVec3> { { 0, 0, 0 }, { 3, 2, 10 } },
                                        { { 7, 0, 0 }, { 10, 2, 10 } },
                                        { { 3, 0, 0 }, { 7, 2, 3 } },
                                        { { 3, 0, 7 }, { 7, 2, 10 } } }) {
            const SR3Dmesh part = modeltest::cube(min, max);
            corners.insert(corners.end(), part.verts.begin(), part.verts.end());
        }
        return modeltest::triangleList(corners, "ring");
    };
    const auto disc = [] {
        std::vector<CIwFVec3> corners;
        const int n = 40;
        for (int i = 0; i < n; ++i) {
            const float a = 6.2831853f * float(i) / n, b = 6.2831853f * float(i + 1) / n;
            // Naming the corner at b before the one at a makes the wedge face upwards.
            corners.insert(corners.end(), { { 6, 1, 6 }, { 6 + 5.3f * std::cos(b), 1, 6 + 5.3f * std::sin(b) },
                                            { 6 + 5.3f * std::cos(a), 1, 6 + 5.3f * std::sin(a) } });
        }
        return modeltest::triangleList(corners, "disc");
    };
    struct Case {
        const char* name;
        // A function, so that a mesh joins the shared pool only when its case runs.
        std::function<SR3DsceneModel()> make;
    };
    const Case cases[] = {
        { "moved box", [&] {
             SR3DsceneModel m(add(modeltest::cube({ 0, 1, 0 }, { 10, 2, 4 })), &pool);
             m.Translate({ 5.03f, 0, -2.17f });
             return m;
         } },
        { "ring", [&] { return SR3DsceneModel(add(ringMesh()), &pool); } },
        { "disc", [&] { return SR3DsceneModel(add(disc()), &pool); } },
        { "turned box", [&] {
             SR3DsceneModel m(add(modeltest::cube({ 0, 0, 0 }, { 8, 3, 2 })), &pool);
             m.modelMatrix = CIwFMat::rotationY(0.5f);
             // The matrix was written directly, so the box has to be worked out again; the mask
             // and the drawing are both placed by it.
             m.calcBounds(nullptr, CIwFMat::g_Identity);
             return m;
         } },
        { "group with a lifted child", [&] {
             const unsigned first = add(modeltest::cube({ 0, 0, 0 }, { 4, 2, 4 }));
             // At 30 high and lifted by 25 this part spans heights 25 to 55, so the limit at 50
             // cuts it and only the lower part shows.
             add(modeltest::cube({ 2.55f, 0, 1.05f }, { 7, 30, 3 }));
             SR3DsceneModel g;
             g.newGroup(&pool, 0, first, first + 2, 0, false, false);
             g.children[1].modelMatrix.t.y = 25;  // reaches through the far plane
             g.calcBounds(nullptr, CIwFMat::g_Identity);
             return g;
         } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SR3DsceneModel m = c.make();
        ASSERT_TRUE(m.createFootPrint(&pool));
        const int w = int(m.footprintWidth), h = int(m.footprintHeight);
        const std::vector<uint8_t> reference = drawn(m, w, h);
        // Cells outside the image count as empty, so a covered cell on the border is treated as an
        // edge cell.
        const auto at = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < w && y < h ? reference[size_t(y) * size_t(w) + size_t(x)] : uint8_t(0);
        };
        size_t coveredCells = 0, differing = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                coveredCells += at(x, y);
                if (m.footprint.covered(uint32_t(x), uint32_t(y)) == (at(x, y) != 0))
                    continue;
                ++differing;
                // The drawing rounds edges to its own sub-pixel grid: a cell on an edge may go
                // either way, a cell inside or outside may not.
                bool onEdge = false;
                // Looks at the cell's eight neighbours in the drawing; one that differs from the
                // cell puts it on an edge.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        onEdge = onEdge || at(x + dx, y + dy) != at(x, y);
                EXPECT_TRUE(onEdge) << "cell " << x << ", " << y;
            }
        }
        // Guards against an empty comparison: a blank drawing and an empty mask would agree
        // everywhere.
        EXPECT_GT(coveredCells, 100u);
        // Even edge cells may differ in one cell per hundred covered at most: 4141 covered cells
        // allow 41.
        EXPECT_LE(differing, coveredCells / 100) << differing << " of " << coveredCells;
    }
}
