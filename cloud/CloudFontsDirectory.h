#pragma once

#include <map>
#include <mutex>
#include <string>

class Cloud;
class CloudEntry;

// The record of the fonts unpacked from the account's cloud font packs. Held by the main
// screen; built on the cloud root, so the main screen goes before the cloud root. The cloud's
// workers record the faces of a pack as they unpack it, so the records carry their own lock.
class CloudFontsDirectory {
public:
    using Faces = std::map<std::string, std::string>;  // face name -> cache key, by face name

    explicit CloudFontsDirectory(Cloud& cloud_) : cloud(cloud_) {}
    Cloud& getCloud() const { return cloud; }

    // A font pack: an entry whose name ends with "font.zip", letter case ignored.
    static bool IsPremiumFont(const CloudEntry& entry);
    // The faces recorded for a pack (keys "fonts/<entry id>/<font file>"); empty when none.
    Faces GetFonts(const CloudEntry& entry) const;
    void RecordFonts(const std::string& entryId, Faces faces);

private:
    Cloud& cloud;
    mutable std::mutex recordsMutex;
    std::map<std::string, Faces> records;  // by entry id
};

// Installs the cloud fonts downloaded during a run when the main window closes.
class FontsInstallation {
public:
    FontsInstallation(Cloud& cloud_, CloudFontsDirectory& directory_) : cloud(cloud_), directory(directory_) {}
    // Nothing is downloaded without a library, so nothing is waiting to be installed.
    void finalizeInstallation() {}

private:
    Cloud& cloud;
    CloudFontsDirectory& directory;
};
