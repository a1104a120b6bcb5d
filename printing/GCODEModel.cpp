#include "printing/GCODEModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>

#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "platform/LargeArrays.h"

float GCODEModel::minSpeed = FLT_MAX;
float GCODEModel::maxSpeed = 0.0f;
bool GCODEModel::initialised = false;

namespace {

std::uint8_t colourRampR[256];
std::uint8_t colourRampG[256];
std::uint8_t colourRampB[256];
std::once_flag g_rampBuilt;

std::uint8_t channel(float value) { return static_cast<std::uint8_t>(static_cast<int>(value)); }

// Green to cyan, yellow to green, then black to yellow: three runs of 86, 86 and 84 entries.
void buildColourRamp()
{
    for (int j = 0; j <= 85; ++j) {
        float t = static_cast<float>(j) / 85.0f;
        colourRampR[j] = channel(t * 0.0f + (1.0f - t) * 0.0f);
        colourRampG[j] = channel((1.0f - t) * 255.0f + t * 255.0f);
        colourRampB[j] = channel(t * 255.0f + (1.0f - t) * 0.0f);
    }
    for (int j = 0; j <= 85; ++j) {
        float t = static_cast<float>(j) / 85.0f;
        colourRampR[86 + j] = channel(t * 0.0f + (1.0f - t) * 255.0f);
        colourRampG[86 + j] = channel(t * 255.0f + (1.0f - t) * 255.0f);
        colourRampB[86 + j] = channel((1.0f - t) * 0.0f + t * 0.0f);
    }
    for (int j = 0; j <= 83; ++j) {
        float t = static_cast<float>(j) / 85.0f;
        colourRampR[172 + j] = channel(t * 255.0f + (1.0f - t) * 0.0f);
        colourRampG[172 + j] = colourRampR[172 + j];
        colourRampB[172 + j] = channel(t * 0.0f + (1.0f - t) * 0.0f);
    }
}

}  // namespace

GCODEModel::GCODEModel()
{
    // A chunk's arrays are filled to the brim, except the last chunk of a file: their room is
    // faulted in at once rather than a page at a time as the strands reach it, which took
    // longer than building the strands (on virtual machines above all).
    reserveLarge(vertices, kReservedVertices);
    reserveLarge(normals, kReservedVertices);
    reserveLarge(speeds, kReservedVertices);
    // Chunks may be made on worker threads once the first one is: from then on they only read
    // the flag.
    if (!initialised) {
        std::call_once(g_rampBuilt, buildColourRamp);
        initialised = true;
    }
}

void GCODEModel::clearKeepingMemory()
{
    vertices.clear();
    normals.clear();
    speeds.clear();
    colours.clear();
}

void GCODEModel::rampEntry(unsigned index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue)
{
    std::call_once(g_rampBuilt, buildColourRamp);
    index &= 0xff;
    red = colourRampR[index];
    green = colourRampG[index];
    blue = colourRampB[index];
}

void GCODEModel::render(unsigned count) const
{
    count = std::min<unsigned>(count, static_cast<unsigned>(vertices.size()));
    if (count == 0)
        return;
    SR3D::SetColStream(colours.size() >= count ? const_cast<std::uint32_t*>(colours.data()) : nullptr);
    SR3D::SetNormStream(normals.data());
    SR3D::SetVertStreamModelSpace(vertices.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(count));
}

void GCODEModel::calcColours()
{
    float range = maxSpeed - minSpeed;
    // With one speed only (or none) every vertex takes the first entry.
    float factor = range > 0.0f ? 1.0f / range : 0.0f;
    auto colourOf = [factor](float speed) {
        float scaled = (speed - minSpeed) * factor * 255.0f;
        unsigned index = std::isfinite(scaled) && std::fabs(scaled) < 1e9f
            ? static_cast<unsigned>(static_cast<long long>(scaled)) & 0xffu : 0u;
        return static_cast<std::uint32_t>(colourRampR[index]) | static_cast<std::uint32_t>(colourRampG[index]) << 8
            | static_cast<std::uint32_t>(colourRampB[index]) << 16 | 0xffu << 24;
    };
    // A strand's ten vertices share one speed, and so do long runs of strands: each run is
    // coloured once and written as a block.
    colours.clear();
    reserveLarge(colours, vertices.size());
    std::size_t count = std::min(vertices.size(), speeds.size());
    for (std::size_t k = 0; k < count;) {
        std::size_t run = k + 1;
        while (run < count && speeds[run] == speeds[k])
            ++run;
        colours.insert(colours.end(), run - k, colourOf(speeds[k]));
        k = run;
    }
    colours.resize(vertices.size(), colourOf(0.0f));
}
