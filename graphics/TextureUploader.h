#pragma once

#include <deque>
#include <memory>
#include <mutex>

class CIwTexture;

// The one hand-over of textures from other threads to the main thread: any thread queues a
// texture; the main thread uploads the queue once a frame with its GL context current, and
// never waits for the lock, so a producer cannot stall a frame.
class TextureUploader {
public:
    static std::shared_ptr<TextureUploader> getInstance();

    void addTexture(std::shared_ptr<CIwTexture> texture);
    // Main thread: uploads every queued texture if the lock is free, else leaves them for the
    // next frame.
    void process();

    // For producers that queue several textures as one step (and for tests).
    std::unique_lock<std::mutex> lockQueue() { return std::unique_lock(m_mutex); }
    size_t pendingCount();

private:
    static std::shared_ptr<TextureUploader> instance;

    std::mutex m_mutex;
    std::deque<std::shared_ptr<CIwTexture>> m_queue;
};
