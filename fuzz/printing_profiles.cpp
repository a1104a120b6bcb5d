// Print profiles from the user's folder: the JSON documents, and the lines of old ".ini"
// profiles applied to a profile as their conversion does.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include <SDL.h>

#include "printing/AdvancedPrintProfile.h"
#include "printing/PSAPrinter.h"

namespace {

// The settings the old lines and the settings text reach, in the layout of a real profile.
const char* const kSmallProfile = R"({"name":"fuzz","settings":{
"machine_settings":{"children":{"machine_start_gcode":{"default_value":"G28"}}},
"resolution":{"children":{"layer_height":{"default_value":0.2},"layer_height_0":{"default_value":0.3}}},
"shell":{"children":{"wall_thickness":{"children":{"wall_line_count":{"default_value":2}}}}},
"material":{"children":{"material_print_temperature_layer_0":{"default_value":210}}},
"platform_adhesion":{"children":{"skirt_line_count":{"default_value":1}}}}})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
    std::string text(reinterpret_cast<const char*>(data), size);
    PSAPrinter printer("KV1", "Kovo", true, { 130, 130, 130 }, false, 1, "", "", true);
    if (!text.empty() && text[0] == '{') {
        AdvancedPrintProfile profile("fuzz", text);
        if (profile.parsed()) {
            profile.findSetting({ "material", "material_print_temperature_layer_0" });
            profile.toString(&printer);
        }
        return 0;
    }
    AdvancedPrintProfile profile("fuzz", kSmallProfile);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        applyOldProfileLine(profile, line);
    profile.toString(&printer);
    return 0;
}
