#include "model/SR3DmeshBuffers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "graphics/DrawRecorder.h"
#include "graphics/GlContext.h"
#include "graphics/gl.h"

namespace {

// Names of dead sets, kept until their context is current again (a set can die with no context
// current: at exit, or away from the drawing thread).
struct PendingNames {
    SDL_GLContext context = nullptr;
    size_t endsSeen = 0;
    std::array<unsigned, SR3DmeshBuffers::STREAM_COUNT> names {};
};

struct Pending {
    std::mutex lock;  // guards list
    std::vector<PendingNames> list;
};

// Never freed: sets of meshes in static objects die at exit, after other statics are gone.
Pending& pending()
{
    static auto* p = new Pending;
    return *p;
}

std::atomic<uint64_t> g_uploads { 0 };

bool ended(SDL_GLContext context, size_t endsSeen) { return gfx::glContextEndedSince(context, endsSeen); }

// Deletes the waiting names of the current context and drops those of ended contexts.
void deletePending(SDL_GLContext current)
{
    Pending& p = pending();
    std::lock_guard<std::mutex> hold(p.lock);
    if (p.list.empty())
        return;
    std::erase_if(p.list, [current](PendingNames& names) {
        if (ended(names.context, names.endsSeen))
            return true;
        if (names.context != current)
            return false;
        glDeleteBuffers(GLsizei(names.names.size()), names.names.data());
        return true;
    });
}

}  // namespace

SR3DmeshBuffers& SR3DmeshBuffers::operator=(const SR3DmeshBuffers& other)
{
    // The owner's arrays are being replaced by copies: keep the names, upload everything again.
    if (this != &other)
        m_stale = ALL;
    return *this;
}

SR3DmeshBuffers::SR3DmeshBuffers(SR3DmeshBuffers&& other) noexcept { takeFrom(other); }

SR3DmeshBuffers& SR3DmeshBuffers::operator=(SR3DmeshBuffers&& other) noexcept
{
    if (this != &other) {
        release();
        takeFrom(other);
    }
    return *this;
}

void SR3DmeshBuffers::takeFrom(SR3DmeshBuffers& other)
{
    std::copy(std::begin(other.m_names), std::end(other.m_names), m_names);
    std::copy(std::begin(other.m_bytes), std::end(other.m_bytes), m_bytes);
    std::copy(std::begin(other.m_data), std::end(other.m_data), m_data);
    m_stale = other.m_stale;
    m_context = other.m_context;
    m_endsSeen = other.m_endsSeen;
    other.forgetNames();
}

void SR3DmeshBuffers::forgetNames()
{
    std::fill(std::begin(m_names), std::end(m_names), 0u);
    std::fill(std::begin(m_bytes), std::end(m_bytes), size_t(0));
    std::fill(std::begin(m_data), std::end(m_data), nullptr);
    m_stale = ALL;
    m_context = nullptr;
    m_endsSeen = 0;
}

void SR3DmeshBuffers::release()
{
    const bool any = std::any_of(std::begin(m_names), std::end(m_names), [](unsigned n) { return n != 0; });
    if (any && m_context && !ended(m_context, m_endsSeen)) {
        if (gfx::currentGlContext() == m_context) {
            glDeleteBuffers(STREAM_COUNT, m_names);
        } else {
            PendingNames names { m_context, m_endsSeen, {} };
            std::copy(std::begin(m_names), std::end(m_names), names.names.begin());
            Pending& p = pending();
            std::lock_guard<std::mutex> hold(p.lock);
            p.list.push_back(names);
        }
    }
    forgetNames();
}

bool SR3DmeshBuffers::usable()
{
    if (gfx::DrawRecorder::active())
        return false;
    const SDL_GLContext current = gfx::currentGlContext();
    if (!current)
        return false;
    // Names of a context that ended are gone with it; the set starts again in the current one.
    if (m_context && ended(m_context, m_endsSeen))
        forgetNames();
    if (m_context && m_context != current)
        return false;
    deletePending(current);
    if (!m_context) {
        m_context = current;
        m_endsSeen = gfx::glContextEndCount();
    }
    return true;
}

unsigned SR3DmeshBuffers::bind(Stream stream, unsigned target, const void* data, size_t bytes)
{
    if (bytes == 0 || !data) {
        glBindBuffer(target, 0);
        return 0;
    }
    unsigned& name = m_names[stream];
    if (name == 0)
        glGenBuffers(1, &name);
    glBindBuffer(target, name);
    const bool stale = (m_stale & bit(stream)) != 0 || m_bytes[stream] != bytes || m_data[stream] != data;
    if (stale) {
        // The same size is rewritten in place; another size gets new storage.
        if (m_bytes[stream] == bytes)
            glBufferSubData(target, 0, GLsizeiptr(bytes), data);
        else
            glBufferData(target, GLsizeiptr(bytes), data, GL_STATIC_DRAW);
        m_bytes[stream] = bytes;
        m_data[stream] = data;
        m_stale &= ~bit(stream);
        ++g_uploads;
    }
    return name;
}

uint64_t SR3DmeshBuffers::uploadCount() { return g_uploads.load(); }

size_t SR3DmeshBuffers::pendingDeletions()
{
    Pending& p = pending();
    std::lock_guard<std::mutex> hold(p.lock);
    return p.list.size();
}
