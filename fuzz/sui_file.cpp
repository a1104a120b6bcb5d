// UI description files: the JSON document with its includes, constants and themes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "sui/SuiFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLogs();
    const std::string path = fuzzsupport::asFile(data, size);
    sui::SuiFile file(path.c_str());
    sui::SuiModuleCache modules;
    file.load(modules, nullptr);
    return 0;
}
