#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "printing/GCODEModel.h"

// The preview geometry of one G-code file, in chunks; the preview draws a growing fraction
// of it to animate the print. Filled, drawn and cleared on the main thread.
class GCODEModelsContainer {
public:
    GCODEModelsContainer() = default;
    GCODEModelsContainer(const GCODEModelsContainer&) = delete;
    GCODEModelsContainer& operator=(const GCODEModelsContainer&) = delete;

    // Draws the first percent per cent of all vertices; returns how many were drawn.
    unsigned draw(float percent);
    void calcColours();
    // Empties the container, releasing its arrays, and resets the shared speed range.
    void clear();
    // Empties the container and resets the shared speed range as clear() does, but keeps its
    // chunks' arrays for the next file: filling them again costs far less than fresh memory,
    // whose every page is faulted in on its first touch.
    void recycle();
    // An empty chunk to fill: one kept by recycle() while there is one, else a new one.
    GCODEModel takeChunk();
    // Whether takeChunk() would hand out a kept chunk.
    bool hasSpareChunk() const { return !spare.empty(); }
    // Clearing a preview that is not there does nothing.
    static void clear(const std::shared_ptr<GCODEModelsContainer>& container)
    {
        if (container)
            container->clear();
    }

    std::vector<GCODEModel> chunks;
    std::uint32_t totalVertexCount = 0;
    std::int32_t lineCount = 0;
    double totalTime = 0;
    // The slicing engine's estimate for the same G-code, when the preview shows a job: the
    // print panel and the printer cards show that figure, so the playback bar does too.
    double reportedTime = 0;
    double shownTime() const { return reportedTime > 0 ? reportedTime : totalTime; }
    bool loaded = false;
    // Counts the changes of what the container holds (emptied, read, coloured): a picture of it
    // taken at another count is out of date, though a file read again may leave every size as it was.
    std::uint64_t revision = 0;
    std::mutex lock;

private:
    // Emptied chunks of the file read before, their arrays kept.
    std::vector<GCODEModel> spare;
};
