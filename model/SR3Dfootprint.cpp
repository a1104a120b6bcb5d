#include "model/SR3Dfootprint.h"

#include <algorithm>
#include <atomic>
#include <bit>

namespace {

// The grid of bits each thread keeps for its masks, all clear while no builder holds it.
struct ThreadGrid {
    std::vector<uint64_t> words;
    // Set and read by the grid's own thread; cleared by whichever thread finishes the mask, after
    // its last write to the words, which the owner sees before it takes the grid again.
    std::atomic<bool> held { false };
};

ThreadGrid& threadGrid()
{
    thread_local ThreadGrid grid;
    return grid;
}

}  // namespace

SR3Dfootprint::Builder::Builder(uint32_t width, uint32_t height, uint64_t gridCells) : m_width(width), m_height(height)
{
    if (width > 0 && height > 0 && uint64_t(width) * height <= gridCells) {
        m_rowWords = (size_t(width) + 63) / 64;
        const size_t words = m_rowWords * height;
        ThreadGrid& grid = threadGrid();
        if (!grid.held.load(std::memory_order_acquire)) {
            // The grid is clear while no mask holds it, so growing it only adds clear words.
            if (grid.words.size() < words)
                grid.words.resize(words, 0);
            grid.held.store(true, std::memory_order_relaxed);
            m_threadGridHeld = &grid.held;
            m_grid = grid.words.data();
        } else {
            m_ownGrid.assign(words, 0);
            m_grid = m_ownGrid.data();
        }
        return;
    }
    m_latest.resize(height);
}

SR3Dfootprint::Builder::~Builder()
{
    // A mask left unfinished (an error while it was drawn) clears what it covered.
    if (m_threadGridHeld)
        std::fill_n(m_grid, m_rowWords * m_height, uint64_t(0));
    releaseGrid();
}

void SR3Dfootprint::Builder::releaseGrid()
{
    // The grid is handed back to the thread it came from, whichever thread finishes the mask.
    if (m_threadGridHeld)
        m_threadGridHeld->store(false, std::memory_order_release);
    m_threadGridHeld = nullptr;
    m_grid = nullptr;
    m_ownGrid = {};
}

SR3Dfootprint SR3Dfootprint::Builder::finishGrid()
{
    SR3Dfootprint mask;
    mask.m_width = m_width;
    mask.m_height = m_height;
    // The runs are counted first (a run starts at each covered cell whose left neighbour in the
    // row is clear), so the mask's list is made at its size.
    size_t count = 0;
    for (size_t row = 0; row < m_height; ++row) {
        uint64_t carry = 0;
        for (const uint64_t* w = m_grid + row * m_rowWords, *end = w + m_rowWords; w != end; ++w) {
            if (*w == 0) {
                carry = 0;
                continue;
            }
            count += size_t(std::popcount(*w & ~((*w << 1) | carry)));
            carry = *w >> 63;
        }
    }
    mask.m_rowStart.reserve(size_t(m_height) + 1);
    mask.m_runs.reserve(count);
    // Each row's runs from left to right, clearing the grid on the way. Bits are read in the
    // sense that ends the run in hand: covered cells while none is open, clear ones while one is.
    for (size_t row = 0; row < m_height; ++row) {
        mask.m_rowStart.push_back(uint32_t(mask.m_runs.size()));
        uint64_t* const words = m_grid + row * m_rowWords;
        bool open = false;
        uint32_t begin = 0;
        for (size_t k = 0; k < m_rowWords; ++k) {
            const uint64_t word = words[k];
            if (word == 0 && !open)
                continue;
            words[k] = 0;
            const uint32_t base = uint32_t(k * 64);
            uint64_t x = open ? ~word : word;
            while (x != 0) {
                const int at = std::countr_zero(x);
                if (open)
                    mask.m_runs.push_back({ begin, base + uint32_t(at) });
                else
                    begin = base + uint32_t(at);
                open = !open;
                x = ~x & (~uint64_t(0) << at);
            }
        }
        if (open)
            mask.m_runs.push_back({ begin, m_width });
    }
    mask.m_rowStart.push_back(uint32_t(mask.m_runs.size()));
    releaseGrid();
    return mask;
}

SR3Dfootprint SR3Dfootprint::Builder::finish()
{
    if (m_grid)
        return finishGrid();
    SR3Dfootprint mask;
    mask.m_width = m_width;
    mask.m_height = m_height;
    // Every run by its row (counted, then placed), each row's in any order.
    std::vector<uint32_t> start(size_t(m_height) + 1, 0);
    for (const RowRun& r : m_earlier)
        ++start[r.row + 1];
    for (uint32_t row = 0; row < m_height; ++row)
        start[row + 1] += start[row] + (m_latest[row].begin < m_latest[row].end ? 1 : 0);
    std::vector<Run> runs(start.back());
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (const RowRun& r : m_earlier)
        runs[next[r.row]++] = r.run;
    mask.m_rowStart.reserve(size_t(m_height) + 1);
    mask.m_runs.reserve(runs.size());
    for (uint32_t row = 0; row < m_height; ++row) {
        if (m_latest[row].begin < m_latest[row].end)
            runs[next[row]++] = m_latest[row];
        mask.m_rowStart.push_back(uint32_t(mask.m_runs.size()));
        const auto first = runs.begin() + start[row], last = runs.begin() + start[row + 1];
        std::sort(first, last, [](const Run& a, const Run& b) { return a.begin < b.begin; });
        // Overlapping and touching runs become one.
        for (auto r = first; r != last; ++r) {
            if (mask.m_runs.size() > mask.m_rowStart.back() && r->begin <= mask.m_runs.back().end)
                mask.m_runs.back().end = std::max(mask.m_runs.back().end, r->end);
            else
                mask.m_runs.push_back(*r);
        }
    }
    mask.m_rowStart.push_back(uint32_t(mask.m_runs.size()));
    m_latest.clear();
    m_earlier.clear();
    return mask;
}

void SR3Dfootprint::clear()
{
    *this = SR3Dfootprint();
}

std::span<const SR3Dfootprint::Run> SR3Dfootprint::row(uint32_t r) const
{
    if (r >= m_height || m_rowStart.size() != size_t(m_height) + 1)
        return {};
    return { m_runs.data() + m_rowStart[r], m_runs.data() + m_rowStart[r + 1] };
}

uint32_t SR3Dfootprint::nextCovered(uint32_t r, uint32_t from) const
{
    for (const Run& run : row(r)) {
        if (run.end > from)
            return std::max(run.begin, from);
    }
    return m_width;
}

bool SR3Dfootprint::covered(uint32_t column, uint32_t r) const
{
    return column < m_width && nextCovered(r, column) == column;
}

uint64_t SR3Dfootprint::coveredCount() const
{
    uint64_t n = 0;
    for (const Run& run : m_runs)
        n += run.end - run.begin;
    return n;
}
