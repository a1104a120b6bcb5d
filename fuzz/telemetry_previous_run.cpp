// What a run of the usage-data programme left on disk, read at the next start: the state file
// and the unclosed events and jobs lists, any of which a cut write, another program or the user
// may have changed. The input is the state text, a NUL byte, then the text of both lists.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "telemetry/Logger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLogs();
    const fuzzsupport::ScratchFolder& scratch = fuzzsupport::scratch();
    const auto* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t stateSize = split ? static_cast<size_t>(split - data) : size;
    const uint8_t* lists = split ? split + 1 : data + size;
    const size_t listsSize = size - stateSize - (split ? 1 : 0);
    std::filesystem::create_directories(scratch.file("pipc"));
    fuzzsupport::writeFile(scratch.file("pipc/sstate.json"), data, stateSize);
    fuzzsupport::writeFile(scratch.file("pipc/sevents.json"), lists, listsSize);
    fuzzsupport::writeFile(scratch.file("pipc/sjobs.json"), lists, listsSize);

    // The user takes part; with no cloud root nothing is sent.
    static const uint32_t consent = Logger::kConsentGiven;
    Logger logger;
    logger.setUserIdPath(scratch.file("user.id"));
    logger.init(scratch.path, &consent, nullptr);
    scratch.clear();
    return 0;
}
