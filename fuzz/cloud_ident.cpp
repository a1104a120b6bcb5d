// The cloud cache's "ident" file, read at every start: the device hash and one line per
// remembered account. Another program, a cut write or the user may have changed it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "cloud/Cloud.h"
#include "cloud/ICloudMan.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLogs();
    // No fuzz input ever reaches a desktop keyring.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/fuzz", 1);
    const fuzzsupport::ScratchFolder& scratch = fuzzsupport::scratch();
    std::filesystem::create_directories(scratch.file("cloud"));
    fuzzsupport::writeFile(scratch.file("cloud/ident"), data, size);
    {
        ICloudMan man;
        Cloud cloud(filesystem::path(scratch.path.c_str()), man);
        cloud.Load();
        cloud.GetDefaultLibrary();
        cloud.Save(false);
    }
    scratch.clear();
    return 0;
}
