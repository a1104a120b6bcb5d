#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

// GL buffers holding a copy of one mesh's arrays, so that a frame draws from buffers instead of
// handing the driver the client arrays again at every draw. A mesh owns one set; a copy of a mesh
// shares none (it uploads its own when first drawn). An array is uploaded again when its owner
// announces a change (`markStale`) or when its address or size differ from the last upload.
// The buffers belong to the GL context they were made in: they are used and deleted only while it
// is current, deleted later when the set dies while another context (or none) is current, and
// forgotten when their context ends.
class SR3DmeshBuffers {
public:
    enum Stream : unsigned { VERTS, NORMS, UVS, COLOURS, INDICES, EDGES, STREAM_COUNT };
    static constexpr unsigned ALL = (1u << STREAM_COUNT) - 1;
    static constexpr unsigned bit(Stream s) { return 1u << s; }

    SR3DmeshBuffers() = default;
    SR3DmeshBuffers(const SR3DmeshBuffers&) {}
    SR3DmeshBuffers& operator=(const SR3DmeshBuffers&);
    SR3DmeshBuffers(SR3DmeshBuffers&& other) noexcept;
    SR3DmeshBuffers& operator=(SR3DmeshBuffers&& other) noexcept;
    ~SR3DmeshBuffers() { release(); }

    // The arrays of these streams changed in place: the next draw uploads them again.
    void markStale(unsigned streams) { m_stale |= streams; }
    // Gives the buffers up (deleted now or later, see above).
    void release();

    // Whether this set can draw in the current context: one is current, draws are not being
    // recorded (the recorder reads client arrays), and the set is unused or made in it.
    bool usable();
    // Binds the stream's buffer to `target`, first uploading `bytes` from `data` when the stream is
    // stale; 0 (and nothing bound) for an empty stream. Only after `usable()`.
    unsigned bind(Stream stream, unsigned target, const void* data, size_t bytes);

    // Uploads made by every set so far (tests and benchmarks check that frames upload nothing).
    static uint64_t uploadCount();
    // Names waiting for their context to be current again.
    static size_t pendingDeletions();

private:
    void takeFrom(SR3DmeshBuffers& other);
    void forgetNames();

    unsigned m_names[STREAM_COUNT] {};
    size_t m_bytes[STREAM_COUNT] {};
    const void* m_data[STREAM_COUNT] {};
    unsigned m_stale = ALL;
    SDL_GLContext m_context = nullptr;  // where the names live; null before the first upload
    size_t m_endsSeen = 0;              // contexts ended when the names were last known alive
};
