/*
 * Finds the application's folders and does whole-file work in them and elsewhere. The save
 * functions funnel into saveBytes, where a SafeFileWriter takes the bytes and its commit completes
 * the save; copy drives such a writer itself, block by block. The answer of userDataFolder depends
 * on what is on the disk at that moment, so a path obtained before moveEarlierUserDataFolder can
 * be stale after it. The shared state is the link reporter, kept behind a mutex because a link can
 * fail on another thread.
 */
#include "core/futils.h"

#include "core/PrivateFiles.h"
#include "core/SafeFileWriter.h"
#include "core/filesystem.h"
#include "core/strutil.h"
#include "platform/Folders.h"
#include "platform/Launcher.h"

#include <SDL2/SDL_log.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <iomanip>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace futils {

namespace {

constexpr size_t kCopyBlock = 4096;
// The number of folders nftw may hold open at once, not a depth limit: in deeper trees it closes
// and reopens folders, which is slower but still complete.
constexpr int kMaxOpenDirectories = 64;

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

// The path is returned even when creating the folder failed, because makeDirectory reports
// nothing; the caller notices on first use.
std::string createdWhenMissing(std::string folder)
{
    if (!folder.empty())
        makeDirectory(folder);
    return folder;
}

bool isDirectory(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Opening is checked apart from writing so that the log tells a target that cannot be written at
// all from a write that broke off. Commit runs only after a complete write.
bool saveBytes(const std::string& path, const char* data, size_t length,
               SafeFileWriter::Access access = SafeFileWriter::Access::Default,
               SafeFileWriter::Durability durability = SafeFileWriter::Durability::Synced)
{
    SafeFileWriter writer(path, access, durability);
    if (!writer.isOpen()) {
        SDL_Log("Cannot write %s: %s", path.c_str(), std::strerror(writer.error()));
        return false;
    }
    if (!writer.write(data, length) || !writer.commit()) {
        SDL_Log("Writing %s failed: %s", path.c_str(), std::strerror(writer.error()));
        return false;
    }
    return true;
}

// Below the preferences folder: the per-user data folder, and the spelling earlier versions gave it.
constexpr const char* kUserDataFolder = "/Corvantis/Tarnivell 3D";
constexpr const char* kEarlierUserDataFolder = "/Corvantis/Tarnivelle 3D";

// Uses lstat, so a symbolic link counts as present even when its target is gone. A dangling link
// under the new name therefore blocks the move instead of being taken for a free name.
bool pathExists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// Takes the group's and others' rights from everything below a moved folder: what earlier
// versions wrote with the umask's modes is the user's alone from now on.
int closeToOthers(const char* path, const struct stat* info, int typeflag, struct FTW*)
{
    // Links are skipped because chmod would change the file they point to, which may lie outside
    // the folder.
    if (typeflag == FTW_SL || (info->st_mode & 077) == 0)
        return 0;
    // The mask only takes rights away: a folder with 0755 becomes 0700, a file with 0644 becomes
    // 0600, and a file with 0400 would not gain write access. A failure is logged and 0 returned,
    // since another value would stop the walk.
    if (::chmod(path, info->st_mode & (typeflag == FTW_D ? 0700 : 0600)) != 0)
        SDL_Log("Cannot keep %s private: %s", path, std::strerror(errno));
    return 0;
}

}  // namespace

std::string userDataFolder()
{
    const std::string preferences = getAppDataPath();
    if (preferences.empty())
        return {};
    const std::string current = preferences + kUserDataFolder;
    const std::string earlier = preferences + kEarlierUserDataFolder;
    // When both folders exist the new name wins, and when neither does the new name is returned
    // without creating it.
    if (!pathExists(current) && isDirectory(earlier))
        return earlier;
    return current;
}

bool moveEarlierUserDataFolder()
{
    const std::string preferences = getAppDataPath();
    if (preferences.empty())
        return true;
    const std::string current = preferences + kUserDataFolder;
    const std::string earlier = preferences + kEarlierUserDataFolder;
    if (pathExists(current) || !isDirectory(earlier))
        return true;
    // One rename inside the same folder: all of it moves or nothing does, and a folder that
    // appeared meanwhile under the new name is never replaced.
    int moved = ::renameat2(AT_FDCWD, earlier.c_str(), AT_FDCWD, current.c_str(), RENAME_NOREPLACE);
    // EINVAL and ENOSYS mean that the file system or the kernel lacks the no-replace flag. Plain
    // rename has no such guard, so the new name is looked up once more first. Any other error,
    // such as EEXIST, stands as the failure.
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS) && !pathExists(current))
        moved = ::rename(earlier.c_str(), current.c_str());
    if (moved != 0) {
        SDL_Log("Cannot move %s to %s: %s; the settings stay where they are", earlier.c_str(), current.c_str(),
                std::strerror(errno));
        return false;
    }
    SDL_Log("Settings moved from %s to %s", earlier.c_str(), current.c_str());
    // The result of the walk is not used: the move has succeeded by now, and a file whose mode
    // cannot be changed must not turn it into a failure. FTW_PHYS keeps the walk from following
    // links.
    nftw(current.c_str(), closeToOthers, kMaxOpenDirectories, FTW_PHYS);
    return true;
}

std::string getAppDataPath(bool)
{
    return platform::configFolder();
}

std::string getSharedAppDataPath()
{
    return createdWhenMissing(platform::dataFolder());
}

std::string getDocumentsPath()
{
    return platform::documentsFolder();
}

std::string getLocalFontsPath()
{
    return createdWhenMissing(platform::userFontsFolder());
}

std::string getFontsPath()
{
    return {};
}

bool loadFile(const std::string& path, std::vector<char>& data)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    // The stream was opened at its end, so the position is the file's size; it is checked before
    // the cast because a failed tellg gives -1.
    std::streamoff size = in.tellg();
    if (size < 0 || static_cast<unsigned long long>(size) > std::numeric_limits<size_t>::max() / 2) {
        SDL_Log("Cannot load %s: size unknown or too large", path.c_str());
        return false;
    }
    in.seekg(0);
    std::vector<char> loaded;
    try {
        loaded.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        SDL_Log("Cannot load %s: %lld bytes do not fit in memory", path.c_str(), static_cast<long long>(size));
        return false;
    }
    in.read(loaded.data(), size);
    if (!in.good())
        return false;
    // Only a complete read reaches the swap, so on every failure the caller's old content stays.
    // An empty file succeeds and leaves the vector empty.
    data.swap(loaded);
    return true;
}

// A file that cannot be opened and an empty one both give the empty string; use loadFile where the
// difference matters.
std::string loadFileString(const char* path)
{
    std::ifstream in(path ? path : "", std::ios::binary);
    if (!in)
        return {};
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string loadString(std::string path, std::string separator)
{
    std::ifstream in(path);
    std::string all;
    std::string line;
    // The separator follows every line, the last one included: the lines "a" and "b" with ";"
    // become "a;b;".
    while (std::getline(in, line))
        all += line + separator;
    return all;
}

bool loadStrings(std::string path, std::vector<std::string>& lines)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    // Lines are appended after what the vector already holds; it is not cleared first.
    while (std::getline(in, line))
        lines.push_back(line);
    return true;
}

bool saveFile(const std::string& path, const char* data, int length)
{
    // A negative length has to be stopped here, because the cast to size_t would turn it into a
    // huge one. Null data is accepted with length 0, which writes an empty file.
    if (length < 0 || (length > 0 && !data))
        return false;
    return saveBytes(path, data, static_cast<size_t>(length));
}

bool saveFile(const std::string& path, const std::vector<char>& data)
{
    return saveBytes(path, data.data(), data.size());
}

bool saveFileString(const char* path, std::string& text)
{
    return path && saveBytes(path, text.data(), text.size());
}

bool saveScratchFile(const std::string& path, const std::string& text)
{
    return saveBytes(path, text.data(), text.size(), SafeFileWriter::Access::Default,
                     SafeFileWriter::Durability::Scratch);
}

bool makePrivateFolder(const std::string& folder)
{
    const filesystem::path path(folder.c_str());
    struct stat status {};
    // The absolute check comes first because mkdirp throws on a relative path, while this function
    // reports by its result.
    if (!path.is_absolute() || (::stat(folder.c_str(), &status) != 0 && !path.mkdirp()))
        return false;
    // The second stat is needed for two reasons: a folder just created has no status yet, and
    // mkdirp also accepts an existing entry that is not a folder.
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    return (status.st_mode & 077) == 0 || ::chmod(folder.c_str(), status.st_mode & 0700) == 0;
}

bool makePrivateFoldersOf(const std::string& base, const std::string& name)
{
    // Each slash ends one folder to create, so base "/d/" with name "a/b/c.txt" makes "/d/a" and
    // then "/d/a/b", while "c.txt" is left to the caller. The base is joined without adding a
    // slash. The parent must come first since mkdir makes one level only.
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
        if (slash == 0 || name[slash - 1] == '/')
            continue;
        const std::string folder = base + name.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool savePrivateFile(const std::string& path, const char* data, size_t length)
{
    const size_t slash = path.rfind('/');
    // A folder that cannot be made private does not stop the save, because the file itself is
    // still written with private access. A file directly in "/" or a bare name has no folder to
    // adjust.
    if (slash != std::string::npos && slash > 0 && !makePrivateFolder(path.substr(0, slash)))
        SDL_Log("Cannot keep the folder of %s private", path.c_str());
    return saveBytes(path, data, length, SafeFileWriter::Access::Private);
}

int removeStaleTemporaryFiles()
{
    int removed = 0;
    const std::string user = userDataFolder();
    if (!user.empty())
        removed += safefile::removeStaleTemporariesUnder(user);
    std::string shared = getSharedAppDataPath();
    // The data folder is shared with other programs, so the sweep goes only into the subfolder
    // named by the application's identifier.
    if (!shared.empty())
        removed += safefile::removeStaleTemporariesUnder(shared + "/" + appIdentifier);
    return removed;
}

bool copy(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        SDL_Log("Cannot copy %s: it cannot be opened", from.c_str());
        return false;
    }
    SafeFileWriter writer(to);
    char block[kCopyBlock];
    while (writer.ok()) {
        in.read(block, sizeof block);
        // The last block is usually short and sets the fail and end flags, so the byte count
        // decides, not the stream state. A 5000-byte file comes as 4096, then 904, then 0.
        if (in.gcount() <= 0)
            break;
        writer.write(block, static_cast<size_t>(in.gcount()));
    }
    // A read error mid-file must not pass for a complete copy.
    if (in.bad() || !writer.commit()) {
        SDL_Log("Copying %s to %s failed: %s", from.c_str(), to.c_str(),
            in.bad() ? "read error" : std::strerror(writer.error()));
        return false;
    }
    return true;
}

bool rename(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

void getDirectoryList(std::string dir, std::vector<std::string>& names, std::string suffix, bool skipDirectories)
{
    std::unique_ptr<DIR, DirCloser> folder { opendir(dir.c_str()) };
    if (!folder)
        return;
    while (dirent* entry = readdir(folder.get())) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // A link to a folder is listed as a non-folder, here through its entry type and below
        // through AT_SYMLINK_NOFOLLOW.
        bool directory = entry->d_type == DT_DIR;
        // Some file systems do not fill in the entry type, so the entry itself is asked, relative
        // to the open folder.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            directory = fstatat(dirfd(folder.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISDIR(info.st_mode);
        }
        // Tested before the '/' is appended, so a suffix can match folder names too.
        if (!suffix.empty() && !strutil::stringTrimEndCI(name, suffix.c_str()))
            continue;
        if (directory) {
            if (skipDirectories)
                continue;
            name += '/';
        }
        names.push_back(name);
    }
}

bool makeSharedDirectory(std::string path)
{
    // Makes one level only and returns false when the folder already exists, unlike makeDirectory.
    return mkdir(path.c_str(), 0700) == 0;
}

void makeDirectory(std::string path)
{
    if (path.empty())
        return;
    if (path[0] != '/') {
        std::unique_ptr<char, decltype(&std::free)> cwd { getcwd(nullptr, 0), &std::free };
        if (!cwd)
            return;
        path = std::string(cwd.get()) + "/" + path;
    }
    std::vector<std::string> components;
    strutil::splitString(path, components, "/");
    std::string prefix;
    // The prefix grows from the root, so "/a/b" tries "/a" before "/a/b". Existing levels, links
    // to folders included, are left with their modes.
    for (const std::string& component : components) {
        prefix += "/" + component;
        // A failure (a file in the way, no permission) shows when the caller uses the folder.
        if (!isDirectory(prefix))
            mkdir(prefix.c_str(), 0700);
    }
}

void SRTcreateDirectory(const char* path)
{
    if (path)
        makeDirectory(path);
}

int unlink_cb(const char* path, const struct stat*, int, struct FTW*)
{
    // std::remove takes files and empty folders alike, so one callback serves both. A nonzero
    // result ends the walk, and what was not yet visited stays.
    int rc = std::remove(path);
    if (rc != 0)
        SDL_Log("%s: %s", path, std::strerror(errno));
    return rc;
}

int unlink_content_cb(const char* path, const struct stat* info, int typeflag, struct FTW* walk)
{
    // Level 0 is the folder the walk started from; sparing it empties the folder without removing
    // it.
    if (walk->level == 0)
        return 0;
    return unlink_cb(path, info, typeflag, walk);
}

bool removeDirectory(std::string dir, bool contentOnly)
{
    // FTW_PHYS: a symbolic link inside is removed as a link, never followed out of the tree.
    return nftw(dir.c_str(), contentOnly ? unlink_content_cb : unlink_cb, kMaxOpenDirectories,
               FTW_PHYS | FTW_DEPTH) == 0;
}

namespace {

std::mutex linkReporterMutex;
std::function<void(platform::OpenFailure)> linkReporter;

void reportLinkFailure(platform::OpenFailure failure)
{
    std::function<void(platform::OpenFailure)> reporter;
    {
        std::lock_guard lock(linkReporterMutex);
        // The reporter is copied under the lock and called outside it, so it may itself call
        // setLinkFailureReporter without a deadlock, and a slow one does not hold up other
        // threads.
        reporter = linkReporter;
    }
    if (reporter)
        reporter(failure);
}

}  // namespace

void setLinkFailureReporter(std::function<void(platform::OpenFailure)> reporter)
{
    std::lock_guard lock(linkReporterMutex);
    linkReporter = std::move(reporter);
}

std::string addressForLog(const std::string& url)
{
    return url.substr(0, url.find_first_of("?#"));
}

void openURL(const std::string& url)
{
    if (!platform::isOpenableUrl(url)) {
        SDL_Log("Not opening %s: only http, https, file and mailto links are opened", addressForLog(url).c_str());
        return;
    }
    // The callback can run after this function has returned, so it captures its own copy of the
    // text rather than a reference.
    const std::string logged = addressForLog(url);
    const bool started = platform::openUrl(url, [logged](std::optional<platform::OpenFailure> failure) {
        if (!failure)
            return;
        SDL_Log("The link %s did not open: %s", logged.c_str(),
            *failure == platform::OpenFailure::NoHandler ? "no program to open it" : "its program failed");
        reportLinkFailure(*failure);
    });
    if (!started) {
        SDL_Log("Cannot start xdg-open for %s", logged.c_str());
        reportLinkFailure(platform::OpenFailure::NotStarted);
    }
}

std::string getTimeString(std::string format)
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    std::ostringstream out;
    // The classic locale keeps month and day names in English whatever the user's language; the
    // time itself is local.
    out.imbue(std::locale::classic());
    out << std::put_time(&local, format.c_str());
    return out.str();
}

}  // namespace futils
