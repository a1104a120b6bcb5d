/*
 * Resolves a resource name to its full path and reads that file through a byte buffer, so the
 * caller's text is replaced only on success.
 */
#include "printui/GuideGcode.h"

#include <SDL_log.h>

#include <vector>

#include "core/ResourceLocator.h"
#include "core/futils.h"
#include "sui/Engine.h"
#include "sui/Lang.h"

namespace guidegcode {

bool load(const char* resourceName, std::string& text)
{
    const std::string path = resources::getFullPath(resourceName);
    std::vector<char> data;
    if (futils::loadFile(path, data) && !data.empty()) {
        text.assign(data.begin(), data.end());
        return true;
    }
    SDL_Log("The guide's G-code %s cannot be read; nothing was sent", path.c_str());
    // Without a running engine the log line is the only report; without a language the box shows
    // the bare key.
    if (sui::Engine::running()) {
        const Lang* lang = sui::Engine::language();
        sui::engine().showMessageBox(32, lang ? lang->c_key("guideGcodeMissing") : "guideGcodeMissing", nullptr);
    }
    return false;
}

}  // namespace guidegcode
