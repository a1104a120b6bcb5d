#include "cloud/CloudFontsDirectory.h"

#include <strings.h>

#include "cloud/CloudEntry.h"

bool CloudFontsDirectory::IsPremiumFont(const CloudEntry& entry)
{
    static const std::string kEnding = "font.zip";
    const std::string& name = entry.GetName();
    return name.size() >= kEnding.size()
        && strcasecmp(name.c_str() + name.size() - kEnding.size(), kEnding.c_str()) == 0;
}

CloudFontsDirectory::Faces CloudFontsDirectory::GetFonts(const CloudEntry& entry) const
{
    std::lock_guard lock(recordsMutex);
    auto it = records.find(entry.GetId());
    return it == records.end() ? Faces() : it->second;
}

void CloudFontsDirectory::RecordFonts(const std::string& entryId, Faces faces)
{
    std::lock_guard lock(recordsMutex);
    records[entryId] = std::move(faces);
}
