#include "formats3d/archive/LinkoraData.h"

#include <SDL_log.h>
#include <sys/stat.h>

#include <cstdio>

#include "core/futils.h"
#include "core/strutil.h"

namespace {

constexpr const char* kEnvironments = "_environ";

bool exists(const filesystem::path& p)
{
    struct stat info {};
    return stat(p.str().c_str(), &info) == 0;
}

}  // namespace

LinkoraData::LinkoraData(const std::string& kitName, const filesystem::path& archive, const filesystem::path& folder)
    : name(kitName), archivePath(archive), unpackFolder(folder)
{
}

LinkoraData::~LinkoraData()
{
    close();
}

bool LinkoraData::open()
{
    if (worker.joinable())
        worker.join();
    if (!exists(archivePath)) {
        if (!exists(unpackFolder)) {
            state.store(Missing, std::memory_order_release);
            return false;
        }
        state.store(Unpacked, std::memory_order_release);
    } else {
        state.store(Packed, std::memory_order_release);
        reader.reset();
    }
    unpackFailed.store(false, std::memory_order_release);
    worker = std::thread([this] {
        if (state.load(std::memory_order_acquire) == Packed)
            unpack();
        if (state.load(std::memory_order_acquire) == Unpacked)
            read();
    });
    return true;
}

void LinkoraData::close()
{
    reader.cancel();
    state.store(Closed, std::memory_order_release);
    // Joining here means a closed kit never has a worker writing into a folder the cache may
    // be about to remove, nor into an object about to be destroyed.
    if (worker.joinable())
        worker.join();
}

bool LinkoraData::unpackFolderIsConfined() const
{
    const std::vector<std::string>& parts = unpackFolder.components();
    if (!unpackFolder.is_absolute() || parts.size() < 2)
        return false;
    for (size_t i = 1; i < parts.size(); ++i)
        if (!filesystem::is_safe_component(parts[i]))
            return false;
    return true;
}

void LinkoraData::unpack()
{
    // On failure the state stays 2 (or the 0 of a close meanwhile): the archive stays for the
    // next open.
    if (!unpackFolderIsConfined()) {
        SDL_Log("Kit '%s': unpack folder '%s' refused\n", name.c_str(), unpackFolder.str().c_str());
        unpackFailed.store(true, std::memory_order_release);
        return;
    }
    const std::string folder = unpackFolder.str();
    futils::removeDirectory(folder, false);
    // The kit lies among the library's files, which are the user's alone.
    reader.privateFiles = true;
    bool ok = false;
    try {
        ok = unpackFolder.mkdirp() && reader.readY3Z(archivePath.str(), folder, false);
    } catch (const std::exception& e) {
        SDL_Log("Kit '%s': %s\n", name.c_str(), e.what());
    }
    if (!ok) {
        futils::removeDirectory(folder, false);
        // A cancel is no failure: the kit was only closed.
        if (!reader.cancelled.load(std::memory_order_relaxed))
            unpackFailed.store(true, std::memory_order_release);
        return;
    }
    // The download is used up; later opens find the folder. A close meanwhile keeps its 0.
    std::remove(archivePath.str().c_str());
    int32_t expected = Packed;
    state.compare_exchange_strong(expected, Unpacked, std::memory_order_acq_rel);
}

void LinkoraData::listScenes(const std::string& folder, const char* suffix, std::vector<std::string>& scenes) const
{
    futils::getDirectoryList(folder, scenes, suffix, true);
}

void LinkoraData::read()
{
    // Only move on when the kit was not closed meanwhile: a close sets 0 and must stay seen.
    int32_t expected = Unpacked;
    if (!state.compare_exchange_strong(expected, Reading, std::memory_order_acq_rel))
        return;
    environments.scenes.clear();
    environments.name.clear();
    folders.clear();
    const std::string root = unpackFolder.str() + '/';
    std::vector<std::string> names;
    futils::getDirectoryList(root, names, "", false);
    folders.push_back(LinkoraFolder {});
    for (const std::string& entry : names) {
        if (state.load(std::memory_order_acquire) != Reading)
            break;
        if (!entry.empty() && entry.back() == '/') {
            const std::string folderName = entry.substr(0, entry.size() - 1);
            if (folderName == kEnvironments) {
                environments.name = folderName;
                listScenes(root + folderName, ".y3e", environments.scenes);
            } else {
                LinkoraFolder category { folderName, {} };
                listScenes(root + folderName, ".y3d", category.scenes);
                folders.push_back(std::move(category));
            }
        } else if (strutil::stringEndsWithCI(entry, ".y3d")) {
            folders.front().scenes.push_back(entry.substr(0, entry.size() - 4));
        }
    }
    // A close meanwhile keeps its 0: the poller of a closed kit must not see it read.
    expected = Reading;
    state.compare_exchange_strong(expected, Read, std::memory_order_release, std::memory_order_relaxed);
}
