#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

// Work too long for the main thread (making a solid from a drawing, reading a large file) runs
// here on a worker while the main loop goes on. The UI registers a presenter that shows the
// work's progress and its Cancel button and waits for the end in a nested main loop; the caller
// gets a synchronous answer and applies the result itself, on the main thread.
//
// The work must touch nothing the main thread uses: it builds into objects of its own, owned
// through shared pointers that the work's function holds, so that a cancelled run can finish in
// the background without harm. Its result is then dropped.
class LongWork {
public:
    struct State {
        std::string title;    // what the progress says is being done: translated, or a language key
        std::string subject;  // the file or thing worked on, may be empty
        // 0..1 when the work can tell how far it is, negative while it cannot.
        std::atomic<float> fraction { -1.0f };
        // Set by Cancel; work that can stop early reads it and returns.
        std::atomic<bool> cancelRequested { false };
        std::atomic<bool> finished { false };
        // The work ended with an exception: it left no result.
        std::atomic<bool> failed { false };
    };
    using Work = std::function<void(State&)>;
    // Shows the progress of the running work and waits until it has finished (true) or the user
    // cancelled it (false). Main thread only.
    using Presenter = std::function<bool(const std::shared_ptr<State>&)>;

    // Runs the work on the worker pool and waits for it through the presenter. Without a
    // presenter (tools, tests) the work runs on the calling thread and the answer is true. True
    // when the work ran to its end, false when it was cancelled (it may still be running then).
    static bool run(const std::string& title, const std::string& subject, Work work);

    // How writing a file through writeFile ended.
    enum class Written { Whole, Failed, Cancelled };
    // Writes `bytes` as the file at `path` on a worker while the progress is shown (a large save
    // to a slow disk takes seconds): into a new file beside it, renamed over it only when every
    // byte reached the disk. Failed and Cancelled leave an earlier file at `path` as it was.
    static Written writeFile(const std::string& title, const std::string& path, std::string bytes);
    // The same for bytes that take long to make (a big scene put into a file's form): `produce`
    // runs on the worker first and fills the bytes; false from it (or an exception) fails the
    // write before any file is touched. It must use only data of its own, as any work here.
    // The progress names the file by `subject`, or by its name in `path` when that is empty (a
    // scratch file's name means nothing to the user).
    using Producer = std::function<bool(std::string& bytes)>;
    static Written writeFile(const std::string& title, const std::string& path, Producer produce,
                             const std::string& subject = std::string());
    static void setPresenter(Presenter presenter);
    // Called on the worker as each run ends, once its state says so: a presenter whose loop
    // rests until something wakes it would otherwise see the end only at its next turn. Any
    // thread may call it.
    static void setEndWake(std::function<void()> wake);
    // Work started here that has not ended yet, cancelled runs included.
    static int running();
    // Waits until no work started here runs; false when the time-out came first.
    static bool waitIdle(int timeoutMs);
};
