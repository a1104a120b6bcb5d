// The printer store and the predefined printers (one JSON object of printer records each),
// and the agent's status replies, merged into the printer registry of one printer manager.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <SDL.h>

#include "printing/PrinterManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static PrinterManager* manager = [] {
        SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
        // Nothing of the user's: the manager reads its store from an empty private folder,
        // and no agent answers on this port.
        setenv("XDG_CONFIG_HOME", "/nonexistent/t3d-fuzz", 1);
        setenv("T3D_AGENT_PORT", "9", 1);
        SDL_Init(SDL_INIT_TIMER);
        auto* made = new PrinterManager();
        made->pollEnabled = false;
        return made;
    }();
    std::string text(reinterpret_cast<const char*>(data), size);
    manager->printerStoreFromString(text);
    manager->printerStoreToString();
    PSALink::PSALinkesponce reply;
    reply.command = "kovoprops";
    reply.response = text;
    manager->mergeStatusReply(reply);
    for (const std::string& key : manager->getPrinterList())
        if (key != PrinterManager::kPlaceholderKey)
            manager->removePrinter(key);
    return 0;
}
