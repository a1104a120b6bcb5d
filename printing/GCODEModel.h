#pragma once

#include <cstdint>
#include <vector>

#include "core/CIwFVec3.h"
#include "platform/LargePagePool.h"

// One chunk of G-code preview geometry, drawn as a single triangle strip. A chunk holds at
// most kMaxVertices so that filling it never reallocates its arrays.
class GCODEModel {
public:
    static constexpr std::uint32_t kReservedVertices = 65530;
    static constexpr std::uint32_t kMaxVertices = 65520;

    GCODEModel();

    // Removes every vertex and colour but keeps the arrays' memory, for the next file to fill.
    void clearKeepingMemory();
    // Draws the first count vertices as a triangle strip.
    void render(unsigned count) const;
    // Colours every vertex by its speed within the shared speed range.
    void calcColours();

    // A chunk's arrays run to a few hundred kilobytes each, and a large print's preview has
    // hundreds of chunks: their room comes from blocks on large pages.
    template <typename T>
    using Array = std::vector<T, platform::LargePagePoolAllocator<T>>;

    Array<CIwFVec3> vertices;
    Array<CIwFVec3> normals;
    Array<float> speeds;
    Array<std::uint32_t> colours;

    // The speed range of every file read since the last clear, shared by all previews so
    // that their colours compare.
    static float minSpeed;
    static float maxSpeed;
    static bool initialised;

    // The colour ramp entry of index (0..255) as red, green, blue.
    static void rampEntry(unsigned index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);
};
