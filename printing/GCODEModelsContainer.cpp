#include "printing/GCODEModelsContainer.h"

#include <algorithm>
#include <cfloat>

#include "graphics/SR3D.h"

unsigned GCODEModelsContainer::draw(float percent)
{
    // Nothing is drawn before loading ends, while the reader holds the lock, or at no progress.
    if (!loaded)
        return 0;
    std::unique_lock<std::mutex> guard(lock, std::try_to_lock);
    if (!guard.owns_lock() || !(percent > 0.0f))
        return 0;
    // The share of all vertices the progress stands for.
    float share = static_cast<float>(totalVertexCount) * std::min(percent, 100.0f) / 100.0f;
    unsigned limit = static_cast<unsigned>(share);
    // A limit inside a strand draws part of its strip.
    unsigned drawn = 0;
    for (const GCODEModel& chunk : chunks) {
        unsigned count = static_cast<unsigned>(chunk.vertices.size());
        if (limit - drawn < count) {
            chunk.render(limit - drawn);
            drawn = limit;
            break;
        }
        chunk.render(count);
        SR3D::Flush();
        drawn += count;
    }
    return drawn;
}

void GCODEModelsContainer::calcColours()
{
    ++revision;
    for (GCODEModel& chunk : chunks)
        chunk.calcColours();
}

void GCODEModelsContainer::clear()
{
    recycle();
    spare.clear();
    spare.shrink_to_fit();
}

void GCODEModelsContainer::recycle()
{
    ++revision;
    loaded = false;
    for (GCODEModel& chunk : chunks)
        spare.push_back(std::move(chunk));
    chunks.clear();
    GCODEModel::minSpeed = FLT_MAX;
    GCODEModel::maxSpeed = 0.0f;
    totalVertexCount = 0;
    lineCount = 0;
    totalTime = 0;
    reportedTime = 0;
}

GCODEModel GCODEModelsContainer::takeChunk()
{
    if (spare.empty())
        return GCODEModel();
    GCODEModel chunk = std::move(spare.back());
    spare.pop_back();
    chunk.clearKeepingMemory();
    return chunk;
}
