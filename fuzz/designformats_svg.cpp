// libFuzzer target over the SVG reader: any bytes must give paths or a clean failure, never a
// crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "designformats/svg/SVGHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SVGHelper reader(SVGHelper::Text { std::string(reinterpret_cast<const char*>(data), size) });
    std::vector<BezierPath> paths;
    reader.parse(paths);
    return 0;
}
