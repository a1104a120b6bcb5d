/*
 * Copies a G-code file under the folder of the registered screen. The single shared copier, made
 * on the first getInstance call, keeps that screen, so setDesignScreen must come before a copy can
 * succeed.
 */
#include "core/GCODEFileCopier.h"

#include "core/IDataFolderProvider.h"
#include "core/filesystem.h"
#include "core/futils.h"

#include <SDL2/SDL_log.h>

std::shared_ptr<GCODEFileCopier> GCODEFileCopier::instance;

std::shared_ptr<GCODEFileCopier> GCODEFileCopier::getInstance()
{
    if (!instance)
        instance = std::make_shared<GCODEFileCopier>();
    return instance;
}

std::string GCODEFileCopier::moveGCODEFileToTemporaryFolder(std::string source)
{
    size_t separator = source.find_last_of("/\\");
    std::string name = separator == std::string::npos ? source : source.substr(separator + 1);
    if (!filesystem::is_safe_component(name)) {
        SDL_Log("Cannot copy G-code file \"%s\": no file name", source.c_str());
        return {};
    }
    if (!m_screen) {
        SDL_Log("Cannot copy G-code file %s: no data folder yet", source.c_str());
        return {};
    }
    // Only the bare name reaches the destination, so a/part.gcode and b/part.gcode map to the same
    // path.
    std::string destination = m_screen->getDataFolder() + "/temp gcode files/" + name;
    if (!futils::copy(source, destination))
        return {};
    return destination;
}
