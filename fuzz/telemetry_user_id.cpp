// The anonymous usage id file, read at the first record of a run: 8 bytes, or anything a cut
// write or another program left. A short or empty file is replaced by a fresh id.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "telemetry/Logger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLogs();
    const fuzzsupport::ScratchFolder& scratch = fuzzsupport::scratch();
    const std::string path = scratch.file("ids/user.id");
    std::filesystem::create_directories(scratch.file("ids"));
    fuzzsupport::writeFile(path, data, size);
    Logger::loadUserId(path);
    scratch.clear();
    return 0;
}
