#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/filesystem.h"
#include "formats3d/archive/LinkoraFile.h"

// One folder of an unpacked kit: its name (empty for the kit's root) and its scene names
// without extension, in listing order.
struct LinkoraFolder {
    std::string name;
    std::vector<std::string> scenes;
};

// One model kit as the cloud library shows it: the downloaded archive, the folder it is
// unpacked into (its files 0600 in folders of 0700, as the library's own) and, once read, its
// folders and environment scenes. Opening never blocks: a
// worker thread unpacks the archive when there is one and then reads the folder, while the
// main thread polls `state`:
//   0 closed, 1 nothing on disk, 2 archive to unpack (or the unpack failed), 4 unpacked,
//   5 reading, 6 read.
// The lists may be read once `state` has been seen to be 6 (an acquire load; the worker's store
// of 6 is a release store made after the lists are complete).
class LinkoraData {
public:
    enum State : int32_t { Closed = 0, Missing = 1, Packed = 2, Unpacked = 4, Reading = 5, Read = 6 };

    LinkoraData(const std::string& name, const filesystem::path& archivePath, const filesystem::path& unpackFolder);
    ~LinkoraData();
    LinkoraData(const LinkoraData&) = delete;
    LinkoraData& operator=(const LinkoraData&) = delete;

    // Decides from the disk what to do and starts the worker; false (state 1) when neither the
    // archive nor the unpack folder exists.
    bool open();
    // Stops a running unpack or read, joins the worker and marks the kit closed.
    void close();

    // The worker's two steps.
    void unpack();
    void read();

    int32_t currentState() const { return state.load(std::memory_order_acquire); }

    std::string name;
    std::vector<LinkoraFolder> folders;
    LinkoraFolder environments;
    filesystem::path archivePath;
    filesystem::path unpackFolder;
    LinkoraFile reader;
    std::thread worker;
    std::atomic<int32_t> state { Closed };
    // Raised by the worker when the archive could not be unpacked (damaged, hostile or too
    // large), so that a poller can tell a finished failure from an unpack still under way.
    std::atomic<bool> unpackFailed { false };

private:
    // The unpack folder is removed with everything in it: only an absolute folder whose every
    // component is a plain name qualifies (the kit's id names its last component).
    bool unpackFolderIsConfined() const;
    void listScenes(const std::string& folder, const char* suffix, std::vector<std::string>& scenes) const;
};
