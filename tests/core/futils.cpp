/*
 * Runs the file helpers on real temporary folders: data paths, directory creation, loading,
 * saving, copying, listing and removal, with permissions read back through stat. Several tests
 * change process-wide state such as the umask or the working folder; they put it back before the
 * checks, so that later tests start from the usual state. A recurring rule is that a failed
 * operation leaves the caller's vector or the existing target as it was. The large-file test runs
 * its load in a forked child and gets the verdict back as an exit code.
 */
#include "core/futils.h"
#include "core/PrivateFiles.h"

#include "tests/support/TestEnvironment.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using t3dtest::TempDir;
using Strings = std::vector<std::string>;

namespace {

// The mask keeps the setuid, setgid and sticky bits besides the nine permission bits. A path that
// cannot be examined gives 0, so a missing file fails a comparison with 0600 or 0700.
mode_t modeOf(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Takes its argument by value, so the caller's list keeps its order. The listing tests need it
// because the file system promises no order of directory entries.
Strings sorted(Strings names)
{
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(core_futils, dataFoldersFollowXdgAndArePrivate)
{
    t3dtest::IsolatedHome home;
    EXPECT_EQ(futils::getAppDataPath(false), home.configHome());
    EXPECT_EQ(futils::getAppDataPath(true), futils::getAppDataPath(false));
    EXPECT_EQ(futils::getDocumentsPath(), home.home() + "/Documents");
    EXPECT_EQ(futils::getFontsPath(), "");

    // Under umask 022 a folder created with mode 0777 would end up 0755, so the 0700 expected
    // below has to come from the helpers themselves.
    mode_t old = umask(022);
    std::string shared = futils::getSharedAppDataPath();
    std::string fonts = futils::getLocalFontsPath();
    std::string app = shared + "/" + futils::appIdentifier;
    bool made = futils::makeSharedDirectory(app);
    umask(old);
    EXPECT_EQ(shared, home.dataHome());
    EXPECT_EQ(fonts, home.dataHome() + "/fonts");
    EXPECT_TRUE(made);
    // No call above names the .local folder itself; it is checked because parents made on the way
    // have to be private too.
    for (const std::string& folder : { home.home() + "/.local", shared, fonts, app })
        EXPECT_EQ(modeOf(folder), 0700u) << folder;
    EXPECT_FALSE(futils::makeSharedDirectory(app)) << "it exists already";
}

TEST(core_futils, makeDirectoryResolvesRelativePathsAgainstTheWorkingFolder)
{
    TempDir dir;
    std::string cwd = std::filesystem::current_path().string();
    // The working folder belongs to the whole process. It is saved above and restored before the
    // expectations, which therefore use full paths.
    std::filesystem::current_path(dir.path());
    mode_t old = umask(022);
    futils::makeDirectory("a/b");
    // A doubled and a trailing slash must not produce extra folders or an error.
    futils::SRTcreateDirectory((dir.path() + "/c//d/").c_str());
    dir.write("file", "x");
    futils::makeDirectory("file/below");  // a file in the way is ignored, not fatal
    umask(old);
    std::filesystem::current_path(cwd);
    for (const char* folder : { "/a", "/a/b", "/c", "/c/d" })
        EXPECT_EQ(modeOf(dir.path() + folder), 0700u) << folder;
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/file/below"));
}

TEST(core_futils, loadsWholeFiles)
{
    TempDir dir;
    // The length is passed because the text contains a zero byte: built from the bare literal, the
    // string would end after "a". The "\r\n" shows that line ends are not translated.
    std::string file = dir.write("bytes", std::string("a\0b\r\nc", 6));
    // The old content proves that a load replaces the vector; loading the empty file further down
    // has to clear it as well.
    std::vector<char> data { 'o', 'l', 'd' };
    ASSERT_TRUE(futils::loadFile(file, data));
    EXPECT_EQ(std::string(data.begin(), data.end()), std::string("a\0b\r\nc", 6));
    EXPECT_TRUE(futils::loadFile(dir.write("empty", ""), data));
    EXPECT_TRUE(data.empty());

    data = { 'k' };
    EXPECT_FALSE(futils::loadFile(dir.path() + "/missing", data));
    EXPECT_EQ(data, std::vector<char> { 'k' });
    // The string version has no separate failure result: a missing file and an empty one both come
    // back as "".
    EXPECT_EQ(futils::loadFileString(file.c_str()), std::string("a\0b\r\nc", 6));
    EXPECT_EQ(futils::loadFileString((dir.path() + "/missing").c_str()), "");

    std::string lines = dir.write("lines", "one\ntwo\n");
    // The separator stands in for each line end, the last one included, hence the trailing bar.
    EXPECT_EQ(futils::loadString(lines, "|"), "one|two|");
    // Unlike loadFile, loadStrings appends: the entry already there stays in front.
    Strings got { "kept" };
    EXPECT_TRUE(futils::loadStrings(lines, got));
    EXPECT_EQ(got, (Strings { "kept", "one", "two" }));
    EXPECT_FALSE(futils::loadStrings(dir.path() + "/missing", got));
}

// A file whose size does not fit into 32 bits is either loaded whole or refused with the vector
// left alone: never cut to the size's low bits. A child process with little address space left
// loads a sparse file of 4 GiB and 16 bytes: the allocation is refused at once instead of reading
// gigabytes, and a loader that truncated the size would report 16 bytes read.
// GCC names a sanitizer build with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FUTILS_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The feature test has its own nested #if because a preprocessor without __has_feature could not
// parse the call on the #elif line.
#define FUTILS_SANITIZED_BUILD 1
#endif
#endif

TEST(core_futils, loadFileHandlesSizesBeyondTwoGigabytes)
{
#ifdef FUTILS_SANITIZED_BUILD
    GTEST_SKIP() << "a sanitizer's shadow memory needs an unlimited address space";
#endif
    TempDir dir;
    std::string file = dir.file("sparse");
    {
        // Opening the stream creates the empty file, and the block's end closes it before truncate
        // stretches it by name.
        std::ofstream out(file, std::ios::binary);
    }
    // A sparse file: no disk space, but a size that does not fit into 32 bits.
    const unsigned long long size = (1ULL << 32) + 16;
    ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(size)), 0);

    // Codes 10 to 14 keep the child's verdict apart from ordinary exit codes such as 0 and 1.
    enum Outcome { refusedCleanly = 10, loadedWhole, truncated, refusedButChanged, noLimit };
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The limit is set in the child because a lowered hard limit cannot be raised again without
    // privileges and would starve the later tests. The child leaves through _exit on each path, so
    // it neither runs the destructor of its copy of dir, which the parent still needs, nor flushes
    // copied output buffers.
    if (child == 0) {
        long pages = 0;
        // The first field of statm is the process's total size in pages. If it cannot be read,
        // pages stays 0 and the child reports noLimit.
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit {};
        // The allowance is the present size plus 256 MiB. With 10000 pages of 4096 bytes that is
        // 40960000 + 268435456 = 309395456 bytes, far below the 4 GiB a full load needs.
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (256 << 20);
        if (pages <= 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(noLimit);
        std::vector<char> data { 'k' };
        if (futils::loadFile(file, data))
            _exit(data.size() == size ? loadedWhole : truncated);
        _exit(data == std::vector<char> { 'k' } ? refusedCleanly : refusedButChanged);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only after a normal exit. An uncaught allocation failure would
    // abort the child and be caught here.
    ASSERT_TRUE(WIFEXITED(status)) << "the loader crashed, status " << status;
    const int outcome = WEXITSTATUS(status);
    EXPECT_NE(outcome, noLimit) << "the address space could not be limited";
    EXPECT_NE(outcome, truncated) << "the size was cut to 32 bits";
    EXPECT_NE(outcome, refusedButChanged) << "a failed load leaves the vector alone";
    EXPECT_TRUE(outcome == refusedCleanly || outcome == loadedWhole) << "outcome " << outcome;
}

TEST(core_futils, savesReplaceTheTargetOnlyWhenEverythingWasWritten)
{
    TempDir dir;
    std::string target = dir.write("settings.json", "old content");
    // 0640 is unlikely to be the mode a fresh file would get, so finding it after the save shows
    // that it was carried over.
    chmod(target.c_str(), 0640);
    std::string text = "new";
    ASSERT_TRUE(futils::saveFileString(target.c_str(), text));
    EXPECT_EQ(TempDir::read(target), "new");
    EXPECT_EQ(modeOf(target), 0640u) << "the replaced file keeps its permissions";
    ASSERT_TRUE(futils::saveFile(target, std::vector<char> { 'v' }));
    EXPECT_EQ(TempDir::read(target), "v");
    // A scratch file (an engine's input) is replaced the same way, only not waited on to reach
    // the disk.
    ASSERT_TRUE(futils::saveScratchFile(target, "scratch"));
    EXPECT_EQ(TempDir::read(target), "scratch");
    EXPECT_EQ(modeOf(target), 0640u);
    // The count decides, not the text's end: two of three characters are written. The negative
    // count is refused, and the target still reads "ab" at the end of the test.
    ASSERT_TRUE(futils::saveFile(target, "abc", 2));
    EXPECT_EQ(TempDir::read(target), "ab");
    EXPECT_FALSE(futils::saveFile(target, "abc", -1));

    // Failures: a missing folder, a regular file in the way, a directory as target, a full disk.
    std::string blocker = dir.write("blocker", "x");
    EXPECT_FALSE(futils::saveFileString((dir.path() + "/missing/f").c_str(), text));
    EXPECT_FALSE(futils::saveFileString((blocker + "/f").c_str(), text));
    EXPECT_FALSE(futils::saveFileString(dir.path().c_str(), text));
    EXPECT_FALSE(futils::saveScratchFile(dir.path() + "/missing/f", text));
    // Linux's /dev/full can be opened for writing but fails the write with "no space left", which
    // stands for a full disk. Systems without it skip this part.
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_FALSE(futils::saveFileString("/dev/full", text));
        EXPECT_FALSE(futils::saveScratchFile("/dev/full", text));
    }
    EXPECT_EQ(TempDir::read(target), "ab");
    Strings names;
    // The empty suffix lists the whole folder, so a temporary file left by one of the failed saves
    // would show up among the names.
    futils::getDirectoryList(dir.path(), names, "", false);
    EXPECT_EQ(sorted(names), (Strings { "blocker", "settings.json" })) << "no temporary file is left behind";
}

// Account and usage files are the user's alone: a private save makes the file 0600 and its folder
// 0700, whatever the umask or the permissions an earlier version left.
TEST(core_futils, privateSavesAreTheUsersAloneWhateverTheUmask)
{
    TempDir dir;
    // With a umask of 0 nothing is masked off, so private modes can come only from the save. Both
    // results are stored and asserted after the umask is back, since a failing ASSERT leaves the
    // test at once.
    const mode_t previous = umask(0);
    const std::string shared = dir.write("old/ident", "an earlier version's");
    chmod(shared.c_str(), 0644);
    chmod(dir.file("old").c_str(), 0755);
    const bool replaced = futils::savePrivateFile(shared, "new", 3);
    // Neither made nor made/deeper exists yet; the private save has to create the whole chain.
    const bool made = futils::savePrivateFile(dir.file("made/deeper/user.id"), "12345678", 8);
    umask(previous);
    ASSERT_TRUE(replaced);
    ASSERT_TRUE(made);
    EXPECT_EQ(TempDir::read(shared), "new");
    EXPECT_EQ(modeOf(shared), 0600u);
    EXPECT_EQ(modeOf(dir.file("old")), 0700u);
    EXPECT_EQ(modeOf(dir.file("made/deeper/user.id")), 0600u);
    EXPECT_EQ(modeOf(dir.file("made/deeper")), 0700u);
    // A failed private save leaves the old file as it was.
    EXPECT_FALSE(futils::savePrivateFile(dir.file("old"), "x", 1));
    EXPECT_EQ(TempDir::read(shared), "new");
}

// Renaming a finished temporary file onto the link's own path would replace the link with a
// regular file. The save therefore has to resolve the link first: the link must still be one
// afterwards, and the new text must be in real.txt.
TEST(core_futils, saveThroughASymlinkReplacesTheFileItNames)
{
    TempDir dir;
    std::string real = dir.write("real.txt", "old");
    std::filesystem::create_symlink(real, dir.file("link.txt"));
    std::string text = "new";
    ASSERT_TRUE(futils::saveFileString(dir.file("link.txt").c_str(), text));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.txt")));
    EXPECT_EQ(TempDir::read(real), "new");
}

TEST(core_futils, copiesFilesAndReportsFailures)
{
    TempDir dir;
    std::string big(10000, 'q');
    // The odd byte is the last of the first 4096-byte block, and 10000 = 2 * 4096 + 1808 leaves a
    // partial block at the end, so losing or shifting bytes at a block border changes the content.
    big[4095] = 'x';
    std::string from = dir.write("from", big);
    ASSERT_TRUE(futils::copy(from, dir.file("to")));
    EXPECT_EQ(TempDir::read(dir.file("to")), big);
    // An empty source has no bytes to write, yet the target must still come into being.
    ASSERT_TRUE(futils::copy(dir.write("empty", ""), dir.file("empty-copy")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("empty-copy")));
    EXPECT_EQ(std::filesystem::file_size(dir.file("empty-copy")), 0u);

    std::string blocker = dir.write("blocker", "x");
    EXPECT_FALSE(futils::copy(dir.file("missing"), dir.file("to")));
    EXPECT_EQ(TempDir::read(dir.file("to")), big) << "a failed copy leaves the target alone";
    EXPECT_FALSE(futils::copy(from, blocker + "/to"));
    // A directory as source must be refused before the target is created.
    EXPECT_FALSE(futils::copy(dir.path(), dir.file("folder-copy")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("folder-copy")));
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_FALSE(futils::copy(from, "/dev/full"));
    }

    EXPECT_TRUE(futils::rename(dir.file("to"), dir.file("moved")));
    // The first rename took the source away, so repeating it fails.
    EXPECT_FALSE(futils::rename(dir.file("to"), dir.file("moved")));
}

TEST(core_futils, listsDirectoriesWithOrWithoutASuffix)
{
    TempDir dir;
    dir.write("a.TXT", "");
    dir.write("b.txt", "");
    dir.write("c.dat", "");
    dir.write("d/inner", "");
    dir.write("x.txt/inner", "");
    struct Case {
        const char* suffix;
        bool skipDirectories;
        Strings names;
    };
    // The suffix is matched without regard to case and cut from the name, and directories get a
    // slash: with ".txt", "a.TXT" becomes "a" and the folder "x.txt" becomes "x/". An empty suffix
    // matches each entry and cuts nothing.
    const Case cases[] = {
        { ".txt", false, { "a", "b", "x/" } },
        { ".txt", true, { "a", "b" } },
        { "", false, { "a.TXT", "b.txt", "c.dat", "d/", "x.txt/" } },
        { "", true, { "a.TXT", "b.txt", "c.dat" } },
    };
    for (const Case& c : cases) {
        // The list is appended to, not cleared. "!" sorts before letters, so the kept entry stays
        // first after sorting.
        Strings names { "!kept" };
        futils::getDirectoryList(dir.path(), names, c.suffix, c.skipDirectories);
        Strings expected = c.names;
        expected.insert(expected.begin(), "!kept");
        EXPECT_EQ(sorted(names), expected) << c.suffix << " " << c.skipDirectories;
    }
    Strings none;
    futils::getDirectoryList(dir.path() + "/missing", none, "", false);
    EXPECT_TRUE(none.empty());
}

TEST(core_futils, removeDirectoryNeverFollowsLinksOutOfTheTree)
{
    TempDir outside;
    outside.write("precious.txt", "keep me");
    TempDir dir;
    dir.write("tree/a.txt", "1");
    dir.write("tree/sub/b.txt", "2");
    // The link sits inside the tree but points to a folder outside it. Removal must delete the
    // link itself, not descend through it.
    std::filesystem::create_directory_symlink(outside.path(), dir.file("tree/sub/link"));

    // With true as second argument the folder is emptied but stays; with false, below, it goes
    // too. A folder that no longer exists gives false.
    EXPECT_TRUE(futils::removeDirectory(dir.file("tree"), true));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("tree")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("tree")));
    EXPECT_EQ(TempDir::read(outside.file("precious.txt")), "keep me");

    dir.write("tree/c.txt", "3");
    EXPECT_TRUE(futils::removeDirectory(dir.file("tree"), false));
    EXPECT_FALSE(std::filesystem::exists(dir.file("tree")));
    EXPECT_FALSE(futils::removeDirectory(dir.file("tree"), true));
}

TEST(core_futils, formatsTheLocalTime)
{
    std::string stamp = futils::getTimeString("%Y-%m-%d_%H-%M-%S");
    // Four digits for the year, five fields of two digits and five separators make 4 + 10 + 5 =
    // 19. The time itself varies, so just the shape is checked.
    ASSERT_EQ(stamp.size(), 19u);
    EXPECT_EQ(stamp[4], '-');
    EXPECT_EQ(stamp[10], '_');
    EXPECT_EQ(futils::getTimeString("literal"), "literal");
}
