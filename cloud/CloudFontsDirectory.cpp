#include "cloud/CloudFontsDirectory.h"

#include <SDL_log.h>
#include <SDL_stdinc.h>
#include <archive.h>
#include <archive_entry.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "cloud/Cloud.h"
#include "core/PrivateFiles.h"
#include "core/InstalledFonts.h"
#include "core/futils.h"
#include "core/strutil.h"
#include "formats3d/archive/ArchiveHandles.h"

namespace {

using ziparchive::errorText;
using ziparchive::ReaderHandle;
using ziparchive::WriterHandle;

constexpr const char* kMarker = ".";

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The folder with its existing part resolved, so that the disk writer's symbolic-link check
// judges only what the pack adds below it.
std::string resolvedFolder(const filesystem::path& folder)
{
    try {
        return folder.absolute().str('/');
    } catch (const std::exception&) {
        return folder.str('/');
    }
}

// Font files are read by their extension: the text after the last '.', letter case ignored.
bool isFontFileName(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return false;
    const char* extension = path.c_str() + dot + 1;
    return SDL_strcasecmp(extension, "ttf") == 0 || SDL_strcasecmp(extension, "otf") == 0;
}

// The face name of a font file; empty when FreeType cannot read it or it names no family.
std::string readFaceName(FT_Library library, const std::string& path)
{
    FT_Face opened = nullptr;
    if (!library || FT_New_Face(library, path.c_str(), 0, &opened) != 0)
        return {};
    const std::unique_ptr<FT_FaceRec, decltype(&FT_Done_Face)> face(opened, FT_Done_Face);
    if (!face->family_name || !face->family_name[0])
        return {};
    return getFontFaceName(face->family_name, face->style_name);
}

}  // namespace

int copy_data(archive* reader, archive* writer, const std::atomic<bool>& abort, uint64_t& budget)
{
    while (!abort.load(std::memory_order_relaxed)) {
        const void* buffer = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int status = archive_read_data_block(reader, &buffer, &size, &offset);
        if (status == ARCHIVE_EOF)
            return ARCHIVE_OK;
        if (status < ARCHIVE_OK) {
            SDL_Log("%s\n", errorText(reader).c_str());
            return status;
        }
        // Counted up to the block's end, holes included: a sparse member must not fill the disk.
        if (offset < 0 || uint64_t(offset) + size > budget) {
            SDL_Log("Font pack unpacks to more than its limit; extraction stopped\n");
            return ARCHIVE_FATAL;
        }
        const la_ssize_t written = archive_write_data_block(writer, buffer, size, offset);
        if (written < ARCHIVE_OK) {
            SDL_Log("%s\n", std::strerror(archive_errno(writer)));
            return int(written);
        }
        budget -= size;
    }
    return ARCHIVE_OK;
}

// The directory as the workers see it: null once it is being destroyed, and how many unpacks
// run through it.
class CloudFontsDirectory::Access {
public:
    std::mutex mutex;
    std::condition_variable idle;
    CloudFontsDirectory* directory { nullptr };
    int running { 0 };
};

CloudFontsDirectory::CloudFontsDirectory(Cloud& cloud_) : cloud(cloud_), access(std::make_shared<Access>())
{
    fontPrefix = cloud.GetFontsFolder().filename() + "/";
    listPath = cloud.GetCloudFolder() / "fontslist";
    access->directory = this;
    Load();
}

CloudFontsDirectory::~CloudFontsDirectory()
{
    {
        std::unique_lock lock(access->mutex);
        access->directory = nullptr;
        closing = true;
        access->idle.wait(lock, [this] { return access->running == 0; });
    }
    Save();
}

bool CloudFontsDirectory::Unpack(const std::shared_ptr<Access>& access, const CloudEntry& entry, FT_Library library,
                                 Faces& fonts, const std::atomic<bool>& abort, bool& gone)
{
    CloudFontsDirectory* directory = nullptr;
    {
        std::lock_guard lock(access->mutex);
        directory = access->directory;
        gone = directory == nullptr;
        if (gone)
            return false;
        ++access->running;
    }
    const bool unpacked = directory->Unpack(entry, library, fonts, abort);
    {
        std::lock_guard lock(access->mutex);
        --access->running;
    }
    access->idle.notify_all();
    return unpacked;
}

bool CloudFontsDirectory::Load()
{
    std::lock_guard lock(mutex);
    records.clear();
    std::ifstream in(listPath.str('/'), std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> pieces;
        strutil::splitString3(line, pieces, "\t");
        if (pieces.empty())
            continue;
        // The first record of a key wins.
        records.emplace(pieces[0], pieces.size() > 1 ? pieces[1] : std::string());
    }
    return true;
}

bool CloudFontsDirectory::Save()
{
    if (!changed)
        return false;
    std::lock_guard lock(mutex);
    std::string text;
    for (const auto& [key, value] : records) {
        text += key;
        if (!value.empty())
            text += "\t" + value;
        text += "\n";
    }
    // Written beside and renamed into place: a failed save keeps the previous record whole.
    if (!futils::savePrivateFile(listPath.str('/'), text.data(), text.size())) {
        SDL_Log("Cannot write the fonts record %s", listPath.str('/').c_str());
        return false;
    }
    changed = false;
    return true;
}

bool CloudFontsDirectory::IsPremiumFont(const CloudEntry& entry)
{
    return strutil::stringEndsWithCI(entry.GetName(), "font.zip");
}

bool CloudFontsDirectory::ContainsPremiumFont(const CloudEntry& entry) const
{
    std::lock_guard lock(mutex);
    return records.count(entry.GetId() + "/" + kMarker) != 0;
}

void CloudFontsDirectory::RemoveFromMap(const std::string& prefix)
{
    auto it = records.lower_bound(prefix);
    while (it != records.end() && startsWith(it->first, prefix))
        it = records.erase(it);
}

filesystem::path CloudFontsDirectory::GetPackFolder(const CloudEntry& entry) const
{
    return cloud.GetFontsFolder() / filesystem::path(entry.GetId());
}

std::map<std::string, std::string> CloudFontsDirectory::GetRecords() const
{
    std::lock_guard lock(mutex);
    return records;
}

bool CloudFontsDirectory::Unpack(const CloudEntry& entry, FT_Library library, Faces& fonts,
                                 const std::atomic<bool>& abort)
{
    fonts.clear();
    const std::string entryPrefix = entry.GetId() + "/";
    {
        std::lock_guard lock(mutex);
        RemoveFromMap(entryPrefix);
    }
    // The id names the pack's folder: only an id of digits stays inside the fonts folder.
    if (!CloudEntry::IsValidId(entry.GetId())) {
        SDL_Log("Font pack '%s' has no valid id; not unpacked\n", entry.GetId().c_str());
        return false;
    }
    const std::string source = cloud.GetFilePath(const_cast<CloudEntry*>(&entry)).str('/');
    const filesystem::path folder = GetPackFolder(entry);
    struct stat info {};
    if (lstat(folder.str('/').c_str(), &info) == 0)
        futils::removeDirectory(folder.str('/'), false);
    if (!folder.is_absolute() || !futils::makePrivateFolder(folder.str('/'))) {
        SDL_Log("Cannot make the font pack's folder %s\n", folder.str('/').c_str());
        return false;
    }
    const std::string target = resolvedFolder(folder) + "/";

    ReaderHandle reader { archive_read_new() };
    if (!reader)
        return false;
    // Both zip readers: the one that reads the central directory wins where it can seek, and
    // only it sees each member's file type, so that a symbolic link is known as one.
    archive_read_support_format_zip(reader.get());
    archive_read_support_filter_all(reader.get());
    if (archive_read_open_filename(reader.get(), source.c_str(), 10240) != ARCHIVE_OK) {
        SDL_Log("Cannot open font pack %s: %s\n", source.c_str(), errorText(reader.get()).c_str());
        return false;
    }
    WriterHandle writer { archive_write_disk_new() };
    if (!writer)
        return false;
    // ".." and writing through symbolic links are refused on the joined path; absolute member
    // names are refused before joining, since the joined path is itself absolute (the writer's
    // own absolute-path check would refuse every member).
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    archive_write_disk_set_standard_lookup(writer.get());

    uint64_t budget = limits.maxBytes;
    if (stat(source.c_str(), &info) == 0 && info.st_size > 0)
        budget = std::min(budget, std::max(limits.minBytes, uint64_t(info.st_size) * limits.ratio));
    uint64_t members = 0;

    // A refused pack leaves nothing behind: what it wrote so far is removed with its folder.
    auto refuse = [&]() {
        fonts.clear();
        writer.reset();
        reader.reset();
        futils::removeDirectory(folder.str('/'), false);
        return false;
    };

    archive_entry* member = nullptr;
    for (;;) {
        if (closing)
            return refuse();
        int status = archive_read_next_header(reader.get(), &member);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_OK) {
            SDL_Log("%s\n", errorText(reader.get()).c_str());
            if (status < ARCHIVE_WARN)
                return refuse();
        }
        if (++members > limits.maxEntries) {
            SDL_Log("Font pack holds more than %llu members; refused\n",
                    static_cast<unsigned long long>(limits.maxEntries));
            return refuse();
        }
        const char* utf8 = archive_entry_pathname_utf8(member);
        const std::string name = utf8 ? utf8 : "";
        const auto type = archive_entry_filetype(member);
        if (type == AE_IFDIR && filesystem::is_confined_relative(name.substr(0, name.find_last_not_of('/') + 1)))
            continue;  // folders are made as the files inside them are written
        if (!filesystem::is_confined_relative(name)) {
            SDL_Log("Font pack member '%s' would leave the pack's folder; pack refused\n", name.c_str());
            return refuse();
        }
        if (type != AE_IFREG || archive_entry_hardlink(member) || archive_entry_symlink(member)) {
            SDL_Log("Font pack member '%s' is not a regular file; pack refused\n", name.c_str());
            return refuse();
        }
        const la_int64_t declared = archive_entry_size_is_set(member) ? archive_entry_size(member) : 0;
        if (uint64_t(std::max<la_int64_t>(declared, 0)) > budget) {
            SDL_Log("Font pack unpacks to more than its limit; refused\n");
            return refuse();
        }
        const std::string path = target + name;
        archive_entry_update_pathname_utf8(member, path.c_str());
        // Fonts are data: the user's alone and never executable, whatever the archive says. The
        // writer would make a member's missing folders with the umask's modes: they are made
        // here first, closed to others.
        archive_entry_set_perm(member, 0600);
        if (!futils::makePrivateFoldersOf(target, name)) {
            SDL_Log("Font pack member '%s': its folder cannot be made\n", name.c_str());
            return refuse();
        }

        status = archive_write_header(writer.get(), member);
        if (status < ARCHIVE_OK)
            SDL_Log("%s\n", std::strerror(archive_errno(writer.get())));
        // Member names were checked above, so a file that cannot be made means a folder that
        // cannot be written or a full disk: the pack is not recorded, and the next pass tries
        // it again instead of offering part of it for good.
        if (status < ARCHIVE_WARN)
            return refuse();
        status = copy_data(reader.get(), writer.get(), abort, budget);
        if (abort.load(std::memory_order_relaxed))
            return refuse();
        if (status < ARCHIVE_WARN)
            return refuse();
        status = archive_write_finish_entry(writer.get());
        if (status < ARCHIVE_OK) {
            SDL_Log("%s\n", errorText(writer.get()).c_str());
            if (status < ARCHIVE_WARN)
                return refuse();
        }
        if (!isFontFileName(name))
            continue;
        const std::string face = readFaceName(library, path);
        if (!face.empty())
            fonts.emplace(face, entryPrefix + name);  // the first file of a face keeps it
    }
    writer.reset();
    reader.reset();

    {
        std::lock_guard lock(mutex);
        records.emplace(entryPrefix + kMarker, std::string());
        for (auto& [face, key] : fonts) {
            records.emplace(key, face);
            key = fontPrefix + key;
        }
    }
    changed = true;
    return true;
}

CloudFontsDirectory::Faces CloudFontsDirectory::GetFonts(const CloudEntry& entry) const
{
    const std::string entryPrefix = entry.GetId() + "/";
    Faces fonts;
    std::lock_guard lock(mutex);
    for (auto it = records.lower_bound(entryPrefix); it != records.end() && startsWith(it->first, entryPrefix); ++it)
        if (!it->second.empty())
            fonts.emplace(it->second, fontPrefix + it->first);
    return fonts;
}

bool CloudFontsDirectory::GetFontsOrPurge(const CloudEntry& entry, Faces& fonts)
{
    const std::string entryPrefix = entry.GetId() + "/";
    const filesystem::path fontsFolder = cloud.GetFontsFolder();
    bool found = false;
    std::lock_guard lock(mutex);
    for (auto it = records.lower_bound(entryPrefix); it != records.end() && startsWith(it->first, entryPrefix); ++it) {
        const std::string& key = it->first;
        if (!it->second.empty()) {
            struct stat info {};
            const std::string file = (fontsFolder / filesystem::path(key)).str('/');
            if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
                // A file gone: forget the whole pack, so that it is unpacked again.
                RemoveFromMap(entryPrefix);
                changed = true;
                fonts.clear();
                return false;
            }
            fonts.emplace(it->second, fontPrefix + key);
        } else if (key.back() == '.') {
            found = true;
        }
    }
    return found;
}

void CloudFontsDirectory::RecordFonts(const std::string& entryId, const Faces& faces)
{
    const std::string entryPrefix = entryId + "/";
    std::lock_guard lock(mutex);
    RemoveFromMap(entryPrefix);
    records.emplace(entryPrefix + kMarker, std::string());
    for (const auto& [face, path] : faces)
        if (!face.empty() && startsWith(path, fontPrefix + entryPrefix))
            records.emplace(path.substr(fontPrefix.size()), face);
    changed = true;
}
