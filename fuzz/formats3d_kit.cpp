// Model kits (".y3z" zips from the cloud library): the icon taken out alone, then the whole kit
// unpacked and its folders listed as the library panel does. Nothing may be written outside the
// unpack folder, and no more than the limits allow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats3d/archive/LinkoraData.h"
#include "formats3d/archive/LinkoraFile.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Every byte below the folder, and how many entries.
uint64_t bytesBelow(const std::string& folder, uint64_t& entries)
{
    uint64_t bytes = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        ++entries;
        if (it->is_regular_file(error))
            bytes += it->file_size(error);
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLogs();
    const fuzzsupport::ScratchFolder& scratch = fuzzsupport::scratch();
    LinkoraFile::Limits limits;
    limits.maxBytes = 8u << 20;
    limits.minBytes = 1u << 20;
    limits.maxEntries = 200;

    {
        LinkoraFile icon;
        icon.limits = limits;
        std::vector<char> bytes(data, data + size);
        icon.readY3Z(bytes, scratch.file("icon.png"), true);
    }

    const std::string archive = scratch.file("kit.y3z");
    fuzzsupport::writeFile(archive, data, size);
    const std::string unpacked = scratch.file("kits/fuzz");
    {
        LinkoraData kit("fuzz", filesystem::path(archive), filesystem::path(unpacked));
        kit.reader.limits = limits;
        kit.state = LinkoraData::Packed;
        kit.unpack();
        uint64_t entries = 0;
        if (bytesBelow(unpacked, entries) > limits.maxBytes || entries > limits.maxEntries + 64)
            std::abort();
        kit.read();
    }
    // Only the scratch folder's own three names may exist: anything else escaped the unpack folder.
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path)) {
        const std::string name = entry.path().filename().string();
        if (name != "icon.png" && name != "kit.y3z" && name != "kits")
            std::abort();
    }
    scratch.clear();
    return 0;
}
