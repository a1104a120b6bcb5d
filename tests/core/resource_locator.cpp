// The one resource locator: joining names to folders, the folder set at start-up, the default
// beside the running program, and a lookup installed in place of the folder.
#include <gtest/gtest.h>

#include <string>

#include "core/ResourceLocator.h"

namespace {

TEST(core_resource_locator, combinePathJoinsOnceAndKeepsAbsoluteNames)
{
    struct Case {
        const char* base;
        const char* relative;
        const char* expected;
    };
    const Case cases[] = {
        { "/a/b", "c.png", "/a/b/c.png" },
        { "/a/b/", "c.png", "/a/b/c.png" },
        { "/a/b", "/x/c.png", "/x/c.png" },
        { "/a/b", "\\x", "\\x" },
        { "/a/b", "C:x", "C:x" },
        { "", "c.png", "c.png" },
        { "/a/b", "", "/a/b/" },
        { "/App/Resources/ui", "x.json", "/App/Resources/ui/x.json" },
        { "", "a/b", "a/b" },
        { "/res", "a/b", "/res/a/b" },
        { "/res/", "a", "/res/a" },
        { "/res", "/abs", "/abs" },
        { "/res", "c:/x", "c:/x" },
        { "C:\\r\\", "a", "C:\\r\\a" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(resources::combinePath(c.base, c.relative), c.expected) << c.base << " + " << c.relative;
}

TEST(core_resource_locator, namesResolveInTheFolderOrTheInstalledLookup)
{
    resources::setResourceFolder("/opt/t3d/res/");
    EXPECT_EQ(resources::getFullPath("uishapes/EditHandles.ashape"), "/opt/t3d/res/uishapes/EditHandles.ashape");
    resources::setResourceLookup([](const std::string& relative) { return "/ui/" + relative; });
    EXPECT_EQ(resources::getFullPath("uishapes/x"), "/ui/uishapes/x");
    resources::setResourceLookup(nullptr);
    EXPECT_EQ(resources::getFullPath("uishapes/x"), "/opt/t3d/res/uishapes/x");
    resources::setResourceFolder("");
    // By default the folder named "resources" beside the running program.
    const std::string folder = resources::resourceFolder();
    EXPECT_EQ(folder.substr(folder.size() - 10), "/resources");
    EXPECT_EQ(folder, resources::programFolder() + "resources");
    EXPECT_EQ(resources::getFullPath("langfile.txt"), folder + "/langfile.txt");
}

}  // namespace
