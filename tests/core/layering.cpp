// The folders build in one order, each linking only the folders before it. A header-only include
// against that order still compiles, so this reads the order from the top-level CMakeLists.txt and
// every source file of every folder, and names each include that reaches up.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The folders of set(T3D_FOLDERS ...), in build order.
std::vector<std::string> folderOrder(const std::string& cmakeText)
{
    std::smatch match;
    if (!std::regex_search(cmakeText, match, std::regex(R"(set\(T3D_FOLDERS([^)]*)\))")))
        return {};
    std::vector<std::string> folders;
    std::istringstream words(match[1].str());
    for (std::string word; words >> word;)
        folders.push_back(word);
    return folders;
}

// Each include of a later folder by a file of an earlier one, as "file: include".
std::vector<std::string> upwardIncludes(const fs::path& root, const std::vector<std::string>& order)
{
    std::map<std::string, size_t> rank;
    for (size_t i = 0; i < order.size(); ++i)
        rank[order[i]] = i;
    const std::regex include(R"(^\s*#\s*include\s*"([^/"]+)/[^"]*")");
    std::vector<std::string> problems;
    for (const std::string& folder : order) {
        if (!fs::is_directory(root / folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".c"))
                continue;
            // The program's entry point is the one place that composes every library: it belongs
            // to no library of its folder and may reach the folders after it.
            if (entry.path().filename() == "main.cpp")
                continue;
            std::istringstream lines(slurp(entry.path()));
            for (std::string line; std::getline(lines, line);) {
                std::smatch match;
                if (!std::regex_search(line, match, include))
                    continue;
                auto target = rank.find(match[1].str());
                if (target != rank.end() && target->second > rank[folder])
                    problems.push_back(fs::relative(entry.path(), root).string() + ": " + line);
            }
        }
    }
    return problems;
}

TEST(core_layering, readsTheFolderOrderFromTheBuild)
{
    const std::vector<std::string> order = folderOrder(slurp(fs::path(t3dtest::sourceDir()) / "CMakeLists.txt"));
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], "platform");
    // Folders may be added between them; what matters is that each stands before the ones built on it.
    auto position = [&](const std::string& folder) {
        return std::find(order.begin(), order.end(), folder) - order.begin();
    };
    EXPECT_LT(position("core"), position("graphics"));
    EXPECT_LT(position("graphics"), position("model"));
    EXPECT_LT(position("model"), position("scene"));
    EXPECT_LT(position("scene"), std::ssize(order));
}

TEST(core_layering, noFolderIncludesAFolderAfterIt)
{
    const fs::path root = t3dtest::sourceDir();
    const std::vector<std::string> order = folderOrder(slurp(root / "CMakeLists.txt"));
    for (const std::string& problem : upwardIncludes(root, order))
        ADD_FAILURE() << problem;
}

TEST(core_layering, anUpwardIncludeIsFound)
{
    t3dtest::TempDir dir;
    const fs::path root = dir.path();
    fs::create_directories(root / "core");
    fs::create_directories(root / "sui");
    std::ofstream(root / "core" / "Low.h") << "#pragma once\n#include \"sui/High.h\"\n#include \"core/Other.h\"\n";
    std::ofstream(root / "sui" / "High.h") << "#include \"core/Low.h\"\n";
    const std::vector<std::string> problems = upwardIncludes(root, { "core", "sui" });
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "core/Low.h: #include \"sui/High.h\"");
}

}  // namespace
