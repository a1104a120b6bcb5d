/*
 * Exercises filesystem::path first as pure text and then on disk. The early tests are tables in
 * which text goes in and the component list, printed form, name parts or changed extension come
 * out. The later ones work in a temporary directory, since mkdirp and absolute depend on what
 * exists there. They also change the umask and the current directory, which belong to the whole
 * process, so each is put back right after the call under test.
 */
#include "core/filesystem.h"

#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using filesystem::path;
using Components = std::vector<std::string>;

TEST(core_paths, parsesAndPrintsText)
{
    struct Case {
        const char* text;
        Components components;
        const char* printed;
    };
    // Repeated slashes count as one, a leading one becomes the component "/", and a trailing one
    // leaves a ".". So "//" is the root followed by ".", while "///a///b" is just "/", "a", "b".
    // Dot and dot-dot components are kept, not resolved.
    const Case cases[] = {
        { "", {}, "" },
        { "/", { "/" }, "/" },
        { "a", { "a" }, "a" },
        { "/a", { "/", "a" }, "/a" },
        { "a//b", { "a", "b" }, "a/b" },
        { "a/", { "a", "." }, "a/." },
        { "/a/", { "/", "a", "." }, "/a/." },
        { "//", { "/", "." }, "/." },
        { "a/./b", { "a", ".", "b" }, "a/./b" },
        { "/x/../y", { "/", "x", "..", "y" }, "/x/../y" },
        { "///a///b", { "/", "a", "b" }, "/a/b" },
    };
    for (const Case& c : cases) {
        path p(c.text);
        EXPECT_EQ(p.components(), c.components) << c.text;
        EXPECT_EQ(p.str('/'), c.printed) << c.text;
    }
    // The root prints as the separator asked for, and no second separator follows it: "/x" gives
    // ":x", not "::x".
    EXPECT_EQ(path("/").str(':'), ":");
    EXPECT_EQ(path("/x").str(':'), ":x");
}

TEST(core_paths, joinsOnlyRelativePaths)
{
    EXPECT_EQ((path("/d") / path("a/b")).str(), "/d/a/b");
    // An empty path changes nothing on either side of a join.
    EXPECT_EQ((path("a") / path()).components(), Components { "a" });
    EXPECT_EQ((path() / path("b")).str(), "b");
    try {
        (void)(path("a") / path("/b"));
        FAIL() << "joining an absolute path must throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "path::operator/(): expected a relative path!");
    }
}

TEST(core_paths, namesStemsAndExtensions)
{
    struct Case {
        const char* text;
        const char* filename;
        const char* stem;
        const char* extension;
        const char* parent;
    };
    // The extension starts at the last dot and includes it. A name whose one dot comes first is
    // all extension, so ".hidden" has an empty stem, whereas ".." is all stem. The root is its own
    // filename and has an empty parent.
    const Case cases[] = {
        { "/d/part.stl", "part.stl", "part", ".stl", "/d" },
        { "/d/a.b.c", "a.b.c", "a.b", ".c", "/d" },
        { "/d/.hidden", ".hidden", "", ".hidden", "/d" },
        { "/d/README", "README", "README", "", "/d" },
        { "/d/..", "..", "..", "", "/d" },
        { "name.", "name.", "name", ".", "" },
        { "", "", "", "", "" },
        { "/", "/", "/", "", "" },
    };
    for (const Case& c : cases) {
        path p(c.text);
        EXPECT_EQ(p.filename(), c.filename) << c.text;
        EXPECT_EQ(p.stem(), c.stem) << c.text;
        EXPECT_EQ(p.extension(), c.extension) << c.text;
        EXPECT_EQ(p.parent_path().str(), c.parent) << c.text;
    }
    // The result is an index into the name, and 0 is a valid one, so a caller must compare with -1
    // to learn that there is no extension.
    EXPECT_EQ(path::extension_pos(".."), -1);
    EXPECT_EQ(path::extension_pos("."), -1);
    EXPECT_EQ(path::extension_pos("a."), 1);
    EXPECT_EQ(path::extension_pos(""), -1);
    EXPECT_EQ(path::extension_pos(".hidden"), 0);
}

TEST(core_paths, replacesExtensions)
{
    struct Case {
        const char* text;
        const char* extension;
        const char* result;
    };
    // The new extension may come with or without its dot, and an empty one takes the old dot away
    // too. The text may hold a slash, so the last row ends up one level deeper.
    const Case cases[] = {
        { "/d/model.stl", "obj", "/d/model.obj" },
        { "/d/model", ".obj", "/d/model.obj" },
        { "/d/a.b.c", "x", "/d/a.b.x" },
        { "/d/.hidden", "x", "/d/.x" },
        { "/d/model.stl", "", "/d/model" },
        { "", "stl", ".stl" },
        { "d/scene.y3d", "y3d/extra", "d/scene.y3d/extra" },
    };
    for (const Case& c : cases) {
        path p(c.text);
        EXPECT_EQ(p.replace_extension(c.extension).str(), c.result) << c.text << " + " << c.extension;
    }
    // The root has no name that could carry an extension.
    path root("/");
    EXPECT_THROW(root.replace_extension("x"), std::runtime_error);
}

TEST(core_paths, mkdirpCreatesMissingParentsPrivately)
{
    t3dtest::TempDir dir;
    // Under this mask a request for 0777 would give 0755, so the 0700 checked below must come from
    // the mode that mkdirp asks for.
    mode_t old = umask(022);
    EXPECT_TRUE(path(dir.path() + "/x/y/z").mkdirp());
    umask(old);
    for (const char* sub : { "/x", "/x/y", "/x/y/z" }) {
        struct stat info {};
        ASSERT_EQ(stat((dir.path() + sub).c_str(), &info), 0) << sub;
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u) << sub;
    }
    std::string file = dir.write("plain", "x");
    EXPECT_TRUE(path(file).mkdirp()) << "an existing entry of any kind counts";
    EXPECT_FALSE(path(file + "/below").mkdirp()) << "a file in the way";
    // An obstacle on disk gives false, but a path that is not absolute throws, and the empty path
    // counts as not absolute.
    try {
        path("relative/dir").mkdirp();
        FAIL() << "mkdirp of a relative path must throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "path must be absolute to mkdirp()");
    }
    EXPECT_THROW(path().mkdirp(), std::runtime_error);
}

TEST(core_paths, absoluteResolvesLinksAndKeepsAMissingTail)
{
    t3dtest::TempDir dir;
    // The temporary directory may itself lie behind a link, so the expected texts start from its
    // canonical form while the inputs use dir.path().
    std::string real = std::filesystem::canonical(dir.path()).string();
    std::filesystem::create_directory(real + "/target");
    std::filesystem::create_directory_symlink(real + "/target", real + "/link");
    EXPECT_EQ(path(dir.path() + "/link/./").absolute().str(), real + "/target");
    // The existing part is resolved, so link becomes target, and the missing rest is appended as
    // it stands.
    EXPECT_EQ(path(dir.path() + "/link/missing/deeper.txt").absolute().str(), real + "/target/missing/deeper.txt");

    std::string cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(real);
    path relative = path("not-there").absolute();
    // Going back before the comparison proves that absolute() fixed the folder when it was called.
    std::filesystem::current_path(cwd);
    EXPECT_EQ(relative.str(), real + "/not-there");

    std::string file = dir.write("file", "x");
    EXPECT_THROW(path(file + "/below").absolute(), std::runtime_error) << "ENOTDIR is an internal error";
}

TEST(core_paths, safeComponentRejectsEscapes)
{
    // Just the whole names "." and ".." are refused, so "..hidden" passes. A backslash is refused
    // like a slash. The last row gives its length, because a plain literal would end at the NUL
    // and leave "a".
    const std::pair<std::string, bool> cases[] = {
        { "profile.json", true }, { "user@example.com", true }, { "..hidden", true }, { "a b", true },
        { "", false }, { ".", false }, { "..", false }, { "a/b", false }, { "/abs", false },
        { "..\\x", false }, { std::string("a\0b", 3), false },
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(filesystem::is_safe_component(name), safe) << name;
}
