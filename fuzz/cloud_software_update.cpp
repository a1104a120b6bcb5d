// The update check's reply: the web API's JSON answer read into the fields of the update window.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cloud/Cloud.h"
#include "cloud/ICloudMan.h"
#include "cloud/SoftwareUpdate.h"
#include "fuzz/FuzzSupport.h"

namespace {
class NoCloudMan : public ICloudMan {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLogs();
    static NoCloudMan cloudMan;
    static Cloud cloud { filesystem::path(fuzzsupport::scratch().path), cloudMan };
    SoftwareUpdate update(cloud, "linux", "1.0.0", 'r');
    update.readAnswer(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
