#pragma once

#include <string>

// The files of one print job in its folder, named after the job's id. The application writes
// the STL and the settings, the slicing engine writes the G-code, and the printer agent finds
// the G-code from the folder and the id alone: both ends of the agent link use these names.
namespace jobfiles {

// <folder>/<id>.stl: the bed's triangles as the engine reads them.
inline std::string stlPath(const std::string& folder, const std::string& id)
{
    return folder + "/" + id + ".stl";
}

// The G-code and the settings files sit beside the STL, its name with ".gcode" or ".json"
// added: <folder>/<id>.stl.gcode and <folder>/<id>.stl.json.
inline std::string gcodeBeside(const std::string& stl) { return stl + ".gcode"; }
inline std::string settingsBeside(const std::string& stl) { return stl + ".json"; }

inline std::string gcodePath(const std::string& folder, const std::string& id)
{
    return gcodeBeside(stlPath(folder, id));
}
inline std::string settingsPath(const std::string& folder, const std::string& id)
{
    return settingsBeside(stlPath(folder, id));
}

}  // namespace jobfiles
