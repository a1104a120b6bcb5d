#pragma once

// What the fuzz programs share: an input as a file that leaves nothing on disk, a private scratch
// folder emptied after every input and removed at exit, and a loopback peer that answers every
// connection with the input's bytes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <SDL.h>

namespace fuzzsupport {

// Readers log every fault they meet; a fuzz run would spend its time printing them.
inline void quietLogs()
{
    SDL_LogSetAllPriority(SDL_LOG_PRIORITY_CRITICAL);
}

// The input as a file for readers that take a path: an anonymous memory file reached through
// /proc/self/fd, rewritten for every input. Nothing is created on disk.
inline std::string asFile(const uint8_t* data, size_t size)
{
    static const int fd = memfd_create("fuzz-input", 0);
    if (fd < 0)
        std::abort();
    if (ftruncate(fd, 0) != 0)
        std::abort();
    for (size_t done = 0; done < size;) {
        ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0)
            std::abort();
        done += static_cast<size_t>(n);
    }
    return "/proc/self/fd/" + std::to_string(fd);
}

// A folder of this process in memory (the shared-memory folder, else the temporary folder), for
// readers that look for files of their own names in a folder: emptied by clear() after each input
// and removed when the program ends. Several readers save what they read back durably, syncing
// each file and folder; on a disk those syncs, and making and removing the folders, cost more
// than the read itself, and far more while other programs use the disk.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::error_code ignored;
        const std::filesystem::path memory = "/dev/shm";
        const bool inMemory = std::filesystem::is_directory(memory, ignored) && ::access(memory.c_str(), W_OK | X_OK) == 0;
        const std::filesystem::path base = inMemory ? memory : std::filesystem::temp_directory_path();
        std::string pattern = (base / "t3d-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    void clear() const
    {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(path, ignored))
            std::filesystem::remove_all(entry.path(), ignored);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }

    std::string path;
};

inline const ScratchFolder& scratch()
{
    static ScratchFolder folder;
    return folder;
}

inline void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
}

// A TCP server on a free loopback port. Each connection: the peer's request is read by
// `requestDone` (called with the bytes so far until it says the request is complete, or the
// client stops sending), then the reply set for the current input is sent and the connection
// closed.
class LoopbackPeer {
public:
    explicit LoopbackPeer(std::function<bool(const std::string&)> requestDone_) : requestDone(std::move(requestDone_))
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        port = ntohs(address.sin_port);
        std::thread([this] { serve(); }).detach();
    }

    void setReply(const uint8_t* data, size_t size)
    {
        std::lock_guard<std::mutex> lock(mutex);
        reply.assign(reinterpret_cast<const char*>(data), size);
    }

    uint16_t port = 0;

private:
    void serve()
    {
        for (;;) {
            int client = accept(listener, nullptr, nullptr);
            if (client < 0)
                continue;
            std::string request;
            char buffer[4096];
            for (;;) {
                pollfd ready { client, POLLIN, 0 };
                if (poll(&ready, 1, 2000) <= 0)
                    break;
                ssize_t n = recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(n));
                if (requestDone(request))
                    break;
            }
            std::string answer;
            {
                std::lock_guard<std::mutex> lock(mutex);
                answer = reply;
            }
            for (size_t sent = 0; sent < answer.size();) {
                ssize_t n = send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<size_t>(n);
            }
            shutdown(client, SHUT_RDWR);
            close(client);
        }
    }

    std::function<bool(const std::string&)> requestDone;
    int listener = -1;
    std::mutex mutex;
    std::string reply;
};

}  // namespace fuzzsupport
