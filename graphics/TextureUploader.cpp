/*
 * Holds textures in a mutex-guarded queue until a process call uploads them in the order they were
 * added.
 */
#include "graphics/TextureUploader.h"

#include "graphics/CIwTexture.h"

std::shared_ptr<TextureUploader> TextureUploader::instance;

std::shared_ptr<TextureUploader> TextureUploader::getInstance()
{
    // First use may come from a producer thread.
    static std::once_flag once;
    std::call_once(once, [] { instance = std::make_shared<TextureUploader>(); });
    return instance;
}

void TextureUploader::addTexture(std::shared_ptr<CIwTexture> texture)
{
    if (!texture)
        return;
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(texture));
}

void TextureUploader::process()
{
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    // The lock stays held through all the uploads, so addTexture waits until the queue is empty.
    while (!m_queue.empty()) {
        m_queue.front()->Upload();
        // The queue's reference must last until the upload is done.
        m_queue.pop_front();
    }
}

size_t TextureUploader::pendingCount()
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}
