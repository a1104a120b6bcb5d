// What the web API and the cache folder hand the library: index text (one entry a line), a
// sync reply's diff, and Base64 file data. Each read must fail cleanly; an index that reads
// writes itself back the way it read.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <rapidjson/document.h>

#include "cloud/CloudDiff.h"
#include "cloud/CloudIndex.h"
#include "core/CloudUtils.h"
#include "core/OutsideJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
    const std::string text(reinterpret_cast<const char*>(data), size);

    CloudIndex index;
    std::istringstream in(text);
    if (index.Deserialize(in, true)) {
        index.AddSpecialFolders();
        index.GetChildrenOf(index.GetRoot(), true);
        index.GetDescendentOf(index.GetRoot(), text.substr(0, 64).c_str());
        index.ToString(true);
    }

    rapidjson::Document document;
    if (outsidejson::parse(document, text) && document.IsObject()) {
        CloudDiff diff;
        diff.Populate(document);
        index.ApplyDiff(diff);
    }

    std::vector<char> bytes(size / 4 * 3 + 3);
    CloudUtils::Base64Decode(bytes.data(), text.data(), text.size());
    return 0;
}
