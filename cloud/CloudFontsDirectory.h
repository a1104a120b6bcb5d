#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "cloud/CloudEntry.h"
#include "core/filesystem.h"

class Cloud;
struct archive;
struct FT_LibraryRec_;
typedef struct FT_LibraryRec_* FT_Library;

// The fonts unpacked from the account's cloud font packs (zip archives named "...font.zip"),
// with a record of them in the file "fontslist" of the cloud folder, so that later runs find a
// pack's faces without unpacking it again.
//
// Records, by key in byte order: "<entry id>/<file in the pack>" -> the file's face name, and
// "<entry id>/." -> "" once that pack has been unpacked. The font paths handed out are relative
// to the cloud cache folder: "fonts/<entry id>/<file in the pack>" (Cloud::GetFontPath makes
// them whole).
//
// Held by the main screen, built on the cloud root, so the main screen goes before the cloud
// root. Packs are unpacked on the cloud's task workers, everything else runs on the main
// thread; the records carry their own lock.
class CloudFontsDirectory {
public:
    using Faces = std::map<std::string, std::string>;  // face name -> font path, by face name

    // What one unpack may write: pack files come from the library, so a small archive must not
    // fill the disk.
    struct Limits {
        uint64_t maxBytes = uint64_t(1) << 30;
        uint64_t ratio = 100;  // times the pack's own size, but never less than minBytes
        uint64_t minBytes = uint64_t(64) << 20;
        uint64_t maxEntries = 20000;
    };

    // Reads the record file at once.
    explicit CloudFontsDirectory(Cloud& cloud_);
    // Writes the record file when an unpack changed it.
    ~CloudFontsDirectory();
    CloudFontsDirectory(const CloudFontsDirectory&) = delete;
    CloudFontsDirectory& operator=(const CloudFontsDirectory&) = delete;

    Cloud& getCloud() const { return cloud; }

    // Replaces the records by the record file's; false when it cannot be read (no records).
    bool Load();
    // Rewrites the record file whole when an unpack changed the records since the last save;
    // false when nothing changed or the file cannot be written.
    bool Save();

    // A font pack: an entry whose name ends with "font.zip", letter case ignored.
    static bool IsPremiumFont(const CloudEntry& entry);
    // The pack has been unpacked (its marker is recorded).
    bool ContainsPremiumFont(const CloudEntry& entry) const;

    // Unpacks the pack's downloaded file into the cloud fonts folder and records the face of
    // every ".ttf" and ".otf" file in it; `fonts` gets face name -> font path. A pack whose
    // members would leave its folder, are no regular files or outgrow the limits is refused
    // whole. Nothing is recorded when it fails or `abort` is raised. Runs on a task worker, with
    // that worker's FreeType library.
    bool Unpack(const CloudEntry& entry, FT_Library library, Faces& fonts, const std::atomic<bool>& abort);

    // How the task workers reach the directory. The main screen that owns it may go while a
    // font task is still queued or running: the destructor stops the unpack in progress, waits
    // for it and turns later ones away, so no worker ever reaches a directory that is gone.
    class Access;
    std::shared_ptr<Access> GetAccess() const { return access; }
    // Unpack through the access; false with `gone` set when the directory has been destroyed.
    static bool Unpack(const std::shared_ptr<Access>& access, const CloudEntry& entry, FT_Library library,
                       Faces& fonts, const std::atomic<bool>& abort, bool& gone);
    // The recorded faces of a pack, without looking at the disk.
    Faces GetFonts(const CloudEntry& entry) const;
    // True when the pack is recorded as unpacked and every recorded file is still there (its
    // faces go to `fonts`); a pack with a file gone is forgotten, so that it is unpacked again.
    bool GetFontsOrPurge(const CloudEntry& entry, Faces& fonts);
    // Records the faces of an unpacked pack (face name -> font path below the pack's folder).
    void RecordFonts(const std::string& entryId, const Faces& faces);

    // A copy of every record, in key order.
    std::map<std::string, std::string> GetRecords() const;
    // The font path's start: the last component of the cloud fonts folder and "/".
    const std::string& GetFontPrefix() const { return fontPrefix; }
    // The folder a pack is unpacked into.
    filesystem::path GetPackFolder(const CloudEntry& entry) const;

    Limits limits;

private:
    // Removes every record whose key starts with the prefix; the caller holds the mutex.
    void RemoveFromMap(const std::string& prefix);

    Cloud& cloud;
    std::map<std::string, std::string> records;
    mutable std::mutex mutex;
    std::string fontPrefix;
    filesystem::path listPath;
    std::atomic<bool> changed { false };
    // Raised by the destructor: an unpack in progress stops at its next member.
    std::atomic<bool> closing { false };
    std::shared_ptr<Access> access;
};

// Copies the current archive member's data blocks to the disk writer until its end or until
// `abort` is raised (both 0); a read or write error gives its libarchive status, and so does a
// member that would take more than `budget` bytes, which shrinks by what is written.
int copy_data(archive* reader, archive* writer, const std::atomic<bool>& abort, uint64_t& budget);

// The user-font list of the text tool, where the fonts of the cloud library are offered (the
// main screen).
class IUserFontList {
public:
    virtual void clearUserFonts() = 0;
    // A font by face name and file: a single font's entry id, or a pack font's path.
    virtual void addUserFont(const std::string& name, const std::string& file) = 0;
    // Hands the list to the tool bar's font list.
    virtual void updateUserFontsList() = 0;

protected:
    ~IUserFontList() = default;
};

// Copies cloud fonts into the user's fonts folder, so that other applications can use them too:
// the fonts the user asks to install, and at window close every font downloaded during the run.
// A font whose face an installed system font already has is not copied. Main thread only.
class FontsInstallation {
public:
    using EntrySet = std::set<std::shared_ptr<CloudEntry>, CloudEntryIdComparer>;

    // The target is the user's fonts folder (futils::getLocalFontsPath).
    FontsInstallation(Cloud& cloud_, CloudFontsDirectory& directory_);

    // Installs the font now when it can. True when handled (installed now or earlier in this
    // run, or a system font has its face); false when the font is not downloaded, read or
    // unpacked yet, and it is remembered as requested.
    bool addFile(const std::shared_ptr<CloudEntry>& entry);
    // addFile, when the entry was requested before it could be installed.
    void addFileIfPreviouslyRequested(const std::shared_ptr<CloudEntry>& entry);
    // Remembers a downloaded font for installation at window close; always true.
    bool addFileAutomatically(const std::shared_ptr<CloudEntry>& entry);
    // addFile for every font downloaded during the run, in id order.
    void finalizeInstallation();
    // A newer object of an entry (its face stored in the index) takes the place of the older
    // one in the requested and automatic sets, so that they install what is now known of it.
    void updateEntry(const std::shared_ptr<CloudEntry>& entry);

    const filesystem::path& GetTargetFolder() const { return targetFolder; }
    void SetTargetFolder(filesystem::path folder) { targetFolder = std::move(folder); }
    const EntrySet& GetRequested() const { return requested; }
    const EntrySet& GetAutomatic() const { return automatic; }
    const EntrySet& GetInstalled() const { return installed; }

private:
    // Copies one font file to the target folder under `name`; refuses names that are no plain
    // file name and never replaces a file this run did not write.
    bool copyFont(const std::string& source, const std::string& name);

    EntrySet requested;
    EntrySet automatic;
    EntrySet installed;
    filesystem::path targetFolder;
    Cloud& cloud;
    CloudFontsDirectory& directory;
    std::set<std::string> written;  // the target files this run wrote
};
