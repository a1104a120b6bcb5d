// "user-dirs.dirs": the desktop's list of the user's folders, read for the documents folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/Folders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzzsupport::ScratchFolder& scratch = fuzzsupport::scratch();
    static const bool configured = [&] {
        setenv("XDG_CONFIG_HOME", scratch.path.c_str(), 1);
        setenv("HOME", "/home/fuzz", 1);
        return true;
    }();
    (void)configured;
    fuzzsupport::writeFile(scratch.file("user-dirs.dirs"), data, size);
    const std::string documents = platform::documentsFolder();
    // Always an absolute folder: the file's value, the environment's or one below the home.
    if (documents.empty() || documents.front() != '/')
        std::abort();
    scratch.clear();
    return 0;
}
