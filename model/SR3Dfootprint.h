#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

// A model's top-view coverage mask: which cells of a grid of columns (x) by rows (z) the model
// covers, row 0 holding the smallest z. The mask is kept as the runs of covered columns of each
// row, so it costs what its outline costs (rows times runs), never what its covered area costs:
// a plate a metre wide takes no more memory or time than a coin.
class SR3Dfootprint {
public:
    // Covered columns begin .. end - 1 of one row.
    struct Run {
        uint32_t begin = 0;
        uint32_t end = 0;
        bool operator==(const Run&) const = default;
    };

    // Collects covered runs, in any order and overlapping, then packs them into a mask. A mask of
    // up to kMaxGridCells cells is collected as a grid of bits, one per cell, that each thread
    // keeps from one mask to the next (a fresh group makes a mask for each of its parts, and
    // then one over them all): covering a run sets its bits, and packing reads the rows' runs
    // off the grid and clears it again. A larger mask keeps each row's latest run where the next
    // one can join it, and the runs it replaced go to one list for the whole mask: a mask of
    // thousands of rows is built without a list per row, and its cost follows its outline.
    class Builder {
    public:
        // Masks of up to this many cells are collected on the thread's grid of bits (1 MB).
        static constexpr uint64_t kMaxGridCells = uint64_t(1) << 23;

        // With `gridCells`, masks of up to that many cells use the grid (0: never).
        Builder(uint32_t width, uint32_t height, uint64_t gridCells = kMaxGridCells);
        ~Builder();
        Builder(const Builder&) = delete;
        Builder& operator=(const Builder&) = delete;
        uint32_t width() const { return m_width; }
        uint32_t height() const { return m_height; }
        // Covers columns begin .. end - 1 of the row; out-of-range parts are cut off. Inline: a
        // footprint covers millions of runs.
        [[gnu::always_inline]] void cover(int64_t row, int64_t begin, int64_t end)
        {
            if (row < 0 || row >= int64_t(m_height))
                return;
            begin = std::max<int64_t>(begin, 0);
            end = std::min<int64_t>(end, m_width);
            if (begin >= end)
                return;
            if (m_grid) {
                uint64_t* words = m_grid + size_t(row) * m_rowWords;
                const size_t first = size_t(begin) >> 6, last = size_t(end - 1) >> 6;
                const uint64_t from = ~uint64_t(0) << (uint64_t(begin) & 63);
                const uint64_t to = ~uint64_t(0) >> (63 - (uint64_t(end - 1) & 63));
                if (first == last) {
                    words[first] |= from & to;
                    return;
                }
                words[first] |= from;
                for (size_t k = first + 1; k < last; ++k)
                    words[k] = ~uint64_t(0);
                words[last] |= to;
                return;
            }
            Run& latest = m_latest[size_t(row)];
            // Runs of neighbouring triangles usually continue the row's latest one: join them at once.
            if (latest.begin < latest.end && latest.begin <= uint32_t(end) && uint32_t(begin) <= latest.end) {
                latest.begin = std::min(latest.begin, uint32_t(begin));
                latest.end = std::max(latest.end, uint32_t(end));
                return;
            }
            if (latest.begin < latest.end)
                m_earlier.push_back({ uint32_t(row), latest });
            latest = { uint32_t(begin), uint32_t(end) };
        }
        // The sorted, merged mask; the builder is left empty.
        SR3Dfootprint finish();

    private:
        struct RowRun {
            uint32_t row;
            Run run;
        };
        SR3Dfootprint finishGrid();
        void releaseGrid();

        uint32_t m_width = 0;
        uint32_t m_height = 0;
        // The grid of bits, m_rowWords words to a row, or null for a mask collected as runs; the
        // thread's grid when no other builder on the thread holds it, else m_ownGrid.
        uint64_t* m_grid = nullptr;
        size_t m_rowWords = 0;
        std::atomic<bool>* m_threadGridHeld = nullptr;  // the held mark of the thread's grid, while this one holds it
        std::vector<uint64_t> m_ownGrid;
        std::vector<Run> m_latest;       // each row's latest run; begin == end where the row has none
        std::vector<RowRun> m_earlier;  // the runs the latest ones replaced, in any order
    };

    // A mask without rows: no footprint.
    bool empty() const { return m_rowStart.empty(); }
    void clear();
    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    // Whether the cell is covered; cells outside the mask are not.
    bool covered(uint32_t column, uint32_t row) const;
    // The covered runs of a row, sorted and apart (none for a row outside the mask).
    std::span<const Run> row(uint32_t r) const;
    // The first covered column of the row from `from` on, or `width` when there is none.
    uint32_t nextCovered(uint32_t row, uint32_t from) const;
    // How many cells are covered.
    uint64_t coveredCount() const;
    size_t runCount() const { return m_runs.size(); }
    bool operator==(const SR3Dfootprint&) const = default;

private:
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    std::vector<uint32_t> m_rowStart;  // height + 1 offsets into m_runs
    std::vector<Run> m_runs;
};
