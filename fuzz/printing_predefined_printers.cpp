// The predefined printers: the JSON object of printer records in the resource folder, read when
// the printer manager starts and looked up by name when a printer is added.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <SDL.h>

#include "core/ResourceLocator.h"
#include "fuzz/FuzzSupport.h"
#include "printing/PrinterManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLogs();
    static const bool started = [] {
        // Nothing of the user's: the manager reads its store from an empty private folder,
        // and no agent answers on this port.
        setenv("XDG_CONFIG_HOME", "/nonexistent/t3d-fuzz", 1);
        setenv("T3D_AGENT_PORT", "9", 1);
        return SDL_Init(SDL_INIT_TIMER) == 0;
    }();
    (void)started;
    // The manager reads the file where the resource lookup finds it, as it starts.
    const std::string path = fuzzsupport::asFile(data, size);
    resources::setResourceLookup([path](const std::string& name) { return name == "PreDefinedPrinters" ? path : name; });
    {
        PrinterManager manager;
        manager.pollEnabled = false;
        for (const std::string& name : manager.predefinedPrinterNames)
            manager.getPredefinedPrinter(name);
    }
    resources::setResourceLookup({});
    return 0;
}
