// The settings files: the per-user "settings.json" and the shared one, both read at start-up
// from files the user (or another program) may have changed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Y3DSettings.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLogs();
    const fuzzsupport::ScratchFolder& scratch = fuzzsupport::scratch();
    // The per-user file lives below the configuration folder, the shared one in the folder given.
    static const bool configured = [&] {
        setenv("XDG_CONFIG_HOME", scratch.path.c_str(), 1);
        return true;
    }();
    (void)configured;
    const std::string userFolder = scratch.file("Corvantis/Tarnivell 3D");
    std::filesystem::create_directories(userFolder);
    fuzzsupport::writeFile(userFolder + "/settings.json", data, size);
    fuzzsupport::writeFile(scratch.file("settings.json"), data, size);

    Y3DSettings settings { filesystem::path(scratch.path) };
    settings.applyLanguage = nullptr;
    settings.load();
    settings.loadShared();
    settings.userFileText();
    settings.sharedFileText();
    scratch.clear();
    return 0;
}
