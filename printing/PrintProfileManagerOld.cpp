#include "printing/PrintProfileManager.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <SDL_log.h>

#include "core/filesystem.h"
#include "core/futils.h"

namespace {

// Where each key of the old key = value format went in the current settings tree; lengths
// were micrometres then and are millimetres now.
struct OldSetting {
    const char* key;
    std::array<const char*, 4> path;  // unused trailing entries are null
    bool micrometres;

    std::span<const char* const> settingPath() const
    {
        std::size_t used = 0;
        while (used < path.size() && path[used])
            ++used;
        return { path.data(), used };
    }
};

const OldSetting kOldSettings[] = {
    { "layerThickness", { "resolution", "layer_height" }, true },
    { "initialLayerThickness", { "resolution", "layer_height_0" }, true },
    { "insetCount", { "shell", "wall_thickness", "wall_line_count" }, false },
    { "upSkinCount", { "shell", "top_bottom_thickness", "top_thickness", "top_layers" }, false },
    { "downSkinCount", { "shell", "top_bottom_thickness", "bottom_thickness", "bottom_layers" }, false },
    { "infillOverlap", { "infill", "infill_overlap", "infill_overlap_mm" }, true },
    { "sparseInfillLineDistance", { "infill", "infill_sparse_density", "infill_line_distance" }, true },
    { "skirtLineCount", { "platform_adhesion", "skirt_line_count" }, false },
    { "startCodeLayerTemp", { "material", "material_print_temperature_layer_0" }, false },
    { "extrusionWidth", { "resolution", "line_width", "wall_line_width", "wall_line_width_0" }, true },
    { "initialLayerSpeed", { "speed", "speed_layer_0", "speed_print_layer_0" }, false },
    { "moveSpeed", { "speed", "speed_travel" }, false },
    { "infillSpeed", { "speed", "speed_print", "speed_infill" }, false },
    { "inset0Speed", { "speed", "speed_print", "speed_wall", "speed_wall_x" }, false },
    { "skirtDistance", { "platform_adhesion", "skirt_gap" }, true },
};

// Key and value of one old line: the key is what stands before "=" less the space before
// it; false for lines that set nothing.
bool splitOldLine(const std::string& line, std::string& key, std::string& value)
{
    std::size_t equals = line.find('=');
    if (equals == std::string::npos)
        return false;
    key = equals > 0 ? line.substr(0, equals - 1) : std::string();
    std::size_t first = line.find_first_not_of(' ', equals + 1);
    std::size_t last = line.find_last_not_of(' ');
    value = first == std::string::npos || last < first ? std::string() : line.substr(first, last - first + 1);
    if (key.empty() || value == key)
        return false;
    if (key == ";CV-startCodeLayerTemp")
        key = "startCodeLayerTemp";
    else if (key == ";CV-name")
        key = "name";  // the profile keeps its file's name
    return true;
}

}  // namespace

void applyOldProfileLine(AdvancedPrintProfile& profile, const std::string& line)
{
    std::string key;
    std::string value;
    if (!splitOldLine(line, key, value))
        return;
    for (const OldSetting& setting : kOldSettings) {
        if (key != setting.key)
            continue;
        double number = std::atof(value.c_str());
        // "nan" and "inf" read as numbers but JSON cannot hold them: the profile file would
        // end where the writer stopped.
        if (!std::isfinite(number)) {
            SDL_Log("Old profile %s: %s is not a finite number and is ignored", profile.name.c_str(), key.c_str());
            return;
        }
        if (setting.micrometres)
            number /= 1000.0;
        float single = static_cast<float>(number);
        if (!std::isfinite(single))
            return;
        if (rapidjson::Value* target = profile.findSetting(setting.settingPath()))
            target->SetDouble(static_cast<double>(single));
        return;
    }
}

void PrintProfileManager::loadOldProfiles()
{
    // The user's folder, made when missing, and the old profiles in it.
    futils::makeDirectory(m_userFolder);
    std::vector<std::string> names;
    futils::getDirectoryList(m_userFolder, names, ".ini", true);
    // Each one is converted.
    for (const std::string& name : names)
        convertOldProfile(name);
}

void PrintProfileManager::convertOldProfile(const std::string& name)
{
    // Converted once: afterwards its JSON file is loaded first and takes the name.
    if (m_profiles.count(name))
        return;
    AdvancedPrintProfile* standard = getAdvancedProfile(kStandardProfile);
    if (!standard) {
        SDL_Log("Old profile %s is not converted: there is no %s to copy", name.c_str(), kStandardProfile);
        return;
    }
    if (!filesystem::is_safe_component(name))
        return;
    // A copy of the standard profile under the old name.
    auto profile = std::make_unique<AdvancedPrintProfile>(name, standard->toString());
    profile->isUser = true;
    AdvancedPrintProfile& converted = *profile;
    m_profiles[name] = std::move(profile);
    // Each line of the old file sets its value. A last line without a line feed counts too; a
    // carriage return stays on the value, where the number reading stops.
    std::ifstream in(m_userFolder + name + ".ini", std::ios::binary);
    for (std::string line; in && std::getline(in, line);)
        applyOldProfileLine(converted, line);
    // The profiles are saved with the new one.
    saveProfiles();
}

bool PrintProfileManager::addProfileFromText(const std::string& name, const std::string& text)
{
    if (AdvancedPrintProfile(name, text).parsed())
        return addProfileAdvanced(name, text, true);
    AdvancedPrintProfile* standard = getAdvancedProfile(kStandardProfile);
    if (!standard || !filesystem::is_safe_component(name))
        return false;
    AdvancedPrintProfile converted(name, standard->toString());
    const std::string before = converted.toString();
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        applyOldProfileLine(converted, line);
    // Text that sets nothing is not a profile.
    std::string after = converted.toString();
    if (after == before)
        return false;
    return addProfileAdvanced(name, after, true);
}
