// The image height fields: flat fields closed and sized (checked by admesh), tubes checked by
// their signed volume; every lithophane kind closed and clean by admesh in shapes_solids_admesh.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "core/u3d.h"
#include "shapes/SR3Dshapes.h"
#include "tests/support/Admesh.h"
#include "tests/support/MeshStl.h"
#include "tests/shapes/ImageFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

using shapetest::greyImage;
using shapetest::RgbaImage;
using shapetest::signedVolume;

namespace {

constexpr unsigned kColour = 0xff8c7c16;

SR3Dmesh flat(RgbaImage& image, CIwFVec3 size, float base, bool invert)
{
    return SR3Dshapes::imageMesh(SR3Dmesh::ID_IMAGE_FLAT, image.data(), image.width, image.height, image.pitch(), 4,
                                 { 0, 0, 0 }, size, kColour, base, invert);
}

SR3Dmesh tube(RgbaImage& image, float arc)
{
    return SR3Dshapes::imageMeshTube(SR3Dmesh::ID_IMAGE_TUBE, image.data(), image.width, image.height,
                                     image.pitch(), 4, { 0, 0, 0 }, 40, 3, arc, kColour, 0.7f, true);
}

void expectNear(CIwFVec3 got, CIwFVec3 want)
{
    EXPECT_NEAR(got.x, want.x, 1e-5);
    EXPECT_NEAR(got.y, want.y, 1e-5);
    EXPECT_NEAR(got.z, want.z, 1e-5);
}

// The volume under the top surface: for each top triangle, its area projected on the floor times
// the mean height of its corners. The top triangles come first, two per cell.
double volumeUnderTop(const SR3Dmesh& mesh, int w, int h)
{
    double sum = 0;
    for (size_t t = 0; t < size_t(2 * (w - 1) * (h - 1)); ++t) {
        const CIwFVec3 a = mesh.verts[3 * t], b = mesh.verts[3 * t + 1], c = mesh.verts[3 * t + 2];
        const double area = std::fabs((double(b.x) - a.x) * (double(c.z) - a.z) - (double(c.x) - a.x) * (double(b.z) - a.z)) / 2;
        sum += area * (double(a.y) + b.y + c.y) / 3;
    }
    return sum;
}

const int kChecker[2][2] = { { 0, 255 }, { 255, 0 } };  // [row][column]

}  // namespace

TEST(shapes_image_mesh, twoByTwoImageGivesTheDescribedField)
{
    RgbaImage image = greyImage(2, 2, [](unsigned c, unsigned r) { return kChecker[r][c]; });
    const SR3Dmesh mesh = flat(image, { 2, 1, 2 }, 0, false);
    EXPECT_EQ(mesh.name, "imageMesh");
    EXPECT_EQ(mesh.idType, uint32_t(SR3Dmesh::ID_IMAGE_FLAT));
    ASSERT_EQ(mesh.verts.size(), 36u);
    ASSERT_EQ(mesh.drawCount, 36u);
    EXPECT_EQ(mesh.indices[35], 35u);
    expectNear(mesh.verts[0], { -1, 0, -1 });
    expectNear(mesh.verts[1], { 0, 0, 0 });
    expectNear(mesh.verts[2], { 0, 1, -1 });
    expectNear(mesh.box.min, { -1, 0, -1 });
    expectNear(mesh.box.max, { 0, 1, 0 });
    expectNear(mesh.norms[0], u3d::unitNormal(mesh.verts[0], mesh.verts[1], mesh.verts[2]));
    EXPECT_NEAR(signedVolume(mesh), 1.0 / 3.0, 1e-6);
    EXPECT_NEAR(signedVolume(mesh), volumeUnderTop(mesh, 2, 2), 1e-6);

    // Inverted, the black pixels stand 1 high.
    const SR3Dmesh inverted = flat(image, { 2, 1, 2 }, 0, true);
    expectNear(inverted.verts[0], { -1, 1, -1 });
    expectNear(inverted.verts[2], { 0, 0, -1 });
    EXPECT_NEAR(signedVolume(inverted), 2.0 / 3.0, 1e-6);
}

TEST(shapes_image_mesh, onlyTheRedByteCounts)
{
    RgbaImage a = greyImage(5, 4, [](unsigned c, unsigned r) { return int(c * 40 + r * 10); });
    RgbaImage b = a;
    for (size_t i = 0; i < b.texels.size(); i += 4) {
        b.texels[i + 1] = uint8_t(i * 7);
        b.texels[i + 2] = uint8_t(255 - i);
    }
    const SR3Dmesh ma = flat(a, { 5, 2, 4 }, 0.5f, true), mb = flat(b, { 5, 2, 4 }, 0.5f, true);
    ASSERT_EQ(ma.verts.size(), mb.verts.size());
    for (size_t i = 0; i < ma.verts.size(); ++i)
        ASSERT_EQ(ma.verts[i], mb.verts[i]) << i;
}

TEST(shapes_image_mesh, flatFieldsAreClosedSolidsOfTheExpectedVolume)
{
    ASSERT_TRUE(t3dtest::haveProgram("admesh")) << "admesh is needed to check the height fields";
    struct Case {
        const char* name;
        unsigned w, h;
        int (*grey)(unsigned, unsigned);
        CIwFVec3 size;
        float base;
        bool invert;
    };
    const Case cases[] = {
        { "gradient", 9, 6, [](unsigned c, unsigned r) { return int(c * 30 + r * 5); }, { 9, 3, 6 }, 0.7f, true },
        { "noise", 12, 7, [](unsigned c, unsigned r) { return int((c * 97 + r * 57 + c * r * 13) % 256); },
          { 24, 15, 14 }, 3, false },
        // A uniform image has no grey range: a plate at the base height, no NaN.
        { "uniform", 10, 8, [](unsigned, unsigned) { return 128; }, { 10, 3, 8 }, 0.7f, true },
    };
    t3dtest::TempDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RgbaImage image = greyImage(k.w, k.h, k.grey);
        const SR3Dmesh mesh = flat(image, k.size, k.base, k.invert);
        const size_t w = k.w, h = k.h;
        ASSERT_EQ(mesh.verts.size(), 12 * (w - 1) * (h - 1) + 12 * (w - 1) + 12 * (h - 1));
        for (const CIwFVec3& v : mesh.verts)
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        const double expected = volumeUnderTop(mesh, int(w), int(h));
        EXPECT_NEAR(signedVolume(mesh), expected, 1e-3 * expected);

        const std::string stl = dir.file(std::string(k.name) + ".stl");
        ASSERT_TRUE(t3dtest::writeMeshesStl(stl, { &mesh }));
        const t3dtest::AdmeshReport report = t3dtest::admeshReport(stl);
        ASSERT_TRUE(report.ran) << report.text;
        EXPECT_EQ(report.facets, int(mesh.drawCount / 3));
        EXPECT_EQ(report.parts, 1) << report.text;
        EXPECT_EQ(report.edgesFixed, 0) << report.text;
        EXPECT_EQ(report.facetsAdded, 0) << report.text;
        EXPECT_EQ(report.facetsReversed, 0) << report.text;
        EXPECT_EQ(report.backwardsEdges, 0) << report.text;
        EXPECT_NEAR(report.volume, expected, 1e-3 * expected + 1e-3) << report.text;
    }
    // The uniform plate: base height over the field's (w - 1) / w x (h - 1) / h footprint.
    RgbaImage grey = greyImage(10, 8, [](unsigned, unsigned) { return 128; });
    const SR3Dmesh plate = flat(grey, { 10, 3, 8 }, 0.7f, true);
    EXPECT_NEAR(plate.box.max.y, 0.7f, 1e-6);
    EXPECT_NEAR(signedVolume(plate), 9.0 * 7.0 * 0.7, 1e-4);
}

TEST(shapes_image_mesh, largeImagesAreReducedAndThinOnesGiveNothing)
{
    // 1002 x 10 halves twice to 250 x 2 for the flat limit of 500.
    RgbaImage wide = greyImage(1002, 10, [](unsigned c, unsigned) { return int(c % 256); });
    const SR3Dmesh reduced = flat(wide, { 100, 3, 1 }, 0.7f, true);
    EXPECT_EQ(reduced.verts.size(), size_t(12 * 249 * 1 + 12 * 249 + 12 * 1));
    EXPECT_NEAR(reduced.box.min.x, -50, 1e-4);
    EXPECT_NEAR(reduced.box.max.x, -50 + 249 * 0.4, 1e-3);

    // Sides below 2 pixels (before or after the reduction) have no solid: an empty mesh, never a
    // wrapped loop or a division by zero.
    struct Thin {
        unsigned w, h;
    };
    for (const Thin t : { Thin { 2000, 3 }, Thin { 1, 5 }, Thin { 5, 1 }, Thin { 1, 1 } }) {
        SCOPED_TRACE(std::to_string(t.w) + "x" + std::to_string(t.h));
        RgbaImage image = greyImage(t.w, t.h, [](unsigned c, unsigned r) { return int((c + r) % 256); });
        const SR3Dmesh a = flat(image, { 10, 3, 10 }, 0.7f, true);
        EXPECT_EQ(a.drawCount, 0u);
        EXPECT_TRUE(a.verts.empty());
        const SR3Dmesh b = tube(image, 6.2831855f);
        EXPECT_EQ(b.drawCount, 0u);
        EXPECT_TRUE(b.verts.empty());
    }
    const SR3Dmesh none = SR3Dshapes::imageMesh(SR3Dmesh::ID_IMAGE_FLAT, nullptr, 0, 0, 0, 4, { 0, 0, 0 },
                                                { 1, 1, 1 }, kColour, 0, false);
    EXPECT_EQ(none.drawCount, 0u);
}

TEST(shapes_image_mesh_tube, threeByTwoTubeHasSeventyEightVerticesInPlace)
{
    RgbaImage image = greyImage(3, 2, [](unsigned c, unsigned r) { return int(c * 100 + r * 20); });
    const float arc = 3.1415927f;
    const SR3Dmesh mesh = tube(image, arc);
    EXPECT_EQ(mesh.name, "imageTubeMesh");
    EXPECT_EQ(mesh.idType, uint32_t(SR3Dmesh::ID_IMAGE_TUBE));
    // A cross-section loop of 2 x 2 + 1 points swept over two steps (60), and two end caps of
    // three triangles (18).
    ASSERT_EQ(mesh.verts.size(), 78u);
    EXPECT_EQ(mesh.drawCount, 78u);
    // The first outer vertex is column 0, row 0: angle arc, at the top of the tube (height
    // 40 x pi x 2 / 3), thickest because column 0 is the darkest (invert on).
    const float height = 40 * arc * 2 / 3;
    const CIwFVec3 a = mesh.verts[0];
    EXPECT_NEAR(a.y, height, 1e-4);
    EXPECT_NEAR(a.x, std::cos(arc) * std::hypot(a.x, a.z), 1e-4);
    EXPECT_NEAR(a.z, std::sin(arc) * std::hypot(a.x, a.z), 1e-4);
    EXPECT_NEAR(std::hypot(a.x, a.z), 40 + 0.7 + (220 - 0) * (2.3 / 220), 1e-4);
    // Its second vertex is column 1, row 1 (triangle A C B): angle arc / 2, at the bottom.
    EXPECT_NEAR(mesh.verts[1].y, 0, 1e-5);
    EXPECT_NEAR(std::atan2(mesh.verts[1].z, mesh.verts[1].x), arc / 2, 1e-5);
    // With fewer than five rows the flange spans the whole tube instead of standing above it.
    EXPECT_NEAR(mesh.box.max.y, height, 1e-4);
    // Two sectors of arc / 2 between radius 20 and an outer radius of 40.7 to 43.
    const double sectors = height * std::sin(arc / 2);
    EXPECT_GT(signedVolume(mesh), sectors * (40.7 * 40.7 - 20 * 20));
    EXPECT_LT(signedVolume(mesh), sectors * (43.0 * 43.0 - 20 * 20));
}

TEST(shapes_image_mesh_tube, uniformTubesEncloseTheirPolygonalVolume)
{
    // A uniform image gives a wall of constant thickness 0.7 (scale 0): the enclosed volume is the
    // polygonal ring section above the flange plus the flange, for every arc.
    const unsigned w = 40, h = 20;
    RgbaImage image = greyImage(w, h, [](unsigned, unsigned) { return 90; });
    for (const float arc : { 6.2831855f, 3.1415927f, 2.0941856f, 1.5707964f }) {
        SCOPED_TRACE(arc);
        const SR3Dmesh mesh = tube(image, arc);
        // A whole turn joins the last column to the first and has no end caps.
        const bool whole = arc > 6.28f;
        const unsigned steps = whole ? w : w - 1;
        ASSERT_EQ(mesh.verts.size(), size_t(6 * steps * (2 * h + 1) + (whole ? 0 : 6 * (2 * h - 1))));
        const double step = double(float(arc / float(steps)));
        const double H = 40.0 * arc * h / w;
        const double flange = 4 * H / (h - 1);
        const auto ring = [&](double outer, double inner) {
            return steps * 0.5 * std::sin(step) * (outer * outer - inner * inner);
        };
        const double expected = ring(40.7, 40) * (H - flange) + ring(40.7, 20) * flange;
        EXPECT_NEAR(signedVolume(mesh), expected, 1e-3 * expected);
    }
}

TEST(shapes_image_mesh_tube, reliefTubeLiesBetweenItsThinnestAndThickestWalls)
{
    const unsigned w = 30, h = 12;
    RgbaImage image = greyImage(w, h, [](unsigned c, unsigned r) { return int((c * 37 + r * 11) % 256); });
    const SR3Dmesh mesh = tube(image, 6.2831855f);
    for (const CIwFVec3& v : mesh.verts)
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    // A whole turn: w steps, the last column joined to the first.
    const double step = double(float(6.2831855f / float(w)));
    const double H = 40.0 * 6.2831855 * h / w;
    const double flange = 4 * H / (h - 1);
    const auto ring = [&](double outer, double inner) {
        return w * 0.5 * std::sin(step) * (outer * outer - inner * inner);
    };
    const double thinnest = ring(40.7, 40) * (H - flange) + ring(40.7, 20) * flange;
    const double thickest = ring(43, 40) * (H - flange) + ring(43, 20) * flange;
    const double volume = signedVolume(mesh);
    EXPECT_GT(volume, thinnest * 1.05);
    EXPECT_LT(volume, thickest * 0.95);
    // Radially the wall stays within 0.7 .. 3 outside radius 40, and the darkest pixels reach 3.
    double outermost = 0;
    for (const CIwFVec3& v : mesh.verts)
        outermost = std::max(outermost, std::hypot(double(v.x), double(v.z)));
    EXPECT_NEAR(outermost, 43, 0.001);
}
