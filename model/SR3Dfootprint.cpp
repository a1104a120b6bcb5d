#include "model/SR3Dfootprint.h"

#include <algorithm>

SR3Dfootprint::Builder::Builder(uint32_t width, uint32_t height) : m_width(width), m_height(height), m_rows(height) { }

SR3Dfootprint SR3Dfootprint::Builder::finish()
{
    SR3Dfootprint mask;
    mask.m_width = m_width;
    mask.m_height = m_height;
    mask.m_rowStart.reserve(size_t(m_height) + 1);
    for (std::vector<Run>& runs : m_rows) {
        mask.m_rowStart.push_back(uint32_t(mask.m_runs.size()));
        std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.begin < b.begin; });
        // Overlapping and touching runs become one.
        for (const Run& r : runs) {
            if (mask.m_runs.size() > mask.m_rowStart.back() && r.begin <= mask.m_runs.back().end)
                mask.m_runs.back().end = std::max(mask.m_runs.back().end, r.end);
            else
                mask.m_runs.push_back(r);
        }
    }
    mask.m_rowStart.push_back(uint32_t(mask.m_runs.size()));
    m_rows.clear();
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
