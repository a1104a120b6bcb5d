#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/CIwFVec3.h"
#include "core/WorkersPool.h"
#include "platform/LargePagePool.h"
#include "printing/GCODEModel.h"
#include "printing/GCODEModelsContainer.h"
#include "printing/GCODEMoveWords.h"

// An allocator of the large page pool that leaves a new entry's bytes as they are where its value
// would be zero: a read buffer is filled by the read, and clearing a fresh megabyte first only
// faulted its pages in for nothing.
template <typename T>
struct UninitialisedAllocator : platform::LargePagePoolAllocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// Bytes read from a G-code file.
using GCODEReadBuffer = std::vector<char, UninitialisedAllocator<char>>;

// A printing move, kept until its strand is built.
struct GCODEStrandMove {
    CIwFVec3 from;
    CIwFVec3 to;
    float feedRate = 0.0f;
};

// Worker threads for reading a large G-code file. The reading thread keeps everything that
// depends on the lines before (position, mode, feed rate, chunk split, total time); the workers
// split blocks of the file into lines and read their words ahead of it, and build the strands
// of whole chunks behind it. Blocks come back, and chunks are put in place, in file order.
class GCODEReadingWorkers {
public:
    using StrandBuilder = void (*)(GCODEModel& chunk, const GCODEStrandMove& move);

    // A line read ahead: a plain move's words, or (text not empty) a line for the general reader.
    struct LineRecord {
        GCODEMoveWords words;
        std::string_view text;
    };
    // A block of the file: head ends the line the block before left open, tail opens the next;
    // the records are the lines between. Without a line end the whole block is head.
    struct Block {
        std::string_view head;
        // A block's records and the moves of a chunk run to hundreds of kilobytes, made afresh
        // for each reading: their room comes from the large page pool too.
        std::vector<LineRecord, platform::LargePagePoolAllocator<LineRecord>> records;
        std::int32_t lines = 0;
        std::string_view tail;
        bool hasLineEnd = false;
    };

    // Chunks are the container's kept ones first (see GCODEModelsContainer::recycle).
    GCODEReadingWorkers(StrandBuilder builder, GCODEModelsContainer& models);
    GCODEReadingWorkers(const GCODEReadingWorkers&) = delete;
    GCODEReadingWorkers& operator=(const GCODEReadingWorkers&) = delete;

    // Starts splitting the file, whose first block (full) is read already.
    void startReading(std::FILE* input, GCODEReadBuffer first);
    // The next block in file order, valid until the next call; null after the last.
    const Block* nextBlock();

    void addStrand(const GCODEStrandMove& move) { m_strandSlots[m_currentStrands].moves.push_back(move); }
    // Hands the chunk being collected to a worker and starts the next one.
    void startChunk();
    // Waits for every chunk and appends them, in order, to chunks.
    void finish(std::vector<GCODEModel>& chunks);
    void calcColours(std::vector<GCODEModel>& chunks);

private:
    struct StrandSlot {
        std::vector<GCODEStrandMove, platform::LargePagePoolAllocator<GCODEStrandMove>> moves;
        std::future<void> done;
    };
    struct BlockSlot {
        GCODEReadBuffer bytes;
        std::size_t size = 0;
        Block block;
        std::future<void> done;
    };

    static int workerCount();
    static void splitBlock(BlockSlot& slot);
    void submitStrands();
    void submitRead();
    void addPlace();

    StrandBuilder m_builder;
    GCODEModelsContainer& m_models;
    // Chunks in file order: a kept chunk of the container, or one made and filled by its worker
    // (reserving fresh arrays on the reading thread would wait on the workers' page faults).
    // A deque, so that adding a place never moves one a worker is filling.
    std::deque<std::optional<GCODEModel>> m_built;
    std::vector<StrandSlot> m_strandSlots;
    std::size_t m_currentStrands = 0;
    std::FILE* m_input = nullptr;
    std::size_t m_blockSize = 0;
    // Block number b is read into slot b modulo the slot count.
    std::vector<BlockSlot> m_blockSlots;
    std::size_t m_nextToRead = 0;
    std::size_t m_nextToHand = 0;
    bool m_handedOut = false;
    bool m_ended = false;
    // The number of the block whose turn it is to be read, and whether a read before it came to
    // the file's end (the blocks after it then read nothing, and take no room to read it in).
    std::size_t m_turn = 0;
    bool m_inputEnded = false;
    std::mutex m_turnLock;
    std::condition_variable m_turnWake;
    // Last, so that it is joined before the chunks and buffers its tasks use go.
    WorkersPool<void> m_pool;
};
