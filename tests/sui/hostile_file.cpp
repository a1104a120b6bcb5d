// A UI description file is read like any file from outside: deep nesting is refused, not
// followed down the stack.
#include <gtest/gtest.h>

#include "sui/SuiFile.h"
#include "tests/support/TempDir.h"

using t3dtest::TempDir;

TEST(sui_hostile_file, deepNestingIsRefusedAndAPlainFileStillLoads)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        bool loads;
    };
    const Case cases[] = {
        { "deep.json", std::string(200000, '['), false },
        { "deep-object.json", R"({"constants":)" + std::string(100000, '{'), false },
        { "plain.json", R"({"constants":{"gap":"4"}})", true },
    };
    for (const Case& c : cases) {
        sui::SuiFile file(dir.write(c.name, c.text).c_str());
        sui::SuiModuleCache modules;
        EXPECT_EQ(file.load(modules, nullptr), c.loads) << c.name;
    }
}
