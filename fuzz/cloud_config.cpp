// "cloud.conf" in the shared data folder: "name = value" lines naming the cloud services'
// addresses and secrets. Whatever it says, an address that is not https is never used.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cloud/CloudConfig.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLogs();
    CloudConfig config;
    config.read(std::string(reinterpret_cast<const char*>(data), size));
    const bool safe = config.unsafeSetting().empty();
    if (safe && !config.webApiUrl.empty() && !CloudConfig::isHttpsUrl(config.webApiUrl))
        std::abort();
    // The pages opened in the browser are https whatever was configured.
    for (const std::string& page : { config.storePage("/a"), config.webSitePage("/b"), config.printStorePage("/c") }) {
        if (page.compare(0, 8, "https://") != 0)
            std::abort();
    }
    return 0;
}
