/*
 * Turns a draw call's indices and the current client arrays into a self-contained RecordedDraw and
 * appends it to one shared log. Both record overloads feed the same template, which copies the
 * values, so the caller's arrays may change afterwards. Starting empties the log, and taking moves
 * it out. record itself does not consult the active flag.
 */
#include "graphics/DrawRecorder.h"

#include <utility>

namespace gfx {

namespace {

std::vector<RecordedDraw>& log()
{
    static std::vector<RecordedDraw> draws;
    return draws;
}

template<typename Index>
void recordDraw(RecordedDraw::Origin origin, unsigned int mode, const Index* indices, int count,
                const CIwColour* colour, bool screenSpace)
{
    const DrawRecorder::ClientArrays& arrays = DrawRecorder::arrays();
    RecordedDraw draw;
    draw.origin = origin;
    draw.mode = mode;
    draw.count = count;
    draw.components = arrays.vertexComponents;
    draw.screenSpace = screenSpace;
    if (colour) {
        draw.hasColour = true;
        draw.colour = *colour;
    }
    // Null indices still log a draw with its count, but without vertices.
    for (int i = 0; i < count && indices; ++i) {
        const size_t k = indices[i];
        if (arrays.vertices) {
            // The stride is the component count: with 2 components, index 3 starts at float 6 and
            // z becomes 0.
            const float* v = arrays.vertices + k * size_t(arrays.vertexComponents);
            draw.vertices.push_back({ v[0], v[1], arrays.vertexComponents > 2 ? v[2] : 0.0f });
        }
        if (arrays.uvs)
            draw.uvs.push_back({ arrays.uvs[2 * k], arrays.uvs[2 * k + 1] });
        if (arrays.colours) {
            const uint8_t* c = arrays.colours + 4 * k;
            draw.colours.push_back({ c[0], c[1], c[2], c[3] });
        }
    }
    log().push_back(std::move(draw));
}

}  // namespace

void DrawRecorder::start()
{
    log().clear();
    s_active = true;
}

void DrawRecorder::stop() { s_active = false; }

// Leaves the log empty, so a second take returns nothing new; recording is not stopped.
std::vector<RecordedDraw> DrawRecorder::take() { return std::exchange(log(), {}); }

void DrawRecorder::record(RecordedDraw::Origin origin, unsigned int mode, const uint32_t* indices, int count,
                          const CIwColour* colour, bool screenSpace)
{
    recordDraw(origin, mode, indices, count, colour, screenSpace);
}

void DrawRecorder::record(RecordedDraw::Origin origin, unsigned int mode, const uint16_t* indices, int count,
                          const CIwColour* colour, bool screenSpace)
{
    recordDraw(origin, mode, indices, count, colour, screenSpace);
}

}  // namespace gfx
