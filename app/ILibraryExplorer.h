#pragma once

#include <memory>
#include <string>

class CloudEntry;

// What the main screen asks of the library side panel (a class of the cloud browser, which the
// shell cannot name): the folder its library page shows, whether a file may be written there,
// and the refreshes after the main screen stored a file in the library. Main thread only.
class ILibraryExplorer {
public:
    virtual ~ILibraryExplorer() = default;
    // The folder the library page shows; null while no library is shown.
    virtual std::shared_ptr<CloudEntry> libraryFolder() const = 0;
    // Whether the library page is the page shown (a user is signed in, or browses offline).
    virtual bool libraryPageShown() const = 0;
    // Asks the library page whether `name` may be written into the folder it shows: false when
    // the folder takes no designs or the user declines to replace a file of that name (said in a
    // message).
    virtual bool checkBeforeWriting(const std::string& name, const char* titleKey) = 0;
    virtual void refreshLibraryFolder() = 0;
    virtual void updateUploadAndSyncProgress() = 0;
};
