/*
 * Checks that loading an image into a material replaces the material's texture only when the load
 * succeeds, and that a failed load raises exactly one alert.
 */
#include <gtest/gtest.h>

#include "graphics/CIwMaterial.h"
#include "graphics/CIwTexture.h"
#include "shapes/SR3Dshapes.h"
#include "tests/graphics/GlFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

class shapes_texture : public t3dtest::GlTest {};

}  // namespace

TEST_F(shapes_texture, loadsIntoTheMaterialOrLeavesItAlone)
{
    CIwMaterial material;
    CIwTexture earlier, missing, image;
    material.SetTexture(&earlier);
    // Empties the alert records first, so the single alert counted below can only come from the
    // failed load.
    gfx::AlertSink::takeRecords();
    EXPECT_FALSE(SR3Dshapes::loadTexture(&material, &missing, "/nonexistent/infocube.png"));
    EXPECT_EQ(material.GetTexture(), &earlier);
    const auto alerts = gfx::AlertSink::takeRecords();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Load image error");

    EXPECT_TRUE(SR3Dshapes::loadTexture(&material, &image, t3dtest::fixture("graphics/rgb-5x3.png").c_str()));
    EXPECT_EQ(material.GetTexture(), &image);
    EXPECT_TRUE(image.IsUploaded());
}
