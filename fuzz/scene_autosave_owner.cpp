// Another running instance's autosave lock file: the names of the autosaves it claims, one a
// line, read while it holds the file locked. Any bytes it holds name at most files to keep.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "scene/AutosaveOwner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLogs();
    const fuzzsupport::ScratchFolder& scratch = fuzzsupport::scratch();
    const std::string folder = scratch.file("autosave");
    std::filesystem::create_directories(folder);
    {
        // A live owner (its lock held) whose lock file holds the input.
        AutosaveOwner owner(folder);
        if (owner.isHeld()) {
            fuzzsupport::writeFile(owner.lockPath(), data, size);
            fuzzsupport::writeFile(folder + "/autosave-1.y3d", data, 0);
            AutosaveOwner::liveNames(folder);
            AutosaveOwner::recoverable(folder);
        }
    }
    std::filesystem::remove_all(folder);
    return 0;
}
