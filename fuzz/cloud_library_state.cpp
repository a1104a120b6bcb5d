// An account's "state" file beside its two indexes, read when the account is loaded: the
// password line of an earlier version, the indexes' hashes, the sync flags and numbers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cloud/Cloud.h"
#include "cloud/CloudIndex.h"
#include "cloud/CloudLibrary.h"
#include "cloud/ICloudMan.h"
#include "core/CloudUtils.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLogs();
    // No fuzz input ever reaches a desktop keyring.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/fuzz", 1);
    const fuzzsupport::ScratchFolder& scratch = fuzzsupport::scratch();
    static ICloudMan man;
    static Cloud cloud(filesystem::path(scratch.path.c_str()), man);
    // The indexes a new library starts with. Each input is read as it is, and again with the
    // indexes' true hashes put in as its second and third lines, so that it reaches past the
    // hash check.
    CloudIndex index;
    index.AddSpecialFolders();
    const std::string indexText = index.ToString(false);
    const std::string atSyncText = CloudIndex().ToString();
    const std::string folder = scratch.file("cloud/fuzz@example.org");
    std::filesystem::create_directories(folder);
    fuzzsupport::writeFile(folder + "/index", reinterpret_cast<const uint8_t*>(indexText.data()), indexText.size());
    fuzzsupport::writeFile(folder + "/index_at_sync", reinterpret_cast<const uint8_t*>(atSyncText.data()),
                           atSyncText.size());
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t firstEnd = input.find('\n');
    const std::string spliced = firstEnd == std::string::npos
        ? input
        : input.substr(0, firstEnd + 1) + CloudUtils::GetHexSha1(indexText) + "\n" + CloudUtils::GetHexSha1(atSyncText)
            + "\n" + input.substr(firstEnd + 1);
    for (const std::string* state : { &input, &spliced }) {
        fuzzsupport::writeFile(folder + "/state", reinterpret_cast<const uint8_t*>(state->data()), state->size());
        CloudLibrary library(cloud, "fuzz@example.org", true);
        library.Load();
    }
    std::filesystem::remove_all(folder);
    return 0;
}
