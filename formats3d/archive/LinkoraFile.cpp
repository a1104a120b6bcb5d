/*
 * Unpacks kit archives through libarchive, and checks and packs kit folders. The readY3Z overloads
 * differ only in where the archive comes from; they end in extract, which vets each member and
 * lets copy_data move its blocks while a byte budget runs down. In the other direction
 * validateFolder collects the member names, relative to the kit folder, in the form packFolder
 * takes. The cancel flag is polled between blocks, so another thread can stop an extraction. The
 * ignored and converted counters span one whole validation, including its recursive calls.
 */
#include "formats3d/archive/LinkoraFile.h"

#include <SDL_log.h>
#include <SDL_stdinc.h>
#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "core/filesystem.h"
#include "core/PrivateFiles.h"
#include "core/futils.h"
#include "core/strutil.h"
#include "formats3d/archive/ArchiveHandles.h"
#include "formats3d/archive/ZipArchive.h"

namespace {

using ziparchive::errorText;
using ziparchive::ReaderHandle;
using ziparchive::WriterHandle;

constexpr const char* kIconName = "icon.png";
constexpr const char* kEnvironFolder = "_environ/";

// The destination with its existing part resolved, so the disk writer's symlink check judges
// only what the archive adds below it.
std::string resolvedDestination(const std::string& destination)
{
    // A relative or empty destination is kept as it is; extract then makes the disk writer refuse
    // absolute paths.
    if (destination.empty() || destination.front() != '/')
        return destination;
    try {
        return filesystem::path(destination).absolute().str();
    } catch (const std::exception&) {
        return destination;
    }
}

// The lower-case extension from the last '.', or empty.
std::string lowerExtension(const std::string& name, std::string& stem)
{
    // Only the last dot counts: "a.b.PNG" gives stem "a.b" and extension ".png".
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        stem = name;
        return {};
    }
    stem = name.substr(0, dot);
    std::string extension = name.substr(dot);
    strutil::tolower(extension);
    return extension;
}

// Names are rebuilt with lower-case extensions; on a case-sensitive file system the file may
// carry them in capitals. The name as found in the folder, or `name` when nothing matches.
std::string nameOnDisk(const std::string& folder, const std::string& name)
{
    struct stat info {};
    // An exact match wins; the folder is listed only when there is none, and the first entry equal
    // but for case is taken.
    if (stat((folder + name).c_str(), &info) == 0)
        return name;
    std::vector<std::string> entries;
    futils::getDirectoryList(folder, entries, "", true);
    for (const std::string& entry : entries)
        if (SDL_strcasecmp(entry.c_str(), name.c_str()) == 0)
            return entry;
    return name;
}

std::string withSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

}  // namespace

// Returns a reader the caller must free, or null when libarchive cannot make one.
archive* LinkoraFile::createReadingArchive()
{
    archive* reader = archive_read_new();
    if (!reader)
        return nullptr;
    // Both zip readers: the one that reads the central directory is preferred where it can
    // seek, and only it sees each member's file type, so a symbolic link is known as one; the
    // streaming one still reads an empty archive.
    archive_read_support_format_zip(reader);
    archive_read_support_filter_all(reader);
    return reader;
}

bool LinkoraFile::readY3Z(const std::string& archivePath, std::string destination, bool iconOnly)
{
    ReaderHandle reader { createReadingArchive() };
    if (!reader || archive_read_open_filename(reader.get(), archivePath.c_str(), 10240) != ARCHIVE_OK) {
        if (reader)
            SDL_Log("%s\n", errorText(reader.get()).c_str());
        return false;
    }
    // The size on disk sets the unpacking budget in extract. If stat fails it is 0, which leaves
    // only the fixed maximum.
    struct stat info {};
    const uint64_t size = stat(archivePath.c_str(), &info) == 0 ? uint64_t(info.st_size) : 0;
    // Ownership passes to extract, which frees the reader on each of its returns.
    return extract(reader.release(), std::move(destination), iconOnly, size);
}

// libarchive reads straight from the buffer, so data must stay unchanged until this returns;
// extract finishes all its reading before that.
bool LinkoraFile::readY3Z(std::vector<char>& data, std::string destination, bool iconOnly)
{
    ReaderHandle reader { createReadingArchive() };
    if (!reader || data.empty() || archive_read_open_memory(reader.get(), data.data(), data.size()) != ARCHIVE_OK)
        return false;
    return extract(reader.release(), std::move(destination), iconOnly, data.size());
}

// Takes over the reader, which must already be opened. The archive's size is not known here, so
// the ratio limit does not apply.
bool LinkoraFile::readY3Z(archive* reader, std::string destination, bool iconOnly)
{
    return extract(reader, std::move(destination), iconOnly, 0);
}

// Returns ARCHIVE_OK both at the end of the member and on a cancel, so the caller has to look at
// the cancel flag to tell them apart.
int LinkoraFile::copy_data(archive* reader, archive* writer)
{
    while (!cancelled.load(std::memory_order_relaxed)) {
        const void* buffer = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int status = archive_read_data_block(reader, &buffer, &size, &offset);
        if (status == ARCHIVE_EOF)
            return ARCHIVE_OK;
        if (status < ARCHIVE_OK) {
            SDL_Log("%s\n", errorText(reader).c_str());
            return status;
        }
        // Counted as written, holes included: a small archive must not fill the disk.
        if (offset < 0 || uint64_t(offset) + size > m_byteBudget) {
            SDL_Log("Kit archive unpacks to more than its limit; extraction stopped\n");
            return ARCHIVE_FATAL;
        }
        const la_ssize_t written = archive_write_data_block(writer, buffer, size, offset);
        if (written < ARCHIVE_OK) {
            SDL_Log("%s\n", std::strerror(archive_errno(writer)));
            return int(written);
        }
        m_byteBudget -= size;
    }
    return ARCHIVE_OK;
}

// Takes ownership of the reader. In icon mode the destination is the file to write; otherwise it
// is the folder that receives the members. A false return can leave earlier members on disk, which
// is why LinkoraData::unpack clears its folder afterwards.
bool LinkoraFile::extract(archive* readerHandle, std::string destination, bool iconOnly, uint64_t archiveSize)
{
    ReaderHandle reader { readerHandle };
    if (!reader)
        return false;
    if (!iconOnly) {
        // The slash lets member names be appended directly: "/kits/a" and "cars/x.y3d" become
        // "/kits/a/cars/x.y3d". An empty destination stays empty, which leaves the members
        // relative to the working folder.
        destination = resolvedDestination(destination);
        if (!destination.empty() && destination.back() != '/' && destination.back() != '\\')
            destination += '/';
    } else {
        // Only the parent is resolved, and the file name is put back unchanged. A bare file name
        // has no parent to resolve and is used as given.
        const filesystem::path target(destination);
        if (target.components().size() > 1)
            destination = (filesystem::path(resolvedDestination(target.parent_path().str())) / filesystem::path(target.filename())).str();
    }
    // The budget grows with the archive but has a floor and a ceiling. With minBytes 100, ratio 10
    // and maxBytes 1000, an archive of 5 bytes may unpack to 100, one of 50 to 500 and one of 500
    // to 1000.
    m_byteBudget = limits.maxBytes;
    if (archiveSize > 0)
        m_byteBudget = std::min(m_byteBudget, std::max(limits.minBytes, archiveSize * limits.ratio));

    WriterHandle writer { archive_write_disk_new() };
    if (!writer)
        return false;
    // Refuse ".." and writing through symbolic links on the joined path. Absolute member names
    // are refused below, before joining, because the joined path itself is absolute whenever the
    // destination is.
    int options = ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS;
    if (destination.empty() || destination.front() != '/')
        options |= ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS;
    archive_write_disk_set_options(writer.get(), options);
    archive_write_disk_set_standard_lookup(writer.get());

    archive_entry* entry = nullptr;
    uint64_t entries = 0;
    int status = archive_read_next_header(reader.get(), &entry);
    while (status != ARCHIVE_EOF) {
        // A warning is logged and the member is still handled; statuses below ARCHIVE_WARN end the
        // extraction.
        if (status < ARCHIVE_OK) {
            SDL_Log("%s\n", errorText(reader.get()).c_str());
            if (status < ARCHIVE_WARN)
                return false;
        }
        // Counted before any filtering, so folders and members skipped in icon mode use up the
        // limit too. Exactly maxEntries members are accepted, and the next one stops the read.
        if (++entries > limits.maxEntries) {
            SDL_Log("Kit archive holds more than %llu members; extraction stopped\n",
                    static_cast<unsigned long long>(limits.maxEntries));
            return false;
        }
        const char* utf8 = archive_entry_pathname_utf8(entry);
        // The UTF-8 name can be null when libarchive cannot convert it, and a std::string must not
        // be built from null.
        const std::string name = utf8 ? utf8 : "";
        // The comparison is exact, so an icon inside a subfolder does not count. A member that
        // passes is written to the destination itself, so its own name plays no part in the path.
        if (iconOnly && name != kIconName) {
            status = archive_read_next_header(reader.get(), &entry);
            continue;
        }
        if (!iconOnly && !filesystem::is_confined_relative(name)) {
            SDL_Log("Kit member '%s' would leave the kit folder; archive refused\n", name.c_str());
            return false;
        }
        const auto type = archive_entry_filetype(entry);
        if (type == AE_IFDIR && !iconOnly) {
            // Folders are made as the files inside them are written.
            status = archive_read_next_header(reader.get(), &entry);
            continue;
        }
        // A hard link entry can carry the regular file type, so the link fields are checked
        // besides the type.
        if (type != AE_IFREG || archive_entry_hardlink(entry) || archive_entry_symlink(entry)) {
            SDL_Log("Kit member '%s' is not a regular file; archive refused\n", name.c_str());
            return false;
        }
        const std::string target = iconOnly ? destination : destination + name;
        // The disk writer creates the file at the entry's own path, so the joined path must be set
        // before the header is written.
        archive_entry_update_pathname_utf8(entry, target.c_str());
        // Kits hold data only; whatever the archive says (zip writers often say nothing, which
        // would extract as mode 000), the files are readable and never executable.
        archive_entry_set_perm(entry, privateFiles ? 0600 : 0644);
        // The writer would make a member's missing folders with the umask's modes: private ones
        // are made here first, closed to others.
        if (privateFiles && !iconOnly && !futils::makePrivateFoldersOf(destination, name)) {
            SDL_Log("Kit member '%s': its folder cannot be made\n", name.c_str());
            return false;
        }
        // A member that declares too large a size is refused before its file is created. One that
        // declares no size can only be stopped during the copy.
        if (archive_entry_size_is_set(entry) && uint64_t(std::max<la_int64_t>(archive_entry_size(entry), 0)) > m_byteBudget) {
            SDL_Log("Kit archive unpacks to more than its limit; extraction stopped\n");
            return false;
        }

        status = archive_write_header(writer.get(), entry);
        if (status < ARCHIVE_OK) {
            SDL_Log("%s\n", errorText(writer.get()).c_str());
            if (status < ARCHIVE_WARN)
                return false;
        } else if (archive_entry_size(entry) > 0 || !archive_entry_size_is_set(entry)) {
            // This branch also takes members of unknown size; a member declared empty has no data
            // to copy and goes straight to being finished.
            status = copy_data(reader.get(), writer.get());
            // Tested before the status because copy_data reports a cancel as ARCHIVE_OK. The
            // partly written member stays on disk for the caller to remove.
            if (cancelled.load(std::memory_order_relaxed))
                return false;
            if (status < ARCHIVE_OK) {
                SDL_Log("%s\n", std::strerror(archive_errno(writer.get())));
                if (status < ARCHIVE_WARN) {
                    // The member stopped part way (a bomb or broken data): do not leave it.
                    std::remove(target.c_str());
                    return false;
                }
            }
        }
        // Finishing the entry closes the file and applies its mode, so errors can still appear
        // here.
        status = archive_write_finish_entry(writer.get());
        if (status < ARCHIVE_OK) {
            SDL_Log("%s\n", errorText(writer.get()).c_str());
            if (status < ARCHIVE_WARN)
                return false;
        }
        if (iconOnly)
            return true;
        status = archive_read_next_header(reader.get(), &entry);
    }
    // Icon mode also gets here when no member matched, so true means that no step failed, not that
    // an icon was written.
    return true;
}

// Goes one level deep: the outer call passes no scene extension, and its recursive calls do, which
// marks them as category folders whose own subfolders are ignored. Names are appended to members
// without clearing it. Most problems are added to the report while checking goes on, so one run
// lists many of them, but a failed conversion returns at once.
bool LinkoraFile::validateFolder(std::string folder, std::vector<std::string>& members, std::string& report,
                                 const char* sceneExtension)
{
    SDL_Log("Validating linkora folder '%s'\n", folder.c_str());
    const bool topLevel = sceneExtension == nullptr;
    // Reset only by the outer call, so that the counts from the category folders add up.
    if (topLevel) {
        ignoredFolders = 0;
        ignoredFiles = 0;
        convertedFiles = 0;
        sceneExtension = ".y3d";
    }
    const std::string dir = withSlash(folder);
    bool result = true;

    // Conversion has to come before the listing below, which then picks up the new scene files.
    // The listed names lack their extension, so nameOnDisk finds the source again even when it is
    // spelled ".OBJ".
    if (convertCallback) {
        std::vector<std::string> objNames;
        futils::getDirectoryList(dir, objNames, ".obj", true);
        for (const std::string& n : objNames) {
            const std::string objPath = dir + nameOnDisk(dir, n + ".obj");
            if (!convertCallback(objPath, dir + n + sceneExtension, userData)) {
                report += "Conversion of '" + dir + n + "' failed\n";
                return false;
            }
            ++convertedFiles;
        }
    }

    std::vector<std::string> entries;
    futils::getDirectoryList(dir, entries, "", false);
    std::map<std::string, int> kinds;  // stem -> 1 scene, 2 thumbnail
    for (const std::string& entry : entries) {
        if (!entry.empty() && entry.back() == '/') {
            if (!topLevel) {
                SDL_Log("Ignored subfolder: %s\n", entry.c_str());
                ++ignoredFolders;
            } else if (!validateFolder(dir + entry, members, report, entry == kEnvironFolder ? ".y3e" : ".y3d")) {
                result = false;
            }
            continue;
        }
        std::string stem;
        const std::string extension = lowerExtension(entry, stem);
        // The lookup creates an entry of 0 for a new stem. "car.y3d" and "car.png" bring it to 1 |
        // 2 = 3, and a further "car.PNG" finds its bit set and is ignored. "notes.txt" sets no
        // bit, so its fresh entry is erased again; otherwise the loop below would list a
        // "notes.png".
        int& mask = kinds[stem];
        const int bit = extension == sceneExtension ? 1 : (extension == ".png" ? 2 : 0);
        if (bit == 0 || (mask & bit)) {
            SDL_Log("Ignored file: %s\n", entry.c_str());
            ++ignoredFiles;
            if (mask == 0)
                kinds.erase(stem);
            continue;
        }
        mask |= bit;
    }

    // Members of a category folder are named "<folder>/<file>".
    std::string prefix;
    if (!topLevel) {
        // "/kits/a/cars/" loses its slash and yields "cars/". Without any slash left, rfind gives
        // npos, and adding 1 wraps to 0, which takes the whole name.
        const std::string trimmed = dir.substr(0, dir.size() - 1);
        prefix = trimmed.substr(trimmed.rfind('/') + 1) + '/';
    }
    bool iconFound = false;
    for (const auto& [stem, mask] : kinds) {
        const bool isIcon = topLevel && SDL_strcasecmp(stem.c_str(), "icon") == 0;
        iconFound = iconFound || isIcon;
        // A scene without a thumbnail: the callback may draw one, which only earns a warning.
        // Without a callback, or when it fails, the folder is not valid.
        if (mask == 1) {
            if (thumbnailCallback) {
                const std::string scenePath = dir + nameOnDisk(dir, stem + sceneExtension);
                if (thumbnailCallback(scenePath, dir + stem + ".png", userData)) {
                    report += "Generated missing icon for '" + stem + "' (warning)\n";
                } else {
                    report += "Generation of missing icon failed for '" + stem + "'\n";
                    result = false;
                }
            } else {
                report += "Missing icon for '" + stem + "'\n";
                result = false;
            }
        }
        if (mask & 1)
            members.push_back(prefix + stem + sceneExtension);
        // A scene's thumbnail is listed even when it could not be made, so after a false result
        // the list can name a file that does not exist. A thumbnail without a scene is dropped
        // unless it is the kit's icon.
        if (mask != 2 || isIcon) {
            members.push_back(prefix + stem + ".png");
        } else {
            SDL_Log("Ignored thumbnail: '%s'\n", stem.c_str());
            ++ignoredFiles;
        }
    }

    // Only a missing icon changes the result here; conversions and ignored entries are just
    // reported.
    if (topLevel) {
        if (!iconFound) {
            report += "'icon.png' not found\n";
            result = false;
        }
        if (convertedFiles > 0)
            report += std::to_string(convertedFiles) + " files(s) converted (info)\n";
        if (ignoredFiles > 0)
            report += std::to_string(ignoredFiles) + " file(s) ignored (warning)\n";
        if (ignoredFolders > 0)
            report += std::to_string(ignoredFolders) + " sub-folder(s) ignored (warning)\n";
    }
    return result;
}

// Packs the named members, relative to the folder, in the order given. Problems with a source file
// return at once without a commit, while writer failures break out of the loop to the shared
// message at the end.
bool LinkoraFile::packFolder(std::string folder, const std::vector<std::string>& members, std::string archivePath,
                             std::string& report)
{
    folder += '/';
    // Written beside its final name and renamed over it only when complete, so a failure never
    // leaves a truncated kit behind.
    ziparchive::Writer writer(archivePath);
    if (!writer.ok()) {
        report += "Cannot create " + archivePath + ": " + writer.error() + "\n";
        return false;
    }
    std::vector<char> chunk(8192);
    for (const std::string& name : members) {
        const std::string source = folder + nameOnDisk(folder, name);
        std::unique_ptr<FILE, int (*)(FILE*)> in { std::fopen(source.c_str(), "rb"), &std::fclose };
        struct stat info {};
        // Opening a folder for reading can succeed, so the type is checked on the open file. In
        // that case errno says nothing useful and EISDIR stands in for it.
        if (!in || fstat(fileno(in.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
            report += "Cannot open " + source + ": " + std::strerror(in ? EISDIR : errno) + "\n";
            return false;
        }
        // The size is declared before the data, so the bytes read must match it. A file that
        // shrinks from 1000 to 900 bytes during packing fails the comparison below instead of
        // going in short.
        if (!writer.beginMember(name, info.st_size, info.st_mtime))
            break;
        off_t total = 0;
        size_t got = 0;
        while ((got = std::fread(chunk.data(), 1, chunk.size(), in.get())) > 0 && writer.data(chunk.data(), got))
            total += off_t(got);
        // Checked before the byte count: a failed write ends the loop with its chunk uncounted,
        // which would otherwise be reported as a read error.
        if (!writer.ok())
            break;
        if (std::ferror(in.get()) || total != info.st_size) {
            report += "Cannot read " + source + ": " + std::strerror(EIO) + "\n";
            return false;
        }
        if (!writer.endMember())
            break;
    }
    if (writer.commit())
        return true;
    report += "Cannot write " + archivePath + ": " + writer.error() + "\n";
    return false;
}
