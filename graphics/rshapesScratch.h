#pragma once

#include <cstdint>

#include "core/CIwFVec3.h"
#include "graphics/rshapes.h"

// The fill side of the shared rshapes buffers, for the files that implement the namespace.
namespace rshapes::scratch {

inline constexpr float kArcStep = 0.02f;

// Says once per run that a shape did not fit the shared buffers.
void reportOverflow(const char* shape);

// Fills the shared buffers from entry 0. Vertices beyond the buffer are dropped (and reported
// once), so a runaway sweep draws a cut shape instead of writing past the buffer.
class Writer {
public:
    explicit Writer(const char* shape) : m_shape(shape) {}
    ~Writer()
    {
        if (m_dropped)
            reportOverflow(m_shape);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool full() const { return m_count >= kBufferSize; }
    int count() const { return m_count; }

    bool vertex(const CIwFVec3& v)
    {
        if (full()) {
            m_dropped = true;
            return false;
        }
        bverts[m_count] = v;
        binds[m_count] = uint32_t(m_count);
        ++m_count;
        return true;
    }
    bool vertex(const CIwFVec3& v, const CIwFVec3& normal)
    {
        if (full()) {
            m_dropped = true;
            return false;
        }
        bnorms[m_count] = normal;
        return vertex(v);
    }

private:
    const char* m_shape;
    int m_count = 0;
    bool m_dropped = false;
};

// Calls emit(angle) every kArcStep from start while below end, then emit(end). Stops early once
// emit returns false (the buffer is full), which also bounds sweeps whose angle no longer grows.
template<typename Emit>
void sampleArc(float start, float end, Emit&& emit)
{
    for (float a = start; end > a; a += kArcStep)
        if (!emit(a))
            return;
    emit(end);
}

// The point at angle a on the circle of radius r in the plane of the axis selector.
CIwFVec3 planePoint(unsigned short axis, float r, float a);

// Sets the vertex array to bverts and draws count entries of the index list.
void draw(unsigned int mode, const uint32_t* indices, int count);

}  // namespace rshapes::scratch
