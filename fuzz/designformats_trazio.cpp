// Damaged design files must fail cleanly: every read stays inside the buffer and every loop ends.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "designformats/trazio/PointAction.h"
#include "designformats/trazio/TrazioFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<char> bytes(data, data + size);
    TrazioFile doc;
    PointAction visitor;
    int position = 0;
    if (doc.OpenFromStream(bytes.data(), position, static_cast<int>(bytes.size()), visitor)) {
        std::vector<BezierPath> paths;
        PointAction collect;
        collect.action = kActionCollectAll;
        collect.output = &paths;
        doc.scene().draw_gl(collect);
    }
    std::vector<char> thumbnail;
    TrazioFile::ExtractThumbnail(bytes, thumbnail);
    return 0;
}
