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
        // Whatever was read must write back: the measuring pass and the writing pass agree.
        int size = 0, measure = -1;
        doc.SaveToStream(nullptr, measure, size, 4);
        if (size > 0) {
            std::vector<char> out(static_cast<size_t>(size));
            int written = 0;
            doc.SaveToStream(out.data(), written, size, 4);
            if (written != size)
                __builtin_trap();
        }
    }
    std::vector<char> thumbnail;
    TrazioFile::ExtractThumbnail(bytes, thumbnail);
    return 0;
}
