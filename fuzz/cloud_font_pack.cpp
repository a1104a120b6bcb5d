// Cloud font packs (zip archives from the account's library): unpacked into the cloud cache with
// every font file's face read by FreeType, then found again through the record. Nothing may be
// written outside the pack's own folder, and no more than the limits allow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "cloud/Cloud.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudFontsDirectory.h"
#include "cloud/ICloudMan.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Every byte below the folder, and how many entries.
uint64_t bytesBelow(const std::string& folder, uint64_t& entries)
{
    uint64_t bytes = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        ++entries;
        if (it->is_regular_file(error))
            bytes += it->file_size(error);
    }
    return bytes;
}

struct Setup {
    Setup() : cloud(filesystem::path(fuzzsupport::scratch().path), man), directory(cloud)
    {
        if (FT_Init_FreeType(&library) != 0)
            std::abort();
        directory.limits.maxBytes = 8u << 20;
        directory.limits.minBytes = 1u << 20;
        directory.limits.maxEntries = 200;
    }
    ICloudMan man;
    Cloud cloud;
    CloudFontsDirectory directory;
    FT_Library library = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLogs();
    static Setup* setup = new Setup();
    const std::string cloudFolder = setup->cloud.GetCloudFolder().str('/');
    const std::string cache = cloudFolder + "/cache";
    std::filesystem::create_directories(cache + "/fonts");
    fuzzsupport::writeFile(cache + "/7", data, size);

    auto entry = std::make_shared<CloudFileEntry>();
    entry->id = "7";
    entry->name = "Fuzz.font.zip";
    CloudFontsDirectory::Faces fonts;
    std::atomic<bool> abort { false };
    if (setup->directory.Unpack(*entry, setup->library, fonts, abort)) {
        uint64_t entries = 0;
        if (bytesBelow(cache + "/fonts/7", entries) > setup->directory.limits.maxBytes
            || entries > setup->directory.limits.maxEntries * 2)
            std::abort();
        for (const auto& [face, path] : fonts)
            if (face.empty() || path.rfind(setup->directory.GetFontPrefix() + "7/", 0) != 0)
                std::abort();
        CloudFontsDirectory::Faces found;
        setup->directory.GetFontsOrPurge(*entry, found);
    }
    // Below the cache only the pack itself, the fonts folder and the pack's folder may exist;
    // beside the cache only what the cloud root made.
    for (const auto& e : std::filesystem::directory_iterator(cache)) {
        const std::string name = e.path().filename().string();
        if (name != "7" && name != "fonts" && name != "kits")
            std::abort();
    }
    for (const auto& e : std::filesystem::directory_iterator(cache + "/fonts"))
        if (e.path().filename().string() != "7")
            std::abort();
    for (const auto& e : std::filesystem::directory_iterator(cloudFolder)) {
        const std::string name = e.path().filename().string();
        if (name != "cache" && name != "thumbs" && name != "fontslist" && name != "ident"
            && name != "password-key")
            std::abort();
    }
    std::error_code ignored;
    std::filesystem::remove_all(cache + "/fonts/7", ignored);
    return 0;
}
