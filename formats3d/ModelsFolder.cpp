/*
 * Checks a mesh's file name before creating the models folder, so a refused name gives an empty
 * path and touches nothing on disk.
 */
#include "formats3d/ModelsFolder.h"

#include "core/filesystem.h"
#include "core/futils.h"

namespace {
constexpr const char* kModelsFolder = "models";
}

std::string modelsFolderPath(const std::string& meshName, const char* extension)
{
    const std::string file = meshName + extension;
    if (meshName.empty() || !filesystem::is_safe_component(file))
        return {};
    futils::makeDirectory(kModelsFolder);
    return std::string(kModelsFolder) + "/" + file;
}
