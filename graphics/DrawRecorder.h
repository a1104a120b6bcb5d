#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/CIwColour.h"

namespace gfx {

// One primitive drawn by SR3D::DrawPrims (and the SR3D calls built on it) or by an SR2D call.
struct RecordedDraw {
    enum class Origin { SR3D, SR2D };
    Origin origin = Origin::SR3D;
    unsigned int mode = 0;  // GL primitive mode
    int count = 0;          // indices drawn (after clamping)
    int components = 3;     // 2 for screen-space vertex streams (z recorded as 0)
    std::vector<std::array<float, 3>> vertices;  // in draw order, indices applied
    std::vector<std::array<float, 2>> uvs;       // when the texture-coordinate array was on
    std::vector<CIwColour> colours;              // when the colour array was on
    bool hasColour = false;                      // a constant colour was set by the call itself
    CIwColour colour;
    bool screenSpace = false;  // drawn under the pixel projection whatever the current matrices
};

// What the drawing calls last gave GL as client arrays (null when disabled).
struct ClientArrays {
    const float* vertices = nullptr;
    int vertexComponents = 3;
    const float* uvs = nullptr;
    const uint8_t* colours = nullptr;
};

// A test seam behind the drawing calls: while recording, every draw is also logged with its mode,
// count and a copy of its vertices, so exact vertex tables can be checked without reading pixels.
// The GL calls still happen (they are harmless without a current context). Main thread only,
// like the drawing calls themselves.
class DrawRecorder {
public:
    static void start();
    static void stop();
    static bool active() { return s_active; }
    static std::vector<RecordedDraw> take();

    using ClientArrays = gfx::ClientArrays;
    static ClientArrays& arrays() { return s_arrays; }

    // Logs a draw of count indices (32-bit or 16-bit) over the current client arrays.
    static void record(RecordedDraw::Origin origin, unsigned int mode, const uint32_t* indices, int count,
                       const CIwColour* colour = nullptr, bool screenSpace = false);
    static void record(RecordedDraw::Origin origin, unsigned int mode, const uint16_t* indices, int count,
                       const CIwColour* colour = nullptr, bool screenSpace = false);

private:
    static inline bool s_active = false;
    static inline ClientArrays s_arrays;
};

// Records the draws of one scope (a test body), and stops recording when it ends.
class ScopedDrawRecording {
public:
    ScopedDrawRecording() { DrawRecorder::start(); }
    ~ScopedDrawRecording() { DrawRecorder::stop(); }
    ScopedDrawRecording(const ScopedDrawRecording&) = delete;
    ScopedDrawRecording& operator=(const ScopedDrawRecording&) = delete;

    std::vector<RecordedDraw> take() { return DrawRecorder::take(); }
};

}  // namespace gfx
