// Damaged GST files must give no shapes or some shapes, never a read outside the data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "designformats/gst/GSTfile.h"
#include "designformats/trazio/Shape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::vector<char> bytes(data, data + size);
    ShapeA shapes;
    GSTfile gst;
    int position = 0;
    gst.Construct(bytes.data(), position, static_cast<int>(bytes.size()), shapes);
    return 0;
}
