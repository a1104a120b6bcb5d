// A file written on the long-work worker: the bytes arrive whole, a failure and a cancel leave the
// earlier file as it was, and no temporary file stays beside it.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "core/LongWork.h"
#include "tests/support/TempDir.h"

namespace {

enum class Answer { None, Wait, Cancel };

// Stands in for the progress dialog: waits for the work, or cancels it as the user would.
class Presenter {
public:
    explicit Presenter(Answer answer_) : answer(answer_)
    {
        if (answer == Answer::None)
            return;
        LongWork::setPresenter([this](const std::shared_ptr<LongWork::State>& state) {
            ++calls;
            title = state->title;
            subject = state->subject;
            if (answer == Answer::Cancel) {
                state->cancelRequested = true;
                return false;
            }
            while (!state->finished)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return true;
        });
    }
    ~Presenter() { LongWork::setPresenter({}); }
    Answer answer;
    int calls { 0 };
    std::string title;
    std::string subject;
};

// Every run waits for Cancel (or this long) before its work starts, so that a cancel always comes
// before the first byte; the variable is the one end-to-end tests use to make work visible.
class HeldWork {
public:
    HeldWork() { setenv("T3D_SLOW_WORK_MS", "600000", 1); }
    ~HeldWork() { unsetenv("T3D_SLOW_WORK_MS"); }
};

size_t filesIn(const std::string& folder)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

}  // namespace

TEST(core_longwork_write, theBytesArriveWholeOrTheEarlierFileStays)
{
    // More than one block of the writer, with every byte value.
    std::string bytes(9u << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 251);
    const struct Case {
        const char* name;
        Answer answer;
        bool folderMissing;
        LongWork::Written expected;
    } cases[] = {
        { "no presenter: in place", Answer::None, false, LongWork::Written::Whole },
        { "on the worker", Answer::Wait, false, LongWork::Written::Whole },
        { "cancelled", Answer::Cancel, false, LongWork::Written::Cancelled },
        { "folder missing", Answer::Wait, true, LongWork::Written::Failed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t3dtest::TempDir dir;
        const std::string target = c.folderMissing ? dir.file("gone/scene.y3d") : dir.write("scene.y3d", "earlier");
        std::unique_ptr<HeldWork> held = c.answer == Answer::Cancel ? std::make_unique<HeldWork>() : nullptr;
        Presenter presenter(c.answer);
        EXPECT_EQ(LongWork::writeFile("workWritingFile", target, bytes), c.expected);
        ASSERT_TRUE(LongWork::waitIdle(60000));
        held.reset();
        EXPECT_EQ(presenter.calls, c.answer == Answer::None ? 0 : 1);
        if (c.answer != Answer::None) {
            EXPECT_EQ(presenter.title, "workWritingFile");
            EXPECT_EQ(presenter.subject, "scene.y3d");
        }
        if (c.folderMissing) {
            EXPECT_FALSE(std::filesystem::exists(target));
            continue;
        }
        const std::string now = t3dtest::TempDir::read(target);
        if (c.expected == LongWork::Written::Whole)
            EXPECT_TRUE(now == bytes) << "the file holds every byte, in order";
        else
            EXPECT_EQ(now, "earlier");
        EXPECT_EQ(filesIn(dir.path()), 1u) << "no temporary file stays beside the target";
    }
}

// Bytes that take long to make are made on the worker too, after the progress is up; a maker that
// fails or throws fails the write, and a cancel before the work starts spares the making.
TEST(core_longwork_write, bytesMadeOnTheWorkerOrNotAtAll)
{
    const std::thread::id caller = std::this_thread::get_id();
    const struct Case {
        const char* name;
        Answer answer;
        int outcome;  // 0 the bytes, 1 false, 2 an exception
        LongWork::Written expected;
        bool made;
    } cases[] = {
        { "made and written", Answer::Wait, 0, LongWork::Written::Whole, true },
        { "the maker fails", Answer::Wait, 1, LongWork::Written::Failed, true },
        { "the maker throws", Answer::Wait, 2, LongWork::Written::Failed, true },
        { "cancelled before the start", Answer::Cancel, 0, LongWork::Written::Cancelled, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t3dtest::TempDir dir;
        const std::string target = dir.write("scene.y3d", "earlier");
        std::unique_ptr<HeldWork> held = c.answer == Answer::Cancel ? std::make_unique<HeldWork>() : nullptr;
        Presenter presenter(c.answer);
        auto madeOn = std::make_shared<std::thread::id>();
        auto made = std::make_shared<std::atomic<bool>>(false);
        const int outcome = c.outcome;
        const LongWork::Written written =
            LongWork::writeFile("workWritingFile", target, [madeOn, made, outcome](std::string& bytes) {
                *madeOn = std::this_thread::get_id();
                *made = true;
                if (outcome == 2)
                    throw std::runtime_error("no bytes");
                bytes = "made on the worker";
                return outcome == 0;
            });
        EXPECT_EQ(written, c.expected);
        held.reset();
        ASSERT_TRUE(LongWork::waitIdle(60000));
        EXPECT_EQ(made->load(), c.made);
        if (c.made) {
            EXPECT_NE(*madeOn, caller) << "never on the thread that runs the window";
        }
        EXPECT_EQ(t3dtest::TempDir::read(target), c.expected == LongWork::Written::Whole ? "made on the worker" : "earlier");
        EXPECT_EQ(filesIn(dir.path()), 1u);
    }
}
