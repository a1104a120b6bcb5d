#pragma once

#include <cstdint>
#include <string>

namespace sui {

// Tells a watching test harness whether the loop rests, and after how many frames, through a small
// file: "rest <frames>" once the last frame is on the screen and nothing asks for another, "busy"
// from the moment a frame is being drawn or a window comes or goes (the pass that draws a new
// window's first frame may take long, and the screen does not change until it ends). A harness that reads the same "rest" line before and
// after looking at the screen knows the application drew nothing meanwhile, however slowly a
// loaded machine draws. The file is `<folder>/rest-<process id>` for the folder the environment's
// T3D_REST_REPORT names; without it nothing is written.
class RestReport {
public:
    RestReport();
    ~RestReport();
    RestReport(const RestReport&) = delete;
    RestReport& operator=(const RestReport&) = delete;

    // The loop found nothing to draw after `frames` frames.
    void resting(uint64_t frames);
    // The loop begins a frame.
    void drawing();
    // A window was added or removed: the picture changes with a frame still to come.
    void windowsChanged() { drawing(); }

private:
    void write(bool rest, uint64_t frames);

    int fd { -1 };
    bool rest { false };
    uint64_t frames { ~uint64_t(0) };
};

}  // namespace sui
