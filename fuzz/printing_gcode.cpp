// Damaged G-code must load as some strands or none, never read outside the text or leave
// vertices that are not numbers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "printing/GCODEReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return 0;
    std::vector<char> bytes(data, data + size);
    auto models = std::make_shared<GCODEModelsContainer>();
    models->clear();
    GCODEReader reader(models);
    reader.input.reset(fmemopen(bytes.data(), bytes.size(), "rb"));
    if (!reader.input)
        return 0;
    reader.processGCODEData();
    for (const GCODEModel& chunk : models->chunks) {
        if (chunk.vertices.size() > GCODEModel::kMaxVertices || chunk.normals.size() != chunk.vertices.size()
            || chunk.colours.size() != chunk.vertices.size())
            std::abort();
        for (const CIwFVec3& v : chunk.vertices) {
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                std::abort();
        }
    }
    return 0;
}
