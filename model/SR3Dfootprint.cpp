#include "model/SR3Dfootprint.h"

#include <algorithm>

SR3Dfootprint::Builder::Builder(uint32_t width, uint32_t height) : m_width(width), m_height(height), m_latest(height) { }

SR3Dfootprint SR3Dfootprint::Builder::finish()
{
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
