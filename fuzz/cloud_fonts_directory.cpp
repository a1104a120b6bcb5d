// The cloud fonts record "fontslist": one font key a line, a tab and its value. Read at start.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "cloud/Cloud.h"
#include "cloud/CloudFontsDirectory.h"
#include "cloud/ICloudMan.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLogs();
    const fuzzsupport::ScratchFolder& scratch = fuzzsupport::scratch();
    static ICloudMan man;
    static Cloud cloud(filesystem::path(scratch.path.c_str()), man);
    std::filesystem::create_directories(scratch.file("cloud"));
    fuzzsupport::writeFile(scratch.file("cloud/fontslist"), data, size);
    {
        CloudFontsDirectory fonts(cloud);
        fonts.Load();
    }
    std::filesystem::remove(scratch.file("cloud/fontslist"));
    return 0;
}
