/*
 * Checks how material libraries are parsed and how a parsed material ends up on a mesh. Most tests
 * hand library text to the parser through readText, then look up one material by name and compare
 * the packed colours set on a mesh. The last three read from a folder instead, two of them with a
 * mesh pool that collects the textures the library names. Colours carry over from one material to
 * the next, so the order of statements in each text matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "formats3d/obj/OBJMaterial.h"
#include "graphics/CIwTexture.h"
#include "model/SR3DmeshPool.h"
#include "tests/support/TempDir.h"

namespace {

std::vector<OBJMaterial> readText(const std::string& text)
{
    std::vector<OBJMaterial> materials;
    // The texts passed here name no texture, so a null pool and a made-up folder are enough.
    OBJreadMatlibText("/nowhere", text, materials, nullptr);
    return materials;
}

SR3Dmesh meshWith(const std::vector<OBJMaterial>& materials, const std::string& name)
{
    // No library here yields 0xff112233, so a lookup that fails shows up as a wrong colour even
    // though the returned bool is dropped.
    SR3Dmesh mesh("m", 0, 0xff112233);
    OBJapplyMaterial(mesh, materials, name, nullptr);
    return mesh;
}

}  // namespace

TEST(formats3d_mtl_library, coloursCarryOverToTheNextMaterial)
{
    const auto materials = readText("newmtl A\nKd 1 0 0\nnewmtl B\n");
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials[0].name, "A");
    EXPECT_FLOAT_EQ(materials[0].Kd[0], 1.0f);
    EXPECT_FLOAT_EQ(materials[0].Ka[0], 0.0f);
    EXPECT_FLOAT_EQ(materials[0].alpha, 1.0f);
    EXPECT_EQ(materials[1].name, "B");
    EXPECT_FLOAT_EQ(materials[1].Kd[0], 1.0f);
}

TEST(formats3d_mtl_library, appliesKaToDiffuseAndKdToTheDrawnColour)
{
    const SR3Dmesh mesh = meshWith(readText("newmtl A\nKd 1 0 0\n"), "A");
    // Colours are packed as alpha, blue, green, red from the high byte down. The library gives no
    // Ka, so diffuse is black with full alpha, while Kd red fills the low byte of ambient.
    EXPECT_EQ(mesh.material.diffuse, 0xff000000u);
    EXPECT_EQ(mesh.material.ambient, 0xff0000ffu);
    EXPECT_EQ(mesh.material.emissive, 0xff00003cu);  // red 60
    EXPECT_EQ(mesh.material.specular, 0u);
    EXPECT_EQ(mesh.material.shininess, 0);
    EXPECT_EQ(mesh.material.textureIndex, -1);
    EXPECT_TRUE(mesh.material.textureName.empty());
}

TEST(formats3d_mtl_library, channelValues)
{
    struct Case {
        const char* library;
        uint32_t ambient;
        uint32_t emissive;
    };
    // Ambient scales a channel by 255 and emissive by 60, dropping the fraction: blue 0.2 gives 51
    // (0x33) and 12 (0x0c), and d 0.5 gives alpha 127 (0x7f). Negative channels and a NaN alpha
    // become 0.
    const Case cases[] = {
        { "newmtl A\nKd 1 1 1\nd 0.5\n", 0x7fffffffu, 0x7f3c3c3cu },
        // Above 1 clamps to full instead of wrapping to 126.
        { "newmtl A\nKd 1.5 0 0\n", 0xff0000ffu, 0xff00003cu },
        { "newmtl A\nKd -0.5 0 0.2\n", 0xff330000u, 0xff0c0000u },
        // Only two numbers: blue keeps the value of the material before.
        { "newmtl Z\nKd 0 0 1\nnewmtl A\nKd 1 1\n", 0xffffffffu, 0xff3c3c3cu },
        { "newmtl A\nKd 1 0 0\nd nan\n", 0x000000ffu, 0x0000003cu },
    };
    for (const Case& c : cases) {
        const SR3Dmesh mesh = meshWith(readText(c.library), "A");
        EXPECT_EQ(mesh.material.ambient, c.ambient) << c.library;
        EXPECT_EQ(mesh.material.emissive, c.emissive) << c.library;
    }
}

TEST(formats3d_mtl_library, indentedAndTabSeparatedStatementsAreIgnored)
{
    const auto materials = readText("newmtl A\n Kd 1 0 0\n\tKd 0 1 0\nKd\t0 0 1\n  newmtl B\r\n");
    ASSERT_EQ(materials.size(), 1u);
    // None of the values is negative, so a zero sum proves that no Kd line was taken.
    EXPECT_FLOAT_EQ(materials[0].Kd[0] + materials[0].Kd[1] + materials[0].Kd[2], 0.0f);
}

TEST(formats3d_mtl_library, firstOfTwoEqualNamesWinsAndCaseCounts)
{
    const auto materials = readText("newmtl A\r\nKd 1 0 0\r\nnewmtl A\r\nKd 0 1 0\r\n");
    ASSERT_EQ(materials.size(), 2u);
    // Red comes from the first A. The match also shows that the carriage return did not become
    // part of the name.
    EXPECT_EQ(meshWith(materials, "A").material.ambient, 0xff0000ffu);
    SR3Dmesh untouched("m", 0, 0xff112233);
    EXPECT_FALSE(OBJapplyMaterial(untouched, materials, "a", nullptr));
    EXPECT_EQ(untouched.material.ambient, 0xff112233u);
}

TEST(formats3d_mtl_library, missingLibraryAddsNothing)
{
    std::vector<OBJMaterial> materials;
    OBJimportGetMatlib("/nonexistent-folder", "none.mtl", materials, nullptr);
    EXPECT_TRUE(materials.empty());
}

TEST(formats3d_mtl_library, textureIsLoadedIntoThePoolFromTheLibraryFolder)
{
    t3dtest::TempDir dir;
    // The texture name holds a space and ends in a carriage return: the space must stay and the
    // return must go. U checks that a texture, unlike a colour, is not carried over.
    dir.write("lib.mtl", "newmtl T\nKd 1 1 1\nmap_Kd wood grain.png\r\nnewmtl U\n");
    SR3DmeshPool pool;
    std::vector<OBJMaterial> materials;
    OBJimportGetMatlib(dir.path(), "lib.mtl", materials, &pool);
    ASSERT_EQ(materials.size(), 2u);
    ASSERT_EQ(pool.textureFiles.size(), 1u);
    EXPECT_EQ(pool.textureFiles[0], "wood grain.png");
    EXPECT_EQ(pool.textureFolders[0], dir.path());
    EXPECT_EQ(materials[0].textureIndex, 0);
    EXPECT_EQ(materials[1].textureIndex, -1);

    SR3Dmesh mesh;
    ASSERT_TRUE(OBJapplyMaterial(mesh, materials, "T", &pool));
    EXPECT_EQ(mesh.material.textureIndex, 0);
    EXPECT_EQ(mesh.material.textureName, "wood grain.png");
}

TEST(formats3d_mtl_library, textureNamedWithBackslashesIsFoundBesideTheLibrary)
{
    t3dtest::TempDir dir;
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(image, nullptr);
    // Textures from outside are PNG or JPEG.
    ASSERT_EQ(IMG_SavePNG(image, (dir.path() + "/wood.png").c_str()), 0);
    SDL_FreeSurface(image);
    dir.write("lib.mtl", "newmtl T\r\nmap_Kd .\\wood.png\r\n");
    SR3DmeshPool pool;
    std::vector<OBJMaterial> materials;
    OBJimportGetMatlib(dir.path(), "lib.mtl", materials, &pool);
    ASSERT_EQ(pool.textures.size(), 1u);
    // The width of 4 can only come from the saved image, so the backslash path was really opened
    // and not just recorded.
    EXPECT_EQ(pool.textures[0]->GetWidth(), 4u);
    EXPECT_EQ(pool.textureFiles[0], "./wood.png");
}
