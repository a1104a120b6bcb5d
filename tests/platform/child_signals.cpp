// The programs the application starts (the slicing engine, the printer agent) react to a write
// past the file-size limit as when started from a shell, although the application itself ignores
// that signal so that its own saves fail cleanly: a program that wrote a cut-off file and went on
// would otherwise end as if it had succeeded.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "platform/ChildProcess.h"
#include "platform/ProcessSignals.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

TEST(platform_child_signals, aStartedProgramIsEndedByTheFileSizeLimitAsFromAShell)
{
    t3dtest::TempDir dir;
    const std::string target = dir.file("out.bin");
    // As the application runs: writes past the limit fail here rather than end this process.
    t3dtest::FileSizeLimit limit(64 * 1024);
    ASSERT_TRUE(platform::letWritesFailPastFileSizeLimit());
    for (const bool captured : { false, true }) {
        SCOPED_TRACE(captured ? "output captured" : "output not captured");
        platform::ChildProcess child;
        ASSERT_TRUE(child.start("/bin/sh", { "-c", "exec head -c 1000000 /dev/zero > \"$0\"", target }, captured))
            << child.error();
        if (captured)
            child.readAll();
        const platform::ChildProcess::ExitStatus status = child.wait();
        EXPECT_FALSE(status.exited) << "it ended with exit status " << status.code;
        EXPECT_EQ(status.signal, SIGXFSZ);
    }
}
