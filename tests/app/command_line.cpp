/*
 * Checks how an argument list becomes a CommandLine value and how SDL's log messages are sent to a
 * file. The parser is driven by a table: each row goes through parse(), which puts a program name
 * in front, and the result is compared field by field. The log tests work on real files in
 * temporary folders. The ones that open a log call restore() before reading it, because the
 * redirect changes SDL's output function for the whole process.
 */
#include "app/CommandLine.h"
#include "app/LogOutput.h"

#include <SDL_log.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

// One row of the table: the arguments, then what parsing must yield. An importType of nullopt
// means that no value was taken for it, which differs from an empty string.
struct Case {
    const char* name;
    std::vector<const char*> args;  // after the program name
    std::string file;
    std::optional<std::string> importType;
    std::string dataFolder;
    bool recorder;
    bool log;
};

CommandLine parse(const std::vector<const char*>& args)
{
    // The vector has no closing null pointer, unlike the argv given to main, so the parser has to
    // stop at the count it is passed.
    std::vector<const char*> argv { "tarnivell3d" };
    argv.insert(argv.end(), args.begin(), args.end());
    return CommandLine::parse(static_cast<int>(argv.size()), argv.data());
}

// In lastImportTypeWins the first "-i" takes "a.obj" as its value, so that is no file to open; the
// second replaces it with "stencil", and "d.trazio" is left as the only bare argument. In
// optionBeforeOptionIsIgnored "-D" does not swallow "-l", which still turns the log on.
const Case kCases[] = {
    { "noArguments", {}, "", std::nullopt, "", false, false },
    { "lastBareArgumentWins", { "a.obj", "b.stl" }, "b.stl", std::nullopt, "", false, false },
    { "recorderAnyCase", { "-D", "AutoTest" }, "", std::nullopt, "", true, false },
    { "recorderOtherValue", { "-D", "auto" }, "", std::nullopt, "", false, false },
    { "laterDoesNotClearRecorder", { "-D", "autotest", "-D", "off" }, "", std::nullopt, "", true, false },
    { "optionBeforeOptionIsIgnored", { "-D", "-l" }, "", std::nullopt, "", false, true },
    { "importTypeLastIsIgnored", { "x.svg", "-i" }, "x.svg", std::nullopt, "", false, false },
    { "importTypeTakesValue", { "-i", "cookiecutter", "x.svg" }, "x.svg", "cookiecutter", "", false, false },
    { "lastImportTypeWins", { "-i", "a.obj", "-i", "stencil", "d.trazio" }, "d.trazio", "stencil", "", false, false },
    { "logTwice", { "-l", "-l" }, "", std::nullopt, "", false, true },
    { "longLogArgument", { "-log", "f.y3d" }, "f.y3d", std::nullopt, "", false, true },
    { "dataFolder", { "-d", "resources", "f.y3d" }, "f.y3d", std::nullopt, "resources", false, false },
    { "unknownLetterConsumesNothing", { "-x", "f.y3d" }, "f.y3d", std::nullopt, "", false, false },
    { "bareDash", { "-", "f.y3d" }, "f.y3d", std::nullopt, "", false, false },
};

class CommandLineTable : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTable, readsTheArguments)
{
    const Case& c = GetParam();
    CommandLine cl = parse(c.args);
    EXPECT_EQ(cl.fileToOpen, c.file);
    EXPECT_EQ(cl.importType, c.importType);
    EXPECT_EQ(cl.dataFolder, c.dataFolder);
    EXPECT_EQ(cl.recorderWanted, c.recorder);
    EXPECT_EQ(cl.logToFile, c.log);
}

// Row names become part of the test names, so they must be unique and made of letters, digits or
// underscores only.
INSTANTIATE_TEST_SUITE_P(app_command_line, CommandLineTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "-l" twice opens the file once: the second request keeps the first file and its lines, and
// every message goes to it as its bare text and a line feed.
TEST(app_command_line, logFileOpensOnceAndHoldsBareLines)
{
    t3dtest::TempDir dir;
    ASSERT_TRUE(logoutput::redirectToFile(dir.path()));
    SDL_Log("first %d", 1);
    ASSERT_TRUE(logoutput::redirectToFile(dir.path()));
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "second");
    logoutput::restore();
    EXPECT_EQ(t3dtest::TempDir::read(dir.file("log.txt")), "first 1\nsecond\n");
}

// A log left by an earlier run is emptied; the log of a copy still running (it holds its lock on
// the file) is kept, and this copy's lines follow it.
TEST(app_command_line, logFileIsEmptiedOnlyWhenNoOtherCopyWritesIt)
{
    for (const bool otherCopyRuns : { false, true }) {
        SCOPED_TRACE(otherCopyRuns ? "another copy runs" : "alone");
        t3dtest::TempDir dir;
        const std::string path = dir.file("log.txt");
        // O_APPEND puts each write at the current end of the file, so this descriptor never
        // overwrites lines that the redirected log has added since.
        const int other = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::write(other, "earlier\n", 8), 8);
        if (otherCopyRuns) {
            // A flock lock belongs to the open file description, not to the process. A second open
            // of the same path therefore meets this lock as a foreign one, which lets a single
            // process play both copies.
            ASSERT_EQ(flock(other, LOCK_SH), 0);
        } else {
            ::close(other);
        }
        ASSERT_TRUE(logoutput::redirectToFile(dir.path()));
        SDL_Log("this copy");
        // The other copy goes on writing after this copy has started.
        if (otherCopyRuns) {
            // Written between the two messages, this line shows in the result whether each message
            // reaches the file at once and at its end.
            ASSERT_EQ(::write(other, "other\n", 6), 6);
        }
        SDL_Log("this copy again");
        logoutput::restore();
        if (otherCopyRuns)
            ::close(other);
        EXPECT_EQ(t3dtest::TempDir::read(path),
                  otherCopyRuns ? "earlier\nthis copy\nother\nthis copy again\n" : "this copy\nthis copy again\n");
    }
}

TEST(app_command_line, unopenableLogFileKeepsTheConsole)
{
    SDL_LogOutputFunction before = nullptr;
    void* data = nullptr;
    SDL_LogGetOutputFunction(&before, &data);
    EXPECT_FALSE(logoutput::redirectToFile("/nonexistent-folder/below"));
    SDL_LogOutputFunction after = nullptr;
    // Only the function pointers are compared; data is overwritten by this second call.
    SDL_LogGetOutputFunction(&after, &data);
    EXPECT_EQ(before, after);
}

}  // namespace
