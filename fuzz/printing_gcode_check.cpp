// The check of the slicing engine's output before a print: every extruding move inside the build
// volume, at least one layer that extrudes. The G-code is the engine's, read back from disk.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "printing/CuraSlicing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLogs();
    const std::string path = fuzzsupport::asFile(data, size);
    BuildVolume box;
    box.width = 220;
    box.depth = 220;
    box.height = 250;
    box.centreX = 110;
    box.centreY = 110;
    BuildVolume round = box;
    round.round = true;
    for (const BuildVolume& volume : { BuildVolume {}, box, round })
        checkSlicedGcode(path, volume);
    return 0;
}
