/*
 * Checks that a file name gets its type code from the text after its last dot, whatever the case,
 * and that generated identifiers are lower-case hex with two digits per requested byte.
 */
#include "core/CloudUtils.h"
#include "core/file_types.h"

#include <gtest/gtest.h>
#include <set>

using namespace file_types;

TEST(core_file_types, mapsNamesByTheirLastExtension)
{
    // A dot in a folder name does not count: "dir.old/file" gives 0, while ".stl" has an extension
    // and gives 12.
    const std::pair<const char*, int> cases[] = {
        { "scene.y3d", 14 }, { "kit.Y3Z", 5 }, { "env.y3e", 7 }, { "mesh.obj", 15 }, { "Model.STL", 12 },
        { "a.Png", 16 }, { "x.JPEG", 16 }, { "p.jpg", 16 }, { "d.trazio3", 9 }, { "d.TRAZIO", 8 },
        { "logo.svg", 17 }, { "plot.gst", 10 }, { "archive.tar.y3z", 5 }, { "README", 0 }, { "name.", 0 },
        { "dir.old/file", 0 }, { "", 0 }, { "model.stl.bak", 0 }, { ".stl", 12 }, { "bunny.PLY", 18 }, { "part.3mf", 19 },
    };
    for (auto [name, code] : cases)
        EXPECT_EQ(getFileType(name), code) << name;
    EXPECT_EQ(getFileExtensionType("SvG"), FT_SVG);
    EXPECT_EQ(getFileExtensionType(".svg"), FT_UNKNOWN) << "the extension is given without its dot";
}

TEST(core_file_types, uuidsAreLowerCaseHexOfTheRequestedLength)
{
    std::set<std::string> seen;
    for (int bytes : { 20, 16, 10, 1 }) {
        for (int i = 0; i < 50; ++i) {
            std::string id = CloudUtils::GenerateUuid(bytes);
            ASSERT_EQ(id.size(), 2u * bytes);
            EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
            // One byte has just 256 values, so 50 draws may well repeat; uniqueness is asked from
            // 10 bytes up.
            if (bytes >= 10) {
                EXPECT_TRUE(seen.insert(id).second) << "repeated identifier " << id;
            }
        }
    }
    EXPECT_EQ(CloudUtils::GenerateUuid(0), "");
    EXPECT_EQ(CloudUtils::GenerateUuid(-3), "");
}
