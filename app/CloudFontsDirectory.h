#pragma once

class Cloud;

// The record of the fonts unpacked from the account's cloud font packs. Held by the main
// screen; built on the cloud root, so the main screen goes before the cloud root.
class CloudFontsDirectory {
public:
    explicit CloudFontsDirectory(Cloud& cloud_) : cloud(cloud_) {}
    Cloud& getCloud() const { return cloud; }

private:
    Cloud& cloud;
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
